/*
 * Gives scripts a handle on running engine operations, loads scenes, and raises events when scenes
 * load, unload or change. Script calls go down through internal calls. Notifications come up the
 * other way: the engine calls the Internal_ methods, which invoke the handlers that the add_ and
 * remove_ methods keep in three static fields. Both ways of loading by name end in
 * LoadSceneAsyncNameIndexInternal and differ only in whether the operation is handed back. The
 * registration at the end binds these members to the names that scripts and the engine use.
 */
#include "engine/scripting/api/core/SceneManagement.h"

#include "engine/scripting/api/events/EngineEvents.h"

#include "platform/runtime/ClassBuilder.h"
#include "engine/scripting/api/core/EventField.h"

namespace TorvoEngine
{
using icall::Call;
using icall::Id;

// --- AsyncOperation ----------------------------------------------------------------------------------

void AsyncOperation::InternalDestroy()
{
    Call<Id::AsyncOperation_InternalDestroy>(this);
}

void AsyncOperation::Finalize()
{
    // A wrapper the engine never bound (made by a script constructor) holds no reference to give back;
    // raising from the finaliser would only report an unhandled exception on the collector's thread.
    if (m_NativePtr != nullptr)
        InternalDestroy();
}

// Asked from the engine on each read, as are the other properties of the operation; the wrapper
// itself stores only the native pointer.
bool AsyncOperation::get_isDone()
{
    return Call<Id::AsyncOperation_get_isDone>(this);
}

float AsyncOperation::get_progress()
{
    return Call<Id::AsyncOperation_get_progress>(this);
}

int32_t AsyncOperation::get_priority()
{
    return Call<Id::AsyncOperation_get_priority>(this);
}

void AsyncOperation::set_priority(int32_t value)
{
    Call<Id::AsyncOperation_set_priority>(this, value);
}

bool AsyncOperation::get_allowSceneActivation()
{
    return Call<Id::AsyncOperation_get_allowSceneActivation>(this);
}

void AsyncOperation::set_allowSceneActivation(bool value)
{
    Call<Id::AsyncOperation_set_allowSceneActivation>(this, value);
}

namespace SceneManagement
{
// --- Scene -------------------------------------------------------------------------------------------

rt::String* Scene::get_name() const
{
    // A Scene carries nothing but its handle, so the name is fetched anew each time and copies of
    // a Scene need no updating.
    return GetNameInternal(m_Handle);
}

bool Scene::Equals(rt::Object* other) const
{
    // The class must be tested before unboxing, because the cast below reads the boxed bytes as a
    // Scene; a boxed integer 3 would otherwise pass for the scene with handle 3. Equal scenes
    // share a handle and therefore a hash code, so Equals and GetHashCode must change together.
    if (other == nullptr || rt::ObjectGetClass(other) != rt::ClassOf<Scene>())
        return false;
    return static_cast<const Scene*>(rt::Unbox(other))->m_Handle == m_Handle;
}

rt::String* Scene::GetNameInternal(int32_t sceneHandle)
{
    return Call<Id::Scene_GetNameInternal>(sceneHandle);
}

// --- SceneManager ------------------------------------------------------------------------------------

Scene SceneManager::GetActiveScene()
{
    // Zeroed first, so the result is handle 0, meaning no scene, unless the engine writes another
    // one. The struct comes back through a pointer rather than as the return value of the internal
    // call.
    Scene scene{};
    INTERNAL_CALL_GetActiveScene(&scene);
    return scene;
}

void SceneManager::INTERNAL_CALL_GetActiveScene(Scene* value)
{
    Call<Id::SceneManager_INTERNAL_CALL_GetActiveScene>(value);
}

void SceneManager::LoadScene(rt::String* sceneName, LoadSceneMode mode)
{
    // The scene is chosen by name, so -1 stands in for the build index. The mode shrinks to one
    // flag: Additive (1) gives true, and every other value, even an undefined one such as 2, loads
    // as Single does. The returned operation is dropped, so a caller who needs to wait must use
    // LoadSceneAsync.
    LoadSceneAsyncNameIndexInternal(sceneName, -1, mode == LoadSceneMode::Additive, false);
}

AsyncOperation* SceneManager::LoadSceneAsync(rt::String* sceneName, LoadSceneMode mode)
{
    // Must keep the same arguments as LoadScene if both are to go on loading alike.
    return LoadSceneAsyncNameIndexInternal(sceneName, -1, mode == LoadSceneMode::Additive, false);
}

AsyncOperation* SceneManager::LoadSceneAsyncNameIndexInternal(rt::String* sceneName, int32_t sceneBuildIndex,
                                                              bool isAdditive, bool mustCompleteNextFrame)
{
    return Call<Id::SceneManager_LoadSceneAsyncNameIndexInternal>(sceneName, sceneBuildIndex, isAdditive,
                                                                  mustCompleteNextFrame);
}

// This and the five accessors below differ only in the field and the flag: true adds the handler,
// false removes it. The fields are static, so a handler stays subscribed across scene changes
// until it is removed.
void SceneManager::add_sceneLoaded(EngineActionOf<Scene, LoadSceneMode>* handler)
{
    UpdateEvent(sceneLoaded, handler, true);
}
void SceneManager::remove_sceneLoaded(EngineActionOf<Scene, LoadSceneMode>* handler)
{
    UpdateEvent(sceneLoaded, handler, false);
}
void SceneManager::add_sceneUnloaded(EngineActionOf<Scene>* handler)
{
    UpdateEvent(sceneUnloaded, handler, true);
}
void SceneManager::remove_sceneUnloaded(EngineActionOf<Scene>* handler)
{
    UpdateEvent(sceneUnloaded, handler, false);
}
void SceneManager::add_activeSceneChanged(EngineActionOf<Scene, Scene>* handler)
{
    UpdateEvent(activeSceneChanged, handler, true);
}
void SceneManager::remove_activeSceneChanged(EngineActionOf<Scene, Scene>* handler)
{
    UpdateEvent(activeSceneChanged, handler, false);
}

// The field is null while nobody is subscribed, hence the test before Invoke. Handlers run inside
// this call, so the engine regains control only after they have returned.
void SceneManager::Internal_SceneLoaded(Scene scene, LoadSceneMode mode)
{
    if (sceneLoaded != nullptr)
        sceneLoaded->Invoke(scene, mode);
}
void SceneManager::Internal_SceneUnloaded(Scene scene)
{
    if (sceneUnloaded != nullptr)
        sceneUnloaded->Invoke(scene);
}
// The previous scene comes first and the new one second. Both have the same type, so swapping them
// would compile without complaint and mislead every handler.
void SceneManager::Internal_ActiveSceneChanged(Scene previousActiveScene, Scene newActiveScene)
{
    if (activeSceneChanged != nullptr)
        activeSceneChanged->Invoke(previousActiveScene, newActiveScene);
}
} // namespace SceneManagement

// --- registration ------------------------------------------------------------------------------------

void RegisterSceneClasses(rt::Image* image)
{
    using namespace rt;
    using SceneManagement::LoadSceneMode;
    using SceneManagement::Scene;
    using SceneManagement::SceneManager;
    constexpr uint32_t S = MethodAttr::Public | MethodAttr::Static;
    constexpr uint32_t PS = MethodAttr::Private | MethodAttr::Static;
    // For methods that scripts reach by virtual dispatch, such as Equals on a boxed value.
    constexpr uint32_t V = MethodAttr::Public | MethodAttr::Virtual;
    using AO = AsyncOperation;
    // The YieldInstruction base is what lets a coroutine yield an operation. Finalize is bound
    // through finalizer, not listed as an ordinary method, so the collector runs it.
    ClassBuilder<AO, YieldInstruction>(image, "TorvoEngine", "AsyncOperation")
        .TORVO_RT_FIELD(AO, m_NativePtr, FieldAttr::Private)
        .constructor<&AO::Ctor>()
        .finalizer<&AO::Finalize>()
        .TORVO_RT_METHOD(AO, InternalDestroy, MethodAttr::Private)
        .TORVO_RT_METHOD(AO, get_isDone)
        .TORVO_RT_METHOD(AO, get_progress)
        .TORVO_RT_METHOD(AO, get_priority)
        .TORVO_RT_METHOD(AO, set_priority)
        .TORVO_RT_METHOD(AO, get_allowSceneActivation)
        .TORVO_RT_METHOD(AO, set_allowSceneActivation);
    ClassBuilder<LoadSceneMode>(image, "TorvoEngine.SceneManagement", "LoadSceneMode")
        .value("Single", LoadSceneMode::Single)
        .value("Additive", LoadSceneMode::Additive);
    // GetHashCode and Equals are registered as virtual so that they replace the inherited versions
    // when a Scene is used as an object, for example as a key in a collection.
    ClassBuilder<Scene>(image, "TorvoEngine.SceneManagement", "Scene")
        .TORVO_RT_FIELD(Scene, m_Handle, FieldAttr::Private)
        .TORVO_RT_METHOD(Scene, get_name)
        .TORVO_RT_METHOD(Scene, GetHashCode, V)
        .TORVO_RT_METHOD(Scene, Equals, V)
        .TORVO_RT_METHOD(Scene, GetNameInternal, PS);
    using SM = SceneManager;
    // The event fields are private, so scripts subscribe through the add_ and remove_ methods. The
    // Internal_ methods are private too, but the engine finds them by name: renaming one here
    // would silence its event. LoadScene and LoadSceneAsync name their signatures because each has
    // two overloads.
    ClassBuilder<SM>(image, "TorvoEngine.SceneManagement", "SceneManager",
                     TypeAttr::Public | TypeAttr::Sealed)
        .TORVO_RT_STATIC_FIELD(SM, sceneLoaded, FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(SM, sceneUnloaded, FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(SM, activeSceneChanged, FieldAttr::Private)
        .TORVO_RT_METHOD(SM, add_sceneLoaded, S)
        .TORVO_RT_METHOD(SM, remove_sceneLoaded, S)
        .TORVO_RT_METHOD(SM, add_sceneUnloaded, S)
        .TORVO_RT_METHOD(SM, remove_sceneUnloaded, S)
        .TORVO_RT_METHOD(SM, add_activeSceneChanged, S)
        .TORVO_RT_METHOD(SM, remove_activeSceneChanged, S)
        .TORVO_RT_METHOD(SM, Internal_SceneLoaded, PS)
        .TORVO_RT_METHOD(SM, Internal_SceneUnloaded, PS)
        .TORVO_RT_METHOD(SM, Internal_ActiveSceneChanged, PS)
        .TORVO_RT_METHOD(SM, GetActiveScene, S)
        .TORVO_RT_METHOD(SM, INTERNAL_CALL_GetActiveScene, PS)
        .TORVO_RT_OVERLOAD(SM, LoadScene, (void (*)(String*)), S)
        .TORVO_RT_OVERLOAD(SM, LoadScene, (void (*)(String*, LoadSceneMode)), S)
        .TORVO_RT_OVERLOAD(SM, LoadSceneAsync, (AO* (*)(String*)), S)
        .TORVO_RT_OVERLOAD(SM, LoadSceneAsync, (AO* (*)(String*, LoadSceneMode)), S)
        .TORVO_RT_METHOD(SM, LoadSceneAsyncNameIndexInternal, PS);
}
} // namespace TorvoEngine
