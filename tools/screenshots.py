#!/usr/bin/env python3
"""Starts the program under a private Xvfb server, drives it with xdotool and saves screenshots.

    tools/screenshots.py build/orvane-environmental-engineering OUTDIR [SCENE ...]

Every scene is taken in both themes, at 1320x860 and at the smallest window, 760x520, and saved as
OUTDIR/{scene}-{theme}-{width}x{height}.png; a scene with a zoom also saves a part of it enlarged
four times, pixel for pixel, as OUTDIR/{scene}-{theme}-{width}x{height}-zoom.png. Without scene
names, every scene is taken. Needs xvfb, x11-utils and xdotool (tools/install-deps installs them).
"""
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import xvfb  # noqa: E402

WQ = "environmental_engineering/enveng_"
# name: (program arguments, actions). An action is ("key", keys), ("type", text), ("click", x, y)
# with x counted from the right edge when negative, ("wheel", steps) down the page, ("move", x, y)
# the pointer, ("wait", seconds), ("resize",) the window to the size of the shot (xdotool, as a
# window manager or the user would), or ("sized", {(width, height): [actions]}) for actions that
# differ between the window sizes.
SCENES = {
    "home": ([], []),
    "overview": (["--open", "environmental_engineering/"], []),
    "water-quality": (["--open", WQ + "streeter_phelps_deficit"], []),
    "water-quality-answer": (["--open", WQ + "streeter_phelps_deficit"], [("wheel", 8)]),
    "notice": (["--ask", "how tall is the moon over the sea"], []),
    "about": ([], [("click", -40, 22)]),
    "search": ([], [("key", "ctrl+k"), ("type", "plume rise"), ("key", "Down")]),
    "wq-do-saturation": (["--open", WQ + "do_saturation"], []),
    "wq-oxygen-sag": (["--open", WQ + "oxygen_sag_distance"], []),
    "wq-critical-point": (["--open", WQ + "streeter_phelps_critical_point"], []),
    "wq-bod-rate-fit": (["--open", WQ + "bod_rate_fit"], []),
    "wq-oxygen-demand": (["--open", WQ + "theoretical_oxygen_demand"], []),
    "wq-temperature": (["--open", WQ + "rate_constant_temperature"], []),
    # An answer whose output shares its symbol with an input.
    "day-night-answer": (["--open", WQ + "day_night_level"], [("wheel", 6)]),
    # The question box's hint in the top bar, and a pasted text far over the reader's limit.
    "top-bar": ([], []),
    "ppm-figures": (["--open", WQ + "mass_concentration_to_ppm"], [("wheel", 10)]),
    "minimum-srt": (["--open", WQ + "minimum_srt"], []),
    "long-question": (["--ask", "How much oxygen is used? " * 100], []),
    # Figures whose texts are long: two-answer summaries, long axis titles, wide categories.
    "henry-figures": (["--open", WQ + "henry_constant_conversion"],
                      [("sized", {(1320, 860): [("wheel", 14)], (760, 520): [("wheel", 24)]})]),
    "henry-figures-more": (["--open", WQ + "henry_constant_conversion"], [("wheel", 34)]),
    "sag-figures": (["--open", WQ + "streeter_phelps_deficit"],
                    [("sized", {(1320, 860): [("wheel", 16)], (760, 520): [("wheel", 24)]})]),
    "sag-figures-more": (["--open", WQ + "streeter_phelps_deficit"], [("wheel", 34)]),
    "plume-figures": (["--open", WQ + "gaussian_plume_concentration"], [("wheel", 16)]),
    "hardness-figures": (["--open", WQ + "water_hardness"],
                         [("sized", {(1320, 860): [("wheel", 14)], (760, 520): [("wheel", 22)]})]),
    "hardness-figures-more": (["--open", WQ + "water_hardness"], [("wheel", 32)]),
    "dulong-figures": (["--open", WQ + "dulong_heating_value"], [("wheel", 14)]),
    # Figures with a legend of several curves.
    "landfill-gas-figures": (["--open", WQ + "landfill_gas_generation"], [("wheel", 22)]),
    # Tick texts on one row a space apart (the last one left out where it cannot be).
    "landfill-life-figures": (["--open", WQ + "landfill_life"],
                              [("sized", {(1320, 860): [("wheel", 14)], (760, 520): [("wheel", 22)]})]),
    "two-film-figures": (["--open", WQ + "two_film_transfer"],
                         [("sized", {(1320, 860): [("wheel", 14)], (760, 520): [("wheel", 22)]})]),
    # The user's point's label beside its point, clear of the curves (on two lines where one is too
    # long to stand clear).
    "activated-sludge-figures": (["--open", WQ + "activated_sludge_cstr_design"],
                                 [("sized", {(1320, 860): [("wheel", 16)], (760, 520): [("wheel", 24)]})]),
    # Labels on two lines where that stands them nearer their point, or keeps the values one line
    # would cut.
    "chlorine-dose-figures": (["--open", WQ + "chlorine_dose_feed"],
                              [("sized", {(1320, 860): [("wheel", 14)], (760, 520): [("wheel", 22)]})]),
    "oxygen-demand-figures": (["--open", WQ + "theoretical_oxygen_demand"],
                              [("sized", {(1320, 860): [("wheel", 14)], (760, 520): [("wheel", 22)]})]),
    # The same figures opened at the other size and resized while they show: they are drawn again
    # for the width they are shown at. The small window is scrolled on to them again afterwards.
    "landfill-life-resized": (["--open", WQ + "landfill_life"],
                              [("sized", {(1320, 860): [("wheel", 22)], (760, 520): [("wheel", 14)]}),
                               ("wait", 1.0), ("resize",), ("wait", 1.0),
                               ("sized", {(760, 520): [("wheel", 8)]})]),
    # Conditions that state the bounds the body refuses, typeset like the others.
    "field-transfer-conditions": (["--open", WQ + "field_oxygen_transfer"], []),
    "stack-plume-conditions": (["--open", WQ + "stack_plume_ground_concentration"],
                               [("sized", {(1320, 860): [], (760, 520): [("wheel", 2)]})]),
    # The side panel reveals the open capability's row, here near the end of the last topic.
    "hardness-panel": (["--open", WQ + "water_hardness"], []),
    # The same opened in the large window, then shrunk: the open row stays in view.
    "hardness-panel-shrunk": (["--open", WQ + "water_hardness"], [("wait", 1.0), ("resize",)]),
    # A question read onto a capability that lacks an input: the reading card stays in sight.
    "question-read": ([], [("click", 300, 22),
                           ("type", "What is the hardness as CaCO3 of water with 40 mg/L calcium?"),
                           ("key", "Return")]),
    # A link on Home that wraps, hovered: its underline follows each of its lines.
    "wrapped-link": ([], [("sized", {(1320, 860): [("move", 900, 418)],
                                      (760, 520): [("wheel", 14), ("move", 450, 196)]})]),
}
SIZES = [(1320, 860), (760, 520)]
# Scenes whose window opens at another size than the one shot, or at a size for each size shot;
# their actions resize it.
OPENED_AT = {
    "hardness-panel-shrunk": (1320, 860),
    "landfill-life-resized": {(1320, 860): (760, 520), (760, 520): (1320, 860)},
}
# Parts of a shot saved enlarged, by size shot: (x, y, width, height) in the window. Here the answer
# line at the top of a figure, whose underscores are a thin line at the bottom of the text.
FIGURE_HEADER = {(1320, 860): (445, 440, 345, 30), (760, 520): (425, 146, 280, 26)}
ZOOMS = {
    "landfill-life-figures": FIGURE_HEADER,
    "landfill-life-resized": {**FIGURE_HEADER, (760, 520): (425, 188, 280, 26)},
}
ZOOM_FACTOR = 4


