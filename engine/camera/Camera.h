#pragma once
// The camera component: its settings with their defaults and consistency rules, its lazily computed
// matrices, pixel rectangle and coordinate conversions, its culling, and its membership in the render
// manager while enabled.
#include <cstdint>
#include <string>

#include "engine/core/math/Color.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Plane.h"
#include "engine/core/math/Vector3.h"
#include "engine/gfx/GfxDeviceTypes.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/transform/RectTransform.h"

class CameraCullingData;
struct CullingRequest;
struct CullingParameters;
class Shader;
class Camera;
struct RenderLoop; // the camera's render-loop holder; defined in engine/renderloops
class SharedRendererScene;
class Material;
class IntermediateRendererList;
class RenderNodeQueue;
class RenderTexture;
class RenderingCommandBuffer;

// An image filter of a camera: called with the component, the source render texture and the target.
typedef void (*ImageFilterCallback)(Object* component, Object* source, Object* destination);

// Filled by engine/renderloops at start-up (InstallRenderLoopHooks); a null entry skips that step.
struct CameraRenderLoopHooks
{
    RenderLoop* (*createRenderLoop)(Camera& camera) = nullptr; // with the camera
    void (*destroyRenderLoop)(RenderLoop* loop) = nullptr;     // with the camera
    // CreateRenderLoopContext followed by RenderLoopDriver.
    void (*renderLoop)(Camera& camera, RenderLoop& loop, SharedRendererScene& scene, int32_t renderingPath,
                       CameraCullingData& cullingData) = nullptr;
    void (*releaseRenderLoopContext)(RenderLoop& loop) = nullptr; // end-of-render clean-up
    void (*renderSkybox)(Camera& camera, Material& skyboxMaterial) = nullptr;
    // A temporary of the camera's pixel size from the pool: the depth texture ("Camera DepthTexture") or
    // the depth-normals texture ("Camera DepthNormalsTexture"), named and point-filtered; null when the
    // pool cannot make one.
    RenderTexture* (*getDepthTexture)(Camera& camera, bool depthNormals) = nullptr;
    // Gives a temporary back to the pool.
    void (*releaseTemporaryTexture)(RenderTexture* texture) = nullptr;
    // Makes a texture (null: the back buffer) the active target; with `clearColor` colour, depth and
    // stencil are cleared to it, depth 1 and stencil 0.
    void (*activateTexture)(RenderTexture* texture, const float* clearColor) = nullptr;
    // Draws the culled scene into the active target: the depth pass (each object's shadow caster), or
    // the replacement pass of the built-in depth-normals shader with the tag "RenderType".
    void (*renderDepthPass)(Camera& camera, SharedRendererScene& scene, CameraCullingData& cullingData,
                            bool depthNormals) = nullptr;
    // Whether the graphics settings' depth-normals shader resolves.
    bool (*hasDepthNormalsShader)() = nullptr;
    // Sets a global shader texture (null clears it to no texture).
    void (*setGlobalTexture)(const char* name, RenderTexture* texture) = nullptr;
    // The camera's command-buffer lists: prepare and execute one camera event's list against a node
    // queue (the render-loop context's when null); give back every buffer's temporaries; add a buffer
    // (with a reference of the list's own); drop one event's list (-1: every list); count one list.
    void (*runCommandBuffers)(RenderLoop& loop, int32_t cameraEvent, RenderNodeQueue* queue) = nullptr;
    void (*releaseCommandBufferTemporaries)(RenderLoop& loop) = nullptr;
    void (*addCommandBuffer)(RenderLoop& loop, int32_t cameraEvent, RenderingCommandBuffer* buffer) = nullptr;
    void (*removeCommandBuffers)(RenderLoop& loop, int32_t cameraEvent) = nullptr;
    int32_t (*getCommandBufferCount)(RenderLoop& loop, int32_t cameraEvent) = nullptr;
    // The final image-effect step of the render: its command buffers around the final filter chain.
    void (*renderFinalImageEffects)(RenderLoop& loop, int32_t targetTextureID) = nullptr;
    // The camera's image filters: add (moving one already there) or remove a component's filter; the
    // lengths of the after-opaque and final lists; the frame's temporary textures; the filters' first
    // texture, or with `last` the target of their last chain (instance ID, 0 for none).
    void (*addImageFilter)(RenderLoop& loop, Object* component, ImageFilterCallback callback,
                           bool transformsToLDR, bool afterOpaque) = nullptr;
    void (*removeImageFilter)(RenderLoop& loop, Object* component, ImageFilterCallback callback) = nullptr;
    void (*countImageFilters)(const RenderLoop& loop, int32_t& afterOpaque, int32_t& final) = nullptr;
    void (*prepareImageFilters)(RenderLoop& loop, bool force, bool hdr, int32_t antiAliasing) = nullptr;
    int32_t (*getImageFilterTarget)(const RenderLoop& loop, bool last) = nullptr;
    // Copies one render texture into another (instance IDs) with "Hidden/BlitCopy".
    void (*blitRenderTexture)(int32_t sourceID, int32_t destinationID) = nullptr;
    // The built-in render target of a type for command buffers: 2 the camera's current target (null
    // for the back buffer), other types the render-loop context's table.
    RenderTexture* (*getBuiltinRenderTarget)(Camera& camera, int32_t type) = nullptr;
    // Cubemap renders: a square temporary of the target's width and format from the pool, with its
    // instance ID (null when it cannot be made); the copy of the temporary into one face of the target (false when the target
    // kind cannot take it); the target's update once every face is in.
    RenderTexture* (*getCubemapTemporary)(Object* target, int32_t& instanceID) = nullptr;
    bool (*copyCubemapFace)(Object* target, RenderTexture* temporary, int32_t face) = nullptr;
    void (*finishCubemap)(Object* target) = nullptr;
};
CameraRenderLoopHooks& GetCameraRenderLoopHooks();

