#include "game/core/tests/GameTestNative.h"

#include <memory>

#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/core/Transform.h"
#include "platform/runtime/Corlib.h"

namespace gametest
{
namespace
{
using namespace TorvoEngine;
using icall::Id;
using icall::Register;

TestEngine g_engine;
std::vector<std::string> g_logLines;
std::vector<std::string> g_broadcasts;
std::vector<std::unique_ptr<NativeObject>> g_objects;
struct PendingCoroutine
{
    uint32_t host;
    uint32_t routine;
};
std::vector<PendingCoroutine> g_coroutines;
int g_findCalls = 0;

NativeObject* Native(Object* o)
{
    if (o == nullptr || o->m_NativePtr == nullptr)
        rt::RaiseNullReferenceException("%s", "");
    return static_cast<NativeObject*>(o->m_NativePtr);
}

Object* Wrap(rt::Class* klass)
{
    auto* wrapper = static_cast<Object*>(rt::ObjectNew(klass));
    g_objects.push_back(std::make_unique<NativeObject>());
    NativeObject* native = g_objects.back().get();
    native->wrapper = rt::GCHandleNew(wrapper);
    wrapper->m_NativePtr = native;
    return wrapper;
}

// Runs one step of the routine; false once it finished.
bool Step(rt::IEnumerator* routine)
{
    return routine->MoveNext();
}
} // namespace

TestEngine& Engine()
{
    return g_engine;
}

int FindCalls()
{
    return g_findCalls;
}

void ResetEngine()
{
    for (auto& native : g_objects)
    {
        if (auto* w = static_cast<Object*>(rt::GCHandleGetTarget(native->wrapper)))
            w->m_NativePtr = nullptr;
        rt::GCHandleFree(native->wrapper);
        rt::GCHandleFree(native->gameObject);
        rt::GCHandleFree(native->parent);
    }
    g_objects.clear();
    for (const PendingCoroutine& c : g_coroutines)
    {
        rt::GCHandleFree(c.host);
        rt::GCHandleFree(c.routine);
    }
    g_coroutines.clear();
    g_engine = TestEngine{};
    g_findCalls = 0;
    g_broadcasts.clear();
}

Component* CreateComponent(rt::Class* klass)
{
    auto* component = static_cast<Component*>(Wrap(klass));
    rt::ObjectRunConstructor(component, nullptr);
    Object* gameObject = Wrap(rt::ClassOf<GameObject>());
    Native(component)->gameObject = rt::GCHandleNew(gameObject);
    return component;
}

Component* AddSibling(Component* component, rt::Class* klass)
{
    auto* sibling = static_cast<Component*>(Wrap(klass));
    rt::ObjectRunConstructor(sibling, nullptr);
    Native(sibling)->gameObject = rt::GCHandleNew(component->get_gameObject());
    return sibling;
}

NativeObject* NativeOf(Object* object)
{
    return Native(object);
}

void Place(Component* component, const char* name, Component* parent)
{
    NativeObject* gameObject = Native(component->get_gameObject());
    gameObject->name = name;
    if (parent != nullptr)
        gameObject->parent = rt::GCHandleNew(parent->get_gameObject());
}

namespace
{
std::vector<Component*> LiveComponents()
{
    std::vector<Component*> out;
    for (auto& native : g_objects)
    {
        auto* w = rt::As<Component>(rt::GCHandleGetTarget(native->wrapper));
        if (w != nullptr && w->m_NativePtr != nullptr)
            out.push_back(w);
    }
    return out;
}

bool Under(GameObject* gameObject, GameObject* root)
{
    for (GameObject* g = gameObject; g != nullptr;
         g = static_cast<GameObject*>(rt::GCHandleGetTarget(Native(g)->parent)))
        if (g == root)
            return true;
    return false;
}

// The game object's transform, made on first use.
Transform* TransformOf(GameObject* gameObject)
{
    Component* found = nullptr;
    for (Component* c : LiveComponents())
        if (rt::As<Transform>(c) != nullptr && c->get_gameObject() == gameObject)
            found = c;
    if (found == nullptr)
    {
        found = static_cast<Component*>(Wrap(rt::ClassOf<Transform>()));
        Native(found)->gameObject = rt::GCHandleNew(gameObject);
    }
    return static_cast<Transform*>(found);
}

// The live game objects whose parent is `parent`, in creation order.
std::vector<GameObject*> ChildrenOf(GameObject* parent)
{
    std::vector<GameObject*> out;
    for (auto& native : g_objects)
    {
        auto* w = rt::As<GameObject>(rt::GCHandleGetTarget(native->wrapper));
        if (w != nullptr && w->m_NativePtr != nullptr && rt::GCHandleGetTarget(native->parent) == parent)
            out.push_back(w);
    }
    return out;
}

Component* SiblingOf(GameObject* gameObject, rt::Object* type)
{
    rt::Class* klass = rt::ClassFromTypeObject(type);
    for (Component* c : LiveComponents())
        if (c->get_gameObject() == gameObject && rt::ClassIsSubclassOf(rt::ObjectGetClass(c), klass))
            return c;
    return nullptr;
}
} // namespace

void Destroy(Object* object)
{
    if (object == nullptr || object->m_NativePtr == nullptr)
        return;
    object->m_NativePtr = nullptr;
}

void UnloadScene()
{
    for (auto& native : g_objects)
    {
        auto* w = static_cast<Object*>(rt::GCHandleGetTarget(native->wrapper));
        if (w == nullptr || w->m_NativePtr == nullptr || native->persistent)
            continue;
        auto* owner = static_cast<Object*>(rt::GCHandleGetTarget(native->gameObject));
        if (owner != nullptr && owner->m_NativePtr != nullptr && Native(owner)->persistent)
            continue;
        w->m_NativePtr = nullptr;
    }
}

void StepCoroutines()
{
    std::vector<PendingCoroutine> running;
    running.swap(g_coroutines);
    for (const PendingCoroutine& c : running)
    {
        auto* host = static_cast<Object*>(rt::GCHandleGetTarget(c.host));
        auto* routine = static_cast<rt::IEnumerator*>(rt::GCHandleGetTarget(c.routine));
        if (host->m_NativePtr != nullptr && Step(routine))
        {
            g_coroutines.push_back(c);
            continue;
        }
        rt::GCHandleFree(c.host);
        rt::GCHandleFree(c.routine);
    }
}

std::vector<std::string>& LogLines()
{
    return g_logLines;
}
std::vector<std::string>& Broadcasts()
{
    return g_broadcasts;
}

void RegisterTestBodies()
{
    Register<Id::DebugLogHandler_Internal_Log>(
        [](LogType, rt::String* message, Object*)
        { g_logLines.push_back(message ? rt::StringToUtf8(message) : ""); });
    Register<Id::Object_FindObjectsOfType>(
        [](rt::Object* type) -> rt::Array<Object*>*
        {
            ++g_findCalls;
            rt::Class* klass = rt::ClassFromTypeObject(type);
            std::vector<Object*> found;
            for (auto& native : g_objects)
            {
                auto* w = static_cast<Object*>(rt::GCHandleGetTarget(native->wrapper));
                if (w != nullptr && w->m_NativePtr != nullptr &&
                    rt::ClassIsSubclassOf(rt::ObjectGetClass(w), klass))
                    found.push_back(w);
            }
            rt::Array<Object*>* out = rt::NewArray<Object*>(static_cast<int32_t>(found.size()));
            for (size_t i = 0; i < found.size(); ++i)
                (*out)[static_cast<int32_t>(i)] = found[i];
            return out;
        });
    Register<Id::Object_Destroy>([](Object* o, float) { Destroy(o); });
    Register<Id::GameObject_BroadcastMessage>(
        [](GameObject* g, rt::String* message, rt::Object*, SendMessageOptions)
        { g_broadcasts.push_back(Native(g)->name + ": " + rt::StringToUtf8(message)); });
    Register<Id::Object_DontDestroyOnLoad>([](Object* o) { Native(o)->persistent = true; });
    Register<Id::Component_get_gameObject>(
        [](Component* c) -> GameObject*
        { return static_cast<GameObject*>(rt::GCHandleGetTarget(Native(c)->gameObject)); });
    Register<Id::GameObject_GetComponent>([](GameObject* g, rt::Object* type) -> Component*
                                          { return SiblingOf(g, type); });
    Register<Id::GameObject_GetComponentFastPath>(
        [](GameObject* g, rt::Object* type, void* slot)
        { static_cast<rt::Object**>(slot)[-1] = SiblingOf(g, type); });
    Register<Id::Component_GetComponentFastPath>(
        [](Component* c, rt::Object* type, void* slot)
        { static_cast<rt::Object**>(slot)[-1] = SiblingOf(c->get_gameObject(), type); });
    Register<Id::GameObject_GetComponentsInternal>(
        [](GameObject* root, rt::Object* type, bool typed, bool, bool, bool, rt::Object*) -> rt::ArrayBase*
        {
            rt::Class* klass = rt::ClassFromTypeObject(type);
            std::vector<Component*> found;
            for (Component* c : LiveComponents())
                if (rt::ClassIsSubclassOf(rt::ObjectGetClass(c), klass) && Under(c->get_gameObject(), root))
                    found.push_back(c);
            rt::ArrayBase* out =
                rt::ArrayNew(typed ? klass : rt::ClassOf<Component>(), static_cast<int32_t>(found.size()));
            for (size_t i = 0; i < found.size(); ++i)
                rt::ArraySetPointer(out, static_cast<int32_t>(i), found[i]);
            return out;
        });
    Register<Id::Component_get_transform>([](Component* c) -> Transform*
                                          { return TransformOf(c->get_gameObject()); });
    Register<Id::Transform_get_childCount>(
        [](Transform* t) -> int32_t { return static_cast<int32_t>(ChildrenOf(t->get_gameObject()).size()); });
    Register<Id::Transform_GetChild>(
        [](Transform* t, int32_t index) -> Transform*
        { return TransformOf(ChildrenOf(t->get_gameObject()).at(static_cast<size_t>(index))); });
    Register<Id::GameObject_Internal_AddComponentWithType>(
        [](GameObject* g, rt::Object* type) -> Component*
        {
            auto* added = static_cast<Component*>(Wrap(rt::ClassFromTypeObject(type)));
            rt::ObjectRunConstructor(added, nullptr);
            Native(added)->gameObject = rt::GCHandleNew(g);
            return added;
        });
    Register<Id::GameObject_Find>(
        [](rt::String* name) -> GameObject*
        {
            const std::string wanted = rt::StringToUtf8(name);
            for (auto& native : g_objects)
            {
                auto* w = rt::As<GameObject>(rt::GCHandleGetTarget(native->wrapper));
                if (w != nullptr && w->m_NativePtr != nullptr && native->active && native->name == wanted)
                    return w;
            }
            return nullptr;
        });
    Register<Id::GameObject_FindGameObjectWithTag>([](rt::String*) -> GameObject* { return nullptr; });
    Register<Id::GameObject_get_activeSelf>([](GameObject* g) -> bool { return Native(g)->active; });
    Register<Id::MonoBehaviour_StartCoroutine_Auto>(
        [](MonoBehaviour* host, rt::IEnumerator* routine) -> Coroutine*
        {
            Native(host);
            if (Step(routine))
                g_coroutines.push_back({rt::GCHandleNew(host), rt::GCHandleNew(routine)});
            return nullptr;
        });
    Register<Id::Application_get_persistentDataPath>(
        []() -> rt::String* { return rt::StringNew(g_engine.persistentDataPath.c_str()); });
    Register<Id::Time_get_realtimeSinceStartup>([]() -> float { return g_engine.realtime; });
    Register<Id::Time_get_deltaTime>([]() -> float { return g_engine.deltaTime * g_engine.timeScale; });
    Register<Id::Time_get_timeScale>([]() -> float { return g_engine.timeScale; });
    Register<Id::Time_set_timeScale>([](float scale) { g_engine.timeScale = scale; });
    Register<Id::Input_get_touchCount>([]() -> int32_t
                                       { return static_cast<int32_t>(g_engine.touches.size()); });
    Register<Id::Input_INTERNAL_CALL_GetTouch>([](int32_t index, Touch* out)
                                               { *out = g_engine.touches.at(static_cast<size_t>(index)); });
    Register<Id::Input_INTERNAL_get_mousePosition>([](Vector3* out) { *out = g_engine.mousePosition; });
    Register<Id::Input_GetMouseButton>([](int32_t button) -> bool
                                       { return button == 0 && g_engine.mouseHeld; });
    Register<Id::Input_GetMouseButtonDown>([](int32_t button) -> bool
                                           { return button == 0 && g_engine.mouseDown; });
    Register<Id::Input_GetMouseButtonUp>([](int32_t button) -> bool
                                         { return button == 0 && g_engine.mouseUp; });
}
} // namespace gametest
