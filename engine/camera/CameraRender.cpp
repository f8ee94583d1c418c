// A camera's render: the rendering-path, HDR and anti-aliasing decisions, the set-up of target,
// viewport, matrices and shader values, the clear and skybox the render loops ask for, the render
// itself through the render-loop hooks, standalone renders with the device state saved around them,
// and the argument checks of cubemap renders.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/camera/BillboardParameters.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraClasses.h"
#include "engine/camera/CubemapGPU.h"
#include "engine/camera/CullingTypes.h"
#include "engine/camera/DeviceMatrices.h"
#include "engine/camera/FlareManager.h"
#include "engine/camera/GraphicsSettings.h"
#include "engine/camera/HaloManager.h"
#include "engine/camera/Light.h"
#include "engine/camera/QualitySettings.h"
#include "engine/camera/RenderManager.h"
#include "engine/camera/RenderSettings.h"
#include "engine/camera/RendererScene.h"
#include "engine/camera/ShadowCulling.h"
#include "engine/camera/SharedRendererScene.h"
#include "engine/core/threads/SystemInfo.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/core/utilities/Logging.h"
#include "engine/gfx/BuiltinShaderParams.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/interfaces/IEnlighten.h"
#include "engine/interfaces/ModuleInterfaces.h"
#include "engine/shaders/BuiltinTimeValues.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/ShaderKeywords.h"
#include "engine/shaders/ShaderPropertySheet.h"

namespace
{
// The camera events the camera runs itself (the render loops run the others).
constexpr int32_t kEventBeforeDepthTexture = 0;
// The depth events come in pairs: RenderDepthTextures gets the event after a texture by adding one
// to the event before it, so 1 and 3 have no constant of their own. Changing either depth value
// moves its partner too.
constexpr int32_t kEventBeforeDepthNormalsTexture = 2;
constexpr int32_t kEventBeforeSkybox = 14;
constexpr int32_t kEventAfterSkybox = 15;
constexpr int32_t kEventAfterEverything = 20;

// The HDR render-texture format (ARGBHalf).
constexpr int32_t kHDRRenderTextureFormat = 2;

// Returns 0 when there are no quality settings or no levels. The level list is tested before
// GetCurrent, because an empty list has no current level to read.
int32_t QualityAntiAliasing()
{
    QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr && !quality->GetLevels().empty() ? quality->GetCurrent().antiAliasing : 0;
}

// Writes into the global keyword set, so a keyword stays as it is left until the next call, also
// for the cameras that render later. Callers therefore set the off state as well as the on state.
// A name without a keyword index is ignored.
void SetKeyword(const char* name, bool on)
{
    const int32_t keyword = ShaderKeywords::GetKeywordIndex(name);
    if (keyword < 0)
        return;
    ShaderKeywordSet& keywords = GetGlobalShaderState().keywords;
    if (on)
        keywords.Enable(keyword);
    else
        keywords.Disable(keyword);
}

// Stores the value in the device's built-in parameter block under the index found for the name. A
// name that is not a built-in vector gives an index outside the range, and the write is dropped
// instead of landing outside the array.
void WriteVector(GfxDevice& device, const char* name, const Vector4f& value)
{
    const int32_t index = FindBuiltinShaderParam(kBuiltinVector, name);
    if (index >= 0 && index < kBuiltinVectorCount)
        device.GetBuiltinParamValues().vectors[index] = value;
}

void WriteMatrix(GfxDevice& device, const char* name, const Matrix4x4f& value)
{
    const int32_t index = FindBuiltinShaderParam(kBuiltinMatrix, name);
    if (index >= 0 && index < kBuiltinMatrixCount)
        device.GetBuiltinParamValues().matrices[index] = value;
}

// The texture ID a global texture property holds (0: none or no such property).
uint32_t GlobalTextureID(const char* name)
{
    const ShaderPropertySheet& sheet = GetGlobalShaderState().properties;
    const int32_t position = sheet.FindProperty(kShaderPropTexture, FastPropertyName(name));
    if (position < 0)
        return 0;
    // The sheet hands out an untyped pointer, so the ID is copied out byte by byte. That makes no
    // assumption about the alignment or type of the storage, and a null pointer leaves the ID at
    // 0.
    const void* value = sheet.GetValue(position);
    uint32_t id = 0;
    if (value != nullptr)
        std::memcpy(&id, value, sizeof(id));
    return id;
}

// Puts a saved global texture back (only where the render set one since).
void RestoreGlobalTexture(const char* name, uint32_t textureID)
{
    ShaderPropertySheet& sheet = GetGlobalShaderState().properties;
    const FastPropertyName property(name);
    // A saved ID of 0 is written back as well: if the property did not exist at the save but does
    // now, it goes back to holding no texture. A property that still does not exist is not
    // created.
    if (sheet.FindProperty(kShaderPropTexture, property) >= 0)
        sheet.SetTexture(property, textureID, 2);
}

// A missing colour surface counts as the back buffer, so SetupRender then takes the camera's pixel
// rectangle for the viewport and SaveDeviceState records no render texture.
bool IsBackBufferActive(GfxDevice& device)
{
    const RenderSurface* color = device.GetActiveRenderColorSurface(0);
    return color == nullptr || color->isBackBuffer != 0;
}

// False means that nothing was bound, either because the service is not installed or because it
// refused. ActivateCurrentTarget relies on this result to go on to its next choice of target.
bool SetActiveTarget(int32_t renderTextureID, uint32_t flags)
{
    const CameraServices& services = GetCameraServices();
    return services.setActiveRenderTexture != nullptr &&
           services.setActiveRenderTexture(renderTextureID, flags);
}
} // namespace

// One table shared by all cameras, built on the first call, so code that runs during static
// initialisation can already fill it in. Callers get a reference and test an entry before they use
// it.
CameraScriptCallbacks& GetCameraScriptCallbacks()
{
    static CameraScriptCallbacks s_Callbacks;
    return s_Callbacks;
}

CameraRenderLoopHooks& GetCameraRenderLoopHooks()
{
    static CameraRenderLoopHooks s_Hooks;
    return s_Hooks;
}

