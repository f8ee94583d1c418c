// Native bodies of TorvoEngine.Camera: the engine camera's settings and conversions, the render manager's
// camera lists, the main camera, and the mouse-event ray casts through the 3D and 2D physics. Installing
// them also hooks the script-side FireOnPreCull, FireOnPreRender and FireOnPostRender into every camera's
// culling and rendering.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/camera/Camera.h"
#include "engine/camera/RenderManager.h"
#include "engine/core/math/Plane.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/GameObjectUtility.h"
#include "engine/physics/IRaycast.h"
#include "engine/physics2d/Physics2DManager.h"
#include "engine/interfaces/ModuleInterfaces.h"
#include "engine/scripting/BindingSupport.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/ScriptingInvocation.h"
#include "engine/scripting/ScriptingManager.h"
#include "engine/scripting/api/rendering/Camera.h"

namespace
{
namespace TE = TorvoEngine;
namespace icall = TorvoEngine::icall;
using icall::Id;

// Load and Store copy sizeof(engine type) bytes to or from script structs, so a size difference
// would read or write past the script value. Equal size does not prove equal field order; a change
// to the fields on either side has to be matched by hand.
static_assert(sizeof(TE::Vector3) == sizeof(Vector3f));
static_assert(sizeof(TE::Ray) == sizeof(Ray));
static_assert(sizeof(TE::Rect) == sizeof(Rectf));
static_assert(sizeof(TE::Color) == sizeof(ColorRGBAf));
static_assert(sizeof(TE::Matrix4x4) == sizeof(Matrix4x4f));

// The ignore-raycast layer never answers the mouse-event casts.
constexpr uint32_t kIgnoreRaycastLayerBit = 1u << 2;
// PrepareRay refuses distances below this, which covers zero and negative ones; an infinite
// distance passes.
constexpr float kFloatEpsilon = 1.1920929e-7f;

// Each body with a camera receiver starts here, mostly before it reads its other arguments, so a
// bad receiver is dealt with first.
Camera& Self(TE::Camera* self)
{
    return *bindings::Receiver<Camera>(self);
}

// Copies bytes instead of casting the pointer, because the script and engine structs are unrelated
// types and reading one through the other would break the aliasing rules. T must be
// default-constructible and valid as a plain byte copy.
template <class T> T Load(const void* from)
{
    T value;
    std::memcpy(static_cast<void*>(&value), from, sizeof(T));
    return value;
}
// The counterpart of Load: the target must have room for sizeof(T) bytes, which the size
// assertions ensure for the script structs used here.
template <class T> void Store(void* to, const T& value)
{
    std::memcpy(to, static_cast<const void*>(&value), sizeof(T));
}

// The conversion is a template argument, so each instantiation is an ordinary function that can be
// registered by address. The input is copied and the result complete before anything is stored, so
// in and out may be the same vector.
template <Vector3f (*Convert)(Camera&, const Vector3f&)> void PointConversion(TE::Camera* self, TE::Vector3* in,
                                                                             TE::Vector3* out)
{
    Camera& camera = Self(self);
    Store(out, Convert(camera, Load<Vector3f>(in)));
}

// This and the four functions after it give Camera's member functions the free-function shape that
// PointConversion takes as its argument.
Vector3f WorldToScreen(Camera& c, const Vector3f& p)
{
    return c.WorldToScreenPoint(p);
}
Vector3f WorldToViewport(Camera& c, const Vector3f& p)
{
    return c.WorldToViewportPoint(p);
}
Vector3f ViewportToWorld(Camera& c, const Vector3f& p)
{
    return c.ViewportToWorldPoint(p);
}
Vector3f ScreenToWorld(Camera& c, const Vector3f& p)
{
    return c.ScreenToWorldPoint(p);
}
Vector3f ScreenToViewport(Camera& c, const Vector3f& p)
{
    return c.ScreenToViewportPoint(p);
}

// The ray of a mouse-event cast: null when the distance or the direction is too small.
bool PrepareRay(TE::Ray* scriptRay, float distance, Ray& ray)
{
    // Tested before the script's ray is read, so a refused distance leaves the output ray
    // untouched.
    if (distance < kFloatEpsilon)
        return false;
    ray = Load<Ray>(scriptRay);
    const float length = Magnitude(ray.direction);
    // A zero or nearly zero direction has no usable heading, and dividing by its length would give
    // infinite or meaningless components.
    if (length <= 1e-5f)
        return false;
    // Only the direction is scaled: (0, 0, 2) has length 2 and becomes (0, 0, 1). The caller's
    // distance is not rescaled, so it counts in world units along the ray, whatever length the
    // script's direction had.
    ray.direction = ray.direction / length;
    return true;
}

// A layer must be both drawn by the camera and open to its events. With a culling mask of 0xFF and
// an event mask of 0x0F the common bits are 0x0F, and removing bit 2 (value 4) leaves 0x0B.
uint32_t EventLayers(const Camera& camera)
{
    return camera.GetCullingMask() & camera.GetEventMask() & ~kIgnoreRaycastLayerBit;
}

// The script's layer mask is accepted to fit the call's signature but not used; the layers come
// from the camera through EventLayers. No physics module, a ray refused by PrepareRay and a cast
// without a hit all give the same null result.
TE::GameObject* RaycastTry(TE::Camera* self, TE::Ray* scriptRay, float distance, int32_t /*layerMask*/,
                           TE::QueryTriggerInteraction trigger)
{
    // Resolved before the module and ray tests, so a bad receiver is not hidden by an early null
    // return.
    Camera& camera = Self(self);
    IRaycast* physics = GetRaycastModule();
    Ray ray;
    if (physics == nullptr || !PrepareRay(scriptRay, distance, ray))
        return nullptr;
    RaycastHit hit;
    if (!physics->Raycast(ray, EventLayers(camera), static_cast<int32_t>(trigger), hit, distance))
        return nullptr;
    return bindings::Result<TE::GameObject>(physics->GetHitGameObject(hit));
}

// Follows the same steps as RaycastTry, but has no trigger setting and asks the 2D module for the
// nearest hit.
TE::GameObject* RaycastTry2D(TE::Camera* self, TE::Ray* scriptRay, float distance, int32_t /*layerMask*/)
{
    Camera& camera = Self(self);
    IPhysics2D* physics = GetPhysics2DModule();
    Ray ray;
    if (physics == nullptr || !PrepareRay(scriptRay, distance, ray))
        return nullptr;
    RaycastHit2D hit;
    // The cast to a signed mask keeps all 32 bits; a mask with the top bit set merely reads as
    // negative.
    if (!physics->RaycastNearest(ray, static_cast<int32_t>(EventLayers(camera)), hit, distance))
        return nullptr;
    return bindings::Result<TE::GameObject>(physics->GetHitGameObject(hit));
}

// Fills the script's array with on-screen cameras first, then off-screen ones, and nulls the rest.
// With two on-screen cameras, one off-screen and an array of 5, slots 0 to 2 are filled, slots 3
// and 4 become null and 3 is returned. An array of 2 raises before any slot is written.
int32_t GetAllCameras(rt::Array<TE::Camera*>* cameras)
{
    if (cameras == nullptr)
        Scripting::RaiseNullException("(null)");
    RenderManager* manager = GetRenderManager();
    // Without a render manager the count is 0, so an array of any length is accepted and comes
    // back filled with nulls.
    const int32_t count = manager != nullptr ? manager->GetCameraCount() : 0;
    if (cameras->Length() < count)
        Scripting::RaiseArgumentException("Passed in array to fill with cameras is to small to hold the number of "
                                          "cameras. Use Camera.allCamerasCount to get the needed size.");
    int32_t n = 0;
    if (manager != nullptr)
    {
        // The lists hold instance IDs, each looked up as it is written. The length test inside the
        // loops keeps writes within the array even if the lists should hold more entries than the
        // count checked above.
        for (const std::list<int32_t>* list : {&manager->GetOnScreenCameraIDs(), &manager->GetOffScreenCameraIDs()})
            for (int32_t id : *list)
                if (n < cameras->Length())
                    cameras->Data()[n++] = bindings::Result<TE::Camera>(Object::IDToPointer(id));
    }
    // A script may reuse a larger array, and without this step cameras from an earlier call would
    // remain in its tail.
    for (int32_t i = n; i < cameras->Length(); ++i)
        cameras->Data()[i] = nullptr;
    return count;
}

// The engine's calls of the script-side callbacks, each with the camera's wrapper.
void Fire(const ScriptingMethodPair& method, Camera& camera)
{
    // A missing callback or a runtime that has not started means there is nothing to call, and the
    // camera's work simply goes on.
    if (!method.IsValid() || !IsScriptingRuntimeStarted())
        return;
    ScriptingInvocation invocation(method);
    // The wrapper is made here if the camera has none yet, so a camera that no script has touched
    // can still be passed.
    invocation.AddObject(Scripting::GetOrCreateScriptingObject(&camera));
    invocation.Invoke(nullptr);
}
// The method is looked up at each call, so the hook itself holds no script state and can be
// installed before the method is known.
void FirePreCull(Camera& camera)
{
    Fire(GetCommonScriptingClasses().cameraFireOnPreCull, camera);
}
void FirePreRender(Camera& camera)
{
    Fire(GetCommonScriptingClasses().cameraFireOnPreRender, camera);
}
void FirePostRender(Camera& camera)
{
    Fire(GetCommonScriptingClasses().cameraFireOnPostRender, camera);
}

// A camera added at run time takes the image filters of the script components already enabled beside it.
void AddScriptImageFilters(Camera& camera)
{
    GameObject* gameObject = camera.GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    // Goes by component index, so the filters are added in the order of the components on the game
    // object.
    for (int32_t i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Torvo::Component* component = gameObject->GetComponentPtrAtIndex(i);
        if (component != nullptr && component->IsDerivedFromClass(MonoBehaviour::kClassID))
        {
            MonoBehaviour& behaviour = *static_cast<MonoBehaviour*>(component);
            // Both states are required: a component whose enabled flag is set but which is not in
            // its manager is skipped.
            if (behaviour.GetEnabled() && behaviour.IsAddedToManager())
                behaviour.AddImageFilter();
        }
    }
}
} // namespace

