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
        .staticField("onPreCull", &C::onPreCull)
        .staticField("onPreRender", &C::onPreRender)
        .staticField("onPostRender", &C::onPostRender)
        .method<&C::get_fieldOfView>("get_fieldOfView")
        .method<&C::get_nearClipPlane>("get_nearClipPlane")
        .method<&C::get_farClipPlane>("get_farClipPlane")
        .method<&C::get_orthographicSize>("get_orthographicSize")
        .method<&C::set_orthographicSize>("set_orthographicSize")
        .method<&C::get_orthographic>("get_orthographic")
        .method<&C::set_orthographic>("set_orthographic")
        .method<&C::get_depth>("get_depth")
        .method<&C::get_aspect>("get_aspect")
        .method<&C::get_cullingMask>("get_cullingMask")
        .method<&C::get_eventMask>("get_eventMask")
        .method<&C::set_backgroundColor>("set_backgroundColor")
        .method<&C::get_rect>("get_rect")
        .method<&C::set_rect>("set_rect")
        .method<&C::get_pixelRect>("get_pixelRect")
        .method<&C::get_targetTexture>("get_targetTexture")
        .method<&C::get_pixelWidth>("get_pixelWidth")
        .method<&C::get_pixelHeight>("get_pixelHeight")
        .method<&C::get_projectionMatrix>("get_projectionMatrix")
        .method<&C::set_projectionMatrix>("set_projectionMatrix")
        .method<&C::ResetProjectionMatrix>("ResetProjectionMatrix")
        .method<&C::get_clearFlags>("get_clearFlags")
        .method<&C::get_depthTextureMode>("get_depthTextureMode")
        .method<&C::set_depthTextureMode>("set_depthTextureMode")
        .method<&C::WorldToScreenPoint>("WorldToScreenPoint")
        .method<&C::WorldToViewportPoint>("WorldToViewportPoint")
        .method<&C::ViewportToWorldPoint>("ViewportToWorldPoint")
        .method<&C::ScreenToWorldPoint>("ScreenToWorldPoint")
        .method<&C::ScreenToViewportPoint>("ScreenToViewportPoint")
        .method<&C::ScreenPointToRay>("ScreenPointToRay")
        .method<&C::get_main>("get_main", S)
        .method<&C::get_allCamerasCount>("get_allCamerasCount", S)
        .method<&C::GetAllCameras>("GetAllCameras", S)
        .method<&C::RaycastTry>("RaycastTry", kAssembly)
        .method<&C::RaycastTry2D>("RaycastTry2D", kAssembly)
        .method<&C::FireOnPreCull>("FireOnPreCull", rt::MethodAttr::Private | Static)
        .method<&C::FireOnPreRender>("FireOnPreRender", rt::MethodAttr::Private | Static)
        .method<&C::FireOnPostRender>("FireOnPostRender", rt::MethodAttr::Private | Static);
    {
        ClassBuilder<CameraCallback, rt::MulticastDelegate> b(image, ns, "CameraCallback", TypeAttr::Public |
                                                                                             TypeAttr::Sealed);
        b.delegateClass().nestedIn<C>().method<&CameraCallback::Invoke>(
            "Invoke", rt::MethodAttr::Public | rt::MethodAttr::Virtual);
    }
}
} // namespace TorvoEngine