// Turns the camera's setting into a path from 0 to 3 that can run here. Paths 0 and 1 pass without
// a check, while 2 and 3 must meet each condition below or become 1. For example, 3 on a device
// without deferred shading gives 1.
int32_t Camera::CalculateRenderingPath() const
{
    int32_t path = m_RenderingPath;
    // -1 means that the camera follows the project's default. The default goes through the same
    // checks as a path set on the camera, so a default of 2 can still end as 1.
    if (path == -1)
        path = GetCameraServices().getDefaultRenderingPath != nullptr
                   ? GetCameraServices().getDefaultRenderingPath()
                   : 1;
    if (path == 0 || path == 1)
        return path;
    const GraphicsCaps& caps = GetGraphicsCaps();
    if ((path == 2 && !caps.hasLightPrepass) || (path == 3 && !caps.hasDeferredShading) || path < 0 ||
        path > 3)
        return 1;
    // The deferred paths also need a perspective camera, render textures and no oblique near plane.
    Camera& self = const_cast<Camera&>(*this);
    // GetProjectionMatrix is not a const method, hence the cast. An ordinary perspective matrix
    // has zeros at (2, 0) and (2, 1); an oblique near plane puts its x and y terms there, so a
    // value other than zero in either rules the deferred paths out.
    const Matrix4x4f& projection = self.GetProjectionMatrix();
    if (m_Orthographic || !caps.hasRenderTextures || projection.Get(2, 0) != 0.0f ||
        projection.Get(2, 1) != 0.0f)
        return 1;
    return path;
}

bool Camera::CalculateUsingHDR() const
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The mask holds one bit per render-texture format, so format 2 is bit 2: a mask of 5 (binary
    // 101) has it and a mask of 3 (binary 011) does not.
    if (((caps.renderTextureFormatMask >> kHDRRenderTextureFormat) & 1u) == 0 || !m_HDR)
        return false;
    const int32_t path = CalculateRenderingPath();
    if (path == 3 && !caps.hasDeferredHDR)
        return false;
    // Outside the deferred paths, a quality level that asks for anti-aliasing turns HDR off. Paths
    // 2 and 3 keep it whatever the quality level says, as GetAntiAliasingSamples gives them a
    // single sample anyway.
    return QualityAntiAliasing() == 0 || path == 2 || path == 3;
}

// The result is a sample count for the target, where 1 means no anti-aliasing. The camera's own
// target texture takes precedence over the quality level, since its sample count is fixed by the
// texture.
int32_t Camera::GetAntiAliasingSamples() const
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const int32_t path = CalculateRenderingPath();
    if (!caps.hasMultisampling || path == 2 || path == 3)
        return 1;
    if (HasResolvableTargetTexture())
    {
        const CameraServices& services = GetCameraServices();
        return services.getRenderTextureSamples != nullptr ? services.getRenderTextureSamples(m_TargetTexture)
                                                           : 1;
    }
    if (!caps.canResolveAntiAliasedImageTargets)
        return 1;
    const int32_t quality = QualityAntiAliasing();
    // Quality values 0 and 1 both come out as 1, and 4 comes out as 4 unless the device prefers to
    // do without.
    return quality > 1 && !caps.prefersNoQualityAntiAliasing ? quality : 1;
}

// While the render draws into a texture of the image filters, the area is that whole texture: a
// 640 by 360 texture gives (0, 0, 640, 360). For the camera's own target, its own buffers or the
// screen it is the pixel rectangle, which is also the answer when the texture's size cannot be
// found.
Rectf Camera::GetRenderRectangle() const
{
    if (m_CurrentTargetTexture != 0 && m_CurrentTargetTexture != m_TargetTexture &&
        m_CurrentTargetTexture != m_TargetBufferOwners[0])
    {
        int32_t width = 0, height = 0;
        if (GetCameraServices().getRenderTextureSize != nullptr &&
            GetCameraServices().getRenderTextureSize(m_CurrentTargetTexture, width, height))
            return Rectf{0.0f, 0.0f, (float)width, (float)height};
    }
    return GetPixelRect();
}

// Takes a copy, so that one render keeps the same view, projection and position from start to end.
// The position comes from GetPosition and not from the view matrix, so a view set by hand does not
// change it.
CameraMatrices Camera::GetCameraMatrices()
{
    CameraMatrices matrices;
    matrices.worldToCamera = GetWorldToCameraMatrix();
    matrices.projection = GetProjectionMatrix();
    matrices.position = GetPosition();
    return matrices;
}

// Runs for the main target, again for each depth texture that is drawn, and from
// RestoreDeviceState. The flags decide how much it touches: with 0 it neither prepares the image
// filters nor binds a target or sets a viewport. HDR is decided first because the filters and the
// intermediate texture depend on it.
void Camera::SetupRender(const CameraMatrices& matrices, uint32_t renderFlags)
{
    m_UsingHDR = CalculateUsingHDR();
    SetKeyword("TORVO_HDR_ON", m_UsingHDR);
    SetKeyword("TORVO_COLORSPACE_GAMMA", !IsShaderColorSpaceLinear());
    CameraRenderLoopHooks& hooks = GetCameraRenderLoopHooks();
    const bool needsTarget = NeedsIntermediateTarget();
    if ((renderFlags & kRenderPrepareImageFilters) != 0 && m_RenderLoop != nullptr &&
        hooks.prepareImageFilters != nullptr)
        hooks.prepareImageFilters(*m_RenderLoop, needsTarget, m_UsingHDR, GetAntiAliasingSamples());
    // Unless the camera draws straight into its target, it draws into the filters' texture.
    int32_t intermediate = 0;
    if (!RendersDirectly(needsTarget) && m_RenderLoop != nullptr && hooks.getImageFilterTarget != nullptr)
    {
        const bool last = (renderFlags & kRenderUseLastFilterTarget) != 0;
        intermediate = hooks.getImageFilterTarget(*m_RenderLoop, last);
        // What the target already holds shows through when the camera does not clear its colour.
        if (intermediate != 0 && !last && HasResolvableTargetTexture() &&
            (renderFlags & kRenderNoTargetCopy) == 0 && (m_ClearFlags == 3 || m_ClearFlags == 4) &&
            hooks.blitRenderTexture != nullptr)
            hooks.blitRenderTexture(m_TargetTexture, intermediate);
    }
    // 0 here means that no texture is the target, so the camera draws to the screen or to its own
    // buffers; ActivateCurrentTarget tells these two apart. When the filters supply no texture,
    // the camera's own target is used.
    m_CurrentTargetTexture = intermediate != 0 ? intermediate : (HasResolvableTargetTexture() ? m_TargetTexture : 0);
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    // Without this flag the bound target stays as it is. RenderDepthTextures depends on that,
    // because it binds a depth texture and then calls this method for the matrices and shader
    // values alone.
    if ((renderFlags & kRenderSetTargetAndViewport) != 0)
    {
        // The target must be bound before the viewport is worked out: binding can change
        // m_CurrentTargetTexture, which GetRenderRectangle reads, and the back-buffer test looks
        // at what is bound now.
        ActivateCurrentTarget();
        device.SetViewport(RectToRectInt(IsBackBufferActive(device) ? GetPixelRect() : GetRenderRectangle()));
    }
    // Both matrices must be on the device before SetCameraShaderParams, which reads the device's
    // projection back and updates the frustum planes from the device state.
    device.SetProjectionMatrix(matrices.projection);
    device.SetViewMatrix(matrices.worldToCamera);
    SetCameraShaderParams(matrices);
    QualitySettings* quality = GetQualitySettingsPtr();
    SetupBillboardParameters(GetGlobalShaderState().keywords, device.GetBuiltinParamValues(),
                             quality != nullptr && !quality->GetLevels().empty() &&
                                 quality->GetCurrent().billboardsFaceCameraPosition,
                             matrices.worldToCamera, matrices.position);
}

