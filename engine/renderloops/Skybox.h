#pragma once
// The skybox around a camera: a six-sided box (one shader pass per face) for six-pass sky materials,
// otherwise a subdivided sphere drawn with every suitable pass. Both vertex buffers are made on first
// use and kept until ReleaseSkyboxBuffers.
#include <cstdint>
#include <vector>

#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector4.h"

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
// The sky's lighting constants from the render settings' sun: "_WorldSpaceLightPos0" = (its transform
// applied to (0, 0, -1), 0) and "_LightColor0" its final colour (black while a reflection probe renders
// its faces); without a sun a black light from (0, 0, -1, 0). No vertex lights, no ambient harmonics.
void SetupSkyboxLighting(GfxDevice& device);
// The same constants with the light given.
void SetupSkyboxLighting(GfxDevice& device, const Vector4f& lightDirection, const Vector4f& lightColor);
// Whether the material draws as the six faces of a box: its shader has exactly six passes and its compiled
// data does not mark it otherwise (shader_bake::MarkSkyboxSphere).
bool DrawsSkyboxFaces(Material& material);
void DrawSkyboxFace(Material& material, int32_t face);
void DrawSkyboxMesh(Material& material);

// 36 vertices of 24 bytes (position, colour, 2D texture coordinate); face f uses vertices 6f to 6f + 5.
VertexBuffer* GetSkyboxBoxBuffer();
// Triangles of 28-byte vertices on the unit sphere (position, colour, 3D texture coordinate).
VertexBuffer* GetSkyboxSphereBuffer(uint32_t* vertexCount = nullptr);
void ReleaseSkyboxBuffers();

// The pass a six-pass skybox material draws for environment-capture face f (+X, -X, +Y, -Y, +Z, -Z; the
// face views are the cube faces', GetCubeFaceViewRow).
int32_t GetCaptureFacePass(int32_t face);
// The GI environment's skybox capture: six r x r faces of the skybox seen from the origin (the face
// views above, 90 degrees, aspect 1, near 0.1, far 10, front faces inverted, the main light black from
// `sunDirection`), each cleared to (0, 0, 0, 0) first, read back into `faces` as 8-bit ARGB texels, rows
// top first, face f from texel f x r x r. The device's matrices, winding, viewport and active target
// are restored. False without render textures, a frame, or a temporary target.
bool CaptureSkyboxFaces(Material& skybox, int32_t resolution, const float sunDirection[4],
                        std::vector<uint8_t>& faces);

// The sphere's vertex positions (three floats each), as GetSkyboxSphereBuffer uploads them.
void BuildSkyboxSpherePositions(float* out, uint32_t capacity, uint32_t& count);