// What a render is set up with: the world-to-camera and projection matrices and the camera position.
struct CameraMatrices
{
    Matrix4x4f worldToCamera;
    Matrix4x4f projection;
    Vector3f position;
};

// Render flags.
enum CameraRenderFlags : uint32_t
{
    kRenderEvenIfDisabled = 1,
    kRenderSetTargetAndViewport = 4,
    kRenderPrepareImageFilters = 8,
    kRenderStandalone = 16,
    kRenderUseLastFilterTarget = 32,
    kRenderReplacement = 64,
    kRenderNoTargetCopy = 128,
};

// A caller's own render step in place of the render loop: the camera, its render loop and the caller's
// data (the shared scene's node queue when the caller gives none).
// The script side's static camera callbacks, installed by the script bindings: before each camera culls,
// before it renders and after it rendered (replacement renders skip the two render callbacks).
struct CameraScriptCallbacks
{
    void (*preCull)(Camera& camera) = nullptr;
    void (*preRender)(Camera& camera) = nullptr;
    void (*postRender)(Camera& camera) = nullptr;
    // The enabled legacy GUI layer of the camera's game object, drawn after the image filters.
    void (*renderGUILayer)(Camera& camera) = nullptr;
    // A diagnostic overlay drawn after the GUI layer (the GI debug view), into what the camera drew.
    void (*afterRender)(Camera& camera) = nullptr;
    // A camera made at run time: every enabled script component of its game object whose script has
    // "OnRenderImage" adds its image filter to it (those enabled before the camera found no camera).
    void (*addScriptImageFilters)(Camera& camera) = nullptr;
};
CameraScriptCallbacks& GetCameraScriptCallbacks();

typedef void (*CameraRenderFunction)(Camera& camera, RenderLoop* loop, void* userData);

// The device state a standalone or cubemap render saves and restores.
struct CameraDeviceState
{
    RectInt viewport;
    int32_t activeRenderTexture = 0;
    bool sRGBWrite = false;
    int32_t currentCamera = 0;
    Matrix4x4f world, view, projection;
    uint32_t depthTexture = 0;
    uint32_t depthNormalsTexture = 0;
};

