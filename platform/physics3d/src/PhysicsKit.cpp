// The kit over Bullet. Every actor is a btCollisionObject (static) or btRigidBody (dynamic) with one
// btCompoundShape whose children are the actor's simulation shapes; a trigger shape is an own
// no-response object posed from its actor. Bullet's body frame is the centre-of-mass frame, so the
// actor-to-mass offset converts every pose. Reports are built on the calling thread of fetchResults
// from the manifolds, ordered by creation numbers.
#include "platform/physics3d/PxPhysicsAPI.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkConvexCast.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <BulletSoftBody/btSoftBody.h>
#include <LinearMath/btConvexHullComputer.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

namespace physx
{
namespace
{
// One counter per operation, raised by Called whether or not the call then succeeds. The test
// hooks read and clear them; memory order is relaxed because nothing else is published through
// them.
std::atomic<PxU32> s_CallCounts[testhooks::kOperationCount];
// How many of the coming calls of each operation are still to fail. failNext sets the number and
// Called counts it down to 0.
std::atomic<PxU32> s_FailCounts[testhooks::kOperationCount];
// Raised when kit objects are made and lowered when they are destroyed, and returned by
// testhooks::liveObjectCount. A new kind of object must do both, or the count drifts.
std::atomic<PxU32> s_LiveObjects{0};
std::atomic<PxU32> s_LiveScenes{0};

// Counts the operation and decides whether a test wants it to fail. After failNext(op, 2) the next
// two calls answer false and the third answers true. Callers such as addActor and simulate ignore
// the answer: they only want the count, yet such a call still uses up one requested failure.
bool Called(testhooks::Operation op)
{
    s_CallCounts[op].fetch_add(1, std::memory_order_relaxed);
    PxU32 fails = s_FailCounts[op].load(std::memory_order_relaxed);
    // A failed exchange reloads the remaining number, so two threads never use up the same
    // failure, and the loop ends as soon as one is taken or none is left.
    while (fails > 0)
        if (s_FailCounts[op].compare_exchange_weak(fails, fails - 1))
            return false;
    return true;
}

class FoundationImpl;
// The single foundation, null before PxCreateFoundation and after release. ReportKitError goes
// through it, so errors raised without a foundation are dropped.
FoundationImpl* s_Foundation = nullptr;
// Set once, by the first successful PxCreateFoundation, and kept after that foundation is
// released, because Bullet may free blocks later and they have to go back to the allocator they
// came from.
PxAllocatorCallback* s_Allocator = nullptr;

void ReportKitError(PxErrorCode::Enum code, const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// ---- allocation: Bullet's allocations go to the foundation's allocator ----
// Every block keeps its allocator block start in front of the aligned pointer, so any alignment
// Bullet asks for is served from the 16-byte blocks of the allocator.
void* BulletAlloc(size_t size, int alignment)
{
    // The mask arithmetic below needs a power of two, which 16 and Bullet's alignments are.
    // Requests below 16 are raised to 16.
    size_t align = alignment < 16 ? 16 : static_cast<size_t>(alignment);
    // The extra space covers the worst case. The aligned pointer lies at least 16 and at most 16 +
    // align - 1 bytes behind the block start, so size bytes still fit behind it; for 100 bytes at
    // alignment 16 the block is 132 bytes.
    size_t total = size + align + 16;
    PxAllocatorCallback* allocator = s_Allocator;
    char* raw =
        static_cast<char*>(allocator != nullptr ? allocator->allocate(total, "Bullet", __FILE__, __LINE__)
                                                : ::operator new(total, std::align_val_t(16)));
    if (raw == nullptr)
        return nullptr;
    // Skips 16 bytes for the stored block start, then rounds up. A block at 0x1010 with alignment
    // 64 gives 0x1010 + 16 + 63 = 0x105F, masked to 0x1040, which is 48 bytes into the block.
    uintptr_t aligned = (reinterpret_cast<uintptr_t>(raw) + 16 + align - 1) & ~uintptr_t(align - 1);
    // The block start goes into the pointer-sized slot right before the aligned address, which is
    // where BulletFree looks for it. The 16 skipped bytes guarantee that the slot lies inside the
    // block.
    reinterpret_cast<void**>(aligned)[-1] = raw;
    return reinterpret_cast<void*>(aligned);
}
void BulletFree(void* ptr)
{
    if (ptr == nullptr)
        return;
    // The pointer Bullet holds is not the one the allocator gave out. The block start is read back
    // from the slot that BulletAlloc filled just before it.
    void* raw = static_cast<void**>(ptr)[-1];
    // This choice has to match the one in BulletAlloc. It does, because s_Allocator is set before
    // the two functions are handed to Bullet and is not changed after that.
    if (s_Allocator == nullptr)
        ::operator delete(raw, std::align_val_t(16));
    else
        s_Allocator->deallocate(raw);
}

// Holds the caller's allocator and error callback by reference, so both must outlive it. The
// allocator must live even longer, since s_Allocator keeps pointing at it after the foundation is
// released.
class FoundationImpl final : public PxFoundation
{
public:
    FoundationImpl(PxAllocatorCallback& allocator, PxErrorCallback& errors)
        : m_Allocator(allocator), m_Errors(errors)
    {
    }
    void setErrorLevel(PxU32 mask) override { m_Mask = mask; }
    PxU32 getErrorLevel() const override { return m_Mask; }
    PxErrorCallback& getErrorCallback() override { return m_Errors; }
    void release() override
    {
        // The global is cleared before the object goes, so a later error report finds no
        // foundation instead of a deleted one.
        s_Foundation = nullptr;
        delete this;
    }
    PxAllocatorCallback& m_Allocator;
    PxErrorCallback& m_Errors;
    std::atomic<PxU32> m_Mask{0xFFFFFFFFu};
};

// Formats the message and passes it to the caller's error callback. Nothing happens without a
// foundation, or when the mask has no bit in common with the error code, so setErrorLevel(0)
// silences the reports that come through here.
void ReportKitError(PxErrorCode::Enum code, const char* file, int line, const char* format, ...)
{
    FoundationImpl* foundation = s_Foundation;
    if (foundation == nullptr || (foundation->m_Mask.load() & static_cast<PxU32>(code)) == 0)
        return;
    char text[512];
    va_list args;
    va_start(args, format);
    // vsnprintf cuts a longer message to 511 characters and a terminating zero, so the buffer
    // cannot overflow.
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    foundation->m_Errors.reportError(code, text, file, line);
}
// The bare code name is completed to PxErrorCode::name, and file and line are those of the place
// that reports, not of ReportKitError.
#define KIT_ERROR(code, ...) ReportKitError(PxErrorCode::code, __FILE__, __LINE__, __VA_ARGS__)

inline btVector3 ToBt(const PxVec3& v)
{
    return btVector3(v.x, v.y, v.z);
}
inline btQuaternion ToBt(const PxQuat& q)
{
    return btQuaternion(q.x, q.y, q.z, q.w);
}
inline btTransform ToBt(const PxTransform& t)
{
    return btTransform(ToBt(t.q), ToBt(t.p));
}
inline PxVec3 ToPx(const btVector3& v)
{
    return PxVec3(v.x(), v.y(), v.z());
}
inline PxQuat ToPx(const btQuaternion& q)
{
    return PxQuat(q.x(), q.y(), q.z(), q.w());
}
inline PxTransform ToPx(const btTransform& t)
{
    return PxTransform(ToPx(t.getOrigin()), ToPx(t.getRotation()));
}

class SceneImpl;
class ActorImpl;
class ShapeImpl;

// Pose versions are drawn from one count for every actor, so that an actor made where a released one
// was never takes up its version.
std::atomic<uint64_t> s_PoseVersions{0};
// The counter starts at 0 and the result is one more than its old value, so versions start at 1. A
// stored 0, such as the initial m_InertiaPoseVersion, therefore matches no pose.
uint64_t NextPoseVersion()
{
    return s_PoseVersions.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Materials, shapes, actors and joints draw their numbers from this one counter. A later object
// has the larger number, which gives the kit an order that does not depend on memory addresses:
// sorting, pair keys and filter results rest on it.
std::atomic<uint64_t> s_CreationCounter{0};
bool AnalyticBounds(const PxGeometry& geometry, const btTransform& pose, btVector3& centre,
                    btVector3& extents);

// ---- materials ----
std::mutex s_MaterialMutex;
// Alive, by creation number. Never destroyed: materials still alive when the process ends (a program
// that exits without the engine's clean-up) stay reachable through it instead of the table going away
// with the static destructors.
std::map<uint64_t, class MaterialImpl*>& s_Materials = *new std::map<uint64_t, class MaterialImpl*>();
// createMaterial returns null without an error report once this many materials are alive.
// Releasing one frees a place.
constexpr PxU32 kMaxMaterials = 65535;

// A material is entered in s_Materials by createMaterial and leaves it in release(). Shapes keep a
// plain pointer and no reference, and contacts read friction and restitution through it, so a
// material must outlive the shapes that use it.
class MaterialImpl final : public PxMaterial
{
public:
    MaterialImpl(PxReal s, PxReal d, PxReal r)
        : m_Static(s), m_Dynamic(d), m_Restitution(r), m_Creation(++s_CreationCounter)
    {
    }
    void setStaticFriction(PxReal v) override { SetChecked(m_Static, v, "static friction"); }
    PxReal getStaticFriction() const override { return m_Static; }
    void setDynamicFriction(PxReal v) override { SetChecked(m_Dynamic, v, "dynamic friction"); }
    PxReal getDynamicFriction() const override { return m_Dynamic; }
    void setRestitution(PxReal v) override
    {
        // The finite test rejects NaN, for which both comparisons would be false. On a bad value
        // the old restitution stays.
        if (!std::isfinite(v) || v < 0 || v > 1)
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxMaterial::setRestitution: invalid float");
            return;
        }
        m_Restitution = v;
    }
    PxReal getRestitution() const override { return m_Restitution; }
    void setFrictionCombineMode(PxCombineMode::Enum mode) override { m_FrictionMode = mode; }
    PxCombineMode::Enum getFrictionCombineMode() const override { return m_FrictionMode; }
    void setRestitutionCombineMode(PxCombineMode::Enum mode) override { m_RestitutionMode = mode; }
    PxCombineMode::Enum getRestitutionCombineMode() const override { return m_RestitutionMode; }
    void release() override
    {
        {
            // The table lock covers just the erase. The object is deleted after the lock is gone,
            // when no lookup through the table can reach it any more.
            std::lock_guard<std::mutex> lock(s_MaterialMutex);
            s_Materials.erase(m_Creation);
        }
        s_LiveObjects--;
        delete this;
    }
    // Shared by the two friction setters. Zero is accepted, there is no upper limit, and a
    // rejected value leaves the field as it was. The text in what only completes the error
    // message.
    static void SetChecked(PxReal& field, PxReal v, const char* what)
    {
        if (!std::isfinite(v) || v < 0)
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxMaterial: invalid %s", what);
            return;
        }
        field = v;
    }
    PxReal m_Static, m_Dynamic, m_Restitution;
    PxCombineMode::Enum m_FrictionMode = PxCombineMode::eAVERAGE;
    PxCombineMode::Enum m_RestitutionMode = PxCombineMode::eAVERAGE;
    uint64_t m_Creation;
};

float Combine(PxCombineMode::Enum a, PxCombineMode::Enum b, float x, float y)
{
    // When the two materials ask for different modes, the one with the larger enum value wins, so
    // the result does not depend on which material comes first. Averaging 0.2 and 0.6 gives 0.4;
    // multiplying them gives 0.12.
    switch (std::max(a, b))
    {
    case PxCombineMode::eMIN:
        return std::min(x, y);
    case PxCombineMode::eMULTIPLY:
        return x * y;
    case PxCombineMode::eMAX:
        return std::max(x, y);
    default:
        return (x + y) * 0.5f;
    }
}

// What a Bullet object's user pointer leads to.
struct ObjectLink
{
    // Bullet objects point at a link, not at the actor, because an actor can own several objects.
    // The link is a member of the actor, or of the shape for a trigger, so it lives as long as the
    // object that points to it.
    ActorImpl* actor;
    ShapeImpl* trigger; // set for a trigger shape's own object
};

// ---- shapes ----
// ---- cooked meshes ----
// Our cooked bytes: a header of six 32-bit little-endian words (magic "TVCM", version, kind, vertex
// count, triangle count, flags), then three floats per vertex, then three 32-bit indices per
// triangle. A convex mesh stores its hull vertices (4 to 256) and no triangles.
constexpr PxU32 kCookedMagic = 0x4D435654u;
// ReadCooked refuses any other number. Changing it makes data cooked earlier unreadable, which is
// what a change of the layout needs.
constexpr PxU32 kCookedVersion = 1;
// The kind is stored in the header and compared on reading, so a cooked triangle mesh cannot be
// loaded as a convex one.
constexpr PxU32 kCookedConvex = 1, kCookedTriangles = 2;
// Used on both sides: cookConvexMesh clamps the requested limit to it, and ReadCooked rejects a
// convex mesh with more vertices.
constexpr PxU32 kMaxHullVertices = 256;
// Far above any mesh of 16-bit indices; keeps a bad header from asking for huge allocations.
constexpr PxU32 kMaxCookedVertices = 1u << 20, kMaxCookedTriangles = 1u << 21;

// Counted by reference: one for the caller that created it and one for each shape that uses it.
// release() gives up one reference, so a mesh released by its creator lives on until the last
// shape lets go. The count is a plain integer, so holders on different threads must not change it
// at the same time.
class ConvexMeshImpl final : public PxConvexMesh
{
public:
    explicit ConvexMeshImpl(std::vector<PxVec3> vertices) : m_Vertices(std::move(vertices))
    {
        s_LiveObjects++;
    }
    ~ConvexMeshImpl() override { s_LiveObjects--; }
    PxU32 getNbVertices() const override { return static_cast<PxU32>(m_Vertices.size()); }
    const PxVec3* getVertices() const override { return m_Vertices.data(); }
    void release() override
    {
        if (--m_References == 0)
            delete this;
    }
    std::vector<PxVec3> m_Vertices;
    PxU32 m_References = 1;
};

// Keeps heights only and, unlike the meshes, has no reference count: release() deletes it at once.
// MakeBulletShape has no case for it, so it cannot become a shape of an actor.
class HeightFieldImpl final : public PxHeightField
{
public:
    HeightFieldImpl(PxU32 rows, PxU32 columns, std::vector<PxI16> heights)
        : m_Rows(rows), m_Columns(columns), m_Heights(std::move(heights))
    {
        s_LiveObjects++;
    }
    ~HeightFieldImpl() override { s_LiveObjects--; }
    void release() override { delete this; }
    PxU32 getNbRows() const override { return m_Rows; }
    PxU32 getNbColumns() const override { return m_Columns; }
    PxReal getHeight(PxU32 row, PxU32 column) const override
    {
        // Heights are stored row by row: with 4 columns, row 2 and column 1 is element 2 * 4 + 1 =
        // 9. A row or column outside the grid gives 0.
        return row < m_Rows && column < m_Columns ? m_Heights[size_t(row) * m_Columns + column] : 0.0f;
    }

private:
    PxU32 m_Rows, m_Columns;
    std::vector<PxI16> m_Heights;
};

// Owns the vertices and indices that its Bullet tree reads in place, so neither vector may change
// or move once the constructor has run. Shapes share this tree through scaled wrappers and keep
// the mesh alive by reference, as with convex meshes.
class TriangleMeshImpl final : public PxTriangleMesh
{
public:
    TriangleMeshImpl(std::vector<PxVec3> vertices, std::vector<PxU32> triangles)
        : m_Vertices(std::move(vertices)), m_Triangles(std::move(triangles))
    {
        // This only describes the two vectors to Bullet and copies nothing. Indices come in groups
        // of three 32-bit numbers and vertices in steps of one PxVec3, and the vectors were moved
        // into the members above, so the addresses are final.
        btIndexedMesh part;
        part.m_numTriangles = static_cast<int>(m_Triangles.size() / 3);
        part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(m_Triangles.data());
        part.m_triangleIndexStride = 3 * sizeof(PxU32);
        part.m_numVertices = static_cast<int>(m_Vertices.size());
        part.m_vertexBase = reinterpret_cast<const unsigned char*>(m_Vertices.data());
        part.m_vertexStride = sizeof(PxVec3);
        part.m_indexType = PHY_INTEGER;
        part.m_vertexType = PHY_FLOAT;
        m_Array.addIndexedMesh(part, PHY_INTEGER);
        // The first flag asks for quantised bounds, the second builds the tree now. The tree must
        // exist before the edge information is generated, since that walks the mesh through it.
        m_Bvh = new btBvhTriangleMeshShape(&m_Array, true, true);
        // Contacts on the inner edges of the mesh take the face normal, so rolling bodies do not
        // bump where two triangles meet.
        btGenerateInternalEdgeInfo(m_Bvh, &m_EdgeInfo);
        s_LiveObjects++;
    }
    ~TriangleMeshImpl() override
    {
        // The Bullet shape points at m_Array and m_EdgeInfo, so it goes first, while both members
        // still exist.
        delete m_Bvh;
        s_LiveObjects--;
    }
    PxU32 getNbVertices() const override { return static_cast<PxU32>(m_Vertices.size()); }
    const PxVec3* getVertices() const override { return m_Vertices.data(); }
    PxU32 getNbTriangles() const override { return static_cast<PxU32>(m_Triangles.size() / 3); }
    const PxU32* getTriangles() const override { return m_Triangles.data(); }
    void release() override
    {
        if (--m_References == 0)
            delete this;
    }
    std::vector<PxVec3> m_Vertices;
    std::vector<PxU32> m_Triangles;
    btTriangleIndexVertexArray m_Array;
    btBvhTriangleMeshShape* m_Bvh = nullptr;
    btTriangleInfoMap m_EdgeInfo;
    PxU32 m_References = 1;
};

// A shape's hold on the mesh of its geometry.
PxBase* MeshOf(const PxGeometry& geometry)
{
    // Gives null for boxes, spheres and capsules, and whatever pointer the geometry carries for
    // the two mesh kinds. AcquireMesh and HoldMesh accept that null.
    if (geometry.getType() == PxGeometryType::eCONVEXMESH)
        return static_cast<const PxConvexMeshGeometry&>(geometry).convexMesh;
    if (geometry.getType() == PxGeometryType::eTRIANGLEMESH)
        return static_cast<const PxTriangleMeshGeometry&>(geometry).triangleMesh;
    return nullptr;
}
// A dynamic_cast of null gives null, so a primitive's missing mesh passes through both branches
// and nothing is counted. A mesh of either kind gains one reference, which its release() gives
// back.
void AcquireMesh(PxBase* mesh)
{
    if (auto* c = dynamic_cast<ConvexMeshImpl*>(mesh))
        c->m_References++;
    else if (auto* t = dynamic_cast<TriangleMeshImpl*>(mesh))
        t->m_References++;
}

// A zero factor would flatten the mesh onto a plane, so it is refused. Negative factors pass.
bool ScaleUsable(const PxMeshScale& s)
{
    return s.scale.isFinite() && s.rotation.isFinite() && s.scale.x != 0 && s.scale.y != 0 && s.scale.z != 0;
}

// Makes the Bullet shape of a convex or triangle mesh geometry, owned by the caller. A missing
// mesh or an unusable scale gives null, which the callers report as an invalid geometry.
btCollisionShape* MakeMeshShape(const PxGeometry& geometry)
{
    if (geometry.getType() == PxGeometryType::eCONVEXMESH)
    {
        const PxConvexMeshGeometry& g = static_cast<const PxConvexMeshGeometry&>(geometry);
        ConvexMeshImpl* mesh = static_cast<ConvexMeshImpl*>(g.convexMesh);
        if (mesh == nullptr || !ScaleUsable(g.scale))
            return nullptr;
        // Bullet copies the points into the hull shape, so it does not read the mesh's vertices
        // afterwards. ReadCooked guarantees at least four of them, which makes element 0 valid.
        btConvexHullShape* hull = new btConvexHullShape(
            &mesh->m_Vertices[0].x, static_cast<int>(mesh->m_Vertices.size()), sizeof(PxVec3));
        hull->setMargin(0.01f);
        hull->setLocalScaling(ToBt(g.scale.scale));
        return hull;
    }
    // Every type other than the convex mesh ends up here and is cast without a check, so this
    // function may be called for the two mesh types only, as MakeBulletShape does.
    const PxTriangleMeshGeometry& g = static_cast<const PxTriangleMeshGeometry&>(geometry);
    TriangleMeshImpl* mesh = static_cast<TriangleMeshImpl*>(g.triangleMesh);
    if (mesh == nullptr || !ScaleUsable(g.scale))
        return nullptr;
    // The wrapper refers to the mesh's own tree and adds a scale, so many shapes can share one
    // tree at different sizes. This is why the shape has to hold a reference on the mesh.
    return new btScaledBvhTriangleMeshShape(mesh->m_Bvh, ToBt(g.scale.scale));
}

// Reading cooked bytes: exact sizes, no trailing bytes, every value in range.
struct CookedReader
{
    PxInputStream& in;
    // Reads exactly n bytes or answers false. Requests go out in pieces of at most 65536 bytes:
    // 150000 bytes become 65536, 65536 and 18928. A piece that comes back short ends the read.
    bool Read(void* out, size_t n)
    {
        char* p = static_cast<char*>(out);
        while (n > 0)
        {
            const PxU32 chunk = static_cast<PxU32>(std::min<size_t>(n, 1u << 16));
            const PxU32 got = in.read(p, chunk);
            if (got != chunk)
                return false;
            p += got;
            n -= got;
        }
        return true;
    }
    // Tries to read one byte more and takes it when there is one. It can therefore only be the
    // last thing asked of a stream.
    bool AtEnd()
    {
        char extra;
        return in.read(&extra, 1) == 0;
    }
};

// Loads and checks cooked data in the order it is stored: header, vertices, indices, end of
// stream. On false the two vectors may be partly filled, and callers drop them. Data that passes
// has finite vertices and indices within the vertex list, which the mesh classes rely on.
bool ReadCooked(PxInputStream& stream, PxU32 kind, std::vector<PxVec3>& vertices,
                std::vector<PxU32>& triangles)
{
    CookedReader r{stream};
    PxU32 header[6];
    if (!r.Read(header, sizeof header) || header[0] != kCookedMagic || header[1] != kCookedVersion ||
        header[2] != kind)
        return false;
    const PxU32 nv = header[3], nt = header[4];
    // Four points are the fewest that can enclose a volume. A convex mesh stores no triangles, so
    // a count other than 0 marks a bad header.
    if (kind == kCookedConvex && (nv < 4 || nv > kMaxHullVertices || nt != 0))
        return false;
    // The upper bounds also keep the arithmetic below in range: at most 2097152 triangles make
    // 6291456 indices, far inside 32 bits.
    if (kind == kCookedTriangles && (nv < 3 || nv > kMaxCookedVertices || nt < 1 || nt > kMaxCookedTriangles))
        return false;
    // Read in pieces so a header that lies about its counts cannot make us allocate for them.
    constexpr PxU32 kPiece = 4096;
    for (PxU32 done = 0; done < nv;)
    {
        // Grows the vector by what is about to be read: 10000 vertices arrive as 4096, 4096 and
        // 1808. A header that claims a million vertices over a short stream fails after the first
        // short piece, with little memory taken.
        const PxU32 n = std::min(kPiece, nv - done);
        vertices.resize(done + n);
        if (!r.Read(&vertices[done], n * sizeof(PxVec3)))
            return false;
        done += n;
    }
    // One NaN or infinite coordinate would spoil the bounds that Bullet's tree is built from, so
    // the whole mesh is refused.
    for (const PxVec3& v : vertices)
        if (!v.isFinite())
            return false;
    for (PxU32 done = 0; done < nt * 3;)
    {
        const PxU32 n = std::min(kPiece, nt * 3 - done);
        triangles.resize(done + n);
        if (!r.Read(&triangles[done], n * sizeof(PxU32)))
            return false;
        done += n;
    }
    // Bullet follows these indices into the vertex array without checking them, so an index equal
    // to the vertex count or above has to be caught here.
    for (PxU32 i : triangles)
        if (i >= nv)
            return false;
    return r.AtEnd();
}

// The counterpart of ReadCooked: the header, then vertices, then indices, with the same sizes. A
// change to one of the two needs the same change in the other and a new kCookedVersion.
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

// Copies strided points into a packed vector. The stride may exceed a point's size, so point i is
// read i * stride bytes into the block. Empty input, a stride that is too small or a non-finite
// coordinate answers false, possibly with out partly filled.
bool ReadPoints(const PxBoundedData& points, std::vector<PxVec3>& out)
{
    if (points.data == nullptr || points.count == 0 || points.stride < sizeof(PxVec3))
        return false;
    out.resize(points.count);
    const char* p = static_cast<const char*>(points.data);
    for (PxU32 i = 0; i < points.count; ++i)
    {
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
    btConvexHullComputer hull;
    // The two zeros switch off shrinking, so the hull touches the outermost points. The hull's
    // vertices come back in Bullet's order, not that of the input.
    hull.compute(&points[0].x, sizeof(PxVec3), static_cast<int>(points.size()), 0, 0);
    std::vector<PxVec3> vertices;
    for (int i = 0; i < hull.vertices.size(); ++i)
        vertices.push_back(ToPx(hull.vertices[i]));
    if (vertices.size() > limit)
    {
        // Marks the hull vertices already chosen, because neighbouring directions often share the
        // same outermost vertex.
        std::vector<char> taken(vertices.size(), 0);
        std::vector<PxVec3> picked;
        const float golden = 2.3999632f; // the golden angle
        for (PxU32 k = 0; k < limit; ++k)
        {
            // Spaces the heights evenly between the poles without touching them. With a limit of 8
            // they run from 0.875 for k = 0 down to -0.875 for k = 7, and each step turns by the
            // angle above.
            const float y = 1 - 2 * (k + 0.5f) / limit;
            // The radius of the circle at height y, so that the direction has unit length. The
            // clamp keeps rounding from handing a tiny negative number to the root.
            const float r = std::sqrt(std::max(0.0f, 1 - y * y));
            const btVector3 d(r * std::cos(golden * k), y, r * std::sin(golden * k));
            size_t best = 0;
            float bestDot = -std::numeric_limits<float>::max();
            for (size_t i = 0; i < vertices.size(); ++i)
            {
                // Finds the vertex that lies furthest along the direction, which is on the hull by
                // definition. On equal products the earlier vertex stays.
                const float dot = ToBt(vertices[i]).dot(d);
                if (dot > bestDot)
                {
                    bestDot = dot;
                    best = i;
                }
            }
            // A vertex found a second time is skipped, so fewer than limit vertices may be picked,
            // but never more.
            if (!taken[best])
            {
                taken[best] = 1;
                picked.push_back(vertices[best]);
            }
        }
        btConvexHullComputer again;
        again.compute(&picked[0].x, sizeof(PxVec3), static_cast<int>(picked.size()), 0, 0);
        vertices.clear();
        for (int i = 0; i < again.vertices.size(); ++i)
            vertices.push_back(ToPx(again.vertices[i]));
    }
    // Such a result encloses no volume, and ReadCooked would refuse it. The function then leaves
    // out untouched.
    if (vertices.size() < 4)
        return false;
    out = std::move(vertices);
    return true;
}

// One shape of one actor. It owns its Bullet shape, holds a reference on its mesh and keeps the
// geometry as the caller gave it. The actor places the Bullet shape into its compound, or, for a
// trigger, the shape has an object of its own; ActorImpl deletes it in RemoveShape or its
// destructor.
class ShapeImpl final : public PxShape
{
public:
    ShapeImpl(ActorImpl* actor, btCollisionShape* shape, PxGeometryType::Enum type, MaterialImpl* material,
              const PxTransform& localPose)
        : m_Actor(actor), m_Shape(shape), m_Type(type), m_Material(material), m_LocalPose(localPose),
          m_Creation(++s_CreationCounter)
    {
        // Queries, contact callbacks and reports get Bullet shapes back and find the kit's shape
        // through this pointer. A Bullet shape made later for the same kit shape has to set it
        // again, as setGeometry does.
        m_Shape->setUserPointer(this);
        s_LiveObjects++;
    }
    ~ShapeImpl() override
    {
        // The Bullet shape goes before the mesh reference, because a scaled triangle shape refers
        // to the mesh's tree.
        delete m_Shape;
        if (m_Mesh != nullptr)
            m_Mesh->release();
        s_LiveObjects--;
    }
    // Takes a reference of the geometry's mesh and drops the one held before.
    void HoldMesh()
    {
        PxBase* mesh = MeshOf(m_Geometry.any());
        // The new mesh is taken before the old one is dropped. If both are the same and this shape
        // holds the last reference, the count goes 1, 2, 1; the other way round it would reach 0
        // and delete the mesh still in use.
        AcquireMesh(mesh);
        if (m_Mesh != nullptr)
            m_Mesh->release();
        m_Mesh = mesh;
    }
    bool getConvexMeshGeometry(PxConvexMeshGeometry& out) const override
    {
        // Like the other typed getters, it answers false for another kind of geometry and leaves
        // out as it was.
        if (m_Type != PxGeometryType::eCONVEXMESH)
            return false;
        out = m_Geometry.convexMesh();
        return true;
    }
    bool getTriangleMeshGeometry(PxTriangleMeshGeometry& out) const override
    {
        if (m_Type != PxGeometryType::eTRIANGLEMESH)
            return false;
        out = m_Geometry.triangleMesh();
        return true;
    }
    PxBase* m_Mesh = nullptr;
    PxGeometryType::Enum getGeometryType() const override { return m_Type; }
    bool getBoxGeometry(PxBoxGeometry& out) const override
    {
        if (m_Type != PxGeometryType::eBOX)
            return false;
        out = m_Geometry.box();
        return true;
    }
    bool getSphereGeometry(PxSphereGeometry& out) const override
    {
        if (m_Type != PxGeometryType::eSPHERE)
            return false;
        out = m_Geometry.sphere();
        return true;
    }
    bool getCapsuleGeometry(PxCapsuleGeometry& out) const override
    {
        if (m_Type != PxGeometryType::eCAPSULE)
            return false;
        out = m_Geometry.capsule();
        return true;
    }
    PxGeometryHolder getGeometry() const override { return m_Geometry; }
    void setGeometry(const PxGeometry& geometry) override;
    void setRestOffset(PxReal offset) override
    {
        // A negative rest offset is accepted, unlike a contact offset, which must be above zero.
        if (!std::isfinite(offset))
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxShape::setRestOffset: invalid float");
            return;
        }
        m_RestOffset = offset;
    }
    PxReal getRestOffset() const override { return m_RestOffset; }
    void setSimulationFilterData(const PxFilterData& data) override;
    PxFilterData getSimulationFilterData() const override { return m_SimFilter; }
    void setQueryFilterData(const PxFilterData& data) override { m_QueryFilter = data; }
    PxFilterData getQueryFilterData() const override { return m_QueryFilter; }
    void setFlag(PxShapeFlag::Enum flag, bool value) override;
    PxU32 getFlags() const override { return m_Flags; }
    void setLocalPose(const PxTransform& pose) override;
    PxTransform getLocalPose() const override { return m_LocalPose; }
    void setContactOffset(PxReal offset) override
    {
        // BuildReports takes the larger contact offset of two shapes as the greatest distance at
        // which they count as touching.
        if (!std::isfinite(offset) || offset <= 0)
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxShape::setContactOffset: invalid float");
            return;
        }
        m_ContactOffset = offset;
    }
    PxReal getContactOffset() const override { return m_ContactOffset; }
    void setMaterials(PxMaterial* const* materials, PxU32 count) override
    {
        // The kit has one material per shape, so only the first entry is used and the rest of the
        // list is ignored.
        if (materials == nullptr || count == 0 || materials[0] == nullptr)
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxShape::setMaterials: null material");
            return;
        }
        m_Material = static_cast<MaterialImpl*>(materials[0]);
    }
    PxMaterial* getMaterial() const override { return m_Material; }
    PxRigidActor* getActor() const override;
    void release() override;

    bool IsTrigger() const { return (m_Flags & PxShapeFlag::eTRIGGER_SHAPE) != 0; }
    bool IsSimulating() const
    {
        return (m_Flags & (PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eTRIGGER_SHAPE)) != 0;
    }
    bool IsQueryShape() const { return (m_Flags & PxShapeFlag::eSCENE_QUERY_SHAPE) != 0; }

    ActorImpl* m_Actor;
    btCollisionShape* m_Shape;
    PxGeometryType::Enum m_Type;
    MaterialImpl* m_Material;
    PxTransform m_LocalPose;
    PxFilterData m_SimFilter, m_QueryFilter;
    // A new shape collides and can be found by queries. Making it a trigger needs the simulation
    // flag taken off first, since setFlag refuses the two together.
    PxU32 m_Flags = PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eSCENE_QUERY_SHAPE;
    PxReal m_ContactOffset = 0.02f;
    PxReal m_RestOffset = 0;
    // What the typed getters, the mass computation and the continuous-detection radius read. It is
    // not derived from the Bullet shape, so setGeometry updates both.
    PxGeometryHolder m_Geometry;
    uint64_t m_Creation;
    // The number of the last overlap query that met this shape. The scene raises its counter
    // before each query, so the first query carries 1 and a new shape with 0 has been met by none.
    uint64_t m_QueryStamp = 0;
    // A trigger shape's own object and its one-child compound.
    btCollisionObject* m_TriggerObject = nullptr;
    btCompoundShape* m_TriggerCompound = nullptr;
    ObjectLink m_TriggerLink{nullptr, nullptr};
};

// Makes the Bullet shape of any geometry that an actor's shape can have, owned by the caller. Null
// means an unknown type or unusable numbers, and callers report the error in their own words.
btCollisionShape* MakeBulletShape(const PxGeometry& geometry)
{
    switch (geometry.getType())
    {
    case PxGeometryType::eBOX:
    {
        const PxVec3& he = static_cast<const PxBoxGeometry&>(geometry).halfExtents;
        // Zero half extents are allowed, so a flat box is valid. Negative, NaN and infinite ones
        // are refused.
        if (!he.isFinite() || he.x < 0 || he.y < 0 || he.z < 0)
            return nullptr;
        btBoxShape* box = new btBoxShape(btVector3(he.x, he.y, he.z));
        // The margin lies inside the box; a box thinner than it keeps a margin of its own size.
        const float smallest = std::min(he.x, std::min(he.y, he.z));
        // The lower bound of 1e-6 keeps this call from setting a margin of zero for a box with a
        // zero half extent.
        if (smallest < box->getMargin())
            box->setMargin(std::max(smallest, 1e-6f));
        return box;
    }
    case PxGeometryType::eSPHERE:
    {
        PxReal r = static_cast<const PxSphereGeometry&>(geometry).radius;
        if (!std::isfinite(r) || r < 0)
            return nullptr;
        return new btSphereShape(r);
    }
    case PxGeometryType::eCAPSULE:
    {
        const PxCapsuleGeometry& c = static_cast<const PxCapsuleGeometry&>(geometry);
        if (!std::isfinite(c.radius) || !std::isfinite(c.halfHeight) || c.radius < 0 || c.halfHeight < 0)
            return nullptr;
        // Bullet takes the full distance between the two end centres, so a half height of 0.5
        // becomes 1. The X variant is used because capsules of this kit lie along their x axis.
        return new btCapsuleShapeX(c.radius, 2 * c.halfHeight);
    }
    case PxGeometryType::eCONVEXMESH:
    case PxGeometryType::eTRIANGLEMESH:
        return MakeMeshShape(geometry);
    default:
        return nullptr;
    }
}

