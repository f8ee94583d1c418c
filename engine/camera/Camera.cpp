/*
 * Holds a camera's view and projection state, its render target and its conversions between world,
 * screen and viewport space. Setters store a value and mark the dependent matrices dirty, and the
 * getters rebuild them on demand unless a script-style override has switched the matching implicit
 * flag off. Target and viewport changes feed the aspect ratio, which in turn feeds the projection.
 * The conversions build on the combined world-to-clip matrix and the pixel rectangle. Registration
 * with the RenderManager is renewed when the target changes, and the functions at the end find
 * cameras that are busy and postpone destruction to the end of the frame.
 */
#include "engine/camera/Camera.h"

#include <algorithm>
#include <cmath>

#include "engine/camera/LODGroupManager.h"
#include "engine/camera/RenderManager.h"
#include "engine/core/utilities/Logging.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/transform/Transform.h"
#include "engine/serialize/SafeBinaryReader.h"

TORVO_IMPLEMENT_CLASS(Camera, "Camera")

namespace
{
// The render-texture class: a target whose ID resolves to it (or a subclass) draws off-screen.
constexpr int32_t kRenderTextureClassID = 84;
} // namespace

CameraServices& GetCameraServices()
{
    // Created on first use and shared by all cameras. The code here tests each hook for null
    // before calling it, so a camera also works with none installed.
    static CameraServices s_Services;
    return s_Services;
}

Camera::Camera(MemoryLabel label, CreationRegistration mode)
    : Behaviour(label, mode), m_CullingMask(0xFFFFFFFFu), m_TargetTexture(0), m_OcclusionCulling(true),
      m_StereoConvergence(10.0f), m_StereoSeparation(0.022f), m_StereoMirrorMode(false),
      m_WorldToCameraMatrix(Matrix4x4f::kIdentity), m_ProjectionMatrix(Matrix4x4f::kIdentity),
      m_WorldToClipMatrix(Matrix4x4f::kIdentity), m_NonObliqueProjectionMatrix(Matrix4x4f::kIdentity),
      m_CullingMatrix(Matrix4x4f::kIdentity), m_PreviousViewProjection(Matrix4x4f::kIdentity),
      m_EventMask(0xFFFFFFFFu), m_DepthTextureMode(0), m_LayerCullSpherical(false), m_Velocity(0, 0, 0),
      m_LastPosition(0, 0, 0), m_ImplicitWorldToCamera(true), m_ImplicitProjection(true),
      m_ImplicitNonOblique(true), m_ImplicitCullingMatrix(true), m_ImplicitAspect(true), m_IsRendering(false),
      m_IsCulling(false)
{
    std::fill(m_LayerCullDistances, m_LayerCullDistances + 32, 0.0f);
    // Reset covers the members not in the initialiser list. Called later, it leaves the culling
    // mask, the target and any overridden matrices as they are.
    Reset();
}

Camera::~Camera()
{
    ClearIntermediateRenderers();
}

void Camera::Reset()
{
    Behaviour::Reset();
    m_NormalizedViewPortRect = Rectf{0.0f, 0.0f, 1.0f, 1.0f};
    m_BackGroundColor = ColorRGBAf(49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 0.0f);
    m_Depth = 0.0f;
    m_NearClip = 0.3f;
    m_FarClip = 1000.0f;
    m_RenderingPath = -1;
    m_Aspect = 1.0f;
    m_Orthographic = false;
    m_HDR = false;
    m_OrthographicSize = 5.0f;
    m_FieldOfView = 60.0f;
    m_ClearFlags = 1;
    m_DirtyWorldToCamera = m_DirtyProjection = m_DirtyWorldToClip = m_DirtyNonOblique = true;
    m_TargetDisplay = 0;
    m_TargetEye = 3;
}

void Camera::CheckConsistency()
{
    Behaviour::CheckConsistency();
    m_RenderingPath = std::clamp(m_RenderingPath, -1, 3);
    // Near is corrected first because far is then measured against it: a perspective camera with
    // both at 0 ends up with 0.01 and 0.02. An orthographic near plane is not raised and may be
    // negative.
    if (!m_Orthographic && m_NearClip < 0.01f)
        m_NearClip = 0.01f;
    if (m_FarClip < m_NearClip + 0.01f)
        m_FarClip = m_NearClip + 0.01f;
}