def xdotool(display, *args):
    subprocess.run(["xdotool", *args], env={**os.environ, "DISPLAY": display}, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def act(display, window, size, action, now):
    """Does one action in a window shot at `size` whose size is now `now[0]` (a resize changes it)."""
    kind = action[0]
    if kind == "key":
        xdotool(display, "key", "--clearmodifiers", action[1])
    elif kind == "type":
        xdotool(display, "type", "--delay", "30", action[1])
    elif kind == "click":
        x, y = action[1], action[2]
        if x < 0:
            x = now[0][0] + x
        xdotool(display, "mousemove", "--window", str(window), str(x), str(y), "click", "1")
    elif kind == "wheel":
        # Scrolls the page column down, one wheel step per count.
        xdotool(display, "mousemove", "--window", str(window), str(now[0][0] - 200), str(now[0][1] // 2),
                "click", "--repeat", str(action[1]), "--delay", "50", "5")
    elif kind == "wait":
        time.sleep(action[1])
    elif kind == "move":
        x, y = action[1], action[2]
        xdotool(display, "mousemove", "--window", str(window), str(x), str(y))
    elif kind == "resize":
        xdotool(display, "windowsize", "--sync", str(window), str(size[0]), str(size[1]))
        now[0] = size
    elif kind == "sized":
        for inner in action[1].get(size, []):
            act(display, window, size, inner, now)
        return
    time.sleep(0.4)


def enlarged(rows, box, factor):
    """The rows of a part of an image, each pixel repeated factor times across and down."""
    x, y, width, height = box
    out = []
    for row in rows[y:y + height]:
        wide = [p for p in row[x:x + width] for _ in range(factor)]
        out.extend([wide] * factor)
    return out


def shoot(binary, out_dir, name, theme, size):
    args, actions = SCENES[name]
    stem = os.path.join(out_dir, f"{name}-{theme}-{size[0]}x{size[1]}")
    path = stem + ".png"
    opened = OPENED_AT.get(name, size)
    if isinstance(opened, dict):
        opened = opened[size]
    with xvfb.Xvfb() as server:
        proc = subprocess.Popen([binary, "--theme", theme, *args], env=server.env())
        try:
            window = xvfb.find_window(server.display, xvfb.TITLE, proc=proc)
            x11 = xvfb.X11(server.display)
            x11.resize(window, *opened)
            time.sleep(1.0)
            xdotool(server.display, "windowfocus", "--sync", str(window))
            now = [opened]
            for action in actions:
                act(server.display, window, size, action, now)
            time.sleep(1.0)
            image = xvfb.capture(server.display, window)
            rows = image.rows()
            xvfb.write_png(path, image.width, image.height, rows)
            box = ZOOMS.get(name, {}).get(size)
            if box:
                xvfb.write_png(stem + "-zoom.png", box[2] * ZOOM_FACTOR, box[3] * ZOOM_FACTOR,
                               enlarged(rows, box, ZOOM_FACTOR))
                print(stem + "-zoom.png")
            x11.close_window(window)
            x11.disconnect()
            proc.wait(timeout=20)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
    print(path)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    binary, out_dir, names = sys.argv[1], sys.argv[2], sys.argv[3:] or list(SCENES)
    os.makedirs(out_dir, exist_ok=True)
    for name in names:
        if name not in SCENES:
            sys.exit(f"no scene {name!r}; scenes: {', '.join(SCENES)}")
        for theme in ("dark", "light"):
            for size in SIZES:
                shoot(binary, out_dir, name, theme, size)


if __name__ == "__main__":
    main()
