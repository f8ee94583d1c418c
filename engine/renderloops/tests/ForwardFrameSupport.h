#pragma once
// What the forward-frame test and benchmark share: the player started from data files written with the
// engine's own writer, unlit vertex-colour materials (opaque and alpha-blended), quad meshes with mesh
// renderers on sorting layers, an offscreen target on the OpenGL ES device, and one camera frame culled
// and drawn through the render-loop driver as the camera render does.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math/Vector3.h"
#include "engine/gfx/GfxDeviceTypes.h"

class Camera;
class GfxDevice;
class Material;
class Mesh;
class MeshRenderer;
class Object;

namespace forward_frame
{
// Before a test program starts the player on the OpenGL ES device: the software rasteriser with a fixed
// thread count (so images do not depend on the machine), and a fresh application root "/tmp/<name>-XXXXXX"
// with its Data folder, named in TORVO_APP_ROOT; false when the folder cannot be made.
bool MakeGlesPlayerScratch(const char* name, std::string* scratch, std::string* dataFolder);
// After the engine stopped: the static callbacks' destroy pass, then the application root removed.
void RemoveGlesPlayerScratch(const std::string& scratch);
// Writes the start-up files into `dataFolder` and starts the player on them; false on failure.
bool StartPlayer(const std::string& dataFolder);
// The same with the OpenGL ES device made as the player makes it, between the start-up stages.
bool StartPlayerOnGLES(const std::string& dataFolder);
// A material of a shader text whose programs are all GpuProgramIndex 0 (vertex) and 1 (fragment) of one
// GLSL source reading the vertex position only; null when the shader is not supported.
Material* MakeGlslShaderMaterial(const char* shaderText, const char* glsl, std::vector<Object*>& owned);
// The same with several GLSL sources: source k is GpuProgramIndex 2k (vertex) and 2k + 1 (fragment); the
// programs read the vertex channels of `channelMask` (the position only unless given).
Material* MakeGlslShaderMaterialOfSources(const char* shaderText, const std::vector<const char*>& glsl,
                                          std::vector<Object*>& owned, uint32_t channelMask = 0x01);

// The sorting layer above "Default" (installed by InstallSortingLayers).
constexpr int32_t kFrontLayerID = 4242;
void InstallSortingLayers();

// Objects made here are appended to `owned`, in the order they are to be destroyed.
Material* MakeVertexColorMaterial(bool blended, std::vector<Object*>& owned);
// A material of a shader text whose programs are all GpuProgramIndex 0 (vertex) and 1 (fragment) of
// the vertex-colour program; null when the shader is not supported.
Material* MakeVertexColorShaderMaterial(const char* shaderText, std::vector<Object*>& owned);
Mesh* MakeQuadMesh(float halfWidth, float halfHeight, const uint8_t rgba[4], std::vector<Object*>& owned);
MeshRenderer* AddQuadRenderer(Mesh& mesh, Material& material, const Vector3f& position, bool front,
                              int32_t order, std::vector<Object*>& owned);
Camera* MakeOrthographicCamera(float size, std::vector<Object*>& owned);

// The RGBA pixel at a world point in a size x size read-back (top row first) of an orthographic camera of
// size 5 at the origin, which sees -5..5 on both axes.
inline const uint8_t* PixelAtWorldPoint(const std::vector<uint8_t>& rgba, int32_t size, float x, float y)
{
    const int32_t px = (int32_t)((x + 5.0f) * size / 10.0f);
    const int32_t py = (int32_t)((5.0f - y) * size / 10.0f);
    return &rgba[((size_t)py * size + (size_t)px) * 4];
}

// A colour and depth target of size x size.
struct OffscreenTarget
{
    TextureID texture;
    RenderSurface* color = nullptr;
    RenderSurface* depth = nullptr;
    RenderTargetSetup setup;
    int32_t size = 0;
    void Create(GfxDevice& device, int32_t pixels);
    void Destroy(GfxDevice& device);
    // The pixels, top row first.
    std::vector<uint8_t> Read(GfxDevice& device);
};

struct FrameCounts
{
    int32_t draws = 0;
    int32_t setPassCalls = 0;
    int32_t grabCopies = 0;
    uint32_t opaque = 0;
    uint32_t transparent = 0;
};

// Clears the target, sets the viewport and the camera's matrices, culls the camera and runs the
// render-loop driver.
FrameCounts RenderCameraFrame(Camera& camera, GfxDevice& device, OffscreenTarget& target);

void UseWorkers(int32_t workers);
} // namespace forward_frame