void Camera::AfterLoad(int32_t awakeMode)
{
    Behaviour::AfterLoad(awakeMode);
    RenderManager* manager = GetRenderManager();
    // A camera that is already registered is removed and added again, so the manager takes it in
    // with the values just loaded. One that is not registered is left alone.
    if ((awakeMode & 1) == 0 && manager != nullptr && manager->ContainsCamera(*this))
    {
        manager->RemoveCamera(*this);
        manager->AddCamera(*this);
    }
    if ((awakeMode & kInstantiateOrCreateFromCodeAwakeFromLoad) != 0)
        if (auto addFilters = GetCameraScriptCallbacks().addScriptImageFilters)
            addFilters(*this);
    // Loading writes the fields without going through the setters, so no cached matrix can be
    // relied on.
    m_DirtyWorldToCamera = m_DirtyProjection = m_DirtyWorldToClip = m_DirtyNonOblique = true;
    if (m_ImplicitAspect)
        ResetAspect();
}

void Camera::AddToManager()
{
    if (RenderManager* manager = GetRenderManager())
        manager->AddCamera(*this);
    if (m_ImplicitAspect)
        ResetAspect();
    // Starting from the current position and matrices keeps a camera that is enabled after a move
    // from reporting a jump. The aspect is settled first because the stored view-projection
    // depends on it.
    m_LastPosition = GetPosition();
    m_Velocity = Vector3f(0, 0, 0);
    UpdatePreviousViewProjection();
}

void Camera::RemoveFromManager()
{
    ClearIntermediateRenderers();
    if (RenderManager* manager = GetRenderManager())
        manager->RemoveCamera(*this);
}

void Camera::CleanupBeforeDestroy()
{
    if (m_RenderLoop != nullptr)
    {
        if (GetCameraRenderLoopHooks().destroyRenderLoop != nullptr)
            GetCameraRenderLoopHooks().destroyRenderLoop(m_RenderLoop);
        // Cleared even without a destroy hook, so a second cleanup does not try to destroy the
        // same loop.
        m_RenderLoop = nullptr;
    }
    GetLODGroupManager().RemoveCamera(GetInstanceID());
    Behaviour::CleanupBeforeDestroy();
}

void Camera::MarkProjectionDirty()
{
    // The non-oblique projection is built from the same parameters, and the clip matrix contains
    // the projection, so all three go stale together.
    m_DirtyProjection = m_DirtyWorldToClip = m_DirtyNonOblique = true;
}

void Camera::MarkTransformDirty()
{
    m_DirtyWorldToCamera = m_DirtyWorldToClip = true;
}

void Camera::OnTransformChanged(MessageData&)
{
    MarkTransformDirty();
}

void Camera::SetNear(float value)
{
    // Stored as given; the limits on the clip planes are applied in CheckConsistency, not here.
    m_NearClip = value;
    MarkProjectionDirty();
}
void Camera::SetFar(float value)
{
    m_FarClip = value;
    MarkProjectionDirty();
}
void Camera::SetFieldOfView(float value)
{
    m_FieldOfView = value;
    MarkProjectionDirty();
}
void Camera::SetOrthographicSize(float value)
{
    m_OrthographicSize = value;
    MarkProjectionDirty();
}
void Camera::SetOrthographic(bool value)
{
    m_Orthographic = value;
    MarkProjectionDirty();
}

void Camera::SetDepthTextureMode(uint32_t mode)
{
    if ((mode & kDepthTextureMotionVectors) != 0 && (mode & kDepthTextureDepth) == 0)
    {
        ReportLogEntry("Motion vectors require depth texture. Adding this flag to depthTexureMode", __LINE__,
                       kLogModeWarning, GetInstanceID());
        mode |= kDepthTextureDepth;
    }
    m_DepthTextureMode = mode;
}

void Camera::SetNormalizedViewportRect(const Rectf& rect)
{
    m_NormalizedViewPortRect = rect;
    // A viewport of another shape changes the automatic aspect and with it the projection. An
    // aspect fixed by SetAspect is kept.
    if (m_ImplicitAspect)
        ResetAspect();
}

void Camera::SetLayerCullDistances(const float distances[32])
{
    std::copy(distances, distances + 32, m_LayerCullDistances);
}

bool Camera::HasResolvableTargetTexture() const
{
    if (m_TargetTexture == 0)
        return false;
    // A non-zero ID is not enough: the texture may have been destroyed, or the ID may belong to an
    // object of another class.
    Object* object = Object::IDToPointer(m_TargetTexture);
    return object != nullptr && IsClassDerivedFrom(object->GetClassID(), kRenderTextureClassID);
}