namespace
{
bool AntiAliasingInUse()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    return caps.hasMultisampling && QualityAntiAliasing() >= 2 && !caps.prefersNoQualityAntiAliasing;
}
} // namespace

// Creates the render loop if there is none yet, because the filters are kept there and may be
// added before the camera's first render. Without a loop or a hook the filter is dropped.
void Camera::AddImageFilter(Object* component, ImageFilterCallback callback, bool transformsToLDR,
                            bool afterOpaque)
{
    CameraRenderLoopHooks& hooks = GetCameraRenderLoopHooks();
    if (RenderLoop* loop = EnsureRenderLoop(); loop != nullptr && hooks.addImageFilter != nullptr)
        hooks.addImageFilter(*loop, component, callback, transformsToLDR, afterOpaque);
}

// Does not create a loop: a camera without one has no filters to remove.
void Camera::RemoveImageFilter(Object* component, ImageFilterCallback callback)
{
    CameraRenderLoopHooks& hooks = GetCameraRenderLoopHooks();
    if (m_RenderLoop != nullptr && hooks.removeImageFilter != nullptr)
        hooks.removeImageFilter(*m_RenderLoop, component, callback);
}

// Deferred paths always need a texture to draw into. Otherwise it depends on the filters. With one
// final filter and none after opaque, the answer is no without anti-aliasing, but yes with
// anti-aliasing on a device that can resolve such targets.
bool Camera::NeedsIntermediateTarget() const
{
    const int32_t path = CalculateRenderingPath();
    if (path == 2 || path == 3)
        return true;
    int32_t afterOpaque = 0, final = 0;
    CameraRenderLoopHooks& hooks = GetCameraRenderLoopHooks();
    if (m_RenderLoop != nullptr && hooks.countImageFilters != nullptr)
        hooks.countImageFilters(*m_RenderLoop, afterOpaque, final);
    if (!AntiAliasingInUse())
        return afterOpaque > 0;
    return GetGraphicsCaps().canResolveAntiAliasedImageTargets && afterOpaque + final > 0;
}

// Takes the result of NeedsIntermediateTarget as an argument so that SetupRender works it out
// once. With no target texture and no own buffers, clear modes 3 and 4 leave the screen's colour
// in place, and drawing straight onto it keeps what is already there.
bool Camera::RendersDirectly(bool needsTarget) const
{
    if (needsTarget || HasResolvableTargetTexture() || HasOwnTargetBuffers())
        return false;
    return AntiAliasingInUse() || m_ClearFlags == 3 || m_ClearFlags == 4;
}

// Expects the device to hold this camera's matrices already. Some values come from the matrices
// passed in and others from the camera's fields, such as near, far and the orthographic size.
void Camera::SetCameraShaderParams(const CameraMatrices& matrices)
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    Tintwork::SetBuiltinTimeAndColorSpaceValues(-1.0f, device);
    const Vector3f& p = matrices.position;
    WriteVector(device, "_WorldSpaceCameraPos", Vector4f(p.x, p.y, p.z, 0.0f));
    Matrix4x4f flip;
    // The flip is applied after the view matrix and negates z, so a point 5 units ahead, at z = -5
    // in view space, reaches shaders with z = 5. The inverse is taken of the flipped matrix so
    // that the two shader matrices undo each other.
    flip.SetScale(Vector3f(1, 1, -1));
    const Matrix4x4f worldToCamera = flip * matrices.worldToCamera;
    Matrix4x4f cameraToWorld;
    worldToCamera.InvertGeneral3D(cameraToWorld);
    WriteMatrix(device, "torvo_WorldToCamera", worldToCamera);
    WriteMatrix(device, "torvo_CameraToWorld", cameraToWorld);
    UpdateDeviceFrustumPlanes(device);
    const float n = GetProjectionNear(), f = GetProjectionFar();
    // Zero planes are replaced by 1 only where they are divisors; the near and far values given to
    // the shaders stay as they are.
    const float nr = n != 0.0f ? n : 1.0f, fr = f != 0.0f ? f : 1.0f;
    // The device may hold a vertically flipped version of the projection. The vertical scales at
    // (1, 1) then have opposite signs, their product is negative, and shaders receive -1 instead
    // of 1.
    const bool inverted = device.GetDeviceProjectionMatrix().Get(1, 1) * matrices.projection.Get(1, 1) < 0.0f;
    WriteVector(device, "_ProjectionParams", Vector4f(inverted ? -1.0f : 1.0f, n, f, 1.0f / fr));
    const Rectf rect = GetPixelRect();
    const float w = rect.width > 0.0f ? rect.width : 1.0f, h = rect.height > 0.0f ? rect.height : 1.0f;
    // The last two values are one plus the size of a pixel: a width of 1920 gives about 1.00052.
    // An empty rectangle divides by 1, which gives 2 and no infinity.
    WriteVector(device, "_ScreenParams", Vector4f(rect.width, rect.height, 1.0f + 1.0f / w, 1.0f + 1.0f / h));
    // Factors that let a shader turn stored depth into linear depth. With near 1 and far 1000 the
    // ratio is 1000 and the first two values are -999 and 1000, so 1 / (-999 * d + 1000) gives 1
    // at d = 1 and 0.001, which is near / far, at d = 0.
    const float ratio = f / nr;
    WriteVector(device, "_ZBufferParams", Vector4f(1.0f - ratio, ratio, (1.0f - ratio) / fr, ratio / fr));
    const Matrix4x4f& m = matrices.projection;
    // The kind of projection is read from the bottom row of the matrix and not from
    // m_Orthographic, so a projection set by hand is classed by what it really does. A perspective
    // matrix has a term other than zero at (3, 2).
    const bool orthographic =
        m.Get(3, 0) == 0.0f && m.Get(3, 1) == 0.0f && m.Get(3, 2) == 0.0f && m.Get(3, 3) == 1.0f;
    WriteVector(
        device, "torvo_OrthoParams",
        Vector4f(m_OrthographicSize * m_Aspect, m_OrthographicSize, 0.0f, orthographic ? 1.0f : 0.0f));
    WriteMatrix(device, "torvo_CameraProjection", m);
    Matrix4x4f inverse;
    // A projection does not have the bottom row (0, 0, 0, 1) when it is a perspective one, so it
    // needs the full 4x4 inverse, unlike the view matrix above.
    m.InvertFull(inverse);
    WriteMatrix(device, "torvo_CameraInvProjection", inverse);
}