using Rectf = UI::Rectf;

// Depth texture mode bits.
enum DepthTextureMode : uint32_t
{
    kDepthTextureDepth = 1,
    kDepthTextureDepthNormals = 2,
    kDepthTextureMotionVectors = 4,
};

// Camera type words: every camera here is a game camera unless code sets another type; a preview
// camera renders on its own, without the canvases a stand-alone render otherwise prepares and submits.
constexpr int32_t kGameCameraType = 1;
constexpr int32_t kPreviewCameraType = 4;

class Camera : public Behaviour
{
    TORVO_DECLARE_CLASS(Camera, Behaviour, 20)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    Camera(MemoryLabel label, CreationRegistration mode);
    ~Camera() override;

    void Reset() override;
    void CheckConsistency() override;
    void AfterLoad(int32_t awakeMode) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void CleanupBeforeDestroy() override;

    // Settings.
    float GetNear() const { return m_NearClip; }
    float GetFar() const { return m_FarClip; }
    float GetFieldOfView() const { return m_FieldOfView; }
    float GetOrthographicSize() const { return m_OrthographicSize; }
    bool GetOrthographic() const { return m_Orthographic; }
    void SetNear(float value);
    void SetFar(float value);
    void SetFieldOfView(float value);
    void SetOrthographicSize(float value);
    void SetOrthographic(bool value);
    float GetDepth() const { return m_Depth; }
    void SetDepth(float depth) { m_Depth = depth; }
    uint32_t GetCullingMask() const { return m_CullingMask; }
    void SetCullingMask(uint32_t mask) { m_CullingMask = mask; }
    uint32_t GetEventMask() const { return m_EventMask; }
    void SetEventMask(uint32_t mask) { m_EventMask = mask; }
    uint32_t GetClearFlags() const { return m_ClearFlags; }
    void SetClearFlags(uint32_t flags) { m_ClearFlags = flags; }
    const ColorRGBAf& GetBackgroundColor() const { return m_BackGroundColor; }
    void SetBackgroundColor(const ColorRGBAf& color) { m_BackGroundColor = color; }
    int32_t GetRenderingPath() const { return m_RenderingPath; }
    void SetRenderingPath(int32_t path) { m_RenderingPath = path; }
    int32_t GetTargetDisplay() const { return m_TargetDisplay; }
    void SetTargetDisplay(int32_t display) { m_TargetDisplay = display; }
    // The camera's type word (1, a game camera, unless set): handed to the culling jobs; a camera of
    // type 4 (a preview render) renders on its own without the canvas hooks of a stand-alone render.
    int32_t GetCameraType() const { return m_CameraType; }
    void SetCameraType(int32_t type) { m_CameraType = type; }
    bool GetOcclusionCulling() const { return m_OcclusionCulling; }
    uint32_t GetDepthTextureMode() const { return m_DepthTextureMode; }
    // Motion vectors without depth add the depth bit, with a warning.
    void SetDepthTextureMode(uint32_t mode);
    const Rectf& GetNormalizedViewportRect() const { return m_NormalizedViewPortRect; }
    void SetNormalizedViewportRect(const Rectf& rect);
    void SetLayerCullDistances(const float distances[32]);
    const float* GetLayerCullDistances() const { return m_LayerCullDistances; }
    void SetLayerCullSpherical(bool spherical) { m_LayerCullSpherical = spherical; }
    bool GetLayerCullSpherical() const { return m_LayerCullSpherical; }

    // Target texture as an instance ID (0: none). A render texture's surfaces come from the textures
    // code; the render manager only needs to know whether the ID resolves to a render texture.
    int32_t GetTargetTextureID() const { return m_TargetTexture; }
    void SetTargetTextureID(int32_t renderTextureID);
    bool HasResolvableTargetTexture() const;
    // A render texture is going away: a camera drawing into it falls back to the screen and says so.
    void OnRenderTextureReleased(int32_t renderTextureID);