// Whether every number of the transform is finite and none is a negative zero. Such a transform
// comes out of a product with the identity (or with its inverse, whose origin is negative zeros) in
// the same bits: each product term is x * 1 or x * 0, and adding zeros to a finite x other than -0
// gives x. Bodies whose centre of mass is the actor's own frame skip those products.
inline bool CarriesThroughIdentity(const btTransform& t)
{
    // Three rows and the origin, each four numbers of which the last is unused.
    static_assert(sizeof(btTransform) == 16 * sizeof(uint32_t), "a transform is 16 numbers");
    // Looks at bit patterns because a comparison of floats cannot tell -0 from 0. 0x80000000 is a
    // negative zero, and an exponent of all ones marks infinity or NaN. Numbers 3, 7, 11 and 15
    // are the unused fourth of each row and are skipped.
    uint32_t bits[16];
    std::memcpy(bits, &t, sizeof bits);
    uint32_t bad = 0;
    for (int i = 0; i < 16; ++i)
        if (i % 4 != 3)
            bad |= static_cast<uint32_t>(bits[i] == 0x80000000u) |
                   static_cast<uint32_t>((bits[i] & 0x7F800000u) == 0x7F800000u);
    return bad == 0;
}

// Bullet keeps a body's constraint references private and offers no way to size them. An explicit
// instantiation may name a private member, so this one hands out a pointer to that member.
template <class Tag, typename Tag::Type Member> struct MemberOpener
{
    // The explicit instantiation below defines this function for its tag and bakes the member
    // pointer into it. Calls find it through their tag argument.
    friend typename Tag::Type Opened(Tag) { return Member; }
};
// The tag that stands for the private list, with the type of pointer that reaches it. Another
// private member would need its own tag and its own instantiation.
struct ConstraintRefsOf
{
    using Type = btAlignedObjectArray<btTypedConstraint*> btRigidBody::*;
    friend Type Opened(ConstraintRefsOf);
};
template struct MemberOpener<ConstraintRefsOf, &btRigidBody::m_constraintRefs>;

// The kit's dynamic body: a Bullet body whose joint link lists can be sized before a batch of
// constraints joins the world. Each constraint that disables collision between its bodies adds one
// entry to both lists of both bodies; growing them one by one costs a reallocation per doubling.
class KitBody final : public btRigidBody
{
public:
    using btRigidBody::btRigidBody;
    // Grows both lists once for a known number of additions. With 3 entries, room for 4 and 5 more
    // to come, it reserves 8. It adds nothing itself, and lists with enough room are left alone.
    void ReserveLinks(int more)
    {
        // The member pointer is applied to this body and gives a reference to Bullet's own list,
        // not a copy.
        btAlignedObjectArray<btTypedConstraint*>& refs = this->*Opened(ConstraintRefsOf{});
        if (refs.size() + more > refs.capacity())
            refs.reserve(refs.size() + more);
        if (m_objectsWithoutCollisionCheck.size() + more > m_objectsWithoutCollisionCheck.capacity())
            m_objectsWithoutCollisionCheck.reserve(m_objectsWithoutCollisionCheck.size() + more);
    }
};

// The common core of static and dynamic actors; the two public classes hold one as a member and
// forward to it. It owns the Bullet object, the compound and the shapes, and converts between the
// actor's frame and Bullet's centre-of-mass frame. Build must run before most other methods, since
// m_Object is null until then.
class ActorImpl
{
public:
    explicit ActorImpl(PxRigidActor* self, bool dynamic)
        : m_Self(self), m_Dynamic(dynamic), m_Creation(++s_CreationCounter)
    {
        // The link names this object by address and Bullet keeps a pointer to the link, so an
        // ActorImpl must stay where it was constructed.
        m_Link = {this, nullptr};
        s_LiveObjects++;
    }
    virtual ~ActorImpl();

    void Build(const PxTransform& pose);
    btTransform BodyTransform() const { return m_Object->getWorldTransform(); }
    // actor pose = body pose * inverse(centre-of-mass offset)
    PxTransform GetPose() const { return ToPx(ActorPoseOf(m_Object->getWorldTransform())); }
    // The products with the centre-of-mass offset: a body pose from an actor pose (actor * offset),
    // an actor pose from a body pose (body * inverse offset), and a frame given in the actor's space
    // in the body's (inverse offset * frame). A body whose offset is the identity skips them where
    // they give the same bits.
    btTransform BodyPoseOf(const btTransform& actor) const
    {
        // With a centre of mass at (0, 1, 0) in the actor's frame, an unrotated actor at (5, 0, 0)
        // has its body at (5, 1, 0).
        return m_CMassIsIdentity && CarriesThroughIdentity(actor) ? actor : actor * m_CMass;
    }
    btTransform ActorPoseOf(const btTransform& body) const
    {
        // The way back: a body at (5, 1, 0) with the offset (0, 1, 0) belongs to an actor at (5,
        // 0, 0).
        return m_CMassIsIdentity && CarriesThroughIdentity(body) ? body : body * m_CMass.inverse();
    }
    btTransform InMassFrame(const btTransform& frame) const
    {
        return m_CMassIsIdentity && CarriesThroughIdentity(frame) ? frame : m_CMass.inverse() * frame;
    }
    // Also moves the broadphase bounds at once, so queries before the next step see the new pose.
    void SetPose(const PxTransform& pose);
    // Trigger objects are separate from the body and do not follow it by themselves. This places
    // each at the actor's pose times the shape's local pose, and has to run after whatever moves
    // the body. It does not update their broadphase bounds; SetPose does that.
    void PoseTriggers()
    {
        bool posed = false;
        btTransform actorPose = btTransform::getIdentity();
        for (ShapeImpl* s : m_Shapes)
            if (s->m_TriggerObject != nullptr)
            {
                // Worked out at the first trigger found, so an actor without triggers pays for
                // nothing but the loop.
                if (!posed)
                    actorPose = ActorPoseOf(m_Object->getWorldTransform());
                posed = true;
                s->m_TriggerObject->setWorldTransform(actorPose * ToBt(s->m_LocalPose));
            }
    }
    // Rebuilds the compound's children from the simulation shapes (child frames relative to the
    // centre of mass).
    void RebuildCompound();
    // Shape changes only mark the compound; it is rebuilt once before the next step, query, mass
    // update or scene insertion reads it. A vehicle of n parts changes its root's shapes n times
    // while it is assembled, so rebuilding on every change was quadratic.
    void MarkCompoundDirty();
    // Does the postponed rebuild for this actor if one is due. Code that reads m_Compound has to
    // call it first, or go through the scene's FlushCompounds.
    void EnsureCompound()
    {
        if (m_CompoundDirty)
        {
            m_CompoundDirty = false;
            RebuildCompound();
        }
    }
    // Takes a shape's Bullet object out of the compound (and off the body) at once, before it is
    // deleted; the rest of the rebuild waits with the compound marked.
    void DropShapeObject(btCollisionShape* shape);
    PxShape* CreateShape(const PxGeometry& geometry, const PxMaterial& material,
                         const PxTransform& localPose);
    void RemoveShape(ShapeImpl* shape);
    bool IsKinematic() const { return (m_DynFlags & PxRigidBodyFlag::eKINEMATIC) != 0; }
    // The description of the actor that the filter shader sees. It depends on the kinematic flag,
    // so changing that flag makes cached filter results stale; setRigidDynamicFlag therefore
    // resets the filtering.
    PxFilterObjectAttributes Attributes(bool trigger) const
    {
        PxFilterObjectAttributes a =
            m_Dynamic ? PxFilterObjectType::eRIGID_DYNAMIC : PxFilterObjectType::eRIGID_STATIC;
        if (IsKinematic())
            a |= PxFilterObjectFlag::eKINEMATIC;
        if (trigger)
            a |= PxFilterObjectFlag::eTRIGGER;
        return a;
    }

    PxRigidActor* m_Self;
    // Set at construction and not changed. When true, m_Object is a KitBody, and the casts to
    // btRigidBody throughout the kit depend on that.
    bool m_Dynamic;
    uint64_t m_Creation;
    ObjectLink m_Link;
    // Null while the actor is in no scene. addActor and removeActor of the scene set it.
    SceneImpl* m_Scene = nullptr;
    btCollisionObject* m_Object = nullptr;
    // Holds the simulation shapes, posed relative to the centre of mass. It refers to the shapes
    // without owning them, and it exists even when the object collides as a single shape.
    btCompoundShape* m_Compound = nullptr;
    // The centre-of-mass frame given in the actor's space. It may change only together with
    // m_CMassIsIdentity, the compound's child frames, the body pose and the joints, as
    // setCMassLocalPose does.
    btTransform m_CMass = btTransform::getIdentity();
    // Whether m_CMass is the identity in its exact bits (all zeros positive).
    bool m_CMassIsIdentity = true;
    // The centre-of-mass pose as last given (NaN bits before any, so no pose matches them) and as
    // the kit reports it, kept with m_CMass.
    PxTransform m_CMassGiven{PxVec3(std::numeric_limits<float>::quiet_NaN(), 0, 0), PxQuat()};
    PxTransform m_CMassPose = ToPx(m_CMass);
    // The pose version and local inverse inertia of the kit's last world inertia update.
    uint64_t m_InertiaPoseVersion = 0;
    btVector3 m_InertiaLocal{0, 0, 0};
    bool m_CompoundDirty = false;
    // Moves on whenever the pose may have changed: a pose set (a centre of mass moved sets one), a step.
    // Versions come from one process-wide count, so a new actor never repeats an old one's version (a
    // caller that remembered an actor's address and version sees a new actor at that address as moved).
    uint64_t m_PoseVersion = NextPoseVersion();
    // Owned by the actor, in the order they were created, which is also the order getShapes
    // reports.
    std::vector<ShapeImpl*> m_Shapes;
    // Counts every change of the shapes that the mass distribution reads (the list, a geometry, a
    // local pose, a flag).
    uint64_t m_ShapeVersion = 0;
    // The last mass distribution computed from the shapes, with what it was computed from: the
    // computation is a pure function of these, and a body being set up asks for it several times
    // over unchanged shapes.
    struct MassDistribution
    {
        bool valid = false;
        bool includeNonSimShapes = false;
        bool givenCentre = false;
        uint64_t shapeVersion = 0;
        PxReal mass = 0;
        PxVec3 centre{0, 0, 0};
        PxVec3 principal{1, 1, 1};
        PxQuat rotation{0, 0, 0, 1};
    };
    MassDistribution m_MassDistribution;
    std::vector<class JointImpl*> m_Joints; // joints naming this actor
    // Links the joints being built count for this body (see SceneImpl::FlushJoints).
    int m_LinksToReserve = 0;
    // The scene's step count when the body entered the broadphase: until a step begins after that,
    // no pair of its proxy holds a collision algorithm.
    uint64_t m_ProxyStep = 0;
    bool PairsMayHoldAlgorithms() const;
    // dynamic state
    PxReal m_Mass = 1;
    PxVec3 m_Inertia{1, 1, 1};
    // Kept here and not given to Bullet: simulate applies them before each step.
    PxReal m_LinearDamping = 0, m_AngularDamping = 0.05f;
    // The flags as the caller set them. Kinematic and continuous detection are mirrored onto the
    // Bullet body when they change.
    PxU32 m_DynFlags = 0;
    // True from setKinematicTarget until the next simulate, which moves the body to m_Target and
    // clears it. A target thus counts for one step.
    bool m_HasTarget = false;
    PxTransform m_Target;
    // The linear velocity when the last step began, which contact reports give as the velocity
    // before the solver.
    PxVec3 m_StepStartVelocity;
    PxReal m_SleepThreshold = 0.005f;
    // simulate uses the largest position count of the scene's non-kinematic dynamic actors for the
    // whole world. The velocity count is stored and reported back.
    PxU32 m_PositionIters = 4, m_VelocityIters = 1;
    PxU32 m_ActorFlags = 0;
    PxVec3 m_AngularAcceleration{0, 0, 0}; // applied over the next step

    // The swept sphere of continuous detection follows the smallest half size of the body's shapes.
    void UpdateCcd();
};

// Filter results by shape pair (the two creation numbers, smaller first), in one flat table with
// linear probing: the child-pair callback looks a pair up every step, so the lookup stays within a
// cache line or two. Erased slots become tombstones until the next growth.
struct FilterValue
{
    // True when the shader killed or suppressed the pair, in which case it is not allowed to
    // collide.
    bool suppress;
    PxPairFlags pairFlags;
};
// Pairs are entered by SceneImpl::Filter when it first meets them and removed by shape, not by
// pair. The number of slots is a power of two and the table is kept at most half full, counting
// tombstones, so a probe always meets an empty slot and ends.
class FilterCache
{
public:
    const FilterValue* Find(uint64_t a, uint64_t b) const
    {
        // A table that has never been filled has no slots, and the mask below would be wrong for
        // it.
        if (m_Slots.empty())
            return nullptr;
        const size_t mask = m_Slots.size() - 1;
        // Starts at the hashed slot and moves on one by one, wrapping at the end. The mask works
        // as a remainder because the size is a power of two.
        for (size_t i = Hash(a, b) & mask;; i = (i + 1) & mask)
        {
            const Slot& slot = m_Slots[i];
            // An empty slot ends the chain, so the pair is not there. A tombstone does not end it:
            // a pair placed behind an erased one is still found.
            if (slot.a == kEmpty)
                return nullptr;
            if (slot.a == a && slot.b == b)
                return &slot.value;
        }
    }
    // Expects a pair that is not in the table yet and does not look for it, so a second insert
    // would leave two entries. SceneImpl::Filter looks first and inserts only when nothing was
    // found.
    void Insert(uint64_t a, uint64_t b, const FilterValue& value)
    {
        // Keeps at least half of the slots empty. With 64 slots the 33rd entry, tombstones
        // included, makes the table grow, and a table without slots grows at its first insert.
        if ((m_Used + m_Tombstones + 1) * 2 > m_Slots.size())
            Grow();
        const size_t mask = m_Slots.size() - 1;
        size_t i = Hash(a, b) & mask;
        while (m_Slots[i].a != kEmpty && m_Slots[i].a != kTombstone)
            i = (i + 1) & mask;
        // Reusing an erased slot turns a tombstone into an entry, so the sum that decides about
        // growth stays the same.
        if (m_Slots[i].a == kTombstone)
            m_Tombstones--;
        m_Slots[i] = Slot{a, b, value};
        m_Used++;
    }
    // Forgets every pair of the shape.
    void EraseShape(uint64_t creation)
    {
        if (m_Used == 0)
            return;
        // A shape can be either half of a pair and the hash mixes both halves, so every slot has
        // to be looked at. The cost follows the size of the table, not the number of the shape's
        // pairs.
        for (Slot& slot : m_Slots)
            if (slot.a != kEmpty && slot.a != kTombstone && (slot.a == creation || slot.b == creation))
            {
                // Only the first half is overwritten, which is all that Find and Insert test.
                // Marking the slot empty instead would cut off pairs that were placed behind it.
                slot.a = kTombstone;
                m_Used--;
                m_Tombstones++;
            }
    }

private:
    // Creation numbers start at 1, so 0 and the largest number never name a shape.
    static constexpr uint64_t kEmpty = 0;
    static constexpr uint64_t kTombstone = ~uint64_t(0);
    struct Slot
    {
        uint64_t a, b;
        FilterValue value;
    };
    // The two numbers are mixed differently, so swapping them gives another hash. Callers must
    // pass the smaller creation number first, or the same pair would be looked for in another
    // place.
    static size_t Hash(uint64_t a, uint64_t b)
    {
        uint64_t h = (a * 0x9E3779B97F4A7C15ull) ^ (b + 0x632BE59BD9B4E019ull + (a << 6));
        h ^= h >> 29;
        return static_cast<size_t>(h * 0xBF58476D1CE4E5B9ull >> 16);
    }
    void Grow()
    {
        std::vector<Slot> old;
        old.swap(m_Slots);
        size_t capacity = 64;
        // Leaves the new table at most a quarter full. With 32 entries (32 + 1) * 4 = 132 slots
        // are wanted and the size becomes 256, so the inserts below cannot start another growth.
        while (capacity < (m_Used + 1) * 4)
            capacity *= 2;
        m_Slots.assign(capacity, Slot{kEmpty, 0, FilterValue{false, 0}});
        // The counts start again because Insert counts each entry it brings over. Tombstones are
        // not copied, which is how they finally disappear.
        m_Used = 0;
        m_Tombstones = 0;
        for (const Slot& slot : old)
            if (slot.a != kEmpty && slot.a != kTombstone)
                Insert(slot.a, slot.b, slot.value);
    }

    std::vector<Slot> m_Slots;
    size_t m_Used = 0;
    size_t m_Tombstones = 0;
};

// One Bullet world with the kit's actors, joints and cloths. simulate prepares the bodies on the
// caller's thread and hands Step to the task manager; Step runs Bullet and the cloths, then
// signals the end; fetchResults waits for that and sends the reports. Between simulate and
// fetchResults actors cannot be added and poses do not touch the broadphase. Lists are kept in
// creation order so that results do not depend on addresses.
class SceneImpl final : public PxScene
{
public:
    explicit SceneImpl(const PxSceneDesc& desc);
    ~SceneImpl() override;
    void setGravity(const PxVec3& g) override
    {
        if (!g.isFinite())
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxScene::setGravity: invalid vector");
            return;
        }
        m_World->setGravity(ToBt(g));
    }
    PxVec3 getGravity() const override { return ToPx(m_World->getGravity()); }
    void setBounceThresholdVelocity(PxReal v) override
    {
        if (!std::isfinite(v) || v < 0)
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxScene::setBounceThresholdVelocity: invalid float");
            return;
        }
        m_World->getSolverInfo().m_restitutionVelocityThreshold = v;
    }
    PxReal getBounceThresholdVelocity() const override
    {
        return m_World->getSolverInfo().m_restitutionVelocityThreshold;
    }
    void setSimulationEventCallback(PxSimulationEventCallback* cb) override { m_Callback = cb; }
    PxSimulationEventCallback* getSimulationEventCallback() const override { return m_Callback; }
    PxSceneFlags getFlags() const override { return m_Flags; }
    void addActor(PxRigidActor& actor) override;
    void removeActor(PxRigidActor& actor, bool wakeOnLostTouch) override;
    void resetFiltering(PxRigidActor& actor) override;
    void addActor(PxCloth& cloth) override;
    void removeActor(PxCloth& cloth) override;
    PxU32 getCloths(PxCloth** buffer, PxU32 bufferSize) const override;
    // Cloths are counted from the list's size, rigid actors one by one by kind. Any combination of
    // selection bits may be given, and an empty selection gives 0.
    PxU32 getNbActors(PxU32 selection) const override
    {
        PxU32 n = (selection & PxActorTypeSelectionFlag::eCLOTH) != 0 ? static_cast<PxU32>(m_Cloths.size()) : 0;
        for (ActorImpl* a : m_Actors)
            if ((a->m_Dynamic ? PxActorTypeSelectionFlag::eRIGID_DYNAMIC
                              : PxActorTypeSelectionFlag::eRIGID_STATIC) &
                selection)
                n++;
        return n;
    }
    PxTaskManager* getTaskManager() const override { return m_TaskManager; }
    void getSimulationStatistics(PxSimulationStatistics& stats) const override;
    void simulate(PxReal dt, PxBaseTask* completion, void*, PxU32, bool) override;
    bool raycast(const PxVec3& origin, const PxVec3& unitDir, PxReal distance, PxRaycastCallback& hitCall,
                 PxHitFlags hitFlags, const PxQueryFilterData& filterData,
                 PxQueryFilterCallback* filterCall) const override;
    bool overlap(const PxGeometry& geometry, const PxTransform& pose, PxOverlapCallback& hitCall,
                 const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall) const override;
    bool sweep(const PxGeometry& geometry, const PxTransform& pose, const PxVec3& unitDir, PxReal distance,
               PxSweepCallback& hitCall, PxHitFlags hitFlags, const PxQueryFilterData& filterData,
               PxQueryFilterCallback* filterCall, const void* cache, PxReal inflation) const override;
    bool fetchResults(bool block, PxU32* errorState) override;
    PxCpuDispatcher* getCpuDispatcher() const override { return m_Dispatcher; }
    void release() override;

    void Step();
    void BuildReports();
    void AddObject(btCollisionObject* object, bool dynamic);
    bool RefusesAdd(bool assigned) const;
    // Rebuilds the compounds marked since the last step or query (see ActorImpl::MarkCompoundDirty).
    void FlushCompounds() const;
    // Builds the constraints of the joints marked since the last step (see JointImpl::Rebuild).
    void FlushJoints();
    void ForgetShape(ShapeImpl* shape);

    // A filter result, cached per shape pair until resetFiltering.
    typedef FilterValue FilterResult;
    // Two creation numbers, the smaller first. Pairs compare by the first and then by the second
    // number, which gives the order of the reports.
    typedef std::pair<uint64_t, uint64_t> PairKey;
    FilterResult Filter(ShapeImpl* a, ShapeImpl* b);

    struct TouchRecord
    {
        PairKey key;
        // In the order of the key: the older shape first. An entry becomes null when its shape is
        // removed while the record waits to be reported as lost.
        ShapeImpl* shapes[2];
        PxPairFlags flags;
        bool trigger;
        std::vector<PxContactPairPoint> points;
    };

    // The parts Bullet's world is built from. The world does not own them, so the destructor
    // deletes the world first and then these in reverse order of creation.
    btDefaultCollisionConfiguration* m_Config;
    btCollisionDispatcher* m_CollisionDispatcher;
    btDbvtBroadphase* m_Broadphase;
    btSequentialImpulseConstraintSolver* m_Solver;
    btDiscreteDynamicsWorld* m_World;
    struct OverlapFilter : btOverlapFilterCallback
    {
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
    } m_OverlapFilter;

    PxSimulationEventCallback* m_Callback;
    PxSimulationFilterShader m_Shader;
    // A copy of the caller's filter data, made in the constructor and passed to every shader call.
    // Later changes to the caller's block have no effect here.
    std::vector<char> m_ShaderData;
    PxCpuDispatcher* m_Dispatcher;
    PxTaskManager* m_TaskManager;
    PxSceneFlags m_Flags;
    std::vector<ActorImpl*> m_Actors; // in creation order
    std::vector<class ClothImpl*> m_Cloths; // in the order they were added
    // Actors of this scene whose compound waits for a rebuild. Queries are const and may run on
    // several threads at once, so the flush takes the mutex and the count is checked first.
    mutable std::vector<ActorImpl*> m_DirtyActors;
    // The length of m_DirtyActors, kept as an atomic so that a query with nothing to rebuild needs
    // no lock. It is written under the mutex with release order and read with acquire order.
    mutable std::atomic<size_t> m_DirtyCount{0};
    mutable std::mutex m_DirtyMutex;
    std::vector<class JointImpl*> m_Joints; // joints with a constraint in the world, in creation order
    // Joints of this scene whose constraint waits to be (re)built before the next step.
    std::vector<class JointImpl*> m_PendingJoints;
    // Filled anew by each fetchResults and handed to the break callback from this storage, so the
    // callback must not keep the pointer.
    std::vector<PxConstraintInfo> m_Broken;
    FilterCache m_FilterCache;
    // Touching pairs of the last fetch, sorted by key; the first m_TouchingCount records are live,
    // the rest keep their storage for reuse, as do those of m_Now.
    std::vector<TouchRecord> m_Touching, m_Now, m_Sorted;
    std::vector<uint32_t> m_Order;
    size_t m_TouchingCount = 0, m_NowCount = 0;
    std::vector<TouchRecord> m_RemovedTouches; // lost with a removed shape, reported at the next fetch

    struct StepTask : PxLightCpuTask
    {
        // Set once in the scene's constructor. The task is a member of the scene, so the scene
        // must not go away while the task runs; the destructor waits for it.
        SceneImpl* scene;
        void run() override { scene->Step(); }
        // No continuation: once Step has signalled the end, the task is not touched again, so the
        // next simulate may reset it at once.
        void release() override {}
        const char* getName() const override { return "Bullet Step"; }
    } m_StepTask;
    PxReal m_Dt = 0;
    // Marks the shapes one overlap query has reported already (a shape meets the query once).
    mutable uint64_t m_QueryStamp = 0;
    // Taken from simulate, with a reference held until the step has ended. Null when the caller
    // gave none.
    PxBaseTask* m_Completion = nullptr;
    // True from simulate to the fetchResults that takes the step, and touched by the caller's
    // thread. m_StepFinished is something else: it says that the work itself has ended and is
    // written by the step's thread under the mutex.
    bool m_Simulating = false;
    // Steps begun; a joint's constraint made before the current count has been solved since.
    uint64_t m_StepCount = 0;
    std::mutex m_StepMutex;
    std::condition_variable m_StepDone;
    bool m_StepFinished = false;
};

// Rebuilds the constraints of the actor's joints (after its centre of mass moved).
void RebuildJoints(ActorImpl& impl);

// Collision algorithms are made for pairs only while a step dispatches them, and every pair of a
// proxy is younger than the proxy.
bool ActorImpl::PairsMayHoldAlgorithms() const
{
    // The step count has moved since the body entered, so its pairs may have been dispatched.
    // Equal counts mean nothing needs to be cleaned. This must be called for an actor in a scene,
    // since m_Scene is followed without a check.
    return m_Scene->m_StepCount != m_ProxyStep;
}

// Forwards to an ActorImpl that was built as static: a plain collision object without mass or
// velocity. Moving it updates its bounds but wakes no body.
class RigidStaticImpl final : public PxRigidStatic
{
public:
    explicit RigidStaticImpl(const PxTransform& pose) : m_Impl(this, false) { m_Impl.Build(pose); }
    PxActorType::Enum getType() const override { return PxActorType::eRIGID_STATIC; }
    PxScene* getScene() const override { return m_Impl.m_Scene; }
    PxTransform getGlobalPose() const override { return m_Impl.GetPose(); }
    void setGlobalPose(const PxTransform& pose, bool) override
    {
        if (!pose.isFinite())
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxRigidActor::setGlobalPose: invalid pose");
            return;
        }
        m_Impl.SetPose(pose);
    }
    PxShape* createShape(const PxGeometry& g, const PxMaterial& m, const PxTransform& p) override
    {
        return m_Impl.CreateShape(g, m, p);
    }
    PxU32 getNbShapes() const override { return static_cast<PxU32>(m_Impl.m_Shapes.size()); }
    // May be called in pieces: start is the index of the first shape wanted.
    PxU32 getShapes(PxShape** buffer, PxU32 size, PxU32 start) const override;
    void detachShape(PxShape& shape, bool) override
    {
        ShapeImpl& impl = static_cast<ShapeImpl&>(shape);
        if (impl.m_Actor != &m_Impl)
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxRigidActor::detachShape: shape is not attached to this actor");
            return;
        }
        // A shape belongs to one actor and is not counted by reference, so detaching it deletes
        // it. The caller's pointer is dead after this.
        shape.release();
    }
    void setActorFlag(PxActorFlag::Enum flag, bool value) override
    {
        m_Impl.m_ActorFlags = value ? (m_Impl.m_ActorFlags | flag) : (m_Impl.m_ActorFlags & ~PxU32(flag));
    }
    PxU32 getActorFlags() const override { return m_Impl.m_ActorFlags; }
    void release() override;
    ActorImpl m_Impl;
};

// Compares the three used numbers of each row and of the origin by their bits. The unused fourth
// ones may hold anything and are left out. 0 and -0 count as different.
bool SameTransformBits(const btTransform& a, const btTransform& b)
{
    for (int r = 0; r < 3; ++r)
        if (std::memcmp(&a.getBasis()[r][0], &b.getBasis()[r][0], 3 * sizeof(btScalar)) != 0)
            return false;
    return std::memcmp(&a.getOrigin()[0], &b.getOrigin()[0], 3 * sizeof(btScalar)) == 0;
}

