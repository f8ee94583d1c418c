/*
 * Turns a mesh into collision shapes for the physics kit in three stages: extraction, cooking and
 * creation. ExtractCollisionMeshData validates the mesh, gathers all sub-meshes into one triangle
 * list and welds it; CookMeshToStream optionally transforms those positions and writes the cooked
 * form to a stream; CreateCollisionMeshFromMesh reads that stream back to make the kit object.
 * CreateMeshFromCookedBytes enters at the last stage, with bytes cooked earlier. A failing stage
 * stops the ones after it and surfaces as false or null.
 */
#include "engine/physics/MeshCooking.h"

#include <cmath>
#include <string>

#include "engine/core/math/Matrix4x4.h"
#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/gfx/GfxDeviceTypes.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshStrips.h"
#include "engine/physics/PhysXAdapters.h"
#include "engine/physics/PhysicsManager.h"
#include "engine/physics/VertexWelding.h"

using namespace physx;

namespace
{
// The mesh's place for messages: its scene path (none for meshes made in code), asset path and name.
std::string MeshContext(const Mesh& mesh)
{
    return std::string(", Mesh asset path \"\" Mesh name \"") + mesh.GetName() + "\"";
}

// The topology value is the index into the table, so the order of names must follow the primitive
// type numbering. Values outside the range, negatives included, get the fallback text.
const char* TopologyName(int32_t topology)
{
    static const char* const kNames[] = {"Triangles", "TriangleStrip", "Quads", "Lines", "LineStrip", "Points"};
    return topology >= 0 && topology < kPrimitiveTypeCount ? kNames[topology] : "Unknown type";
}

void Fail(const Mesh& mesh, const std::string& text)
{
    TORVO_ERROR_OBJ((text + " " + MeshContext(mesh)).c_str(), mesh.GetInstanceID());
}
} // namespace

bool ExtractCollisionMeshData(const Mesh& mesh, dynamic_array<Vector3f>& positions,
                              dynamic_array<uint16_t>& triangles, dynamic_array<uint16_t>& remap)
{
    const uint32_t vertexCount = mesh.GetVertexCount();
    // An empty mesh is refused without a message, unlike the failures below, which go through
    // Fail.
    if (vertexCount == 0)
        return false;
    const SharedMeshData& data = mesh.GetSharedData();
    if (data.vertexData.GetChannelPointer(kShaderChannelVertex) == nullptr)
    {
        Fail(mesh, "CollisionMeshData couldn't be created because the mesh has been marked as non-accessible.");
        return false;
    }
    positions.resize_uninitialized(vertexCount);
    if (!mesh.ExtractVertices(positions.data()))
    {
        Fail(mesh, "CollisionMeshData couldn't be created because the mesh has been marked as non-accessible.");
        return false;
    }
    // One NaN or infinite coordinate rejects the whole mesh before any welding or cooking sees it.
    for (uint32_t i = 0; i < vertexCount; ++i)
    {
        const Vector3f& p = positions[i];
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
        {
            Fail(mesh, Format("Failed extracting collision mesh because vertex at index %i contains a non-finite value "
                              "(%f, %f, %f).",
                              static_cast<int>(i), p.x, p.y, p.z));
            return false;
        }
    }
    // Sub-meshes append to this one list, so leftovers from the caller must go first.
    triangles.clear();
    for (uint32_t s = 0; s < mesh.GetSubMeshCount(); ++s)
    {
        const SubMesh& sub = data.m_SubMeshes[s];
        const uint16_t* indices = mesh.GetSubMeshIndexPointer(s);
        if (indices == nullptr || sub.indexCount == 0)
        {
            Fail(mesh, Format("Failed getting triangles. Submesh %u has no indices.", s));
            return false;
        }
        if (sub.topology == kPrimitiveTriangles)
            triangles.insert(triangles.end(), indices, indices + sub.indexCount);
        else if (sub.topology == kPrimitiveTriangleStrip)
        {
            const int32_t count = static_cast<int32_t>(sub.indexCount);
            const size_t at = triangles.size();
            // Grows the list by exactly the strip's triangles, then converts into the new tail.
            // With 6 indices present and 2 strip triangles, the size becomes 12 and writing starts
            // at 6. The data pointer is taken after the resize because growth may move the
            // storage.
            triangles.resize_uninitialized(at + 3 * size_t(CountStripTriangles(indices, count)));
            ConvertStripToTriangles(indices, count, triangles.data() + at);
        }
        else
        {
            std::string text = Format("Failed to extract collision data: Submesh %u uses unsupported primitive type "
                                      "\"%s\". Please use either \"%s\" or \"%s\".",
                                      s, TopologyName(sub.topology), "TriangleStrip", "Triangles");
            if (sub.topology == kPrimitiveQuads)
                text += " Please make sure you have unchecked \"Keep Quads\" on your model's Import Settings.";
            Fail(mesh, text);
            return false;
        }
    }
    // Runs over the combined list before welding, so that welding and cooking only meet indices
    // that name an extracted position.
    for (uint16_t index : triangles)
        if (index >= vertexCount)
        {
            Fail(mesh, Format("Failed getting triangles. Submesh index %u is out of range.", index));
            return false;
        }
    WeldVertices(positions, triangles, remap);
    return true;
}

