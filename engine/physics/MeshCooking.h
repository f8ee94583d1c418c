#pragma once
// Collision data from a mesh and its cooking: welded positions and 16-bit triangles taken from the
// mesh's sub-meshes, cooked by the kit into a convex or triangle mesh.
#include <cstdint>

#include "engine/core/math/Vector3.h"
#include "engine/core/utilities/DynamicArray.h"

class Mesh;
class Matrix4x4f;
namespace physx
{
class PxBase;
class PxOutputStream;
} // namespace physx

// True on success; failures (other than an empty mesh) are reported with the mesh's context.
bool ExtractCollisionMeshData(const Mesh& mesh, dynamic_array<Vector3f>& positions,
                              dynamic_array<uint16_t>& triangles, dynamic_array<uint16_t>& remap);
// kind: the transform kind flags; with any set, every position is transformed by bake first, and a
// mirroring kind (0x4) flips the triangles' winding.
bool CookMeshToStream(const Mesh& mesh, bool convex, const Matrix4x4f* bake, uint32_t kind,
                      physx::PxOutputStream& out);
// A kit convex or triangle mesh (the caller's reference), or null.
physx::PxBase* CreateCollisionMeshFromMesh(const Mesh& mesh, bool convex, const Matrix4x4f* bake, uint32_t kind);
// A kit mesh from cooked bytes, or null (the kit reports bad bytes once).
physx::PxBase* CreateMeshFromCookedBytes(bool convex, const void* bytes, uint32_t size);