// Adds mass, velocity, forces, sleep and kinematic control to an ActorImpl. Settings are kept in
// the ActorImpl in the caller's terms and pushed to the Bullet body when they change, so a getter
// returns what was set even where Bullet holds something else, such as the zero mass of a
// kinematic body.
class RigidDynamicImpl final : public PxRigidDynamic
{
public:
    explicit RigidDynamicImpl(const PxTransform& pose) : m_Impl(this, true) { m_Impl.Build(pose); }
    // The cast holds because Build made a KitBody for a dynamic actor.
    btRigidBody* Body() const { return static_cast<btRigidBody*>(m_Impl.m_Object); }
    PxActorType::Enum getType() const override { return PxActorType::eRIGID_DYNAMIC; }
    PxScene* getScene() const override { return m_Impl.m_Scene; }
    PxTransform getGlobalPose() const override { return m_Impl.GetPose(); }
    void setGlobalPose(const PxTransform& pose, bool autowake) override
    {
        if (!pose.isFinite())
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxRigidActor::setGlobalPose: invalid pose");
            return;
        }
        m_Impl.SetPose(pose);
        if (autowake)
            wakeUp();
    }
    PxShape* createShape(const PxGeometry& g, const PxMaterial& m, const PxTransform& p) override
    {
        return m_Impl.CreateShape(g, m, p);
    }
    PxU32 getNbShapes() const override { return static_cast<PxU32>(m_Impl.m_Shapes.size()); }
    PxU32 getShapes(PxShape** buffer, PxU32 size, PxU32 start) const override;
    void detachShape(PxShape& shape, bool) override
    {
        ShapeImpl& impl = static_cast<ShapeImpl&>(shape);
        if (impl.m_Actor != &m_Impl)
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxRigidActor::detachShape: shape is not attached to this actor");
            return;
        }
        shape.release();
    }
    void setActorFlag(PxActorFlag::Enum flag, bool value) override
    {
        m_Impl.m_ActorFlags = value ? (m_Impl.m_ActorFlags | flag) : (m_Impl.m_ActorFlags & ~PxU32(flag));
        // Other actor flags are only stored. Turning gravity off needs more, because each Bullet
        // body carries its own gravity.
        if (flag != PxActorFlag::eDISABLE_GRAVITY)
            return;
        btRigidBody* body = Body();
        if (value)
        {
            // The flag keeps the world from giving the body its gravity again when the body is
            // added or the world's gravity changes. The zero vector removes what the body holds
            // now.
            body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
            body->setGravity(btVector3(0, 0, 0));
        }
        else
        {
            body->setFlags(body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            // Outside a scene there is no gravity to restore, so it stays zero. Bullet hands the
            // world's gravity to the body when it is added, now that the flag is off.
            body->setGravity(m_Impl.m_Scene != nullptr ? m_Impl.m_Scene->m_World->getGravity()
                                                       : btVector3(0, 0, 0));
        }
    }
    PxU32 getActorFlags() const override { return m_Impl.m_ActorFlags; }
    void addTorque(const PxVec3& torque, PxForceMode::Enum mode, bool autowake) override
    {
        if (!torque.isFinite())
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxRigidDynamic::addTorque: invalid vector");
            return;
        }
        // A kinematic body ignores torque and is not woken by it. The invalid vector is reported
        // first, whatever the body is.
        if (m_Impl.IsKinematic())
            return;
        btRigidBody* body = Body();
        btVector3 t = ToBt(torque);
        // A force is gathered until the next step, an impulse changes the spin at once through the
        // inverse inertia, and a velocity change adds to the spin directly without regard to
        // inertia.
        switch (mode)
        {
        case PxForceMode::eFORCE:
            body->applyTorque(t);
            break;
        case PxForceMode::eIMPULSE:
            body->applyTorqueImpulse(t);
            break;
        case PxForceMode::eVELOCITY_CHANGE:
            body->setAngularVelocity(body->getAngularVelocity() + t);
            break;
        case PxForceMode::eACCELERATION:
            // Held until the next simulate, which multiplies it by the step's length: 2 about y
            // with a step of 0.5 adds 1 to the spin. Several calls before a step add up.
            m_Impl.m_AngularAcceleration.x += torque.x;
            m_Impl.m_AngularAcceleration.y += torque.y;
            m_Impl.m_AngularAcceleration.z += torque.z;
            break;
        }
        if (autowake)
            wakeUp();
    }
    void release() override;

    // Pushes mass and inertia to Bullet. It must run after every change of m_Mass, m_Inertia or
    // the kinematic flag.
    void ApplyMass()
    {
        btRigidBody* body = Body();
        if (m_Impl.IsKinematic())
        {
            // Bullet wants a mass of zero for a kinematic body. m_Mass and m_Inertia keep the
            // caller's values, so they return when the body stops being kinematic.
            body->setMassProps(0, btVector3(0, 0, 0));
        }
        else
        {
            PxVec3 inertia = m_Impl.m_Inertia;
            body->setMassProps(m_Impl.m_Mass, btVector3(inertia.x, inertia.y, inertia.z));
        }
        // Bullet's world inverse inertia is a function of the pose's basis and the local inverse
        // inertia alone. With the pose version and the local inverse inertia as at the last update
        // here, neither a pose set nor a step has come between, so it holds that result already (a
        // step moves every version on when it is fetched; until then bodies may move).
        const btVector3& local = body->getInvInertiaDiagLocal();
        // Three things must hold to skip the update: the same pose version, no step on its way
        // that could be moving the body, and the same local inverse inertia bit for bit.
        if (m_Impl.m_InertiaPoseVersion == m_Impl.m_PoseVersion &&
            (m_Impl.m_Scene == nullptr || !m_Impl.m_Scene->m_Simulating) &&
            std::memcmp(&local[0], &m_Impl.m_InertiaLocal[0], 3 * sizeof(btScalar)) == 0)
            return;
        body->updateInertiaTensor();
        // Remembers what the update was made from. m_PoseVersion is never 0, so the first call on
        // a new body cannot match the initial value.
        m_Impl.m_InertiaPoseVersion = m_Impl.m_PoseVersion;
        m_Impl.m_InertiaLocal = local;
    }
    void setMass(PxReal mass) override
    {
        // Zero is accepted here, and Bullet takes it as an immovable body.
        // setMassAndUpdateInertia, in contrast, wants a mass above zero.
        if (!std::isfinite(mass) || mass < 0)
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxRigidDynamic::setMass: invalid float");
            return;
        }
        m_Impl.m_Mass = mass;
        ApplyMass();
    }
    PxReal getMass() const override { return m_Impl.m_Mass; }
    void setMassSpaceInertiaTensor(const PxVec3& inertia) override
    {
        // A component of zero is accepted. Bullet turns it into an inverse inertia of 0, so torque
        // does not turn the body about that axis.
        if (!inertia.isFinite() || inertia.x < 0 || inertia.y < 0 || inertia.z < 0)
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxRigidDynamic::setMassSpaceInertiaTensor: invalid vector");
            return;
        }
        m_Impl.m_Inertia = inertia;
        ApplyMass();
    }
    PxVec3 getMassSpaceInertiaTensor() const override { return m_Impl.m_Inertia; }
    void setCMassLocalPose(const PxTransform& pose) override
    {
        if (!pose.isFinite())
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxRigidDynamic::setCMassLocalPose: invalid pose");
            return;
        }
        // The same centre of mass again (every mass update of the engine sets it) leaves the
        // compound, the pose, the broadphase bounds and the joints' constraints as they are. A pose
        // given before in the same bits converts to the same transform.
        if (std::memcmp(&pose, &m_Impl.m_CMassGiven, sizeof pose) == 0)
            return;
        const btTransform cmass = ToBt(pose);
        // Different input bits can still mean the same frame: a quaternion and its negative
        // describe one rotation and convert to the same matrix. The input is remembered so the
        // cheaper comparison above catches it next time.
        if (SameTransformBits(cmass, m_Impl.m_CMass))
        {
            m_Impl.m_CMassGiven = pose;
            return;
        }
        // Must be read before m_CMass changes, because GetPose works it out with the old offset.
        PxTransform actorPose = m_Impl.GetPose();
        m_Impl.m_CMass = cmass;
        m_Impl.m_CMassIsIdentity = SameTransformBits(cmass, btTransform::getIdentity());
        m_Impl.m_CMassGiven = pose;
        m_Impl.m_CMassPose = ToPx(cmass);
        // The children are posed relative to the centre of mass, so all their frames are out of
        // date now. Marking comes before SetPose, and the rebuild waits for the next reader.
        m_Impl.MarkCompoundDirty();
        // Puts the body where the new offset needs it, so the actor itself does not move. An actor
        // at the origin whose centre moves to (0, 1, 0) keeps its pose while its body goes to (0,
        // 1, 0).
        m_Impl.SetPose(actorPose);
        // Joint frames are handed to Bullet relative to the centre of mass as well, so the
        // constraints have to be made again from the new offset.
        RebuildJoints(m_Impl);
    }
    PxTransform getCMassLocalPose() const override { return m_Impl.m_CMassPose; }
    void setLinearVelocity(const PxVec3& v, bool autowake) override
    {
        if (!v.isFinite())
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxRigidDynamic::setLinearVelocity: invalid vector");
            return;
        }
        Body()->setLinearVelocity(ToBt(v));
        if (autowake)
            wakeUp();
    }
    // The actor origin's velocity equals the centre of mass's only without an offset; the kit
    // reports the centre of mass's, as the reference kit does.
    PxVec3 getLinearVelocity() const override { return ToPx(Body()->getLinearVelocity()); }
    void setAngularVelocity(const PxVec3& v, bool autowake) override
    {
        if (!v.isFinite())
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxRigidDynamic::setAngularVelocity: invalid vector");
            return;
        }
        Body()->setAngularVelocity(ToBt(v));
        if (autowake)
            wakeUp();
    }
    PxVec3 getAngularVelocity() const override { return ToPx(Body()->getAngularVelocity()); }
    void setLinearDamping(PxReal d) override
    {
        SetNonNegative(m_Impl.m_LinearDamping, d, "setLinearDamping");
    }
    PxReal getLinearDamping() const override { return m_Impl.m_LinearDamping; }
    void setAngularDamping(PxReal d) override
    {
        SetNonNegative(m_Impl.m_AngularDamping, d, "setAngularDamping");
    }
    PxReal getAngularDamping() const override { return m_Impl.m_AngularDamping; }
    void addForce(const PxVec3& force, PxForceMode::Enum mode, bool autowake) override
    {
        if (!force.isFinite())
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxRigidDynamic::addForce: invalid vector");
            return;
        }
        // Takes the plain waking force out of the general path. The result is the same as going
        // through the switch below.
        if (mode == PxForceMode::eFORCE && autowake)
        {
            AddFiniteForce(force);
            return;
        }
        if (m_Impl.IsKinematic())
            return;
        btRigidBody* body = Body();
        btVector3 f = ToBt(force);
        switch (mode)
        {
        case PxForceMode::eFORCE:
            body->applyCentralForce(f);
            break;
        case PxForceMode::eIMPULSE:
            body->applyCentralImpulse(f);
            break;
        case PxForceMode::eVELOCITY_CHANGE:
            // Adds to the velocity directly, so bodies of different mass change alike.
            body->setLinearVelocity(body->getLinearVelocity() + f);
            break;
        case PxForceMode::eACCELERATION:
            // Turned into a force with the mass the caller set: an acceleration of 2 on a mass of
            // 3 is a force of 6, gathered until the next step.
            body->applyCentralForce(f * m_Impl.m_Mass);
            break;
        }
        // The body is not kinematic here, so waking it is the activation wakeUp() would do, without
        // a second virtual call and flag test on every force.
        if (autowake)
            Activate(body);
    }
    // The plain force on a finite vector, waking the body; a kinematic body ignores it.
    void AddFiniteForce(const PxVec3& force)
    {
        if (m_Impl.IsKinematic())
            return;
        btRigidBody* body = Body();
        body->applyCentralForce(ToBt(force));
        Activate(body);
    }
    // Bullet's forced activation. On a body that is already active it only restarts the deactivation
    // clock, which stays inline here: every force after the first of a step meets an active body.
    static void Activate(btRigidBody* body)
    {
        // A sleeping body goes through Bullet's own call, which changes its state as well as the
        // clock.
        if (body->getActivationState() == ACTIVE_TAG)
            body->setDeactivationTime(0);
        else
            body->activate(true);
    }
    void setRigidDynamicFlag(PxRigidBodyFlag::Enum flag, bool value) override
    {
        // The old flags are kept to see whether anything changes. Setting a flag that is set
        // already returns early, so velocities and filter results are not disturbed.
        PxU32 before = m_Impl.m_DynFlags;
        m_Impl.m_DynFlags = value ? (before | flag) : (before & ~PxU32(flag));
        if (before == m_Impl.m_DynFlags)
            return;
        if (flag == PxRigidBodyFlag::eENABLE_CCD)
        {
            m_Impl.UpdateCcd();
            return;
        }
        btRigidBody* body = Body();
        if (m_Impl.IsKinematic())
        {
            // Entering kinematic mode: Bullet must know the body is moved from outside, it must
            // not fall asleep, and its old velocity must not carry it on. A later target alone
            // moves it.
            body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
            body->setActivationState(DISABLE_DEACTIVATION);
            body->setLinearVelocity(btVector3(0, 0, 0));
            body->setAngularVelocity(btVector3(0, 0, 0));
        }
        else
        {
            body->setCollisionFlags(body->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
            // The forced form is needed because Bullet's ordinary setter does not change a body
            // out of the state that disables deactivation. A target that was waiting is dropped as
            // well.
            body->forceActivationState(ACTIVE_TAG);
            m_Impl.m_HasTarget = false;
        }
        // After the flags, because it looks at the kinematic flag to choose between zero and the
        // caller's mass.
        ApplyMass();
        // The kinematic flag is part of what the filter shader is told about the actor, so its
        // cached results have to be asked for again.
        if (m_Impl.m_Scene != nullptr)
            m_Impl.m_Scene->resetFiltering(*this);
    }
    PxU32 getRigidDynamicFlags() const override { return m_Impl.m_DynFlags; }
    void setKinematicTarget(const PxTransform& target) override
    {
        if (!target.isFinite())
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxRigidDynamic::setKinematicTarget: invalid pose");
            return;
        }
        if (!m_Impl.IsKinematic())
        {
            KIT_ERROR(eINVALID_OPERATION, "PxRigidDynamic::setKinematicTarget: body must be kinematic!");
            return;
        }
        // Nothing moves yet. simulate takes the target, and a second call before then replaces the
        // first.
        m_Impl.m_HasTarget = true;
        m_Impl.m_Target = target;
    }
    bool getKinematicTarget(PxTransform& target) const override
    {
        // After the step has taken the target there is none to report, and the caller's transform
        // stays as it was.
        if (!m_Impl.m_HasTarget)
            return false;
        target = m_Impl.m_Target;
        return true;
    }
    void setSleepThreshold(PxReal e) override
    {
        if (!std::isfinite(e) || e < 0)
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxRigidDynamic::setSleepThreshold: invalid float");
            return;
        }
        m_Impl.m_SleepThreshold = e;
        // Energy per unit mass e = v^2 / 2.
        btScalar v = std::sqrt(2 * e);
        // Bullet compares speeds, not energies, so 0.005 becomes sqrt(0.01) = 0.1. The same number
        // serves for linear and angular speed.
        Body()->setSleepingThresholds(v, v);
    }
    PxReal getSleepThreshold() const override { return m_Impl.m_SleepThreshold; }
    void setSolverIterationCounts(PxU32 position, PxU32 velocity) override
    {
        if (position < 1 || position > 255 || velocity < 1 || velocity > 255)
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxRigidDynamic::setSolverIterationCounts: invalid count");
            return;
        }
        m_Impl.m_PositionIters = position;
        m_Impl.m_VelocityIters = velocity;
    }
    void getSolverIterationCounts(PxU32& position, PxU32& velocity) const override
    {
        position = m_Impl.m_PositionIters;
        velocity = m_Impl.m_VelocityIters;
    }
    bool isSleeping() const override { return Body()->getActivationState() == ISLAND_SLEEPING; }
    void wakeUp() override
    {
        // A kinematic body has deactivation switched off, so there is nothing to wake.
        if (!m_Impl.IsKinematic())
            Body()->activate(true);
    }
    void putToSleep() override
    {
        if (m_Impl.IsKinematic())
            return;
        // The velocities go first, so that the body does not move on with its old speed when
        // something wakes it later.
        Body()->setLinearVelocity(btVector3(0, 0, 0));
        Body()->setAngularVelocity(btVector3(0, 0, 0));
        Body()->setActivationState(ISLAND_SLEEPING);
    }
    // Checks for both damping setters. what is the setter's name in the error message, and a
    // refused value leaves the field alone.
    void SetNonNegative(PxReal& field, PxReal v, const char* what)
    {
        if (!std::isfinite(v) || v < 0)
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxRigidDynamic::%s: invalid float", what);
            return;
        }
        field = v;
    }
    ActorImpl m_Impl;
};

} // namespace

void PxRigidDynamic::addFiniteForce(const PxVec3& force)
{
    // The vector is not tested here, so the caller has to know that it is finite. The cast holds
    // because the dynamic actors made by this kit are RigidDynamicImpl.
    static_cast<RigidDynamicImpl*>(this)->AddFiniteForce(force);
}

uint64_t PxRigidDynamic::getPoseVersion() const
{
    // A caller may keep this number and compare it later: equal numbers mean that no pose was set
    // and no step was fetched in between. It says that the pose may have changed, not that it did.
    return static_cast<const RigidDynamicImpl*>(this)->m_Impl.m_PoseVersion;
}

namespace
{
// Goes by the reported type, so it needs an actor made by this kit. The result is a member of the
// actor and lives as long as it.
ActorImpl* ImplOf(PxRigidActor& actor)
{
    if (actor.getType() == PxActorType::eRIGID_DYNAMIC)
        return &static_cast<RigidDynamicImpl&>(actor).m_Impl;
    return &static_cast<RigidStaticImpl&>(actor).m_Impl;
}

// ---- joints ----
// A joint keeps its description (actors, local frames, flags, limits, drives) and builds a Bullet
// constraint from it whenever that can run: every dynamic actor in one scene. Frames are given in
// the actor's frame and handed to Bullet in the body's centre-of-mass frame; a static actor or the
// world is Bullet's fixed body with the frame in world space.
class JointImpl;
// The world and static actors are one fixed body of the kit's own, made on first use and never
// destroyed. Bullet's own fixed body is a static object: its destructor runs among the exit handlers and
// frees its constraint list through the foundation's allocator, which the engine has shut down by then.
btRigidBody& FixedBody()
{
    // The language runs this initialiser once even if several threads arrive together. The object
    // is reached through a pointer, so no destructor is registered for the exit.
    static btRigidBody* const fixed = []
    {
        auto* body = new btRigidBody(0, nullptr, nullptr);
        // No mass means that no constraint can move it. It stays at the identity pose, which is
        // why a frame in world space can be used as a frame on this body.
        body->setMassProps(0, btVector3(0, 0, 0));
        return body;
    }();
    return *fixed;
}

// The public face of a joint's constraint, stored inside the joint. It answers from the joint's
// fields, so it stays valid while the Bullet constraint is missing or being replaced, and dies
// with the joint.
class ConstraintImpl final : public PxConstraint
{
public:
    explicit ConstraintImpl(JointImpl* joint) : m_Joint(joint) {}
    void getForce(PxVec3& linear, PxVec3& angular) const override;
    void setMinResponseThreshold(PxReal t) override { m_MinResponse = t; }
    PxReal getMinResponseThreshold() const override { return m_MinResponse; }
    PxConstraintFlags getFlags() const override;
    JointImpl* m_Joint;
    PxReal m_MinResponse = 0;
};

// The part shared by all joint kinds. Setters change the description and then either push it to
// the live constraint (Refresh) or mark the joint for building (Rebuild); the scene calls BuildNow
// before a step and MeasureAndTestBreak after it. A joint appears in the list of each actor it
// names, in its scene's pending list while marked and in the scene's joint list while it has a
// constraint.
class JointImpl
{
public:
    JointImpl(PxJoint* self, PxU32 type) : m_Self(self), m_Type(type), m_Creation(++s_CreationCounter)
    {
        s_LiveObjects++;
    }
    // Takes the joint out of the pending list, the world and both actors' lists, so none of them
    // keeps a pointer to it.
    virtual ~JointImpl()
    {
        Unmark();
        Detach();
        for (PxRigidActor* a : m_Actors)
            if (a != nullptr)
                Unlink(ImplOf(*a));
        s_LiveObjects--;
    }
    void Link(ActorImpl* a)
    {
        // Most actors of a built structure carry a few joints: room for four at the first.
        if (a->m_Joints.capacity() == 0)
            a->m_Joints.reserve(4);
        a->m_Joints.push_back(this);
    }
    // Does nothing when the joint is not in the list.
    void Unlink(ActorImpl* a)
    {
        auto it = std::find(a->m_Joints.begin(), a->m_Joints.end(), this);
        if (it != a->m_Joints.end())
            a->m_Joints.erase(it);
    }
    void SetActors(PxRigidActor* a0, PxRigidActor* a1)
    {
        // The old constraint goes first, while the old actors and their scene are still known.
        Detach();
        if (a0 == m_Actors[0] && a1 == m_Actors[1])
        {
            // Unlinking and linking the same actors again moves the joint to the end of each one's
            // list (the order their joints are detached and rebuilt in), without reallocating.
            for (PxRigidActor* a : m_Actors)
                if (a != nullptr)
                {
                    // For a list A, B, C and the joint B, the rotation gives A, C, B.
                    std::vector<JointImpl*>& list = ImplOf(*a)->m_Joints;
                    auto it = std::find(list.begin(), list.end(), this);
                    if (it != list.end())
                        std::rotate(it, it + 1, list.end());
                    else
                        Link(ImplOf(*a));
                }
            Rebuild();
            return;
        }
        // The old actors lose the joint before the pointers are overwritten, for afterwards nobody
        // would know whom to unlink.
        for (PxRigidActor* a : m_Actors)
            if (a != nullptr)
                Unlink(ImplOf(*a));
        m_Actors[0] = a0;
        m_Actors[1] = a1;
        for (PxRigidActor* a : m_Actors)
            if (a != nullptr)
                Link(ImplOf(*a));
        Rebuild();
    }
    // The actor is going away: the joint holds on to the world where the actor's frame was (the
    // local pose becomes that world pose).
    void ActorGone(ActorImpl* gone)
    {
        Detach();
        for (int i = 0; i < 2; ++i)
            if (m_Actors[i] != nullptr && ImplOf(*m_Actors[i]) == gone)
            {
                // The product must be formed while the actor still has its pose. An unrotated
                // actor at (5, 0, 0) with the local frame at (1, 0, 0) leaves the joint holding on
                // to (6, 0, 0) in the world.
                m_Poses[i] = ToPx(ToBt(gone->GetPose()) * ToBt(m_Poses[i]));
                m_Actors[i] = nullptr;
            }
        // If the other side is a dynamic actor in a scene, the joint is marked and runs on against
        // the world. Otherwise it stays without a constraint.
        Rebuild();
    }
    void Detach()
    {
        // Safe to call twice: the second call finds no constraint. The description is not touched,
        // so the joint can be built again later.
        if (m_Constraint == nullptr)
            return;
        if (m_Scene != nullptr)
        {
            // The world and the bodies keep pointers to the constraint, so it has to leave them
            // before it is deleted.
            m_Scene->m_World->removeConstraint(m_Constraint);
            auto& list = m_Scene->m_Joints;
            // Relies on a joint with m_Scene set being in that scene's list; BuildNow keeps the
            // two together.
            list.erase(std::find(list.begin(), list.end(), this));
        }
        delete m_Constraint;
        m_Constraint = nullptr;
        m_Scene = nullptr;
    }
    // The scene every dynamic actor of the joint is in; null when the joint is broken, has no
    // dynamic actor, or one of them is outside a scene or in another one.
    SceneImpl* TargetScene() const
    {
        // Breaking is final for building: with the flag set no scene is found, whatever the actors
        // are.
        if (m_Flags & PxConstraintFlag::eBROKEN)
            return nullptr;
        SceneImpl* scene = nullptr;
        for (PxRigidActor* actor : m_Actors)
        {
            // A missing or static actor says nothing about the scene, because that side is held by
            // the fixed body. Two static sides therefore give null.
            ActorImpl* a = actor != nullptr ? ImplOf(*actor) : nullptr;
            if (a == nullptr || !a->m_Dynamic)
                continue;
            if (a->m_Scene == nullptr || (scene != nullptr && scene != a->m_Scene))
                return nullptr;
            scene = a->m_Scene;
        }
        return scene;
    }
    // The description changed. A joint that cannot run gives up its constraint at once, so no
    // constraint ever names a body outside its world; one that can is marked, and its scene builds
    // the constraint once before the next step. Setting up a joint (actors, then both frames, then
    // flags) and moving or re-massing its bodies therefore make one constraint, not one per call.
    void Rebuild()
    {
        SceneImpl* target = TargetScene();
        if (target == nullptr)
        {
            Unmark();
            Detach();
            return;
        }
        // Already waiting in the right scene. The constraint is built from the description as it
        // stands at the flush, so later changes are included without marking again.
        if (m_PendingIn == target)
            return;
        Unmark();
        target->m_PendingJoints.push_back(this);
        m_PendingIn = target;
    }
    // Takes the joint off the pending list. m_PendingIn and the list must agree, since the erase
    // expects to find the joint there.
    void Unmark()
    {
        if (m_PendingIn == nullptr)
            return;
        auto& list = m_PendingIn->m_PendingJoints;
        list.erase(std::find(list.begin(), list.end(), this));
        m_PendingIn = nullptr;
    }
    // Builds the constraint from the description now (the scene's flush before a step).
    void BuildNow()
    {
        if (m_Flags & PxConstraintFlag::eBROKEN)
        {
            Detach();
            return;
        }
        SceneImpl* scene = nullptr;
        // Collects what the constraint is made from, so it can be compared with the inputs of the
        // one that exists.
        BuildInputs in;
        for (int i = 0; i < 2; ++i)
        {
            ActorImpl* a = m_Actors[i] != nullptr ? ImplOf(*m_Actors[i]) : nullptr;
            if (a != nullptr && a->m_Dynamic)
            {
                if (a->m_Scene == nullptr || (scene != nullptr && scene != a->m_Scene))
                {
                    Detach();
                    return;
                }
                scene = a->m_Scene;
                in.bodies[i] = static_cast<btRigidBody*>(a->m_Object);
                // The caller's frame is in the actor's space, while Bullet wants it relative to
                // the centre of mass.
                in.frames[i] = a->InMassFrame(ToBt(m_Poses[i]));
            }
            else
            {
                in.bodies[i] = &FixedBody();
                // The fixed body sits at the identity, so this side's frame is a world pose: a
                // static actor's pose times the local one, or the local one alone when there is no
                // actor. A static actor moved later does not move the joint until it is built
                // again.
                in.frames[i] =
                    (a != nullptr ? ToBt(a->GetPose()) : btTransform::getIdentity()) * ToBt(m_Poses[i]);
            }
            // Some of the constraint's starting state is worked out from the bodies' poses and
            // masses, so they are part of the comparison.
            in.poses[i] = in.bodies[i]->getCenterOfMassTransform();
            in.inverseMass[i] = in.bodies[i]->getInvMass();
        }
        if (scene == nullptr)
        {
            Detach();
            return;
        }
        // Passed to addConstraint as its flag for switching off collision between the two bodies.
        // It is on unless the joint asks for collision.
        in.unlinked = (m_Flags & PxConstraintFlag::eCOLLISION_ENABLED) == 0;
        in.step = scene->m_StepCount;
        if (m_Constraint != nullptr && m_Scene == scene && m_BuiltUnchanged && in.SameAs(m_Built))
        {
            // A new constraint from the same inputs, before any step, would equal the one in the
            // world: it is kept, and only leaves and re-enters the world as a new one would, so the
            // world's constraint order (which the solver follows) stays that of a rebuild.
            scene->m_World->removeConstraint(m_Constraint);
            scene->m_World->addConstraint(m_Constraint, in.unlinked);
            return;
        }
        // Only the frames (or what the bodies hold) changed: a constraint kind that can take new
        // frames takes them, which gives the state a new one would have, and moves in the world as
        // above.
        if (m_Constraint != nullptr && m_Scene == scene && m_BuiltUnchanged && in.SameBodiesAs(m_Built) &&
            SetFrames(in.frames[0], in.frames[1]))
        {
            scene->m_World->removeConstraint(m_Constraint);
            scene->m_World->addConstraint(m_Constraint, in.unlinked);
            m_Built = in;
            return;
        }
        Detach();
        // The old constraint is gone by now, and the new one belongs to this joint until Detach
        // deletes it.
        m_Constraint = Make(*in.bodies[0], *in.bodies[1], in.frames[0], in.frames[1]);
        // Bullet writes force and torque here when it solves the constraint. The feedback is a
        // member of the joint, so it outlives the constraint.
        m_Constraint->setJointFeedback(&m_Feedback);
        // Turns Bullet's own breaking off. MeasureAndTestBreak decides instead, with separate
        // limits for force and torque.
        m_Constraint->setBreakingImpulseThreshold(SIMD_INFINITY);
        // Settings go in before the constraint joins the world, so no step can see it with default
        // limits.
        Apply();
        scene->m_World->addConstraint(m_Constraint, in.unlinked);
        m_Scene = scene;
        m_Built = in;
        m_BuiltUnchanged = true;
        // Finds the place by creation number, so the scene's list stays sorted and break events
        // come out in the order the joints were made.
        auto at = std::lower_bound(scene->m_Joints.begin(), scene->m_Joints.end(), this,
                                   [](JointImpl* x, JointImpl* y) { return x->m_Creation < y->m_Creation; });
        scene->m_Joints.insert(at, this);
    }
    // Pushes the settings to the live constraint (a no-op without one).
    void Refresh()
    {
        if (m_Constraint != nullptr)
        {
            // After this the constraint carries settings it was not built with, so the next
            // BuildNow may not treat it as freshly made and builds a new one.
            Apply();
            m_BuiltUnchanged = false;
        }
    }
    // Makes the Bullet constraint of the joint's kind. The caller, BuildNow, takes ownership and
    // applies the settings afterwards.
    virtual btTypedConstraint* Make(btRigidBody& a, btRigidBody& b, const btTransform& fa,
                                    const btTransform& fb) = 0;
    // Gives the live constraint new frames, as if made with them; false for kinds that cannot.
    virtual bool SetFrames(const btTransform&, const btTransform&) { return false; }
    // Writes the current settings onto the live constraint. It is called with a constraint in
    // place, and may be called repeatedly, so it has to write everything it is responsible for.
    virtual void Apply() = 0;
    // Before a step, on the calling thread.
    virtual void PreStep() {}

    // After a step: force and torque from the feedback, and the break test. Answers true on a break.
    bool MeasureAndTestBreak()
    {
        // A broken joint keeps its disabled constraint for a while, and this test keeps it from
        // being reported a second time.
        if (m_Constraint == nullptr || !m_Constraint->isEnabled())
            return false;
        btRigidBody& a = m_Constraint->getRigidBodyA();
        btRigidBody& b = m_Constraint->getRigidBodyB();
        // Sleeping islands are not solved: their feedback is that of an older step.
        const bool aAwake = a.getInvMass() != 0 && a.isActive();
        const bool bAwake = b.getInvMass() != 0 && b.isActive();
        if (!aAwake && !bAwake)
            return false;
        const btVector3 f = m_Feedback.m_appliedForceBodyA;
        // Bullet gives the torque about body A's centre of mass. Taking off arm x force moves it
        // to the anchor: with the arm (1, 0, 0) and the force (0, 10, 0), a torque of (0, 0, 10)
        // becomes zero, since the force alone accounts for it.
        const btVector3 anchor = a.getCenterOfMassTransform() * FrameA().getOrigin();
        const btVector3 t = m_Feedback.m_appliedTorqueBodyA - (anchor - a.getCenterOfMassPosition()).cross(f);
        m_Force = ToPx(f);
        m_Torque = ToPx(t);
        // The largest float is no limit (the engine sends it for an infinite break force): a force
        // whose length overflows to infinity does not pass it.
        const PxReal unlimited = std::numeric_limits<float>::max();
        // Either limit is enough. The comparison is strict, so a force equal to the limit still
        // holds, and a limit of 0 breaks at any force above zero.
        if ((m_BreakForce < unlimited && f.length() > m_BreakForce) ||
            (m_BreakTorque < unlimited && t.length() > m_BreakTorque))
        {
            // The flag keeps the joint from being built again, and disabling stops the solver from
            // using the constraint. It is not removed here because fetchResults is walking the
            // scene's joint list.
            m_Flags |= PxConstraintFlag::eBROKEN;
            m_Constraint->setEnabled(false);
            return true;
        }
        return false;
    }
    virtual btTransform FrameA() const = 0;

    void SetLocalPose(PxJointActorIndex::Enum index, const PxTransform& pose)
    {
        if (!pose.isFinite())
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxJoint::setLocalPose: invalid transform");
            return;
        }
        m_Poses[index] = pose;
        Rebuild();
    }
    void SetBreakForce(PxReal force, PxReal torque)
    {
        // Written as a negated comparison so that NaN is refused too. Infinity passes.
        if (!(force >= 0) || !(torque >= 0))
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxJoint::setBreakForce: invalid float");
            return;
        }
        m_BreakForce = force;
        m_BreakTorque = torque;
    }
    void SetConstraintFlag(PxConstraintFlag::Enum flag, bool value)
    {
        // Kept to see whether the collision flag really changes, since only that change needs the
        // constraint to be placed in the world anew.
        const PxConstraintFlags before = m_Flags;
        m_Flags = value ? (m_Flags | flag) : (m_Flags & ~PxU32(flag));
        // Collide-connected is a property of the constraint's place in the world.
        if (flag == PxConstraintFlag::eCOLLISION_ENABLED && before != m_Flags)
            Rebuild();
    }
    void WakeBodies()
    {
        for (PxRigidActor* a : m_Actors)
            if (a != nullptr && a->getType() == PxActorType::eRIGID_DYNAMIC)
                static_cast<PxRigidDynamic*>(a)->wakeUp();
    }

    PxJoint* m_Self;
    PxU32 m_Type;
    uint64_t m_Creation;
    PxRigidActor* m_Actors[2] = {nullptr, nullptr};
    // One frame per side, in the space of its actor, or in world space where the actor is null.
    PxTransform m_Poses[2];
    PxReal m_BreakForce = std::numeric_limits<float>::max();
    PxReal m_BreakTorque = std::numeric_limits<float>::max();
    PxConstraintFlags m_Flags = 0;
    // The last measured values. They stay as they are while both bodies sleep, because no new
    // measurement is taken then.
    PxVec3 m_Force, m_Torque;
    btJointFeedback m_Feedback;
    // Owned by the joint. Null until the first flush before a step, and again whenever the joint
    // cannot run.
    btTypedConstraint* m_Constraint = nullptr;
    // The scene whose world holds the constraint. Both are set and cleared together.
    SceneImpl* m_Scene = nullptr;
    // The scene whose pending list holds the joint, or null.
    SceneImpl* m_PendingIn = nullptr;
    ConstraintImpl m_PxConstraint{this};

    // What a constraint is made from: the bodies and frames, what its constructor reads of the
    // bodies (their centre of mass poses and inverse masses), whether the bodies may collide, and
    // the scene's step count at the time.
    struct BuildInputs
    {
        btRigidBody* bodies[2] = {nullptr, nullptr};
        btTransform frames[2];
        btTransform poses[2];
        btScalar inverseMass[2] = {0, 0};
        bool unlinked = false;
        uint64_t step = 0;

        // Compares bits rather than values, so a vector counts as the same only when a constraint
        // made from it would be the same. The unused fourth number is left out.
        static bool SameBits(const btVector3& a, const btVector3& b)
        {
            return std::memcmp(&a[0], &b[0], 3 * sizeof(btScalar)) == 0;
        }
        static bool SameBits(const btTransform& a, const btTransform& b)
        {
            for (int r = 0; r < 3; ++r)
                if (!SameBits(a.getBasis()[r], b.getBasis()[r]))
                    return false;
            return SameBits(a.getOrigin(), b.getOrigin());
        }
        bool SameBodiesAs(const BuildInputs& o) const
        {
            // Leaves out frames, poses and masses. An equal step count means that no step has
            // started since the constraint was made, so it carries no solver state yet.
            return step == o.step && unlinked == o.unlinked && bodies[0] == o.bodies[0] &&
                   bodies[1] == o.bodies[1];
        }
        bool SameAs(const BuildInputs& o) const
        {
            // Everything that goes into a constraint has to match, down to the bits, before the
            // old one may stand in for a new one.
            if (step != o.step || unlinked != o.unlinked)
                return false;
            for (int i = 0; i < 2; ++i)
                if (bodies[i] != o.bodies[i] ||
                    std::memcmp(&inverseMass[i], &o.inverseMass[i], sizeof(btScalar)) != 0 ||
                    !SameBits(frames[i], o.frames[i]) || !SameBits(poses[i], o.poses[i]))
                    return false;
            return true;
        }
    };
    // The inputs of the constraint in the world, and whether its settings are still those it was
    // made with (a refresh pushes new ones onto it).
    BuildInputs m_Built;
    bool m_BuiltUnchanged = false;
};

void ConstraintImpl::getForce(PxVec3& linear, PxVec3& angular) const
{
    // The values of the last measurement by fetchResults, not a live reading.
    linear = m_Joint->m_Force;
    angular = m_Joint->m_Torque;
}
PxConstraintFlags ConstraintImpl::getFlags() const
{
    return m_Joint->m_Flags;
}

// The PxJoint face of every kind, over its JointImpl.
template <class Base> class JointFace : public Base
{
public:
    // This template supplies the interface's common methods, and the concrete joint supplies
    // Impl(). The joint kinds inherit from both the interface and JointImpl, and Impl() connects
    // the two.
    PxU32 getConcreteType() const override { return Impl().m_Type; }
    void setActors(PxRigidActor* a0, PxRigidActor* a1) override
    {
        // One side may be null and then stands for the world. Two nulls are caught by the first
        // test, the same actor twice by the second.
        if ((a0 == nullptr && a1 == nullptr) || a0 == a1)
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxJoint::setActors: actors must be different");
            return;
        }
        Impl().SetActors(a0, a1);
    }
    void getActors(PxRigidActor*& a0, PxRigidActor*& a1) const override
    {
        a0 = Impl().m_Actors[0];
        a1 = Impl().m_Actors[1];
    }
    void setLocalPose(PxJointActorIndex::Enum i, const PxTransform& pose) override
    {
        Impl().SetLocalPose(i, pose);
    }
    PxTransform getLocalPose(PxJointActorIndex::Enum i) const override { return Impl().m_Poses[i]; }
    void setBreakForce(PxReal f, PxReal t) override { Impl().SetBreakForce(f, t); }
    void getBreakForce(PxReal& f, PxReal& t) const override
    {
        f = Impl().m_BreakForce;
        t = Impl().m_BreakTorque;
    }
    void setConstraintFlag(PxConstraintFlag::Enum flag, bool value) override
    {
        Impl().SetConstraintFlag(flag, value);
    }
    PxConstraintFlags getConstraintFlags() const override { return Impl().m_Flags; }
    // The const is cast away because the interface returns a mutable constraint from a const
    // method. The object is a member of the joint and must not be deleted by the caller.
    PxConstraint* getConstraint() const override { return &const_cast<JointImpl&>(Impl()).m_PxConstraint; }
    virtual JointImpl& Impl() = 0;
    virtual const JointImpl& Impl() const = 0;
};

// Fixed, revolute and D6 joints share Bullet's six-axis spring constraint; axes 0-2 linear, 3-5
// angular (twist x, swing y and z).
class SixAxisJoint : public JointImpl
{
public:
    using JointImpl::JointImpl;
    btTypedConstraint* Make(btRigidBody& a, btRigidBody& b, const btTransform& fa,
                            const btTransform& fb) override
    {
        // The rotation order decides which angle is which, and EulerXYZ measures the drive pose in
        // the same order.
        return new btGeneric6DofSpring2Constraint(a, b, fa, fb, RO_XYZ);
    }
    // The constructor's own work: the frames, then the transforms computed from them.
    bool SetFrames(const btTransform& fa, const btTransform& fb) override
    {
        Six()->setFrames(fa, fb);
        return true;
    }
    btGeneric6DofSpring2Constraint* Six() const
    {
        return static_cast<btGeneric6DofSpring2Constraint*>(m_Constraint);
    }
    btTransform FrameA() const override { return Six()->getFrameOffsetA(); }
    // Axis motion: lo > hi is free in Bullet. Bullet's angle about the twist axis runs opposite to the
    // kit's twist (the sense the drive velocity turns), so twist limits reach it negated and exchanged.
    void SetAxis(int axis, PxD6Motion::Enum motion, float lo, float hi)
    {
        btGeneric6DofSpring2Constraint* c = Six();
        // Locked means both limits at 0. Free is expressed by 1 and -1, a lower limit above the
        // upper. For a limited axis the caller's values are used as they are.
        if (motion == PxD6Motion::eLOCKED)
            lo = hi = 0;
        else if (motion == PxD6Motion::eFREE)
        {
            lo = 1;
            hi = -1;
        }
        if (axis < 3)
        {
            // Bullet sets limits for three axes at once, so the present ones are read, one entry
            // is changed and all are written back.
            btVector3 l, h;
            c->getLinearLowerLimit(l);
            c->getLinearUpperLimit(h);
            l[axis] = lo;
            h[axis] = hi;
            c->setLinearLowerLimit(l);
            c->setLinearUpperLimit(h);
        }
        else
        {
            // The same for the angular axes, whose vector index is the axis number less 3: axis 4
            // is entry 1.
            btVector3 l, h;
            c->getAngularLowerLimit(l);
            c->getAngularUpperLimit(h);
            l[axis - 3] = lo;
            h[axis - 3] = hi;
            c->setAngularLowerLimit(l);
            c->setAngularUpperLimit(h);
        }
    }
    // The relative angular velocity of actor 1 to actor 0 about the joint's x axis.
    float TwistVelocity() const
    {
        const btRigidBody& a = m_Constraint->getRigidBodyA();
        const btRigidBody& b = m_Constraint->getRigidBodyB();
        // Column 0 of the frame is the joint's x axis in body A's space, and A's rotation turns it
        // into the world's.
        const btVector3 axis =
            a.getCenterOfMassTransform().getBasis() * Six()->getFrameOffsetA().getBasis().getColumn(0);
        return (b.getAngularVelocity() - a.getAngularVelocity()).dot(axis);
    }
};

// Holds two bodies together on all six axes. It has no settings of its own, so Apply writes the
// same values every time.
class FixedJointImpl final : public JointFace<PxFixedJoint>, public SixAxisJoint
{
public:
    FixedJointImpl() : SixAxisJoint(this, PxJointConcreteType::eFIXED) {}
    JointImpl& Impl() override { return *this; }
    const JointImpl& Impl() const override { return *this; }
    // Every axis locked: both limits of each axis 0. The limit setters would normalise each angle
    // (an angle of 0 stays 0) and copy whole vectors per axis; the end state is these writes.
    void Apply() override
    {
        btGeneric6DofSpring2Constraint* c = Six();
        btTranslationalLimitMotor2* linear = c->getTranslationalLimitMotor();
        for (int axis = 0; axis < 3; ++axis)
        {
            linear->m_lowerLimit[axis] = 0;
            linear->m_upperLimit[axis] = 0;
            btRotationalLimitMotor2* angular = c->getRotationalLimitMotor(axis);
            angular->m_loLimit = 0;
            angular->m_hiLimit = 0;
        }
    }
    void release() override { delete this; }
};