void Camera::SetTargetTextureID(int32_t renderTextureID)
{
    // Only a repeated non-zero ID ends here. ID 0 goes on, because the back buffer surfaces may
    // have changed, and SetTargetBuffers compares them.
    if (renderTextureID != 0 && renderTextureID == m_TargetTexture)
        return;
    RenderSurface* color = nullptr;
    RenderSurface* depth = nullptr;
    if (renderTextureID != 0)
    {
        const CameraServices& services = GetCameraServices();
        if (services.getRenderTextureSurfaces != nullptr)
            services.getRenderTextureSurfaces(renderTextureID, color, depth);
    }
    else if (IsGfxDevice())
    {
        color = GetGfxDevice().GetBackBufferColorSurface();
        depth = GetGfxDevice().GetBackBufferDepthSurface();
    }
    // The texture ID doubles as the single owner entry. Surfaces that could not be obtained are
    // passed on as null.
    SetTargetBuffers(renderTextureID, &color, &renderTextureID, 1, depth);
}

void Camera::SetTargetBuffers(int32_t textureID, RenderSurface* const* colors, const int32_t* owners, int32_t count,
                              RenderSurface* depth)
{
    // At least one buffer is assumed, so colors must have a readable first entry even when count
    // is 0.
    count = std::clamp(count, 1, kMaxTargetColorBuffers);
    if (textureID == m_TargetTexture)
    {
        // ID 0 stands both for the screen and for buffers set directly, so only the surfaces can
        // tell whether anything changed.
        if (textureID != 0)
            return;
        bool same = count == m_TargetColorBufferCount && depth == m_TargetDepthBuffer;
        for (int32_t i = 0; same && i < count; ++i)
            same = colors[i] == m_TargetColorBuffers[i];
        if (same)
            return;
    }
    RenderManager* manager = GetRenderManager();
    // Both values must be read before the fields below are overwritten and before the camera is
    // removed from the manager.
    const bool wasCurrent = manager != nullptr && manager->GetCurrentCameraID() == GetInstanceID();
    const bool hadTarget = HasResolvableTargetTexture() || m_TargetBufferOwners[0] != 0;
    m_TargetTexture = textureID;
    for (int32_t i = 0; i < kMaxTargetColorBuffers; ++i)
    {
        // Slots past the count are cleared, so no surface of a former, larger set stays behind.
        m_TargetColorBuffers[i] = i < count ? colors[i] : nullptr;
        m_TargetBufferOwners[i] = i < count && owners != nullptr ? owners[i] : 0;
    }
    m_TargetColorBufferCount = count;
    m_TargetDepthBuffer = depth;
    if (m_ImplicitAspect)
        ResetAspect();
    if (manager != nullptr && manager->ContainsCamera(*this))
    {
        manager->RemoveCamera(*this);
        manager->AddCamera(*this);
        // Re-registering may cost the camera its place as the current one. It is put back only
        // when both the old and the new target are off-screen.
        if (wasCurrent && hadTarget && (HasResolvableTargetTexture() || m_TargetBufferOwners[0] != 0))
            manager->SetCurrentCameraID(GetInstanceID());
    }
}

void Camera::OnRenderTextureReleased(int32_t renderTextureID)
{
    if (renderTextureID == 0 || renderTextureID != m_TargetTexture)
        return;
    // Going back to target 0 first means the camera has stopped using the texture by the time the
    // error is logged.
    SetTargetTextureID(0);
    TORVO_ERROR_OBJ("Releasing render texture that is set as Camera.targetTexture!", GetInstanceID());
}

void Camera::OnRenderSurfaceReleased(const RenderSurface* surface, int32_t renderTextureID)
{
    bool bufferMatched = false;
    if (surface != nullptr)
    {
        for (int32_t i = 0; i < m_TargetColorBufferCount; ++i)
            bufferMatched |= m_TargetColorBuffers[i] == surface;
        bufferMatched |= m_TargetDepthBuffer == surface;
    }
    const bool textureMatched = renderTextureID != 0 && renderTextureID == m_TargetTexture;
    if (!bufferMatched && !textureMatched)
        return;
    // A null first slot with a count of 1 also puts the other slots out of use, since the loops
    // over the current buffers stop at the count.
    m_TargetColorBuffers[0] = nullptr;
    m_TargetDepthBuffer = nullptr;
    m_TargetColorBufferCount = 1;
    // Logged only for buffers set directly; for a camera with a target texture this stays silent.
    if (bufferMatched && m_TargetTexture == 0)
        TORVO_ERROR_OBJ("Releasing render texture whose render buffer is set as Camera's target buffer with "
                        "Camera.SetTargetBuffers!",
                        GetInstanceID());
}