// A null result has two effects: Clear wipes the colour in mode 1, since nothing will cover it,
// and RenderSkybox draws nothing.
Material* Camera::GetSkyboxMaterial() const
{
    // No skybox component class exists, so the render settings' material is the only source.
    RenderSettings* settings = GetRenderSettingsPtr();
    return settings != nullptr ? settings->GetSkyboxMaterial() : nullptr;
}

// Builds the set of buffers to clear from the clear mode, then cuts it down to colour when asked.
// In mode 3 with colorOnly nothing is left, so the method returns without touching the device.
// Mode 4 clears nothing at all.
void Camera::Clear(bool colorOnly)
{
    if (!IsGfxDevice())
        return;
    uint32_t flags = 0;
    switch (m_ClearFlags)
    {
    case 1:
        // A skybox will paint over the whole background, so the colour clear is left out unless
        // the device needs one first or there is no skybox material.
        flags = GetSkyboxMaterial() == nullptr || GetGraphicsCaps().mustClearColorBeforeSkybox
                    ? kGfxClearAll
                    : (kGfxClearDepth | kGfxClearStencil);
        break;
    case 2:
        flags = kGfxClearAll;
        break;
    case 3:
        flags = kGfxClearDepth | kGfxClearStencil;
        break;
    default:
        break;
    }
    if (colorOnly)
        flags &= kGfxClearColor;
    if (flags == 0)
        return;
    ColorRGBAf color = m_BackGroundColor;
    // The background colour is stored in gamma space, while a linear target expects linear values:
    // 0.5 becomes roughly 0.2. Alpha is coverage and not a colour, so it is not converted.
    if (IsShaderColorSpaceLinear())
        color = ColorRGBAf(GammaToLinearSpace(color.r), GammaToLinearSpace(color.g),
                           GammaToLinearSpace(color.b), color.a);
    const float rgba[4] = {color.r, color.g, color.b, color.a};
    GfxDevice& device = GetGfxDevice();
    const uint64_t start = GetMonotonicTicks();
    // The scissor keeps the clear inside the camera's rectangle; without it a camera that fills
    // part of the screen could wipe what other cameras drew. It is switched off afterwards so that
    // later draws are not cut.
    device.SetScissorRect(RectToRectInt(GetRenderRectangle()));
    device.Clear(flags, rgba, 1.0f, 0);
    device.DisableScissor();
    device.GetFrameStats().AddOtherTicks(int64_t(GetMonotonicTicks() - start));
}

// The two skybox events run only when there is a skybox to draw, that is in mode 1 with a
// material. They run even if no hook is there to draw it, so their command buffers do not depend
// on the hook.
void Camera::RenderSkybox()
{
    if (m_ClearFlags != 1)
        return;
    Material* material = GetSkyboxMaterial();
    CameraRenderLoopHooks& hooks = GetCameraRenderLoopHooks();
    if (material == nullptr)
        return;
    RunCommandBuffers(kEventBeforeSkybox, nullptr);
    if (hooks.renderSkybox != nullptr)
        hooks.renderSkybox(*this, *material);
    RunCommandBuffers(kEventAfterSkybox, nullptr);
}

// Makes the loop at first need and keeps it in m_RenderLoop. The result is still null when no
// creation hook is installed, so callers have to test it.
RenderLoop* Camera::EnsureRenderLoop()
{
    CameraRenderLoopHooks& hooks = GetCameraRenderLoopHooks();
    if (m_RenderLoop == nullptr && hooks.createRenderLoop != nullptr)
        m_RenderLoop = hooks.createRenderLoop(*this);
    return m_RenderLoop;
}

// The queue may be null, as it is for the skybox events. Nothing runs for a camera without a loop,
// because its command buffers are held there.
void Camera::RunCommandBuffers(int32_t cameraEvent, RenderNodeQueue* queue)
{
    CameraRenderLoopHooks& hooks = GetCameraRenderLoopHooks();
    if (m_RenderLoop != nullptr && hooks.runCommandBuffers != nullptr)
        hooks.runCommandBuffers(*m_RenderLoop, cameraEvent, queue);
}

void Camera::AddCommandBuffer(int32_t cameraEvent, RenderingCommandBuffer* buffer)
{
    CameraRenderLoopHooks& hooks = GetCameraRenderLoopHooks();
    if (RenderLoop* loop = EnsureRenderLoop(); loop != nullptr && hooks.addCommandBuffer != nullptr)
        hooks.addCommandBuffer(*loop, cameraEvent, buffer);
}

void Camera::RemoveCommandBuffers(int32_t cameraEvent)
{
    CameraRenderLoopHooks& hooks = GetCameraRenderLoopHooks();
    if (m_RenderLoop != nullptr && hooks.removeCommandBuffers != nullptr)
        hooks.removeCommandBuffers(*m_RenderLoop, cameraEvent);
}

void Camera::RemoveAllCommandBuffers()
{
    // Sends -1, which is none of the event numbers used here, through the same hook in place of
    // one event.
    RemoveCommandBuffers(-1);
}

int32_t Camera::GetCommandBufferCount(int32_t cameraEvent) const
{
    CameraRenderLoopHooks& hooks = GetCameraRenderLoopHooks();
    return m_RenderLoop != nullptr && hooks.getCommandBufferCount != nullptr
               ? hooks.getCommandBufferCount(*m_RenderLoop, cameraEvent)
               : 0;
}

// Passes the camera and not its loop, so the request can be made before a loop exists, and it
// creates none.
RenderTexture* Camera::GetBuiltinRenderTarget(int32_t index)
{
    CameraRenderLoopHooks& hooks = GetCameraRenderLoopHooks();
    return hooks.getBuiltinRenderTarget != nullptr ? hooks.getBuiltinRenderTarget(*this, index) : nullptr;
}