// A hinge about the joint's x axis: the other five axes are locked, and the twist axis is free or
// limited and can be driven by a motor. The setters store the value and refresh the live
// constraint; PreStep decides again before each step whether the motor runs.
class RevoluteJointImpl final : public JointFace<PxRevoluteJoint>, public SixAxisJoint
{
public:
    RevoluteJointImpl() : SixAxisJoint(this, PxJointConcreteType::eREVOLUTE) {}
    JointImpl& Impl() override { return *this; }
    const JointImpl& Impl() const override { return *this; }
    void setLimit(const PxJointAngularLimitPair& limit) override
    {
        // The negated comparison also refuses NaN limits. Both ends have to lie within half a turn
        // either way.
        if (!(limit.lower <= limit.upper) || limit.lower < -float(SIMD_PI) || limit.upper > float(SIMD_PI))
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxRevoluteJoint::setLimit: invalid parameter");
            return;
        }
        m_Limit = limit;
        Refresh();
    }
    PxJointAngularLimitPair getLimit() const override { return m_Limit; }
    void setDriveVelocity(PxReal v) override
    {
        if (!std::isfinite(v))
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxRevoluteJoint::setDriveVelocity: invalid float");
            return;
        }
        m_DriveVelocity = v;
        Refresh();
    }
    PxReal getDriveVelocity() const override { return m_DriveVelocity; }
    void setDriveForceLimit(PxReal f) override
    {
        // Infinity is accepted here and cut to a finite number when the motor is set up.
        if (!(f >= 0))
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxRevoluteJoint::setDriveForceLimit: invalid float");
            return;
        }
        m_ForceLimit = f;
        Refresh();
    }
    PxReal getDriveForceLimit() const override { return m_ForceLimit; }
    void setRevoluteJointFlag(PxRevoluteJointFlag::Enum flag, bool value) override
    {
        m_RevFlags = value ? (m_RevFlags | flag) : (m_RevFlags & ~PxU32(flag));
        Refresh();
    }
    PxRevoluteJointFlags getRevoluteJointFlags() const override { return m_RevFlags; }
    void Apply() override
    {
        for (int axis = 0; axis < 3; ++axis)
            SetAxis(axis, PxD6Motion::eLOCKED, 0, 0);
        SetAxis(4, PxD6Motion::eLOCKED, 0, 0);
        SetAxis(5, PxD6Motion::eLOCKED, 0, 0);
        // Limits are negated and exchanged on the way to Bullet: a range of -0.5 to 1 becomes -1
        // to 0.5. Without the limit flag the axis turns freely.
        if (m_RevFlags & PxRevoluteJointFlag::eLIMIT_ENABLED)
            SetAxis(3, m_Limit.lower == m_Limit.upper ? PxD6Motion::eLOCKED : PxD6Motion::eLIMITED,
                    -m_Limit.upper, -m_Limit.lower);
        else
            SetAxis(3, PxD6Motion::eFREE, 0, 0);
        Six()->setBounce(3, m_Limit.restitution);
        // The motor starts as driving. With free spin, PreStep looks at the actual speed before
        // the next step and may switch it off.
        ApplyMotor(true);
    }
    // Sets up the motor on the twist axis. driving is false when free spin wants no braking in
    // this step; the drive flag has to be set as well for the motor to run.
    void ApplyMotor(bool driving)
    {
        btGeneric6DofSpring2Constraint* c = Six();
        const bool on = (m_RevFlags & PxRevoluteJointFlag::eDRIVE_ENABLED) != 0 && driving;
        c->enableMotor(3, on);
        // Bullet's motor drives A relative to B.
        c->setTargetVelocity(3, -m_DriveVelocity);
        // Cut at 1e30 so that the default limit, the largest float, does not overflow in products
        // inside the solver.
        c->setMaxMotorForce(3, std::min(m_ForceLimit, 1e30f));
    }
    // Free spin: the drive never brakes a spin faster than its target in the same direction.
    void PreStep() override
    {
        // Without a drive there is nothing to decide, and Apply has left the motor off.
        if (m_Constraint == nullptr || (m_RevFlags & PxRevoluteJointFlag::eDRIVE_ENABLED) == 0)
            return;
        bool driving = true;
        if (m_RevFlags & PxRevoluteJointFlag::eDRIVE_FREESPIN)
        {
            const float w = TwistVelocity();
            // With a target of 10, a spin of 12 switches the motor off and a spin of 8 leaves it
            // on. With a target of 0 both cases apply, so a turning joint is not slowed at all.
            driving = !((m_DriveVelocity >= 0 && w > m_DriveVelocity) ||
                        (m_DriveVelocity <= 0 && w < m_DriveVelocity));
        }
        ApplyMotor(driving);
    }
    void release() override { delete this; }
    PxJointAngularLimitPair m_Limit;
    PxReal m_DriveVelocity = 0;
    PxReal m_ForceLimit = std::numeric_limits<float>::max();
    PxRevoluteJointFlags m_RevFlags = 0;
};

// The twist, swing-y and swing-z angles of a rotation as Bullet's XYZ order measures them.
btVector3 EulerXYZ(const PxQuat& q)
{
    // Bullet's function gives the angles in the order z, y, x, so they are put back into x, y, z.
    // The result lines up with the angular axes 3, 4 and 5.
    btMatrix3x3 m(ToBt(q));
    btScalar x, y, z;
    m.getEulerZYX(z, y, x);
    return btVector3(x, y, z);
}

// Six axes, each free, limited or locked on its own, with springs towards a drive pose and motors
// towards a drive velocity. Every setter that affects the constraint goes through Refresh, which
// writes all of it again in Apply.
class D6JointImpl final : public JointFace<PxD6Joint>, public SixAxisJoint
{
public:
    D6JointImpl() : SixAxisJoint(this, PxJointConcreteType::eD6)
    {
        // A new joint is rigid until the caller loosens its axes.
        for (auto& m : m_Motion)
            m = PxD6Motion::eLOCKED;
    }
    JointImpl& Impl() override { return *this; }
    const JointImpl& Impl() const override { return *this; }
    void setMotion(PxD6Axis::Enum axis, PxD6Motion::Enum motion) override
    {
        m_Motion[axis] = motion;
        Refresh();
    }
    PxD6Motion::Enum getMotion(PxD6Axis::Enum axis) const override { return m_Motion[axis]; }
    void setLinearLimit(const PxJointLinearLimit& l) override
    {
        // Refuses negative limits and NaN. A limit of 0 is allowed.
        if (!(l.value >= 0))
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxD6Joint::setLinearLimit: invalid parameter");
            return;
        }
        m_Linear = l;
        Refresh();
    }
    PxJointLinearLimit getLinearLimit() const override { return m_Linear; }
    void setTwistLimit(const PxJointAngularLimitPair& l) override
    {
        if (!(l.lower <= l.upper))
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxD6Joint::setTwistLimit: invalid parameter");
            return;
        }
        m_Twist = l;
        Refresh();
    }
    PxJointAngularLimitPair getTwistLimit() const override { return m_Twist; }
    void setSwingLimit(const PxJointLimitCone& l) override
    {
        // Both swing angles have to be above zero; a swing axis that should not move is locked
        // through its motion instead.
        if (!(l.yAngle > 0) || !(l.zAngle > 0))
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxD6Joint::setSwingLimit: invalid parameter");
            return;
        }
        m_Swing = l;
        Refresh();
    }
    PxJointLimitCone getSwingLimit() const override { return m_Swing; }
    void setDrive(PxD6Drive::Enum index, const PxD6JointDrive& d) override
    {
        // All three numbers must be zero or more, and the negations also catch NaN. Infinity
        // passes and is cut to 1e30 in Apply.
        if (!(d.stiffness >= 0) || !(d.damping >= 0) || !(d.forceLimit >= 0))
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxD6Joint::setDrive: invalid parameter");
            return;
        }
        m_Drives[index] = d;
        Refresh();
    }
    PxD6JointDrive getDrive(PxD6Drive::Enum index) const override { return m_Drives[index]; }
    void setDrivePosition(const PxTransform& pose) override
    {
        if (!pose.isFinite())
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxD6Joint::setDrivePosition: invalid transform");
            return;
        }
        m_DrivePose = pose;
        Refresh();
    }
    PxTransform getDrivePosition() const override { return m_DrivePose; }
    void setDriveVelocity(const PxVec3& linear, const PxVec3& angular) override
    {
        if (!linear.isFinite() || !angular.isFinite())
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxD6Joint::setDriveVelocity: invalid vector");
            return;
        }
        m_DriveLinear = linear;
        m_DriveAngular = angular;
        Refresh();
    }
    void getDriveVelocity(PxVec3& linear, PxVec3& angular) const override
    {
        linear = m_DriveLinear;
        angular = m_DriveAngular;
    }
    void setProjectionLinearTolerance(PxReal t) override { m_ProjLinear = t; }
    void setProjectionAngularTolerance(PxReal t) override { m_ProjAngular = t; }
    void Apply() override
    {
        btGeneric6DofSpring2Constraint* c = Six();
        // One limit serves the three linear axes, to both sides: a value of 0.5 lets a limited
        // axis move from -0.5 to 0.5.
        const float v = m_Linear.value;
        for (int axis = 0; axis < 3; ++axis)
            SetAxis(axis, m_Motion[axis], -v, v);
        SetAxis(3,
                m_Twist.lower == m_Twist.upper && m_Motion[3] == PxD6Motion::eLIMITED ? PxD6Motion::eLOCKED
                                                                                      : m_Motion[3],
                -m_Twist.upper, -m_Twist.lower);
        // Bullet's middle Euler angle stays inside a quarter turn.
        const float quarter = float(SIMD_PI) * 0.5f - 1e-3f;
        // The limit in y is cut to just under a quarter turn, about 1.5698, so a requested 2
        // becomes 1.5698. The limit in z, on the last Euler angle, is passed on as given.
        const float y = std::min(m_Swing.yAngle, quarter);
        SetAxis(4, m_Motion[4], -y, y);
        SetAxis(5, m_Motion[5], -m_Swing.zAngle, m_Swing.zAngle);
        for (int axis = 0; axis < 3; ++axis)
            c->setBounce(axis, m_Linear.restitution);
        c->setBounce(3, m_Twist.restitution);
        c->setBounce(4, m_Swing.restitution);
        c->setBounce(5, m_Swing.restitution);
        // Drives: a spring towards the drive pose per axis, a motor towards the drive velocity.
        const btVector3 angles = EulerXYZ(m_DrivePose.q);
        // Equilibrium per axis: the drive pose's position for the linear axes and its angles, in
        // Bullet's order, for the angular ones.
        const float target[6] = {m_DrivePose.p.x, m_DrivePose.p.y, m_DrivePose.p.z,
                                 angles.x(),      angles.y(),      angles.z()};
        const float velocity[6] = {m_DriveLinear.x,  m_DriveLinear.y,  m_DriveLinear.z,
                                   m_DriveAngular.x, m_DriveAngular.y, m_DriveAngular.z};
        // Each axis picks its drive: the linear ones have their own, and the angular ones use the
        // slerp drive if it has any strength, else twist for axis 3 and swing for axes 4 and 5.
        for (int axis = 0; axis < 6; ++axis)
        {
            // The slerp drive acts as the swing and twist drives.
            const PxD6JointDrive& d =
                axis < 3 ? m_Drives[axis]
                : m_Drives[PxD6Drive::eSLERP].stiffness > 0 || m_Drives[PxD6Drive::eSLERP].damping > 0
                    ? m_Drives[PxD6Drive::eSLERP]
                    : m_Drives[axis == 3 ? PxD6Drive::eTWIST : PxD6Drive::eSWING];
            // A drive with damping alone still counts as a spring, because Bullet applies the
            // damping as part of it.
            const bool spring = d.stiffness > 0 || d.damping > 0;
            c->enableSpring(axis, spring);
            if (spring)
            {
                // The cap keeps an infinite or very large setting within numbers the solver can
                // multiply.
                c->setStiffness(axis, std::min(d.stiffness, 1e30f));
                c->setDamping(axis, std::min(d.damping, 1e30f));
                c->setEquilibriumPoint(axis, target[axis]);
            }
            // The motor needs a target velocity, some force and a drive with damping. An axis
            // without these has its motor switched off, so one that ran before stops.
            const bool motor = velocity[axis] != 0 && d.forceLimit > 0 && d.damping > 0;
            c->enableMotor(axis, motor);
            if (motor)
            {
                // Angular velocities are negated because Bullet's motor turns A relative to B;
                // linear ones go through as they are.
                c->setTargetVelocity(axis, axis < 3 ? velocity[axis] : -velocity[axis]);
                c->setMaxMotorForce(axis, std::min(d.forceLimit, 1e30f));
            }
        }
    }
    void release() override { delete this; }
    PxD6Motion::Enum m_Motion[6];
    PxJointLinearLimit m_Linear;
    PxJointAngularLimitPair m_Twist;
    PxJointLimitCone m_Swing{};
    PxD6JointDrive m_Drives[6];
    PxTransform m_DrivePose;
    PxVec3 m_DriveLinear, m_DriveAngular;
    PxReal m_ProjLinear = 1e10f, m_ProjAngular = float(SIMD_PI);
};

struct DistanceJointImpl;

// The distance joint's one row: along the line between the two anchors, pulling in past the
// maximum and pushing out below the minimum; soft (cfm and erp of the spring) when the spring is on.
class DistanceConstraint final : public btTypedConstraint
{
public:
    DistanceConstraint(btRigidBody& a, btRigidBody& b, const btTransform& fa, const btTransform& fb,
                       const DistanceJointImpl& joint)
        : btTypedConstraint(POINT2POINT_CONSTRAINT_TYPE, a, b), m_FrameA(fa), m_FrameB(fb), m_Joint(joint)
    {
    }
    // Bullet calls getInfo1 and then getInfo2 for each step. The first decides whether a row is
    // needed and which side is violated, the second fills the row.
    void getInfo1(btConstraintInfo1* info) override;
    void getInfo2(btConstraintInfo2* info) override;
    void setParam(int, btScalar, int) override {}
    btScalar getParam(int, int) const override { return 0; }
    btTransform m_FrameA, m_FrameB;
    // The joint's settings are read through this reference in every step. The joint owns the
    // constraint, so it outlives it.
    const DistanceJointImpl& m_Joint;
    // Decided in getInfo1 for getInfo2 of the same step.
    int m_Side = 0; // 1 stretched, -1 compressed
    btVector3 m_Normal, m_ArmA, m_ArmB;
    btScalar m_Error = 0;
};

// Keeps the distance between two anchors within a range. Its constraint reads these fields
// directly while it is solved, so the setters have nothing to push and need no Refresh.
struct DistanceJointImpl final : public JointFace<PxDistanceJoint>, public JointImpl
{
    DistanceJointImpl() : JointImpl(this, PxJointConcreteType::eDISTANCE) {}
    JointImpl& Impl() override { return *this; }
    const JointImpl& Impl() const override { return *this; }
    btTypedConstraint* Make(btRigidBody& a, btRigidBody& b, const btTransform& fa,
                            const btTransform& fb) override
    {
        return new DistanceConstraint(a, b, fa, fb, *this);
    }
    btTransform FrameA() const override { return static_cast<DistanceConstraint*>(m_Constraint)->m_FrameA; }
    // Nothing to write: a changed setting takes effect at the next step without it.
    void Apply() override {}
    bool SetNonNegative(PxReal& field, PxReal v, const char* what)
    {
        if (!(v >= 0) || !std::isfinite(v))
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxDistanceJoint::%s: invalid float", what);
            return false;
        }
        field = v;
        return true;
    }
    void setMinDistance(PxReal d) override { SetNonNegative(m_Min, d, "setMinDistance"); }
    PxReal getMinDistance() const override { return m_Min; }
    void setMaxDistance(PxReal d) override
    {
        // A NaN is not below the minimum and passes this test, but SetNonNegative refuses it.
        if (d < m_Min)
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxDistanceJoint::setMaxDistance: distance below the minimum");
            return;
        }
        SetNonNegative(m_Max, d, "setMaxDistance");
    }
    PxReal getMaxDistance() const override { return m_Max; }
    void setTolerance(PxReal t) override { SetNonNegative(m_Tolerance, t, "setTolerance"); }
    PxReal getTolerance() const override { return m_Tolerance; }
    void setStiffness(PxReal s) override { SetNonNegative(m_Stiffness, s, "setStiffness"); }
    PxReal getStiffness() const override { return m_Stiffness; }
    void setDamping(PxReal d) override { SetNonNegative(m_Damping, d, "setDamping"); }
    PxReal getDamping() const override { return m_Damping; }
    void setDistanceJointFlags(PxDistanceJointFlags f) override { m_DistFlags = f; }
    PxDistanceJointFlags getDistanceJointFlags() const override { return m_DistFlags; }
    void release() override { delete this; }
    // With these defaults the maximum of 0 is active, so a new joint pulls its anchors together
    // until they are within the tolerance of 0.025.
    PxReal m_Min = 0, m_Max = 0, m_Tolerance = 0.025f, m_Stiffness = 0, m_Damping = 0;
    PxDistanceJointFlags m_DistFlags = PxDistanceJointFlag::eMAX_DISTANCE_ENABLED;
};

void DistanceConstraint::getInfo1(btConstraintInfo1* info)
{
    // Starts with no row. Each return before the end leaves it so, and the joint then has no
    // effect in this step.
    info->m_numConstraintRows = 0;
    info->nub = 6;
    m_Side = 0;
    // The anchors in world space, from the bodies' present poses.
    const btVector3 pa = m_rbA.getCenterOfMassTransform() * m_FrameA.getOrigin();
    const btVector3 pb = m_rbB.getCenterOfMassTransform() * m_FrameB.getOrigin();
    const btVector3 delta = pb - pa;
    const btScalar d = delta.length();
    const DistanceJointImpl& j = m_Joint;
    const bool spring = (j.m_DistFlags & PxDistanceJointFlag::eSPRING_ENABLED) != 0;
    if (spring && j.m_Stiffness == 0 && j.m_Damping == 0)
        return; // a spring of no strength holds nothing
    // The tolerance decides when the joint acts, but the error is measured to the limit itself.
    // With a maximum of 2 and a tolerance of 0.025, a distance of 2.02 is left alone, while 2.1
    // gives an error of 0.1.
    if ((j.m_DistFlags & PxDistanceJointFlag::eMAX_DISTANCE_ENABLED) && d > j.m_Max + j.m_Tolerance)
    {
        m_Side = 1;
        m_Error = d - j.m_Max;
    }
    else if ((j.m_DistFlags & PxDistanceJointFlag::eMIN_DISTANCE_ENABLED) && d < j.m_Min - j.m_Tolerance)
    {
        // Too close: the error is negative here. For a minimum of 1 and a distance of 0.8 it is
        // -0.2.
        m_Side = -1;
        m_Error = d - j.m_Min;
    }
    else
        return;
    // Anchors that coincide have no direction between them, so a fixed one is used and the
    // division by zero is avoided.
    m_Normal = d > SIMD_EPSILON ? delta / d : btVector3(1, 0, 0);
    // Levers from each centre of mass to its anchor, from which getInfo2 works out how a push
    // along the line turns the bodies.
    m_ArmA = pa - m_rbA.getCenterOfMassPosition();
    m_ArmB = pb - m_rbB.getCenterOfMassPosition();
    info->m_numConstraintRows = 1;
    info->nub = 5;
}

void DistanceConstraint::getInfo2(btConstraintInfo2* info)
{
    // No row was asked for in this step, so there is none to write.
    if (m_Side == 0)
        return;
    const btVector3 n = m_Normal;
    const btVector3 ca = m_ArmA.cross(n);
    const btVector3 cb = m_ArmB.cross(n);
    // The row measures how fast the distance grows: B's anchor velocity along the normal minus
    // A's. The cross products turn each body's spin into speed at its anchor.
    for (int k = 0; k < 3; ++k)
    {
        info->m_J1linearAxis[k] = -n[k];
        info->m_J1angularAxis[k] = -ca[k];
        info->m_J2linearAxis[k] = n[k];
        info->m_J2angularAxis[k] = cb[k];
    }
    const DistanceJointImpl& j = m_Joint;
    // Without the spring, this share of the error, as a speed, is removed in the step: with 60
    // steps a second and an erp of 0.2, the factor is 12.
    btScalar factor = info->fps * info->erp;
    if ((j.m_DistFlags & PxDistanceJointFlag::eSPRING_ENABLED) != 0)
    {
        // A spring-damper as constraint softness: erp = h k / (h k + c), cfm = 1 / (h k + c).
        const btScalar h = 1 / info->fps;
        // With 60 steps a second, a stiffness of 600 and a damping of 10, h times the stiffness is
        // 10 and the sum 20. The factor is then 60 * 0.5 = 30 and the softness 1 / 1200. The sum
        // cannot be 0, because getInfo1 asks for no row when both are 0.
        const btScalar hk = h * j.m_Stiffness + j.m_Damping;
        factor = info->fps * (h * j.m_Stiffness / hk);
        info->cfm[0] = 1 / (hk * info->fps);
    }
    // A positive error asks for a negative speed, which shrinks the distance; a negative one asks
    // the anchors to part.
    info->m_constraintError[0] = -factor * m_Error;
    // Limits the impulse to one direction, so a stretched joint only pulls and a compressed one
    // only pushes, like a rope or a bumper.
    if (m_Side > 0)
    {
        info->m_lowerLimit[0] = -SIMD_INFINITY;
        info->m_upperLimit[0] = 0;
    }
    else
    {
        info->m_lowerLimit[0] = 0;
        info->m_upperLimit[0] = SIMD_INFINITY;
    }
}

template <class J>
J* CreateJoint(PxRigidActor* a0, const PxTransform& f0, PxRigidActor* a1, const PxTransform& f1,
               const char* what)
{
    // At least one actor must be given, and they must differ. The check comes before Called, so a
    // bad call does not use up a failure requested by a test.
    if ((a0 == nullptr && a1 == nullptr) || a0 == a1 || !f0.isFinite() || !f1.isFinite())
    {
        KIT_ERROR(eINVALID_PARAMETER, "%s: invalid actors or frames", what);
        return nullptr;
    }
    if (!Called(testhooks::kCreateJoint))
        return nullptr;
    J* joint = new J();
    // The frames go in first. SetActors then links the actors and marks the joint, and the
    // constraint itself is made at the scene's next flush.
    joint->m_Poses[0] = f0;
    joint->m_Poses[1] = f1;
    joint->SetActors(a0, a1);
    return joint;
}

// Before the actor goes: its joints hold on to the world in its place.
void DropJoints(ActorImpl& impl)
{
    // Has to run while the actor still has its pose and scene, since ActorGone reads both. The
    // joints survive without the actor, so their destructors do not reach for it later.
    std::vector<JointImpl*> joints = impl.m_Joints;
    for (JointImpl* j : joints)
        j->ActorGone(&impl);
    impl.m_Joints.clear();
}
void RebuildJoints(ActorImpl& impl)
{
    // Works on a copy of the list, so the loop does not depend on what happens to the original
    // while joints are marked.
    std::vector<JointImpl*> joints = impl.m_Joints;
    for (JointImpl* j : joints)
        j->Rebuild();
}
void DetachJoints(ActorImpl& impl)
{
    // Detaches without unlinking: the joints still name the actor and can be built again once it
    // is back in a scene.
    for (JointImpl* j : impl.m_Joints)
        j->Detach();
}

// Makes the compound and the Bullet object and places it at the given pose. The actor's
// constructor calls it once; there are no shapes and no centre-of-mass offset yet, so the actor
// pose is the body pose.
void ActorImpl::Build(const PxTransform& pose)
{
    m_Compound = new btCompoundShape(true, 0);
    if (m_Dynamic)
    {
        // A unit mass and inertia until the caller sets others. There is no motion state, so poses
        // are read from the body itself.
        btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, m_Compound, btVector3(1, 1, 1));
        info.m_linearDamping = 0; // damping is applied by the scene, v /= 1 + dt * d
        info.m_angularDamping = 0;
        info.m_friction = 0.5f;
        btRigidBody* body = new KitBody(info);
        // Gives Bullet the default sleep threshold as a speed, in the same way as
        // setSleepThreshold.
        btScalar v = std::sqrt(2 * m_SleepThreshold);
        body->setSleepingThresholds(v, v);
        m_Object = body;
    }
    else
    {
        m_Object = new btCollisionObject();
        m_Object->setCollisionShape(m_Compound);
    }
    // Bullet calls ContactAdded only for contacts where one of the objects has the custom material
    // flag. Without it the kit's friction and restitution would not reach the contact.
    m_Object->setCollisionFlags(m_Object->getCollisionFlags() |
                                btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK |
                                (m_Dynamic ? 0 : btCollisionObject::CF_STATIC_OBJECT));
    m_Object->setUserPointer(&m_Link);
    m_Object->setWorldTransform(ToBt(pose.isFinite() ? pose : PxTransform()));
    m_PoseVersion = NextPoseVersion();
}

ActorImpl::~ActorImpl()
{
    // Trigger objects and their compounds go before the shapes they point at. An actor in a scene
    // must have been removed from it before, since the world still refers to these objects.
    for (ShapeImpl* s : m_Shapes)
    {
        delete s->m_TriggerObject;
        delete s->m_TriggerCompound;
        delete s;
    }
    delete m_Object;
    delete m_Compound;
    s_LiveObjects--;
}

void ActorImpl::MarkCompoundDirty()
{
    // A marked actor in a scene is already in its list, so it is entered once however many shapes
    // change.
    if (m_CompoundDirty)
        return;
    m_CompoundDirty = true;
    // Without a scene the flag is enough: addActor rebuilds the compound before the actor enters
    // the world.
    if (m_Scene != nullptr)
    {
        std::lock_guard<std::mutex> lock(m_Scene->m_DirtyMutex);
        m_Scene->m_DirtyActors.push_back(this);
        // Stored after the list has been changed, so a reader that sees the count also sees the
        // entry.
        m_Scene->m_DirtyCount.store(m_Scene->m_DirtyActors.size(), std::memory_order_release);
    }
}

void ActorImpl::DropShapeObject(btCollisionShape* shape)
{
    // Runs backwards because Bullet fills the gap of a removed child with the last one. An index
    // still to come is therefore not skipped.
    for (int i = m_Compound->getNumChildShapes() - 1; i >= 0; --i)
        if (m_Compound->getChildShape(i) == shape)
            m_Compound->removeChildShapeByIndex(i);
    // The object may be colliding as this one shape. It goes back to the compound, and the pairs'
    // algorithms, which were made for the old shape, are thrown away while that shape still
    // exists.
    if (m_Object->getCollisionShape() == shape)
    {
        m_Object->setCollisionShape(m_Compound);
        if (m_Scene != nullptr && m_Object->getBroadphaseHandle() != nullptr && PairsMayHoldAlgorithms())
            m_Scene->m_World->getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(
                m_Object->getBroadphaseHandle(), m_Scene->m_World->getDispatcher());
    }
    MarkCompoundDirty();
}

void SceneImpl::FlushCompounds() const
{
    // The usual case of nothing to do costs one atomic read, which matters as every query comes
    // through here.
    if (m_DirtyCount.load(std::memory_order_acquire) == 0)
        return;
    std::lock_guard<std::mutex> lock(m_DirtyMutex);
    // When two queries arrive together, the second waits for the lock, then finds an empty list
    // and goes on with compounds that are ready.
    for (ActorImpl* a : m_DirtyActors)
        a->EnsureCompound();
    m_DirtyActors.clear();
    m_DirtyCount.store(0, std::memory_order_release);
}

void SceneImpl::FlushJoints()
{
    if (m_PendingJoints.empty())
        return;
    // Built in creation order: the world's constraint order, which the solver follows, depends only
    // on which joints exist, not on the order their settings were touched in.
    std::vector<JointImpl*> pending;
    // The list is taken away as a whole, and the marks are cleared below before the first joint is
    // built. A joint marked from then on would go to a fresh list.
    pending.swap(m_PendingJoints);
    std::sort(pending.begin(), pending.end(),
              [](JointImpl* x, JointImpl* y) { return x->m_Creation < y->m_Creation; });
    for (JointImpl* j : pending)
        j->m_PendingIn = nullptr;
    // Each constraint that disables collision between its bodies adds a link to both of them: the
    // bodies' link lists are sized once for the whole batch.
    for (int pass = 0; pass < 2; ++pass)
        for (JointImpl* j : pending)
        {
            // The same test as in BuildNow: only joints that switch off collision between their
            // bodies add links.
            if ((j->m_Flags & (PxConstraintFlag::eBROKEN | PxConstraintFlag::eCOLLISION_ENABLED)) != 0)
                continue;
            for (PxRigidActor* actor : j->m_Actors)
            {
                ActorImpl* a = actor != nullptr ? ImplOf(*actor) : nullptr;
                if (a == nullptr || !a->m_Dynamic || a->m_Scene != this)
                    continue;
                // The first pass counts, the second reserves. For a body with three such joints
                // the count reaches 3; its first joint in the second pass reserves 3 and sets it
                // to 0, and the other two find nothing left to do.
                if (pass == 0)
                    ++a->m_LinksToReserve;
                else if (a->m_LinksToReserve > 0)
                {
                    static_cast<KitBody*>(a->m_Object)->ReserveLinks(a->m_LinksToReserve);
                    a->m_LinksToReserve = 0;
                }
            }
        }
    // Everything is counted and reserved by now, so the constraints enter the world in creation
    // order without growing the lists step by step.
    for (JointImpl* j : pending)
        j->BuildNow();
}

void ActorImpl::RebuildCompound()
{
    // Takes children off the end, so no other child has to move into a gap.
    while (m_Compound->getNumChildShapes() > 0)
        m_Compound->removeChildShapeByIndex(m_Compound->getNumChildShapes() - 1);
    for (ShapeImpl* s : m_Shapes)
        if (!s->IsTrigger() && (s->m_Flags & PxShapeFlag::eSIMULATION_SHAPE))
            m_Compound->addChildShape(InMassFrame(ToBt(s->m_LocalPose)), s->m_Shape);
    // Removing children does not shrink the compound's bounds, so they are worked out again from
    // those that are left.
    m_Compound->recalculateLocalAabb();
    // One simulation shape in the body's own frame collides as itself: Bullet's direct pair
    // algorithms are much cheaper than its compound ones. The compound stays for mass and inertia.
    btCollisionShape* wanted = m_Compound;
    // The test is for an exact identity, so a shape with a local pose, or a body with a
    // centre-of-mass offset that the pose does not cancel, keeps the compound.
    if (m_Compound->getNumChildShapes() == 1 &&
        m_Compound->getChildTransform(0) == btTransform::getIdentity())
        wanted = m_Compound->getChildShape(0);
    const bool inWorld = m_Scene != nullptr && m_Object->getBroadphaseHandle() != nullptr;
    // Swapping the shape only when it differs keeps the pairs' algorithms, and with them the
    // contacts of earlier steps.
    if (m_Object->getCollisionShape() != wanted)
    {
        m_Object->setCollisionShape(wanted);
        // The pair algorithms made for the old shape go with it (a body that has not been through a
        // step since it entered the broadphase has none).
        if (inWorld && PairsMayHoldAlgorithms())
            m_Scene->m_World->getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(
                m_Object->getBroadphaseHandle(), m_Scene->m_World->getDispatcher());
    }
    // The bounds may have changed even if the shape object is the same, for instance when a child
    // was added.
    if (inWorld)
        m_Scene->m_World->updateSingleAabb(m_Object);
}

void ActorImpl::SetPose(const PxTransform& pose)
{
    // Moves on even if the pose is the same as before, so a version can only tell that nothing
    // happened.
    m_PoseVersion = NextPoseVersion();
    m_Object->setWorldTransform(BodyPoseOf(ToBt(pose)));
    // The interpolation pose is moved along. Bullet derives a kinematic body's velocity from the
    // difference between the two, and a pose set directly is a jump, not a motion.
    if (m_Dynamic)
        static_cast<btRigidBody*>(m_Object)->setInterpolationWorldTransform(m_Object->getWorldTransform());
    PoseTriggers();
    // While a step runs, its thread works on the broadphase, so the bounds are left to the step.
    if (m_Scene == nullptr || m_Scene->m_Simulating)
        return;
    if (m_Object->getBroadphaseHandle() != nullptr)
        m_Scene->m_World->updateSingleAabb(m_Object);
    for (ShapeImpl* s : m_Shapes)
        if (s->m_TriggerObject != nullptr && s->m_TriggerObject->getBroadphaseHandle() != nullptr)
            m_Scene->m_World->updateSingleAabb(s->m_TriggerObject);
}

void ActorImpl::UpdateCcd()
{
    if (!m_Dynamic)
        return;
    btRigidBody* body = static_cast<btRigidBody*>(m_Object);
    // A threshold of 0 switches continuous detection off in Bullet.
    if ((m_DynFlags & PxRigidBodyFlag::eENABLE_CCD) == 0 || m_Shapes.empty())
    {
        body->setCcdMotionThreshold(0);
        body->setCcdSweptSphereRadius(0);
        return;
    }
    // Looks for the smallest half extent over the shapes in their own axes. Triggers do not count,
    // and meshes have no analytic bounds and are passed over.
    float smallest = std::numeric_limits<float>::max();
    for (ShapeImpl* s : m_Shapes)
    {
        if (s->IsTrigger())
            continue;
        btVector3 centre, extents;
        if (AnalyticBounds(s->m_Geometry.any(), btTransform::getIdentity(), centre, extents))
            smallest = std::min(smallest, extents.minAxis() == 0   ? extents.x()
                                          : extents.minAxis() == 1 ? extents.y()
                                                                   : extents.z());
    }
    if (smallest == std::numeric_limits<float>::max())
        smallest = 0;
    // A box with half extents 0.5, 0.2 and 1 gives a radius and a threshold of 0.1. If no shape
    // had bounds, the value is 0 and detection stays off.
    body->setCcdSweptSphereRadius(smallest * 0.5f);
    body->setCcdMotionThreshold(smallest * 0.5f);
}

void ShapeImpl::setGeometry(const PxGeometry& geometry)
{
    if (geometry.getType() != m_Type)
    {
        KIT_ERROR(eINVALID_PARAMETER, "PxShape::setGeometry: the geometry type of a shape cannot change");
        return;
    }
    // The new shape is made before anything is touched, so a refused geometry leaves the old one
    // working.
    btCollisionShape* made = MakeBulletShape(geometry);
    if (made == nullptr)
    {
        KIT_ERROR(eINVALID_PARAMETER, "PxShape::setGeometry: invalid geometry");
        return;
    }
    btCollisionShape* old = m_Shape;
    // Contacts and queries look the kit's shape up through the Bullet shape, so the new one needs
    // the pointer as well.
    made->setUserPointer(this);
    m_Shape = made;
    m_Geometry.storeAny(geometry);
    ++m_Actor->m_ShapeVersion;
    // After the geometry has been stored, because it reads the mesh from there.
    HoldMesh();
    SceneImpl* scene = m_Actor->m_Scene;
    if (m_TriggerCompound != nullptr)
    {
        // The trigger's compound holds just this shape, at index 0. Its cached pairs were made for
        // the old child and are dropped, then its bounds are brought up to date.
        m_TriggerCompound->removeChildShapeByIndex(0);
        m_TriggerCompound->addChildShape(btTransform::getIdentity(), m_Shape);
        m_TriggerCompound->recalculateLocalAabb();
        if (scene != nullptr && m_TriggerObject->getBroadphaseHandle() != nullptr)
        {
            scene->m_World->getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(
                m_TriggerObject->getBroadphaseHandle(), scene->m_World->getDispatcher());
            scene->m_World->updateSingleAabb(m_TriggerObject);
        }
    }
    // The old shape may still be in the actor's compound or be the body's own collision shape. It
    // must be out of both before it is deleted at the end.
    m_Actor->DropShapeObject(old);
    if (m_Actor->m_Dynamic && (m_Actor->m_DynFlags & PxRigidBodyFlag::eENABLE_CCD) != 0)
        m_Actor->UpdateCcd();
    delete old;
}