void Camera::SetAspect(float aspect)
{
    m_Aspect = aspect;
    m_ImplicitAspect = false;
    MarkProjectionDirty();
}

void Camera::ResetAspect()
{
    const Rectf rect = GetPixelRect();
    // For example, 1920 by 1080 pixels gives about 1.78. An empty height gives 1 instead of
    // dividing by zero.
    m_Aspect = rect.height != 0.0f ? rect.width / rect.height : 1.0f;
    MarkProjectionDirty();
    // Calling this also ends an override made by SetAspect, so automatic callers test
    // m_ImplicitAspect first.
    m_ImplicitAspect = true;
}

// Matrices.

Vector3f Camera::GetPosition() const
{
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    return transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
}

const Matrix4x4f& Camera::GetWorldToCameraMatrix()
{
    if (m_DirtyWorldToCamera && m_ImplicitWorldToCamera)
    {
        GameObject* gameObject = GetGameObjectPtr();
        Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
        Matrix4x4f flip;
        // The transform looks along its positive z axis, while view space looks along negative z.
        // A point 5 units ahead of the camera therefore gets a view z of -5. Scale is left out so
        // that a scaled object does not distort the view.
        flip.SetScale(Vector3f(1, 1, -1));
        const Matrix4x4f worldToLocal = transform != nullptr ? transform->GetWorldToLocalMatrixNoScale()
                                                             : Matrix4x4f(Matrix4x4f::kIdentity);
        m_WorldToCameraMatrix = flip * worldToLocal;
        m_DirtyWorldToCamera = false;
    }
    return m_WorldToCameraMatrix;
}

Matrix4x4f Camera::CalculateProjectionMatrix(float nearClip, float farClip, float fieldOfView,
                                             float aspect) const
{
    Matrix4x4f m;
    if (m_Orthographic)
    {
        // The size is half the visible height: size 5 with aspect 2 spans -10 to 10 across and -5
        // to 5 up. The field of view is ignored in this mode.
        const float s = m_OrthographicSize;
        m.SetOrtho(-aspect * s, aspect * s, -s, s, nearClip, farClip);
    }
    else
        m.SetPerspective(fieldOfView, aspect, nearClip, farClip);
    return m;
}

const Matrix4x4f& Camera::GetProjectionMatrix()
{
    if (m_DirtyProjection && m_ImplicitProjection)
    {
        m_ProjectionMatrix = CalculateProjectionMatrix(m_NearClip, m_FarClip, m_FieldOfView, m_Aspect);
        m_DirtyProjection = false;
    }
    return m_ProjectionMatrix;
}

const Matrix4x4f& Camera::GetNonObliqueProjectionMatrix()
{
    if (m_DirtyNonOblique && m_ImplicitNonOblique)
    {
        m_NonObliqueProjectionMatrix =
            CalculateProjectionMatrix(m_NearClip, m_FarClip, m_FieldOfView, m_Aspect);
        m_DirtyNonOblique = false;
    }
    return m_NonObliqueProjectionMatrix;
}

Camera::SavedMatrices Camera::SaveMatrices() const
{
    // Takes the cached values as they are, without rebuilding stale ones. That is enough because
    // RestoreMatrices marks everything dirty.
    return SavedMatrices{m_WorldToCameraMatrix,   m_ProjectionMatrix,   m_NonObliqueProjectionMatrix,
                         m_ImplicitWorldToCamera, m_ImplicitProjection, m_ImplicitNonOblique};
}

void Camera::RestoreMatrices(const SavedMatrices& saved)
{
    m_WorldToCameraMatrix = saved.worldToCamera;
    m_ProjectionMatrix = saved.projection;
    m_NonObliqueProjectionMatrix = saved.nonOblique;
    m_ImplicitWorldToCamera = saved.implicitWorldToCamera;
    m_ImplicitProjection = saved.implicitProjection;
    m_ImplicitNonOblique = saved.implicitNonOblique;
    // Matrices with their implicit flag set are rebuilt from the current parameters on the next
    // query. Overridden ones keep the restored values, because their getters skip the rebuild.
    m_DirtyWorldToCamera = m_DirtyProjection = m_DirtyWorldToClip = m_DirtyNonOblique = true;
}