// The caller must have culled into data first; without that nothing happens. The order is
// callbacks, depth textures, main set-up, the loop, halos and flares, final effects, then the
// release of what the render borrowed. The replacement flag leaves out the messages, script
// callbacks, halos and flares.
void Camera::Render(CameraCullingData& data, uint32_t renderFlags, const CameraMatrices* matrices,
                    CameraRenderFunction function, void* userData)
{
    if (!IsValidToRender() || !data.culled)
        return;
    // The callbacks below can run user code that asks for this same camera again. A nested render
    // would overwrite m_CurrentTargetTexture and the depth textures while the outer one still uses
    // them, so it is refused with a warning.
    if (m_IsRendering)
    {
        ReportLogEntry(
            "Attempting to render from a camera that is currently rendering. Create a copy of the camera "
            "(Camera.CopyFrom) if you wish to do this.",
            __LINE__, kLogModeWarning, GetInstanceID());
        return;
    }
    // StandaloneRender and RenderToCubemap open a frame before they call this method, so in those
    // cases the test is false and they close the frame themselves.
    GfxDevice* device = IsGfxDevice() ? &GetGfxDevice() : nullptr;
    if (device != nullptr && !device->IsInsideFrame())
        device->BeginFrame();
    m_IsRendering = true;
    RenderManager* manager = GetRenderManager();
    if (manager != nullptr)
        manager->SetCurrentCameraID(GetInstanceID());
    GetGlobalCallbacks().beforeCameraRender.Invoke(this);
    GameObject* gameObject = GetGameObjectPtr();
    if ((renderFlags & kRenderReplacement) == 0 && gameObject != nullptr)
    {
        MessageData none;
        gameObject->SendMessage(kOnPreRender, none);
    }
    if ((renderFlags & kRenderReplacement) == 0)
        if (auto preRender = GetCameraScriptCallbacks().preRender)
            preRender(*this);
    SharedRendererScene* scene = data.GetSharedRendererScene();
    // Read after the callbacks, so what they change on the camera can still reach the matrices.
    // Matrices given by the caller are taken as they are.
    const CameraMatrices cameraMatrices = matrices != nullptr ? *matrices : GetCameraMatrices();
    // The loop has to exist before SetupRender, which prepares the filters and asks for the
    // intermediate texture only when there is one.
    EnsureRenderLoop();
    // Depth comes before the main set-up because it binds its own textures; the SetupRender call
    // that follows chooses the main target again. The loop can then read the finished depth
    // textures.
    RenderDepthTextures(data, scene, cameraMatrices);
    SetupRender(cameraMatrices, renderFlags | kRenderPrepareImageFilters);

    CameraRenderLoopHooks& hooks = GetCameraRenderLoopHooks();
    // A render function given by the caller replaces the render loop entirely. If it brings no
    // data of its own, it receives the scene's node queue, or null when there is no scene either.
    if (function != nullptr)
        function(*this, m_RenderLoop, userData != nullptr || scene == nullptr ? userData : &scene->m_Nodes);
    else if (hooks.renderLoop != nullptr)
    {
        // The path is the one stored with the culling results and not a fresh calculation, so the
        // loop draws along the path that the culling was done for.
        if (m_RenderLoop != nullptr && scene != nullptr)
            hooks.renderLoop(*this, *m_RenderLoop, *scene, data.parameters.renderingPath, data);
    }
    else
    {
        // Without a render loop the camera still clears its target and draws its skybox, so that the frame
        // shows the camera's background.
        Clear(false);
        RenderSkybox();
    }
    if ((renderFlags & kRenderReplacement) == 0 && gameObject != nullptr)
    {
        MessageData none;
        gameObject->SendMessage(kOnPostRender, none);
    }
    if ((renderFlags & kRenderReplacement) == 0)
        if (auto postRender = GetCameraScriptCallbacks().postRender)
            postRender(*this);
    // A disabled camera rendered without the flag still draws its scene, but skips the work from
    // here on that depends on this value, such as halos, final effects and the last command-buffer
    // event.
    const bool renders = (renderFlags & kRenderEvenIfDisabled) != 0 || GetEnabled();
    if (renders)
        if (IEnlighten* gi = GetEnlightenModule())
            gi->PostRenderCamera(*this);
    // Puts the winding back to normal before halos and flares are drawn, since a mirrored view may
    // have turned it round.
    if (device != nullptr)
        device->SetInvertFrontFace(false);
    // The lights' halos for every camera, then the lens flares for a camera with an enabled flare layer,
    // each record following its light's pose of this frame.
    if (renders && (renderFlags & kRenderReplacement) == 0 && device != nullptr)
    {
        if (const LightManager* lights = GetLightManagerPtr())
            for (Light* light = lights->First(); light != nullptr; light = lights->Next(*light))
                light->UpdateHaloAndFlare();
        if (HaloManager* halos = GetHaloManager())
            halos->RenderHalos(cameraMatrices.worldToCamera, m_CullingMask, data.replacementShader != nullptr);
        const FlareLayer* layer = gameObject != nullptr ? gameObject->QueryComponent<FlareLayer>() : nullptr;
        if (layer != nullptr && layer->GetEnabled())
            GetFlareManager().RenderFlares(*this, cameraMatrices.worldToCamera);
    }
    if (renders && (renderFlags & kRenderReplacement) == 0)
        if (RenderManager* manager = GetRenderManager())
            manager->InvokeRenderObjectBehaviours();
    // Comes after the halos and flares so that the final effects work on an image that contains
    // them. The result goes to the camera's target texture, or to no texture when the ID is 0.
    if (renders && m_RenderLoop != nullptr && hooks.renderFinalImageEffects != nullptr)
        hooks.renderFinalImageEffects(*m_RenderLoop, m_TargetTexture);

    // Lets go of the intermediate texture, so that GetRenderRectangle answers with the camera's
    // own rectangle again once the render is over.
    m_CurrentTargetTexture = m_TargetTexture;
    // Cleared before the remaining callbacks, so one that renders this camera again does not run
    // into the warning at the top.
    m_IsRendering = false;
    if (renders && (renderFlags & kRenderReplacement) == 0)
        if (auto renderGUILayer = GetCameraScriptCallbacks().renderGUILayer)
            renderGUILayer(*this);
    if (renders && (renderFlags & kRenderReplacement) == 0)
        if (auto afterRender = GetCameraScriptCallbacks().afterRender)
            afterRender(*this);
    if (renders)
        RunCommandBuffers(kEventAfterEverything, scene != nullptr ? &scene->m_Nodes : nullptr);

    // Culling jobs may still be working on data, which belongs to the caller and can be destroyed
    // as soon as this method returns, so both fences are waited for first.
    WaitForFence(data.sceneCullingFence);
    WaitForFence(data.postCullFence);
    if (m_RenderLoop != nullptr && hooks.releaseCommandBufferTemporaries != nullptr)
        hooks.releaseCommandBufferTemporaries(*m_RenderLoop);
    // The depth textures are given back only after the last command-buffer event, because its
    // buffers may still read them.
    ReleaseTemporaryTextures();
    if (m_RenderLoop != nullptr && hooks.releaseRenderLoopContext != nullptr)
        hooks.releaseRenderLoopContext(*m_RenderLoop);
}