PxShape* ActorImpl::CreateShape(const PxGeometry& geometry, const PxMaterial& material,
                                const PxTransform& localPose)
{
    // Creates a shape, stores it with the actor and marks the compound; the body itself learns of
    // it at the next flush. On a bad pose or geometry nothing is created.
    if (!localPose.isFinite())
    {
        KIT_ERROR(eINVALID_PARAMETER, "PxRigidActor::createShape: invalid local pose");
        return nullptr;
    }
    btCollisionShape* shape = MakeBulletShape(geometry);
    if (shape == nullptr)
    {
        KIT_ERROR(eINVALID_PARAMETER, "PxRigidActor::createShape: invalid geometry");
        return nullptr;
    }
    ShapeImpl* s =
        new ShapeImpl(this, shape, geometry.getType(),
                      const_cast<MaterialImpl*>(static_cast<const MaterialImpl*>(&material)), localPose);
    s->m_Geometry.storeAny(geometry);
    // Needs the geometry stored above to find the mesh.
    s->HoldMesh();
    m_Shapes.push_back(s);
    ++m_ShapeVersion;
    MarkCompoundDirty();
    if (m_Dynamic && (m_DynFlags & PxRigidBodyFlag::eENABLE_CCD) != 0)
        UpdateCcd();
    return s;
}

void ActorImpl::RemoveShape(ShapeImpl* shape)
{
    // The scene forgets the shape first, while the pointers in its touch records still lead to a
    // live object and can be recognised.
    if (m_Scene != nullptr)
        m_Scene->ForgetShape(shape);
    m_Shapes.erase(std::find(m_Shapes.begin(), m_Shapes.end(), shape));
    ++m_ShapeVersion;
    DropShapeObject(shape->m_Shape);
    // The trigger object must be out of the world by now. ShapeImpl::release sees to that before
    // it calls this.
    delete shape->m_TriggerObject;
    delete shape->m_TriggerCompound;
    delete shape;
}

void ShapeImpl::setSimulationFilterData(const PxFilterData& data)
{
    // Takes effect for pairs that have not been filtered yet. A result already cached stays until
    // resetFiltering is called for the actor.
    m_SimFilter = data;
}

void ShapeImpl::setFlag(PxShapeFlag::Enum flag, bool value)
{
    // The new flags are tried before they are stored. To turn a simulation shape into a trigger,
    // the simulation flag has to be cleared first and the trigger flag set afterwards.
    PxU32 flags = value ? (m_Flags | flag) : (m_Flags & ~PxU32(flag));
    if ((flags & PxShapeFlag::eTRIGGER_SHAPE) && (flags & PxShapeFlag::eSIMULATION_SHAPE))
    {
        KIT_ERROR(eINVALID_PARAMETER,
                  "PxShape::setFlag: shapes cannot simultaneously be trigger shapes and simulation shapes.");
        return;
    }
    bool wasTrigger = IsTrigger();
    m_Flags = flags;
    ++m_Actor->m_ShapeVersion;
    SceneImpl* scene = m_Actor->m_Scene;
    // Other flags, such as the one for queries, are just stored: they are read when a query meets
    // the shape.
    if (IsTrigger() != wasTrigger || flag == PxShapeFlag::eSIMULATION_SHAPE)
    {
        // Cached filter results and current touches belong to the old role of the shape, so
        // touches are ended and filtering starts anew.
        if (scene != nullptr)
            scene->ForgetShape(this);
        if (m_TriggerObject != nullptr)
        {
            // The object leaves the world before it and its compound are deleted. One is made
            // again below if the shape is still a trigger.
            if (scene != nullptr)
                scene->m_World->removeCollisionObject(m_TriggerObject);
            delete m_TriggerObject;
            delete m_TriggerCompound;
            m_TriggerObject = nullptr;
            m_TriggerCompound = nullptr;
        }
        if (IsTrigger())
        {
            // A compound around the one shape, so that its pairs go through the child-pair
            // callback like those of other compounds.
            m_TriggerCompound = new btCompoundShape(false, 1);
            m_TriggerCompound->addChildShape(btTransform::getIdentity(), m_Shape);
            m_TriggerObject = new btCollisionObject();
            m_TriggerObject->setCollisionShape(m_TriggerCompound);
            // Triggers report touches but push nothing, and count as moved from outside.
            m_TriggerObject->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE |
                                               btCollisionObject::CF_KINEMATIC_OBJECT);
            m_TriggerObject->setActivationState(DISABLE_DEACTIVATION);
            // The link names the shape itself, by which queries and reports tell a trigger's
            // object from an actor's main one.
            m_TriggerLink = {m_Actor, this};
            m_TriggerObject->setUserPointer(&m_TriggerLink);
            // Before the object enters the world, so its first bounds are those of its real place.
            m_Actor->PoseTriggers();
            if (scene != nullptr)
                scene->AddObject(m_TriggerObject, false);
        }
        // The shape has joined or left the simulation shapes, and those are what the compound is
        // made of.
        m_Actor->MarkCompoundDirty();
    }
}

void ShapeImpl::setLocalPose(const PxTransform& pose)
{
    if (!pose.isFinite())
    {
        KIT_ERROR(eINVALID_PARAMETER, "PxShape::setLocalPose: invalid pose");
        return;
    }
    m_LocalPose = pose;
    ++m_Actor->m_ShapeVersion;
    // The child's frame in the compound follows from the local pose, and so does a trigger
    // object's pose, which is set right away.
    m_Actor->MarkCompoundDirty();
    m_Actor->PoseTriggers();
}

PxRigidActor* ShapeImpl::getActor() const
{
    return m_Actor->m_Self;
}

void ShapeImpl::release()
{
    // Removes the trigger's object from the world before RemoveShape deletes it. The shape does
    // not exist after this call.
    if (m_TriggerObject != nullptr && m_Actor->m_Scene != nullptr)
        m_Actor->m_Scene->m_World->removeCollisionObject(m_TriggerObject);
    m_Actor->RemoveShape(this);
}
PxU32 CopyShapes(const ActorImpl& impl, PxShape** buffer, PxU32 size, PxU32 start)
{
    PxU32 n = 0;
    // A start at or beyond the number of shapes copies nothing and gives 0.
    for (PxU32 i = start; i < impl.m_Shapes.size() && n < size; ++i)
        buffer[n++] = impl.m_Shapes[i];
    return n;
}
PxU32 RigidStaticImpl::getShapes(PxShape** buffer, PxU32 size, PxU32 start) const
{
    return CopyShapes(m_Impl, buffer, size, start);
}
PxU32 RigidDynamicImpl::getShapes(PxShape** buffer, PxU32 size, PxU32 start) const
{
    return CopyShapes(m_Impl, buffer, size, start);
}
void RigidStaticImpl::release()
{
    // The joints go first, while the actor still has its pose and scene. Leaving the scene comes
    // next, and deleting the actor last.
    DropJoints(m_Impl);
    if (m_Impl.m_Scene != nullptr)
        m_Impl.m_Scene->removeActor(*this, false);
    delete this;
}
void RigidDynamicImpl::release()
{
    DropJoints(m_Impl);
    if (m_Impl.m_Scene != nullptr)
        m_Impl.m_Scene->removeActor(*this, false);
    delete this;
}

// ---- filtering ----
// Kinematic-static and kinematic-kinematic pairs, and static-static pairs, never meet.
bool PairCanMeet(const ActorImpl* a, const ActorImpl* b)
{
    if (a == b)
        return false;
    // Something still is static or kinematic. Two still actors never push each other, so at least
    // one side has to be an ordinary dynamic body.
    bool aStill = !a->m_Dynamic || a->IsKinematic();
    bool bStill = !b->m_Dynamic || b->IsKinematic();
    return !(aStill && bStill);
}

bool SceneImpl::OverlapFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const
{
    const btCollisionObject* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
    const btCollisionObject* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
    const ObjectLink* l0 = static_cast<const ObjectLink*>(o0->getUserPointer());
    const ObjectLink* l1 = static_cast<const ObjectLink*>(o1->getUserPointer());
    // An object without a link was not made by the kit, so the kit has no say over it and lets the
    // pair through.
    if (l0 == nullptr || l1 == nullptr)
        return true;
    // Two triggers meet too: the pair is reported once, the shape made first as its trigger.
    return PairCanMeet(l0->actor, l1->actor);
}

SceneImpl::FilterResult SceneImpl::Filter(ShapeImpl* a, ShapeImpl* b)
{
    // The older shape goes first, so both orders of a pair share one cache entry and the shader
    // sees them in the same order.
    if (a->m_Creation > b->m_Creation)
        std::swap(a, b);
    if (const FilterResult* found = m_FilterCache.Find(a->m_Creation, b->m_Creation))
        return *found;
    // Counts real shader calls; cached answers are not counted. The answer of Called is ignored.
    Called(testhooks::kFilterShader);
    PxPairFlags flags = 0;
    PxFilterFlags result = m_Shader(a->m_Actor->Attributes(a->IsTrigger()), a->m_SimFilter,
                                    b->m_Actor->Attributes(b->IsTrigger()), b->m_SimFilter, flags,
                                    m_ShaderData.empty() ? nullptr : m_ShaderData.data(),
                                    static_cast<PxU32>(m_ShaderData.size()));
    // Kill and suppress have the same effect here: the pair does not collide until its filtering
    // is reset.
    FilterResult r{(result & (PxFilterFlag::eKILL | PxFilterFlag::eSUPPRESS)) != 0, flags};
    m_FilterCache.Insert(a->m_Creation, b->m_Creation, r);
    return r;
}

// ---- geometry helpers ----
// A Bullet shape of a geometry built in place, for the queries that need one only for the call.
struct TempShape
{
    // Large enough for the biggest of the three shapes and aligned for Bullet's vectors, so no
    // heap allocation is needed.
    alignas(16) unsigned char storage[std::max({sizeof(btBoxShape), sizeof(btSphereShape),
                                                sizeof(btCapsuleShapeX)})];
    btConvexShape* shape = nullptr;
    TempShape() = default;
    TempShape(const TempShape&) = delete;
    TempShape& operator=(const TempShape&) = delete;
    ~TempShape()
    {
        // The shape was built in place, so its destructor is called by hand and no memory is
        // freed.
        if (shape != nullptr)
            shape->~btConvexShape();
    }
    btConvexShape* Build(const PxGeometry& geometry)
    {
        // Handles box, sphere and capsule. Meshes and invalid sizes give null, and the queries
        // then report no hit. Each object takes one Build, because a second would overwrite the
        // first shape without destroying it.
        switch (geometry.getType())
        {
        case PxGeometryType::eBOX:
        {
            const PxVec3& he = static_cast<const PxBoxGeometry&>(geometry).halfExtents;
            if (!he.isFinite() || he.x < 0 || he.y < 0 || he.z < 0)
                return nullptr;
            btBoxShape* box = new (storage) btBoxShape(btVector3(he.x, he.y, he.z));
            const float smallest = std::min(he.x, std::min(he.y, he.z));
            if (smallest < box->getMargin())
                box->setMargin(std::max(smallest, 1e-6f));
            shape = box;
            break;
        }
        case PxGeometryType::eSPHERE:
        {
            const PxReal r = static_cast<const PxSphereGeometry&>(geometry).radius;
            if (!std::isfinite(r) || r < 0)
                return nullptr;
            shape = new (storage) btSphereShape(r);
            break;
        }
        case PxGeometryType::eCAPSULE:
        {
            const PxCapsuleGeometry& c = static_cast<const PxCapsuleGeometry&>(geometry);
            if (!std::isfinite(c.radius) || !std::isfinite(c.halfHeight) || c.radius < 0 || c.halfHeight < 0)
                return nullptr;
            // The same sizes as in MakeBulletShape: the full length between the end centres, along
            // x.
            shape = new (storage) btCapsuleShapeX(c.radius, 2 * c.halfHeight);
            break;
        }
        default:
            return nullptr;
        }
        return shape;
    }
};

// Exact bounds of a posed primitive: the rotated box, the sphere, the capsule's segment grown by
// its radius.
bool AnalyticBounds(const PxGeometry& geometry, const btTransform& pose, btVector3& centre,
                    btVector3& extents)
{
    const btMatrix3x3& r = pose.getBasis();
    centre = pose.getOrigin();
    switch (geometry.getType())
    {
    case PxGeometryType::eBOX:
    {
        const PxVec3& he = static_cast<const PxBoxGeometry&>(geometry).halfExtents;
        // Absolute values of the rotation give the furthest reach along each world axis. A box
        // with half extents 1, 2 and 3 turned a quarter about z reaches 2, 1 and 3.
        const btMatrix3x3 a = r.absolute();
        extents = a * btVector3(he.x, he.y, he.z);
        return true;
    }
    case PxGeometryType::eSPHERE:
    {
        const PxReal radius = static_cast<const PxSphereGeometry&>(geometry).radius;
        extents = btVector3(radius, radius, radius);
        return true;
    }
    case PxGeometryType::eCAPSULE:
    {
        const PxCapsuleGeometry& c = static_cast<const PxCapsuleGeometry&>(geometry);
        // The end centres reach halfHeight along the turned x axis, and the radius is added on
        // every side. Lying along x, a half height of 2 and a radius of 0.5 give 2.5, 0.5 and 0.5.
        const btVector3 axis = r.getColumn(0).absolute() * c.halfHeight;
        extents = axis + btVector3(c.radius, c.radius, c.radius);
        return true;
    }
    default:
        // For other kinds the centre is the pose's origin and the extents are zero, so a caller
        // that ignores the answer gets a point.
        extents = btVector3(0, 0, 0);
        return false;
    }
}

// The shape a Bullet query result names: the trigger object's own shape, the compound child, or the
// object's one shape.
ShapeImpl* ShapeOfResult(const btCollisionObject* object, int childIndex)
{
    const ObjectLink* link = static_cast<const ObjectLink*>(object->getUserPointer());
    if (link == nullptr)
        return nullptr;
    if (link->trigger != nullptr)
        return link->trigger;
    const btCollisionShape* shape = object->getCollisionShape();
    if (shape->isCompound())
    {
        const btCompoundShape* c = static_cast<const btCompoundShape*>(shape);
        // Bullet gives -1 when there is no child index. Null is taken as no hit by PreFilterShape.
        if (childIndex < 0 || childIndex >= c->getNumChildShapes())
            return nullptr;
        return static_cast<ShapeImpl*>(c->getChildShape(childIndex)->getUserPointer());
    }
    return static_cast<ShapeImpl*>(shape->getUserPointer());
}

bool ActorKindSelected(const ActorImpl* actor, PxQueryFlags flags)
{
    return (flags & (actor->m_Dynamic ? PxQueryFlag::eDYNAMIC : PxQueryFlag::eSTATIC)) != 0;
}

bool ObjectKindSelected(const btCollisionObject* object, PxQueryFlags flags)
{
    const ObjectLink* link = static_cast<const ObjectLink*>(object->getUserPointer());
    // Lets a query drop a whole object by its actor's kind before Bullet does any narrow work on
    // it.
    return link != nullptr && ActorKindSelected(link->actor, flags);
}

// What the prefilter (or, without one, the default) makes of a candidate shape.
PxQueryHitType::Enum PreFilterShape(const ShapeImpl* shape, const PxQueryFilterData& filterData,
                                    PxQueryFilterCallback* filterCall, PxHitFlags& hitFlags)
{
    // The cheap tests come first: a missing shape, one that queries should not see, or an actor of
    // a kind not asked for never reaches the caller's filter.
    if (shape == nullptr || !shape->IsQueryShape() || !ActorKindSelected(shape->m_Actor, filterData.flags))
        return PxQueryHitType::eNONE;
    // The filter runs only when it is given and the flag asks for it. It may change hitFlags,
    // which is the caller's copy for this one shape.
    if (filterCall != nullptr && (filterData.flags & PxQueryFlag::ePREFILTER) != 0)
        return filterCall->preFilter(filterData.data, shape, shape->m_Actor->m_Self, hitFlags);
    return PxQueryHitType::eBLOCK;
}

// Gathers accepted hits into the caller's callback: touches in batches, the closest block.
template <class HitType> struct HitGatherer
{
    // The caller's callback is filled directly, so results are visible to processTouches while the
    // query is still running.
    PxHitCallback<HitType>& out;
    const PxQueryFilterData& filterData;
    PxQueryFilterCallback* filterCall;
    bool stopped = false;

    HitGatherer(PxHitCallback<HitType>& callback, const PxQueryFilterData& data,
                PxQueryFilterCallback* filter)
        : out(callback), filterData(data), filterCall(filter)
    {
        // The callback may have been used before, so the results of an earlier query are cleared.
        out.hasBlock = false;
        out.nbTouches = 0;
    }
    // hitType from the prefilter; answers whether the hit was kept.
    bool Add(const HitType& hit, PxQueryHitType::Enum hitType, bool hasDistance)
    {
        // After stopped is set, further hits from Bullet are ignored.
        if (stopped || hitType == PxQueryHitType::eNONE)
            return false;
        // The answer of the second filter replaces that of the first, so a block can become a
        // touch or be dropped.
        if (filterCall != nullptr && (filterData.flags & PxQueryFlag::ePOSTFILTER) != 0)
            hitType = filterCall->postFilter(filterData.data, hit);
        if (hitType == PxQueryHitType::eNONE)
            return false;
        if ((filterData.flags & PxQueryFlag::eNO_BLOCK) != 0 && hitType == PxQueryHitType::eBLOCK)
            hitType = PxQueryHitType::eTOUCH;
        // A touch is stored only if the caller gave a buffer for touches. Without one it goes to
        // the other branch and competes as a block.
        if (hitType == PxQueryHitType::eTOUCH && out.maxNbTouches > 0)
        {
            // A full buffer is handed over before the next touch goes in. With room for 2, the
            // third touch passes the first two on and then takes entry 0. A false answer ends the
            // query.
            if (out.nbTouches == out.maxNbTouches)
            {
                if (!out.processTouches(out.touches, out.nbTouches))
                {
                    stopped = true;
                    return false;
                }
                out.nbTouches = 0;
            }
            out.touches[out.nbTouches++] = hit;
        }
        else
        {
            // The nearest block wins. Overlap hits have no distance, so the first of them stays.
            if (!out.hasBlock || (hasDistance && Distance(hit) < Distance(out.block)))
                out.block = hit;
            out.hasBlock = true;
        }
        // One hit of either kind is enough for the caller.
        if ((filterData.flags & PxQueryFlag::eANY_HIT) != 0)
            stopped = true;
        return true;
    }
    static PxReal Distance(const PxOverlapHit&) { return 0; }
    static PxReal Distance(const PxLocationHit& hit) { return hit.distance; }
    bool Finish()
    {
        // Passes on the last batch, which is usually not full. A query that was stopped leaves its
        // touches in the buffer. Each query ends here, also when its input was refused, so
        // finalizeQuery is called once.
        if (out.nbTouches > 0 && out.maxNbTouches > 0 && !stopped)
        {
            out.processTouches(out.touches, out.nbTouches);
        }
        out.finalizeQuery();
        return out.hasAnyHits();
    }
};

struct KitRayCallback : btCollisionWorld::RayResultCallback
{
    KitRayCallback(HitGatherer<PxRaycastHit>& g, const btVector3& f, const btVector3& d, PxReal len,
                   PxHitFlags flags)
        : gatherer(g), from(f), dir(d), length(len), hitFlags(flags)
    {
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        // Bullet asks this for each object the ray's path meets. Saying no after a stop ends the
        // work quickly, though Bullet still walks its tree.
        return !gatherer.stopped &&
               ObjectKindSelected(static_cast<const btCollisionObject*>(proxy->m_clientObject),
                                  gatherer.filterData.flags);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override
    {
        // For a compound Bullet reports the child's index in this field, for a mesh the
        // triangle's. Plain shapes give no information at all.
        const int child = r.m_localShapeInfo != nullptr ? r.m_localShapeInfo->m_triangleIndex : -1;
        ShapeImpl* shape = ShapeOfResult(r.m_collisionObject, child);
        PxHitFlags flags = hitFlags;
        const PxQueryHitType::Enum type =
            PreFilterShape(shape, gatherer.filterData, gatherer.filterCall, flags);
        // Returning the fraction unchanged lets the ray go on behind a shape that was filtered
        // out.
        if (type == PxQueryHitType::eNONE)
            return m_closestHitFraction;
        PxRaycastHit hit;
        hit.actor = shape->m_Actor->m_Self;
        hit.shape = shape;
        hit.flags =
            hitFlags & (PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE | PxHitFlag::eUV);
        // Bullet measures along the ray from 0 to 1: a fraction of 0.25 on a length of 20 is a
        // distance of 5.
        hit.distance = r.m_hitFraction * length;
        hit.position = ToPx(from + dir * hit.distance);
        // A mesh hit directly (not as a compound child) names its triangle.
        if (shape->m_Type == PxGeometryType::eTRIANGLEMESH &&
            !r.m_collisionObject->getCollisionShape()->isCompound() && r.m_localShapeInfo != nullptr)
            hit.faceIndex = static_cast<PxU32>(r.m_localShapeInfo->m_triangleIndex);
        // Bullet says whether the normal is in world space. If not, it is turned by the object's
        // rotation.
        btVector3 n = normalInWorldSpace
                          ? r.m_hitNormalLocal
                          : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        if (n.length2() > 0)
            n.normalize();
        hit.normal = ToPx(n);
        // The ray is cut short at a block only when there is no buffer for touches. With one, it
        // has to run its full length to meet them all, and the gatherer keeps the nearest block.
        if (gatherer.Add(hit, type, true) && gatherer.out.hasBlock && type == PxQueryHitType::eBLOCK &&
            gatherer.out.maxNbTouches == 0)
            m_closestHitFraction = btMin(m_closestHitFraction, r.m_hitFraction);
        m_collisionObject = r.m_collisionObject;
        return m_closestHitFraction;
    }
    HitGatherer<PxRaycastHit>& gatherer;
    btVector3 from, dir;
    PxReal length;
    PxHitFlags hitFlags;
};

struct KitContactCallback : btCollisionWorld::ContactResultCallback
{
    KitContactCallback(HitGatherer<PxOverlapHit>& g, const btCollisionObject* q, uint64_t s)
        : gatherer(g), query(q), stamp(s)
    {
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        return !gatherer.stopped &&
               ObjectKindSelected(static_cast<const btCollisionObject*>(proxy->m_clientObject),
                                  gatherer.filterData.flags);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override
    {
        // Bullet also reports points where the shapes are merely close. A positive distance means
        // there is a gap, so it is not an overlap.
        if (cp.getDistance() > 0)
            return 0;
        // The query object can be on either side of the pair.
        const btCollisionObjectWrapper* other = w0->getCollisionObject() == query ? w1 : w0;
        ShapeImpl* shape = static_cast<ShapeImpl*>(other->getCollisionShape()->getUserPointer());
        // A pair yields several contact points, and the mark lets just the first of them through.
        if (shape == nullptr || shape->m_QueryStamp == stamp)
            return 0;
        // Marked before filtering, so a shape that is refused is not offered to the filter again
        // by its next contact point.
        shape->m_QueryStamp = stamp;
        PxHitFlags flags = 0;
        const PxQueryHitType::Enum type =
            PreFilterShape(shape, gatherer.filterData, gatherer.filterCall, flags);
        PxOverlapHit hit;
        hit.actor = shape->m_Actor->m_Self;
        hit.shape = shape;
        gatherer.Add(hit, type, false);
        return 0;
    }
    HitGatherer<PxOverlapHit>& gatherer;
    const btCollisionObject* query;
    uint64_t stamp;
};

struct KitSweepCallback : btCollisionWorld::ConvexResultCallback
{
    KitSweepCallback(HitGatherer<PxSweepHit>& g, PxReal len, PxHitFlags flags)
        : gatherer(g), length(len), hitFlags(flags)
    {
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        return !gatherer.stopped &&
               ObjectKindSelected(static_cast<const btCollisionObject*>(proxy->m_clientObject),
                                  gatherer.filterData.flags);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override
    {
        // The same index as for rays: the compound's child, or -1 when Bullet gives no
        // information.
        const int child = r.m_localShapeInfo != nullptr ? r.m_localShapeInfo->m_triangleIndex : -1;
        ShapeImpl* shape = ShapeOfResult(r.m_hitCollisionObject, child);
        PxHitFlags flags = hitFlags;
        const PxQueryHitType::Enum type =
            PreFilterShape(shape, gatherer.filterData, gatherer.filterCall, flags);
        // A refused shape does not shorten the sweep, so shapes behind it can still be hit.
        if (type == PxQueryHitType::eNONE)
            return m_closestHitFraction;
        PxSweepHit hit;
        hit.actor = shape->m_Actor->m_Self;
        hit.shape = shape;
        hit.flags = hitFlags & (PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE);
        hit.distance = r.m_hitFraction * length;
        hit.position = ToPx(r.m_hitPointLocal);
        btVector3 n = normalInWorldSpace
                          ? r.m_hitNormalLocal
                          : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        if (n.length2() > 0)
            n.normalize();
        hit.normal = ToPx(n);
        // As for rays, the sweep is cut at a block only when no touches are collected.
        if (gatherer.Add(hit, type, true) && type == PxQueryHitType::eBLOCK && gatherer.out.maxNbTouches == 0)
            m_closestHitFraction = btMin(m_closestHitFraction, r.m_hitFraction);
        return m_closestHitFraction;
    }
    HitGatherer<PxSweepHit>& gatherer;
    PxReal length;
    PxHitFlags hitFlags;
};

bool QueryInputsFinite(const PxVec3& a, const PxVec3& b, PxReal distance)
{
    // An infinite distance passes, since the queries cut it to a finite length. NaN does not.
    return a.isFinite() && b.isFinite() && !std::isnan(distance);
}

bool ChildPairCallback(const btCollisionShape* a, const btCollisionShape* b)
{
    // Bullet asks this for pairs of shapes of which at least one is a compound's child; true lets
    // them collide. Shapes without a kit shape behind them, and actors outside a scene, are let
    // through.
    ShapeImpl* sa = static_cast<ShapeImpl*>(a->getUserPointer());
    ShapeImpl* sb = static_cast<ShapeImpl*>(b->getUserPointer());
    if (sa == nullptr || sb == nullptr || sa->m_Actor->m_Scene == nullptr)
        return true;
    if (!PairCanMeet(sa->m_Actor, sb->m_Actor))
        return false;
    // The answer usually comes from the cache, since this runs in every step.
    return !sa->m_Actor->m_Scene->Filter(sa, sb).suppress;
}

// Pairs of two shapes that collide as themselves (no compound, so no child-pair callback) are
// filtered here, every step, from the cached result; a suppressed pair's points are dropped.
void KitNearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info)
{
    const btCollisionShape* c0 =
        static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject)->getCollisionShape();
    const btCollisionShape* c1 =
        static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject)->getCollisionShape();
    // If either side is a compound, the pair takes the default path and is filtered per child by
    // ChildPairCallback.
    if (!c0->isCompound() && !c1->isCompound())
    {
        ShapeImpl* s0 = static_cast<ShapeImpl*>(c0->getUserPointer());
        ShapeImpl* s1 = static_cast<ShapeImpl*>(c1->getUserPointer());
        if (s0 != nullptr && s1 != nullptr && s0->m_Actor->m_Scene != nullptr &&
            (!PairCanMeet(s0->m_Actor, s1->m_Actor) || s0->m_Actor->m_Scene->Filter(s0, s1).suppress))
        {
            // The algorithm may hold points from an earlier step, when the pair was still allowed
            // to collide. Left there, the solver and the reports would go on using them.
            if (pair.m_algorithm != nullptr)
            {
                btManifoldArray manifolds;
                pair.m_algorithm->getAllContactManifolds(manifolds);
                for (int i = 0; i < manifolds.size(); ++i)
                    manifolds[i]->clearManifold();
            }
            return;
        }
    }
    // Bullet's usual handling, for pairs that may collide and for those filtered further down.
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

// Materials combine per contact; the child shapes give the two materials.
// The kit shape of a contact side: the shape itself, or, for a triangle of a mesh, the mesh shape
// above it.
const ShapeImpl* ContactShape(const btCollisionObjectWrapper* w)
{
    // Climbs from the part that was hit towards the whole object and takes the first shape that
    // the kit has marked. A triangle made by Bullet for the test carries no mark, and its parent
    // does.
    for (; w != nullptr; w = w->m_parent)
        if (const void* p = w->getCollisionShape()->getUserPointer())
            return static_cast<const ShapeImpl*>(p);
    return nullptr;
}
bool IsTriangleMeshObject(const btCollisionObjectWrapper* w)
{
    // Both conditions are needed: the part hit is a triangle and the object as a whole is a mesh.
    // The edge information belongs to such a mesh.
    const int type = w->getCollisionObject()->getCollisionShape()->getShapeType();
    return w->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE &&
           (type == TRIANGLE_MESH_SHAPE_PROXYTYPE || type == SCALED_TRIANGLE_MESH_SHAPE_PROXYTYPE);
}

// Materials combine per contact; the child shapes give the two materials. On a triangle mesh the
// contact normal of an inner edge is corrected from the mesh's edge information.
bool ContactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int part0, int index0,
                  const btCollisionObjectWrapper* w1, int part1, int index1)
{
    // The normal is adjusted first. The helper wants the mesh side as its first object, so the two
    // wrappers change places when the mesh is the second.
    if (IsTriangleMeshObject(w0))
        btAdjustInternalEdgeContacts(cp, w0, w1, part0, index0);
    else if (IsTriangleMeshObject(w1))
        btAdjustInternalEdgeContacts(cp, w1, w0, part1, index1);
    const ShapeImpl* s0 = ContactShape(w0);
    const ShapeImpl* s1 = ContactShape(w1);
    // Without two materials Bullet's own combined values stay.
    if (s0 == nullptr || s1 == nullptr || s0->m_Material == nullptr || s1->m_Material == nullptr)
        return false;
    const MaterialImpl* m0 = s0->m_Material;
    const MaterialImpl* m1 = s1->m_Material;
    // Bullet has one friction coefficient: the dynamic friction serves for static contact too.
    cp.m_combinedFriction = Combine(m0->m_FrictionMode, m1->m_FrictionMode, m0->m_Dynamic, m1->m_Dynamic);
    // Restitution has its own combine mode, chosen separately from friction's.
    cp.m_combinedRestitution =
        Combine(m0->m_RestitutionMode, m1->m_RestitutionMode, m0->m_Restitution, m1->m_Restitution);
    return true;
}

std::once_flag s_GlobalsOnce;
void InstallGlobals()
{
    // These are globals of Bullet and hold for the whole process. Every scene calls this, and the
    // flag makes only the first call write them.
    std::call_once(s_GlobalsOnce,
                   []
                   {
                       // A body has to stay below its sleep threshold for this long, in seconds,
                       // before it may fall asleep.
                       gDeactivationTime = 0.4f;
                       gContactAddedCallback = &ContactAdded;
                       gCompoundChildShapePairCallback = &ChildPairCallback;
                       gCompoundCompoundChildShapePairCallback = &ChildPairCallback;
                   });
}

// ---- scene ----
// ---- cloth ----
// A fabric: the particles' rest positions and inverse masses, the triangles, the edges (stretch
// links) and the tethers (each free particle's nearest fixed particle and its rest distance).
class ClothFabricImpl final : public PxClothFabric
{
public:
    PxU32 getNbParticles() const override { return static_cast<PxU32>(m_Rest.size()); }
    void release() override { Drop(); }
    // Each cloth made from the fabric holds a reference, so the caller may release the fabric
    // while cloths still use it.
    void Hold() { m_References++; }
    void Drop()
    {
        if (--m_References == 0)
        {
            // The live count is lowered here and not in a destructor, because a fabric that fails
            // during creation is deleted before it was ever counted.
            s_LiveObjects--;
            delete this;
        }
    }

    struct Tether
    {
        // The particle this one is tied to. Its own index means that it has no tether.
        PxU32 anchor;
        PxReal length;
    };
    std::vector<btVector3> m_Rest;
    // An inverse mass of 0 marks a fixed particle.
    std::vector<PxReal> m_InvMasses;
    std::vector<PxU32> m_Triangles;
    std::vector<std::pair<PxU32, PxU32>> m_Edges;
    std::vector<Tether> m_Tethers; // per particle; anchor == particle for fixed or unreachable ones
    PxU32 m_References = 1;
};

// Tethers: from the fixed particles outwards along the edges (geodesic) or straight (not), each
// free particle takes the nearest fixed particle reached and the distance to it.
void BuildTethers(ClothFabricImpl& fabric, bool geodesic)
{
    const size_t n = fabric.m_Rest.size();
    // Every particle starts tied to itself, which ApplyTethers takes as no tether. Fixed particles
    // and those that cannot be reached stay like this.
    fabric.m_Tethers.assign(n, ClothFabricImpl::Tether{0, 0});
    for (size_t i = 0; i < n; ++i)
        fabric.m_Tethers[i].anchor = static_cast<PxU32>(i);
    std::vector<PxU32> fixed;
    for (size_t i = 0; i < n; ++i)
        if (fabric.m_InvMasses[i] == 0)
            fixed.push_back(static_cast<PxU32>(i));
    // A cloth without fixed particles hangs from nothing, so there is nothing to tie to.
    if (fixed.empty())
        return;
    if (!geodesic)
    {
        for (size_t i = 0; i < n; ++i)
        {
            if (fabric.m_InvMasses[i] == 0)
                continue;
            // Straight distances: every free particle is compared with every fixed one, and the
            // first of equally near ones is kept.
            PxReal best = std::numeric_limits<PxReal>::max();
            for (PxU32 f : fixed)
            {
                const PxReal d = fabric.m_Rest[i].distance(fabric.m_Rest[f]);
                if (d < best)
                {
                    best = d;
                    fabric.m_Tethers[i] = ClothFabricImpl::Tether{f, d};
                }
            }
        }
        return;
    }
    // For each particle its neighbours and the rest length to them, entered both ways because an
    // edge can be walked in either direction.
    std::vector<std::vector<std::pair<PxU32, PxReal>>> around(n);
    for (const auto& [a, b] : fabric.m_Edges)
    {
        const PxReal d = fabric.m_Rest[a].distance(fabric.m_Rest[b]);
        around[a].emplace_back(b, d);
        around[b].emplace_back(a, d);
    }
    // The shortest way to any fixed particle, found for all particles in one run that starts from
    // all fixed ones at distance 0 together.
    std::vector<PxReal> distance(n, std::numeric_limits<PxReal>::infinity());
    typedef std::pair<PxReal, PxU32> Entry;
    std::vector<Entry> heap;
    for (PxU32 f : fixed)
    {
        distance[f] = 0;
        heap.emplace_back(0.0f, f);
    }
    // The standard heap keeps the largest entry on top. Turning the comparison round brings the
    // nearest particle up first.
    const auto later = [](const Entry& x, const Entry& y) { return x.first > y.first; };
    std::make_heap(heap.begin(), heap.end(), later);
    while (!heap.empty())
    {
        std::pop_heap(heap.begin(), heap.end(), later);
        const Entry at = heap.back();
        heap.pop_back();
        // A particle is entered again each time a shorter way is found. Older entries are
        // recognised by their larger distance and passed over.
        if (at.first > distance[at.second])
            continue;
        for (const auto& [next, length] : around[at.second])
        {
            const PxReal d = at.first + length;
            if (d < distance[next])
            {
                distance[next] = d;
                // The anchor is handed on from the particle before. In a chain 0, 1, 2 with edges
                // of length 1 and particle 0 fixed, particle 2 gets anchor 0 and the length 2.
                fabric.m_Tethers[next] = ClothFabricImpl::Tether{fabric.m_Tethers[at.second].anchor, d};
                heap.emplace_back(d, next);
                std::push_heap(heap.begin(), heap.end(), later);
            }
        }
    }
}

