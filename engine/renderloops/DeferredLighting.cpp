// The lights of the deferred shading loop and the legacy light pre-pass: each light drawn into the light
// buffer as the shape that covers what it can reach (its screen rectangle, a sphere or a pyramid), kept by
// the stencil to the surfaces inside its volume, with its shadow map drawn first when it casts shadows.
#include "engine/renderloops/DeferredLoopShare.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <new>

#include "engine/camera/ActiveLights.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CullingTypes.h"
#include "engine/camera/GraphicsSettings.h"
#include "engine/camera/Light.h"
#include "engine/camera/QualitySettings.h"
#include "engine/core/utilities/Logging.h"
#include "engine/gfx/BuiltinShaderParams.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshDraw.h"
#include "engine/interfaces/BuiltinResourceManager.h"
#include "engine/renderloops/ForwardLights.h"
#include "engine/renderloops/RenderTexturePool.h"
#include "engine/renderloops/RenderingCommandBuffer.h"
#include "engine/renderloops/ShadowMaps.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderKeywords.h"
#include "engine/shaders/ShaderRuntime.h"

namespace deferred_share
{
// The light shapes, by instance ID once found among the built-in resources (a coarse and a fine sphere
// around the unit sphere, the spot light's pyramid).
enum LightShapeMeshIndex : int32_t
{
    kLightShapeCoarseSphere = 0,
    kLightShapeFineSphere = 1,
    kLightShapePyramid = 2,
};
const char* const kLightShapeNames[3] = {"icosahedron.fbx", "icosphere.fbx", "pyramid.fbx"};
int32_t s_LightShapeMeshIDs[3] = {0, 0, 0};

Mesh* LightShapeMesh(int32_t which)
{
    return dynamic_instanceID_cast<Mesh>(Object::IDToPointer(s_LightShapeMeshIDs[which]));
}

void LoadLightShapeMeshes()
{
    BuiltinResourceManager* resources = GetBuiltinResourceManagerPtr();
    for (int32_t i = 0; i < 3; ++i)
    {
        if (LightShapeMesh(i) != nullptr)
            continue;
        Object* found =
            resources != nullptr ? resources->GetResource(kBuiltinMeshClassID, kLightShapeNames[i]) : nullptr;
        s_LightShapeMeshIDs[i] = found != nullptr ? found->GetInstanceID() : 0;
    }
}

// ---- the shadowed lights ----

void BuildShadowedLightList(ShadowedLightList& list, CameraCullingData& cullingOutput,
                            const DeferredRenderLoopRecord& loop)
{
    list.receivers = MinMaxAABB(loop.m_ReceiverMin, loop.m_ReceiverMax);
    if (list.receivers.IsValid())
    {
        list.receivers.m_Min -= Vector3f(0.01f, 0.01f, 0.01f);
        list.receivers.m_Max += Vector3f(0.01f, 0.01f, 0.01f);
    }
    list.entries.clear();
    list.main = ShadowedLightEntry();
    const ActiveLights& lights = cullingOutput.activeLights;
    QualitySettings* quality = GetQualitySettingsPtr();
    const int32_t shadows =
        quality != nullptr && !quality->GetLevels().empty() ? quality->GetCurrent().shadows : 0;
    const int32_t count = lights.GetTotalCount();
    // The main light is the first record when there is one.
    const int32_t mainIndex = lights.m_HasMainLight && count > 0 ? 0 : -1;
    list.entries.reserve((size_t)std::max(count, 0));
    for (int32_t i = 0; i < count; ++i)
    {
        const ActiveLight& light = lights.lights[(size_t)i];
        if (light.m_Light == nullptr)
            continue;
        ShadowedLightEntry entry;
        entry.light = &light;
        if (light.m_ShadowedLightIndex != -1 && shadows != 0)
            entry.job = StartShadowMapJob(cullingOutput, light, list.receivers);
        if (i == mainIndex)
            list.main = entry;
        else
            list.entries.push_back(entry);
    }
}

void ReleaseShadowedLightList(ShadowedLightList& list)
{
    for (ShadowedLightEntry& entry : list.entries)
        if (entry.job != nullptr)
            entry.job->Release();
    if (list.main.job != nullptr)
        list.main.job->Release();
    list.entries.clear();
    list.main = ShadowedLightEntry();
}

// ---- one light ----

const char* const kLightTypeKeywordNames[5] = {"SPOT", "DIRECTIONAL", "DIRECTIONAL_COOKIE", "POINT",
                                               "POINT_COOKIE"};

// The index in kLightTypeKeywordNames of the light's type keyword (-1 for none).
int32_t LightTypeKeywordSlot(const ActiveLight& light)
{
    if (light.m_Type == kLightSpot)
        return 0;
    if (light.m_Type == kLightDirectional)
        return light.m_HasCookie ? 2 : 1;
    if (light.m_Type == kLightPoint)
        return light.m_HasCookie ? 4 : 3;
    return -1;
}

// Clears the five light-type keywords (their indices, -1 for one not known), then sets `keyword` (none
// when negative).
void SetDeferredLightKeyword(ShaderKeywordSet& keywords, const int32_t (&typeKeywords)[5], int32_t keyword)
{
    for (const int32_t k : typeKeywords)
        if (k >= 0)
            keywords.Disable(k);
    if (keyword >= 0)
        keywords.Enable(keyword);
}

// The world-to-light matrix the light's pass reads: the point light's own; the directional light's
// cookie space, centred; the spot light's projection onto its cookie.
Matrix4x4f DeferredWorldToLight(const ActiveLight& light)
{
    const SharedLightData& shared = *light.m_Light;
    Matrix4x4f front(Matrix4x4f::kIdentity);
    if (light.m_Type == kLightDirectional)
    {
        const float s = shared.m_CookieSize > 0.0f ? 1.0f / shared.m_CookieSize : 0.0f;
        front.SetScale(Vector3f(s, s, 0.0f));
        front.Get(0, 3) = 0.5f;
        front.Get(1, 3) = 0.5f;
    }
    else if (light.m_Type == kLightSpot)
    {
        const float nearPlane = 0.0f, farPlane = light.m_Range;
        Matrix4x4f perspective;
        for (float& v : perspective.m_Data)
            v = 0.0f;
        perspective.Get(0, 0) = perspective.Get(1, 1) = shared.m_SpotCotangent;
        perspective.Get(2, 2) =
            farPlane != nearPlane ? (nearPlane + farPlane) / (nearPlane - farPlane) : 0.0f;
        perspective.Get(2, 3) =
            farPlane != nearPlane ? 2.0f * nearPlane * farPlane / (nearPlane - farPlane) : 0.0f;
        perspective.Get(3, 2) = -1.0f;
        Matrix4x4f translate(Matrix4x4f::kIdentity);
        translate.Get(0, 3) = 0.5f;
        translate.Get(1, 3) = 0.5f;
        Matrix4x4f scale;
        scale.SetScale(Vector3f(-0.5f, -0.5f, 1.0f));
        front = translate;
        front.Multiply(perspective);
        front.Multiply(scale);
    }
    else if (light.m_Type != kLightPoint)
        return front;
    front.Multiply(shared.m_WorldToLocal);
    return front;
}

LightShapeKind ChooseLightShape(LightType type, bool intersectsNear, bool intersectsFar, bool mixed,
                                bool haveMesh)
{
    LightShapeKind kind;
    const bool local = (type == kLightSpot || type == kLightPoint) && haveMesh;
    kind.asRectangle = !local || (intersectsNear && intersectsFar);
    kind.marksVolume = local && !mixed && !intersectsNear && !intersectsFar;
    kind.insideVolume = local && intersectsNear && !intersectsFar;
    return kind;
}

GfxStencilState LightVolumeMarkStencil(uint32_t compareBits)
{
    GfxStencilState stencil;
    stencil.stencilEnable = 1;
    stencil.readMask = 255;
    stencil.writeMask = kDeferredStencilReserved;
    stencil.stencilFuncFront = stencil.stencilFuncBack = compareBits != 0 ? 6 : 8; // not equal : always
    stencil.stencilPassOpFront = stencil.stencilPassOpBack = 0;                    // keep
    stencil.stencilFailOpFront = stencil.stencilFailOpBack = 0;
    stencil.stencilZFailOpFront = stencil.stencilZFailOpBack = 5; // invert
    return stencil;
}

GfxStencilState LightPassStencil(uint32_t readMask, bool marksVolume)
{
    GfxStencilState stencil;
    stencil.stencilEnable = 1;
    stencil.readMask = static_cast<uint8_t>(readMask | (marksVolume ? kDeferredStencilReserved : 0u));
    stencil.writeMask = marksVolume ? static_cast<uint8_t>(kDeferredStencilReserved) : 255;
    stencil.stencilFuncFront = stencil.stencilFuncBack = 3; // equal
    // Drawing the light clears its volume's mark for the next light.
    const uint8_t op = marksVolume ? 1 : 0; // zero : keep
    stencil.stencilPassOpFront = stencil.stencilPassOpBack = op;
    stencil.stencilFailOpFront = stencil.stencilFailOpBack = op;
    stencil.stencilZFailOpFront = stencil.stencilZFailOpBack = op;
    return stencil;
}

namespace
{
// The lights the groups handed to the device hold (see RenderDeferredLights): the first is small, so that
// the device starts early; each next one half as large again up to the largest, since the device draws a
// group as a whole and its drawing threads meet at the end of every group.
constexpr uint32_t kFirstLightGroup = 8;
constexpr uint32_t kLargestLightGroup = 24;

// Only the shape's positions and normals feed the light's passes.
ShaderChannelsRecord LightShapeChannels(const Tintwork::ChannelAssignment* applied)
{
    ShaderChannelsRecord channels;
    const uint32_t wanted = (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal);
    channels.channelMask = applied != nullptr ? (applied->sourceMask & wanted) : wanted;
    return channels;
}

// The unit orthographic projection the rectangles are drawn under, out to the camera's far plane.
void LoadRectangleProjection(GfxDevice& device, const Camera& camera)
{
    Matrix4x4f ortho;
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, camera.GetFar());
    device.SetProjectionMatrix(ortho);
    device.SetViewMatrix(Matrix4x4f(Matrix4x4f::kIdentity));
    device.SetWorldMatrix(Matrix4x4f(Matrix4x4f::kIdentity));
}

// The light's mesh: a sphere for a point light (the fine one when it covers more than a quarter of the
// view's height), the pyramid for a spot light; null for other lights and when the built-in resources
// lack it.
Mesh* LightShapeMeshFor(const ActiveLight& light)
{
    if (light.m_Type == kLightPoint)
        return LightShapeMesh(light.m_ScreenRects[0][3] > 0.25f ? kLightShapeFineSphere
                                                                : kLightShapeCoarseSphere);
    if (light.m_Type == kLightSpot)
        return LightShapeMesh(kLightShapePyramid);
    return nullptr;
}

// The light's shape with the pass applied last: the rectangle(s) under the orthographic projection
// already loaded, or the prepared sphere or pyramid under the camera's.
void DrawLightShape(GfxDevice& device, Camera& camera, const PreparedDeferredLight& prepared,
                    bool asRectangle, const Tintwork::ChannelAssignment* applied)
{
    const ActiveLight& light = *prepared.entry->light;
    if (!asRectangle && prepared.mesh != nullptr)
    {
        DrawMeshWithMatrix(LightShapeChannels(applied), *prepared.mesh, prepared.shapeMatrix, -1);
        return;
    }
    const float whole[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    const float distance = camera.GetNear() * 1.001f;
    DrawViewportRectangle(device, camera, light.m_Type == kLightDirectional ? whole : light.m_ScreenRects[0],
                          distance);
    if (light.m_HasTwoRects && light.m_Type != kLightDirectional)
        DrawViewportRectangle(device, camera, light.m_ScreenRects[1], distance);
}

const DeviceRasterState* RasterState(GfxDevice& device, int32_t cullMode)
{
    GfxRasterState raster;
    raster.cullMode = cullMode;
    return device.CreateRasterState(raster);
}

const DeviceDepthState* DepthState(GfxDevice& device, uint8_t depthFunc)
{
    GfxDepthState depth;
    depth.depthWrite = 0;
    depth.depthFunc = depthFunc;
    return device.CreateDepthState(depth);
}

// Marks bit 16 where the visible surface lies in front of the light's closed volume's far side: the
// volume's back faces are drawn without colour, and one behind the surface inverts the bit. The light's
// own pass draws the front faces where they lie in front of the surface and clears the bit under every
// one of them, so it lights the pixels whose surface lies inside the volume, as a mark of both faces
// (each face behind the surface inverting) would, with half its triangles and pixels. False (nothing
// drawn) when the mark's material has no pass to draw with.
bool MarkLightVolume(GfxDevice& device, Camera& camera, const PreparedDeferredLight& prepared,
                     GlobalShaderState& state)
{
    Material* stencilWrite = GetStencilWriteMaterial();
    const Shader* shader = stencilWrite != nullptr ? stencilWrite->GetShader() : nullptr;
    if (shader == nullptr || shader->GetParsedShader() == nullptr ||
        shader->GetParsedShader()->GetSubShaderCount() == 0 ||
        shader->GetParsedShader()->GetSubShader(0).GetPassCount() == 0)
        return false;
    const Tintwork::ChannelAssignment* applied = stencilWrite->SetPass(0, state);
    if (applied == nullptr)
        return false;
    GfxBlendState blend;
    blend.renderTargetWriteMask = 0;
    device.SetBlendState(device.CreateBlendState(blend));
    device.SetRasterState(RasterState(device, 1)); // the back faces
    device.SetDepthState(DepthState(device, 4));   // less or equal
    device.SetStencilState(prepared.markStencil, static_cast<int32_t>(prepared.layerBits | 192u));
    DrawLightShape(device, camera, prepared, false, applied);
    device.SetBlendState(device.CreateBlendState(GfxBlendState()));
    return true;
}

// The light's shadow map (and, for a directional light, the screen-space mask made from it) with the
// values its pass reads; null when the light is drawn without shadows (its keywords cleared). The device
// matrices and the target are left as the shadow passes left them.
RenderTexture* PrepareLightShadows(Camera& camera, const ShadowedLightEntry& entry, int32_t qualityShadows,
                                   int32_t shadowProjection, const Matrix4x4f& cameraView, Material& material,
                                   GlobalShaderState& state)
{
    GfxDevice& device = GetGfxDevice();
    const ActiveLight& light = *entry.light;
    const SharedLightData& shared = *light.m_Light;
    if (qualityShadows == 0 || entry.job == nullptr)
    {
        ClearShadowKeywords(state);
        return nullptr;
    }
    const int32_t shadowType = qualityShadows == 1 ? (shared.m_ShadowType != 0 ? 1 : 0) : shared.m_ShadowType;
    ShadowMapJobHeader& job = *entry.job;
    SetShadowKeywords(state, light.m_Type, shadowType, shadowProjection, false,
                      UseSoftShadowFilter(job.m_QualityShadows, job.m_QualityShadowDistance));
    device.SetViewMatrix(cameraView);
    device.SetStencilState(device.CreateStencilState(GfxStencilState()), 0);
    RenderTexture* map = RenderShadowMap(job, state);
    if (map == nullptr)
    {
        ClearShadowKeywords(state);
        return nullptr;
    }
    const Vector4f shadowData(1.0f - shared.m_ShadowStrength, 0.0f, 0.0f, 0.0f);
    WriteBuiltinVector(device, "_LightShadowData", shadowData);
    WriteBuiltinMatrix(device, "torvo_WorldToShadow0", job.m_WorldToShadow[0]);
    if (light.m_Type == kLightPoint)
        WriteBuiltinVector(device, "_LightPositionRange",
                           Vector4f(job.m_LightPosition.x, job.m_LightPosition.y, job.m_LightPosition.z,
                                    job.m_LightRange > 0.0f ? 1.0f / job.m_LightRange : 0.0f));
    const float dx = 0.5f / static_cast<float>(std::max(map->GetDataWidth(), 1));
    const float dy = 0.5f / static_cast<float>(std::max(map->GetDataHeight(), 1));
    if (light.m_Type == kLightDirectional)
    {
        SetCascadeShaderParams(job.m_WorldToShadow, job.m_CascadeCount, job.m_SplitDistances,
                               job.m_SplitSpheres, state);
        // Receivers of a directional light read the screen-space mask made from its map, which gives the
        // map back to the pool.
        map = RenderScreenSpaceShadowMask(camera, false, map, shadowType, shadowProjection, state,
                                          shared.m_InstanceID);
        if (map == nullptr)
        {
            ClearShadowKeywords(state);
            return nullptr;
        }
    }
    WriteBuiltinVector(device, "_ShadowOffsets0", Vector4f(-dx, -dy, 0, 0));
    WriteBuiltinVector(device, "_ShadowOffsets1", Vector4f(dx, -dy, 0, 0));
    WriteBuiltinVector(device, "_ShadowOffsets2", Vector4f(-dx, dy, 0, 0));
    WriteBuiltinVector(device, "_ShadowOffsets3", Vector4f(dx, dy, 0, 0));
    static const FastPropertyName kShadowMapTexture("_ShadowMapTexture");
    material.SetTexture(kShadowMapTexture, map->GetInstanceID());
    map->SetAsSheetTexture(kShadowMapTexture, state.properties);
    return map;
}
} // namespace

// The legacy pre-pass's light buffer: camera-sized, no depth, the device's HDR light-buffer format in HDR
// and format 0 otherwise, bound over the camera target's depth and cleared to no light (0 in HDR, 1 for
// the LDR buffer that lights multiply). Null when the pool gives none.
RenderTexture* CreatePrepassLightBuffer(RenderTexture* cameraTarget, bool hdr)
{
    RenderTexturePool* pool = GetRenderTexturePool();
    GfxDevice& device = GetGfxDevice();
    const int32_t format = hdr ? device.GetDefaultHDRRTFormat() : 0;
    RenderTexture* buffer = pool != nullptr ? pool->GetTempBuffer(-1, -1, 0, format, 0, 0, 0, 1) : nullptr;
    if (buffer == nullptr)
        return nullptr;
    buffer->SetName("Light Buffer");
    if (!buffer->EnsureCreated())
    {
        pool->ReleaseTempBuffer(buffer);
        return nullptr;
    }
    RenderSurface* color = buffer->GetColorSurface();
    RenderSurface* depth =
        cameraTarget != nullptr ? cameraTarget->GetDepthSurface() : device.GetBackBufferDepthSurface();
    RenderTexture* owners[1] = {buffer};
    RenderTexture::SetActiveSurfaces(1, &color, depth, owners, 0, -1, 0, 0);
    const float none[4] = {0, 0, 0, 0}, unlit[4] = {1, 1, 1, 1};
    device.Clear(kGfxClearColor, hdr ? none : unlit, 1.0f, 0);
    return buffer;
}

void PrepareDeferredLights(PreparedDeferredLights& prepared, const ShadowedLightList& list,
                           const LightLayerStencilTable& layers)
{
    GfxDevice& device = GetGfxDevice();
    LoadLightShapeMeshes();
    for (int32_t i = 0; i < 5; ++i)
        prepared.typeKeywords[i] = ShaderKeywords::GetKeywordIndex(kLightTypeKeywordNames[i]);
    prepared.lights.clear();
    const size_t total = list.entries.size() + (list.main.light != nullptr ? 1u : 0u);
    prepared.lights.reserve(total);
    for (size_t n = 0; n < total; ++n)
    {
        const ShadowedLightEntry& entry = n < list.entries.size() ? list.entries[n] : list.main;
        const ActiveLight& light = *entry.light;
        if (light.m_Light == nullptr || light.m_Type == kLightArea)
            continue;
        const SharedLightData& shared = *light.m_Light;
        PreparedDeferredLight& out = prepared.lights.emplace_back();
        out.entry = &entry;
        out.mixed = shared.m_BakeIndex >= 0 && shared.m_BakeMode == 1;
        const int32_t slot = LightTypeKeywordSlot(light);
        out.keyword = slot >= 0 ? prepared.typeKeywords[slot] : -1;
        out.worldToLight = DeferredWorldToLight(light);
        // A light whose mesh the built-in resources lack is drawn as its rectangle.
        Mesh* mesh = LightShapeMeshFor(light);
        out.shape = ChooseLightShape(light.m_Type, light.m_IntersectsNearPlane, light.m_IntersectsFarPlane,
                                     out.mixed, mesh != nullptr);
        if (!out.shape.asRectangle)
        {
            out.mesh = mesh;
            out.shapeMatrix.SetIdentity();
            if (light.m_Type == kLightPoint)
            {
                out.shapeMatrix.SetTranslate(light.m_Position);
                out.shapeMatrix.Scale(Vector3f(light.m_Range, light.m_Range, light.m_Range));
            }
            else
            {
                const float cotangent = shared.m_SpotCotangent > 0.0f ? shared.m_SpotCotangent : 1.0f;
                out.shapeMatrix = shared.m_LocalToWorld;
                out.shapeMatrix.Scale(
                    Vector3f(light.m_Range / cotangent, light.m_Range / cotangent, light.m_Range));
            }
        }
        const Vector3f direction = shared.m_LocalToWorld.GetAxisZ();
        const float invRangeSquared = light.m_Range > 0.0f ? 1.0f / (light.m_Range * light.m_Range) : 0.0f;
        const float position[4] = {light.m_Position.x, light.m_Position.y, light.m_Position.z,
                                   invRangeSquared};
        const float towards[4] = {direction.x, direction.y, direction.z, 0.0f};
        const float color[4] = {shared.m_FinalColor.r, shared.m_FinalColor.g, shared.m_FinalColor.b,
                                shared.m_FinalColor.a};
        std::copy(std::begin(position), std::end(position), out.position);
        std::copy(std::begin(towards), std::end(towards), out.direction);
        std::copy(std::begin(color), std::end(color), out.color);
        // A mixed light lights only objects neither lightmapped nor probe-lit; the layers the light
        // leaves out must have their bit clear where it draws.
        out.reference = out.mixed ? 192u : 128u;
        out.layerBits = GetLightLayerStencilBits(light.m_CullingMask, layers);
        if (out.shape.marksVolume)
            out.markStencil = device.CreateStencilState(LightVolumeMarkStencil(out.layerBits));
        out.passStencil =
            device.CreateStencilState(LightPassStencil(out.reference | out.layerBits, out.shape.marksVolume));
    }
}

void RenderDeferredLights(RenderLoopContext& context, Camera& camera, Material& material,
                          ShadowedLightList& list, RenderTexture*& lightBuffer, RenderTexture* cameraTarget,
                          bool hdr, const LightLayerStencilTable& layers, const Vector4f& fade, bool legacy,
                          ShadowMapCache* keep, const PreparedDeferredLights* prepared)
{
    PreparedDeferredLights own;
    if (prepared == nullptr)
    {
        PrepareDeferredLights(own, list, layers);
        prepared = &own;
    }
    GfxDevice& device = GetGfxDevice();
    GlobalShaderState& state = GetGlobalShaderState();
    QualitySettings* quality = GetQualitySettingsPtr();
    const bool haveQuality = quality != nullptr && !quality->GetLevels().empty();
    const int32_t qualityShadows = haveQuality ? quality->GetCurrent().shadows : 0;
    const int32_t shadowProjection = haveQuality ? quality->GetCurrent().shadowProjection : 1;
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    device.SetInvertFrontFace(false);
    const Matrix4x4f savedWorld = device.GetWorldMatrix(), savedView = device.GetViewMatrix(),
                     savedProjection = device.GetProjectionMatrix();
    device.SetWorldMatrix(Matrix4x4f(Matrix4x4f::kIdentity));
    if (context.m_Holder != nullptr)
        RunCameraCommandBuffers(*context.m_Holder, kCameraEventBeforeLighting, context.m_Nodes);

    static const FastPropertyName kLightPos("_LightPos"), kLightDir("_LightDir"), kLightColor("_LightColor"),
        kLightAsQuad("_LightAsQuad"), kLightTexture("_LightTexture0"), kLightTextureB("_LightTextureB0"),
        kSrcBlend("_SrcBlend"), kDstBlend("_DstBlend"), kLightmapFade("torvo_LightmapFade");
    const ForwardLightTextures textures = GetForwardLightTextures();
    const int32_t lightPass = legacy && hdr ? 1 : 0;
    const DeviceStencilState* defaultStencil = device.CreateStencilState(GfxStencilState());
    RenderSurface* depth =
        cameraTarget != nullptr ? cameraTarget->GetDepthSurface() : device.GetBackBufferDepthSurface();

    // Where the device draws flushed work at once, the lights go to it in groups, so that it draws the
    // first ones while the rest are recorded (else a pass of many lights is drawn only once it is whole).
    const bool flushGroups = GetGraphicsCaps().drawsFlushedWorkEarly;
    uint32_t unflushedLights = 0;
    uint32_t groupSize = kFirstLightGroup;
    // Every light but the main one in order, then the main light: it is drawn last.
    for (const PreparedDeferredLight& one : prepared->lights)
    {
        const ShadowedLightEntry& entry = *one.entry;
        const ActiveLight& light = *entry.light;
        // The legacy light buffer is made for the first light it draws.
        if (lightBuffer == nullptr && legacy)
            lightBuffer = CreatePrepassLightBuffer(cameraTarget, hdr);
        if (lightBuffer == nullptr)
            break;
        const SharedLightData& shared = *light.m_Light;
        SetDeferredLightKeyword(state.keywords, prepared->typeKeywords, one.keyword);
        WriteBuiltinMatrix(device, "torvo_WorldToLight", one.worldToLight);
        if (light.m_HasCookie)
            state.properties.SetTexture(kLightTexture, light.m_CookieInfo.textureID,
                                        light.m_CookieInfo.dimension);
        else
            state.properties.SetTexture(kLightTexture, textures.spotCookie, textures.spotCookieDimension);
        LightShapeKind shape = one.shape;
        state.properties.SetVector(kLightPos, one.position);
        state.properties.SetVector(kLightDir, one.direction);
        state.properties.SetVector(kLightColor, one.color);
        state.properties.SetFloat(kLightAsQuad, shape.asRectangle ? 1.0f : 0.0f);
        state.properties.SetTexture(kLightTextureB, textures.attenuation, textures.attenuationDimension);

        // The shadow map first: it draws into targets of its own.
        RenderTexture* shadowMap =
            PrepareLightShadows(camera, entry, qualityShadows, shadowProjection, savedView, material, state);
        device.SetProjectionMatrix(savedProjection);
        device.SetViewMatrix(savedView);
        device.SetWorldMatrix(Matrix4x4f(Matrix4x4f::kIdentity));
        device.SetInvertFrontFace(false);
        if (RenderTexture::GetActive(0) != lightBuffer || shadowMap != nullptr)
        {
            RenderSurface* color = lightBuffer->GetColorSurface();
            RenderTexture* owners[1] = {lightBuffer};
            RenderTexture::SetActiveSurfaces(1, &color, depth, owners, 0, -1, 0, 0);
            if (lightBuffer == cameraTarget)
                device.SetViewport(RectToRectInt(camera.GetPixelRect()));
            else
                device.SetViewport(RectInt{0, 0, lightBuffer->GetDataWidth(), lightBuffer->GetDataHeight()});
        }

        const DeviceStencilState* passStencil = one.passStencil;
        if (shape.asRectangle)
            LoadRectangleProjection(device, camera);
        else if (shape.marksVolume && !MarkLightVolume(device, camera, one, state))
        {
            // The light then covers its whole shape.
            shape.marksVolume = false;
            passStencil = device.CreateStencilState(LightPassStencil(one.reference | one.layerBits, false));
        }

        // The light adds into an HDR buffer and multiplies an LDR one; the legacy material has a pass for
        // each instead.
        if (!legacy)
        {
            material.SetFloat(kSrcBlend, hdr ? 1.0f : 2.0f);
            material.SetFloat(kDstBlend, hdr ? 1.0f : 0.0f);
        }
        const float lightmapFade[4] = {fade.x, fade.y, 0.0f, 0.0f};
        state.properties.SetVector(kLightmapFade, lightmapFade);
        WriteBuiltinVector(device, "torvo_LightmapFade", Vector4f(fade.x, fade.y, 0.0f, 0.0f));
        WriteBuiltinVector(device, "_LightShadowData",
                           Vector4f(1.0f - shared.m_ShadowStrength, fade.y, fade.z, fade.w));
        if (const Tintwork::ChannelAssignment* applied = material.SetPass(lightPass, state))
        {
            device.SetStencilState(
                passStencil,
                static_cast<int32_t>(one.reference | (shape.marksVolume ? kDeferredStencilReserved : 0u)));
            // From inside its volume a light's near faces are behind the camera: its far faces are drawn
            // where the surface lies in front of them.
            device.SetRasterState(RasterState(device, shape.insideVolume ? 1 : 2));
            device.SetDepthState(DepthState(device, shape.insideVolume ? 5 : 4)); // greater : less or equal
            DrawLightShape(device, camera, one, shape.asRectangle, applied);
            if (flushGroups && ++unflushedLights == groupSize)
            {
                device.FlushCommands();
                unflushedLights = 0;
                groupSize = std::min(kLargestLightGroup, groupSize + groupSize / 2);
            }
        }
        // The map (a directional light's screen-space mask) stays in the cache for the forward pass when it
        // has receivers; otherwise it goes back to the pool.
        RenderTexturePool* pool = GetRenderTexturePool();
        if (shadowMap != nullptr && pool != nullptr &&
            (keep == nullptr || entry.job == nullptr ||
             !keep->Insert(shared.m_InstanceID, *entry.job, *shadowMap, light.m_Type == kLightDirectional)))
            pool->ReleaseTempBuffer(shadowMap);
        device.SetProjectionMatrix(savedProjection);
        device.SetViewMatrix(savedView);
        device.SetWorldMatrix(Matrix4x4f(Matrix4x4f::kIdentity));
    }
    SetDeferredLightKeyword(state.keywords, prepared->typeKeywords, -1);
    ClearShadowKeywords(state);
    device.SetStencilState(defaultStencil, 0);
    device.SetRasterState(RasterState(device, 2));
    if (context.m_Holder != nullptr)
        RunCameraCommandBuffers(*context.m_Holder, kCameraEventAfterLighting, context.m_Nodes);
    device.SetProjectionMatrix(savedProjection);
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
    device.SetWireframe(wireframe);
}
} // namespace deferred_share
