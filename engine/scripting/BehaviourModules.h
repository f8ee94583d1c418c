#pragma once
// What script components need of modules built elsewhere (physics, 2D physics, camera image
// effects and the render-object list, the immediate-mode GUI, audio filters, animation bindings).
// Each module installs its implementation at start-up; while one is absent (null) the behaviour does
// without it.
#include <cstdint>
#include <vector>

#include "engine/core/math/Vector3.h"

#include "engine/scripting/ScriptingTypes.h"

class Object;
class MonoBehaviour;
struct BehaviourListNode;

// The native argument of the 3D collision messages (parameter code 100004): one reported shape pair of
// a physics step. The physics module fills it during the step and turns it into the script Collision
// of the receiving side (side 0: the pair's first collider receives, side 1: the second).
class Collider;
namespace Torvo
{
class Component;
}
struct ContactReportPoint
{
    Collider* colliderA = nullptr;
    Collider* colliderB = nullptr;
    Vector3f point{0, 0, 0};
    Vector3f normal{0, 0, 0}; // of shape A against shape B
    float separation = 0;     // negative: penetration
};
struct CollisionReport
{
    static constexpr uint32_t kMaxPoints = 16;
    uint32_t events = 0; // touch found (4), persists (8), lost (16)
    uint8_t side = 0;    // 0 while delivered to the first side, 1 to the second
    Torvo::Component* bodyA = nullptr;
    Torvo::Component* bodyB = nullptr;
    Collider* colliderA = nullptr;
    Collider* colliderB = nullptr;
    Vector3f impulse{0, 0, 0};
    Vector3f relativeVelocity{0, 0, 0}; // velocity of actor A minus that of actor B
    std::vector<ContactReportPoint> points;
};

// The native contact data of a 2D collision message (parameter code 100007).
struct Collision2DContactPoint
{
    float point[2];
    float normal[2];
    int32_t colliderInstanceID;
    int32_t otherColliderInstanceID;
};
struct Collision2DRecord
{
    int32_t colliderInstanceID = 0;
    int32_t otherColliderInstanceID = 0;
    int32_t rigidbodyInstanceID = 0;
    int32_t otherRigidbodyInstanceID = 0;
    float relativeVelocity[2] = {0.0f, 0.0f};
    const Collision2DContactPoint* contacts = nullptr;
    int32_t contactCount = 0;
    bool enabled = true;
};

// 3D physics: turns the contact data of a collision message into the managed Collision object.
class IScriptPhysicsModule
{
public:
    virtual ~IScriptPhysicsModule() = default;
    virtual ScriptingObjectPtr ConvertContactToCollision(void* contactData) = 0;
};
// 2D physics: the same for Collision2D.
class IScriptPhysics2DModule
{
public:
    virtual ~IScriptPhysics2DModule() = default;
    virtual ScriptingObjectPtr ConvertContactToCollision2D(void* contactData) = 0;
};

// An image effect of a camera: the behaviour's OnRenderImage.
typedef void (*RenderImageFilterFunction)(Object* behaviour, Object* source, Object* destination);
// Cameras (image filters) and the render manager (behaviours with OnRenderObject).
class IScriptCameraModule
{
public:
    virtual ~IScriptCameraModule() = default;
    virtual void AddImageFilter(Object* camera, MonoBehaviour& behaviour, RenderImageFilterFunction filter,
                                bool transformsToLDR, bool opaque) = 0;
    virtual void RemoveImageFilter(Object* camera, MonoBehaviour& behaviour,
                                   RenderImageFilterFunction filter) = 0;
    // The render manager's list of behaviours with OnRenderObject (a sentinel node).
    virtual BehaviourListNode& GetRenderObjectList() = 0;
};

// The immediate-mode GUI module.
class IScriptIMGUIModule
{
public:
    virtual ~IScriptIMGUIModule() = default;
    // Sets up the GUI state, calls the method and, when it throws, ends the GUI from the exception.
    virtual void RunOnGUI(void* moduleArguments, void* guiState, ScriptingMethodPair method,
                          int32_t instanceID) = 0;
    virtual void AddGUIBehaviour(BehaviourListNode& node) = 0;
    virtual int32_t HasOnGUIMethod(ScriptingClassPtr klass) = 0;
    // A new GUI state for a behaviour, and its release.
    virtual void* CreateGUIState() = 0;
    virtual void DestroyGUIState(void* state) = 0;
};

// The audio module's script filters (OnAudioFilterRead).
class IScriptAudioModule
{
public:
    virtual ~IScriptAudioModule() = default;
    virtual void* GetDSPFromFilter(void* filterHandle) = 0;
    virtual void* CreateScriptFilter(MonoBehaviour& behaviour) = 0;
    virtual void ReleaseScriptFilter(void* filterHandle) = 0;
    virtual void* GetExistingDSP(void* filterHandle) = 0;
    virtual void SetBypass(void* dsp, int32_t bypass) = 0;
};

// The animation module's binding registration: the behaviour's enabled flag is animatable.
class IScriptAnimationModule
{
public:
    virtual ~IScriptAnimationModule() = default;
    virtual void RegisterBinding(int32_t classID, int32_t bindingKind, void* binding) = 0;
    virtual void UnregisterBinding(int32_t classID, int32_t bindingKind) = 0;
};

void SetScriptPhysicsModule(IScriptPhysicsModule* module);
IScriptPhysicsModule* GetScriptPhysicsModule();
void SetScriptPhysics2DModule(IScriptPhysics2DModule* module);
IScriptPhysics2DModule* GetScriptPhysics2DModule();
void SetScriptCameraModule(IScriptCameraModule* module);
IScriptCameraModule* GetScriptCameraModule();
void SetScriptIMGUIModule(IScriptIMGUIModule* module);
IScriptIMGUIModule* GetScriptIMGUIModule();
void SetScriptAudioModule(IScriptAudioModule* module);
IScriptAudioModule* GetScriptAudioModule();
void SetScriptAnimationModule(IScriptAnimationModule* module);
IScriptAnimationModule* GetScriptAnimationModule();

// Whether the world is playing (warnings about missing scripts are given only then). The player
// installs its answer; until then the world counts as playing.
typedef bool (*WorldPlayingQuery)();
void SetWorldPlayingQuery(WorldPlayingQuery query);
bool IsWorldPlayingForScripts();
