/*
 * Answers the script API's internal calls from process memory, so game code can run in a unit test
 * without a player. An engine object is a script wrapper plus a NativeObject in one shared list,
 * tied by m_NativePtr one way and a GC handle the other; an empty m_NativePtr means destroyed. The
 * registered bodies work on that list and on the engine settings that a test reads and changes.
 * Clocks, coroutines and scene loads advance when a test steps them. ResetEngine drops the
 * objects, and a test listener puts replaced bodies back between tests.
 */
#include "game/core/tests/GameTestNative.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/core/ParticleSystem.h"
#include "engine/scripting/api/core/Random.h"
#include "engine/scripting/api/core/Resources.h"
#include "engine/scripting/api/core/SceneManagement.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/core/WWW.h"
#include "engine/scripting/api/input/Screen.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "engine/scripting/api/rendering/Camera.h"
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
// Held through unique_ptr because wrappers keep raw pointers to these objects: the list may grow
// and move its slots, but each NativeObject stays at its address until ResetEngine.
std::vector<std::unique_ptr<NativeObject>> g_objects;
// Both members are strong handles that the entry owns. Whoever drops an entry frees the two, and
// whoever carries it over to the next frame must not.
struct PendingCoroutine
{
    uint32_t host;
    uint32_t routine;
    float resumeAt = 0.0f; // game time of the next step (timed waits)
};
std::vector<PendingCoroutine> g_coroutines;
int g_findCalls = 0;
// The native side of one test download.
struct TestDownload
{
    std::string url;
    // How often isDone was asked, which is the download's only measure of progress.
    int polls = 0;
    bool readable = false;
    std::vector<std::string> lines;
};
std::vector<std::unique_ptr<TestDownload>> g_downloads;
std::vector<uint32_t> g_pendingLoads; // strong handles of the scene load operations

// The common receiver check. A null or destroyed object raises the script's null reference
// exception, so bodies that go through here fail in a way that script code can catch, instead of
// reading a dead pointer.
NativeObject* Native(Object* o)
{
    if (o == nullptr || o->m_NativePtr == nullptr)
        rt::RaiseNullReferenceException("%s", "");
    return static_cast<NativeObject*>(o->m_NativePtr);
}

// Makes the wrapper and its native side and links them both ways. The handle keeps the wrapper
// alive until ResetEngine, even if no script refers to it. No constructor runs here, so callers
// that create components run it themselves.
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

// The game time at which a routine that just yielded resumes: the end of its WaitForSeconds, else now
// (the next frame).
float ResumeTime(rt::IEnumerator* routine)
{
    // With timed waits off, the length of a wait is ignored and each routine is due at the next
    // step. With them on, a routine that yields WaitForSeconds(0.5) at time 3 resumes at 3.5.
    if (!g_engine.timedWaits)
        return g_engine.time;
    rt::Object* current = routine->get_Current();
    if (auto* wait = rt::As<WaitForSeconds>(current); wait != nullptr)
        return g_engine.time + wait->seconds;
    return g_engine.time;
}
} // namespace

// An asset has a name but no game object. It is not marked persistent either, so UnloadScene cuts
// it off like an object of the scene.
TorvoEngine::Object* CreateAsset(rt::Class* klass, const char* name)
{
    Object* asset = Wrap(klass);
    Native(asset)->name = name;
    return asset;
}

TestEngine& Engine()
{
    return g_engine;
}

int FindCalls()
{
    return g_findCalls;
}

const std::string& ProcessDataFolder()
{
    // One folder for the whole process, made on the first call by the static local below and
    // removed by its destructor at exit.
    struct Folder
    {
        std::string path;
        Folder()
        {
            // mkdtemp writes the final name over the X characters in place, hence a writable array
            // and not a string literal.
            char pattern[] = "/tmp/game-tests-XXXXXX";
            if (mkdtemp(pattern) == nullptr)
                throw std::runtime_error("cannot make the test data folder under /tmp");
            path = pattern;
        }
        ~Folder()
        {
            // The error code overload keeps a failed removal from throwing out of a destructor.
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Folder folder;
    return folder.path;
}

// Brings the engine back to its starting state between tests. The log lines are not among what it
// clears, so a test that counts them needs an empty list from elsewhere.
void ResetEngine()
{
    for (auto& native : g_objects)
    {
        // Script code or a static may still hold the wrapper after the native side is freed. Its
        // pointer is emptied first, so such an object reads as destroyed instead of pointing into
        // freed memory.
        if (auto* w = static_cast<Object*>(rt::GCHandleGetTarget(native->wrapper)))
            w->m_NativePtr = nullptr;
        rt::GCHandleFree(native->wrapper);
        rt::GCHandleFree(native->gameObject);
        rt::GCHandleFree(native->parent);
    }
    g_objects.clear();
    // Routines that have not finished still own their two handles, and they must be freed before
    // the entries are forgotten.
    for (const PendingCoroutine& c : g_coroutines)
    {
        rt::GCHandleFree(c.host);
        rt::GCHandleFree(c.routine);
    }
    g_coroutines.clear();
    g_downloads.clear();
    for (uint32_t handle : g_pendingLoads)
        rt::GCHandleFree(handle);
    g_pendingLoads.clear();
    g_engine = TestEngine{};
    g_findCalls = 0;
    g_broadcasts.clear();
    // The scene-loaded listeners were the dropped objects' (a scene loader's): a later test's scene load
    // must not call into them.
    SceneManagement::SceneManager::sceneLoaded = nullptr;
}

// The constructor runs before the game object is attached, so a constructor cannot reach its game
// object, as the handle is still empty then. Awake is not called; the test does that when its
// set-up is ready. Each call makes a new game object, and AddSibling puts more components on it.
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
    // The new component takes a handle of its own to the shared game object, since ResetEngine
    // frees the handles of each native object separately.
    Native(sibling)->gameObject = rt::GCHandleNew(component->get_gameObject());
    return sibling;
}

NativeObject* NativeOf(Object* object)
{
    return Native(object);
}

// The name and the parent belong to the game object, not to the component passed in. A null parent
// leaves the present one as it is; unparenting goes through Transform_SetParent.
void Place(Component* component, const char* name, Component* parent)
{
    NativeObject* gameObject = Native(component->get_gameObject());
    gameObject->name = name;
    if (parent != nullptr)
        gameObject->parent = rt::GCHandleNew(parent->get_gameObject());
}

namespace
{
// Returns a copy and not a view of g_objects. Callers such as the clone body add objects while
// they walk the result, and adding to g_objects inside a loop over it would invalidate that loop.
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

// The game object counts as being under itself, so a search from a root includes the root's own
// components. The walk goes up the parent handles, and a destroyed object on the way raises
// through Native.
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
    // The transform is an ordinary component in g_objects, found again by its game object, so
    // repeated calls give the same wrapper as long as it lives.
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
    // There is no child list to keep in step: the children are found by their parent handles on
    // each call. A destroyed child drops out by itself, and reparenting does not change the order,
    // as that follows creation.
    for (auto& native : g_objects)
    {
        auto* w = rt::As<GameObject>(rt::GCHandleGetTarget(native->wrapper));
        if (w != nullptr && w->m_NativePtr != nullptr && rt::GCHandleGetTarget(native->parent) == parent)
            out.push_back(w);
    }
    return out;
}

// The first match in creation order wins. The subclass test lets a search for a base class find a
// component of a derived one.
Component* SiblingOf(GameObject* gameObject, rt::Object* type)
{
    rt::Class* klass = rt::ClassFromTypeObject(type);
    for (Component* c : LiveComponents())
        if (c->get_gameObject() == gameObject && rt::ClassIsSubclassOf(rt::ObjectGetClass(c), klass))
            return c;
    return nullptr;
}
} // namespace