Matrix4x4f Camera::GetNonObliqueProjectionWithNear(float nearClip)
{
    // Works on a copy and replaces only the depth terms, so the camera's own matrices stay
    // unchanged. The new near distance must differ from the far clip, or the division by depth
    // fails.
    Matrix4x4f m = GetNonObliqueProjectionMatrix();
    const float farClip = m_FarClip;
    const float depth = farClip - nearClip;
    // A last row of (0, 0, 0, 1) marks an orthographic matrix. With near 1 and far 3 the depth
    // terms become -1 and -2, so view z -1 maps to -1 and view z -3 maps to 1.
    if (m.Get(3, 0) == 0.0f && m.Get(3, 1) == 0.0f && m.Get(3, 2) == 0.0f && m.Get(3, 3) == 1.0f)
    {
        m.Get(2, 2) = -2.0f / depth;
        m.Get(2, 3) = -(nearClip + farClip) / depth;
        return m;
    }
    // The frustum's extents scale with the near plane, so the x and y terms keep their values.
    Matrix4x4f refit;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            refit.Get(row, column) = 0.0f;
    refit.Get(0, 0) = m.Get(0, 0);
    refit.Get(0, 2) = m.Get(0, 2);
    refit.Get(1, 1) = m.Get(1, 1);
    refit.Get(1, 2) = m.Get(1, 2);
    // With near 1 and far 3 these terms are -2 and -3. View z -1 then gives -1 over w 1, and view
    // z -3 gives 3 over w 3, which are the two ends of the clip range.
    refit.Get(2, 2) = -(nearClip + farClip) / depth;
    refit.Get(2, 3) = -2.0f * farClip * nearClip / depth;
    refit.Get(3, 2) = -1.0f;
    return refit;
}

const Matrix4x4f& Camera::GetWorldToClipMatrix()
{
    // The product needs a flag of its own: a direct call of GetProjectionMatrix or
    // GetWorldToCameraMatrix clears that matrix's flag while the product is still old.
    if (m_DirtyWorldToClip || m_DirtyProjection || m_DirtyWorldToCamera)
    {
        const Matrix4x4f& projection = GetProjectionMatrix();
        const Matrix4x4f& view = GetWorldToCameraMatrix();
        m_WorldToClipMatrix = projection * view;
        m_DirtyWorldToClip = false;
    }
    return m_WorldToClipMatrix;
}

const Matrix4x4f& Camera::GetCullingMatrix()
{
    // Copied on each call, so the implicit culling matrix needs no dirty flag.
    if (m_ImplicitCullingMatrix)
        m_CullingMatrix = GetWorldToClipMatrix();
    return m_CullingMatrix;
}

Matrix4x4f Camera::GetCameraToWorldMatrix()
{
    Matrix4x4f inverse;
    GetWorldToCameraMatrix().InvertFull(inverse);
    return inverse;
}

void Camera::SetWorldToCameraMatrix(const Matrix4x4f& matrix)
{
    m_WorldToCameraMatrix = matrix;
    // With the implicit flag off, later transform changes no longer replace this matrix;
    // ResetWorldToCameraMatrix switches it back on.
    m_ImplicitWorldToCamera = false;
    m_DirtyWorldToCamera = false;
    m_DirtyWorldToClip = true;
}

void Camera::ResetWorldToCameraMatrix()
{
    m_ImplicitWorldToCamera = true;
    m_DirtyWorldToCamera = m_DirtyWorldToClip = true;
}

void Camera::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_ProjectionMatrix = matrix;
    m_ImplicitProjection = false;
    m_DirtyProjection = false;
    m_DirtyWorldToClip = true;
    // An oblique near plane shows up as x or y terms in the third row. Such a matrix is used for
    // projecting only, and the non-oblique matrix keeps its former source.
    if (matrix.Get(2, 0) == 0.0f && matrix.Get(2, 1) == 0.0f)
    {
        m_NonObliqueProjectionMatrix = matrix;
        m_ImplicitNonOblique = false;
        m_DirtyNonOblique = false;
    }
}

void Camera::ResetProjectionMatrix()
{
    m_ImplicitProjection = m_ImplicitNonOblique = true;
    MarkProjectionDirty();
}

namespace
{
bool HasOffDiagonal3x3(const Matrix4x4f& m)
{
    // An off-centre frustum has terms in the third column and counts as off-diagonal too, so the
    // near and far queries then answer with the stored clip distances.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (r != c && m.Get(r, c) != 0.0f)
                return true;
    return false;
}
} // namespace

float Camera::GetProjectionNear()
{
    if (m_ImplicitProjection)
        return m_NearClip;
    const Matrix4x4f& m = GetProjectionMatrix();
    if (HasOffDiagonal3x3(m))
        return m_NearClip;
    // The near plane is the sum of the last two rows, and its offset over its normal's length is
    // the distance. With near 1 and far 3 those rows are (0, 0, -2, -3) and (0, 0, -1, 0); the sum
    // is (0, 0, -3, -3), which gives 1.
    const Vector3f n(m.Get(3, 0) + m.Get(2, 0), m.Get(3, 1) + m.Get(2, 1), m.Get(3, 2) + m.Get(2, 2));
    return -(m.Get(3, 3) + m.Get(2, 3)) / Magnitude(n);
}