// A Bullet soft body used as a position solver. It is not part of the Bullet world: the scene
// calls Step after the rigid bodies have moved. Particles live in the cloth's own frame, m_Pose,
// and collide only with the spheres and capsules given here. Changes that can move particles call
// Wake, since a sleeping cloth is not solved.
class ClothImpl final : public PxCloth
{
public:
    ClothImpl(const PxTransform& pose, ClothFabricImpl& fabric, const PxClothParticle* particles)
        : m_Fabric(&fabric), m_Pose(ToBt(pose)), m_Target(m_Pose)
    {
        // Held until the destructor, because the tethers are read from the fabric in every step.
        fabric.Hold();
        const size_t n = fabric.m_Rest.size();
        std::vector<btVector3> x(n);
        std::vector<btScalar> m(n);
        for (size_t i = 0; i < n; ++i)
        {
            x[i] = ToBt(particles[i].pos);
            // Bullet wants masses while the caller gives inverse ones: 4 becomes 0.25. Zero or
            // less gives a mass of 0, which makes the particle fixed.
            m[i] = particles[i].invWeight > 0 ? 1 / particles[i].invWeight : 0;
        }
        m_WorldInfo.m_gravity = btVector3(0, 0, 0);
        m_WorldInfo.air_density = 0;
        // The soft body keeps a pointer to m_WorldInfo, so that member has to live as long as the
        // body.
        m_Body = new btSoftBody(&m_WorldInfo, static_cast<int>(n), x.data(), m.data());
        btSoftBody::Config& cfg = m_Body->m_cfg;
        // Positions only: the fabric's links, solved piterations times a step.
        cfg.m_vsequence.clear();
        cfg.m_psequence.clear();
        cfg.m_dsequence.clear();
        cfg.m_psequence.push_back(btSoftBody::ePSolver::Linear);
        cfg.viterations = 0;
        cfg.diterations = 0;
        // Air and damping effects start at nothing; setDampingCoefficient can raise the damping
        // later.
        cfg.kDP = 0;
        cfg.kDG = 0;
        cfg.kLF = 0;
        // The body comes with one material, used for the edges. A second one lets the bending
        // links have their own stiffness.
        m_Stretch = m_Body->m_materials[0];
        m_Bending = m_Body->appendMaterial();
        m_Stretch->m_kLST = 1;
        m_Bending->m_kLST = 1;
        for (const auto& [a, b] : fabric.m_Edges)
            m_Body->appendLink(static_cast<int>(a), static_cast<int>(b), m_Stretch);
        for (size_t t = 0; t + 2 < fabric.m_Triangles.size(); t += 3)
            m_Body->appendFace(static_cast<int>(fabric.m_Triangles[t]), static_cast<int>(fabric.m_Triangles[t + 1]),
                               static_cast<int>(fabric.m_Triangles[t + 2]), m_Stretch);
        // Adds links between particles that are two edges apart, which resist folding.
        m_Body->generateBendingConstraints(2, m_Bending);
        // Needed after links and faces were added, because the solver works with values derived
        // from them.
        m_Body->updateConstants();
        m_Current.resize(n);
        m_Previous.resize(n);
        s_LiveObjects++;
    }
    ~ClothImpl() override
    {
        // The body first, then the hold on the fabric, which may delete it.
        delete m_Body;
        m_Fabric->Drop();
        s_LiveObjects--;
    }
    void release() override;

    // ---- settings ----
    PxClothStretchConfig getStretchConfig(PxClothFabricPhaseType::Enum type) const override
    {
        // An unknown phase gets a default configuration instead of a read outside the array.
        return type > PxClothFabricPhaseType::eINVALID && type < PxClothFabricPhaseType::eCOUNT
                   ? m_StretchConfigs[type]
                   : PxClothStretchConfig();
    }
    // The vertical and horizontal phases share the stretch links (the lower stiffness of the two);
    // the bending and shearing phases share the bending links.
    void setStretchConfig(PxClothFabricPhaseType::Enum type, const PxClothStretchConfig& config) override
    {
        if (type <= PxClothFabricPhaseType::eINVALID || type >= PxClothFabricPhaseType::eCOUNT)
            return;
        m_StretchConfigs[type] = config;
        // Both phases share one set of links, so the softer setting decides: 0.8 and 0.5 give 0.5.
        m_Stretch->m_kLST = Unit(std::min(m_StretchConfigs[PxClothFabricPhaseType::eVERTICAL].stiffness,
                                          m_StretchConfigs[PxClothFabricPhaseType::eHORIZONTAL].stiffness));
        m_Bending->m_kLST = Unit(std::min(m_StretchConfigs[PxClothFabricPhaseType::eBENDING].stiffness,
                                          m_StretchConfigs[PxClothFabricPhaseType::eSHEARING].stiffness));
        // The links' solver values are derived from the material's stiffness and have to be worked
        // out again.
        m_Body->updateConstants();
        Wake();
    }
    void setTetherConfig(const PxClothTetherConfig& config) override
    {
        m_Tether = config;
        Wake();
    }
    PxClothTetherConfig getTetherConfig() const { return m_Tether; }
    void setActorFlag(PxActorFlag::Enum flag, bool value) override
    {
        m_ActorFlags = value ? (m_ActorFlags | flag) : (m_ActorFlags & ~PxU32(flag));
        Wake();
    }
    void setDampingCoefficient(const PxVec3& damping) override
    {
        // Bullet has a single damping number, so the three axes are averaged: 0.1, 0.2 and 0.3
        // give 0.2, held within 0 to 1.
        m_Body->m_cfg.kDP = Unit((damping.x + damping.y + damping.z) / 3);
    }
    void setInertiaScale(PxReal scale) override { m_InertiaScale = std::isfinite(scale) ? scale : 1; }
    void setFrictionCoefficient(PxReal friction) override { m_Friction = Unit(friction); }
    void setCollisionMassScale(PxReal scale) override { m_CollisionMassScale = scale; }
    void setClothFlag(PxClothFlag::Enum flag, bool value) override
    {
        m_ClothFlags = value ? (m_ClothFlags | flag) : (m_ClothFlags & ~PxU32(flag));
    }
    void setVirtualParticles(PxU32 numParticles, const PxU32* indices, PxU32 numWeights,
                             const PxVec3* weights) override
    {
        // Four numbers for each virtual particle: three corner indices and the index of its
        // weights. A null list clears them. The indices are checked when they are used, in
        // Collide.
        m_VirtualIndices.assign(indices, indices + (indices != nullptr ? numParticles * 4 : 0));
        m_VirtualWeights.assign(weights, weights + (weights != nullptr ? numWeights : 0));
    }
    void setSolverFrequency(PxReal frequency) override
    {
        // Step turns the frequency into a number of iterations, so it is kept at 1 or above.
        m_SolverFrequency = std::isfinite(frequency) && frequency >= 1 ? frequency : 1;
    }
    void setSleepLinearVelocity(PxReal velocity) override
    {
        m_SleepVelocity = std::isfinite(velocity) && velocity >= 0 ? velocity : 0;
    }

    // ---- particles, pose, constraints ----
    PxU32 getNbParticles() const override { return static_cast<PxU32>(m_Body->m_nodes.size()); }
    PxClothParticleData* lockParticleData() override
    {
        // Copies the state out; the caller works on the copy. Changing it has no effect on the
        // cloth, which is why unlock has nothing to do. The next lock overwrites the same storage.
        for (int i = 0; i < m_Body->m_nodes.size(); ++i)
        {
            const btSoftBody::Node& node = m_Body->m_nodes[i];
            m_Current[i] = PxClothParticle(ToPx(node.m_x), node.m_im);
            m_Previous[i] = PxClothParticle(ToPx(node.m_q), node.m_im);
        }
        m_Data.particles = m_Current.data();
        m_Data.previousParticles = m_Previous.data();
        return &m_Data;
    }
    void setParticles(const PxClothParticle* current, const PxClothParticle* previous) override
    {
        // Both arrays must hold one entry for each particle, as no length is passed. previous may
        // be null.
        if (current == nullptr)
            return;
        for (int i = 0; i < m_Body->m_nodes.size(); ++i)
        {
            btSoftBody::Node& node = m_Body->m_nodes[i];
            node.m_x = ToBt(current[i].pos);
            // The previous position is what speed and friction are measured from. Without one, the
            // particle starts at rest.
            node.m_q = previous != nullptr ? ToBt(previous[i].pos) : node.m_x;
            node.m_im = current[i].invWeight > 0 ? current[i].invWeight : 0;
            // The speed follows from the two positions and the length of the last step. Before the
            // first step that is 0 and no speed can be worked out.
            node.m_v = m_LastDt > 0 ? (node.m_x - node.m_q) / m_LastDt : btVector3(0, 0, 0);
        }
        m_Body->updateConstants();
        Wake();
    }
    void setGlobalPose(const PxTransform& pose) override
    {
        if (!pose.isFinite())
            return;
        // Both poses are set, so the next step sees no movement of the frame. The cloth is carried
        // along without any inertia.
        m_Pose = m_Target = ToBt(pose);
        Wake();
    }
    PxTransform getGlobalPose() const override { return ToPx(m_Pose); }
    void setTargetPose(const PxTransform& pose) override
    {
        if (!pose.isFinite())
            return;
        m_Target = ToBt(pose);
        // The frame moves in the next step. Setting the same target again does not keep a resting
        // cloth awake.
        if (!(m_Target == m_Pose))
            Wake();
    }
    // Takes the target at once, so the particles feel nothing of the move.
    void clearInterpolation() override { m_Pose = m_Target; }
    void setMotionConstraints(const PxClothParticleMotionConstraint* constraints) override
    {
        // One constraint for each particle, copied. A null pointer removes them all, because the
        // end is then computed with a length of 0.
        m_Motion.assign(constraints, constraints + (constraints != nullptr ? getNbParticles() : 0));
        Wake();
    }
    PxU32 getNbMotionConstraints() const override { return static_cast<PxU32>(m_Motion.size()); }
    void setSeparationConstraints(const PxClothParticleSeparationConstraint* constraints) override
    {
        m_Separation.assign(constraints, constraints + (constraints != nullptr ? getNbParticles() : 0));
        Wake();
    }
    PxU32 getNbSeparationConstraints() const override { return static_cast<PxU32>(m_Separation.size()); }
    void setCollisionSpheres(const PxClothCollisionSphere* spheres, PxU32 count) override
    {
        m_Spheres.assign(spheres, spheres + (spheres != nullptr ? count : 0));
        // Capsules are pairs of indices into the spheres, so they mean nothing once the spheres
        // change and have to be added again.
        m_Capsules.clear();
        Wake();
    }
    PxU32 getNbCollisionSpheres() const override { return static_cast<PxU32>(m_Spheres.size()); }
    void addCollisionCapsule(PxU32 first, PxU32 second) override
    {
        // Both indices must name present spheres, because the solver uses them unchecked.
        if (first >= m_Spheres.size() || second >= m_Spheres.size())
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxCloth::addCollisionCapsule: sphere index out of range");
            return;
        }
        m_Capsules.emplace_back(first, second);
        Wake();
    }
    PxU32 getNbCollisionCapsules() const override { return static_cast<PxU32>(m_Capsules.size()); }
    PxBounds3 getWorldBounds(PxReal inflation) const override
    {
        // Starts with an inverted box, which the first particle replaces on all sides.
        btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
        for (int i = 0; i < m_Body->m_nodes.size(); ++i)
        {
            const btVector3 p = m_Pose * m_Body->m_nodes[i].m_x;
            lo.setMin(p);
            hi.setMax(p);
        }
        // Without particles the box would stay inverted, so it shrinks to the cloth's origin.
        if (m_Body->m_nodes.size() == 0)
            lo = hi = m_Pose.getOrigin();
        // The inflation is a factor on the half size, not a margin: a half size of 2 with 1.1
        // becomes 2.2.
        const btVector3 centre = (lo + hi) * 0.5f, half = (hi - lo) * 0.5f * inflation;
        PxBounds3 bounds;
        bounds.minimum = ToPx(centre - half);
        bounds.maximum = ToPx(centre + half);
        return bounds;
    }
    bool isSleeping() const override { return m_StillSteps >= kStepsToSleep; }

    // One step of dt under the scene's gravity (on the step's thread).
    void Step(PxReal dt, const btVector3& gravity);

    SceneImpl* m_Scene = nullptr;

private:
    // So many steps in a row must be slow before the cloth counts as asleep, so one slow moment at
    // the top of a swing does not stop it.
    static constexpr int kStepsToSleep = 10;
    // Brings a setting into 0 to 1. NaN and infinity become 1.
    static btScalar Unit(PxReal v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 1.0f; }
    void Wake() { m_StillSteps = 0; }
    void MoveFrame();
    void ApplyTethers();
    void ApplyMotionConstraints();
    void ApplySeparationConstraints();
    btVector3 OutsideShapes(btVector3 x, btVector3& normal) const;
    btVector3 FirstSphereEntry(const btVector3& from, const btVector3& to) const;
    void Collide();

    struct ParticleData final : PxClothParticleData
    {
        void unlock() override {}
    } m_Data;

    ClothFabricImpl* m_Fabric;
    btSoftBodyWorldInfo m_WorldInfo;
    btSoftBody* m_Body = nullptr;
    btSoftBody::Material* m_Stretch = nullptr;
    btSoftBody::Material* m_Bending = nullptr;
    btTransform m_Pose, m_Target;
    PxClothStretchConfig m_StretchConfigs[PxClothFabricPhaseType::eCOUNT];
    PxClothTetherConfig m_Tether{0, 1};
    PxU32 m_ActorFlags = 0;
    PxU32 m_ClothFlags = 0;
    PxReal m_InertiaScale = 1;
    PxReal m_Friction = 0;
    PxReal m_CollisionMassScale = 0;
    PxReal m_SolverFrequency = 60;
    PxReal m_SleepVelocity = 0;
    // The length of the last solved step, 0 before the first. setParticles needs it to turn
    // positions into a speed.
    PxReal m_LastDt = 0;
    int m_StillSteps = 0;
    std::vector<PxU32> m_VirtualIndices;
    std::vector<PxVec3> m_VirtualWeights;
    std::vector<PxClothParticleMotionConstraint> m_Motion;
    std::vector<PxClothParticleSeparationConstraint> m_Separation;
    std::vector<PxClothCollisionSphere> m_Spheres;
    std::vector<std::pair<PxU32, PxU32>> m_Capsules;
    std::vector<PxClothParticle> m_Current, m_Previous;
};

// The frame moves to its target: a particle keeps inertiaScale of its world position and velocity
// (1: it lags behind the frame as a free body would; 0: it moves with the frame).
void ClothImpl::MoveFrame()
{
    if (m_Target == m_Pose)
        return;
    // Takes a position in the old frame to the same world position in the new one. Applied in
    // full, it leaves the particle where it was in the world.
    const btTransform toTarget = m_Target.inverse() * m_Pose;
    const btMatrix3x3 turn = toTarget.getBasis();
    const btScalar k = m_InertiaScale;
    for (int i = 0; i < m_Body->m_nodes.size(); ++i)
    {
        btSoftBody::Node& node = m_Body->m_nodes[i];
        // Fixed particles keep their place in the frame, so they follow it in full and pull the
        // rest along.
        if (node.m_im <= 0)
            continue;
        // Blends between moving with the frame and staying behind. If the frame goes 1 along x, a
        // particle at 0 would have to be at -1 to stay behind; a scale of 0.5 puts it at -0.5.
        node.m_x = node.m_x.lerp(toTarget * node.m_x, k);
        // Velocities are only turned, since a shift of the frame does not change a direction.
        node.m_v = node.m_v.lerp(turn * node.m_v, k);
    }
    m_Pose = m_Target;
}

void ClothImpl::ApplyTethers()
{
    if (m_Tether.stiffness <= 0)
        return;
    const btScalar stiffness = std::min(m_Tether.stiffness, 1.0f);
    for (int i = 0; i < m_Body->m_nodes.size(); ++i)
    {
        btSoftBody::Node& node = m_Body->m_nodes[i];
        const ClothFabricImpl::Tether& tether = m_Fabric->m_Tethers[i];
        // Fixed particles are not moved, and a particle tied to itself has no tether.
        if (node.m_im <= 0 || tether.anchor == static_cast<PxU32>(i))
            continue;
        const btVector3 anchor = m_Body->m_nodes[static_cast<int>(tether.anchor)].m_x;
        const btVector3 d = node.m_x - anchor;
        // The distance allowed is the rest distance times the stretch limit. With a limit of 1, a
        // distance of 1.2 and a stiffness of 0.5, the particle is moved 0.1 towards its anchor,
        // half of the excess. A slack tether does nothing.
        const btScalar length = d.length(), limit = tether.length * m_Tether.stretchLimit;
        if (length > limit && length > 0)
            node.m_x -= d * ((length - limit) / length * stiffness);
    }
}

// Motion constraints keep each particle inside its sphere (radius 0 or less: at its centre);
// separation constraints keep it outside.
template <class Constraint> void KeepParticles(btSoftBody& body, const std::vector<Constraint>& spheres, bool inside)
{
    for (size_t i = 0; i < spheres.size(); ++i)
    {
        // The i-th constraint belongs to the i-th particle, so the list must not be longer than
        // the particles. The setters copy exactly that many.
        btSoftBody::Node& node = body.m_nodes[static_cast<int>(i)];
        const btVector3 centre = ToBt(spheres[i].pos);
        const btScalar radius = spheres[i].radius;
        const btVector3 d = node.m_x - centre;
        const btScalar length2 = d.length2();
        // A particle exactly at the centre has no direction to be pushed in, so a separation
        // constraint leaves it there. Squares are compared so the root is taken only when the
        // particle has to move.
        if (inside && radius <= 0)
            node.m_x = centre;
        else if (radius > 0 && length2 > 0 && (inside ? length2 > radius * radius : length2 < radius * radius))
            node.m_x = centre + d * (radius / std::sqrt(length2));
    }
}

void ClothImpl::ApplyMotionConstraints()
{
    KeepParticles(*m_Body, m_Motion, true);
}

void ClothImpl::ApplySeparationConstraints()
{
    KeepParticles(*m_Body, m_Separation, false);
}

// The nearest point outside every collision sphere and capsule, taken one shape after the other;
// normal: the direction of the last push.
btVector3 ClothImpl::OutsideShapes(btVector3 x, btVector3& normal) const
{
    // Changes the point and the normal held by the enclosing function, so each shape starts from
    // where the last one left the point. A later push can move it back into an earlier shape.
    const auto pushOut = [&x, &normal](const btVector3& centre, btScalar radius)
    {
        const btVector3 d = x - centre;
        const btScalar length2 = d.length2();
        if (radius <= 0 || length2 >= radius * radius)
            return;
        // At the very centre any way out is as good as another, and up is taken. On return the
        // point lies on the surface.
        normal = length2 > 0 ? d / std::sqrt(length2) : btVector3(0, 1, 0);
        x = centre + normal * radius;
    };
    for (const PxClothCollisionSphere& s : m_Spheres)
        pushOut(ToBt(s.pos), s.radius);
    // After the spheres, the space between two of them, treated as a cone with round ends.
    for (const auto& [a, b] : m_Capsules)
    {
        const btVector3 p0 = ToBt(m_Spheres[a].pos), p1 = ToBt(m_Spheres[b].pos);
        const btVector3 axis = p1 - p0;
        const btScalar length2 = axis.length2();
        // How far along the axis the point is, from 0 to 1 and held within the ends. Two spheres
        // at one place give 0.
        const btScalar t = length2 > 0 ? std::clamp((x - p0).dot(axis) / length2, 0.0f, 1.0f) : 0.0f;
        // The radius goes from one sphere's to the other's: between radii 1 and 3, a quarter of
        // the way along it is 1.5.
        pushOut(p0 + axis * t, m_Spheres[a].radius + (m_Spheres[b].radius - m_Spheres[a].radius) * t);
    }
    return x;
}

// Swept contact: a particle that moved from outside a sphere into or through it in this step stops
// where its path first entered the sphere (capsules are tested at the end position only).
btVector3 ClothImpl::FirstSphereEntry(const btVector3& from, const btVector3& to) const
{
    const btVector3 d = to - from;
    // Solves a t^2 + 2 b t + c = 0 for the point where the path is one radius from the centre.
    // From -3 to 3 past a sphere of radius 1 at 0: a = 36, b = -18, c = 8 and the root is 6, so t
    // = 12 / 36 and the particle stops at -1.
    const btScalar a = d.length2();
    if (a <= 0)
        return to;
    // At 1 nothing was hit and the full path is taken. Each sphere met earlier lowers it, so the
    // first one on the way counts.
    btScalar first = 1;
    for (const PxClothCollisionSphere& s : m_Spheres)
    {
        const btVector3 f = from - ToBt(s.pos);
        const btScalar c = f.length2() - s.radius * s.radius;
        const btScalar b = f.dot(d);
        const btScalar disc = b * b - a * c;
        if (s.radius <= 0 || c <= 0 || b >= 0 || disc < 0) // starts inside, moves away, or misses
            continue;
        const btScalar t = (-b - std::sqrt(disc)) / a;
        if (t >= 0 && t < first)
            first = t;
    }
    return from + d * first;
}

// Pushes every free particle out of the spheres and capsules; friction takes that share of the
// particle's motion along the surface in this step. With virtual particles, each weighted point of a
// triangle is pushed out too, its correction shared by the triangle's free particles by weight, so
// that a shape smaller than the triangles does not slip between their particles.
void ClothImpl::Collide()
{
    // Capsules are built from spheres, so without spheres there is nothing to collide with.
    if (m_Spheres.empty())
        return;
    const bool swept = (m_ClothFlags & PxClothFlag::eSWEPT_CONTACT) != 0;
    for (int i = 0; i < m_Body->m_nodes.size(); ++i)
    {
        btSoftBody::Node& node = m_Body->m_nodes[i];
        if (node.m_im <= 0)
            continue;
        // Before the push: if the particle has shot through a sphere, its end position would show
        // nothing. It is brought back to the entry point first.
        if (swept)
            node.m_x = FirstSphereEntry(node.m_q, node.m_x);
        btVector3 normal(0, 0, 0);
        const btVector3 outside = OutsideShapes(node.m_x, normal);
        // Not inside any shape, so there is no contact and no friction.
        if (outside == node.m_x)
            continue;
        node.m_x = outside;
        // The motion since the start of the step, of which the part along the normal is taken off.
        // Friction then takes back its share of the rest; at 1 the particle does not slide.
        btVector3 moved = node.m_x - node.m_q;
        moved -= normal * moved.dot(normal);
        node.m_x -= moved * m_Friction;
    }
    const int nodes = m_Body->m_nodes.size();
    // Works in groups of four numbers, and an incomplete group at the end is left out.
    for (size_t v = 0; v + 3 < m_VirtualIndices.size(); v += 4)
    {
        const PxU32 w = m_VirtualIndices[v + 3];
        if (w >= m_VirtualWeights.size())
            continue;
        const btScalar weights[3] = {m_VirtualWeights[w].x, m_VirtualWeights[w].y, m_VirtualWeights[w].z};
        btSoftBody::Node* corners[3];
        bool valid = true;
        for (int k = 0; k < 3; ++k)
        {
            const PxU32 index = m_VirtualIndices[v + k];
            // Once one corner is out of range the flag stays false, and no pointer is taken for
            // the others.
            valid &= index < static_cast<PxU32>(nodes);
            corners[k] = valid ? &m_Body->m_nodes[static_cast<int>(index)] : nullptr;
        }
        if (!valid)
            continue;
        btVector3 point(0, 0, 0);
        btScalar share = 0;
        for (int k = 0; k < 3; ++k)
        {
            point += corners[k]->m_x * weights[k];
            // The sum of the squared weights of the corners that can move. It is the scale that
            // makes the shared move add up to the full correction.
            if (corners[k]->m_im > 0)
                share += weights[k] * weights[k];
        }
        btVector3 normal;
        const btVector3 correction = OutsideShapes(point, normal) - point;
        // If all three corners are fixed, nothing can move. No correction means the point is
        // outside already.
        if (share <= 0 || correction.isZero())
            continue;
        // The weighted point moves by exactly the correction. With weights 0.5, 0.25 and 0.25 the
        // share is 0.375, the corners move 4/3, 2/3 and 2/3 of it, and the weighted sum of these
        // is 1.
        for (int k = 0; k < 3; ++k)
            if (corners[k]->m_im > 0)
                corners[k]->m_x += correction * (weights[k] / share);
    }
}

void ClothImpl::Step(PxReal dt, const btVector3& gravity)
{
    // Runs even while the cloth sleeps, so its pose still follows the target.
    MoveFrame();
    if (isSleeping() || m_Body->m_nodes.size() == 0)
        return;
    // Particles are kept in the cloth's frame, so the world's gravity is turned into it. The
    // transpose of a rotation is its inverse.
    m_WorldInfo.m_gravity = (m_ActorFlags & PxActorFlag::eDISABLE_GRAVITY) != 0
                                ? btVector3(0, 0, 0)
                                : m_Pose.getBasis().transpose() * gravity;
    // Turns a frequency into iterations for this step: 240 a second at a step of 0.016 gives 3.84,
    // rounded up to 4. At least one is done.
    m_Body->m_cfg.piterations = std::max(1, static_cast<int>(std::ceil(m_SolverFrequency * dt)));
    // Bullet stores the present positions as the previous ones and moves the particles by their
    // speed. Solving the links comes next, then the kit's own constraints; the collision is last,
    // so its result stands.
    m_Body->predictMotion(dt);
    m_Body->solveConstraints();
    ApplyTethers();
    ApplyMotionConstraints();
    ApplySeparationConstraints();
    Collide();
    // The constraints above moved particles after the solver took their velocities: take them
    // again from the step's motion, damped as the solver damps them.
    const btScalar keep = (1 - m_Body->m_cfg.kDP) / dt;
    btScalar fastest2 = 0;
    for (int i = 0; i < m_Body->m_nodes.size(); ++i)
    {
        btSoftBody::Node& node = m_Body->m_nodes[i];
        node.m_v = node.m_im > 0 ? (node.m_x - node.m_q) * keep : btVector3(0, 0, 0);
        // The fastest particle decides about sleep, compared as squares to spare the root.
        fastest2 = std::max(fastest2, node.m_v.length2());
    }
    m_Body->integrateMotion();
    m_LastDt = dt;
    // A sleep velocity of 0 keeps the cloth awake for good. One step at or above the limit starts
    // the count again.
    if (m_SleepVelocity > 0 && fastest2 < m_SleepVelocity * m_SleepVelocity)
        m_StillSteps++;
    else
        m_StillSteps = 0;
}

void ClothImpl::release()
{
    // The scene keeps a pointer to the cloth and would step it after it was deleted.
    if (m_Scene != nullptr)
        m_Scene->removeActor(*this);
    delete this;
}

// Builds a fabric from a triangle mesh: copies the points, collects each edge once and works out
// the tethers. The caller owns the one reference it starts with. A bad descriptor or index gives
// null and an error report.
PxClothFabric* PxClothFabricCreateImpl(const PxClothMeshDesc& desc, bool useGeodesicTether)
{
    const bool sixteen = (desc.flags & PxMeshFlag::e16_BIT_INDICES) != 0;
    const PxU32 indexSize = sixteen ? 2 : 4;
    // Each stride must cover one whole element, three indices for a triangle. The masses are
    // optional and are checked only when given.
    if (desc.points.data == nullptr || desc.points.count == 0 || desc.points.stride < sizeof(PxVec3) ||
        desc.triangles.data == nullptr || desc.triangles.count == 0 || desc.triangles.stride < 3 * indexSize ||
        (desc.invMasses.data != nullptr && desc.invMasses.stride < sizeof(PxReal)))
    {
        KIT_ERROR(eINVALID_PARAMETER, "PxClothFabricCreate: invalid cloth mesh descriptor");
        return nullptr;
    }
    ClothFabricImpl* fabric = new ClothFabricImpl();
    const PxU32 n = desc.points.count;
    fabric->m_Rest.resize(n);
    // Without masses from the caller every particle is free, with an inverse mass of 1.
    fabric->m_InvMasses.assign(n, 1.0f);
    for (PxU32 i = 0; i < n; ++i)
    {
        PxVec3 p;
        std::memcpy(&p, static_cast<const char*>(desc.points.data) + size_t(i) * desc.points.stride, sizeof p);
        fabric->m_Rest[i] = ToBt(p);
        if (desc.invMasses.data != nullptr)
            std::memcpy(&fabric->m_InvMasses[i],
                        static_cast<const char*>(desc.invMasses.data) + size_t(i) * desc.invMasses.stride,
                        sizeof(PxReal));
    }
    std::vector<std::pair<PxU32, PxU32>> edges;
    for (PxU32 t = 0; t < desc.triangles.count; ++t)
    {
        const char* at = static_cast<const char*>(desc.triangles.data) + size_t(t) * desc.triangles.stride;
        PxU32 index[3];
        for (int k = 0; k < 3; ++k)
        {
            if (sixteen)
            {
                // Small indices are read through a 16-bit variable and widened, so the rest of the
                // function deals with one width.
                uint16_t v;
                std::memcpy(&v, at + 2 * k, 2);
                index[k] = v;
            }
            else
                std::memcpy(&index[k], at + 4 * k, 4);
            if (index[k] >= n)
            {
                KIT_ERROR(eINVALID_PARAMETER, "PxClothFabricCreate: triangle index out of range");
                // A plain delete, not Drop: the fabric has not been added to the live count yet,
                // and Drop would take it off.
                delete fabric;
                return nullptr;
            }
        }
        fabric->m_Triangles.insert(fabric->m_Triangles.end(), index, index + 3);
        for (int k = 0; k < 3; ++k)
        {
            // The smaller index comes first, so the edge shared by two triangles looks the same
            // from both. A triangle that names a point twice gives no edge for it.
            const PxU32 a = index[k], b = index[(k + 1) % 3];
            if (a != b)
                edges.emplace_back(std::min(a, b), std::max(a, b));
        }
    }
    // Equal edges become neighbours and all but one are removed. A square made of two triangles
    // lists 6 edges and keeps 5.
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    // A link between two fixed particles has nothing to move.
    for (const auto& e : edges)
        if (fabric->m_InvMasses[e.first] > 0 || fabric->m_InvMasses[e.second] > 0)
            fabric->m_Edges.push_back(e);
    // After the edges are in place, since geodesic tethers are measured along them.
    BuildTethers(*fabric, useGeodesicTether);
    s_LiveObjects++;
    return fabric;
}

// Builds the Bullet world and connects the kit's filters to it. The descriptor should have passed
// isValid, as createScene requires.
SceneImpl::SceneImpl(const PxSceneDesc& desc)
    : m_Callback(desc.simulationEventCallback),
      m_Shader(desc.filterShader != nullptr ? desc.filterShader : &PxDefaultSimulationFilterShader),
      m_Dispatcher(desc.cpuDispatcher), m_Flags(desc.flags)
{
    // Before the first world is made, so its first step already uses the kit's contact callbacks.
    InstallGlobals();
    // The shader's data is copied by bytes, so it must be plain data. Without any the shader gets
    // a null pointer and a size of 0.
    if (desc.filterShaderData != nullptr && desc.filterShaderDataSize > 0)
        m_ShaderData.assign(static_cast<const char*>(desc.filterShaderData),
                            static_cast<const char*>(desc.filterShaderData) + desc.filterShaderDataSize);
    m_Config = new btDefaultCollisionConfiguration();
    m_CollisionDispatcher = new btCollisionDispatcher(m_Config);
    m_Broadphase = new btDbvtBroadphase();
    m_Solver = new btSequentialImpulseConstraintSolver();
    m_World = new btDiscreteDynamicsWorld(m_CollisionDispatcher, m_Broadphase, m_Solver, m_Config);
    // The filter is a member of the scene, so the pointer holds as long as the world does.
    m_World->getPairCache()->setOverlapFilterCallback(&m_OverlapFilter);
    m_CollisionDispatcher->setNearCallback(&KitNearCallback);
    m_World->setGravity(ToBt(desc.gravity));
    m_World->getSolverInfo().m_restitutionVelocityThreshold = desc.bounceThresholdVelocity;
    // The step's task goes through this manager to the caller's dispatcher.
    m_TaskManager = new PxTaskManager(m_Dispatcher);
    m_StepTask.scene = this;
    s_LiveObjects++;
    s_LiveScenes++;
}

SceneImpl::~SceneImpl()
{
    // Waits for a step that is still running, because its thread uses everything deleted below.
    // This may still send that step's reports to the caller's callback.
    fetchResults(true, nullptr);
    // The scene does not own its actors. They are taken out one by one from the end and stay alive
    // without a scene; cloths are treated the same way.
    while (!m_Actors.empty())
        removeActor(*m_Actors.back()->m_Self, false);
    while (!m_Cloths.empty())
        removeActor(*m_Cloths.back());
    // The world goes first, as it uses the solver, the broadphase and the dispatcher. The rest
    // follows in reverse order of creation.
    delete m_World;
    delete m_Solver;
    delete m_Broadphase;
    delete m_CollisionDispatcher;
    delete m_Config;
    delete m_TaskManager;
    s_LiveObjects--;
    s_LiveScenes--;
}

void SceneImpl::release()
{
    delete this;
}