// Cuts the link at once and calls no OnDestroy. The native side stays in g_objects until
// ResetEngine. Only the object passed in is affected: the components of a destroyed game object
// keep their own links. Destroying null or the same object twice does nothing.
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
        // A component also stays when its game object is persistent, which covers siblings that
        // never asked for it themselves. The owner must be checked for life first, because Native
        // raises on a destroyed one.
        auto* owner = static_cast<Object*>(rt::GCHandleGetTarget(native->gameObject));
        if (owner != nullptr && owner->m_NativePtr != nullptr && Native(owner)->persistent)
            continue;
        w->m_NativePtr = nullptr;
    }
}

void FinishSceneLoad(const char* scene)
{
    // The leaving components are collected before any script runs, since an OnDestroy may create
    // objects and so change g_objects. The tests for staying are those of UnloadScene, so what
    // survives the unload gets no OnDestroy call.
    std::vector<Component*> leaving;
    for (auto& native : g_objects)
    {
        auto* w = rt::As<Component>(rt::GCHandleGetTarget(native->wrapper));
        if (w == nullptr || w->m_NativePtr == nullptr || native->persistent)
            continue;
        auto* owner = static_cast<Object*>(rt::GCHandleGetTarget(native->gameObject));
        if (owner != nullptr && owner->m_NativePtr != nullptr && Native(owner)->persistent)
            continue;
        leaving.push_back(w);
    }
    for (Component* c : leaving)
        if (rt::Method* onDestroy = rt::ClassGetMethodFromName(rt::ObjectGetClass(c), "OnDestroy", 0))
        {
            // The exception is taken here and dropped, so one throwing OnDestroy does not keep the
            // remaining components from getting theirs.
            rt::Object* exception = nullptr;
            rt::RuntimeInvoke(onDestroy, c, nullptr, &exception);
        }
    // The order is that of a finished load: OnDestroy saw the objects alive, now they are cut off,
    // then the scene name changes, and only then are the listeners told. A listener that asks for
    // the active scene therefore gets the new name.
    UnloadScene();
    g_engine.activeScene = scene;
    SceneManagement::SceneManager::Internal_SceneLoaded(SceneManagement::Scene{1},
                                                        SceneManagement::LoadSceneMode::Single);
    // The waiting operations turn done after the listeners have run, so a routine polling isDone
    // goes on in a scene that has already been announced.
    for (uint32_t handle : g_pendingLoads)
    {
        if (auto* operation = static_cast<Object*>(rt::GCHandleGetTarget(handle)))
            if (operation->m_NativePtr != nullptr)
                static_cast<NativeObject*>(operation->m_NativePtr)->done = true;
        rt::GCHandleFree(handle);
    }
    g_pendingLoads.clear();
}

void StepCoroutines()
{
    std::vector<PendingCoroutine> running;
    // The list is taken out before stepping. Routines started by a step land in the now empty
    // g_coroutines and wait for the next call, and the loop below does not walk a vector that
    // grows under it.
    running.swap(g_coroutines);
    for (const PendingCoroutine& c : running)
    {
        auto* host = static_cast<Object*>(rt::GCHandleGetTarget(c.host));
        auto* routine = static_cast<rt::IEnumerator*>(rt::GCHandleGetTarget(c.routine));
        // A waiting routine is due once the clock reaches its end (a little slack for the float sums).
        if (host->m_NativePtr != nullptr && g_engine.timedWaits && g_engine.time + 1e-4f < c.resumeAt)
        {
            g_coroutines.push_back(c);
            continue;
        }
        // A routine of a destroyed host is not stepped again and falls through to the release,
        // just like one that has finished.
        if (host->m_NativePtr != nullptr && Step(routine))
        {
            // The entry moves on with the same handles and a new due time, so the release below
            // must be skipped for it.
            PendingCoroutine next = c;
            next.resumeAt = ResumeTime(routine);
            g_coroutines.push_back(next);
            continue;
        }
        rt::GCHandleFree(c.host);
        rt::GCHandleFree(c.routine);
    }
}

// Game time follows the scale and real time does not: with a delta of 0.1 and a scale of 0.5 they
// move by 0.05 and 0.1. At scale 0 timed waits stand still. The clocks move before the routines
// run, so a step sees the new time. The separate gameTime of the particle bodies is left to the
// test.
void AdvanceFrame()
{
    g_engine.time += g_engine.deltaTime * g_engine.timeScale;
    g_engine.realtime += g_engine.deltaTime;
    StepCoroutines();
}