float Camera::GetProjectionFar()
{
    if (m_ImplicitProjection)
        return m_FarClip;
    const Matrix4x4f& m = GetProjectionMatrix();
    if (HasOffDiagonal3x3(m))
        return m_FarClip;
    // The far plane is the difference of the same rows: in that example (0, 0, 1, 3), which gives
    // 3.
    const Vector3f f(m.Get(3, 0) - m.Get(2, 0), m.Get(3, 1) - m.Get(2, 1), m.Get(3, 2) - m.Get(2, 2));
    return (m.Get(3, 3) - m.Get(2, 3)) / Magnitude(f);
}

void Camera::UpdateVelocity()
{
    const Vector3f position = GetPosition();
    const CameraServices& services = GetCameraServices();
    const float inverseDelta =
        services.getInverseDeltaTime != nullptr ? services.getInverseDeltaTime() : 0.0f;
    // Each call moves the reference position, so this has to run once per frame; a second call
    // without movement gives zero. Without the time hook the velocity is zero as well.
    m_Velocity = (position - m_LastPosition) * inverseDelta;
    m_LastPosition = position;
}

void Camera::UpdatePreviousViewProjection()
{
    // The device's conversion of the projection is applied by the motion-vector pass; the
    // device-independent form is kept here.
    m_PreviousViewProjection = GetProjectionMatrix() * GetWorldToCameraMatrix();
}

// Rectangles.

Rectf Camera::GetPixelRect() const
{
    // The size comes from the first source that has one: the target texture, then directly set
    // buffers, then the screen. If none answers it stays 0 by 0 and the result is an empty
    // rectangle.
    int32_t width = 0, height = 0;
    const CameraServices& services = GetCameraServices();
    bool haveSize = false;
    if (HasResolvableTargetTexture() && services.getRenderTextureSize != nullptr)
        haveSize = services.getRenderTextureSize(m_TargetTexture, width, height);
    if (!haveSize && HasOwnTargetBuffers())
    {
        width = m_TargetColorBuffers[0]->width;
        height = m_TargetColorBuffers[0]->height;
        haveSize = true;
    }
    if (!haveSize)
    {
        if (services.getScreenSize != nullptr)
            services.getScreenSize(width, height);
    }
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const Rectf& v = m_NormalizedViewPortRect;
    const float x = v.x * w, y = v.y * h, rw = v.width * w, rh = v.height * h;
    Rectf r;
    // The rectangle is cut to the target. On an 800-pixel width, a viewport with x -0.25 and width
    // 1 covers -200 to 600 and comes out as x 0, width 600.
    r.x = std::max(x, 0.0f);
    r.y = std::max(y, 0.0f);
    r.width = std::max(0.0f, std::min(x + rw, w) - r.x);
    r.height = std::max(0.0f, std::min(y + rh, h) - r.y);
    return r;
}

RectInt Camera::GetScreenViewportRectInt() const
{
    return RectToRectInt(GetPixelRect());
}

RectInt RectToRectInt(const Rectf& rect)
{
    RectInt r;
    // The edges are rounded and the width follows from them, so touching rectangles still touch.
    // An x of 10.4 with width 5.4 becomes 10 with width 6, and a neighbour starting at 15.8
    // becomes 16.
    r.x = static_cast<int32_t>(std::floor(rect.x + 0.5f));
    r.y = static_cast<int32_t>(std::floor(rect.y + 0.5f));
    r.width = static_cast<int32_t>(rect.x + rect.width + 0.5f) - r.x;
    r.height = static_cast<int32_t>(rect.y + rect.height + 0.5f) - r.y;
    return r;
}

