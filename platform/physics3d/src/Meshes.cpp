// Cooked meshes: reading and writing the cooked bytes, hulls of at most the asked vertices, the Bullet
// shapes of meshes and height fields, and the cooking interface.
#include "platform/physics3d/src/KitMeshes.h"

namespace physx
{
namespace kit
{
namespace
{
// Our cooked bytes: a header of six 32-bit little-endian words (magic "TVCM", version, kind, vertex
// count, triangle count, flags), then three floats per vertex, then three 32-bit indices per
// triangle. A convex mesh stores its hull vertices (4 to 256) and no triangles.
constexpr PxU32 kCookedMagic = 0x4D435654u;

// ReadCooked refuses any other number, so a change to the layout needs a new version here, and
// meshes cooked earlier must then be cooked again.
constexpr PxU32 kCookedVersion = 1;

// Serves both as the ceiling when cooking and as the check when reading, so a hull that
// cookConvexMesh writes is within what ReadCooked accepts.
constexpr PxU32 kMaxHullVertices = 256;

// Far above any mesh of 16-bit indices; keeps a bad header from asking for huge allocations.
constexpr PxU32 kMaxCookedVertices = 1u << 20, kMaxCookedTriangles = 1u << 21;
} // namespace

// A shape's hold on the mesh of its geometry.
PxBase* MeshOf(const PxGeometry& geometry)
{
    if (geometry.getType() == PxGeometryType::eCONVEXMESH)
        return static_cast<const PxConvexMeshGeometry&>(geometry).convexMesh;
    if (geometry.getType() == PxGeometryType::eTRIANGLEMESH)
        return static_cast<const PxTriangleMeshGeometry&>(geometry).triangleMesh;
    if (geometry.getType() == PxGeometryType::eHEIGHTFIELD)
        return static_cast<const PxHeightFieldGeometry&>(geometry).heightField;
    // Boxes, spheres and capsules have no mesh. Callers must expect null, which a mesh geometry
    // with an unset pointer gives too.
    return nullptr;
}

void AcquireMesh(PxBase* mesh)
{
    // Each mesh class has its own count, so the concrete type has to be found first. Null fails
    // all three casts and nothing happens. A new mesh class needs a branch here, or HoldMesh would
    // later release a reference that was never taken.
    if (auto* c = dynamic_cast<ConvexMeshImpl*>(mesh))
        c->m_References++;
    else if (auto* t = dynamic_cast<TriangleMeshImpl*>(mesh))
        t->m_References++;
    else if (auto* h = dynamic_cast<HeightFieldImpl*>(mesh))
        h->m_References++;
}

namespace
{
// The terrain shape as the compound's one child, freed with it.
class HeightFieldCompound final : public btCompoundShape
{
public:
    HeightFieldCompound(btHeightfieldTerrainShape* terrain, const btTransform& place)
        : btCompoundShape(false, 1), m_Terrain(terrain)
    {
        addChildShape(place, terrain);
    }
    // Bullet's compound does not delete its children, so the terrain has to be freed here.
    ~HeightFieldCompound() override { delete m_Terrain; }

private:
    btHeightfieldTerrainShape* m_Terrain;
};
} // namespace

// Returns a new shape that the caller owns, or null for a missing field or a scale that is not
// finite and positive.
btCollisionShape* MakeHeightFieldShape(const PxHeightFieldGeometry& g)
{
    HeightFieldImpl* field = static_cast<HeightFieldImpl*>(g.heightField);
    if (field == nullptr || !std::isfinite(g.heightScale) || !std::isfinite(g.rowScale) ||
        !std::isfinite(g.columnScale) || g.heightScale <= 0 || g.rowScale <= 0 || g.columnScale <= 0)
        return nullptr;
    const int rows = static_cast<int>(field->m_Rows), columns = static_cast<int>(field->m_Columns);
    // Bullet keeps a pointer to the samples instead of copying them, so the height field must
    // outlive this shape. Rows run along x and columns along z, which is why the samples are laid
    // out column by column. The height scale is 1 because the minimum and maximum are in raw
    // sample units; the real scale follows as local scaling.
    auto* terrain =
        new btHeightfieldTerrainShape(rows, columns, field->m_ByColumn.data(), 1.0f, field->m_MinHeight,
                                      field->m_MaxHeight, 1, PHY_SHORT, false);
    terrain->setLocalScaling(btVector3(g.rowScale, g.heightScale, g.columnScale));
    // Bullet puts the middle of the grid's bounds at the shape's origin.
    const btVector3 middle(0.5f * float(rows - 1) * g.rowScale,
                           0.5f * float(field->m_MinHeight + field->m_MaxHeight) * g.heightScale,
                           0.5f * float(columns - 1) * g.columnScale);
    btTransform place = btTransform::getIdentity();
    // Moves the grid so that row 0, column 0 lies at the local origin. With 5 rows and a rowScale
    // of 2, Bullet spans x from -4 to 4; the middle is 0.5 * 4 * 2 = 4, so the rows end up at 0 to
    // 8. In y the same shift puts a raw height of 0 at y = 0.
    place.setOrigin(middle);
    return new HeightFieldCompound(terrain, place);
}

namespace
{
bool ScaleUsable(const PxMeshScale& s)
{
    // Negative factors pass, as they mirror the mesh; a zero would flatten it.
    return s.scale.isFinite() && s.rotation.isFinite() && s.scale.x != 0 && s.scale.y != 0 && s.scale.z != 0;
}
} // namespace

// Everything that is not a convex mesh is read as a triangle mesh, so callers must pass only these
// two types. The result belongs to the caller and is null for a missing mesh or an unusable scale.
btCollisionShape* MakeMeshShape(const PxGeometry& geometry)
{
    if (geometry.getType() == PxGeometryType::eCONVEXMESH)
    {
        const PxConvexMeshGeometry& g = static_cast<const PxConvexMeshGeometry&>(geometry);
        ConvexMeshImpl* mesh = static_cast<ConvexMeshImpl*>(g.convexMesh);
        if (mesh == nullptr || !ScaleUsable(g.scale))
            return nullptr;
        // The hull copies the points, so it does not depend on the mesh's vertex array afterwards.
        // The array must not be empty, as its first element is addressed.
        btConvexHullShape* hull = new btConvexHullShape(
            &mesh->m_Vertices[0].x, static_cast<int>(mesh->m_Vertices.size()), sizeof(PxVec3));
        // Bullet adds the margin around the hull; this is smaller than its default of 0.04, so the
        // collision surface stays closer to the vertices.
        hull->setMargin(0.01f);
        hull->setLocalScaling(ToBt(g.scale.scale));
        return hull;
    }
    const PxTriangleMeshGeometry& g = static_cast<const PxTriangleMeshGeometry&>(geometry);
    TriangleMeshImpl* mesh = static_cast<TriangleMeshImpl*>(g.triangleMesh);
    if (mesh == nullptr || !ScaleUsable(g.scale))
        return nullptr;
    // Only a thin wrapper is made per shape: all shapes of a mesh share its one tree, each with
    // its own scale. Deleting the wrapper leaves the tree alone, and the mesh must outlive the
    // wrapper.
    return new btScaledBvhTriangleMeshShape(mesh->m_Bvh, ToBt(g.scale.scale));
}

namespace
{
// Reading cooked bytes: exact sizes, no trailing bytes, every value in range.
struct CookedReader
{
    PxInputStream& in;
    bool Read(void* out, size_t n)
    {
        char* p = static_cast<char*>(out);
        while (n > 0)
        {
            // The stream takes 32-bit counts, so long reads are split: 70000 bytes are asked for
            // as 65536 and then 4464. A short answer counts as failure and is not retried.
            const PxU32 chunk = static_cast<PxU32>(std::min<size_t>(n, 1u << 16));
            const PxU32 got = in.read(p, chunk);
            if (got != chunk)
                return false;
            p += got;
            n -= got;
        }
        return true;
    }
    bool AtEnd()
    {
        // Uses up a byte when there is one, so this can only be the last call on the stream.
        char extra;
        return in.read(&extra, 1) == 0;
    }
};
} // namespace

// Both vectors should come in empty: triangles is not touched for a convex mesh. On false they may
// hold part of the data, which the caller must discard.
bool ReadCooked(PxInputStream& stream, PxU32 kind, std::vector<PxVec3>& vertices,
                std::vector<PxU32>& triangles)
{
    CookedReader r{stream};
    PxU32 header[6];
    if (!r.Read(header, sizeof header) || header[0] != kCookedMagic || header[1] != kCookedVersion ||
        header[2] != kind)
        return false;
    const PxU32 nv = header[3], nt = header[4];
    // Four vertices are the fewest that enclose a volume, the same minimum HullVertices applies.
    if (kind == kCookedConvex && (nv < 4 || nv > kMaxHullVertices || nt != 0))
        return false;
    if (kind == kCookedTriangles && (nv < 3 || nv > kMaxCookedVertices || nt < 1 || nt > kMaxCookedTriangles))
        return false;
    // Read in pieces so a header that lies about its counts cannot make us allocate for them.
    constexpr PxU32 kPiece = 4096;
    // 10000 vertices arrive as 4096, 4096 and 1808. A header that claims a million over an empty
    // stream costs one piece before the read fails.
    for (PxU32 done = 0; done < nv;)
    {
        const PxU32 n = std::min(kPiece, nv - done);
        vertices.resize(done + n);
        if (!r.Read(&vertices[done], n * sizeof(PxVec3)))
            return false;
        done += n;
    }
    for (const PxVec3& v : vertices)
        if (!v.isFinite())
            return false;
    // The product cannot overflow 32 bits, because a triangle mesh was limited above to 2097152
    // triangles, or 6291456 indices.
    for (PxU32 done = 0; done < nt * 3;)
    {
        const PxU32 n = std::min(kPiece, nt * 3 - done);
        triangles.resize(done + n);
        if (!r.Read(&triangles[done], n * sizeof(PxU32)))
            return false;
        done += n;
    }
    // Checked once here, so later users of the mesh can index the vertices without a test of their
    // own.
    for (PxU32 i : triangles)
        if (i >= nv)
            return false;
    return r.AtEnd();
}

namespace
{
// The word order must match the one ReadCooked expects; change both together, along with
// kCookedVersion. The index list must hold whole triangles, as its length is divided by three.
void WriteCooked(PxOutputStream& out, PxU32 kind, const std::vector<PxVec3>& vertices,
                 const std::vector<PxU32>& triangles)
{
    const PxU32 header[6] = {kCookedMagic,
                             kCookedVersion,
                             kind,
                             static_cast<PxU32>(vertices.size()),
                             static_cast<PxU32>(triangles.size() / 3),
                             0};
    out.write(header, sizeof header);
    out.write(vertices.data(), static_cast<PxU32>(vertices.size() * sizeof(PxVec3)));
    if (!triangles.empty())
        out.write(triangles.data(), static_cast<PxU32>(triangles.size() * sizeof(PxU32)));
}

bool ReadPoints(const PxBoundedData& points, std::vector<PxVec3>& out)
{
    // A stride above 12 bytes is fine and skips whatever else the caller stores per vertex; a
    // smaller one would make positions overlap.
    if (points.data == nullptr || points.count == 0 || points.stride < sizeof(PxVec3))
        return false;
    out.resize(points.count);
    const char* p = static_cast<const char*>(points.data);
    for (PxU32 i = 0; i < points.count; ++i)
    {
        // Copied bytewise since the caller's stride need not keep floats aligned. Widening to
        // size_t first keeps the offset of a large array from wrapping at 32 bits.
        std::memcpy(&out[i], p + size_t(i) * points.stride, sizeof(PxVec3));
        if (!out[i].isFinite())
            return false;
    }
    return true;
}

// The hull's vertices, at most limit of them: Bullet's hull, then, when it has more, the support
// points of limit directions spread evenly over the sphere, hulled again.
bool HullVertices(const std::vector<PxVec3>& points, PxU32 limit, std::vector<PxVec3>& out)
{
    // Needs at least one point, which ReadPoints guarantees. The two zeros ask for a hull that is
    // not shrunk.
    btConvexHullComputer hull;
    hull.compute(&points[0].x, sizeof(PxVec3), static_cast<int>(points.size()), 0, 0);
    std::vector<PxVec3> vertices;
    for (int i = 0; i < hull.vertices.size(); ++i)
        vertices.push_back(ToPx(hull.vertices[i]));
    if (vertices.size() > limit)
    {
        // Neighbouring directions often meet the same vertex. Marking it keeps duplicates out, so
        // fewer than limit vertices may be picked.
        std::vector<char> taken(vertices.size(), 0);
        std::vector<PxVec3> picked;
        const float golden = 2.3999632f; // the golden angle
        for (PxU32 k = 0; k < limit; ++k)
        {
            // Equal steps in height cut the sphere into bands of equal area, which spreads the
            // directions evenly. With a limit of 8, y runs from 0.875 for k = 0 down to -0.875 for
            // k = 7.
            const float y = 1 - 2 * (k + 0.5f) / limit;
            const float r = std::sqrt(std::max(0.0f, 1 - y * y));
            const btVector3 d(r * std::cos(golden * k), y, r * std::sin(golden * k));
            size_t best = 0;
            float bestDot = -std::numeric_limits<float>::max();
            for (size_t i = 0; i < vertices.size(); ++i)
            {
                const float dot = ToBt(vertices[i]).dot(d);
                // The strict comparison lets the earliest vertex win a tie, so the same input
                // gives the same choice.
                if (dot > bestDot)
                {
                    bestDot = dot;
                    best = i;
                }
            }
            if (!taken[best])
            {
                taken[best] = 1;
                picked.push_back(vertices[best]);
            }
        }
        btConvexHullComputer again;
        // The hull of the picked points cannot have more vertices than were picked, so the limit
        // still holds.
        again.compute(&picked[0].x, sizeof(PxVec3), static_cast<int>(picked.size()), 0, 0);
        vertices.clear();
        for (int i = 0; i < again.vertices.size(); ++i)
            vertices.push_back(ToPx(again.vertices[i]));
    }
    if (vertices.size() < 4)
        return false;
    out = std::move(vertices);
    return true;
}

// Both cooking methods check and convert all their input before the first write, so a false result
// leaves the output stream untouched.
class CookingImpl final : public PxCooking
{
public:
    explicit CookingImpl(const PxCookingParams& params) : m_Params(params) {}
    // Deletes the object itself, so it must come from new, as in PxCreateCooking, and must not be
    // used afterwards.
    void release() override { delete this; }
    const PxCookingParams& getParams() const override { return m_Params; }
    void setParams(const PxCookingParams& params) override { m_Params = params; }
    bool cookConvexMesh(const PxConvexMeshDesc& desc, PxOutputStream& stream) override
    {
        std::vector<PxVec3> points, hull;
        if (!ReadPoints(desc.points, points))
            return false;
        // Out-of-range requests are adjusted, not refused: 0 becomes 8 and 1000 becomes 256.
        const PxU32 limit = std::clamp<PxU32>(desc.vertexLimit, 8, kMaxHullVertices);
        if (!HullVertices(points, limit, hull))
            return false;
        WriteCooked(stream, kCookedConvex, hull, {});
        return true;
    }
    bool cookTriangleMesh(const PxTriangleMeshDesc& desc, PxOutputStream& stream) override
    {
        std::vector<PxVec3> points;
        if (!ReadPoints(desc.points, points) || desc.triangles.data == nullptr || desc.triangles.count == 0)
            return false;
        const bool small = (desc.flags & PxMeshFlag::e16_BIT_INDICES) != 0;
        const PxU32 width = small ? 2 : 4;
        // Three packed indices take 6 bytes at 16 bits and 12 bytes at 32 bits; a smaller stride
        // would make triangles overlap.
        if (desc.triangles.stride < 3 * width)
            return false;
        std::vector<PxU32> triangles(size_t(desc.triangles.count) * 3);
        const char* base = static_cast<const char*>(desc.triangles.data);
        for (PxU32 t = 0; t < desc.triangles.count; ++t)
            for (int k = 0; k < 3; ++k)
            {
                // With a stride of 12 and 4-byte indices, the second corner of triangle 2 is at 2
                // * 12 + 1 * 4 = 28 bytes.
                const char* at = base + size_t(t) * desc.triangles.stride + k * width;
                PxU32 index = 0;
                if (small)
                {
                    // Read into a variable of its own width and then widened, so the value does
                    // not depend on which half of a 32-bit word two bytes would land in.
                    PxU16 i16;
                    std::memcpy(&i16, at, 2);
                    index = i16;
                }
                else
                    std::memcpy(&index, at, 4);
                // Stops cooking at the first index past the points; ReadCooked would refuse such a
                // mesh anyway.
                if (index >= points.size())
                    return false;
                triangles[size_t(t) * 3 + k] = index;
            }
        // A mirrored mesh keeps its faces outward by reversing every triangle's winding.
        if (desc.flags & PxMeshFlag::eFLIPNORMALS)
            for (size_t t = 0; t < triangles.size(); t += 3)
                std::swap(triangles[t + 1], triangles[t + 2]);
        // The points go out in the order given, neither merged nor sorted, so the indices still
        // refer to the same vertices.
        WriteCooked(stream, kCookedTriangles, points, triangles);
        return true;
    }
    PxCookingParams m_Params;
};
} // namespace
} // namespace kit

// The second default is an area and so grows with the square of the length: a length of 100 gives
// a skin width of 2.5 and an epsilon of 600.
PxCookingParams::PxCookingParams(const PxTolerancesScale& scale)
    : skinWidth(0.025f * scale.length), areaTestEpsilon(0.06f * scale.length * scale.length)
{
}

// Returns null when the caller was built against another version. Otherwise the caller owns the
// object and ends it with release.
PxCooking* PxCreateCooking(PxU32 version, PxFoundation&, const PxCookingParams& params)
{
    return version == PX_PHYSICS_VERSION ? new CookingImpl(params) : nullptr;
}
} // namespace physx
