/*
 * Edits a list of 2D outlines in place: one path can be replaced, non-finite points zeroed, or the
 * whole list exchanged for a square or a regular polygon.
 */
#include "engine/core/math/Polygon2D.h"

#include <cmath>

#include "engine/core/utilities/Logging.h"

void Polygon2D::Reset()
{
    m_Paths.clear();
    m_Paths.push_back({Vector2f(-1, -1), Vector2f(-1, 1), Vector2f(1, 1), Vector2f(1, -1)});
}

bool Polygon2D::SetPath(int32_t index, const Path& points)
{
    if (index == 0 && m_Paths.empty())
        m_Paths.emplace_back();
    if (index < 0 || static_cast<size_t>(index) >= m_Paths.size())
    {
        ReportLogEntry("Failed setting path. Index is out of bounds.", __LINE__, kLogModeError);
        return false;
    }
    if (&m_Paths[index] != &points)
        m_Paths[index] = points;
    return true;
}

void Polygon2D::Sanitize()
{
    for (Path& path : m_Paths)
        for (Vector2f& p : path)
            if (!std::isfinite(p.x) || !std::isfinite(p.y))
                p = Vector2f(0, 0);
}

void Polygon2D::SetToRegularPolygon(int32_t sides, const Vector2f& scale, const Vector2f& centre)
{
    m_Paths.clear();
    Path path;
    // The guard avoids a division by zero; with sides <= 0 the loop does not run and one empty
    // path is stored.
    const float step = 6.2831855f / static_cast<float>(sides > 0 ? sides : 1);
    float angle = 0.0f;
    for (int32_t k = 0; k < sides; ++k)
    {
        // Four sides with scale (1, 1) around (0, 0) give about (0, 1), (1, 0), (0, -1), (-1, 0).
        path.emplace_back(centre.x + scale.x * std::sin(angle), centre.y + scale.y * std::cos(angle));
        angle += step;
    }
    m_Paths.push_back(std::move(path));
}
