// Asynchronous operations and scene management: the operation handle a coroutine may yield (it
// resumes when the operation completes), the scene value type, the load modes and the scene manager
// that loads scenes by name or build index.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"

namespace TorvoEngine
{
// The script side of an engine operation. `m_NativePtr` holds one reference to the native operation
// from its creation by the engine until the finaliser gives it back.
struct AsyncOperation : YieldInstruction
{
    void* m_NativePtr;

    void Ctor() { YieldInstruction::Ctor(); }
    void InternalDestroy();
    void Finalize();

    bool get_isDone();
    float get_progress();
    int32_t get_priority();
    void set_priority(int32_t value);
    bool get_allowSceneActivation();
    void set_allowSceneActivation(bool value);
};

template <class... T> struct EngineActionOf;

namespace SceneManagement
{
enum class LoadSceneMode : int32_t
{
    Single = 0,
    Additive = 1,
};

// A loaded scene by the engine's handle (0: none).
struct Scene
{
    int32_t m_Handle;

    rt::String* get_name() const;
    int32_t GetHashCode() const { return m_Handle; }
    // True only for a boxed Scene (exactly that class) with the same handle.
    bool Equals(rt::Object* other) const;
    static rt::String* GetNameInternal(int32_t sceneHandle);
};

struct SceneManager : rt::Object
{
    // The scene events: a load (scene and mode), an unload, and a change of the active scene.
    static inline EngineActionOf<Scene, LoadSceneMode>* sceneLoaded = nullptr;
    static inline EngineActionOf<Scene>* sceneUnloaded = nullptr;
    static inline EngineActionOf<Scene, Scene>* activeSceneChanged = nullptr;

    static void add_sceneLoaded(EngineActionOf<Scene, LoadSceneMode>* handler);
    static void remove_sceneLoaded(EngineActionOf<Scene, LoadSceneMode>* handler);
    static void add_sceneUnloaded(EngineActionOf<Scene>* handler);
    static void remove_sceneUnloaded(EngineActionOf<Scene>* handler);
    static void add_activeSceneChanged(EngineActionOf<Scene, Scene>* handler);
    static void remove_activeSceneChanged(EngineActionOf<Scene, Scene>* handler);
    // Called by the engine by name when a scene has loaded or unloaded and when the active scene
    // changed; each invokes its event when it has handlers.
    static void Internal_SceneLoaded(Scene scene, LoadSceneMode mode);
    static void Internal_SceneUnloaded(Scene scene);
    static void Internal_ActiveSceneChanged(Scene previousActiveScene, Scene newActiveScene);

    static Scene GetActiveScene();
    static void INTERNAL_CALL_GetActiveScene(Scene* value);

    // Loads on the coming frames; the operation is not returned.
    static void LoadScene(rt::String* sceneName) { LoadScene(sceneName, LoadSceneMode::Single); }
    static void LoadScene(rt::String* sceneName, LoadSceneMode mode);
    // The same load, answering its operation (null when the build has no such scene), which a
    // coroutine can yield to resume once the scene has loaded.
    static AsyncOperation* LoadSceneAsync(rt::String* sceneName)
    {
        return LoadSceneAsync(sceneName, LoadSceneMode::Single);
    }
    static AsyncOperation* LoadSceneAsync(rt::String* sceneName, LoadSceneMode mode);
    static AsyncOperation* LoadSceneAsyncNameIndexInternal(rt::String* sceneName, int32_t sceneBuildIndex,
                                                           bool isAdditive, bool mustCompleteNextFrame);
};
} // namespace SceneManagement

void RegisterSceneClasses(rt::Image* image);
} // namespace TorvoEngine