void Camera::ReleaseTemporaryTextures()
{
    CameraRenderLoopHooks& hooks = GetCameraRenderLoopHooks();
    // Walks the addresses of the two members so that the members themselves are set to null. That
    // happens even without a release hook, so no pointer outlives the render.
    for (RenderTexture** texture : {&m_DepthTexture, &m_DepthNormalsTexture})
    {
        if (*texture != nullptr && hooks.releaseTemporaryTexture != nullptr)
            hooks.releaseTemporaryTexture(*texture);
        *texture = nullptr;
    }
}

// Works in two steps: it first decides which textures are wanted, from the camera's request, the
// shadows and the rendering path, then draws them in the order of the table. An early return
// leaves the soft-particle keyword as decided up to that point.
void Camera::RenderDepthTextures(CameraCullingData& data, SharedRendererScene* scene,
                                 const CameraMatrices& matrices)
{
    // The keyword is global and may still be on from another camera, so it starts from off here.
    SetKeyword("SOFTPARTICLES_ON", false);
    QualitySettings* quality = GetQualitySettingsPtr();
    const bool softParticles = !m_Orthographic && quality != nullptr && !quality->GetLevels().empty() &&
                               quality->GetCurrent().softParticles;
    const int32_t path = CalculateRenderingPath();
    const bool deferred = path == 2 || path == 3;
    // A deferred path has depth from its own passes, so soft particles are switched on at once.
    // Another path must wait until it is known that a depth texture can be drawn.
    if (deferred && softParticles)
        SetKeyword("SOFTPARTICLES_ON", true);
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The camera's own request is only the start. A deferred camera that asks for depth-normals,
    // on a device that cannot read depth from the G-buffer, ends with plain depth: the depth bit
    // is added and the depth-normals bit removed.
    uint32_t wanted = m_DepthTextureMode;
    // A forward camera whose main directional light has cascaded shadows receives them through the
    // screen-space mask, which reads the camera's depth.
    const ActiveLights& lights = data.activeLights;
    // The count is tested before the first entry is read, as the list may be empty. The main light
    // is taken from entry 0, and a shadow index of 0 or more means that it casts shadows in this
    // view.
    const bool shadowedMainLight = lights.m_HasMainLight && lights.GetTotalCount() > 0 &&
                                   lights.lights[0].m_Type == kLightDirectional &&
                                   lights.lights[0].m_ShadowedLightIndex >= 0;
    if (!deferred && data.replacementShader == nullptr && UsesCascadedShadowMaps() && shadowedMainLight &&
        AreShadowsEnabled(true) && IsNonObliqueImplicit())
        wanted |= kDepthTextureDepth;
    // A deferred path needs the depth texture, unless its G-buffer already gives depth: then the camera
    // renders none even when it asked for one.
    if (deferred)
        wanted = (caps.readsDepthFromGBuffer ? wanted & ~(uint32_t)kDepthTextureDepth : wanted | kDepthTextureDepth) &
                 ~(uint32_t)kDepthTextureDepthNormals;
    const bool depthTextures = ((caps.renderTextureFormatMask >> 1) & 1u) != 0;
    CameraRenderLoopHooks& hooks = GetCameraRenderLoopHooks();
    if ((wanted & (kDepthTextureDepth | kDepthTextureDepthNormals)) == 0 || !depthTextures ||
        !IsValidToRender() || !caps.hasRenderTextures || scene == nullptr || !IsGfxDevice() ||
        hooks.getDepthTexture == nullptr || hooks.activateTexture == nullptr ||
        hooks.renderDepthPass == nullptr)
        return;
    if ((wanted & kDepthTextureDepth) != 0 && softParticles)
        SetKeyword("SOFTPARTICLES_ON", true);
    GfxDevice& device = GetGfxDevice();
    bool rendered = false;
    // One row for each kind of texture, so that a single loop serves both. The slot points at the
    // camera member that will hold the texture, and the two names are the global shader properties
    // that will both refer to it.
    struct Texture
    {
        uint32_t bit;
        bool depthNormals;
        RenderTexture** slot;
        float clear[4];
        const char* global;
        const char* last;
        int32_t beforeEvent; // and the one after it
    };
    const Texture textures[] = {
        {kDepthTextureDepth,
         false,
         &m_DepthTexture,
         {1.0f, 1.0f, 1.0f, 1.0f},
         "_CameraDepthTexture",
         "_LastCameraDepthTexture",
         kEventBeforeDepthTexture},
        {kDepthTextureDepthNormals,
         true,
         &m_DepthNormalsTexture,
         {0.5f, 0.5f, 1.0f, 1.0f},
         "_CameraDepthNormalsTexture",
         "_LastCameraDepthNormalsTexture",
         kEventBeforeDepthNormalsTexture},
    };
    for (const Texture& texture : textures)
    {
        if ((wanted & texture.bit) == 0)
            continue;
        // Without its shader the depth-normals texture is left out, and a depth texture drawn just
        // before it stays valid.
        if (texture.depthNormals &&
            (hooks.hasDepthNormalsShader == nullptr || !hooks.hasDepthNormalsShader()))
            continue;
        // A texture left from an earlier render is given back before its slot is overwritten, or
        // it would never return to the pool.
        if (*texture.slot != nullptr && hooks.releaseTemporaryTexture != nullptr)
            hooks.releaseTemporaryTexture(*texture.slot);
        *texture.slot = hooks.getDepthTexture(*this, texture.depthNormals);
        // A texture the pool cannot make is skipped silently.
        if (*texture.slot == nullptr)
            return;
        hooks.activateTexture(*texture.slot, texture.clear);
        // Flags of 0 keep the texture just bound as the target. The set-up is repeated for each
        // texture because the shader values depend on the device's projection, which can be
        // flipped for the target in use.
        SetupRender(matrices, 0);
        RunCommandBuffers(texture.beforeEvent, &scene->m_Nodes);
        // The depth pass may change the winding, so the current one is kept and set again
        // afterwards. A cubemap face relies on this to keep its reversed winding for the main
        // pass.
        const bool invertedWinding = device.GetUserBackfaceMode();
        hooks.renderDepthPass(*this, *scene, data, texture.depthNormals);
        device.SetInvertFrontFace(invertedWinding);
        if (hooks.setGlobalTexture != nullptr)
        {
            // Published before the event that follows the texture, so that its command buffers can
            // already read it.
            hooks.setGlobalTexture(texture.global, *texture.slot);
            hooks.setGlobalTexture(texture.last, *texture.slot);
        }
        RunCommandBuffers(texture.beforeEvent + 1, &scene->m_Nodes);
        rendered = true;
    }
    // The OpenGL ES devices need the camera's target bound again after drawing elsewhere.
    const int32_t renderer = device.GetRenderer();
    if (rendered && (renderer == 8 || renderer == 11 || renderer == 17))
        ActivateCurrentTarget();
}