void ExtractProjectionPlanes(const Matrix4x4f& m, Plane planes[6])
{
    const Vector4f r0 = m.GetRow(0), r1 = m.GetRow(1), r2 = m.GetRow(2), r3 = m.GetRow(3);
    // The order is left, right, bottom, top, near, far. The normals point inwards, so a point
    // inside the volume has no negative distance. The planes lie in the space the matrix maps
    // from, which is world space for a world-to-clip matrix.
    const Vector4f rows[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (int i = 0; i < 6; ++i)
    {
        planes[i] = Plane(rows[i].x, rows[i].y, rows[i].z, rows[i].w);
        planes[i].Normalize();
    }
}

// Conversions.

Vector3f Camera::WorldToScreenPoint(const Vector3f& p, bool* ok)
{
    const Matrix4x4f& clip = GetWorldToClipMatrix();
    const Vector4f c = clip.MultiplyVector4(Vector4f(p.x, p.y, p.z, 1.0f));
    // In a perspective view w is zero for points in the camera's own plane, and these have no
    // screen position.
    if (std::fabs(c.w) <= 0.0000001f)
    {
        if (ok != nullptr)
            *ok = false;
        return Vector3f(0, 0, 0);
    }
    const RectInt r = GetScreenViewportRectInt();
    const Vector3f forward = GetCameraToWorldMatrix().GetAxisZ();
    Vector3f out;
    out.x = (float)r.x + (c.x / c.w + 1.0f) * (float)r.width * 0.5f;
    out.y = (float)r.y + (c.y / c.w + 1.0f) * (float)r.height * 0.5f;
    // The camera's z axis points backwards, so this is positive in front of the camera. A point
    // behind it still succeeds, with a negative z, and the caller has to check for that.
    out.z = Dot(GetPosition() - p, forward);
    if (ok != nullptr)
        *ok = true;
    return out;
}

Vector3f Camera::WorldToViewportPoint(const Vector3f& p)
{
    // The failure flag is not requested, so a point without a screen position is converted from
    // (0, 0, 0).
    const Vector3f s = WorldToScreenPoint(p);
    return ScreenToViewportPoint(s);
}

Vector3f Camera::ScreenToViewportPoint(const Vector3f& s) const
{
    const Rectf r = GetPixelRect();
    // Needs a viewport with non-zero width and height. The z value passes through as the distance.
    return Vector3f((s.x - r.x) / r.width, (s.y - r.y) / r.height, s.z);
}

Vector3f Camera::ViewportToWorldPoint(const Vector3f& v)
{
    const Rectf r = GetPixelRect();
    return ScreenToWorldPoint(Vector3f(r.x + v.x * r.width, r.y + v.y * r.height, v.z));
}

Vector3f Camera::ScreenToWorldPoint(const Vector3f& s, bool* ok)
{
    if (ok != nullptr)
        *ok = false;
    const RectInt r = GetScreenViewportRectInt();
    Matrix4x4f inverse;
    GetWorldToClipMatrix().InvertFull(inverse);
    const float nx = (s.x - (float)r.x) * 2.0f / (float)r.width - 1.0f;
    const float ny = (s.y - (float)r.y) * 2.0f / (float)r.height - 1.0f;
    // The depth 0.95 only picks some point on the pixel's line of sight; the real distance in s.z
    // is applied afterwards.
    const Vector4f u = inverse.MultiplyVector4(Vector4f(nx, ny, 0.95f, 1.0f));
    if (std::fabs(u.w) <= 0.0000001f)
        return Vector3f(0, 0, 0);
    const Vector3f point(u.x / u.w, u.y / u.w, u.z / u.w);
    const Vector3f position = GetPosition();
    const Vector3f back = GetCameraToWorldMatrix().GetAxisZ();
    const Vector3f d = point - position;
    // This is the distance of the unprojected point along the view direction. It is a divisor
    // below, so values close to zero are refused.
    const float k = Dot(d, -back);
    if (std::fabs(k) < 0.000001f)
        return Vector3f(0, 0, 0);
    if (ok != nullptr)
        *ok = true;
    const bool orthographicInverse = inverse.Get(3, 0) == 0.0f && inverse.Get(3, 1) == 0.0f &&
                                     inverse.Get(3, 2) == 0.0f && inverse.Get(3, 3) == 1.0f;
    // Parallel rays need a shift and perspective rays a scaling. With k 4 and a wanted distance of
    // 10, the point moves 6 units forward here, while below its offset from the camera is
    // multiplied by 2.5.
    if (orthographicInverse)
        return point - back * (s.z - k);
    return position + d * (s.z / k);
}

Ray Camera::ScreenPointToRay(const Vector3f& s)
{
    bool ok = false;
    Ray ray;
    ray.origin = ScreenToWorldPoint(Vector3f(s.x, s.y, m_NearClip), &ok);
    if (ok)
    {
        if (m_Orthographic)
        {
            // Orthographic rays all run along the view direction, so no second point is needed.
            ray.direction = -Normalize(GetCameraToWorldMatrix().GetAxisZ());
            return ray;
        }
        bool ok2 = false;
        // A second point on the same pixel, 1000 units deeper, gives the direction of a
        // perspective ray.
        const Vector3f second = ScreenToWorldPoint(Vector3f(s.x, s.y, m_NearClip + 1000.0f), &ok2);
        if (ok2)
        {
            ray.direction = Normalize(second - ray.origin);
            return ray;
        }
    }
    // If either conversion fails, the ray starts at the camera and runs along world z, so the
    // caller still gets a direction of unit length.
    ray.origin = GetPosition();
    ray.direction = Vector3f(0, 0, 1);
    return ray;
}

Vector3f Camera::ViewportToCameraPoint(const Vector3f& v)
{
    Matrix4x4f inverse;
    GetProjectionMatrix().InvertFull(inverse);
    const Vector4f p = inverse.MultiplyVector4(
        Vector4f(2.0f * v.x - 1.0f, 2.0f * v.y - 1.0f, 2.0f * (v.z - m_NearClip) / m_FarClip - 1.0f, 1.0f));
    if (std::fabs(p.w) > 0.0000001f)
        return Vector3f(p.x / p.w, p.y / p.w, v.z);
    return Vector3f(0.0f, 0.0f, v.z);
}

float Camera::GetFarPlaneWorldWidth()
{
    const Rectf r = GetPixelRect();
    // Measured between the two lower corners of the viewport at the far clip distance.
    const Vector3f left = ScreenToWorldPoint(Vector3f(r.x, r.y, m_FarClip));
    const Vector3f right = ScreenToWorldPoint(Vector3f(r.x + r.width, r.y, m_FarClip));
    return Magnitude(right - left);
}

Matrix4x4f GetOrthoMatrixForRect(const Rectf& rect)
{
    Matrix4x4f m;
    // The near plane at -1 keeps geometry drawn at depth 0 inside the volume instead of on its
    // boundary.
    m.SetOrtho(rect.x, rect.x + rect.width, rect.y, rect.y + rect.height, -1.0f, 100.0f);
    return m;
}

const Matrix4x4f& GetCameraWorldToCameraMatrix(Camera& camera)
{
    // Goes through the lazy getter, so the call may rebuild the matrix; that is why the camera is
    // not const. BaseRenderer uses it for its visibility callbacks.
    return camera.GetWorldToCameraMatrix();
}

void RegisterCameraClass()
{
    RegisterClassCallbacks(
        Camera::kClassID, &Camera::RegisterClassInfoStatic,
        []
        {
            // Files of older versions store the projection switch as "is ortho graphic".
            RegisterRenamedField("Camera", "is ortho graphic", "orthographic");
            // Without this message the cached view matrix would stay as it was when the object
            // moves.
            RegisterMessageCallback(Camera::kClassID, kOnTransformChanged,
                                    &MemberMessageHandler<Camera, &Camera::OnTransformChanged>,
                                    kMessageParamInt);
        },
        nullptr, nullptr);
}

namespace
{
bool HierarchyHoldsBusyCamera(GameObject& gameObject)
{
    if (const Camera* camera = gameObject.QueryComponent<Camera>())
        if (camera->IsCulling() || camera->IsRendering())
            return true;
    // Children are searched depth first, because a busy camera may sit anywhere below the object.
    if (Transform* transform = gameObject.GetTransform())
        for (int32_t i = 0; i < transform->GetChildCount(); ++i)
            if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
                if (HierarchyHoldsBusyCamera(*child))
                    return true;
    return false;
}

int32_t DestroyDeferredObject(Object* object, void*)
{
    // The object may have been destroyed before the call comes due, so null is accepted and
    // ignored.
    if (object != nullptr)
        DestroyObject(object);
    return 0;
}
} // namespace

bool IsCameraInUseByDestroy(Object& object)
{
    // A camera component answers for itself alone, and a game object for its whole hierarchy.
    // Other objects are reported as not in use.
    if (const Camera* camera = dynamic_instanceID_cast<Camera>(&object))
        return camera->IsCulling() || camera->IsRendering();
    if (GameObject* gameObject = dynamic_instanceID_cast<GameObject>(&object))
        return HierarchyHoldsBusyCamera(*gameObject);
    return false;
}

void DestroyAtEndOfFrame(Object& object)
{
    // The call is tied to the instance ID and not to a pointer, so nothing here keeps the address
    // of an object that may go away earlier.
    DelayedCallManager::CallDelayed(&DestroyDeferredObject, object.GetInstanceID(), nullptr, nullptr,
                                    kEndOfFrame | kCallOnClearAll, 0.0f, 0.0f);
}
