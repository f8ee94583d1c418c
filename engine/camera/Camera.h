#pragma once
// The camera component: its settings with their defaults and consistency rules, its lazily computed
// matrices, pixel rectangle and coordinate conversions, its culling, and its membership in the render
// manager while enabled.
#include <cstdint>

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

using Rectf = UI::Rectf;

// Depth texture mode bits.
enum DepthTextureMode : uint32_t
{
    kDepthTextureDepth = 1,
    kDepthTextureDepthNormals = 2,
    kDepthTextureMotionVectors = 4,
};

class Camera : public Behaviour
{
    TORVO_DECLARE_CLASS(Camera, Behaviour, 20)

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
    uint32_t GetClearFlags() const { return m_ClearFlags; }
    void SetClearFlags(uint32_t flags) { m_ClearFlags = flags; }
    const ColorRGBAf& GetBackgroundColor() const { return m_BackGroundColor; }
    void SetBackgroundColor(const ColorRGBAf& color) { m_BackGroundColor = color; }
    int32_t GetRenderingPath() const { return m_RenderingPath; }
    void SetRenderingPath(int32_t path) { m_RenderingPath = path; }
    int32_t GetTargetDisplay() const { return m_TargetDisplay; }
    void SetTargetDisplay(int32_t display) { m_TargetDisplay = display; }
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

    // Culling.
    bool IsValidToRender() const;
    void Cull(CameraCullingData& data, bool stereo = false);
    void CullWithReplacement(CameraCullingData& data, Shader* replacement, int32_t tagID);
    void CustomCull(const CullingRequest& request, CameraCullingData& data);
    void CalculateCullingParameters(CullingParameters& parameters);
    bool IsCulling() const { return m_IsCulling; }
    // The render of a culled camera; the forward loop comes later, so this builds the frame's render
    // nodes (sending "OnPreRender" first) and releases the culling result's hold on the renderer scene.
    void Render(CameraCullingData& data, uint32_t renderFlags);
    bool IsRendering() const { return m_IsRendering; }
    void ClearIntermediateRenderers() {}

    // Transform changes mark the view matrices dirty.
    void OnTransformChanged(MessageData&);

private:
    void MarkProjectionDirty();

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
};

const Matrix4x4f& GetCameraWorldToCameraMatrix(Camera& camera);
// x' = floor(x + 0.5), y' = floor(y + 0.5); width and height from the truncated far edges.
RectInt RectToRectInt(const Rectf& rect);
// Left, right, bottom, top, near, far; each normalised, inside where normal . p + d >= 0.
void ExtractProjectionPlanes(const Matrix4x4f& matrix, Plane planes[6]);

// Hooks of the neighbours the camera reads: the size of a render texture by instance ID (false when
// unknown), the inverse frame delta time for the velocity, and the screen size (the screen manager's
// when none is set).
struct CameraServices
{
    bool (*getRenderTextureSize)(int32_t instanceID, int32_t& width, int32_t& height) = nullptr;
    float (*getInverseDeltaTime)() = nullptr;
    void (*getScreenSize)(int32_t& width, int32_t& height) = nullptr;
};
CameraServices& GetCameraServices();

// Registers the camera class with its message handler.
void RegisterCameraClass();
