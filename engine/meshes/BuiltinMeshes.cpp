// Procedural built-in meshes: each shape is gathered as loose arrays (positions, normals, UV0 and a
// triangle list) and then written into the mesh's vertex data, index bytes and its one sub-mesh.
#include "engine/meshes/BuiltinMeshes.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "engine/core/math/Vector2.h"
#include "engine/core/math/Vector3.h"
#include "engine/meshes/Mesh.h"

// MakeShape compares against these same spellings, so a name added here also needs a branch there.
// A plain name and its "New-" twin yield the same shape.
const char* const kBuiltinMeshNames[] = {
    "Cube.fbx",       "Quad.fbx",       "Plane.fbx",        "New-Plane.fbx",    "Sphere.fbx",
    "New-Sphere.fbx", "Cylinder.fbx",   "New-Cylinder.fbx", "Capsule.fbx",      "New-Capsule.fbx",
    "icosphere.fbx",  "icosahedron.fbx", "pyramid.fbx",
};
const size_t kBuiltinMeshNameCount = sizeof(kBuiltinMeshNames) / sizeof(kBuiltinMeshNames[0]);

namespace
{
constexpr float kPi = std::numbers::pi_v<float>;
// Rounds around the y axis and rows from pole to pole of the round shapes.
constexpr int kRoundSegments = 24;
constexpr int kSphereRows = 16;
constexpr int kCapsuleHemisphereRows = 8;

// The first three arrays run in parallel, one entry per vertex, and the indices come in threes.
// Vertices are added before the triangles that use them, because AddTriangle reads their positions
// and normals.
struct Shape
{
    std::vector<Vector3f> positions;
    std::vector<Vector3f> normals;
    std::vector<Vector2f> uvs;
    std::vector<uint16_t> indices;

    // Returns the new vertex's index. Indices are 16 bits wide, so a shape must stay within 65536
    // vertices; the largest one built here, the capsule, has 450.
    uint16_t AddVertex(const Vector3f& position, const Vector3f& normal, const Vector2f& uv)
    {
        positions.push_back(position);
        normals.push_back(normal);
        uvs.push_back(uv);
        return static_cast<uint16_t>(positions.size() - 1);
    }

    // Adds a triangle wound clockwise seen from the side its vertex normals face (the geometric normal
    // Cross(b - a, c - a) then points along them); a triangle without area (at a pole) is left out.
    void AddTriangle(uint16_t a, uint16_t b, uint16_t c)
    {
        const Vector3f cross = Cross(positions[b] - positions[a], positions[c] - positions[a]);
        // The cross product's length is twice the triangle's area, so this drops triangles whose
        // doubled area is below about 1e-6.
        if (SqrMagnitude(cross) < 1e-12f)
            return;
        // Comparing with the summed vertex normals fixes the winding here, so callers may pass
        // corners in either direction as long as the normals are right.
        if (Dot(cross, normals[a] + normals[b] + normals[c]) < 0)
            std::swap(b, c);
        indices.insert(indices.end(), {a, b, c});
    }

