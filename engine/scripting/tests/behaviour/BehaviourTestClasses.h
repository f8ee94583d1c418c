#pragma once
// Script classes of the behaviour tests: the engine's script-side base classes (Object, Component,
// Behaviour, MonoBehaviour, ScriptableObject, the wait objects, Coroutine, Collision, AsyncOperation)
// and test scripts (a recorder, a coroutine with every wait kind, a thrower, message receivers).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Corlib.h"
#include "platform/runtime/Coroutine.h"

class MonoBehaviour;

namespace bhtest
{
// What the script methods did, in call order.
std::vector<std::string>& Calls();
void ClearCalls();
// The calls that start with the prefix, in order.
std::vector<std::string> CallsWith(const std::string& prefix);

struct ScriptObject : rt::Object
{
    void* m_CachedPtr;
};
struct ScriptComponent : ScriptObject
{
};
struct ScriptBehaviour : ScriptComponent
{
};
struct ScriptMonoBehaviour : ScriptBehaviour
{
};
struct ScriptScriptableObject : ScriptObject
{
};
struct WaitForSeconds : rt::Object
{
    float m_Seconds;
};
struct WaitForFixedUpdate : rt::Object
{
};
struct WaitForEndOfFrame : rt::Object
{
};
struct ScriptCoroutine : rt::Object
{
    void* m_Ptr;
};
struct ScriptAsyncOperation : rt::Object
{
    void* m_Ptr;
};
// The collision objects the physics modules make; here they carry the native record's address.
struct TorvoException : rt::Exception
{
};
struct ScriptCollision : rt::Object
{
    void* m_Ptr;
};
struct ScriptCollision2D : rt::Object
{
    void* m_Ptr;
};

// Records every lifecycle message with its name; the statics steer failures.
struct Recorder : ScriptMonoBehaviour
{
    int32_t updates;
    static inline bool s_throwInAwake = false;
    static inline bool s_destroyInOnDisable = false;
    // The one instance whose Update, FixedUpdate or LateUpdate throws (null: none).
    static inline Recorder* s_throwingUpdate = nullptr;
    static inline Recorder* s_throwingFixedUpdate = nullptr;
    static inline Recorder* s_throwingLateUpdate = nullptr;
    void Awake();
    void OnEnable();
    void Start();
    void Update();
    void FixedUpdate();
    void LateUpdate();
    void OnDisable();
    void OnDisableINTERNAL();
    void OnDestroy();
};

// In its Update (and only while s_victim is set) does s_action to the victim behaviour: disables it,
// destroys it, deactivates its game object, disables and enables it again, gives it a new instance of
// its class whose `tag` is s_newTag, or drops its instance; the victim is then cleared.
struct Saboteur : ScriptMonoBehaviour
{
    enum Action : int32_t
    {
        kDisable,
        kDestroy,
        kDeactivateGameObject,
        kReEnable,
        kNewInstance,
        kDropInstance,
    };
    static inline int32_t s_newTag = 0;
    static inline ::MonoBehaviour* s_victim = nullptr;
    static inline Action s_action = kDisable;
    void Update();
};

// Records "Tagged.Update <tag>": the order of a pass.
struct Tagged : ScriptMonoBehaviour
{
    int32_t tag;
    void Update();
};

// "Main" and a Start coroutine that waits in every way.
struct Waiter : ScriptMonoBehaviour
{
    static inline ScriptCoroutine* s_other = nullptr;
    void Main();
    rt::Iterator Start();
    void Update();
    rt::Iterator Other();
};

// Invocation targets.
struct Calculator : rt::Object
{
    int32_t base;
    int32_t Add(int32_t a, int32_t b) { return base + a + b; }
    bool IsPositive(int32_t v) { return v > 0; }
    void SetFlag(void* flag) { *static_cast<bool*>(flag) = true; }
    rt::String* Greet(rt::String* name);
    int64_t Wide(int64_t v) { return v * 2; }
    void Boom();
    bool BoomBool();
    static int32_t Seven() { return 7; }
};
struct CalculatorChild : Calculator
{
};

// Message receivers: one argument of each kind, collisions, a coroutine message.
struct Receiver : ScriptMonoBehaviour
{
    void TakeInt(int32_t v);
    void TakeFloat(float v);
    void TakeTwo(int32_t a, int32_t b);
    void OnCollisionEnter(ScriptCollision* c);
    rt::Iterator OnCollisionExit(ScriptCollision* c);
    void OnCollisionStay2D(ScriptCollision2D* c);
    void OnTriggerEnter(ScriptObject* other);
    // A message whose argument is a managed object (kind 100003), declared for collisions.
    void OnControllerColliderHit(ScriptCollision* hit);
    void OnApplicationPause(bool paused);
    void OnJointBreak(float force);
    void OnWillRenderObject();
    void Update();
    void Ping();
    void Reset();
};

// A scriptable object's script.
struct DataScript : ScriptScriptableObject
{
    void Awake();
    void OnEnable();
    void OnDisable();
    void OnDestroy();
};
// Not derived from MonoBehaviour or ScriptableObject.
struct NotAScript : rt::Object
{
    void Update() {}
};

// Yields the asynchronous operation whose native address is s_operation.
struct AsyncWaiter : ScriptMonoBehaviour
{
    static inline void* s_operation = nullptr;
    rt::Iterator Start();
};

// Only OnCollisionStay2D (the mask test).
struct Only2D : ScriptMonoBehaviour
{
    void OnCollisionStay2D(ScriptCollision2D* c);
};

// Only OnGUI (the stripped GUI module line).
struct GuiOnly : ScriptMonoBehaviour
{
    void OnGUI();
};

void RegisterBehaviourTestClasses();
rt::Image* BehaviourTestImage();
} // namespace bhtest
