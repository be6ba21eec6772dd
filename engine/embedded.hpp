// Access to data linked into the program by orvane_embed() (cmake/Embed.cmake).
#pragma once
#include <string_view>

#define ORVANE_EMBEDDED_DECLARE(symbol)                  \
  extern "C" const char orvane_embed_##symbol##_begin[]; \
  extern "C" const char orvane_embed_##symbol##_end[];

// The embedded bytes as a view; valid for the whole process.
#define ORVANE_EMBEDDED(symbol)                   \
  std::string_view(orvane_embed_##symbol##_begin, \
                   static_cast<size_t>(orvane_embed_##symbol##_end - orvane_embed_##symbol##_begin))
