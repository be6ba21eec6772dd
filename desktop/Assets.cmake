# The window icon, carried inside the program (the fonts are embedded beside the figures' and the
# formulas' own, once for all three).
orvane_embed(orvane_desktop app_icon ${CMAKE_SOURCE_DIR}/desktop/assets/icon.png)
