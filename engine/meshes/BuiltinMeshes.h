#pragma once
// The procedural shapes of the built-in meshes the data builder stores in the default resource file:
// positions, normals and UV0, one triangle sub-mesh, bounds computed. Every triangle winds clockwise seen
// from the side its normals face.
//   "Cube.fbx"                         unit cube, corners at +-0.5
//   "Quad.fbx"                         1 x 1 square in the xy plane, facing -z
//   "Plane.fbx", "New-Plane.fbx"       10 x 10 square in the xz plane, 10 x 10 cells, facing +y
//   "Sphere.fbx", "New-Sphere.fbx"     sphere of radius 0.5
//   "Cylinder.fbx", "New-Cylinder.fbx" radius 0.5, y from -1 to 1, capped
//   "Capsule.fbx", "New-Capsule.fbx"   radius 0.5, y from -1 to 1 (hemispheres centred at y = +-0.5)
//   "icosahedron.fbx", "icosphere.fbx" a coarse and a fine sphere whose faces all lie at distance 1 or
//                                      more from the origin, so they enclose the unit sphere
//   "pyramid.fbx"                      apex at the origin, base at z = 1 spanning -1 to 1 in x and y
#include <cstddef>

class Mesh;

// The built-in mesh names BuildBuiltinMesh makes.
extern const char* const kBuiltinMeshNames[];
extern const size_t kBuiltinMeshNameCount;

// Replaces the mesh's data with the shape of a built-in mesh name; false (mesh untouched) for a name that
// is not one of kBuiltinMeshNames. With `lightmapUVs` the mesh also gets a second UV set, the first one
// again, for a lightmap laid out like the shape's texture.
bool BuildBuiltinMesh(const char* name, Mesh& mesh, bool lightmapUVs = false);