void SceneImpl::AddObject(btCollisionObject* object, bool dynamic)
{
    // Static actors and triggers join the static group, whose members do not look for each other.
    // Dynamic bodies are sorted into groups by Bullet itself.
    if (dynamic)
        m_World->addRigidBody(static_cast<btRigidBody*>(object));
    else
        m_World->addCollisionObject(object, btBroadphaseProxy::StaticFilter,
                                    btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
}

// Reports why an actor cannot be added now: it is in a scene already, or this scene is stepping.
bool SceneImpl::RefusesAdd(bool assigned) const
{
    // Asked before anything is changed, so a refused add leaves both the actor and the scene as
    // they were.
    if (assigned)
    {
        KIT_ERROR(eINVALID_PARAMETER,
                  "PxScene::addActor: Actor already assigned to a scene. Call will be ignored!");
        return true;
    }
    if (m_Simulating)
    {
        KIT_ERROR(eINVALID_OPERATION, "PxScene::addActor: not allowed while simulation is running.");
        return true;
    }
    return false;
}

void SceneImpl::addActor(PxRigidActor& actor)
{
    Called(testhooks::kAddActor);
    ActorImpl* impl = ImplOf(actor);
    if (RefusesAdd(impl->m_Scene != nullptr))
        return;
    // Done while the actor has no scene yet, so the rebuild touches no broadphase and the actor
    // does not have to enter the list of marked ones.
    impl->EnsureCompound();
    impl->m_Scene = this;
    // No step has begun since the body entered, so none of its pairs holds an algorithm yet.
    impl->m_ProxyStep = m_StepCount;
    if (impl->m_Dynamic)
    {
        // Static and kinematic objects are also collision objects with filter groups of static ones.
        btRigidBody* body = static_cast<btRigidBody*>(impl->m_Object);
        m_World->addRigidBody(body);
    }
    else
        AddObject(impl->m_Object, false);
    // The body may have been moved while it was outside, so the triggers are placed before their
    // bounds enter the broadphase.
    impl->PoseTriggers();
    for (ShapeImpl* s : impl->m_Shapes)
        if (s->m_TriggerObject != nullptr)
            AddObject(s->m_TriggerObject, false);
    // Keeps the actors sorted by creation, however late one is added. The order of work in a step
    // then does not depend on the order of adding.
    auto at = std::lower_bound(m_Actors.begin(), m_Actors.end(), impl,
                               [](ActorImpl* x, ActorImpl* y) { return x->m_Creation < y->m_Creation; });
    m_Actors.insert(at, impl);
    // Joints that were waiting for this actor may now have all their actors in one scene and are
    // marked for building.
    RebuildJoints(*impl);
}

void SceneImpl::addActor(PxCloth& cloth)
{
    ClothImpl& impl = static_cast<ClothImpl&>(cloth);
    if (RefusesAdd(impl.m_Scene != nullptr))
        return;
    // Cloths are kept in the order they were added, and are stepped in that order.
    impl.m_Scene = this;
    m_Cloths.push_back(&impl);
}

void SceneImpl::removeActor(PxCloth& cloth)
{
    ClothImpl& impl = static_cast<ClothImpl&>(cloth);
    // A cloth that is not in this scene is passed over without an error report.
    if (impl.m_Scene != this)
        return;
    if (m_Simulating)
    {
        KIT_ERROR(eINVALID_OPERATION, "PxScene::removeActor: not allowed while simulation is running.");
        return;
    }
    // Only the list and the pointer change. The cloth keeps its state and can be added again.
    m_Cloths.erase(std::find(m_Cloths.begin(), m_Cloths.end(), &impl));
    impl.m_Scene = nullptr;
}

PxU32 SceneImpl::getCloths(PxCloth** buffer, PxU32 bufferSize) const
{
    PxU32 n = 0;
    for (; n < bufferSize && n < m_Cloths.size(); ++n)
        buffer[n] = m_Cloths[n];
    return n;
}

void SceneImpl::ForgetShape(ShapeImpl* shape)
{
    // Creation numbers are not used again, so this frees room in the cache; after a change of
    // flags it also makes the shader decide anew.
    m_FilterCache.EraseShape(shape->m_Creation);
    // Lost touches waiting for the next fetch forget the shape too; with both sides gone nothing is
    // left to report.
    for (TouchRecord& waiting : m_RemovedTouches)
        for (ShapeImpl*& side : waiting.shapes)
            if (side == shape)
                side = nullptr;
    // Records that were waiting because of one side's removal lose their last shape here.
    m_RemovedTouches.erase(std::remove_if(m_RemovedTouches.begin(), m_RemovedTouches.end(),
                                          [](const TouchRecord& r)
                                          { return r.shapes[0] == nullptr && r.shapes[1] == nullptr; }),
                           m_RemovedTouches.end());
    size_t kept = 0;
    // Walks the live records and closes the gaps as it goes. The order by key is kept, which the
    // comparison in BuildReports needs. Records are swapped and not copied, so their storage is
    // used again.
    for (size_t i = 0; i < m_TouchingCount; ++i)
    {
        TouchRecord& rec = m_Touching[i];
        if (rec.shapes[0] == shape || rec.shapes[1] == shape)
        {
            // Reported lost at the next fetch; the removed side is null there.
            TouchRecord lost = rec;
            // The contact points belong to the last step and are not reported with a loss.
            lost.points.clear();
            if (lost.shapes[0] == shape)
                lost.shapes[0] = nullptr;
            else
                lost.shapes[1] = nullptr;
            m_RemovedTouches.push_back(std::move(lost));
        }
        else
        {
            if (kept != i)
                std::swap(m_Touching[kept], rec);
            ++kept;
        }
    }
    m_TouchingCount = kept;
}

void SceneImpl::removeActor(PxRigidActor& actor, bool)
{
    Called(testhooks::kRemoveActor);
    ActorImpl* impl = ImplOf(actor);
    if (impl->m_Scene != this)
    {
        KIT_ERROR(eINVALID_PARAMETER,
                  "PxScene::removeActor: Actor not assigned to scene. Call will be ignored!");
        return;
    }
    // Constraints leave first, while both bodies are still in the world.
    DetachJoints(*impl);
    for (ShapeImpl* s : impl->m_Shapes)
    {
        // Ends the touches of each shape before its object leaves, so the next fetch can report
        // them as lost with this side missing.
        ForgetShape(s);
        if (s->m_TriggerObject != nullptr)
            m_World->removeCollisionObject(s->m_TriggerObject);
    }
    if (impl->m_Dynamic)
        m_World->removeRigidBody(static_cast<btRigidBody*>(impl->m_Object));
    else
        m_World->removeCollisionObject(impl->m_Object);
    // The list stays sorted when an entry is taken out.
    m_Actors.erase(std::find(m_Actors.begin(), m_Actors.end(), impl));
    {
        // A marked actor leaves the list and stays marked: it is rebuilt when read or added again.
        std::lock_guard<std::mutex> lock(m_DirtyMutex);
        m_DirtyActors.erase(std::remove(m_DirtyActors.begin(), m_DirtyActors.end(), impl),
                            m_DirtyActors.end());
        m_DirtyCount.store(m_DirtyActors.size(), std::memory_order_release);
    }
    impl->m_Scene = nullptr;
    // After the scene has been cleared, so the joints find no scene for this actor and drop off
    // the pending list too.
    RebuildJoints(*impl);
}

void SceneImpl::resetFiltering(PxRigidActor& actor)
{
    Called(testhooks::kResetFiltering);
    ActorImpl* impl = ImplOf(actor);
    if (impl->m_Scene != this)
    {
        KIT_ERROR(eINVALID_PARAMETER, "PxScene::resetFiltering: Actor not assigned to scene.");
        return;
    }
    // Only the cached decisions go. The shader is asked again the next time a pair of these shapes
    // is dispatched.
    for (ShapeImpl* s : impl->m_Shapes)
        m_FilterCache.EraseShape(s->m_Creation);
    // The compound child-pair callback runs every step for overlapping children, so a forgotten
    // result is decided anew at the next step without touching the broadphase pairs.
    btCollisionObject* object = impl->m_Object;
    // A body at rest is woken, so its pairs are looked at again in the next step.
    if (impl->m_Dynamic)
        static_cast<btRigidBody*>(object)->activate(true);
}

void SceneImpl::getSimulationStatistics(PxSimulationStatistics& stats) const
{
    // Counted at the moment of the call by walking the actors. Kinematic bodies are among the
    // dynamic ones but have their own count of active ones.
    stats = PxSimulationStatistics();
    for (ActorImpl* a : m_Actors)
    {
        if (!a->m_Dynamic)
            stats.nbStaticBodies++;
        else
        {
            stats.nbDynamicBodies++;
            bool active = static_cast<btRigidBody*>(a->m_Object)->isActive();
            if (a->IsKinematic())
                stats.nbActiveKinematicBodies += active ? 1 : 0;
            else
                stats.nbActiveDynamicBodies += active ? 1 : 0;
        }
    }
}

void SceneImpl::simulate(PxReal dt, PxBaseTask* completion, void*, PxU32, bool)
{
    Called(testhooks::kSimulate);
    // A refused call changes nothing, and the completion task gets no reference from it.
    if (!std::isfinite(dt) || dt <= 0)
    {
        KIT_ERROR(eINVALID_PARAMETER, "PxScene::simulate: The elapsed time must be positive!");
        return;
    }
    if (m_Simulating)
    {
        KIT_ERROR(eINVALID_OPERATION,
                  "PxScene::simulate: Simulation is still processing last simulate call.");
        return;
    }
    // Compounds come first, so the bodies have their final shapes when the joints are built and
    // the step begins.
    FlushCompounds();
    FlushJoints();
    // Raised after the joints are built. Those constraints carry the old number, and that is how
    // BuildNow later sees that a step has used them.
    ++m_StepCount;
    // Before the step, on the calling thread: damping, kinematic targets, solver counts, triggers.
    PxU32 iterations = 1;
    for (ActorImpl* a : m_Actors)
    {
        if (!a->m_Dynamic)
            continue;
        btRigidBody* body = static_cast<btRigidBody*>(a->m_Object);
        // Taken before damping and other changes, as contact reports give the speed from before
        // the step.
        a->m_StepStartVelocity = ToPx(body->getLinearVelocity());
        if (a->IsKinematic())
        {
            if (a->m_HasTarget)
            {
                body->getMotionState();
                // Only the world pose is set, not the interpolation pose. Bullet works out the
                // kinematic body's velocity from the difference, and that lets it push and carry
                // other bodies.
                body->setWorldTransform(a->BodyPoseOf(ToBt(a->m_Target)));
                a->m_HasTarget = false;
            }
        }
        else
        {
            // v / 1 is v: bodies without damping keep their velocities untouched.
            if (a->m_LinearDamping != 0)
                body->setLinearVelocity(body->getLinearVelocity() / (1 + dt * a->m_LinearDamping));
            // Dividing instead of subtracting keeps large damping from turning the velocity round:
            // a speed of 10 with damping 0.5 and a step of 0.02 becomes 10 / 1.01, about 9.9.
            if (a->m_AngularDamping != 0)
                body->setAngularVelocity(body->getAngularVelocity() / (1 + dt * a->m_AngularDamping));
            const PxVec3 alpha = a->m_AngularAcceleration;
            if (alpha.x != 0 || alpha.y != 0 || alpha.z != 0)
            {
                // The acceleration acts for this step and is then used up.
                body->setAngularVelocity(body->getAngularVelocity() + ToBt(alpha) * dt);
                a->m_AngularAcceleration = PxVec3(0, 0, 0);
            }
            // Bullet has one iteration count for the whole world, so the most demanding body sets
            // it. Kinematic bodies are not asked.
            iterations = std::max(iterations, a->m_PositionIters);
        }
        // The body may just have been moved to its target, and its triggers have to go with it
        // before the step.
        a->PoseTriggers();
    }
    m_World->getSolverInfo().m_numIterations = static_cast<int>(iterations);
    // After the velocities have been changed, so free-spin drives judge the speed the step will
    // start with.
    for (JointImpl* j : m_Joints)
        j->PreStep();
    m_Dt = dt;
    m_Completion = completion;
    // The step holds a reference of the completion task until it has ended, so the caller's own
    // removeReference does not start it early.
    if (completion != nullptr)
        static_cast<PxLightCpuTask*>(completion)->addReference();
    // Set before the task is handed over, for the step may run at once.
    m_Simulating = true;
    {
        std::lock_guard<std::mutex> lock(m_StepMutex);
        m_StepFinished = false;
    }
    // This gives the task one reference and no follower. Dropping that reference in the next line
    // is what submits it.
    m_StepTask.setContinuation(*m_TaskManager, nullptr);
    m_StepTask.removeReference();
}

void SceneImpl::Step()
{
    // With a maximum of 0 substeps Bullet does exactly one step of the full length, without
    // splitting or interpolating.
    m_World->stepSimulation(m_Dt, 0, m_Dt);
    const btVector3 gravity = m_World->getGravity();
    // The cloths come after the rigid bodies and are independent of them, as they only know their
    // own collision shapes.
    for (ClothImpl* cloth : m_Cloths)
        cloth->Step(m_Dt, gravity);
    // Copied now, because once the end is signalled the caller may fetch and simulate again, which
    // overwrites the member.
    PxBaseTask* completion = m_Completion;
    {
        // Set under the mutex that the waiting thread holds while it checks, so the signal cannot
        // fall between its check and its wait.
        std::lock_guard<std::mutex> lock(m_StepMutex);
        m_StepFinished = true;
    }
    m_StepDone.notify_all();
    // Dropping the step's reference starts the completion task once the caller has dropped its own.
    if (completion != nullptr)
        static_cast<PxLightCpuTask*>(completion)->removeReference();
}

bool SceneImpl::fetchResults(bool block, PxU32* errorState)
{
    // Always 0: a step has no error to report here.
    if (errorState != nullptr)
        *errorState = 0;
    if (!m_Simulating)
        return false;
    Called(testhooks::kFetchResults);
    {
        std::unique_lock<std::mutex> lock(m_StepMutex);
        // Without blocking, an unfinished step answers false and can be asked for again. Nothing
        // has been changed.
        if (!block && !m_StepFinished)
            return false;
        // The condition is checked before waiting and after each wake, so a step that ended
        // earlier does not hang the caller and a chance wake does no harm.
        m_StepDone.wait(lock, [this] { return m_StepFinished; });
    }
    m_Simulating = false;
    // One new version serves every actor of the scene, static ones included. It differs from all
    // versions given out before.
    const uint64_t stepped = NextPoseVersion();
    for (ActorImpl* a : m_Actors)
    {
        a->m_PoseVersion = stepped;
        // The step has moved the bodies, but not the trigger objects.
        a->PoseTriggers();
    }
    m_Broken.clear();
    for (JointImpl* j : m_Joints)
        if (j->MeasureAndTestBreak())
            m_Broken.push_back(PxConstraintInfo{j->m_Self->getConstraint(), j->m_Self, j->m_Type});
    // Breaks are reported first, then contacts, then triggers. Without a callback the joints still
    // break.
    if (!m_Broken.empty() && m_Callback != nullptr)
        m_Callback->onConstraintBreak(m_Broken.data(), static_cast<PxU32>(m_Broken.size()));
    BuildReports();
    return true;
}

// ---- scene queries ----
bool SceneImpl::raycast(const PxVec3& origin, const PxVec3& unitDir, PxReal distance,
                        PxRaycastCallback& hitCall, PxHitFlags hitFlags, const PxQueryFilterData& filterData,
                        PxQueryFilterCallback* filterCall) const
{
    // Shapes may have changed since the last step, and the query has to see them as they are now.
    FlushCompounds();
    HitGatherer<PxRaycastHit> gatherer(hitCall, filterData, filterCall);
    // Non-finite input would poison the broadphase's tree walk: no hit.
    if (!QueryInputsFinite(origin, unitDir, distance) || !(distance > 0))
        return gatherer.Finish();
    // Bullet's tree walk needs a finite end point: the longest ray stays within the float range.
    const PxReal length = std::min(distance, 1e18f);
    const btVector3 from = ToBt(origin);
    const btVector3 dir = ToBt(unitDir);
    // The direction is taken to have unit length; hit distances are worked out from that length
    // too.
    const btVector3 to = from + dir * length;
    KitRayCallback callback(gatherer, from, dir, length, hitFlags);
    m_World->rayTest(from, to, callback);
    return gatherer.Finish();
}

bool SceneImpl::overlap(const PxGeometry& geometry, const PxTransform& pose, PxOverlapCallback& hitCall,
                        const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall) const
{
    FlushCompounds();
    HitGatherer<PxOverlapHit> gatherer(hitCall, filterData, filterCall);
    // The result is finished in the same way as a query without hits, so the caller's callback is
    // left in a defined state.
    if (!pose.isFinite())
        return gatherer.Finish();
    // Declared before the query object that points at its shape, so it is destroyed after it.
    TempShape temp;
    btConvexShape* shape = temp.Build(geometry);
    if (shape == nullptr)
        return gatherer.Finish();
    btCollisionObject query;
    query.setCollisionShape(shape);
    query.setWorldTransform(ToBt(pose));
    // A new number for each query. Shapes met by earlier queries carry older ones and count as not
    // met.
    KitContactCallback callback(gatherer, &query, ++m_QueryStamp);
    m_World->contactTest(&query, callback);
    return gatherer.Finish();
}

bool SceneImpl::sweep(const PxGeometry& geometry, const PxTransform& pose, const PxVec3& unitDir,
                      PxReal distance, PxSweepCallback& hitCall, PxHitFlags hitFlags,
                      const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall, const void*,
                      PxReal) const
{
    FlushCompounds();
    HitGatherer<PxSweepHit> gatherer(hitCall, filterData, filterCall);
    if (!pose.isFinite() || !QueryInputsFinite(pose.p, unitDir, distance) || !(distance > 0))
        return gatherer.Finish();
    TempShape temp;
    btConvexShape* shape = temp.Build(geometry);
    if (shape == nullptr)
        return gatherer.Finish();
    // Cut in the same way as a ray, so an infinite distance still gives a usable end point.
    const PxReal length = std::min(distance, 1e18f);
    const btTransform from = ToBt(pose);
    btTransform to = from;
    // The shape moves without turning: both ends have the same rotation.
    to.setOrigin(from.getOrigin() + ToBt(unitDir) * length);
    KitSweepCallback callback(gatherer, length, hitFlags);
    m_World->convexSweepTest(shape, from, to, callback, 0);
    return gatherer.Finish();
}

void SceneImpl::BuildReports()
{
    // One record per run of points of one shape pair; child manifolds of a pair merge below.
    m_NowCount = 0;
    // Finds the kit's shape for one side of a contact point. A compound gives its child by index,
    // and an index outside its children falls back to the first.
    auto child = [](const btCollisionShape* shape, int index) -> ShapeImpl*
    {
        if (!shape->isCompound())
            return static_cast<ShapeImpl*>(shape->getUserPointer());
        const btCompoundShape* c = static_cast<const btCompoundShape*>(shape);
        if (c->getNumChildShapes() == 0)
            return nullptr;
        if (index < 0 || index >= c->getNumChildShapes())
            index = 0;
        return static_cast<ShapeImpl*>(c->getChildShape(index)->getUserPointer());
    };
    int manifolds = m_CollisionDispatcher->getNumManifolds();
    for (int i = 0; i < manifolds; ++i)
    {
        btPersistentManifold* m = m_CollisionDispatcher->getManifoldByIndexInternal(i);
        // Objects without a link were not made by the kit.
        if (m->getBody0()->getUserPointer() == nullptr || m->getBody1()->getUserPointer() == nullptr)
            continue;
        const btCollisionShape* c0 = m->getBody0()->getCollisionShape();
        const btCollisionShape* c1 = m->getBody1()->getCollisionShape();
        TouchRecord* rec = nullptr;
        for (int p = 0; p < m->getNumContacts(); ++p)
        {
            const btManifoldPoint& pt = m->getContactPoint(p);
            ShapeImpl* s0 = child(c0, pt.m_index0);
            ShapeImpl* s1 = child(c1, pt.m_index1);
            if (s0 == nullptr || s1 == nullptr)
                continue;
            // Bullet keeps points of shapes that are only near each other. With offsets of 0.02 a
            // gap of 0.015 counts as touching and one of 0.03 does not.
            if (pt.getDistance() > std::max(s0->m_ContactOffset, s1->m_ContactOffset))
                continue;
            // Bullet's order of the two sides is not stable, so the older shape is put first.
            // Points and normals are turned round below to match.
            bool swapped = s0->m_Creation > s1->m_Creation;
            ShapeImpl* a = swapped ? s1 : s0;
            ShapeImpl* b = swapped ? s0 : s1;
            PairKey key(a->m_Creation, b->m_Creation);
            // Points of one manifold can belong to several pairs of child shapes. A new record
            // starts when the pair changes, and duplicates are merged later.
            if (rec == nullptr || rec->key != key)
            {
                if (m_NowCount == m_Now.size())
                    m_Now.emplace_back();
                rec = &m_Now[m_NowCount++];
                rec->key = key;
                rec->shapes[0] = a;
                rec->shapes[1] = b;
                rec->trigger = a->IsTrigger() || b->IsTrigger();
                // Usually from the cache, since the pair was filtered when it was allowed to
                // collide.
                rec->flags = Filter(a, b).pairFlags;
                rec->points.clear();
            }
            // For triggers it is enough to know that they touch.
            if (rec->trigger)
                continue;
            PxContactPairPoint out;
            out.position = ToPx(swapped ? pt.getPositionWorldOnB() : pt.getPositionWorldOnA());
            // The normal points from the second shape to the first.
            btVector3 n = swapped ? -pt.m_normalWorldOnB : pt.m_normalWorldOnB;
            out.normal = ToPx(n);
            out.separation = pt.getDistance();
            // The solver's impulse as a vector along the reported normal. A point that needed no
            // push gives zero.
            out.impulse = ToPx(n * pt.getAppliedImpulse());
            rec->points.push_back(out);
        }
    }
    // Sorted by key (ties in manifold order, so merged points keep it), then runs of one key merged.
    // The order is found on indices and the records are swapped into m_Sorted once, keeping the
    // storage of both vectors for the next step.
    m_Order.resize(m_NowCount);
    // Indices are sorted instead of records because each record carries a vector of points.
    for (size_t i = 0; i < m_NowCount; ++i)
        m_Order[i] = static_cast<uint32_t>(i);
    std::sort(m_Order.begin(), m_Order.end(),
              [this](uint32_t x, uint32_t y)
              { return m_Now[x].key < m_Now[y].key || (m_Now[x].key == m_Now[y].key && x < y); });
    if (m_Sorted.size() < m_NowCount)
        m_Sorted.resize(m_NowCount);
    size_t merged = 0;
    for (uint32_t index : m_Order)
    {
        TouchRecord& rec = m_Now[index];
        // The same pair again from another manifold or run: its points are added to the record
        // already there.
        if (merged > 0 && m_Sorted[merged - 1].key == rec.key)
        {
            std::vector<PxContactPairPoint>& into = m_Sorted[merged - 1].points;
            into.insert(into.end(), rec.points.begin(), rec.points.end());
            continue;
        }
        // Swapping leaves an old record in m_Now whose storage serves again in a later step.
        std::swap(m_Sorted[merged], rec);
        ++merged;
    }
    m_Now.swap(m_Sorted);
    m_NowCount = merged;

    // The touching pairs are kept up to date even when nobody listens, so a callback set later
    // does not see old touches as new. Losses that were waiting are dropped.
    if (m_Callback == nullptr)
    {
        m_Touching.swap(m_Now);
        std::swap(m_TouchingCount, m_NowCount);
        m_RemovedTouches.clear();
        return;
    }
    std::vector<PxTriggerPair> triggers;
    // Turns one touch into one event. Contacts are sent at once, while triggers are gathered and
    // sent together at the end.
    auto report = [&](const TouchRecord& rec, PxPairFlag::Enum event, PxU16 removedFlags)
    {
        if (rec.trigger)
        {
            ShapeImpl* t =
                (rec.shapes[0] != nullptr && rec.shapes[0]->IsTrigger()) ? rec.shapes[0] : rec.shapes[1];
            ShapeImpl* o = (t == rec.shapes[0]) ? rec.shapes[1] : rec.shapes[0];
            // Triggers report only the beginning and the end of a touch.
            if (event == PxPairFlag::eNOTIFY_TOUCH_PERSISTS)
                return;
            PxTriggerPair tp;
            tp.triggerShape = t;
            tp.triggerActor = t != nullptr ? t->m_Actor->m_Self : nullptr;
            tp.otherShape = o;
            tp.otherActor = o != nullptr ? o->m_Actor->m_Self : nullptr;
            tp.status = event;
            tp.flags = static_cast<PxU8>((t == nullptr ? PxTriggerPairFlag::eREMOVED_SHAPE_TRIGGER : 0) |
                                         (o == nullptr ? PxTriggerPairFlag::eREMOVED_SHAPE_OTHER : 0));
            triggers.push_back(tp);
            return;
        }
        // A contact event is sent only if the filter shader asked for it when the pair was
        // filtered.
        if ((rec.flags & event) == 0)
            return;
        PxContactPairHeader header;
        header.actors[0] = rec.shapes[0] != nullptr ? rec.shapes[0]->m_Actor->m_Self : nullptr;
        header.actors[1] = rec.shapes[1] != nullptr ? rec.shapes[1]->m_Actor->m_Self : nullptr;
        // The velocity from before the step, for each side that still exists.
        for (int side = 0; side < 2; ++side)
            if (rec.shapes[side] != nullptr)
                header.preSolverVelocity[side] = rec.shapes[side]->m_Actor->m_StepStartVelocity;
        PxContactPair pair;
        pair.shapes[0] = rec.shapes[0];
        pair.shapes[1] = rec.shapes[1];
        pair.events = event;
        pair.flags = removedFlags;
        if (rec.flags & PxPairFlag::eNOTIFY_CONTACT_POINTS)
        {
            // Points at the record's own storage, so the callback may use the points only until it
            // returns.
            pair.points = rec.points.data();
            pair.contactCount = static_cast<PxU32>(rec.points.size());
        }
        m_Callback->onContact(header, &pair, 1);
    };

    // These touches were ended by removing a shape or its actor between two fetches. They come
    // first, with a flag for each side that is gone.
    for (const TouchRecord& rec : m_RemovedTouches)
        report(rec, PxPairFlag::eNOTIFY_TOUCH_LOST,
               static_cast<PxU16>((rec.shapes[0] == nullptr ? PxContactPairFlag::eREMOVED_SHAPE_0 : 0) |
                                  (rec.shapes[1] == nullptr ? PxContactPairFlag::eREMOVED_SHAPE_1 : 0)));
    m_RemovedTouches.clear();
    // Lost: touching before, not now. Found and persists: touching now. Both in key order.
    size_t j = 0;
    // Both lists are sorted by key, so one walk through them is enough. With 1-2 and 1-3 touching
    // before and 1-3 and 2-4 touching now, this loop reports 1-2 as lost.
    for (size_t i = 0; i < m_TouchingCount; ++i)
    {
        while (j < m_NowCount && m_Now[j].key < m_Touching[i].key)
            ++j;
        if (j == m_NowCount || m_Now[j].key != m_Touching[i].key)
            report(m_Touching[i], PxPairFlag::eNOTIFY_TOUCH_LOST, 0);
    }
    j = 0;
    for (size_t i = 0; i < m_NowCount; ++i)
    {
        while (j < m_TouchingCount && m_Touching[j].key < m_Now[i].key)
            ++j;
        // In the same example 1-3 was there before and persists, and 2-4 is found.
        const bool before = j < m_TouchingCount && m_Touching[j].key == m_Now[i].key;
        report(m_Now[i], before ? PxPairFlag::eNOTIFY_TOUCH_PERSISTS : PxPairFlag::eNOTIFY_TOUCH_FOUND, 0);
    }
    // The present touches become the previous ones for the next fetch. The old list goes back to
    // m_Now for its storage.
    m_Touching.swap(m_Now);
    std::swap(m_TouchingCount, m_NowCount);
    // One call with all trigger events of this fetch, and none when there were none.
    if (!triggers.empty())
        m_Callback->onTrigger(triggers.data(), static_cast<PxU32>(triggers.size()));
}

// ---- physics ----
class PhysicsImpl;
// Null until PxCreateBasePhysics has succeeded. Its being set is what stops a second object from
// being made.
PhysicsImpl* s_Physics = nullptr;

// The factory for scenes, actors, materials, meshes and cloths. It checks the input, reports what
// is wrong and returns null, so the constructors behind it can rely on usable values. It keeps no
// list of what it makes, apart from the materials in s_Materials.
class PhysicsImpl final : public PxPhysics
{
public:
    explicit PhysicsImpl(const PxTolerancesScale& scale) : m_Scale(scale) {}
    PxScene* createScene(const PxSceneDesc& desc) override
    {
        // Counted first, then checked: a test that asks for a failure gets null here without an
        // error report.
        if (!Called(testhooks::kCreateScene))
            return nullptr;
        if (!desc.isValid())
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxPhysics::createScene: desc.isValid() is false!");
            return nullptr;
        }
        return new SceneImpl(desc);
    }
    PxU32 getNbScenes() const override { return s_LiveScenes; }
    PxMaterial* createMaterial(PxReal s, PxReal d, PxReal r) override
    {
        if (!Called(testhooks::kCreateMaterial))
            return nullptr;
        // Restitution above 1 would add energy at each bounce and is refused. The finite tests are
        // needed as NaN passes the comparisons.
        if (!std::isfinite(s) || !std::isfinite(d) || !std::isfinite(r) || s < 0 || d < 0 || r < 0 || r > 1)
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxPhysics::createMaterial: invalid material values");
            return nullptr;
        }
        std::lock_guard<std::mutex> lock(s_MaterialMutex);
        // The size is read under the same lock as the insert below, so the limit holds with
        // several threads creating materials.
        if (s_Materials.size() >= kMaxMaterials)
            return nullptr;
        MaterialImpl* m = new MaterialImpl(s, d, r);
        s_Materials.emplace(m->m_Creation, m);
        // Raised here and not in the constructor, and lowered in MaterialImpl::release.
        s_LiveObjects++;
        return m;
    }
    PxU32 getNbMaterials() const override
    {
        std::lock_guard<std::mutex> lock(s_MaterialMutex);
        return static_cast<PxU32>(s_Materials.size());
    }
    PxU32 getMaterials(PxMaterial** buffer, PxU32 size) const override
    {
        std::lock_guard<std::mutex> lock(s_MaterialMutex);
        PxU32 n = 0;
        // Copies at most size entries, oldest first. The number copied is returned, so a short
        // buffer gives a partial list without an error.
        for (auto it = s_Materials.begin(); it != s_Materials.end() && n < size; ++it)
            buffer[n++] = it->second;
        return n;
    }
    PxRigidStatic* createRigidStatic(const PxTransform& pose) override
    {
        if (!pose.isFinite())
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxPhysics::createRigidStatic: invalid transform");
            return nullptr;
        }
        return new RigidStaticImpl(pose);
    }
    PxRigidDynamic* createRigidDynamic(const PxTransform& pose) override
    {
        if (!pose.isFinite())
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxPhysics::createRigidDynamic: invalid transform");
            return nullptr;
        }
        // The failure point lies behind the check of the pose, so tests that ask for a failure
        // have to pass a valid one.
        if (!Called(testhooks::kCreateRigidDynamic))
            return nullptr;
        return new RigidDynamicImpl(pose);
    }
    const PxTolerancesScale& getTolerancesScale() const override { return m_Scale; }
    PxVisualDebuggerConnectionManager* getPvdConnectionManager() override { return nullptr; }
    PxConvexMesh* createConvexMesh(PxInputStream& stream) override
    {
        std::vector<PxVec3> vertices;
        std::vector<PxU32> triangles;
        // The triangle list is there because the reader wants one; for a convex mesh it stays
        // empty.
        if (!ReadCooked(stream, kCookedConvex, vertices, triangles))
        {
            KIT_ERROR(eINVALID_PARAMETER,
                      "PxPhysics::createConvexMesh: the cooked data is not a valid convex mesh");
            return nullptr;
        }
        return new ConvexMeshImpl(std::move(vertices));
    }
    PxTriangleMesh* createTriangleMesh(PxInputStream& stream) override
    {
        std::vector<PxVec3> vertices;
        std::vector<PxU32> triangles;
        // A mesh that fails any check is dropped whole, and the error is the same whatever was
        // wrong with the data.
        if (!ReadCooked(stream, kCookedTriangles, vertices, triangles))
        {
            KIT_ERROR(eINVALID_PARAMETER,
                      "PxPhysics::createTriangleMesh: the cooked data is not a valid triangle mesh");
            return nullptr;
        }
        return new TriangleMeshImpl(std::move(vertices), std::move(triangles));
    }
    PxHeightField* createHeightField(const PxHeightFieldDesc& desc) override
    {
        // Two rows and two columns are the fewest that span a cell. The stride must cover a whole
        // sample, as each is copied in full.
        if (desc.nbRows < 2 || desc.nbColumns < 2 || desc.samples == nullptr ||
            desc.sampleStride < sizeof(PxHeightFieldSample))
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxPhysics::createHeightField: invalid height field descriptor");
            return nullptr;
        }
        // Widened before multiplying, so large grids do not wrap in 32 bits.
        std::vector<PxI16> heights(size_t(desc.nbRows) * desc.nbColumns);
        for (size_t i = 0; i < heights.size(); ++i)
        {
            PxHeightFieldSample sample;
            std::memcpy(&sample, static_cast<const char*>(desc.samples) + i * desc.sampleStride, sizeof sample);
            heights[i] = sample.height;
        }
        return new HeightFieldImpl(desc.nbRows, desc.nbColumns, std::move(heights));
    }
    PxCloth* createCloth(const PxTransform& pose, PxClothFabric& fabric, const PxClothParticle* particles,
                         PxClothFlags) override
    {
        // particles must hold one entry for each particle of the fabric, because the cloth reads
        // that many.
        if (!pose.isFinite() || particles == nullptr)
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxPhysics::createCloth: invalid pose or particles");
            return nullptr;
        }
        return new ClothImpl(pose, static_cast<ClothFabricImpl&>(fabric), particles);
    }
    void release() override
    {
        // Cleared before the object is deleted, which also allows the next PxCreateBasePhysics.
        s_Physics = nullptr;
        delete this;
    }
    PxTolerancesScale m_Scale;
};

// Turns meshes into the bytes that ReadCooked accepts. Bad input gives false, and since writing is
// the last step, nothing has been written in that case.
class CookingImpl final : public PxCooking
{
public:
    explicit CookingImpl(const PxCookingParams& params) : m_Params(params) {}
    void release() override { delete this; }
    const PxCookingParams& getParams() const override { return m_Params; }
    void setParams(const PxCookingParams& params) override { m_Params = params; }
    bool cookConvexMesh(const PxConvexMeshDesc& desc, PxOutputStream& stream) override
    {
        std::vector<PxVec3> points, hull;
        if (!ReadPoints(desc.points, points))
            return false;
        // The limit is held within 8 to 256: a request for 4 becomes 8 and one for 1000 becomes
        // 256.
        const PxU32 limit = std::clamp<PxU32>(desc.vertexLimit, 8, kMaxHullVertices);
        if (!HullVertices(points, limit, hull))
            return false;
        // Only the hull is stored. The empty list makes the triangle count 0, which the reader
        // demands for this kind.
        WriteCooked(stream, kCookedConvex, hull, {});
        return true;
    }
    bool cookTriangleMesh(const PxTriangleMeshDesc& desc, PxOutputStream& stream) override
    {
        std::vector<PxVec3> points;
        if (!ReadPoints(desc.points, points) || desc.triangles.data == nullptr || desc.triangles.count == 0)
            return false;
        const bool small = (desc.flags & PxMeshFlag::e16_BIT_INDICES) != 0;
        // The bytes of one index. The stride has to cover three of them.
        const PxU32 width = small ? 2 : 4;
        if (desc.triangles.stride < 3 * width)
            return false;
        std::vector<PxU32> triangles(size_t(desc.triangles.count) * 3);
        const char* base = static_cast<const char*>(desc.triangles.data);
        for (PxU32 t = 0; t < desc.triangles.count; ++t)
            for (int k = 0; k < 3; ++k)
            {
                // Triangle t starts t strides into the block, and its corner k lies k indices
                // further.
                const char* at = base + size_t(t) * desc.triangles.stride + k * width;
                PxU32 index = 0;
                if (small)
                {
                    PxU16 i16;
                    std::memcpy(&i16, at, 2);
                    index = i16;
                }
                else
                    std::memcpy(&index, at, 4);
                // Caught here as well as on reading, so a mesh that could not be loaded is not
                // written.
                if (index >= points.size())
                    return false;
                triangles[size_t(t) * 3 + k] = index;
            }
        // A mirrored mesh keeps its faces outward by reversing every triangle's winding.
        if (desc.flags & PxMeshFlag::eFLIPNORMALS)
            for (size_t t = 0; t < triangles.size(); t += 3)
                std::swap(triangles[t + 1], triangles[t + 2]);
        // The points are written as given, without merging equal ones, so the indices stay valid.
        WriteCooked(stream, kCookedTriangles, points, triangles);
        return true;
    }
    PxCookingParams m_Params;
};

