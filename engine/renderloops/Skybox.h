#pragma once
// The skybox around a camera: a six-sided box (one shader pass per face) for six-pass sky materials,
// otherwise a subdivided sphere drawn with every suitable pass. Both vertex buffers are made on first
// use and kept until ReleaseSkyboxBuffers.
#include <cstdint>

#include "engine/core/math/Matrix4x4.h"

class Camera;
class GfxDevice;
class Material;
class VertexBuffer;

// The whole draw: matrices around the camera with an infinite far plane, the sky lighting, then the
// faces or the sphere; the device matrices are restored afterwards.
void RenderSkybox(Material& material, Camera& camera);
// That projection: the camera's non-oblique one (identity for an orthographic camera) with elements
// (2, 2) = -0.999999, (2, 3) = -1.999999 x near x 0.01 and (3, 2) = -1.
Matrix4x4f GetSkyboxProjection(Camera& camera);
void SetupSkyboxLighting(GfxDevice& device);
void DrawSkyboxFace(Material& material, int32_t face);
void DrawSkyboxMesh(Material& material);

// 36 vertices of 24 bytes (position, colour, 2D texture coordinate); face f uses vertices 6f to 6f + 5.
VertexBuffer* GetSkyboxBoxBuffer();
// Triangles of 28-byte vertices on the unit sphere (position, colour, 3D texture coordinate).
VertexBuffer* GetSkyboxSphereBuffer(uint32_t* vertexCount = nullptr);
void ReleaseSkyboxBuffers();

// The sphere's vertex positions (three floats each), as GetSkyboxSphereBuffer uploads them.
void BuildSkyboxSpherePositions(float* out, uint32_t capacity, uint32_t& count);