    // Target buffers: up to 8 colour surfaces, each with the render texture it belongs to (instance ID,
    // 0 for none), and a depth surface. A target texture sets its own surfaces here with itself as the
    // owner; other callers give surfaces of their own with no target texture (`textureID` 0). A render
    // without a target texture draws into these (the back buffer where a surface is missing).
    static constexpr int32_t kMaxTargetColorBuffers = 8;
    void SetTargetBuffers(int32_t textureID, RenderSurface* const* colors, const int32_t* owners, int32_t count,
                          RenderSurface* depth);
    RenderSurface* GetTargetColorBuffer(int32_t index) const
    {
        return index >= 0 && index < kMaxTargetColorBuffers ? m_TargetColorBuffers[index] : nullptr;
    }
    int32_t GetTargetBufferOwner(int32_t index) const
    {
        return index >= 0 && index < kMaxTargetColorBuffers ? m_TargetBufferOwners[index] : 0;
    }
    int32_t GetTargetColorBufferCount() const { return m_TargetColorBufferCount; }
    RenderSurface* GetTargetDepthBuffer() const { return m_TargetDepthBuffer; }
    // A render surface of `renderTextureID` is destroyed: target buffers holding it (or every buffer of a
    // released target texture) fall back to none.
    void OnRenderSurfaceReleased(const RenderSurface* surface, int32_t renderTextureID);
    // Whether the first target colour buffer is set and is not a back-buffer surface.
    bool HasOwnTargetBuffers() const
    {
        return m_TargetColorBuffers[0] != nullptr && m_TargetColorBuffers[0]->isBackBuffer == 0;
    }

    // Aspect.
    float GetAspect() const { return m_Aspect; }
    void SetAspect(float aspect);
    void ResetAspect();
    bool IsAspectImplicit() const { return m_ImplicitAspect; }

    // Matrices.
    const Matrix4x4f& GetWorldToCameraMatrix();
    const Matrix4x4f& GetProjectionMatrix();
    const Matrix4x4f& GetWorldToClipMatrix();
    const Matrix4x4f& GetCullingMatrix();
    Matrix4x4f GetCameraToWorldMatrix();
    void SetWorldToCameraMatrix(const Matrix4x4f& matrix);
    void ResetWorldToCameraMatrix();
    void SetProjectionMatrix(const Matrix4x4f& matrix);
    void ResetProjectionMatrix();
    bool IsProjectionImplicit() const { return m_ImplicitProjection; }
    bool IsNonObliqueImplicit() const { return m_ImplicitNonOblique; }
    const Matrix4x4f& GetNonObliqueProjectionMatrix();
    // The world-to-camera, projection and non-oblique matrices with whether each is implicit, kept
    // around a temporary override; restoring marks every cached matrix for recomputation.
    struct SavedMatrices
    {
        Matrix4x4f worldToCamera, projection, nonOblique;
        bool implicitWorldToCamera, implicitProjection, implicitNonOblique;
    };
    SavedMatrices SaveMatrices() const;
    void RestoreMatrices(const SavedMatrices& saved);
    // The non-oblique projection refitted to near plane `nearClip` and the camera's far plane.
    Matrix4x4f GetNonObliqueProjectionWithNear(float nearClip);
    Matrix4x4f CalculateProjectionMatrix(float nearClip, float farClip, float fieldOfView,
                                         float aspect) const;
    float GetProjectionNear();
    float GetProjectionFar();
    Vector3f GetPosition() const;
    void UpdateVelocity();
    const Vector3f& GetVelocity() const { return m_Velocity; }
    void UpdatePreviousViewProjection();
    const Matrix4x4f& GetPreviousViewProjection() const { return m_PreviousViewProjection; }
    void MarkTransformDirty();

    // Rectangles.
    Rectf GetPixelRect() const;
    RectInt GetScreenViewportRectInt() const;
    int32_t GetPixelWidth() const { return GetScreenViewportRectInt().width; }
    int32_t GetPixelHeight() const { return GetScreenViewportRectInt().height; }