class ControllerManagerImpl final : public PxControllerManager
{
public:
    void release() override { delete this; }
};
} // namespace

// ---- public functions ----
bool PxVec3::isFinite() const
{
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
}
bool PxQuat::isFinite() const
{
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::isfinite(w);
}

PxFoundation* PxCreateFoundation(PxU32 version, PxAllocatorCallback& allocator,
                                 PxErrorCallback& errorCallback)
{
    if (!Called(testhooks::kCreateFoundation))
        return nullptr;
    // These two errors go straight to the callback passed in, because there may be no foundation
    // to report through.
    if (version != PX_PHYSICS_VERSION)
    {
        errorCallback.reportError(PxErrorCode::eINVALID_PARAMETER,
                                  "Wrong version: foundation version is 0x03030100", __FILE__, __LINE__);
        return nullptr;
    }
    if (s_Foundation != nullptr)
    {
        errorCallback.reportError(
            PxErrorCode::eINVALID_OPERATION,
            "Foundation object exists already. Only one instance per process can be created.", __FILE__,
            __LINE__);
        return nullptr;
    }
    // Bullet's allocations go to the first foundation's allocator for the rest of the process,
    // so no block is ever freed by another allocator than the one that made it.
    static std::once_flag once;
    // The flag belongs to the process, not to the foundation: a second foundation, made after the
    // first was released, does not replace the allocator.
    std::call_once(once,
                   [&]
                   {
                       s_Allocator = &allocator;
                       btAlignedAllocSetCustomAligned(&BulletAlloc, &BulletFree);
                   });
    // The new foundation keeps its own callback for errors, even though Bullet's memory still goes
    // to the first allocator.
    s_Foundation = new FoundationImpl(allocator, errorCallback);
    return s_Foundation;
}

void PxTaskManager::submit(PxBaseTask& task)
{
    // With a dispatcher the task is handed over. Without one it runs here, on the calling thread,
    // and is released right after, so it has ended when submit returns.
    if (mDispatcher != nullptr)
        mDispatcher->submitTask(task);
    else
    {
        task.run();
        task.release();
    }
}

void PxLightCpuTask::setContinuation(PxTaskManager& tm, PxBaseTask* continuation)
{
    // Prepares the task to run. The count of 1 belongs to the caller, whose removeReference starts
    // the task; other holders may add references to delay it.
    mTm = &tm;
    mCont = continuation;
    mRefCount = 1;
    // The follower is kept from starting until this task's release drops the reference again.
    if (continuation != nullptr)
        static_cast<PxLightCpuTask*>(continuation)->addReference();
}
void PxLightCpuTask::addReference()
{
    // Atomic because the caller's thread and the step's thread change the count at the same time.
    __atomic_add_fetch(&mRefCount, 1, __ATOMIC_ACQ_REL);
}
void PxLightCpuTask::removeReference()
{
    // Only the call that takes the count to 0 submits, so the task starts once. A task that was
    // never given a manager is not started.
    if (__atomic_sub_fetch(&mRefCount, 1, __ATOMIC_ACQ_REL) == 0 && mTm != nullptr)
        mTm->submit(*this);
}
PxI32 PxLightCpuTask::getReference() const
{
    return __atomic_load_n(&mRefCount, __ATOMIC_ACQUIRE);
}
void PxLightCpuTask::release()
{
    // Called when the task has run. It gives back the reference on the follower, which may start
    // it.
    if (mCont != nullptr)
        static_cast<PxLightCpuTask*>(mCont)->removeReference();
}

PxFilterFlags PxDefaultSimulationFilterShader(PxFilterObjectAttributes a0, PxFilterData,
                                              PxFilterObjectAttributes a1, PxFilterData,
                                              PxPairFlags& pairFlags, const void*, PxU32)
{
    // A pair with a trigger reports when a touch begins and ends; other pairs collide but report
    // nothing. The filter data of the shapes is not looked at.
    if (PxFilterObjectIsTrigger(a0) || PxFilterObjectIsTrigger(a1))
        pairFlags = PxPairFlag::eNOTIFY_TOUCH_FOUND | PxPairFlag::eNOTIFY_TOUCH_LOST;
    else
        pairFlags = PxPairFlag::eSOLVE_CONTACT | PxPairFlag::eDETECT_DISCRETE_CONTACT;
    return PxFilterFlag::eDEFAULT;
}

PxU32 PxContactPair::extractContacts(PxContactPairPoint* buffer, PxU32 bufferSize) const
{
    // Copies as many points as fit and answers how many. The rest is left out without notice.
    PxU32 n = std::min(bufferSize, contactCount);
    for (PxU32 i = 0; i < n; ++i)
        buffer[i] = points[i];
    return n;
}

// The defaults grow with the units in use: a typical speed of 10 gives a bounce threshold of 2,
// below which impacts do not bounce.
PxSceneDesc::PxSceneDesc(const PxTolerancesScale& scale)
    : bounceThresholdVelocity(0.2f * scale.speed), frictionOffsetThreshold(0.04f * scale.length),
      meshContactMargin(0.01f * scale.length), contactCorrelationDistance(0.025f * scale.length)
{
}
bool PxSceneDesc::isValid() const
{
    // createScene refuses a descriptor that fails here. The dispatcher must be given by the
    // caller, as the step is submitted to it.
    return gravity.isFinite() && std::isfinite(bounceThresholdVelocity) && bounceThresholdVelocity >= 0 &&
           filterShader != nullptr && cpuDispatcher != nullptr;
}

PxPhysics* PxCreateBasePhysics(PxU32 version, PxFoundation& foundation, const PxTolerancesScale& scale, bool,
                               void*)
{
    if (!Called(testhooks::kCreatePhysics))
        return nullptr;
    // Comparing addresses accepts just the foundation that is alive now.
    if (version != PX_PHYSICS_VERSION || &foundation != s_Foundation)
    {
        KIT_ERROR(eINVALID_PARAMETER, "PxCreatePhysics: wrong version or foundation");
        return nullptr;
    }
    // One physics object per process. The caller has to release the first before making another.
    if (s_Physics != nullptr)
    {
        KIT_ERROR(eINVALID_OPERATION, "PxCreatePhysics: a physics object exists already");
        return nullptr;
    }
    s_Physics = new PhysicsImpl(scale);
    return s_Physics;
}
PxPhysics* PxCreatePhysics(PxU32 version, PxFoundation& foundation, const PxTolerancesScale& scale,
                           bool track, void* zones)
{
    return PxCreateBasePhysics(version, foundation, scale, track, zones);
}
PxPhysics* PxGetPhysics()
{
    return s_Physics;
}

PxFixedJoint* PxFixedJointCreate(PxPhysics&, PxRigidActor* a0, const PxTransform& f0, PxRigidActor* a1,
                                 const PxTransform& f1)
{
    return CreateJoint<FixedJointImpl>(a0, f0, a1, f1, "PxFixedJointCreate");
}
PxRevoluteJoint* PxRevoluteJointCreate(PxPhysics&, PxRigidActor* a0, const PxTransform& f0, PxRigidActor* a1,
                                       const PxTransform& f1)
{
    return CreateJoint<RevoluteJointImpl>(a0, f0, a1, f1, "PxRevoluteJointCreate");
}
PxD6Joint* PxD6JointCreate(PxPhysics&, PxRigidActor* a0, const PxTransform& f0, PxRigidActor* a1,
                           const PxTransform& f1)
{
    return CreateJoint<D6JointImpl>(a0, f0, a1, f1, "PxD6JointCreate");
}
PxDistanceJoint* PxDistanceJointCreate(PxPhysics&, PxRigidActor* a0, const PxTransform& f0, PxRigidActor* a1,
                                       const PxTransform& f1)
{
    return CreateJoint<DistanceJointImpl>(a0, f0, a1, f1, "PxDistanceJointCreate");
}

bool PxInitExtensions(PxPhysics&)
{
    return Called(testhooks::kInitExtensions);
}
void PxCloseExtensions() {}

// Lengths scale with the unit and the area with its square: with lengths in centimetres, a scale
// of 100, the skin is 2.5 and the area 600.
PxCookingParams::PxCookingParams(const PxTolerancesScale& scale)
    : skinWidth(0.025f * scale.length), areaTestEpsilon(0.06f * scale.length * scale.length)
{
}
PxClothFabric* PxClothFabricCreate(PxPhysics&, const PxClothMeshDesc& desc, const PxVec3&, bool useGeodesicTether)
{
    return PxClothFabricCreateImpl(desc, useGeodesicTether);
}

PxCooking* PxCreateCooking(PxU32 version, PxFoundation&, const PxCookingParams& params)
{
    // A wrong version gives null without an error report.
    return version == PX_PHYSICS_VERSION ? new CookingImpl(params) : nullptr;
}
bool PxInitVehicleSDK(PxPhysics&)
{
    return true;
}
void PxCloseVehicleSDK() {}
PxControllerManager* PxCreateControllerManager(PxScene&)
{
    return new ControllerManagerImpl();
}

namespace
{
// Volume and inertia per unit mass about the shape's own centre, in the shape's axes.
bool VolumeAndUnitInertia(const PxGeometryHolder& g, float& volume, btVector3& inertia)
{
    constexpr float kPi = 3.14159265f;
    switch (g.getType())
    {
    case PxGeometryType::eBOX:
    {
        const PxVec3 h = g.box().halfExtents;
        // The half extents are doubled on three sides, hence the 8. A box with half extents of 1
        // has a volume of 8 and a moment of 2/3 per unit of mass about each axis.
        volume = 8 * h.x * h.y * h.z;
        inertia = btVector3(h.y * h.y + h.z * h.z, h.x * h.x + h.z * h.z, h.x * h.x + h.y * h.y) / 3.0f;
        return true;
    }
    case PxGeometryType::eSPHERE:
    {
        const float r = g.sphere().radius;
        // The moment of a solid sphere is two fifths of the radius squared, the same about every
        // axis.
        volume = 4.0f / 3.0f * kPi * r * r * r;
        const float i = 0.4f * r * r;
        inertia = btVector3(i, i, i);
        return true;
    }
    case PxGeometryType::eCAPSULE:
    {
        // Along x: a cylinder of length 2h and two half spheres.
        const float r = g.capsule().radius;
        const float h = g.capsule().halfHeight;
        const float length = 2 * h;
        const float cylinder = kPi * r * r * length;
        const float spheres = 4.0f / 3.0f * kPi * r * r * r;
        volume = cylinder + spheres;
        // A capsule with no radius has no volume. It is returned as such, and the division below
        // is avoided.
        if (volume <= 0)
        {
            inertia = btVector3(0, 0, 0);
            return true;
        }
        // The mass is shared between the cylinder and the two ends by volume, as the density is
        // uniform.
        const float mc = cylinder / volume;
        const float ms = spheres / volume;
        const float axial = mc * r * r * 0.5f + ms * 0.4f * r * r;
        // Across the axis both parts gain from their distance to the centre. The terms with the
        // length move the half spheres out to the ends; at length 0 only the sphere's own two
        // fifths of r squared is left.
        const float across = mc * (length * length / 12.0f + r * r * 0.25f) +
                             ms * (0.4f * r * r + length * length * 0.25f + 0.375f * length * r);
        inertia = btVector3(axial, across, across);
        return true;
    }
    default:
        // Meshes have no volume here, so they do not contribute to a body's mass distribution.
        return false;
    }
}
} // namespace

namespace
{
// The centre of mass, principal moments and axes of a body of the given mass over its shapes (each
// solid of uniform density), or about the given centre.
ActorImpl::MassDistribution ComputeMassDistribution(const ActorImpl& actor, PxReal mass,
                                                    const PxVec3* massLocalPose, bool includeNonSimShapes)
{
    struct Part
    {
        float volume;
        btVector3 centre;
        btMatrix3x3 inertia; // per unit mass, actor axes, about the part's centre
    };
    // Up to 32 parts are kept on the stack, so bodies of ordinary size need no allocation.
    Part parts[32];
    std::vector<Part> many;
    size_t count = 0;
    float volume = 0;
    btVector3 weighted(0, 0, 0);
    for (ShapeImpl* s : actor.m_Shapes)
    {
        // Triggers never carry mass. Shapes that do not simulate count only when the caller asks
        // for them.
        if (s->IsTrigger() || (!includeNonSimShapes && (s->m_Flags & PxShapeFlag::eSIMULATION_SHAPE) == 0))
            continue;
        Part part;
        btVector3 unit;
        if (!VolumeAndUnitInertia(s->m_Geometry, part.volume, unit))
            continue;
        const btTransform local = ToBt(s->m_LocalPose);
        const btMatrix3x3& r = local.getBasis();
        part.centre = local.getOrigin();
        // Turns the shape's inertia from its own axes into the actor's.
        part.inertia = r * btMatrix3x3(unit.x(), 0, 0, 0, unit.y(), 0, 0, 0, unit.z()) * r.transpose();
        volume += part.volume;
        weighted += part.centre * part.volume;
        if (count < 32)
            parts[count] = part;
        else
        {
            // At the 33rd part the first 32 move over to the vector, and from then on everything
            // goes there.
            if (many.empty())
                many.assign(parts, parts + 32);
            many.push_back(part);
        }
        ++count;
    }
    const Part* all = many.empty() ? parts : many.data();
    // A centre given by the caller is used as it is. Otherwise it is the mean of the parts'
    // centres, weighted by volume.
    btVector3 centre = massLocalPose != nullptr ? ToBt(*massLocalPose) : btVector3(0, 0, 0);
    btVector3 principal(1, 1, 1);
    btQuaternion rotation = btQuaternion::getIdentity();
    // Without any volume the defaults above stay: a moment of 1 about each axis, no rotation, and
    // the given centre or the actor's origin.
    if (count > 0 && volume > 0)
    {
        if (massLocalPose == nullptr)
            centre = weighted / volume;
        btMatrix3x3 total(0, 0, 0, 0, 0, 0, 0, 0, 0);
        for (size_t i = 0; i < count; ++i)
        {
            // Each part gets its share of the total mass by volume: with a mass of 10, a part with
            // a fifth of the volume gets 2.
            const float m = mass * all[i].volume / volume;
            const btVector3 d = all[i].centre - centre;
            const float d2 = d.length2();
            // The parallel axis rule for one unit of mass. An offset of (1, 0, 0) adds 0 about x
            // and 1 about y and z.
            btMatrix3x3 shift(d2 - d.x() * d.x(), -d.x() * d.y(), -d.x() * d.z(), -d.y() * d.x(),
                              d2 - d.y() * d.y(), -d.y() * d.z(), -d.z() * d.x(), -d.z() * d.y(),
                              d2 - d.z() * d.z());
            for (int row = 0; row < 3; ++row)
                total[row] += (all[i].inertia[row] + shift[row]) * m;
        }
        btMatrix3x3 axes;
        // Turns the matrix until only its diagonal is left. The diagonal then holds the principal
        // moments and axes the rotation to them.
        total.diagonalize(axes, 1e-7f, 24);
        // Rounding can leave a tiny negative moment for a flat or thin body, which Bullet could
        // not use.
        principal =
            btVector3(std::max(total[0][0], 0.0f), std::max(total[1][1], 0.0f), std::max(total[2][2], 0.0f));
        // A rotation needs a determinant of 1. If the axes came out mirrored, turning the third
        // one round makes them a proper rotation.
        if (axes.determinant() < 0)
            for (int row = 0; row < 3; ++row)
                axes[row][2] = -axes[row][2];
        axes.getRotation(rotation);
        rotation.normalize();
    }
    ActorImpl::MassDistribution out;
    out.valid = true;
    // The inputs are stored with the result, so the next call can see whether it would compute the
    // same.
    out.includeNonSimShapes = includeNonSimShapes;
    out.givenCentre = massLocalPose != nullptr;
    out.shapeVersion = actor.m_ShapeVersion;
    out.mass = mass;
    out.centre = ToPx(centre);
    out.principal = ToPx(principal);
    out.rotation = ToPx(rotation);
    return out;
}
} // namespace

bool PxRigidBodyExt::setMassAndUpdateInertia(PxRigidDynamic& body, PxReal mass, const PxVec3* massLocalPose,
                                             bool includeNonSimShapes)
{
    // A mass of 0 is refused here. The call then leaves the body as it was and answers false.
    if (!std::isfinite(mass) || mass <= 0 || (massLocalPose != nullptr && !massLocalPose->isFinite()))
    {
        KIT_ERROR(eINVALID_PARAMETER, "PxRigidBodyExt::setMassAndUpdateInertia: invalid mass");
        return false;
    }
    RigidDynamicImpl& impl = static_cast<RigidDynamicImpl&>(body);
    ActorImpl::MassDistribution& known = impl.m_Impl.m_MassDistribution;
    // The stored result is used again when the shapes, the mass, the choice of shapes and the
    // centre are all the same. Numbers are compared by their bits.
    const bool same =
        known.valid && known.shapeVersion == impl.m_Impl.m_ShapeVersion &&
        known.includeNonSimShapes == includeNonSimShapes &&
        std::memcmp(&known.mass, &mass, sizeof mass) == 0 &&
        known.givenCentre == (massLocalPose != nullptr) &&
        (massLocalPose == nullptr || std::memcmp(&known.centre, massLocalPose, sizeof known.centre) == 0);
    if (!same)
        known = ComputeMassDistribution(impl.m_Impl, mass, massLocalPose, includeNonSimShapes);
    impl.m_Impl.m_Mass = mass;
    impl.m_Impl.m_Inertia = known.principal;
    // Moves the centre of mass and turns the mass frame to the principal axes, with the actor
    // staying where it is. This comes before ApplyMass, so the world inertia is worked out from
    // the final pose.
    impl.setCMassLocalPose(PxTransform(known.centre, known.rotation));
    impl.ApplyMass();
    return true;
}

bool PxRigidBodyExt::setMassAndUpdateInertia(PxRigidDynamic& body, PxReal mass)
{
    // No centre is given, so it is worked out from the shapes, and only simulation shapes count.
    return setMassAndUpdateInertia(body, mass, nullptr, false);
}

void PxRigidBodyExt::addForceAtPos(PxRigidDynamic& body, const PxVec3& force, const PxVec3& pos,
                                   PxForceMode::Enum mode, bool wakeup)
{
    if (!force.isFinite() || !pos.isFinite())
    {
        KIT_ERROR(eINVALID_PARAMETER, "PxRigidBodyExt::addForceAtPos: invalid vector");
        return;
    }
    RigidDynamicImpl& impl = static_cast<RigidDynamicImpl&>(body);
    // The lever from the centre of mass to the point. A force of (0, 10, 0) applied 2 along x
    // gives a torque of (0, 0, 20).
    const btVector3 arm = ToBt(pos) - impl.Body()->getCenterOfMassPosition();
    // Force and torque are sent in the same mode, so an impulse at a point changes both velocities
    // at once. A kinematic body ignores both.
    body.addForce(force, mode, wakeup);
    body.addTorque(ToPx(arm.cross(ToBt(force))), mode, wakeup);
}

void PxRigidBodyExt::addLocalForceAtLocalPos(PxRigidDynamic& body, const PxVec3& force, const PxVec3& pos,
                                             PxForceMode::Enum mode, bool wakeup)
{
    // Both the force and the point are given in the actor's frame. The force is only turned, while
    // the point is moved as well.
    const btTransform pose = ToBt(body.getGlobalPose());
    addForceAtPos(body, ToPx(pose.getBasis() * ToBt(force)), ToPx(pose * ToBt(pos)), mode, wakeup);
}

PxVec3 PxRigidBodyExt::getVelocityAtPos(const PxRigidDynamic& body, const PxVec3& pos)
{
    const RigidDynamicImpl& impl = static_cast<const RigidDynamicImpl&>(body);
    // The speed of the centre of mass plus what the spin adds: a spin of 2 about z gives a point 1
    // along x another 2 along y. The point is in world space.
    const btRigidBody* b = impl.Body();
    return ToPx(b->getLinearVelocity() +
                b->getAngularVelocity().cross(ToBt(pos) - b->getCenterOfMassPosition()));
}

void PxGeometryHolder::storeAny(const PxGeometry& geometry)
{
    // Keeps a copy of the geometry in the member for its type. Mesh pointers are copied as they
    // are, so the mesh itself has to be kept alive by someone else, as ShapeImpl does.
    mType = geometry.getType();
    switch (mType)
    {
    case PxGeometryType::eBOX:
        mBox = static_cast<const PxBoxGeometry&>(geometry);
        break;
    case PxGeometryType::eSPHERE:
        mSphere = static_cast<const PxSphereGeometry&>(geometry);
        break;
    case PxGeometryType::eCAPSULE:
        mCapsule = static_cast<const PxCapsuleGeometry&>(geometry);
        break;
    case PxGeometryType::eCONVEXMESH:
        mConvex = static_cast<const PxConvexMeshGeometry&>(geometry);
        break;
    case PxGeometryType::eTRIANGLEMESH:
        mTriangles = static_cast<const PxTriangleMeshGeometry&>(geometry);
        break;
    default:
        // A type the holder has no place for is marked invalid, and no geometry is stored.
        mType = PxGeometryType::eINVALID;
        break;
    }
}

const PxGeometry& PxGeometryHolder::any() const
{
    switch (mType)
    {
    case PxGeometryType::eSPHERE:
        return mSphere;
    case PxGeometryType::eCAPSULE:
        return mCapsule;
    case PxGeometryType::eCONVEXMESH:
        return mConvex;
    case PxGeometryType::eTRIANGLEMESH:
        return mTriangles;
    default:
        // Boxes end up here, and so does an invalid holder, so the type should be known before the
        // result is used.
        return mBox;
    }
}

PxBounds3 PxGeometryQuery::getWorldBounds(const PxGeometry& geometry, const PxTransform& pose,
                                          float inflation)
{
    btVector3 centre, extents;
    // For a mesh there are no analytic bounds, and the result is a box without size at the pose's
    // origin.
    AnalyticBounds(geometry, ToBt(pose), centre, extents);
    // A factor on the half size about the centre: 1 gives the exact bounds.
    extents *= inflation;
    PxBounds3 b;
    b.minimum = ToPx(centre - extents);
    b.maximum = ToPx(centre + extents);
    return b;
}

namespace
{
// A sphere swept against a sphere or a capsule is a ray against the segment of the second shape grown
// by both radii: closed-form, no GJK.
bool SweepSphereAgainstRoundSegment(const btVector3& centre, float r0, const btVector3& dir, float distance,
                                    const btVector3& a, const btVector3& b, float r1, PxHitFlags hitFlags,
                                    PxSweepHit& hit)
{
    // The moving sphere becomes a point and the other shape is grown by its radius instead.
    // Contact begins where the centre is this far from the segment.
    const float r = r0 + r1;
    const btVector3 ab = b - a;
    const float length2 = ab.length2();
    auto closestOnSegment = [&](const btVector3& p)
    {
        // A segment without length is a sphere, and its nearest point is its centre.
        if (length2 <= 0)
            return a;
        const float s = btClamped((p - a).dot(ab) / length2, 0.0f, 1.0f);
        return a + ab * s;
    };
    const btVector3 nearStart = closestOnSegment(centre);
    const btVector3 away = centre - nearStart;
    const float gap2 = away.length2();
    // The shapes touch or overlap before anything moves, so there is no path to follow.
    if (gap2 <= r * r)
    {
        const float gap = std::sqrt(gap2);
        // With the centre on the segment there is no direction to the outside, and the way back
        // along the sweep is used.
        const btVector3 n = gap > 1e-6f ? away / gap : -dir;
        hit.flags = hitFlags;
        if ((hitFlags & PxHitFlag::eMTD) != 0)
        {
            // The sphere's deepest point: the way from it to the centre is the way out.
            hit.position = ToPx(centre - n * r0);
            hit.normal = ToPx(n);
            // A negative distance is the depth: for radii of 1 and 1 and centres 1.5 apart it is
            // -0.5.
            hit.distance = -(r - gap);
        }
        else
        {
            hit.position = ToPx(nearStart + n * r1);
            hit.normal = ToPx(-dir);
            hit.distance = 0;
        }
        return true;
    }
    float best = std::numeric_limits<float>::max();
    auto raySphere = [&](const btVector3& c)
    {
        const btVector3 m = centre - c;
        // Solves for the first time the distance to the point is r, taking dir as a unit vector.
        // From 5 away straight on, with r = 2: bq = -5, cq = 21, the root is 2, and t = 3.
        const float bq = m.dot(dir);
        const float cq = m.length2() - r * r;
        const float disc = bq * bq - cq;
        // The start is outside and the motion leads away, so the sphere cannot be met.
        if (cq > 0 && bq > 0)
            return;
        if (disc < 0)
            return;
        const float t = -bq - std::sqrt(disc);
        if (t >= 0 && t < best)
            best = t;
    };
    raySphere(a);
    if (length2 > 0)
    {
        raySphere(b);
        const float length = std::sqrt(length2);
        const btVector3 u = ab / length;
        const btVector3 m = centre - a;
        // With the part along the segment taken out, the rest is a ray against a circle, which
        // stands for the side of the capsule.
        const btVector3 dPerp = dir - u * dir.dot(u);
        const btVector3 mPerp = m - u * m.dot(u);
        const float aq = dPerp.length2();
        // A sweep along the axis cannot meet the side. The two ends have been tested already.
        if (aq > 1e-12f)
        {
            const float bq = mPerp.dot(dPerp);
            const float cq = mPerp.length2() - r * r;
            const float disc = bq * bq - aq * cq;
            if (disc >= 0)
            {
                const float t = (-bq - std::sqrt(disc)) / aq;
                // The side reaches only as far as the segment. A hit beyond either end belongs to
                // a round end, which has its own test.
                const float along = (m + dir * t).dot(u);
                if (t >= 0 && along >= 0 && along <= length && t < best)
                    best = t;
            }
        }
    }
    // Also covers the case that nothing was hit, since best is then the largest float.
    if (!(best <= distance))
        return false;
    const btVector3 at = centre + dir * best;
    const btVector3 onAxis = closestOnSegment(at);
    btVector3 n = at - onAxis;
    // From the axis to the centre at the moment of contact. The hit point lies on the surface of
    // the second shape, r1 from its axis.
    n = n.length2() > 0 ? n.normalized() : -dir;
    hit.flags = hitFlags;
    hit.distance = best;
    hit.normal = ToPx(n);
    hit.position = ToPx(onAxis + n * r1);
    return true;
}
} // namespace

bool PxGeometryQuery::sweep(const PxVec3& unitDir, PxReal distance, const PxGeometry& geometry0,
                            const PxTransform& pose0, const PxGeometry& geometry1, const PxTransform& pose1,
                            PxSweepHit& sweepHit, PxHitFlags hitFlags, PxReal)
{
    // A distance of 0 is allowed and asks only for an overlap at the start.
    if (!unitDir.isFinite() || !pose0.isFinite() || !pose1.isFinite() || !std::isfinite(distance) ||
        distance < 0)
        return false;
    // A sphere against a sphere or a capsule is solved directly. The other combinations go through
    // Bullet's iterative methods below.
    if (geometry0.getType() == PxGeometryType::eSPHERE &&
        (geometry1.getType() == PxGeometryType::eSPHERE || geometry1.getType() == PxGeometryType::eCAPSULE))
    {
        const float r0 = static_cast<const PxSphereGeometry&>(geometry0).radius;
        btVector3 a = ToBt(pose1.p), b = a;
        float r1 = 0;
        if (geometry1.getType() == PxGeometryType::eSPHERE)
            r1 = static_cast<const PxSphereGeometry&>(geometry1).radius;
        else
        {
            const PxCapsuleGeometry& c = static_cast<const PxCapsuleGeometry&>(geometry1);
            // Half the segment, along the capsule's x axis turned into the world. For a sphere
            // both ends stay at its centre.
            const btVector3 axis = quatRotate(ToBt(pose1.q), btVector3(c.halfHeight, 0, 0));
            a -= axis;
            b += axis;
            r1 = c.radius;
        }
        if (!std::isfinite(r0) || !std::isfinite(r1) || r0 < 0 || r1 < 0)
            return false;
        return SweepSphereAgainstRoundSegment(ToBt(pose0.p), r0, ToBt(unitDir), distance, a, b, r1, hitFlags,
                                              sweepHit);
    }
    TempShape temp0, temp1;
    btConvexShape* a = temp0.Build(geometry0);
    btConvexShape* b = temp1.Build(geometry1);
    // Meshes and invalid sizes have no temporary shape, so they give no hit.
    if (a == nullptr || b == nullptr)
        return false;
    const btTransform from = ToBt(pose0);
    const btTransform other = ToBt(pose1);
    // An overlap at the start: the penetration's depth and separating direction. Shapes whose bounds
    // are apart at the start cannot overlap, which spares most sweeps the penetration test.
    btVector3 c0, e0, c1, e1;
    AnalyticBounds(geometry0, from, c0, e0);
    AnalyticBounds(geometry1, other, c1, e1);
    // The distance of the centres less both half sizes, on each axis. One positive axis is enough
    // to say that the boxes are apart.
    const btVector3 gap = (c0 - c1).absolute() - e0 - e1;
    const bool mayOverlap = gap.x() <= 0 && gap.y() <= 0 && gap.z() <= 0;
    btGjkEpaSolver2::sResults penetration;
    const bool wantsDepth = (hitFlags & PxHitFlag::eMTD) != 0;
    // A sweep that asks for distances without the depth learns of a start overlap from the cast itself
    // (a hit at distance 0 when it moves into geometry1, none when it moves out); a pure touch test
    // (no distance asked for) checks the start once.
    const bool touchTest = (hitFlags & PxHitFlag::eDISTANCE) == 0;
    bool overlapping = false;
    if (mayOverlap && !wantsDepth && touchTest)
    {
        // GJK with the margins: a separated pair always has closest points; a pair too deep for GJK
        // alone has none.
        btVoronoiSimplexSolver simplex;
        btGjkPairDetector gjk(a, b, &simplex, nullptr);
        btDiscreteCollisionDetectorInterface::ClosestPointInput input;
        input.m_transformA = from;
        input.m_transformB = other;
        btPointCollector closest;
        gjk.getClosestPoints(input, closest, nullptr);
        // No result or a distance of zero or less both mean that the shapes touch or overlap.
        overlapping = !closest.m_hasResult || closest.m_distance <= 0;
    }
    if (overlapping)
    {
        // Overlapping without the depth asked for: a hit at distance 0 against the sweep.
        sweepHit.flags = hitFlags;
        sweepHit.position = ToPx(from.getOrigin());
        sweepHit.normal = ToPx(-ToBt(unitDir));
        sweepHit.distance = 0;
        return true;
    }
    // Done only when the caller wants the depth, as it costs more than the cast. If it finds no
    // overlap, the sweep goes on as usual.
    if (mayOverlap && wantsDepth &&
        btGjkEpaSolver2::Penetration(a, from, b, other, other.getOrigin() - from.getOrigin(), penetration))
    {
        sweepHit.flags = hitFlags;
        if ((hitFlags & PxHitFlag::eMTD) != 0)
        {
            // Moving the deepest point of geometry0 (witness 0) onto the surface of geometry1 (witness 1)
            // separates them. The hit is at that deepest point: the surface point lies beyond geometry0's
            // centre once the centre is inside, and the way from it to the centre would point further in.
            btVector3 n = penetration.witnesses[1] - penetration.witnesses[0];
            // Shapes that barely touch have both points in nearly the same place, which gives no
            // usable direction, so Bullet's own normal is taken.
            if (n.length2() < 1e-12f)
                n = penetration.normal;
            if (n.length2() > 0)
                n.normalize();
            sweepHit.position = ToPx(penetration.witnesses[0]);
            sweepHit.normal = ToPx(n);
            // Negative like the depth in the sphere case, whatever sign Bullet gives it.
            sweepHit.distance = -btFabs(penetration.distance);
        }
        else
        {
            sweepHit.position = ToPx(penetration.witnesses[1]);
            sweepHit.normal = ToPx(-ToBt(unitDir));
            sweepHit.distance = 0;
        }
        return true;
    }
    // The start has been looked at, and there is no path to follow.
    if (distance <= 0)
        return false;
    btTransform to = from;
    // Only the first shape moves, without turning. The second is given the same pose at both ends
    // below.
    to.setOrigin(from.getOrigin() + ToBt(unitDir) * distance);
    btVoronoiSimplexSolver simplex;
    btGjkConvexCast cast(a, b, &simplex);
    btConvexCast::CastResult result;
    // The fraction says where on the path the shapes first touch. Above 1 it would lie beyond the
    // end.
    if (!cast.calcTimeOfImpact(from, to, other, other, result) || result.m_fraction > 1)
        return false;
    btVector3 n = result.m_normal;
    if (n.length2() > 0)
        n.normalize();
    sweepHit.flags = hitFlags;
    // A fraction of 0.5 on a distance of 8 is a hit at 4.
    sweepHit.distance = result.m_fraction * distance;
    sweepHit.position = ToPx(result.m_hitPoint);
    sweepHit.normal = ToPx(n);
    return true;
}

// Estimates the mass from the box around the body's simulation shapes, not from their own volumes:
// bounds of 1 by 2 by 0.5 at a density of 10 give a mass of 10. The inertia is then worked out
// from the shapes as usual.
bool PxRigidBodyExt::updateMassAndInertia(PxRigidDynamic& body, PxReal density)
{
    RigidDynamicImpl& impl = static_cast<RigidDynamicImpl&>(body);
    btVector3 lo, hi;
    // The bounds are read from the compound, which may be waiting for its rebuild.
    impl.m_Impl.EnsureCompound();
    btCompoundShape* compound = impl.m_Impl.m_Compound;
    // Without simulation shapes there are no bounds to measure, and the body gets a mass of 1.
    if (compound->getNumChildShapes() == 0)
        return setMassAndUpdateInertia(body, 1);
    compound->getAabb(btTransform::getIdentity(), lo, hi);
    btVector3 size = hi - lo;
    // The lower bound keeps a flat body or a density of 0 from being refused for having no mass.
    return setMassAndUpdateInertia(body, std::max(1e-6f, density * size.x() * size.y() * size.z()));
}

namespace testhooks
{
PxU32 callCount(Operation op)
{
    return s_CallCounts[op].load();
}
void resetCallCounts()
{
    // Clears the counters only. Failures that were requested and not used yet stay.
    for (auto& c : s_CallCounts)
        c = 0;
}
void failNext(Operation op, PxU32 count)
{
    // Replaces what was left from an earlier request and does not add to it, so a count of 0
    // cancels it.
    s_FailCounts[op] = count;
}
PxU32 liveObjectCount()
{
    return s_LiveObjects.load();
}
void* bulletWorld(PxScene& scene)
{
    // Given as an untyped pointer, so the public header needs no Bullet types. It is valid as long
    // as the scene.
    return static_cast<SceneImpl&>(scene).m_World;
}
void flushPending(PxScene& scene)
{
    SceneImpl& impl = static_cast<SceneImpl&>(scene);
    // The same two flushes, in the same order, that simulate makes before a step, so a test can
    // look at the finished world without stepping it.
    impl.FlushCompounds();
    impl.FlushJoints();
}
} // namespace testhooks
} // namespace physx