bool CookMeshToStream(const Mesh& mesh, bool convex, const Matrix4x4f* bake, uint32_t kind, PxOutputStream& out)
{
    PxCooking* cooking = GetPxCooking();
    if (cooking == nullptr)
        return false;
    dynamic_array<Vector3f> positions(kMemTempAlloc);
    dynamic_array<uint16_t> triangles(kMemTempAlloc);
    dynamic_array<uint16_t> remap(kMemTempAlloc);
    if (!ExtractCollisionMeshData(mesh, positions, triangles, remap))
        return false;
    // Both conditions are needed: with kind 0 the matrix is ignored even if given, and with no
    // matrix the positions stay in mesh space.
    if (kind != 0 && bake != nullptr)
        for (Vector3f& p : positions)
            p = bake->MultiplyPoint3(p);
    // The hull is computed from the points alone; the extracted triangles are not passed on this
    // path.
    if (convex)
    {
        PxConvexMeshDesc desc;
        desc.points.data = positions.data();
        desc.points.stride = sizeof(Vector3f);
        desc.points.count = static_cast<PxU32>(positions.size());
        desc.flags = PxConvexFlag::eCOMPUTE_CONVEX;
        desc.vertexLimit = 256;
        return cooking->cookConvexMesh(desc, out);
    }
    PxTriangleMeshDesc desc;
    desc.points.data = positions.data();
    desc.points.stride = sizeof(Vector3f);
    desc.points.count = static_cast<PxU32>(positions.size());
    desc.triangles.data = triangles.data();
    // Three 16-bit indices of 2 bytes make 6 bytes per triangle, matching the 16-bit index flag
    // below.
    desc.triangles.stride = 6;
    desc.triangles.count = static_cast<PxU32>(triangles.size() / 3);
    desc.flags = PxMeshFlag::e16_BIT_INDICES | ((kind & kTransformOddNegativeScale) != 0 ? PxMeshFlag::eFLIPNORMALS : 0);
    desc.convexEdgeThreshold = 0.001f;
    // A mesh without a single whole triangle fails here and the cooker is not called.
    return desc.triangles.count > 0 && cooking->cookTriangleMesh(desc, out);
}

PxBase* CreateCollisionMeshFromMesh(const Mesh& mesh, bool convex, const Matrix4x4f* bake, uint32_t kind)
{
    PxPhysics* physics = GetPxPhysics();
    if (physics == nullptr)
        return nullptr;
    // A null buffer makes the stream own a growing one. Cooking appends to it, and creation then
    // reads from position 0, as writing leaves the read position alone.
    MemoryStream stream(nullptr, 0);
    if (!CookMeshToStream(mesh, convex, bake, kind, stream))
        return nullptr;
    if (convex)
        return physics->createConvexMesh(stream);
    return physics->createTriangleMesh(stream);
}

PxBase* CreateMeshFromCookedBytes(bool convex, const void* bytes, uint32_t size)
{
    PxPhysics* physics = GetPxPhysics();
    if (physics == nullptr || bytes == nullptr)
        return nullptr;
    // The const_cast only satisfies the constructor: a stream over a given buffer refuses writes,
    // so the caller's bytes stay unchanged.
    MemoryStream stream(static_cast<uint8_t*>(const_cast<void*>(bytes)), size);
    if (convex)
        return physics->createConvexMesh(stream);
    return physics->createTriangleMesh(stream);
}