    // Takes the corners in order around the outline and splits along a to c. Where two
    // neighbouring corners coincide at a pole, one half has no area and is dropped, leaving a
    // single triangle.
    void AddQuad(uint16_t a, uint16_t b, uint16_t c, uint16_t d)
    {
        AddTriangle(a, b, c);
        AddTriangle(a, c, d);
    }
};

// A flat rectangle of cellsU x cellsV cells: centre, the two half-edge vectors and the facing normal.
void AddGrid(Shape& shape, const Vector3f& centre, const Vector3f& halfU, const Vector3f& halfV,
             const Vector3f& normal, int cellsU, int cellsV)
{
    // Indices are offset by the vertices already present, so several grids can be added to one
    // shape.
    const uint16_t first = static_cast<uint16_t>(shape.positions.size());
    for (int j = 0; j <= cellsV; ++j)
    {
        for (int i = 0; i <= cellsU; ++i)
        {
            const float u = static_cast<float>(i) / cellsU;
            const float v = static_cast<float>(j) / cellsV;
            // The factor 2u - 1 maps 0..1 to -1..1, so the grid reaches one half-edge to either
            // side of the centre.
            shape.AddVertex(centre + halfU * (2 * u - 1) + halfV * (2 * v - 1), normal, Vector2f(u, v));
        }
    }
    // A row has one more vertex than cells. With 10 cells and first at 0, the cell i = 2, j = 3
    // starts at 3 * 11 + 2 = 35 and uses the corners 35, 36, 47 and 46.
    const int row = cellsU + 1;
    for (int j = 0; j < cellsV; ++j)
    {
        for (int i = 0; i < cellsU; ++i)
        {
            const uint16_t a = static_cast<uint16_t>(first + j * row + i);
            shape.AddQuad(a, a + 1, static_cast<uint16_t>(a + 1 + row), static_cast<uint16_t>(a + row));
        }
    }
}

// A point of a profile turned around the y axis: its distance from the axis, its height, and the
// normal's outward and upward parts.
struct ProfilePoint
{
    float radius;
    float y;
    float normalOut;
    float normalUp;
};

// Turns the profile (bottom to top) around the y axis; the seam is doubled so UV0 u runs 0 to 1.
void AddLathe(Shape& shape, const std::vector<ProfilePoint>& profile)
{
    const uint16_t first = static_cast<uint16_t>(shape.positions.size());
    const int row = kRoundSegments + 1;
    for (size_t p = 0; p < profile.size(); ++p)
    {
        const ProfilePoint& point = profile[p];
        // The loop includes the last segment, which gives 25 vertices per row: the 25th repeats
        // the first one's place, but with u = 1 instead of 0.
        for (int s = 0; s <= kRoundSegments; ++s)
        {
            const float angle = 2 * kPi * s / kRoundSegments;
            const float c = std::cos(angle), sn = std::sin(angle);
            shape.AddVertex(Vector3f(point.radius * c, point.y, point.radius * sn),
                            Vector3f(point.normalOut * c, point.normalUp, point.normalOut * sn),
                            Vector2f(static_cast<float>(s) / kRoundSegments,
                                     static_cast<float>(p) / static_cast<float>(profile.size() - 1)));
        }
    }
    // Written as p + 1 < size because size() - 1 would wrap around for an empty profile.
    for (size_t p = 0; p + 1 < profile.size(); ++p)
    {
        for (int s = 0; s < kRoundSegments; ++s)
        {
            const uint16_t a = static_cast<uint16_t>(first + p * row + s);
            shape.AddQuad(a, static_cast<uint16_t>(a + row), static_cast<uint16_t>(a + row + 1), a + 1);
        }
    }
}

// A flat disc at height y facing up (+1) or down (-1), a fan around its centre.
void AddDisc(Shape& shape, float radius, float y, float facing)
{
    const Vector3f normal(0, facing, 0);
    const uint16_t centre = shape.AddVertex(Vector3f(0, y, 0), normal, Vector2f(0.5f, 0.5f));
    for (int s = 0; s <= kRoundSegments; ++s)
    {
        const float angle = 2 * kPi * s / kRoundSegments;
        const float c = std::cos(angle), sn = std::sin(angle);
        shape.AddVertex(Vector3f(radius * c, y, radius * sn), normal, Vector2f(0.5f + 0.5f * c, 0.5f + 0.5f * sn));
    }
    // The rim has 25 vertices with the first place repeated at the end, so the last triangle uses
    // centre + 24 and centre + 25 and no index has to wrap.
    for (int s = 0; s < kRoundSegments; ++s)
        shape.AddTriangle(centre, static_cast<uint16_t>(centre + 1 + s), static_cast<uint16_t>(centre + 2 + s));
}

// Part of a sphere's profile: rows from polar angle from to to (0 is the bottom pole), centred at y.
void AddSphereProfile(std::vector<ProfilePoint>& profile, float radius, float centreY, float from, float to, int rows)
{
    for (int r = 0; r <= rows; ++r)
    {
        const float angle = from + (to - from) * r / rows;
        const float out = r == 0 && from == 0 ? 0.0f : std::sin(angle); // the pole lies on the axis
        // Height grows with the angle because the cosine is subtracted: angle 0 gives centreY -
        // radius with the normal straight down, and a half turn gives centreY + radius with it
        // straight up.
        profile.push_back({radius * out, centreY - radius * std::cos(angle), out, -std::cos(angle)});
    }
}

// Six separate one-cell grids, 24 vertices and 36 indices. Faces share no vertices, so each keeps
// its own flat normal and a full 0..1 UV square.
Shape MakeCube()
{
    Shape shape;
    const Vector3f axes[3] = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    for (int axis = 0; axis < 3; ++axis)
    {
        for (float side : {1.0f, -1.0f})
        {
            const Vector3f normal = axes[axis] * side;
            // The two following axes, taken modulo 3, span the face: for the y axis these are z
            // and x. The side's sign does not change them, as AddTriangle turns the winding to
            // suit the normal.
            AddGrid(shape, normal * 0.5f, axes[(axis + 1) % 3] * 0.5f, axes[(axis + 2) % 3] * 0.5f, normal, 1, 1);
        }
    }
    return shape;
}

// A unit square in the xy plane that faces along negative z.
Shape MakeQuad()
{
    Shape shape;
    AddGrid(shape, Vector3f(0, 0, 0), Vector3f(0.5f, 0, 0), Vector3f(0, 0.5f, 0), Vector3f(0, 0, -1), 1, 1);
    return shape;
}

// A 10 by 10 square facing up, in unit cells: 121 vertices and 200 triangles.
Shape MakePlane()
{
    Shape shape;
    AddGrid(shape, Vector3f(0, 0, 0), Vector3f(5, 0, 0), Vector3f(0, 0, 5), Vector3f(0, 1, 0), 10, 10);
    return shape;
}

// 16 rows between the poles make 17 rings of 25 vertices, 425 in all. Each of the two pole rows
// loses 24 empty triangles, leaving 720 of 768.
Shape MakeSphere()
{
    Shape shape;
    std::vector<ProfilePoint> profile;
    AddSphereProfile(profile, 0.5f, 0, 0, kPi, kSphereRows);
    // The sine of the float kPi is about -9e-8 rather than 0, so the last point's radius and
    // outward normal are set to exact zeros.
    profile.back().radius = 0; // the top pole lies on the axis too
    profile.back().normalOut = 0;
    AddLathe(shape, profile);
    return shape;
}

// Radius 0.5 and height 2. The wall and the discs have their own vertices along the rims, 50 + 26
// + 26 = 102, which keeps the edges sharp in the shading.
Shape MakeCylinder()
{
    Shape shape;
    AddLathe(shape, {{0.5f, -1, 1, 0}, {0.5f, 1, 1, 0}});
    AddDisc(shape, 0.5f, 1, 1);
    AddDisc(shape, 0.5f, -1, -1);
    return shape;
}

// Two half spheres of radius 0.5 centred at y = -0.5 and 0.5, for a total height of 2. Both
// profiles include the equator, and the band between those two rings is the straight wall: 18
// rings and 17 bands.
Shape MakeCapsule()
{
    Shape shape;
    std::vector<ProfilePoint> profile;
    AddSphereProfile(profile, 0.5f, -0.5f, 0, kPi / 2, kCapsuleHemisphereRows);
    AddSphereProfile(profile, 0.5f, 0.5f, kPi / 2, kPi, kCapsuleHemisphereRows);
    profile.back().radius = 0;
    profile.back().normalOut = 0;
    AddLathe(shape, profile);
    return shape;
}

// The icosahedron, split `subdivisions` times (each triangle into four, new corners pushed out to the
// sphere), then scaled so that its nearest face lies just beyond distance 1 from the origin.
Shape MakeIcosphere(int subdivisions)
{
    // The golden ratio: the twelve corners are the sign variations of (1, t, 0) and its rotations,
    // brought to unit length below.
    const float t = (1 + std::sqrt(5.0f)) / 2;
    std::vector<Vector3f> corners = {
        {-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
        {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1},
    };
    for (Vector3f& corner : corners)
        corner = Normalize(corner);
    std::vector<uint16_t> faces = {0, 11, 5, 0, 5, 1,  0, 1, 7,  0, 7, 10, 0, 10, 11, 1, 5, 9, 5, 11, 4,
                                   11, 10, 2, 10, 7, 6, 7, 1, 8, 3, 9, 4, 3, 4, 2,  3, 2, 6, 3, 6, 8,
                                   3, 8, 9, 4, 9, 5, 2, 4, 11, 6, 2, 10, 8, 6, 7, 9, 8, 1};
    // Each level multiplies the faces by four: 20, 80, 320. The corners grow from 12 to 42 to 162,
    // as neighbouring faces share their edge midpoints.
    for (int level = 0; level < subdivisions; ++level)
    {
        std::vector<uint16_t> split;
        std::vector<std::pair<uint32_t, uint16_t>> midpoints; // (edge key, corner), few enough to search
        auto midpoint = [&](uint16_t a, uint16_t b)
        {
            // The smaller index goes into the upper half, so both faces along an edge find the
            // same corner whichever way they run: 0 to 11 and 11 to 0 both give the key 11.
            const uint32_t key = a < b ? (uint32_t{a} << 16 | b) : (uint32_t{b} << 16 | a);
            for (const auto& [edge, corner] : midpoints)
                if (edge == key)
                    return corner;
            corners.push_back(Normalize(corners[a] + corners[b]));
            const uint16_t corner = static_cast<uint16_t>(corners.size() - 1);
            midpoints.push_back({key, corner});
            return corner;
        };
        for (size_t f = 0; f < faces.size(); f += 3)
        {
            const uint16_t a = faces[f], b = faces[f + 1], c = faces[f + 2];
            const uint16_t ab = midpoint(a, b), bc = midpoint(b, c), ca = midpoint(c, a);
            // Three corner triangles and the middle one, all wound like their parent.
            split.insert(split.end(), {a, ab, ca, b, bc, ab, c, ca, bc, ab, bc, ca});
        }
        faces = std::move(split);
    }
    // The nearest face plane of the corners on the unit sphere; the scale moves it to just past 1.
    double nearest = 1;
    for (size_t f = 0; f < faces.size(); f += 3)
    {
        const Vector3f& a = corners[faces[f]];
        const Vector3f normal = Normalize(Cross(corners[faces[f + 1]] - a, corners[faces[f + 2]] - a));
        // The dot product of a face's unit normal with one of its corners is the distance of its
        // plane from the origin. The absolute value makes the face's winding irrelevant.
        nearest = std::min(nearest, std::fabs(static_cast<double>(Dot(normal, a))));
    }
    // The plain icosahedron's faces lie about 0.7947 from the origin, so it is scaled by about
    // 1.2585 and its corners end up at that radius.
    const float scale = static_cast<float>(1.0001 / nearest);
    Shape shape;
    for (const Vector3f& corner : corners)
    {
        const float u = 0.5f + std::atan2(corner.z, corner.x) / (2 * kPi);
        // Rounding can leave a unit corner's y slightly above 1, for example at the midpoint of
        // corners 0 and 1, which points straight up. asin would return NaN there, hence the clamp.
        const float v = 0.5f + std::asin(std::fmax(-1.0f, std::fmin(1.0f, corner.y))) / kPi;
        // The unscaled corner has unit length and serves as the smooth normal.
        shape.AddVertex(corner * scale, corner, Vector2f(u, v));
    }
    for (size_t f = 0; f < faces.size(); f += 3)
        shape.AddTriangle(faces[f], faces[f + 1], faces[f + 2]);
    return shape;
}

// The apex is at the origin and the 2 by 2 base at z = 1, facing along positive z. Four sides of
// three vertices each and a four-vertex base make 16 vertices and 6 triangles.
Shape MakePyramid()
{
    Shape shape;
    const Vector3f apex(0, 0, 0);
    const Vector3f base[4] = {Vector3f(-1, -1, 1), Vector3f(1, -1, 1), Vector3f(1, 1, 1), Vector3f(-1, 1, 1)};
    const Vector3f inside(0, 0, 0.75f);
    for (int side = 0; side < 4; ++side)
    {
        const Vector3f& b = base[side];
        const Vector3f& c = base[(side + 1) % 4];
        Vector3f normal = Normalize(Cross(b - apex, c - apex));
        // Flips a normal that points towards the inner point. For side 0 the cross product gives
        // (0, 0.71, 0.71), while the face's centre lies at (0, -0.67, -0.08) from that point; the
        // dot product is about -0.53, so the normal is negated.
        if (Dot(normal, (apex + b + c) * (1.0f / 3) - inside) < 0)
            normal = -normal;
        const uint16_t first = shape.AddVertex(apex, normal, Vector2f(0.5f, 1));
        shape.AddVertex(b, normal, Vector2f(0, 0));
        shape.AddVertex(c, normal, Vector2f(1, 0));
        shape.AddTriangle(first, first + 1, first + 2);
    }
    AddGrid(shape, Vector3f(0, 0, 1), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1), 1, 1);
    return shape;
}

// Names match exactly, including case. An unknown name returns false and leaves the output
// unchanged.
bool MakeShape(const char* name, Shape& out)
{
    auto is = [name](const char* a, const char* b = nullptr)
    { return std::strcmp(name, a) == 0 || (b != nullptr && std::strcmp(name, b) == 0); };
    if (is("Cube.fbx"))
        out = MakeCube();
    else if (is("Quad.fbx"))
        out = MakeQuad();
    else if (is("Plane.fbx", "New-Plane.fbx"))
        out = MakePlane();
    else if (is("Sphere.fbx", "New-Sphere.fbx"))
        out = MakeSphere();
    else if (is("Cylinder.fbx", "New-Cylinder.fbx"))
        out = MakeCylinder();
    else if (is("Capsule.fbx", "New-Capsule.fbx"))
        out = MakeCapsule();
    else if (is("icosahedron.fbx"))
        out = MakeIcosphere(0);
    else if (is("icosphere.fbx"))
        out = MakeIcosphere(2);
    else if (is("pyramid.fbx"))
        out = MakePyramid();
    else
        return false;
    return true;
}
} // namespace