    // Conversions.
    Vector3f WorldToScreenPoint(const Vector3f& p, bool* ok = nullptr);
    Vector3f WorldToViewportPoint(const Vector3f& p);
    Vector3f ScreenToViewportPoint(const Vector3f& s) const;
    Vector3f ViewportToWorldPoint(const Vector3f& v);
    Vector3f ScreenToWorldPoint(const Vector3f& s, bool* ok = nullptr);
    Ray ScreenPointToRay(const Vector3f& s);
    // A viewport point (z a distance from the camera) in camera space, through the inverse projection.
    Vector3f ViewportToCameraPoint(const Vector3f& v);
    // The world width of the view at the far plane.
    float GetFarPlaneWorldWidth();

    // Culling.
    bool IsValidToRender() const;
    void Cull(CameraCullingData& data, bool stereo = false);
    void CullWithReplacement(CameraCullingData& data, Shader* replacement, int32_t tagID);
    // The camera's own replacement shader (instance ID, 0 for none) and tag: a culling without a
    // replacement of its own takes them when the shader resolves.
    void SetReplacementShader(int32_t shaderInstanceID, const std::string& tag);
    void ResetReplacementShader() { SetReplacementShader(0, std::string()); }
    int32_t GetReplacementShaderID() const { return m_ReplacementShader; }
    void CustomCull(const CullingRequest& request, CameraCullingData& data);
    void CalculateCullingParameters(CullingParameters& parameters);
    bool IsCulling() const { return m_IsCulling; }
    // The render of a culled camera: set-up of the target, viewport, matrices and shader values, then
    // the render loop (or the caller's own function), the script messages and the clean-up.
    void Render(CameraCullingData& data, uint32_t renderFlags, const CameraMatrices* matrices = nullptr,
                CameraRenderFunction function = nullptr, void* userData = nullptr);
    void SetupRender(const CameraMatrices& matrices, uint32_t renderFlags);
    CameraMatrices GetCameraMatrices();
    // The device shader values of the camera: position, view and projection values, screen sizes.
    void SetCameraShaderParams(const CameraMatrices& matrices);
    // 0 vertex lit, 1 forward, 2 legacy deferred, 3 deferred shading.
    int32_t CalculateRenderingPath() const;
    bool CalculateUsingHDR() const;
    int32_t GetAntiAliasingSamples() const;
    bool IsUsingHDR() const { return m_UsingHDR; }
    // Image filters: script components of the camera's game object with "OnRenderImage".
    void AddImageFilter(Object* component, ImageFilterCallback callback, bool transformsToLDR, bool afterOpaque);
    void RemoveImageFilter(Object* component, ImageFilterCallback callback);
    // Whether the filters need an off-screen target for this render.
    bool NeedsIntermediateTarget() const;
    // Whether the camera draws straight into its target, with no intermediate texture of the filters.
    bool RendersDirectly(bool needsTarget) const;
    // The render loop redirects the rest of a render into the filters' texture.
    void SetCurrentTargetTextureID(int32_t renderTextureID) { m_CurrentTargetTexture = renderTextureID; }
    void SetHDR(bool hdr) { m_HDR = hdr; }
    bool GetHDR() const { return m_HDR; }
    // Clears the current target as the clear flags say; with `colorOnly` only a colour clear remains.
    void Clear(bool colorOnly = false);
    // The skybox for clear flag 1 with a skybox material.
    void RenderSkybox();
    // The skybox material: the render settings' one (no skybox component exists).
    Material* GetSkyboxMaterial() const;
    // The rectangle of the current render: the whole of a temporary target, else the pixel rect.
    Rectf GetRenderRectangle() const;
    int32_t GetCurrentTargetTextureID() const { return m_CurrentTargetTexture; }
    RenderLoop* GetRenderLoop() const { return m_RenderLoop; }
    bool IsRendering() const { return m_IsRendering; }
    // The intermediate renderers registered for this camera alone (the list is made on first use and
    // freed by the clear, which deletes them; the render manager clears every camera's at the frame's end).
    IntermediateRendererList& GetIntermediateRenderers();
    const IntermediateRendererList* PeekIntermediateRenderers() const { return m_IntermediateRenderers; }
    void ClearIntermediateRenderers();
    // Cull and render now, outside the frame.
    void StandaloneRender(uint32_t renderFlags, Shader* replacement, int32_t replacementTag);
    // The depth textures the camera's depth-texture mode asks for, drawn from the culled scene before
    // the render loop; each is set as its global texture and lives until the end of the render.
    void RenderDepthTextures(CameraCullingData& data, SharedRendererScene* scene, const CameraMatrices& matrices);
    // Gives the depth textures of the last render back to the pool.
    void ReleaseTemporaryTextures();
    // Command buffers run at the camera events (0 to 22) of every render, in the order added.
    void AddCommandBuffer(int32_t cameraEvent, RenderingCommandBuffer* buffer);
    void RemoveCommandBuffers(int32_t cameraEvent);
    void RemoveAllCommandBuffers();
    int32_t GetCommandBufferCount(int32_t cameraEvent) const;
    // Index 2 the render's current target texture (null: the back buffer); other indices the render
    // loop's targets of this render.
    RenderTexture* GetBuiltinRenderTarget(int32_t index);
    RenderTexture* GetDepthTexture() const { return m_DepthTexture; }
    RenderTexture* GetDepthNormalsTexture() const { return m_DepthNormalsTexture; }
    // Renders the faces of the mask (bit i: face i) into a readable RGB24/ARGB32 cubemap or a cube render
    // texture, with a 90-degree square view along each axis from the camera's position; false with the
    // error of a failed check.
    bool RenderToCubemap(Object* target, int32_t faceMask);
    void SaveDeviceState(CameraDeviceState& state);
    void RestoreDeviceState(const CameraDeviceState& state);