// Hands out the list itself, so a test can clear it as well as read it.
std::vector<std::string>& LogLines()
{
    return g_logLines;
}
std::vector<std::string>& Broadcasts()
{
    return g_broadcasts;
}

namespace
{

// Disposing a download empties m_Ptr, so any later question to it raises here, as does one to a
// null download.
TestDownload* DownloadOf(WWW* self)
{
    if (self == nullptr || self->m_Ptr == nullptr)
        rt::RaiseNullReferenceException("%s", "WWW class has already been disposed.");
    return static_cast<TestDownload*>(self->m_Ptr);
}

void RegisterSceneBodies()
{
    // The wrapper already exists here, as script code is constructing it, so the body builds just
    // the native side instead of calling Wrap.
    Register<Id::GameObject_Internal_CreateGameObject>(
        [](GameObject* self, rt::String* name)
        {
            g_objects.push_back(std::make_unique<NativeObject>());
            NativeObject* native = g_objects.back().get();
            native->wrapper = rt::GCHandleNew(self);
            native->name = name != nullptr ? rt::StringToUtf8(name) : "";
            self->m_NativePtr = native;
        });
    // Asking for a load changes no scene. It records the name and hands back an operation that
    // stays unfinished until the test calls FinishSceneLoad, so a test can look at the state in
    // between.
    Register<Id::SceneManager_LoadSceneAsyncNameIndexInternal>(
        [](rt::String* name, int32_t, bool, bool) -> AsyncOperation*
        {
            g_engine.requestedScenes.push_back(rt::StringToUtf8(name));
            auto* operation = static_cast<AsyncOperation*>(rt::ObjectNew(rt::ClassOf<AsyncOperation>()));
            g_objects.push_back(std::make_unique<NativeObject>());
            g_objects.back()->wrapper = rt::GCHandleNew(operation);
            // Without this flag, the unload inside FinishSceneLoad would cut the operation off
            // before it could be marked done.
            g_objects.back()->persistent = true; // not an object of the scene
            operation->m_NativePtr = g_objects.back().get();
            g_pendingLoads.push_back(rt::GCHandleNew(operation));
            return operation;
        });
    Register<Id::AsyncOperation_get_isDone>([](AsyncOperation* self) -> bool
                                            { return static_cast<NativeObject*>(self->m_NativePtr)->done; });
    Register<Id::Resources_UnloadUnusedAssets>([]() -> AsyncOperation* { return nullptr; });
    Register<Id::Screen_set_sleepTimeout>([](int32_t value) { g_engine.sleepTimeout = value; });
    Register<Id::Application_Quit>([] {});
}

void RegisterParticleBodies()
{
    Register<Id::ParticleSystem_Internal_Play>(
        [](ParticleSystem* self)
        {
            Native(self)->playing = true;
            Native(self)->playStart = g_engine.gameTime;
        });
    Register<Id::ParticleSystem_Internal_Stop>([](ParticleSystem* self) { Native(self)->playing = false; });
    // Playing ends by the clock, without a Stop. With a duration of 2, an effect started at 5
    // plays at 6.9 and no longer at 7.
    Register<Id::ParticleSystem_get_isPlaying>(
        [](ParticleSystem* self) -> bool
        {
            NativeObject* n = Native(self);
            return n->playing && g_engine.gameTime - n->playStart < g_engine.particleDuration;
        });
    Register<Id::ParticleSystem_get_time>([](ParticleSystem* self) -> float
                                          { return g_engine.gameTime - Native(self)->playStart; });
    // The start is moved instead of storing a time: at gameTime 10, setting 3 puts the start at 7,
    // and get_time then gives 10 - 7 = 3.
    Register<Id::ParticleSystem_set_time>([](ParticleSystem* self, float time)
                                          { Native(self)->playStart = g_engine.gameTime - time; });
    // The cloning step shared by both instantiate calls; being static, it can be used in the
    // second lambda without a capture. It accepts game objects only and gives null for anything
    // else. The position is reported through lastClonePosition, the rotation is kept on the clone.
    static constexpr auto instantiate = [](Object* original, Vector3* position, Quaternion* rotation) -> Object*
        {
            auto* source = rt::As<GameObject>(original);
            if (source == nullptr)
                return nullptr;
            if (position != nullptr)
                g_engine.lastClonePosition = *position;
            Object* clone = Wrap(rt::ClassOf<GameObject>());
            Native(clone)->name = Native(source)->name + "(Clone)";
            if (rotation != nullptr)
                Native(clone)->rotation = *rotation;
            ++g_engine.clones;
            // Particle systems are the one kind of component that is copied, and the copies are
            // playing from the start. Other components of the source are missing on the clone.
            for (Component* c : LiveComponents())
                if (c->get_gameObject() == source && rt::As<ParticleSystem>(c) != nullptr)
                {
                    auto* copy = static_cast<Component*>(Wrap(rt::ObjectGetClass(c)));
                    Native(copy)->gameObject = rt::GCHandleNew(clone);
                    Native(copy)->playing = true;
                    Native(copy)->playStart = g_engine.gameTime;
                }
            return clone;
        };
    Register<Id::Object_INTERNAL_CALL_Internal_InstantiateSingle>(+instantiate);
    // A plain clone of a game object keeps its position and rotation.
    Register<Id::Object_Internal_CloneSingle>(
        [](Object* original) -> Object*
        {
            auto* source = rt::As<GameObject>(original);
            if (source == nullptr)
                return nullptr;
            Vector3 position = Native(source)->position;
            Quaternion rotation = Native(source)->rotation;
            return instantiate(original, &position, &rotation);
        });
    Register<Id::Transform_set_parentInternal>(
        [](Transform* self, Transform* parent)
        { Native(self->get_gameObject())->parent = rt::GCHandleNew(parent->get_gameObject()); });
    // Reparenting keeps no pose of its own here; a null parent unparents.
    Register<Id::Transform_SetParent>(
        [](Transform* self, Transform* parent, bool)
        {
            Native(self->get_gameObject())->parent =
                parent != nullptr ? rt::GCHandleNew(parent->get_gameObject()) : 0u;
        });
    // Position and rotation are stored on the game object, so every look at its transform sees
    // them. They are world values and not combined with the parent's, so moving a parent leaves
    // its children where they were.
    Register<Id::Transform_INTERNAL_set_position>([](Transform* self, Vector3* value)
                                                  { Native(self->get_gameObject())->position = *value; });
    Register<Id::Transform_INTERNAL_set_rotation>([](Transform* self, Quaternion* value)
                                                  { Native(self->get_gameObject())->rotation = *value; });
    Register<Id::Transform_INTERNAL_get_position>([](Transform* self, Vector3* out)
                                                  { *out = Native(self->get_gameObject())->position; });
    Register<Id::GameObject_get_transform>([](GameObject* self) -> Transform* { return TransformOf(self); });
    // Parents link game objects and not transforms, so the answer goes through TransformOf. An
    // object without a parent gives null, which ends a script's walk to the root.
    Register<Id::Transform_get_parentInternal>(
        [](Transform* self) -> Transform*
        {
            auto* parent =
                static_cast<GameObject*>(rt::GCHandleGetTarget(Native(self->get_gameObject())->parent));
            return parent != nullptr ? TransformOf(parent) : nullptr;
        });
}

void RegisterBundleBodies()
{
    Register<Id::Application_get_isPlaying>([]() -> bool { return g_engine.isPlaying; });
    Register<Id::Application_get_streamingAssetsPath>(
        []() -> rt::String* { return rt::StringNew(g_engine.streamingAssetsPath.c_str()); });
    Register<Id::Application_get_isEditor>([]() -> bool { return g_engine.isEditor; });
    Register<Id::Application_get_internetReachability>(
        []() -> NetworkReachability { return static_cast<NetworkReachability>(g_engine.reachability); });
    // There is one scene handle, 1, the same that FinishSceneLoad announces. The name look-up
    // ignores the handle and gives the current activeScene.
    Register<Id::SceneManager_INTERNAL_CALL_GetActiveScene>([](SceneManagement::Scene* out)
                                                            { out->m_Handle = 1; });
    Register<Id::Scene_GetNameInternal>([](int32_t) -> rt::String*
                                        { return rt::StringNew(g_engine.activeScene.c_str()); });
    // An object's instance id is its wrapper's handle, unique while the object lives.
    Register<Id::Object_GetOffsetOfInstanceIDInCPlusPlusObject>(
        []() -> int32_t { return static_cast<int32_t>(offsetof(NativeObject, wrapper)); });
    // The delay is ignored: an object destroyed with a wait is gone as soon as the call returns.
    Register<Id::Object_Destroy>([](Object* o, float) { Destroy(o); });
    Register<Id::Object_DestroyImmediate>([](Object* o, bool) { Destroy(o); });
    Register<Id::Object_set_name>([](Object* o, rt::String* name)
                                  { Native(o)->name = rt::StringToUtf8(name); });
    Register<Id::Object_get_name>([](Object* o) -> rt::String*
                                  { return rt::StringNew(Native(o)->name.c_str()); });
    // No built-in resource folder holds assets of a kind; unloading an asset forgets nothing.
    Register<Id::Resources_LoadAll>([](rt::String*, rt::Object*) -> rt::Array<Object*>*
                                    { return rt::NewArray<Object*>(0); });
    Register<Id::Resources_UnloadAsset>([](Object*) {});
    // The test's resources table maps a path to the name of the loaded object. Each call makes a
    // new game object, so loading one path twice gives two objects. The requested type is not
    // looked at, and an unknown path gives null.
    Register<Id::Resources_Load>(
        [](rt::String* path, rt::Object*) -> Object*
        {
            auto found = g_engine.resources.find(path != nullptr ? rt::StringToUtf8(path) : std::string());
            if (found == g_engine.resources.end())
                return nullptr;
            Object* loaded = Wrap(rt::ClassOf<GameObject>());
            Native(loaded)->name = found->second;
            return loaded;
        });
    Register<Id::WWW_InitWWW>(
        [](WWW* self, rt::String* url, rt::Array<uint8_t>*, rt::Array<rt::String*>*)
        {
            g_downloads.push_back(std::make_unique<TestDownload>());
            TestDownload* download = g_downloads.back().get();
            download->url = rt::StringToUtf8(url);
            g_engine.openedUrls.push_back(download->url);
            const std::string prefix = "file://";
            if (download->url.compare(0, prefix.size(), prefix) == 0)
            {
                std::ifstream in(download->url.substr(prefix.size()));
                download->readable = bool(in);
                for (std::string line; std::getline(in, line);)
                    download->lines.push_back(line);
            }
            self->m_Ptr = download;
        });
    Register<Id::WWW_DestroyWWW>(
        [](WWW* self, bool)
        {
            // Counted while the pointer is still set, so disposing the same download twice counts
            // once. The TestDownload itself stays in g_downloads until ResetEngine.
            if (self != nullptr && self->m_Ptr != nullptr)
                ++g_engine.disposedDownloads;
            if (self != nullptr)
                self->m_Ptr = nullptr;
        });
    // Progress is counted in polls and not in time. With downloadFrames at 2 the answers are
    // false, false, true; with 0 the first poll is already done.
    Register<Id::WWW_get_isDone>([](WWW* self) -> bool
                                 { return DownloadOf(self)->polls++ >= g_engine.downloadFrames; });
    Register<Id::WWW_get_error>(
        [](WWW* self) -> rt::String*
        { return DownloadOf(self)->readable ? nullptr : rt::StringNew("Couldn't read"); });
    Register<Id::WWW_get_assetBundle>(
        [](WWW* self) -> AssetBundle*
        {
            // A test bundle is a text file whose first line is kTestBundleMagic and whose other
            // lines are asset names. An empty file or another first line gives null, the way a
            // broken bundle shows to the game.
            TestDownload* download = DownloadOf(self);
            if (download->lines.empty() || download->lines[0] != kTestBundleMagic)
                return nullptr;
            auto* bundle = static_cast<AssetBundle*>(Wrap(rt::ClassOf<AssetBundle>()));
            Native(bundle)->assets.assign(download->lines.begin() + 1, download->lines.end());
            return bundle;
        });
    Register<Id::AssetBundle_Unload>(
        [](AssetBundle* self, bool)
        {
            // Called for its check alone: unloading a bundle a second time raises here, before the
            // counter goes up.
            Native(self);
            ++g_engine.unloadedBundles;
            self->m_NativePtr = nullptr;
        });
    Register<Id::AssetBundle_LoadAsset_Internal>(
        [](AssetBundle* self, rt::String* name, rt::Object*) -> Object*
        {
            // An asset is found by its whole name, case included, and each load gives a new
            // TextAsset. A name that is not in the bundle gives null.
            const std::string wanted = rt::StringToUtf8(name);
            bool found = false;
            for (const std::string& asset : Native(self)->assets)
                found = found || asset == wanted;
            if (!found)
                return nullptr;
            auto* asset = static_cast<Object*>(Wrap(rt::ClassOf<TextAsset>()));
            Native(asset)->name = wanted;
            return asset;
        });
}

// The generator's next draw in [0, 1).
float DrawValue()
{
    // A xorshift step with four words of state. The mix t is taken from x before the words move
    // down one place, and the new w is built from the old one. The low 23 bits of w become the
    // fraction. Each draw changes the shared state, so the number of draws matters for whatever
    // comes after.
    RandomState& s = GetScriptingRandomState();
    const uint32_t t = s.x ^ (s.x << 11);
    s.x = s.y;
    s.y = s.z;
    s.z = s.w;
    s.w = s.w ^ (s.w >> 19) ^ t ^ (t >> 8);
    return static_cast<float>(s.w & 0x007FFFFFu) * 1.1920930e-7f;
}

// The powers of two and the script API's generator, drawn from the process-wide state as the
// player's math bodies draw.
void RegisterMathBodies()
{
    static constexpr auto next = [](int32_t value) -> int32_t
    {
        if (value <= 0)
            return 0;
        // Taking one off first keeps exact powers as they are. The shifts copy the highest bit
        // into all lower ones, and adding one gives the power: 5 becomes 4, then 7, then 8, while
        // 8 becomes 7 and then 8 again. Zero and negative values give 0.
        uint32_t v = static_cast<uint32_t>(value) - 1u;
        for (int shift = 1; shift < 32; shift *= 2)
            v |= v >> shift;
        return static_cast<int32_t>(v + 1u);
    };
    Register<Id::Mathf_NextPowerOfTwo>([](int32_t value) { return next(value); });
    Register<Id::Mathf_ClosestPowerOfTwo>(
        [](int32_t value)
        {
            // Compares the distances to the powers on both sides, and a tie goes up: 5 lies 1
            // above 4 and 3 below 8 and gives 4, while 6 lies 2 from each and gives 8.
            const int32_t n = next(value);
            const int32_t half = n / 2;
            return value - half < n - value ? half : n;
        });
    Register<Id::Random_InitState>([](int32_t seed)
                                   { InitScriptingRandomState(static_cast<uint32_t>(seed)); });
    Register<Id::Random_get_value>(&DrawValue);
    // The whole state is copied out and in, so code can save it, draw, and put it back to get the
    // same sequence again.
    Register<Id::Random_INTERNAL_get_state>([](RandomState* out) { *out = GetScriptingRandomState(); });
    Register<Id::Random_INTERNAL_set_state>([](RandomState* in) { GetScriptingRandomState() = *in; });
    Register<Id::Random_Range>([](float min, float max) -> float { return min + (max - min) * DrawValue(); });
    Register<Id::Random_RandomRangeInt>(
        [](int32_t min, int32_t max) -> int32_t
        {
            // From min towards max, max itself never reached (min when the two are equal).
            const int64_t span = static_cast<int64_t>(max) - min;
            // The span is 64 bits wide because max - min can exceed the int range. The cast cuts
            // towards zero, so a reversed range works as well: a draw of 0.5 gives 3 + 2 = 5 for
            // (3, 7) and 7 - 2 = 5 for (7, 3).
            return static_cast<int32_t>(min + static_cast<int64_t>(static_cast<double>(span) * DrawValue()));
        });
}
} // namespace

