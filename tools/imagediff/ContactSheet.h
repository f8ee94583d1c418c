#pragma once
// A contact sheet: pictures side by side in a grid, each scaled down to one tile's width (its height kept in
// proportion, the tiles of a row as tall as the row's tallest), on a dark ground with a gap between tiles.
#include <string>
#include <vector>

#include "tools/imagediff/ImageDiff.h"

namespace imagediff
{
// A picture scaled to `width` pixels wide by the mean of the source pixels each new pixel covers.
Image ScaleToWidth(const Image& source, int32_t width);
// The sheet of the pictures in rows of `columns`, each `tileWidth` wide, `gap` pixels apart and round the
// edge. False (with the reason) for no pictures or a size below one pixel.
bool MakeContactSheet(const std::vector<Image>& pictures, int32_t columns, int32_t tileWidth, int32_t gap,
                      Image& sheet, std::string* error = nullptr);
} // namespace imagediff