    // Transform changes mark the view matrices dirty.
    void OnTransformChanged(MessageData&);

private:
    void MarkProjectionDirty();
    void RunCommandBuffers(int32_t cameraEvent, RenderNodeQueue* queue);
    // Binds the target of the current render: the current target texture, else the own target buffers
    // (their first owner becomes the current target texture), else the back buffer.
    void ActivateCurrentTarget();
    RenderLoop* EnsureRenderLoop();

    IntermediateRendererList* m_IntermediateRenderers = nullptr;

    uint32_t m_ClearFlags;
    ColorRGBAf m_BackGroundColor;
    Rectf m_NormalizedViewPortRect;
    float m_NearClip;
    float m_FarClip;
    float m_FieldOfView;
    bool m_Orthographic;
    float m_OrthographicSize;
    float m_Depth;
    uint32_t m_CullingMask;
    int32_t m_RenderingPath;
    int32_t m_TargetTexture;
    int32_t m_ReplacementShader = 0;
    std::string m_ReplacementTag;
    RenderSurface* m_TargetColorBuffers[kMaxTargetColorBuffers] = {};
    int32_t m_TargetBufferOwners[kMaxTargetColorBuffers] = {};
    int32_t m_TargetColorBufferCount = 1;
    RenderSurface* m_TargetDepthBuffer = nullptr;
    int32_t m_TargetDisplay;
    int32_t m_TargetEye;
    bool m_HDR;
    bool m_OcclusionCulling;
    float m_StereoConvergence;
    float m_StereoSeparation;
    bool m_StereoMirrorMode;