void RegisterCameraBindings()
{
    // The hooks are plain functions without captured state, so they stay valid for the whole run,
    // and registering again just writes the same pointers.
    CameraScriptCallbacks& callbacks = GetCameraScriptCallbacks();
    callbacks.preCull = &FirePreCull;
    callbacks.preRender = &FirePreRender;
    callbacks.postRender = &FirePostRender;
    callbacks.addScriptImageFilters = &AddScriptImageFilters;

    icall::Register<Id::Camera_get_fieldOfView>([](TE::Camera* self) { return Self(self).GetFieldOfView(); });
    icall::Register<Id::Camera_get_nearClipPlane>([](TE::Camera* self) { return Self(self).GetNear(); });
    icall::Register<Id::Camera_get_farClipPlane>([](TE::Camera* self) { return Self(self).GetFar(); });
    icall::Register<Id::Camera_get_orthographicSize>(
        [](TE::Camera* self) { return Self(self).GetOrthographicSize(); });
    icall::Register<Id::Camera_set_orthographicSize>(
        [](TE::Camera* self, float value) { Self(self).SetOrthographicSize(value); });
    icall::Register<Id::Camera_get_orthographic>([](TE::Camera* self) { return Self(self).GetOrthographic(); });
    icall::Register<Id::Camera_set_orthographic>(
        [](TE::Camera* self, bool value) { Self(self).SetOrthographic(value); });
    icall::Register<Id::Camera_get_depth>([](TE::Camera* self) { return Self(self).GetDepth(); });
    icall::Register<Id::Camera_get_aspect>([](TE::Camera* self) { return Self(self).GetAspect(); });
    // The engine keeps masks unsigned while scripts see a signed int. The casts keep the bits, so
    // a mask with every layer set, 0xFFFFFFFF, reads as -1, and setting -1 gives every layer back.
    icall::Register<Id::Camera_get_cullingMask>(
        [](TE::Camera* self) { return static_cast<int32_t>(Self(self).GetCullingMask()); });
    icall::Register<Id::Camera_set_cullingMask>(
        [](TE::Camera* self, int32_t mask) { Self(self).SetCullingMask(static_cast<uint32_t>(mask)); });
    icall::Register<Id::Camera_get_eventMask>(
        [](TE::Camera* self) { return static_cast<int32_t>(Self(self).GetEventMask()); });
    icall::Register<Id::Camera_get_pixelWidth>([](TE::Camera* self) { return Self(self).GetPixelWidth(); });
    icall::Register<Id::Camera_get_pixelHeight>([](TE::Camera* self) { return Self(self).GetPixelHeight(); });
    icall::Register<Id::Camera_get_targetTexture>(
        [](TE::Camera* self)
        {
            // The camera names its target by instance ID, so the texture is looked up and cast to
            // its type on each read.
            return bindings::Result<TE::RenderTexture>(
                dynamic_instanceID_cast<RenderTexture>(Object::IDToPointer(Self(self).GetTargetTextureID())));
        });
    icall::Register<Id::Camera_get_clearFlags>(
        [](TE::Camera* self) { return static_cast<TE::CameraClearFlags>(Self(self).GetClearFlags()); });
    icall::Register<Id::Camera_get_depthTextureMode>(
        [](TE::Camera* self) { return static_cast<TE::DepthTextureMode>(Self(self).GetDepthTextureMode()); });
    icall::Register<Id::Camera_set_depthTextureMode>(
        [](TE::Camera* self, TE::DepthTextureMode mode)
        { Self(self).SetDepthTextureMode(static_cast<uint32_t>(mode)); });
    // The INTERNAL accessors pass structs by pointer: setters copy them in with Load, getters
    // write them out with Store.
    icall::Register<Id::Camera_INTERNAL_set_backgroundColor>(
        [](TE::Camera* self, TE::Color* in)
        {
            Camera& camera = Self(self);
            camera.SetBackgroundColor(Load<ColorRGBAf>(in));
        });
    icall::Register<Id::Camera_INTERNAL_get_rect>(
        [](TE::Camera* self, TE::Rect* out) { Store(out, Self(self).GetNormalizedViewportRect()); });
    icall::Register<Id::Camera_INTERNAL_set_rect>(
        [](TE::Camera* self, TE::Rect* in)
        {
            Camera& camera = Self(self);
            camera.SetNormalizedViewportRect(Load<Rectf>(in));
        });
    icall::Register<Id::Camera_INTERNAL_get_pixelRect>(
        [](TE::Camera* self, TE::Rect* out) { Store(out, Self(self).GetPixelRect()); });
    icall::Register<Id::Camera_INTERNAL_get_projectionMatrix>(
        [](TE::Camera* self, TE::Matrix4x4* out) { Store(out, Self(self).GetProjectionMatrix()); });
    icall::Register<Id::Camera_INTERNAL_set_projectionMatrix>(
        [](TE::Camera* self, TE::Matrix4x4* in)
        {
            Camera& camera = Self(self);
            camera.SetProjectionMatrix(Load<Matrix4x4f>(in));
        });
    icall::Register<Id::Camera_INTERNAL_CALL_ResetProjectionMatrix>(
        [](TE::Camera* self) { Self(self).ResetProjectionMatrix(); });
    // Each line instantiates the shared body with one conversion, so the entry and the function
    // named in the brackets must agree.
    icall::Register<Id::Camera_INTERNAL_CALL_WorldToScreenPoint>(&PointConversion<&WorldToScreen>);
    icall::Register<Id::Camera_INTERNAL_CALL_WorldToViewportPoint>(&PointConversion<&WorldToViewport>);
    icall::Register<Id::Camera_INTERNAL_CALL_ViewportToWorldPoint>(&PointConversion<&ViewportToWorld>);
    icall::Register<Id::Camera_INTERNAL_CALL_ScreenToWorldPoint>(&PointConversion<&ScreenToWorld>);
    icall::Register<Id::Camera_INTERNAL_CALL_ScreenToViewportPoint>(&PointConversion<&ScreenToViewport>);
    icall::Register<Id::Camera_INTERNAL_CALL_ScreenPointToRay>(
        [](TE::Camera* self, TE::Vector3* in, TE::Ray* out)
        {
            Camera& camera = Self(self);
            // This is a copy, so clearing z below does not change the script's own vector.
            Vector3f position = Load<Vector3f>(in);
            position.z = 0.0f; // only x and y name the screen point
            Store(out, camera.ScreenPointToRay(position));
        });
    icall::Register<Id::Camera_get_main>(
        []() { return bindings::Result<TE::Camera>(dynamic_instanceID_cast<Camera>(FindMainCamera())); });
    // Gives the same count that GetAllCameras checks against, so an array of this size is large
    // enough as long as no camera is added between the two calls.
    icall::Register<Id::Camera_get_allCamerasCount>(
        []()
        {
            RenderManager* manager = GetRenderManager();
            return manager != nullptr ? manager->GetCameraCount() : 0;
        });
    icall::Register<Id::Camera_GetAllCameras>(&GetAllCameras);
    icall::Register<Id::Camera_INTERNAL_CALL_RaycastTry>(&RaycastTry);
    icall::Register<Id::Camera_INTERNAL_CALL_RaycastTry2D>(&RaycastTry2D);
}