void RegisterViewBodies()
{
    Register<Id::Screen_get_width>([]() -> int32_t { return g_engine.screenWidth; });
    Register<Id::Screen_get_height>([]() -> int32_t { return g_engine.screenHeight; });
    // A device screen: never full screen by request, its one mode the screen's size.
    Register<Id::Screen_get_fullScreen>([]() -> bool { return false; });
    Register<Id::Screen_get_currentResolution>(
        []() { return Resolution{g_engine.screenWidth, g_engine.screenHeight, 60}; });
    Register<Id::Screen_get_resolutions>(
        []()
        {
            auto* modes = rt::NewArray<Resolution>(1);
            (*modes)[0] = Resolution{g_engine.screenWidth, g_engine.screenHeight, 60};
            return modes;
        });
    Register<Id::Device_get_generation>([]() -> int32_t { return g_engine.deviceGeneration; });
    Register<Id::SystemInfo_get_deviceUniqueIdentifier>([]() -> rt::String* { return rt::StringNew("test-device"); });
    Register<Id::Time_get_time>([]() -> float { return g_engine.time; });
    Register<Id::AudioClip_get_length>([](AudioClip*) -> float { return g_engine.clipLength; });
    Register<Id::AudioSource_PlayOneShot>([](AudioSource*, AudioClip* clip, float)
                                          { g_engine.oneShots.push_back(clip); });
    Register<Id::Input_GetAxis>([](rt::String*) -> float { return g_engine.axis; });
    // Only the object's own flag changes. Both activeSelf and activeInHierarchy read that flag, so
    // switching off a parent does not make its children inactive here.
    Register<Id::GameObject_SetActive>([](GameObject* g, bool value) { Native(g)->active = value; });
    Register<Id::Camera_get_orthographicSize>([](Camera* c) -> float { return Native(c)->orthographicSize; });
    Register<Id::Camera_set_orthographicSize>([](Camera* c, float v) { Native(c)->orthographicSize = v; });
    Register<Id::Camera_get_orthographic>([](Camera* c) -> bool { return Native(c)->orthographic; });
    Register<Id::Camera_set_orthographic>([](Camera* c, bool v) { Native(c)->orthographic = v; });
    Register<Id::Camera_get_farClipPlane>([](Camera*) -> float { return 1000.0f; });
    Register<Id::Camera_get_nearClipPlane>([](Camera*) -> float { return 0.3f; });
    Register<Id::Camera_get_cullingMask>([](Camera* c) -> int32_t { return Native(c)->cullingMask; });
    Register<Id::Camera_set_cullingMask>([](Camera* c, int32_t v) { Native(c)->cullingMask = v; });
    // Transforms here are unrotated and unscaled: a world point in an object's space is the point less
    // the object's position.
    Register<Id::Transform_INTERNAL_CALL_InverseTransformPoint>(
        [](Transform* self, Vector3* point, Vector3* out)
        {
            const Vector3 at = Native(self->get_gameObject())->position;
            *out = Vector3{point->x - at.x, point->y - at.y, point->z - at.z};
        });
    // There is no main camera, so code under test must be given its camera or cope with null.
    Register<Id::Camera_get_main>([]() -> Camera* { return nullptr; });
    Register<Id::Camera_INTERNAL_CALL_ScreenToWorldPoint>(
        [](Camera* c, Vector3* screen, Vector3* out)
        {
            const NativeObject* camera = Native(c);
            const Vector3 at = Native(c->get_gameObject())->position;
            // Both axes are divided by half the height, since the orthographic size is half the
            // visible height. On an 800 by 600 screen with size 5 and the camera at the origin,
            // the point (700, 300) gives x = 300 / 300 * 5 = 5 and y = 0. The projection flag is
            // not looked at.
            const float half = static_cast<float>(g_engine.screenHeight) * 0.5f;
            *out = Vector3{at.x + (screen->x - static_cast<float>(g_engine.screenWidth) * 0.5f) / half *
                                      camera->orthographicSize,
                           at.y + (screen->y - half) / half * camera->orthographicSize, at.z + screen->z};
        });
    Register<Id::Rigidbody_INTERNAL_get_velocity>([](Rigidbody* b, Vector3* out)
                                                  { *out = Native(b)->velocity; });
    // A body can have a pose of its own that differs from its game object's position. The pose
    // counts once the test has marked it as set; until then the position is used.
    Register<Id::Rigidbody_INTERNAL_get_position>(
        [](Rigidbody* b, Vector3* out)
        { *out = Native(b)->posed ? Native(b)->pose : Native(b->get_gameObject())->position; });
    Register<Id::GameObject_FindGameObjectsWithTag>(
        [](rt::String* tag) -> rt::Array<GameObject*>*
        {
            const std::string wanted = rt::StringToUtf8(tag);
            std::vector<GameObject*> found;
            // Inactive and destroyed objects are left out and the rest come in creation order. The
            // array is made after the search, when its length is known.
            for (auto& native : g_objects)
            {
                auto* w = rt::As<GameObject>(rt::GCHandleGetTarget(native->wrapper));
                if (w != nullptr && w->m_NativePtr != nullptr && native->active && native->tag == wanted)
                    found.push_back(w);
            }
            auto* out = rt::NewArray<GameObject*>(static_cast<int32_t>(found.size()));
            for (size_t i = 0; i < found.size(); ++i)
                (*out)[static_cast<int32_t>(i)] = found[i];
            return out;
        });
    // Type names without a namespace: the game's classes, then the tests' own.
    Register<Id::GameObject_GetComponentByName>(
        [](GameObject* g, rt::String* name) -> Component*
        {
            const std::string wanted = rt::StringToUtf8(name);
            rt::Class* klass = rt::ClassFromName("", wanted.c_str());
            if (klass == nullptr)
                klass = rt::ClassFromName("GameTests", wanted.c_str());
            return klass != nullptr ? SiblingOf(g, rt::ClassGetTypeObject(klass)) : nullptr;
        });
}

