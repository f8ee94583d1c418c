#include "engine/scripting/api/rendering/Camera.h"

#include "platform/runtime/ClassBuilder.h"

namespace TorvoEngine
{
using icall::Call;
using icall::Id;

float Camera::get_fieldOfView()
{
    return Call<Id::Camera_get_fieldOfView>(this);
}
float Camera::get_nearClipPlane()
{
    return Call<Id::Camera_get_nearClipPlane>(this);
}
float Camera::get_farClipPlane()
{
    return Call<Id::Camera_get_farClipPlane>(this);
}
float Camera::get_orthographicSize()
{
    return Call<Id::Camera_get_orthographicSize>(this);
}
void Camera::set_orthographicSize(float value)
{
    Call<Id::Camera_set_orthographicSize>(this, value);
}
bool Camera::get_orthographic()
{
    return Call<Id::Camera_get_orthographic>(this);
}
void Camera::set_orthographic(bool value)
{
    Call<Id::Camera_set_orthographic>(this, value);
}
float Camera::get_depth()
{
    return Call<Id::Camera_get_depth>(this);
}
float Camera::get_aspect()
{
    return Call<Id::Camera_get_aspect>(this);
}
int32_t Camera::get_cullingMask()
{
    return Call<Id::Camera_get_cullingMask>(this);
}
void Camera::set_cullingMask(int32_t value)
{
    Call<Id::Camera_set_cullingMask>(this, value);
}
int32_t Camera::get_eventMask()
{
    return Call<Id::Camera_get_eventMask>(this);
}
void Camera::set_backgroundColor(Color value)
{
    Call<Id::Camera_INTERNAL_set_backgroundColor>(this, &value);
}
Rect Camera::get_rect()
{
    Rect value{};
    Call<Id::Camera_INTERNAL_get_rect>(this, &value);
    return value;
}
void Camera::set_rect(Rect value)
{
    Call<Id::Camera_INTERNAL_set_rect>(this, &value);
}
Rect Camera::get_pixelRect()
{
    Rect value{};
    Call<Id::Camera_INTERNAL_get_pixelRect>(this, &value);
    return value;
}
RenderTexture* Camera::get_targetTexture()
{
    return Call<Id::Camera_get_targetTexture>(this);
}
int32_t Camera::get_pixelWidth()
{
    return Call<Id::Camera_get_pixelWidth>(this);
}
int32_t Camera::get_pixelHeight()
{
    return Call<Id::Camera_get_pixelHeight>(this);
}
Matrix4x4 Camera::get_projectionMatrix()
{
    Matrix4x4 value{};
    Call<Id::Camera_INTERNAL_get_projectionMatrix>(this, &value);
    return value;
}
void Camera::set_projectionMatrix(Matrix4x4 value)
{
    Call<Id::Camera_INTERNAL_set_projectionMatrix>(this, &value);
}
void Camera::ResetProjectionMatrix()
{
    Call<Id::Camera_INTERNAL_CALL_ResetProjectionMatrix>(this);
}
CameraClearFlags Camera::get_clearFlags()
{
    return Call<Id::Camera_get_clearFlags>(this);
}
DepthTextureMode Camera::get_depthTextureMode()
{
    return Call<Id::Camera_get_depthTextureMode>(this);
}
void Camera::set_depthTextureMode(DepthTextureMode value)
{
    Call<Id::Camera_set_depthTextureMode>(this, value);
}

#define TORVO_CAMERA_POINT_CONVERSION(name)                                                                    \
    Vector3 Camera::name(Vector3 position)                                                                     \
    {                                                                                                          \
        Vector3 result{};                                                                                      \
        Call<Id::Camera_INTERNAL_CALL_##name>(this, &position, &result);                                       \
        return result;                                                                                         \
    }
TORVO_CAMERA_POINT_CONVERSION(WorldToScreenPoint)
TORVO_CAMERA_POINT_CONVERSION(WorldToViewportPoint)
TORVO_CAMERA_POINT_CONVERSION(ViewportToWorldPoint)
TORVO_CAMERA_POINT_CONVERSION(ScreenToWorldPoint)
TORVO_CAMERA_POINT_CONVERSION(ScreenToViewportPoint)
#undef TORVO_CAMERA_POINT_CONVERSION

Ray Camera::ScreenPointToRay(Vector3 position)
{
    Ray ray{};
    Call<Id::Camera_INTERNAL_CALL_ScreenPointToRay>(this, &position, &ray);
    return ray;
}

Camera* Camera::get_main()
{
    return Call<Id::Camera_get_main>();
}
int32_t Camera::get_allCamerasCount()
{
    return Call<Id::Camera_get_allCamerasCount>();
}
int32_t Camera::GetAllCameras(rt::Array<Camera*>* cameras)
{
    return Call<Id::Camera_GetAllCameras>(cameras);
}

GameObject* Camera::RaycastTry(Ray* ray, float distance, int32_t layerMask)
{
    return Call<Id::Camera_INTERNAL_CALL_RaycastTry>(this, ray, distance, layerMask, QueryTriggerInteraction::UseGlobal);
}
GameObject* Camera::RaycastTry2D(Ray* ray, float distance, int32_t layerMask)
{
    return Call<Id::Camera_INTERNAL_CALL_RaycastTry2D>(this, ray, distance, layerMask);
}

void Camera::FireOnPreCull(Camera* camera)
{
    if (onPreCull != nullptr)
        onPreCull->Invoke(camera);
}
void Camera::FireOnPreRender(Camera* camera)
{
    if (onPreRender != nullptr)
        onPreRender->Invoke(camera);
}
void Camera::FireOnPostRender(Camera* camera)
{
    if (onPostRender != nullptr)
        onPostRender->Invoke(camera);
}

void RegisterCameraClasses(rt::Image* image)
{
    using rt::ClassBuilder;
    using rt::MethodAttr::Public;
    using rt::MethodAttr::Static;
    namespace TypeAttr = rt::TypeAttr;
    const char* ns = "TorvoEngine";
    ClassBuilder<CameraClearFlags>(image, ns, "CameraClearFlags")
        .value("Skybox", CameraClearFlags::Skybox)
        .value("Color", CameraClearFlags::Color)
        .value("SolidColor", CameraClearFlags::SolidColor)
        .value("Depth", CameraClearFlags::Depth)
        .value("Nothing", CameraClearFlags::Nothing);
    ClassBuilder<DepthTextureMode>(image, ns, "DepthTextureMode")
        .value("None", DepthTextureMode::None)
        .value("Depth", DepthTextureMode::Depth)
        .value("DepthNormals", DepthTextureMode::DepthNormals);
    using C = Camera;
    const uint32_t S = Public | Static;
    const uint32_t kAssembly = 0x3; // visible inside the library only
    ClassBuilder<C, Behaviour>(image, ns, "Camera", TypeAttr::Public | TypeAttr::Sealed)
        .TORVO_RT_STATIC_FIELD(C, onPreCull)
        .TORVO_RT_STATIC_FIELD(C, onPreRender)
        .TORVO_RT_STATIC_FIELD(C, onPostRender)
        .TORVO_RT_METHOD(C, get_fieldOfView)
        .TORVO_RT_METHOD(C, get_nearClipPlane)
        .TORVO_RT_METHOD(C, get_farClipPlane)
        .TORVO_RT_METHOD(C, get_orthographicSize)
        .TORVO_RT_METHOD(C, set_orthographicSize)
        .TORVO_RT_METHOD(C, get_orthographic)
        .TORVO_RT_METHOD(C, set_orthographic)
        .TORVO_RT_METHOD(C, get_depth)
        .TORVO_RT_METHOD(C, get_aspect)
        .TORVO_RT_METHOD(C, get_cullingMask)
        .TORVO_RT_METHOD(C, set_cullingMask)
        .TORVO_RT_METHOD(C, get_eventMask)
        .TORVO_RT_METHOD(C, set_backgroundColor)
        .TORVO_RT_METHOD(C, get_rect)
        .TORVO_RT_METHOD(C, set_rect)
        .TORVO_RT_METHOD(C, get_pixelRect)
        .TORVO_RT_METHOD(C, get_targetTexture)
        .TORVO_RT_METHOD(C, get_pixelWidth)
        .TORVO_RT_METHOD(C, get_pixelHeight)
        .TORVO_RT_METHOD(C, get_projectionMatrix)
        .TORVO_RT_METHOD(C, set_projectionMatrix)
        .TORVO_RT_METHOD(C, ResetProjectionMatrix)
        .TORVO_RT_METHOD(C, get_clearFlags)
        .TORVO_RT_METHOD(C, get_depthTextureMode)
        .TORVO_RT_METHOD(C, set_depthTextureMode)
        .TORVO_RT_METHOD(C, WorldToScreenPoint)
        .TORVO_RT_METHOD(C, WorldToViewportPoint)
        .TORVO_RT_METHOD(C, ViewportToWorldPoint)
        .TORVO_RT_METHOD(C, ScreenToWorldPoint)
        .TORVO_RT_METHOD(C, ScreenToViewportPoint)
        .TORVO_RT_METHOD(C, ScreenPointToRay)
        .TORVO_RT_METHOD(C, get_main, S)
        .TORVO_RT_METHOD(C, get_allCamerasCount, S)
        .TORVO_RT_METHOD(C, GetAllCameras, S)
        .TORVO_RT_METHOD(C, RaycastTry, kAssembly)
        .TORVO_RT_METHOD(C, RaycastTry2D, kAssembly)
        .TORVO_RT_METHOD(C, FireOnPreCull, rt::MethodAttr::Private | Static)
        .TORVO_RT_METHOD(C, FireOnPreRender, rt::MethodAttr::Private | Static)
        .TORVO_RT_METHOD(C, FireOnPostRender, rt::MethodAttr::Private | Static);
    {
        ClassBuilder<CameraCallback, rt::MulticastDelegate> b(image, ns, "CameraCallback", TypeAttr::Public |
                                                                                             TypeAttr::Sealed);
        b.delegateClass().nestedIn<C>().TORVO_RT_METHOD(CameraCallback, Invoke,
            rt::MethodAttr::Public | rt::MethodAttr::Virtual);
    }
}
} // namespace TorvoEngine
