// TorvoEngine.Camera: projection settings, viewport rectangles and matrices, conversions between world,
// viewport and screen space, the main and all-cameras queries, the ray-cast tries of the mouse-event
// dispatch, and the three callbacks the engine invokes by name around each camera's culling and rendering.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/math/Bounds.h"
#include "engine/scripting/api/math/Color.h"
#include "engine/scripting/api/math/Matrix4x4.h"
#include "engine/scripting/api/physics/QueryTriggerInteraction.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "platform/runtime/Delegate.h"

namespace TorvoEngine
{
// CameraCallback's signature needs the name Camera before the struct is defined; a pointer
// parameter asks for no more than this.
struct Camera;

// Values start at 1, so a zeroed variable matches no enumerator. Color and SolidColor are both 2:
// they compare equal, and a switch that lists both as cases does not compile.
enum class CameraClearFlags : int32_t
{
    Skybox = 1,
    Color = 2,
    SolidColor = 2,
    Depth = 3,
    Nothing = 4,
};

// 1 and 2 are separate bits, so a value can carry both as 3, which has no name here. An enum class
// has no built-in | operator, so combining them takes casts through int32_t.
enum class DepthTextureMode : int32_t
{
    None = 0,
    Depth = 1,
    DepthNormals = 2,
};

// TorvoEngine.Camera/CameraCallback: the camera concerned.
struct CameraCallback : rt::TypedDelegate<void(Camera*)>
{
};

struct Camera : Behaviour
{
    // One slot per event for the whole program, not per camera, so a handler tells cameras apart
    // by its argument. A slot is null until something is assigned.
    static inline CameraCallback* onPreCull = nullptr;
    static inline CameraCallback* onPreRender = nullptr;
    static inline CameraCallback* onPostRender = nullptr;

    float get_fieldOfView();
    float get_nearClipPlane();
    float get_farClipPlane();
    float get_orthographicSize();
    void set_orthographicSize(float value);
    bool get_orthographic();
    void set_orthographic(bool value);
    float get_depth();
    float get_aspect();
    int32_t get_cullingMask();
    void set_cullingMask(int32_t value);
    int32_t get_eventMask();
    void set_backgroundColor(Color value);
    Rect get_rect();
    void set_rect(Rect value);
    Rect get_pixelRect();
    RenderTexture* get_targetTexture();
    int32_t get_pixelWidth();
    int32_t get_pixelHeight();
    Matrix4x4 get_projectionMatrix();
    void set_projectionMatrix(Matrix4x4 value);
    void ResetProjectionMatrix();
    CameraClearFlags get_clearFlags();
    DepthTextureMode get_depthTextureMode();
    void set_depthTextureMode(DepthTextureMode value);

    Vector3 WorldToScreenPoint(Vector3 position);
    Vector3 WorldToViewportPoint(Vector3 position);
    Vector3 ViewportToWorldPoint(Vector3 position);
    Vector3 ScreenToWorldPoint(Vector3 position);
    Vector3 ScreenToViewportPoint(Vector3 position);
    Ray ScreenPointToRay(Vector3 position);

    static Camera* get_main();
    static int32_t get_allCamerasCount();
    // The caller owns the array; get_allCamerasCount is the number to size it by.
    static int32_t GetAllCameras(rt::Array<Camera*>* cameras);

    // The ray goes by address, so the caller keeps it in a variable, such as the result of
    // ScreenPointToRay, for the length of the call.
    GameObject* RaycastTry(Ray* ray, float distance, int32_t layerMask);
    GameObject* RaycastTry2D(Ray* ray, float distance, int32_t layerMask);

    // Static to match the static slots above. A slot may be null, so it has to be tested before it
    // is invoked.
    static void FireOnPreCull(Camera* camera);
    static void FireOnPreRender(Camera* camera);
    static void FireOnPostRender(Camera* camera);
};

void RegisterCameraClasses(rt::Image* image);
} // namespace TorvoEngine
