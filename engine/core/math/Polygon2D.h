#pragma once
// A list of 2D paths (the outline data of 2D polygon colliders). A new or
// reset polygon holds one path: the 2x2 square (-1,-1), (-1,1), (1,1), (1,-1).
#include "engine/core/math/Vector2.h"
#include "engine/core/utilities/DynamicArray.h"

// In a namespace of its own: the 2D physics module has a polygon class of the same name (the collider's
// paths, engine/physics2d/PolygonCollider2D.h), and one program links both.
namespace math2d
{
class Polygon2D
{
public:
    typedef dynamic_array<Vector2f> Path;

    Polygon2D() { Reset(); }

    void Reset()
    {
        m_Paths.clear();
        m_Paths.emplace_back();
        Path& path = m_Paths.back();
        path.push_back(Vector2f(-1.0f, -1.0f));
        path.push_back(Vector2f(-1.0f, 1.0f));
        path.push_back(Vector2f(1.0f, 1.0f));
        path.push_back(Vector2f(1.0f, -1.0f));
    }

    size_t GetPathCount() const { return m_Paths.size(); }
    const Path& GetPath(size_t i) const { return m_Paths[i]; }
    Path& GetPath(size_t i) { return m_Paths[i]; }
    dynamic_array<Path>& GetPaths() { return m_Paths; }
    const dynamic_array<Path>& GetPaths() const { return m_Paths; }

    // Serialized as "Polygon2D" with its paths in "m_Paths" (the transfer kinds need the
    // Vector2f traits of engine/serialize/MathSerializeTraits.h).
    static const char* GetTypeString() { return "Polygon2D"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Paths, "m_Paths");
    }

private:
    dynamic_array<Path> m_Paths;
};
} // namespace math2d
