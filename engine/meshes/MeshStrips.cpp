/*
 * Walks a 16-bit strip one position at a time and hands each non-degenerate triangle to a
 * callback. Counting, writing and appending share that walk, so a buffer sized from the count fits
 * exactly what is written afterwards.
 */
#include "engine/meshes/MeshStrips.h"

namespace
{
bool IsDegenerate(const uint16_t* v)
{
    return v[0] == v[1] || v[1] == v[2] || v[0] == v[2];
}

template <class Emit> void ForEachStripTriangle(const uint16_t* indices, int32_t count, Emit&& emit)
{
    for (int32_t p = 0; p + 2 < count; ++p)
    {
        const uint16_t* v = indices + p;
        if (IsDegenerate(v))
            continue;
        // Parity follows the position in the strip, not the number of triangles emitted, so a
        // skipped degenerate still flips the winding: 0 1 2 3 gives (0,1,2) and (2,1,3).
        if ((p & 1) == 0)
            emit(v[0], v[1], v[2]);
        else
            emit(v[1], v[0], v[2]);
    }
}
} // namespace

int32_t CountStripTriangles(const uint16_t* indices, int32_t count)
{
    int32_t triangles = 0;
    ForEachStripTriangle(indices, count, [&](uint16_t, uint16_t, uint16_t) { ++triangles; });
    return triangles;
}

void ConvertStripToTriangles(const uint16_t* indices, int32_t count, uint16_t* out)
{
    ForEachStripTriangle(indices, count, [&](uint16_t a, uint16_t b, uint16_t c) {
        *out++ = a;
        *out++ = b;
        *out++ = c;
    });
}

void AppendStripAsTriangles(const uint16_t* indices, int32_t count, dynamic_array<uint32_t>& out)
{
    size_t at = out.size();
    out.resize_uninitialized(at + 3 * (size_t)CountStripTriangles(indices, count));
    uint32_t* write = out.data() + at;
    ForEachStripTriangle(indices, count, [&](uint16_t a, uint16_t b, uint16_t c) {
        *write++ = a;
        *write++ = b;
        *write++ = c;
    });
}
