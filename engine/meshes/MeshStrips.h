#pragma once
// Triangle-strip helpers: count the non-degenerate triangles of a 16-bit strip and turn it into a
// triangle list that keeps the strip's winding (odd positions swap their first two indices).
#include <cstdint>

#include "engine/core/utilities/DynamicArray.h"

int32_t CountStripTriangles(const uint16_t* indices, int32_t count);
// Writes 3 x CountStripTriangles indices into `out`.
void ConvertStripToTriangles(const uint16_t* indices, int32_t count, uint16_t* out);
// Grows `out` by 3 x CountStripTriangles entries and writes the triangles after its existing entries.
void AppendStripAsTriangles(const uint16_t* indices, int32_t count, dynamic_array<uint32_t>& out);