    Matrix4x4f m_WorldToCameraMatrix;
    Matrix4x4f m_ProjectionMatrix;
    Matrix4x4f m_WorldToClipMatrix;
    Matrix4x4f m_NonObliqueProjectionMatrix;
    Matrix4x4f m_CullingMatrix;
    Matrix4x4f m_PreviousViewProjection;
    float m_Aspect;
    uint32_t m_EventMask;
    uint32_t m_DepthTextureMode;
    float m_LayerCullDistances[32];
    bool m_LayerCullSpherical;
    Vector3f m_Velocity;
    Vector3f m_LastPosition;
    bool m_DirtyWorldToCamera;
    bool m_DirtyProjection;
    bool m_DirtyWorldToClip;
    bool m_DirtyNonOblique;
    bool m_ImplicitWorldToCamera;
    bool m_ImplicitProjection;
    bool m_ImplicitNonOblique;
    bool m_ImplicitCullingMatrix;
    bool m_ImplicitAspect;
    bool m_IsRendering;
    bool m_IsCulling;
    bool m_UsingHDR = false;
    int32_t m_CurrentTargetTexture = 0;
    int32_t m_CameraType = kGameCameraType;
    RenderLoop* m_RenderLoop = nullptr;
    RenderTexture* m_DepthTexture = nullptr;
    RenderTexture* m_DepthNormalsTexture = nullptr;
};

const Matrix4x4f& GetCameraWorldToCameraMatrix(Camera& camera);
// x' = floor(x + 0.5), y' = floor(y + 0.5); width and height from the truncated far edges.
RectInt RectToRectInt(const Rectf& rect);
// Orthographic over the rectangle (x to x + width, y to y + height), near -1 and far 100.
Matrix4x4f GetOrthoMatrixForRect(const Rectf& rect);
// Left, right, bottom, top, near, far; each normalised, inside where normal . p + d >= 0.
void ExtractProjectionPlanes(const Matrix4x4f& matrix, Plane planes[6]);

// Hooks of the neighbours the camera reads: the size of a render texture by instance ID (false when
// unknown), the inverse frame delta time for the velocity, and the screen size (the screen manager's
// when none is set).
struct CameraServices
{
    bool (*getRenderTextureSize)(int32_t instanceID, int32_t& width, int32_t& height) = nullptr;
    // A render texture's colour and depth surfaces (null while it is not created); false when the ID
    // names no render texture.
    bool (*getRenderTextureSurfaces)(int32_t instanceID, RenderSurface*& color, RenderSurface*& depth) = nullptr;
    // Makes target buffers active (the back buffer's surface where one is missing), each colour surface with
    // the render texture it belongs to (instance ID, 0 for none).
    bool (*setActiveSurfaces)(int32_t count, RenderSurface* const* colors, RenderSurface* depth,
                              const int32_t* owners) = nullptr;
    float (*getInverseDeltaTime)() = nullptr;
    void (*getScreenSize)(int32_t& width, int32_t& height) = nullptr;
    // The player settings' rendering path for cameras with path -1 (1 when unset).
    int32_t (*getDefaultRenderingPath)() = nullptr;
    // Makes a render texture (instance ID, 0 for the back buffer) the active target; false when it
    // cannot be created. Installed with the render-loop hooks.
    bool (*setActiveRenderTexture)(int32_t renderTextureID, uint32_t flags) = nullptr;
    // The anti-aliasing sample count of a render texture by instance ID.
    int32_t (*getRenderTextureSamples)(int32_t renderTextureID) = nullptr;
    // Whether an object is a readable cubemap texture, with its format (false when not a cubemap), and
    // whether it is a render texture, with its dimension.
    bool (*describeCubemapTarget)(Object* target, bool& isCubemap, bool& readable, int32_t& format,
                                  bool& isRenderTexture, int32_t& dimension) = nullptr;
};
CameraServices& GetCameraServices();

// Registers the camera class with its message handler.
void RegisterCameraClass();

// Whether destroying `object` now would destroy a camera that is culling or rendering: the object is such
// a camera, or a game object whose hierarchy holds one. A script callback of that camera's culling or
// rendering must not take it away under the running frame.
bool IsCameraInUseByDestroy(Object& object);
// Destroys `object` in the end-of-frame pass, after rendering (a destroy that IsCameraInUseByDestroy
// refuses now).
void DestroyAtEndOfFrame(Object& object);