bool BuildBuiltinMesh(const char* name, Mesh& mesh, bool lightmapUVs)
{
    Shape shape;
    // The shape is built before the mesh is cleared, so a null or unknown name leaves the mesh's
    // old content in place.
    if (name == nullptr || !MakeShape(name, shape))
        return false;
    const uint32_t vertexCount = static_cast<uint32_t>(shape.positions.size());
    mesh.ClearMeshData();
    // The channels are laid out before their pointers are fetched. The second UV channel is
    // included only on request, and the copy further down depends on the same flag.
    mesh.ResizeVertices(vertexCount, (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal) |
                                         (1u << kShaderChannelTexCoord0) |
                                         (lightmapUVs ? 1u << kShaderChannelTexCoord1 : 0u));
    const StridedPointer positions = mesh.GetChannelBegin(kShaderChannelVertex, kChannelFormatFloat, 3);
    const StridedPointer normals = mesh.GetChannelBegin(kShaderChannelNormal, kChannelFormatFloat, 3);
    const StridedPointer uvs = mesh.GetChannelBegin(kShaderChannelTexCoord0, kChannelFormatFloat, 2);
    for (uint32_t v = 0; v < vertexCount; ++v)
    {
        // Every vertex is placed by its channel's own stride, so the copy works however the
        // channels are interleaved. The sizes are three floats, 12 bytes, and two floats, 8 bytes.
        std::memcpy(positions.data + size_t{v} * positions.stride, &shape.positions[v], 12);
        std::memcpy(normals.data + size_t{v} * normals.stride, &shape.normals[v], 12);
        std::memcpy(uvs.data + size_t{v} * uvs.stride, &shape.uvs[v], 8);
    }
    if (lightmapUVs)
    {
        const StridedPointer lightmap = mesh.GetChannelBegin(kShaderChannelTexCoord1, kChannelFormatFloat, 2);
        // The lightmap channel receives the same coordinates as UV0.
        for (uint32_t v = 0; v < vertexCount; ++v)
            std::memcpy(lightmap.data + size_t{v} * lightmap.stride, &shape.uvs[v], 8);
    }
    SharedMeshData& data = mesh.GetWritableSharedData();
    // The index buffer is sized in bytes, two per index: the cube's 36 indices take 72.
    data.m_IndexBuffer.resize_initialized(shape.indices.size() * 2);
    std::memcpy(data.m_IndexBuffer.data(), shape.indices.data(), shape.indices.size() * 2);
    data.m_SubMeshes.resize_initialized(1);
    data.m_SubMeshes[0] = SubMesh();
    data.m_SubMeshes[0].indexCount = static_cast<uint32_t>(shape.indices.size());
    data.m_SubMeshes[0].topology = kPrimitiveTriangles;
    // Positions, indices and sub-mesh 0 are all in place before the values derived from them are
    // recalculated.
    mesh.RecalculateSubMeshVertexRange(0);
    mesh.RecalculateBoundsNoNotify();
    mesh.SetChannelsDirty(mesh.GetAvailableChannels(), true);
    return true;
}
