#pragma once
// Per-object lights of the forward loop: which lights of an object's light list become its main light,
// its additional per-pixel lights, its vertex lights, and what is folded into its spherical harmonics.
#include <cstdint>

#include "engine/camera/ActiveLights.h"
#include "engine/camera/PerRendererLightLists.h"
#include "engine/core/utilities/DynamicArray.h"

struct RenderNode;

struct ObjectLightBlock
{
    float sh[27] = {};
    const ActiveLight* mainLight = nullptr;
    int32_t pixelLightCount = 0;
    int32_t vertexLightCount = 0;
    float pixelFade = 1.0f;
    float vertexFade = 1.0f;
    float mainLightOcclusion = 1.0f;
    // Start of the block's lights in the loop's light array: the per-pixel ones, then the vertex ones.
    uint32_t firstLight = 0;
};

struct LightProbeContext;

struct ForwardObjectFlags
{
    bool vertexLit = false;
    // The sub-shader has an additional-light ("FORWARDADD") pass.
    bool hasAddPass = true;
    // The sub-shader's base pass takes only the directional light.
    bool onlyDirectional = false;
    int32_t pixelLightCount = 4;
    // The ambient harmonics an object starts from when it takes no probe lighting.
    const float* ambientSH = nullptr;
    bool hasLightProbeTetrahedra = false;
    bool hasLightProbes = false;
    // The probes a probe-lit object starts from (null: it starts from zero).
    const LightProbeContext* probes = nullptr;
};

// The probe lighting of a node that takes its ambient light from probes: the blend of its cell's probes
// (or its one explicit probe). False, leaving `out` alone, for other nodes.
bool GetNodeProbeLighting(const RenderNode& node, const LightProbeContext& probes, float out[27]);

// Appends one block to blocks and its light references to lights.
void BuildObjectLightBlock(dynamic_array<ObjectLightBlock>& blocks, dynamic_array<const ActiveLight*>& lights,
                           const LightListEntry* list, int32_t count, const ActiveLights& active,
                           const RenderNode& node, bool dropOffscreen, const ForwardObjectFlags& flags);

// Adds a light, with the attenuation at the object's bounds, to the block's harmonics.
void AddLightToSH(const AABB& objectBounds, const ActiveLight& light, ObjectLightBlock& block, float weight);

class GfxDevice;
struct GlobalShaderState;

// The light values of a "FORWARDBASE" pass: up to four vertex lights and the main light, with their
// keywords in the pass state.
void SetForwardBaseLights(const ObjectLightBlock& block, const ActiveLight* const* blockLights,
                          GlobalShaderState& passState, GfxDevice& device);
// What an additional light without a cookie binds as "_LightTexture0": the render settings' default spot
// cookie for a spot light, the built-in attenuation lookup for a point light (texture ID 0: none).
struct ForwardLightTextures
{
    uint32_t spotCookie = 0;
    int32_t spotCookieDimension = 2;
    uint32_t attenuation = 0;
    int32_t attenuationDimension = 2;
};
ForwardLightTextures GetForwardLightTextures();
// One additional per-pixel light of a "FORWARDADD" pass, its colour times fade; "_LightTexture0" in the
// pass state is its cookie, else the default of its type (a directional light without cookie binds none).
void SetForwardAddLight(const ActiveLight& light, GlobalShaderState& passState, GfxDevice& device,
                        const ForwardLightTextures& textures, float fade);
// Whether two objects' light blocks differ for drawing (the batcher must flush between them).
bool LightBlocksDiffer(const ObjectLightBlock& a, const ActiveLight* const* aLights,
                       const ObjectLightBlock& b, const ActiveLight* const* bLights);
// Up to eight vertex lights of a vertex-lit pass in view space, with their keywords; slots past count
// are cleared.
void SetVertexLights(int32_t count, const ActiveLight* const* lights, GlobalShaderState& passState,
                     GfxDevice& device);
// The device scissor of a light's screen rectangle for a stereo eye (eye 0 outside stereo), scaled to
// the viewport and offset by its origin unless told not to, rounded to whole pixels.
struct RectInt;
RectInt CalculateLightScissor(const ActiveLight& light, int32_t eye, const RectInt& viewport, bool offset);
void SetLightScissor(const ActiveLight& light, int32_t eye, GfxDevice& device);
// The camera keeps no scissor of its own: scissoring is switched off again.
void RestoreScissor(GfxDevice& device);

// Writes a built-in vector or matrix of the device by name; an unknown name writes nothing.
void WriteBuiltinVector(GfxDevice& device, const char* name, const Vector4f& value);
void WriteBuiltinMatrix(GfxDevice& device, const char* name, const Matrix4x4f& value);
