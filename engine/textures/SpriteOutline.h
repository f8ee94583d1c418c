#pragma once
// Sprite outline generation: closed polygons that follow the opaque pixels of an RGBA region. The mask
// is grown by the extrude distance, every outer boundary and hole is traced on the pixel corners, the
// staircase is reduced to straight runs, the outline is pushed outward, simplified towards a target
// point count without letting edges cross, clipped to its bounds and rounded to whole pixels.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/math/Vector2.h"

// A bit grid of (w + 1) x (h + 1) pixel corners, row-major, 32 bits per word.
class OutlineMask
{
public:
    OutlineMask(int32_t width, int32_t height);
    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    bool Get(int32_t x, int32_t y) const;
    void Set(int32_t x, int32_t y);
    void Clear(int32_t x, int32_t y);
    void Toggle(int32_t x, int32_t y);
    // The first set bit in row-major order; false when the grid is empty.
    bool FindFirst(int32_t& x, int32_t& y) const;

private:
    size_t Index(int32_t x, int32_t y) const { return static_cast<size_t>(y) * m_Width + x; }
    int32_t m_Width;
    int32_t m_Height;
    std::vector<uint32_t> m_Bits;
};

struct OutlinePoint
{
    float x = 0, y = 0;
    float normalX = 0, normalY = 0;
    int32_t convexity = 1; // +1 convex, -1 concave
    float removedArea = 0; // accumulated area of removed neighbours
    float cost = -1; // removal cost; -1 = not removable
    float extension = 0; // how far a concave point's neighbours move when it is removed
};

struct OutlinePath
{
    std::vector<OutlinePoint> points;
    std::vector<OutlinePoint> referencePoints; // before simplification
    int32_t width = 0, height = 0;
    char kind = '+'; // '+' outer boundary, '-' hole
    float area = 0;
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
};

struct OutlineSettings
{
    uint8_t alphaTolerance = 0; // a pixel is opaque when its alpha is greater
    bool holeDetection = true;
    uint32_t extrude = 1; // pixels the mask grows by
    int32_t simplifyMethod = 1;
    float detail = 0.75f; // share of points removed; negative = automatic
    float outwardOffset = 1.0f;
};

// Traces the region's outlines into paths (in pixel units, y = row). A region that is empty or whose
// pixel span is too small for width x height x 4 bytes gives no paths and one error. Answers false then.
bool GenerateOutlineFromPixels(const uint8_t* rgba, size_t byteCount, int32_t width, int32_t height,
                               const OutlineSettings& settings, std::vector<std::vector<Vector2f>>& paths);