// Tries a texture first, then the camera's own buffers, then target 0. On return
// m_CurrentTargetTexture names what was chosen: the texture, the owner of the first buffer, or 0.
void Camera::ActivateCurrentTarget()
{
    // A target texture (the camera's or one the render chose); the first buffer's owner stands for the
    // buffers themselves.
    const bool textureTarget = m_CurrentTargetTexture != 0 &&
                               (m_TargetTexture != 0 || m_CurrentTargetTexture != m_TargetBufferOwners[0]);
    // If the texture cannot be bound, the code goes on to the other choices instead of leaving an
    // old target bound. When the current ID is only the owner of the first buffer, this step is
    // passed over and the buffers are bound as a set.
    if (textureTarget && SetActiveTarget(m_CurrentTargetTexture, 0))
        return;
    m_CurrentTargetTexture = 0;
    const CameraServices& services = GetCameraServices();
    if (m_TargetTexture == 0 && HasOwnTargetBuffers() && services.setActiveSurfaces != nullptr &&
        services.setActiveSurfaces(m_TargetColorBufferCount, m_TargetColorBuffers, m_TargetDepthBuffer,
                                   m_TargetBufferOwners))
    {
        m_CurrentTargetTexture = m_TargetBufferOwners[0];
        return;
    }
    SetActiveTarget(0, 0);
}

// Partner of RestoreDeviceState. Call it before changing the camera's target or the current
// camera, since it records both. Without a device only the camera ID and the two global textures
// are recorded, and the restore reads no more than these either.
void Camera::SaveDeviceState(CameraDeviceState& state)
{
    RenderManager* manager = GetRenderManager();
    state.currentCamera = manager != nullptr ? manager->GetCurrentCameraID() : 0;
    state.depthTexture = GlobalTextureID("_CameraDepthTexture");
    state.depthNormalsTexture = GlobalTextureID("_CameraDepthNormalsTexture");
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    state.viewport = device.GetViewport();
    state.sRGBWrite = device.GetSRGBWrite();
    state.world = device.GetWorldMatrix();
    state.view = device.GetViewMatrix();
    state.projection = device.GetProjectionMatrix();
    // A texture is recorded only when the camera has a target texture and the back buffer is not
    // bound. Otherwise 0 is recorded and the restore binds target 0.
    state.activeRenderTexture =
        m_TargetTexture != 0 && !IsBackBufferActive(device) ? m_CurrentTargetTexture : 0;
}

void Camera::RestoreDeviceState(const CameraDeviceState& state)
{
    RenderManager* manager = GetRenderManager();
    if (manager != nullptr)
    {
        manager->SetCurrentCameraID(state.currentCamera);
        // The camera that was current gets its keywords and shader values back through a new
        // set-up. This also changes the device's matrices, so the saved ones must be written
        // afterwards, as happens below.
        if (Camera* current = manager->GetCurrentCamera())
            current->SetupRender(current->GetCameraMatrices(), 0);
    }
    RestoreGlobalTexture("_CameraDepthTexture", state.depthTexture);
    RestoreGlobalTexture("_CameraDepthNormalsTexture", state.depthNormalsTexture);
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    // The target is bound before the viewport is set, in the same order as in SetupRender. The
    // frustum planes come last because they follow from the matrices.
    SetActiveTarget(state.activeRenderTexture, 0);
    device.SetSRGBWrite(state.sRGBWrite);
    device.SetViewport(state.viewport);
    device.SetProjectionMatrix(state.projection);
    device.SetViewMatrix(state.view);
    device.SetWorldMatrix(state.world);
    UpdateDeviceFrustumPlanes(device);
}

namespace
{
// A render outside the render manager's passes ends by applying the renderer removals its culling
// deferred (a renderer disabled in "OnWillRenderObject" or a visible-renderer callback), as the passes
// do; without that they would wait for the next on-screen camera while walks of the scene skip the
// stale nodes. Inside a pass the pass's own lock keeps them for its end.
void ApplySceneRemovalsAfter(CameraCullingData& data)
{
    // The culling results hold a lock on the scene, and removals wait while a lock is held, so it
    // has to be released before they are applied.
    data.ReleaseSceneLock();
    if (RendererScene* scene = GetRendererScenePtr())
        scene->ApplyPendingRemovals();
}
} // namespace

// Culls and renders this camera at once, outside the normal sequence of cameras. A replacement
// shader is used for the culling data and also turns the render into a replacement render, without
// messages and script callbacks.
void Camera::StandaloneRender(uint32_t renderFlags, Shader* replacement, int32_t replacementTag)
{
    RenderManager* manager = GetRenderManager();
    if (manager != nullptr)
        manager->PrepareForRender();
    // A preview camera renders only what it sees itself: the canvases are neither prepared nor handed to it.
    if (m_CameraType != kPreviewCameraType)
        GetGlobalCallbacks().beforeStandaloneRender.Invoke(this);
    CameraDeviceState state;
    // The flag works by its absence: a caller that passes kRenderStandalone gets no save and no
    // restore.
    const bool saveState = (renderFlags & kRenderStandalone) == 0;
    // Saved before this camera becomes the current one, because the current camera is part of the
    // state.
    if (saveState)
        SaveDeviceState(state);
    if (manager != nullptr)
        manager->SetCurrentCameraID(GetInstanceID());
    // An aspect that follows the target is worked out again before culling, as the frustum depends
    // on it.
    if (m_ImplicitAspect)
        ResetAspect();
    CameraCullingData data;
    CullWithReplacement(data, replacement, replacementTag);
    GfxDevice* device = IsGfxDevice() ? &GetGfxDevice() : nullptr;
    // Remembers whether the frame was opened here. A frame opened by the caller is left for the
    // caller to end.
    const bool begun = device != nullptr && !device->IsInsideFrame();
    if (begun)
        device->BeginFrame();
    if (device != nullptr && !device->IsValidState())
    {
        if (begun)
            device->EndFrame();
        return;
    }
    UpdateVelocity();
    // The even-if-disabled flag is always added, because this render was asked for explicitly and
    // should be complete for a disabled camera too.
    Render(data, renderFlags | (replacement != nullptr ? (kRenderEvenIfDisabled | kRenderReplacement)
                                                       : kRenderEvenIfDisabled));
    ClearIntermediateRenderers();
    ApplySceneRemovalsAfter(data);
    // Restoring binds a target and sets device state, so it is done while the frame is still open.
    if (saveState)
        RestoreDeviceState(state);
    if (begun)
        device->EndFrame();
}

