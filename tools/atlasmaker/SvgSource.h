#pragma once
// Drawn sprite sources: an SVG file rasterised (librsvg on cairo) to a sprite's pixel size, with a cache
// of rasterised pictures keyed by the file's bytes and the size, so that a bundle built again from
// unchanged sources reads the pictures back instead of drawing them.
#include <cstdint>
#include <string>

#include "tools/imagediff/ImageDiff.h"

namespace atlasmaker
{
// The largest SVG file a sprite may name: art is small, hand-drawn vectors, and a bigger file is a
// mistake (an embedded bitmap, a wrong file) rather than a sprite.
constexpr size_t kMaxSvgBytes = 1u << 20;

struct RasterStats
{
    int32_t drawn = 0;  // pictures rasterised from their sources
    int32_t cached = 0; // pictures read back from the cache
};

// Draws `file` scaled into a width × height picture (RGBA, straight alpha, rows top first); the
// document's viewBox and preserveAspectRatio place it. `cacheFolder` empty: no cache. False, with an
// error naming the file, when it is missing, larger than kMaxSvgBytes, or no SVG that draws.
bool RasteriseSvg(const std::string& file, int32_t width, int32_t height, const std::string& cacheFolder,
                  imagediff::Image& out, std::string* error, RasterStats* stats = nullptr);

// The cache folder a tool uses unless told otherwise: $TORVO_ART_CACHE, else a folder of the user's
// under the temporary folder.
std::string DefaultCacheFolder();
} // namespace atlasmaker
