// GenerateOutline: a sprite's outline from its render mesh (polygon sprites) or from its texture's pixels.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "engine/core/utilities/Logging.h"
#include "engine/textures/Sprite.h"
#include "engine/textures/SpriteOutline.h"
#include "engine/textures/Texture2D.h"

namespace
{
// The boundary of a triangle mesh: edges used by one triangle only, in the order they were first met,
// chained so that each starts where the one before it ends.
void MeshOutline(const SharedSpriteRenderData& data, std::vector<Vector2f>& path)
{
    // a and b keep the direction in which the edge was first met, so an edge used once follows its
    // triangle's winding and can be chained head to tail.
    struct Edge
    {
        uint32_t a, b, count;
    };
    std::vector<Edge> edges;
    std::unordered_map<uint64_t, size_t> index;
    auto count = [&](uint32_t a, uint32_t b)
    {
        // The smaller index goes into the high half, so 2-5 and 5-2 share one key.
        const uint64_t key = a < b ? (uint64_t{a} << 32 | b) : (uint64_t{b} << 32 | a);
        auto [it, inserted] = index.emplace(key, edges.size());
        if (inserted)
            edges.push_back(Edge{a, b, 1});
        else
            ++edges[it->second].count;
    };
    const size_t triangles = data.indices.size() / 3;
    for (size_t t = 0; t < triangles; ++t)
    {
        const uint32_t i0 = data.indices[3 * t], i1 = data.indices[3 * t + 1], i2 = data.indices[3 * t + 2];
        count(i0, i1);
        count(i1, i2);
        count(i2, i0);
    }
    std::vector<std::pair<uint32_t, uint32_t>> boundary;
    for (const Edge& e : edges)
        if (e.count == 1)
            boundary.emplace_back(e.a, e.b);
    // Triangles 0-1-2 and 2-1-3 share 1-2, which leaves 0-1, 2-0, 1-3 and 3-2. Swapping orders
    // them as 0-1, 1-3, 3-2, 2-0, so the path is 0, 1, 3, 2. If no edge continues the chain, the
    // one in place starts the next stretch of the same path.
    for (size_t i = 1; i < boundary.size(); ++i)
    {
        for (size_t j = i; j < boundary.size(); ++j)
        {
            if (boundary[j].first == boundary[i - 1].second)
            {
                std::swap(boundary[i], boundary[j]);
                break;
            }
        }
    }
    path.clear();
    for (const auto& [first, second] : boundary)
    {
        (void)second;
        // An index past the vertices gives the origin instead of a read out of range.
        const Vector3f& p = first < data.vertices.size() ? data.vertices[first].pos : Vector3f(0, 0, 0);
        path.emplace_back(p.x, p.y);
    }
}
} // namespace

// A polygon sprite gives one path in mesh coordinates; otherwise the traced pixel outlines are
// moved to the pivot and scaled. Here detail is the share of points kept, or negative for
// automatic. The early returns on the pixel route leave paths as the caller passed it.
void GenerateOutline(const Sprite& sprite, int32_t alphaTolerance, bool holeDetection,
                     std::vector<std::vector<Vector2f>>& paths, int32_t extrude, float detail)
{
    const SpriteRenderData& rd = sprite.GetRenderData();
    if (sprite.m_IsPolygon)
    {
        SharedSpriteRenderData* data = const_cast<SpriteRenderData&>(rd).AcquireSharedData();
        data->AddRef();
        paths.resize(1);
        MeshOutline(*data, paths[0]);
        data->Release(kMemSprites);
        return;
    }
    if (extrude < 0)
        extrude = static_cast<int32_t>(sprite.m_Extrude);
    const Texture2D* texture = rd.texture.Dereference();
    if (texture == nullptr)
        return;
    const int32_t W = texture->GetDataWidth(), H = texture->GetDataHeight();
    const UI::Rectf& r = sprite.m_Rect;
    // The rectangle widens to whole pixels: x = 10.4 with width 5.2 covers 10 to 16. An end one
    // pixel past the texture is accepted and cut back below.
    const int32_t x0 = static_cast<int32_t>(std::floor(r.x)), y0 = static_cast<int32_t>(std::floor(r.y));
    int32_t x1 = static_cast<int32_t>(std::ceil(r.x + r.width)),
            y1 = static_cast<int32_t>(std::ceil(r.y + r.height));
    if (x0 < 0 || y0 < 0 || x1 > W + 1 || y1 > H + 1)
        return;
    x1 = std::min(x1, W);
    y1 = std::min(y1, H);
    const int32_t w = x1 - x0, h = y1 - y0;
    if (w <= 0 || h <= 0)
        return;
    // The pivot in block pixels, subtracted from each traced point. A 64 pixel wide rectangle on
    // whole pixels without offset has px = 32, so x = 0 becomes -0.32 at 100 pixels per unit.
    const float px = w / 2.0f + sprite.m_Offset.x - (r.x - x0);
    const float py = h / 2.0f + sprite.m_Offset.y - (r.y - y0);
    std::vector<ColorRGBA32> level(static_cast<size_t>(W) * H);
    if (!texture->GetPixels32(0, level.data(), static_cast<int32_t>(level.size())))
    {
        ReportLogEntry(
            "Sprite outline generation failed - could not read texture pixel data. Did you forget to make "
            "the texture readable?",
            __LINE__, kLogModeError, sprite.GetInstanceID());
        return;
    }
    std::vector<uint8_t> block(static_cast<size_t>(w) * h * 4);
    // The tracer expects rows of w x 4 bytes without gaps, so the rectangle is copied out of the
    // wider texture rows.
    for (int32_t y = 0; y < h; ++y)
        std::memcpy(block.data() + static_cast<size_t>(y) * w * 4,
                    &level[static_cast<size_t>(y0 + y) * W + x0], static_cast<size_t>(w) * 4);
    OutlineSettings settings;
    // Clamped before the cast, where 300 would wrap to 44.
    settings.alphaTolerance = static_cast<uint8_t>(std::clamp(alphaTolerance, 0, 255));
    settings.holeDetection = holeDetection;
    settings.extrude = extrude == 0 ? 1u : static_cast<uint32_t>(std::min(extrude, 32));
    // Turns the share kept into the share removed, so 0.25 becomes 0.75; a negative value passes
    // through to select automatic detail.
    settings.detail = detail < 0.0f ? detail : 1.0f - std::clamp(detail, 0.0f, 1.0f);
    std::vector<std::vector<Vector2f>> traced;
    GenerateOutlineFromPixels(block.data(), block.size(), w, h, settings, traced);
    paths.resize(traced.size());
    // Without pixels per unit the points stay in pixels rather than becoming infinities.
    const float scale = sprite.m_PixelsToUnits > 0.0f ? 1.0f / sprite.m_PixelsToUnits : 1.0f;
    for (size_t i = 0; i < traced.size(); ++i)
    {
        // resize keeps the points of paths that already existed, so each is emptied first.
        paths[i].clear();
        for (const Vector2f& p : traced[i])
            paths[i].emplace_back((p.x - px) * scale, (p.y - py) * scale);
    }
}