// Has to run before IsolateBodiesPerTest, which takes a picture of the registered bodies and
// treats it as the starting state for every suite.
void RegisterTestBodies()
{
    RegisterMathBodies();
    RegisterViewBodies();
    RegisterBundleBodies();
    RegisterSceneBodies();
    RegisterParticleBodies();
    Register<Id::DebugLogHandler_Internal_Log>(
        [](LogType, rt::String* message, Object*)
        { g_logLines.push_back(message ? rt::StringToUtf8(message) : ""); });
    // This engine counts no changes to its objects: each read of the structure version is a new one, so
    // a search for a missing object is never answered from the game's memory of an earlier search.
    Register<Id::Object_GetStructureVersion>(
        []() -> int64_t
        {
            static int64_t reads = 0;
            return ++reads;
        });
    Register<Id::Object_GetActivationVersion>([]() -> int64_t { return 0; });
    Register<Id::Object_FindObjectsOfType>(
        [](rt::Object* type) -> rt::Array<Object*>*
        {
            // Counted so that a test can tell, through FindCalls, whether the game searched again
            // or used a result it had kept. Inactive objects are found too, as only life and class
            // are tested.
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
    // The message is noted as "name: message" and not delivered, so no script method runs because
    // of it.
    Register<Id::GameObject_BroadcastMessage>(
        [](GameObject* g, rt::String* message, rt::Object*, SendMessageOptions)
        { g_broadcasts.push_back(Native(g)->name + ": " + rt::StringToUtf8(message)); });
    // As in the engine, a component kept across loads keeps its whole game object.
    Register<Id::Object_DontDestroyOnLoad>(
        [](Object* o)
        {
            Native(o)->persistent = true;
            if (auto* owner = static_cast<Object*>(rt::GCHandleGetTarget(Native(o)->gameObject));
                owner != nullptr && owner->m_NativePtr != nullptr)
                Native(owner)->persistent = true;
        });
    Register<Id::Component_get_gameObject>(
        [](Component* c) -> GameObject*
        { return static_cast<GameObject*>(rt::GCHandleGetTarget(Native(c)->gameObject)); });
    Register<Id::GameObject_GetComponent>([](GameObject* g, rt::Object* type) -> Component*
                                          { return SiblingOf(g, type); });
    // The caller passes the address of the field right after the one for its result, so the answer
    // is written one pointer before the slot. The component variant below follows the same layout.
    Register<Id::GameObject_GetComponentFastPath>(
        [](GameObject* g, rt::Object* type, void* slot)
        { static_cast<rt::Object**>(slot)[-1] = SiblingOf(g, type); });
    Register<Id::Component_GetComponentFastPath>(
        [](Component* c, rt::Object* type, void* slot)
        { static_cast<rt::Object**>(slot)[-1] = SiblingOf(c->get_gameObject(), type); });
    // The search covers the root and everything below it whatever the flags say, inactive objects
    // included. Only the typed flag counts: it makes the array's element class the requested one
    // instead of Component.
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
    // An index outside the children throws std::out_of_range through at, which is no script
    // exception.
    Register<Id::Transform_GetChild>(
        [](Transform* t, int32_t index) -> Transform*
        { return TransformOf(ChildrenOf(t->get_gameObject()).at(static_cast<size_t>(index))); });
    // A child by name, a path of names separated by "/" walking down one level per name.
    Register<Id::Transform_Find>(
        [](Transform* t, rt::String* path) -> Transform*
        {
            GameObject* at = t->get_gameObject();
            std::string rest = path != nullptr ? rt::StringToUtf8(path) : std::string();
            while (at != nullptr)
            {
                // For "a/b" the first round looks for "a", moves to it and leaves "b". The second
                // finds no slash, so the name is all that remains and its result is the answer. A
                // part that is not found ends the walk with null, and of several children with one
                // name the first created is taken.
                const size_t slash = rest.find('/');
                const std::string name = rest.substr(0, slash);
                GameObject* next = nullptr;
                for (GameObject* child : ChildrenOf(at))
                    if (Native(child)->name == name)
                    {
                        next = child;
                        break;
                    }
                if (next == nullptr || slash == std::string::npos)
                    return next != nullptr ? TransformOf(next) : nullptr;
                at = next;
                rest = rest.substr(slash + 1);
            }
            return nullptr;
        });
    Register<Id::GameObject_Internal_AddComponentWithType>(
        [](GameObject* g, rt::Object* type) -> Component*
        {
            auto* added = static_cast<Component*>(Wrap(rt::ClassFromTypeObject(type)));
            // As in CreateComponent, the constructor runs before the game object is attached and
            // Awake is not called.
            rt::ObjectRunConstructor(added, nullptr);
            Native(added)->gameObject = rt::GCHandleNew(g);
            return added;
        });
    Register<Id::Behaviour_set_enabled>([](Behaviour* b, bool on) { Native(b)->enabled = on; });
    Register<Id::Behaviour_get_enabled>([](Behaviour* b) -> bool { return Native(b)->enabled; });
    Register<Id::GameObject_Find>(
        [](rt::String* name) -> GameObject*
        {
            const std::string wanted = rt::StringToUtf8(name);
            // Finds active, living objects by their whole name, and the first created wins. A path
            // with slashes is not split here, unlike in Transform_Find.
            for (auto& native : g_objects)
            {
                auto* w = rt::As<GameObject>(rt::GCHandleGetTarget(native->wrapper));
                if (w != nullptr && w->m_NativePtr != nullptr && native->active && native->name == wanted)
                    return w;
            }
            return nullptr;
        });
    // This single look-up gives null for every tag, even for one that FindGameObjectsWithTag
    // finds.
    Register<Id::GameObject_FindGameObjectWithTag>([](rt::String*) -> GameObject* { return nullptr; });
    Register<Id::GameObject_get_activeSelf>([](GameObject* g) -> bool { return Native(g)->active; });
    Register<Id::GameObject_get_layer>([](GameObject* g) -> int32_t { return Native(g)->layer; });
    Register<Id::GameObject_set_layer>([](GameObject* g, int32_t layer) { Native(g)->layer = layer; });
    Register<Id::GameObject_get_activeInHierarchy>([](GameObject* g) -> bool { return Native(g)->active; });
    Register<Id::MonoBehaviour_StartCoroutine_Auto>(
        [](MonoBehaviour* host, rt::IEnumerator* routine) -> Coroutine*
        {
            // Raises for a destroyed host before the routine has done anything.
            Native(host);
            // The routine runs up to its first yield inside this call, as scripts expect. One that
            // ends there is not queued and needs no handles. The due time is read after the step,
            // because it depends on what was just yielded.
            if (Step(routine))
                g_coroutines.push_back({rt::GCHandleNew(host), rt::GCHandleNew(routine), ResumeTime(routine)});
            return nullptr;
        });
    Register<Id::MonoBehaviour_StopAllCoroutines>(
        [](MonoBehaviour* host)
        {
            // The handles are freed inside the test for removal, which erase_if applies once to
            // each entry, so nothing is freed twice. The host must be compared first, as its
            // handle gives no target after the release.
            std::erase_if(g_coroutines,
                          [host](const PendingCoroutine& c)
                          {
                              if (rt::GCHandleGetTarget(c.host) != host)
                                  return false;
                              rt::GCHandleFree(c.host);
                              rt::GCHandleFree(c.routine);
                              return true;
                          });
        });
    Register<Id::Application_get_persistentDataPath>(
        []() -> rt::String* { return rt::StringNew(g_engine.persistentDataPath.c_str()); });
    Register<Id::Time_get_realtimeSinceStartup>([]() -> float { return g_engine.realtime; });
    // Scaled like the clock in AdvanceFrame, so a script that adds up deltaTime agrees with
    // Time.time. The unscaled value goes with realtime.
    Register<Id::Time_get_deltaTime>([]() -> float { return g_engine.deltaTime * g_engine.timeScale; });
    Register<Id::Time_get_unscaledDeltaTime>([]() -> float { return g_engine.deltaTime; });
    Register<Id::Time_get_timeScale>([]() -> float { return g_engine.timeScale; });
    Register<Id::Time_set_timeScale>([](float scale) { g_engine.timeScale = scale; });
    Register<Id::Input_get_touchCount>([]() -> int32_t
                                       { return static_cast<int32_t>(g_engine.touches.size()); });
    Register<Id::Input_INTERNAL_CALL_GetTouch>([](int32_t index, Touch* out)
                                               { *out = g_engine.touches.at(static_cast<size_t>(index)); });
    Register<Id::Input_INTERNAL_get_mousePosition>([](Vector3* out) { *out = g_engine.mousePosition; });
    // The test's mouse has one button: any number other than 0 reads as not pressed.
    Register<Id::Input_GetMouseButton>([](int32_t button) -> bool
                                       { return button == 0 && g_engine.mouseHeld; });
    Register<Id::Input_GetMouseButtonDown>([](int32_t button) -> bool
                                           { return button == 0 && g_engine.mouseDown; });
    Register<Id::Input_GetMouseButtonUp>([](int32_t button) -> bool
                                         { return button == 0 && g_engine.mouseUp; });
    // The device: touches only, its mouse emulated from them.
    Register<Id::Input_get_mousePresent>([]() -> bool { return false; });
}

namespace
{
// The bodies every call of the engine's table resolves to, by the names the runtime's look-up tries:
// the call's full name and, for a name with a parameter list, the name before it.
struct Bodies
{
    std::vector<std::string> names; // the bare names first, then the full names with a parameter list
    std::vector<const void*> found; // what LookupInternalCall answers for each name
};

std::string BareName(const std::string& name)
{
    // A name without a parenthesis comes back whole, since find then gives npos and substr takes
    // everything.
    return name.substr(0, name.find('('));
}

// Looks up every name instead of copying a table, so what is kept is what a call would really
// reach, fallback included. Overloads such as X::F(A) and X::F(B) share the bare name X::F, hence
// the sort and unique. The bare names go first because PutBack depends on that order.
Bodies TakeBodies()
{
    Bodies bodies;
    std::vector<std::string> full;
    for (int i = 0; i < icall::kCount; ++i)
    {
        const std::string name = icall::Name(static_cast<Id>(i));
        if (name.find('(') != std::string::npos)
            full.push_back(name);
        bodies.names.push_back(BareName(name));
    }
    std::sort(bodies.names.begin(), bodies.names.end());
    bodies.names.erase(std::unique(bodies.names.begin(), bodies.names.end()), bodies.names.end());
    bodies.names.insert(bodies.names.end(), full.begin(), full.end());
    for (const std::string& name : bodies.names)
        bodies.found.push_back(rt::LookupInternalCall(name.c_str()));
    return bodies;
}

// Registers again what differs from the taken bodies. A full name whose body was the bare name's is
// registered empty, so that it falls back to the bare name again.
void PutBack(const Bodies& bodies)
{
    for (size_t i = 0; i < bodies.names.size(); ++i)
    {
        const char* name = bodies.names[i].c_str();
        // Names that still resolve as before are skipped, so what was not changed is not
        // registered again.
        if (rt::LookupInternalCall(name) == bodies.found[i])
            continue;
        // Bare names come earlier in the list and are already restored when a full name compares
        // itself with its own. If X::F(A) used to reach the body of X::F and a test gave it
        // another, it is registered as null. Pinning the old body to the full name instead would
        // hide a later replacement of X::F.
        const bool full = bodies.names[i].find('(') != std::string::npos;
        const bool bare =
            full && rt::LookupInternalCall(BareName(bodies.names[i]).c_str()) == bodies.found[i];
        rt::RegisterInternalCall(name, bare ? nullptr : bodies.found[i]);
    }
    // A slot keeps the body that a call resolved to earlier. Emptied, it makes the next call look
    // up its name again; otherwise calls would go on reaching a body that has just been replaced.
    for (auto& slot : icall::g_slots)
        slot.store(nullptr);
}

// Starts every test with the bodies of the start-up and of its suite's set-up, and with no call slot
// resolved, whatever earlier tests of the process registered.
class BodyIsolation : public ::testing::EmptyTestEventListener
{
public:
    explicit BodyIsolation(Bodies startup) : m_startup(std::move(startup)) {}
    // GoogleTest reports the suite before it runs SetUpTestSuite, so the start-up bodies are back
    // in place first and the suite's own registrations come on top of them.
    void OnTestSuiteStart(const ::testing::TestSuite&) override
    {
        PutBack(m_startup);
        m_suiteTaken = false;
    }
    void OnTestStart(const ::testing::TestInfo&) override
    {
        // SetUpTestSuite has run by the first test of a suite, so the bodies taken now include
        // what it registered. Fixture construction and SetUp come after this event, so what they
        // register belongs to one test and is undone before the next.
        if (!m_suiteTaken)
        {
            m_suite = TakeBodies();
            m_suiteTaken = true;
        }
        PutBack(m_suite);
    }
    void OnTestSuiteEnd(const ::testing::TestSuite&) override { PutBack(m_startup); }

private:
    Bodies m_startup;
    Bodies m_suite;
    bool m_suiteTaken = false;
};
} // namespace

// Call once, after the start-up registrations and before the tests run: bodies registered later
// are not in the copy and would be undone at the next suite. The listener list takes ownership of
// the object and deletes it.
void IsolateBodiesPerTest()
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new BodyIsolation(TakeBodies()));
}
} // namespace gametest
