#pragma once
// An ordered list of closed 2D paths: the outline data of 2D polygon colliders (engine/physics2d), which
// carry it into body space and split it into convex pieces. A new or reset polygon holds one path: the
// 2x2 square (-1,-1), (-1,1), (1,1), (1,-1).
#include <cstdint>
#include <vector>

#include "engine/core/math/Vector2.h"

class Polygon2D
{
public:
    typedef std::vector<Vector2f> Path;

    Polygon2D() { Reset(); }

    // Back to the one square path of a new polygon.
    void Reset();

    size_t GetPathCount() const { return m_Paths.size(); }
    const Path& GetPath(size_t index) const { return m_Paths[index]; }
    Path& GetPath(size_t index) { return m_Paths[index]; }
    const std::vector<Path>& GetPaths() const { return m_Paths; }
    std::vector<Path>& GetPaths() { return m_Paths; }
    void Clear() { m_Paths.clear(); }
    void AddPath(const Path& path) { m_Paths.push_back(path); }
    // Index 0 on a polygon without paths creates the path; any other index outside the paths reports
    // "Failed setting path. Index is out of bounds." and changes nothing. False then.
    bool SetPath(int32_t index, const Path& points);
    // Points with an infinite or NaN coordinate become (0, 0).
    void Sanitize();
    // One path of n points around centre, the first straight above it, running clockwise.
    void SetToRegularPolygon(int32_t sides, const Vector2f& scale, const Vector2f& centre);

    // Serialized as "Polygon2D" with its paths in "m_Paths" (the transfer kinds need the Vector2f traits
    // of engine/serialize/MathSerializeTraits.h).
    static const char* GetTypeString() { return "Polygon2D"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Paths, "m_Paths");
    }

private:
    std::vector<Path> m_Paths;
};
