/*
 * Stands in for the native engine: it registers a body for each internal call the API tests use
 * and keeps the objects in memory. Bind joins a managed wrapper to a FakeObject, through
 * m_NativePtr one way and a GC handle the other, and the bodies follow these links to reach names,
 * components, positions and children. What a test wants to inspect or control goes through one
 * shared FakeState, which State exposes and ResetState clears. RegisterFakeBodies has to run
 * before the API makes any of these calls.
 */
#include "engine/scripting/api/tests/FakeNative.h"

#include <cmath>
#include <cstddef>
#include <memory>
#include <thread>

#include "engine/scripting/api/core/BaseTypes.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "platform/runtime/List.h"

namespace apitest
{
using namespace TorvoEngine;
using icall::Id;
using icall::Register;

namespace
{
FakeState g_state;
// Counts down in twos, so the objects get -2, -4, -6 and so on. The IDs are negative and distinct,
// also across tests, because ResetState leaves the counter alone.
int32_t g_nextInstanceID = -2;
// Taken while statics are initialised, so the thread that starts the program counts as the main
// thread in CallEngineLogCallback.
std::thread::id g_mainThread = std::this_thread::get_id();
// Every native object of the run; the store owns them until the process ends.
std::vector<std::unique_ptr<FakeObject>> g_objects;

// Being noreturn, it lets Native go on to use the pointer after its check without another branch.
[[noreturn]] void RaiseNull()
{
    rt::RaiseNullReferenceException("%s", "");
}

// The check behind nearly all bodies that take an object: a null wrapper and a destroyed one raise
// the same null reference error. Some bodies call it for this check alone and ignore the result.
FakeObject* Native(TorvoEngine::Object* w)
{
    if (w == nullptr || w->m_NativePtr == nullptr)
        RaiseNull();
    return static_cast<FakeObject*>(w->m_NativePtr);
}

// Null gives null, so a link that is not set, such as the parent of a root, reaches the caller as
// a null wrapper.
rt::Object* WrapperOf(FakeObject* native)
{
    return native != nullptr ? rt::GCHandleGetTarget(native->wrapper) : nullptr;
}

FakeObject* Bind(TorvoEngine::Object* wrapper, const char* name)
{
    // The store holds pointers, so its growth moves those and not the objects. Raw FakeObject
    // pointers kept in wrappers, component lists and child lists stay valid until the process
    // ends.
    g_objects.push_back(std::make_unique<FakeObject>());
    FakeObject* native = g_objects.back().get();
    native->instanceID = g_nextInstanceID;
    g_nextInstanceID -= 2;
    native->name = name;
    native->wrapper = rt::GCHandleNew(wrapper);
    wrapper->m_NativePtr = native;
    return native;
}

// Creates wrapper and native object together and names the component after its class. klass must
// derive from the engine's Object, since the new wrapper is cast without a check. The link back to
// go is what lets a component's bodies reach its siblings.
FakeObject* AddComponentOf(FakeObject* go, rt::Class* klass)
{
    auto* wrapper = static_cast<TorvoEngine::Object*>(rt::ObjectNew(klass));
    FakeObject* c = Bind(wrapper, rt::ClassGetName(klass));
    c->gameObject = go;
    go->components.push_back(c);
    return c;
}

// Returns the first match in the order the components were added. A subclass of the wanted type
// matches too, and a type object without a class finds nothing.
Component* FindComponent(FakeObject* go, rt::Object* type)
{
    rt::Class* wanted = rt::ClassFromTypeObject(type);
    for (FakeObject* c : go->components)
    {
        rt::Object* w = WrapperOf(c);
        if (wanted != nullptr && rt::ClassIsSubclassOf(rt::ObjectGetClass(w), wanted))
            return static_cast<Component*>(w);
    }
    return nullptr;
}

// Equals the inverse only for a quaternion of unit length, which is what a rotation is.
Quaternion Conjugate(Quaternion q)
{
    return Quaternion{-q.x, -q.y, -q.z, q.w};
}

// Euler angles in radians, applied as Ry * Rx * Rz.
Quaternion FromEuler(Vector3 e)
{
    // A quaternion holds the sine and cosine of half the angle: a quarter turn about y gives about
    // (0, 0.707, 0, 0.707).
    auto axis = [](float x, float y, float z, float angle)
    {
        const float s = std::sin(angle * 0.5f);
        return Quaternion{x * s, y * s, z * s, std::cos(angle * 0.5f)};
    };
    // The rightmost factor acts first, so a vector is turned about z, then x, then y. Reordering
    // the factors gives a different rotation.
    return axis(0, 1, 0, e.y) * axis(1, 0, 0, e.x) * axis(0, 0, 1, e.z);
}

void CallEngineLogCallback(rt::String* message, LogType type)
{
    // The engine calls CallLogCallback by name; on a worker thread with the main-thread flag false.
    rt::Method* m = rt::ClassGetMethodFromName(rt::ClassOf<Application>(), "CallLogCallback", 4);
    bool onMain = std::this_thread::get_id() == g_mainThread;
    int32_t t = static_cast<int32_t>(type);
    rt::String* trace = rt::StringEmpty();
    // Object references go in as they are and plain values by address. The order must be that of
    // CallLogCallback's four parameters, as nothing here is checked at compile time.
    void* args[] = {message, trace, &t, &onMain};
    rt::RuntimeInvoke(m, nullptr, args, nullptr);
}
} // namespace

// Hands out a reference, so tests can set inputs such as the clock as well as read what was
// recorded.
FakeState& State()
{
    return g_state;
}

void ResetState()
{
    // Resets only the record. The objects and the ID counter stay, so wrappers from earlier tests
    // remain bound.
    g_state = FakeState{};
}

// Unlike Native it raises nothing: a destroyed wrapper gives null, and the wrapper itself must not
// be null.
FakeObject* NativeOf(TorvoEngine::Object* wrapper)
{
    return static_cast<FakeObject*>(wrapper->m_NativePtr);
}

// Cuts only the wrapper's link, which is what makes the API see the object as destroyed. The
// FakeObject remains in the store and in its game object's component list.
void FakeDestroy(TorvoEngine::Object* wrapper)
{
    wrapper->m_NativePtr = nullptr;
}

TorvoEngine::Object* FakeCreate(rt::Class* klass, const char* name)
{
    auto* wrapper = static_cast<TorvoEngine::Object*>(rt::ObjectNew(klass));
    Bind(wrapper, name);
    return wrapper;
}

// The bodies are lambdas without captures, so they share data only through the file's globals.
// Each must match the signature of the call it is registered for.
void RegisterFakeBodies()
{
    using Obj = TorvoEngine::Object;
    // --- Object ---
    Register<Id::Object_GetOffsetOfInstanceIDInCPlusPlusObject>(
        []() -> int32_t
        {
            // Counted so that a test can tell how often the API asks for the offset.
            ++g_state.offsetCalls;
            // The offset belongs to the fake's own layout: a read that far into the object behind
            // m_NativePtr finds the ID that Bind assigned.
            return static_cast<int32_t>(offsetof(FakeObject, instanceID));
        });
    Register<Id::Object_Destroy>(
        [](Obj* o, float delay)
        {
            // Runs before anything is recorded or cleared. Destroying the same wrapper twice
            // therefore raises, and the second call leaves the recorded delay as it was.
            Native(o);
            // The delay is only noted; the object is destroyed at once, whatever its value.
            g_state.lastDestroyDelay = delay;
            FakeDestroy(o);
        });
    Register<Id::Object_DestroyObject>(
        [](Obj* o, float delay)
        {
            Native(o);
            g_state.lastDestroyDelay = delay;
            FakeDestroy(o);
        });
    Register<Id::Object_DestroyImmediate>(
        [](Obj* o, bool allow)
        {
            Native(o);
            g_state.lastDestroyImmediateFlag = allow ? 1 : 0;
            FakeDestroy(o);
        });
    Register<Id::Object_Internal_CloneSingle>(
        [](Obj* o) -> Obj*
        {
            FakeObject* n = Native(o);
            // The copy gets the class and the name but no components, children or position.
            return FakeCreate(rt::ObjectGetClass(o), n->name.c_str());
        });
    Register<Id::Object_Internal_CloneSingleWithParent>(
        [](Obj* o, Transform*, bool) -> Obj*
        {
            FakeObject* n = Native(o);
            // The parent is not applied. The suffix in the name shows that this call, and not the
            // plain clone, was reached.
            return FakeCreate(rt::ObjectGetClass(o), (n->name + " (parented)").c_str());
        });
    Register<Id::Object_INTERNAL_CALL_Internal_InstantiateSingle>(
        [](Obj* o, Vector3* p, Quaternion*) -> Obj*
        {
            Native(o);
            // The fixed name tells a test which instantiate call ran; the version with a parent
            // uses another. Position is carried over, rotation is not.
            Obj* copy = FakeCreate(rt::ObjectGetClass(o), "copy");
            NativeOf(copy)->position = *p;
            return copy;
        });
    Register<Id::Object_INTERNAL_CALL_Internal_InstantiateSingleWithParent>(
        [](Obj* o, Transform*, Vector3* p, Quaternion*) -> Obj*
        {
            Native(o);
            Obj* copy = FakeCreate(rt::ObjectGetClass(o), "copy under parent");
            NativeOf(copy)->position = *p;
            return copy;
        });
    Register<Id::Object_FindObjectsOfType>(
        [](rt::Object* type) -> rt::Array<Obj*>*
        {
            rt::Class* klass = rt::ClassFromTypeObject(type);
            // Separates two answers: null for a type outside the engine's Object hierarchy, and an
            // empty array for a valid one. No objects are searched for in either case.
            if (klass == nullptr || !rt::ClassIsSubclassOf(klass, rt::ClassOf<Obj>()))
                return nullptr; // the engine logs an error and answers no array
            return rt::NewArray<Obj*>(0);
        });
    Register<Id::Object_get_name>([](Obj* o) -> rt::String*
                                  { return rt::StringNew(Native(o)->name.c_str()); });
    Register<Id::Object_set_name>([](Obj* o, rt::String* s) { Native(o)->name = rt::StringToUtf8(s); });

    // --- GameObject / Component ---
    Register<Id::GameObject_Internal_CreateGameObject>(
        [](GameObject* self, rt::String* name)
        {
            // Only a null name gets the default text; an empty string is kept.
            const std::string text = name != nullptr ? rt::StringToUtf8(name) : "New Game Object";
            FakeObject* go = Bind(self, text.c_str());
            // The Transform has to be the first component, because both get_transform bodies read
            // components[0] without searching.
            AddComponentOf(go, rt::ClassOf<Transform>());
            ++g_state.createdGameObjects;
        });
    Register<Id::GameObject_Internal_AddComponentWithType>(
        [](GameObject* self, rt::Object* type) -> Component*
        {
            FakeObject* go = Native(self);
            rt::Class* klass = rt::ClassFromTypeObject(rt::NullCheck(type));
            // A type named "Unaddable" adds a plain Component instead (a result that is not a T).
            if (std::string(rt::ClassGetName(klass)) == "Unaddable")
                klass = rt::ClassOf<Component>();
            return static_cast<Component*>(WrapperOf(AddComponentOf(go, klass)));
        });
    Register<Id::GameObject_GetComponent>([](GameObject* self, rt::Object* type) -> Component*
                                          { return FindComponent(Native(self), type); });
    Register<Id::GameObject_GetComponentFastPath>(
        [](GameObject* self, rt::Object* type, void* slot)
        {
            // The result belongs in the pointer just before slot, hence the index -1. It is
            // cleared first, so if Native raises on the next line the caller finds null there and
            // not an old value.
            static_cast<rt::Object**>(slot)[-1] = nullptr;
            static_cast<rt::Object**>(slot)[-1] = FindComponent(Native(self), type);
        });
    Register<Id::Component_GetComponentFastPath>(
        [](Component* self, rt::Object* type, void* slot)
        {
            static_cast<rt::Object**>(slot)[-1] = nullptr;
            // The search runs over the owning game object, so a component also finds its siblings
            // and itself.
            static_cast<rt::Object**>(slot)[-1] = FindComponent(Native(self)->gameObject, type);
        });
    Register<Id::GameObject_GetComponentsInternal>(
        [](GameObject* self, rt::Object* type, bool typed, bool recursive, bool, bool reverse,
           rt::Object* list) -> rt::ArrayBase*
        {
            FakeObject* go = Native(self);
            // The flags are recorded before the list is looked at, so they are available for both
            // forms of the call. Recursive and reverse change nothing in the search, which covers
            // this object's own components in the order they were added.
            g_state.lastComponentsTypedFlag = typed;
            g_state.lastComponentsRecursive = recursive;
            g_state.lastComponentsReverse = reverse;
            // The list form stops here: no array is returned and the list is left untouched.
            if (list != nullptr)
                return nullptr;
            rt::Class* wanted = rt::ClassFromTypeObject(type);
            std::vector<rt::Object*> found;
            for (FakeObject* c : go->components)
                if (rt::ClassIsSubclassOf(rt::ObjectGetClass(WrapperOf(c)), wanted))
                    found.push_back(WrapperOf(c));
            // The flag decides the element class of the array: the requested type when typed,
            // otherwise Component, with the same contents in both cases.
            rt::ArrayBase* out =
                rt::ArrayNew(typed ? wanted : rt::ClassOf<Component>(), static_cast<int32_t>(found.size()));
            for (size_t i = 0; i < found.size(); ++i)
                rt::ArraySetPointer(out, static_cast<int32_t>(i), found[i]);
            return out;
        });
    Register<Id::GameObject_get_transform>(
        [](GameObject* self) -> Transform*
        { return static_cast<Transform*>(WrapperOf(Native(self)->components[0])); });
    Register<Id::Component_get_transform>(
        [](Component* self) -> Transform*
        { return static_cast<Transform*>(WrapperOf(Native(self)->gameObject->components[0])); });
    // Works for components made by AddComponentOf, which sets gameObject; FakeCreate does not set
    // it.
    Register<Id::Component_get_gameObject>(
        [](Component* self) -> GameObject*
        { return static_cast<GameObject*>(WrapperOf(Native(self)->gameObject)); });
    // Built from the name, so an object called "Cube" answers "tag of Cube".
    Register<Id::GameObject_get_tag>([](GameObject* self) -> rt::String*
                                     { return rt::StringNew(("tag of " + Native(self)->name).c_str()); });
    Register<Id::GameObject_SendMessage>(
        [](GameObject* self, rt::String* name, rt::Object* value, SendMessageOptions options)
        {
            // No method is called on the target; the message is only recorded. As the check comes
            // first, a destroyed object leaves the previous record in place.
            Native(self);
            g_state.lastMessageName = rt::StringToUtf8(name);
            g_state.lastMessageValue = value;
            g_state.lastMessageOptions = static_cast<int32_t>(options);
        });
    Register<Id::Component_SendMessage>(
        [](Component* self, rt::String* name, rt::Object* value, SendMessageOptions options)
        {
            Native(self);
            // Uses the same three fields as the GameObject version, so the record shows the latest
            // message of either kind.
            g_state.lastMessageName = rt::StringToUtf8(name);
            g_state.lastMessageValue = value;
            g_state.lastMessageOptions = static_cast<int32_t>(options);
        });

    // --- Transform ---
    Register<Id::Transform_INTERNAL_get_position>(
        [](Transform* self, Vector3* out)
        {
            // Counted before the check, so a call on a destroyed object is included.
            ++g_state.getPositionCalls;
            *out = Native(self)->position;
        });
    Register<Id::Transform_INTERNAL_set_position>([](Transform* self, Vector3* v)
                                                  { Native(self)->position = *v; });
    Register<Id::Transform_INTERNAL_get_rotation>(
        [](Transform* self, Quaternion* out)
        {
            ++g_state.getRotationCalls;
            *out = Native(self)->rotation;
        });
    Register<Id::Transform_INTERNAL_set_rotation>(
        [](Transform* self, Quaternion* q)
        {
            ++g_state.setRotationCalls;
            Native(self)->rotation = *q;
        });
    // World and local rotation are separate stored values: setting one leaves the other unchanged,
    // and the parent plays no part.
    Register<Id::Transform_INTERNAL_get_localRotation>([](Transform* self, Quaternion* out)
                                                       { *out = Native(self)->localRotation; });
    Register<Id::Transform_INTERNAL_set_localRotation>([](Transform* self, Quaternion* q)
                                                       { Native(self)->localRotation = *q; });
    // Applies the rotation alone, since a direction is not affected by position.
    Register<Id::Transform_INTERNAL_CALL_TransformDirection>([](Transform* self, Vector3* in, Vector3* out)
                                                             { *out = Native(self)->rotation * *in; });
    Register<Id::Transform_INTERNAL_CALL_RotateAroundInternal>(
        [](Transform* self, Vector3* axis, float angle)
        {
            // Records the request without turning the object, so its rotation reads the same
            // afterwards.
            Native(self);
            g_state.lastRotateAxis = *axis;
            g_state.lastRotateAngle = angle;
        });
    Register<Id::Transform_get_parentInternal>(
        [](Transform* self) -> Transform*
        { return static_cast<Transform*>(WrapperOf(Native(self)->parent)); });
    Register<Id::Transform_set_parentInternal>(
        [](Transform* self, Transform* parent)
        {
            FakeObject* n = Native(self);
            // A null parent makes the object a root, while a destroyed parent raises through
            // Native.
            n->parent = parent != nullptr ? Native(parent) : nullptr;
            if (n->parent != nullptr)
                n->parent->children.push_back(n);
        });
    Register<Id::Transform_get_childCount>([](Transform* self) -> int32_t
                                           { return static_cast<int32_t>(Native(self)->children.size()); });
    Register<Id::Transform_GetChild>(
        [](Transform* self, int32_t index) -> Transform*
        {
            FakeObject* n = Native(self);
            // With two children, 0 and 1 are valid, and -1 and 2 raise. The negative case must be
            // caught here, because the cast to size_t below would turn it into a huge index.
            if (index < 0 || index >= static_cast<int32_t>(n->children.size()))
                rt::Raise(NewTorvoException(rt::StringNew("Transform child out of bounds")));
            return static_cast<Transform*>(WrapperOf(n->children[static_cast<size_t>(index)]));
        });

    // --- Quaternion math ---
    Register<Id::Quaternion_INTERNAL_CALL_Inverse>([](Quaternion* q, Quaternion* out)
                                                   { *out = Conjugate(*q); });
    Register<Id::Quaternion_INTERNAL_CALL_Internal_FromEulerRad>([](Vector3* e, Quaternion* out)
                                                                 { *out = FromEuler(*e); });

    // --- Behaviours ---
    Register<Id::MonoBehaviour_StartCoroutine>(
        [](MonoBehaviour* self, rt::String*, rt::Object* value) -> Coroutine*
        {
            // No coroutine is run: the argument is recorded and the caller gets null for the
            // Coroutine.
            Native(self);
            g_state.lastStartCoroutineArgument = value;
            return nullptr;
        });
    Register<Id::Coroutine_ReleaseCoroutine>([](Coroutine*) { ++g_state.releasedCoroutines; });

    // --- Logging ---
    Register<Id::DebugLogHandler_Internal_Log>(
        [](LogType type, rt::String* message, Obj* context)
        {
            // The line is recorded before the callback, so a handler that looks at the state
            // already finds it there.
            g_state.log.push_back(LogLine{type, rt::StringToUtf8(message), context});
            CallEngineLogCallback(message, type);
        });
    Register<Id::DebugLogHandler_Internal_LogException>(
        [](rt::Exception* exception, Obj*)
        {
            rt::String* message = nullptr;
            rt::String* trace = nullptr;
            // Message and trace come from the API's own extraction, so its formatting is tested
            // along with the handler. The two lists grow together, and an index refers to the same
            // exception in both.
            StackTraceUtility::ExtractStringFromExceptionInternal(exception, &message, &trace);
            g_state.exceptionMessages.push_back(rt::StringToUtf8(message));
            g_state.exceptionTraces.push_back(rt::StringToUtf8(trace));
        });
    Register<Id::Application_SetLogCallbackDefined>([](bool) { ++g_state.logCallbackDefinedCalls; });
    Register<Id::Application_Internal_ExternalCall>([](rt::String* s)
                                                    { g_state.lastExternalCall = rt::StringToUtf8(s); });

    // --- Preferences, clock ---
    Register<Id::PlayerPrefs_TrySetInt>(
        [](rt::String* key, int32_t value) -> bool
        {
            const std::string k = rt::StringToUtf8(key);
            // This key makes the write fail, which lets a test reach the caller's error path.
            if (k == "refuse")
                return false;
            // Writes are appended and never replaced, so a test can see each of them in order.
            g_state.prefs.emplace_back(k, value);
            return true;
        });
    Register<Id::PlayerPrefs_GetInt>(
        [](rt::String* key, int32_t fallback) -> int32_t
        {
            const std::string k = rt::StringToUtf8(key);
            // Searching from the back makes the latest write win: after storing 1 and then 2 under
            // one key, the result is 2.
            for (auto it = g_state.prefs.rbegin(); it != g_state.prefs.rend(); ++it)
                if (it->first == k)
                    return it->second;
            return fallback;
        });
    // Time stands still unless a test changes realtime, so results that depend on it can be
    // repeated.
    Register<Id::Time_get_realtimeSinceStartup>([]() -> float { return g_state.realtime; });
}
} // namespace apitest