// Checks the target and the device before it changes anything on the camera, then draws the chosen
// faces one after another. Bit n of faceMask selects face n: a mask of 5 draws faces 0 and 2, and
// a mask of 0 draws none but still returns true.
bool Camera::RenderToCubemap(Object* target, int32_t faceMask)
{
    bool isCubemap = false, readable = false, isRenderTexture = false;
    int32_t format = 0, dimension = 0;
    const CameraServices& services = GetCameraServices();
    if (target == nullptr || services.describeCubemapTarget == nullptr ||
        !services.describeCubemapTarget(target, isCubemap, readable, format, isRenderTexture, dimension))
    {
        ReportLogEntry("A valid Cubemap texture or render texture must be provided", __LINE__, kLogModeError,
                       GetInstanceID());
        return false;
    }
    if (isCubemap)
    {
        // A cubemap texture must be readable and in one of two formats, whereas a render texture
        // only needs to have the cube dimension.
        if (!readable)
        {
            ReportLogEntry("Unable to render to cubemap, make sure it's marked as'Readable'", __LINE__,
                           kLogModeError);
            return false;
        }
        if (format != 3 && format != 5)
        {
            ReportLogEntry("Unsupported cubemap format - needs to be ARGB32 or RGB24", __LINE__,
                           kLogModeError, GetInstanceID());
            return false;
        }
    }
    else if (isRenderTexture)
    {
        if (dimension != 4)
        {
            ReportLogEntry("Render texture must be a cubemap", __LINE__, kLogModeError, GetInstanceID());
            return false;
        }
    }
    else
    {
        ReportLogEntry("A valid Cubemap texture or render texture must be provided", __LINE__, kLogModeError,
                       GetInstanceID());
        return false;
    }
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasRenderTextures || !caps.hasRenderTargetCube)
        return false;
    if (!IsGfxDevice())
        return false;
    CameraRenderLoopHooks& hooks = GetCameraRenderLoopHooks();
    if (hooks.getCubemapTemporary == nullptr || hooks.copyCubemapFace == nullptr ||
        hooks.activateTexture == nullptr)
        return false;

    GfxDevice& device = GetGfxDevice();
    const bool begun = !device.IsInsideFrame();
    if (begun)
        device.BeginFrame();
    if (!device.IsValidState())
    {
        if (begun)
            device.EndFrame();
        return false;
    }
    RenderManager* manager = GetRenderManager();
    if (manager != nullptr)
        manager->PrepareForRender();
    int32_t temporaryID = 0;
    RenderTexture* temporary = hooks.getCubemapTemporary(target, temporaryID);
    if (temporary == nullptr)
    {
        ReportLogEntry("Error while rendering to cubemap - failed to get temporary render texture", __LINE__,
                       kLogModeError, GetInstanceID());
        if (begun)
            device.EndFrame();
        return false;
    }

    CameraDeviceState state;
    // Taken before the camera's fields are changed, because SaveDeviceState looks at
    // m_TargetTexture, which is about to become the temporary one.
    SaveDeviceState(state);
    if (manager != nullptr)
        manager->SetCurrentCameraID(GetInstanceID());
    const int32_t savedTarget = m_TargetTexture;
    const int32_t savedPath = m_RenderingPath;
    const float savedFieldOfView = m_FieldOfView;
    const float savedAspect = m_Aspect;
    const bool savedImplicitAspect = m_ImplicitAspect;
    // Six square views of 90 degrees meet exactly at their edges and cover every direction: half
    // of 90 is 45, whose tangent is 1. The implicit aspect is switched off so that the aspect
    // stays at 1.
    m_FieldOfView = 90.0f;
    m_Aspect = 1.0f;
    m_ImplicitAspect = false;
    m_TargetTexture = temporaryID;
    // Must come before the path is calculated, because that reads the projection matrix, which
    // still has to be rebuilt from the new field of view.
    MarkProjectionDirty();
    const int32_t path = CalculateRenderingPath();
    // Written into the setting itself, since culling and Render work out the path again from it.
    if (path == 2 || path == 3)
        m_RenderingPath = 1;
    const bool savedWinding = device.GetUserBackfaceMode();

    const Vector3f position = GetPosition();
    for (int32_t face = 0; face < 6; ++face)
    {
        if ((faceMask & (1 << face)) == 0)
            continue;
        hooks.activateTexture(temporary, nullptr);
        Matrix4x4f view(Matrix4x4f::kIdentity);
        for (int32_t row = 0; row < 3; ++row)
        {
            const float* r = GetCubeFaceViewRow(face, row);
            for (int32_t column = 0; column < 3; ++column)
                view.Get(row, column) = r[column];
            // The view moves the world by minus the camera's position along each row. With
            // position (1, 2, 3) and the row (0, 0, -1) the entry is 3. The last matrix row keeps
            // its identity values.
            view.Get(row, 3) = -(r[0] * position.x + r[1] * position.y + r[2] * position.z);
        }
        SetWorldToCameraMatrix(view);
        CameraCullingData data;
        // Each face looks in another direction, so it needs culling results of its own. The null
        // shader and the tag of -1 mean that nothing is replaced.
        CullWithReplacement(data, nullptr, -1);
        UpdateVelocity();
        // The faces' views are mirrored, so front faces wind the other way; every render ends with the
        // winding set back, so each face sets it again (else the faces after the first draw back faces).
        device.SetInvertFrontFace(!savedWinding);
        Render(data, kRenderEvenIfDisabled | kRenderSetTargetAndViewport);
        ClearIntermediateRenderers();
        ApplySceneRemovalsAfter(data);
        // Copied out before the next face, which draws into the same temporary texture.
        hooks.copyCubemapFace(target, temporary, face);
    }

    // The camera's fields go back before RestoreDeviceState, as that may set up this very camera
    // again if it was the current one, and would otherwise do so with the cubemap's values.
    m_TargetTexture = savedTarget;
    m_RenderingPath = savedPath;
    m_FieldOfView = savedFieldOfView;
    m_Aspect = savedAspect;
    m_ImplicitAspect = savedImplicitAspect;
    ResetWorldToCameraMatrix();
    MarkProjectionDirty();
    MarkTransformDirty();
    RestoreDeviceState(state);
    device.SetInvertFrontFace(savedWinding);
    // Released only after the restore has bound another target, so the texture is no longer in use
    // as the target.
    if (hooks.releaseTemporaryTexture != nullptr)
        hooks.releaseTemporaryTexture(temporary);
    if (hooks.finishCubemap != nullptr)
        hooks.finishCubemap(target);
    if (begun)
        device.EndFrame();
    return true;
}
