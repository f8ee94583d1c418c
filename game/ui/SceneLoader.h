// The scene loader: the one place that loads scenes. A load disables input, loads the level's bundle
// first when the target is a level, announces the mode change at the end of the frame, leaves a
// marker in the scene being left (the new mode applies when it dies with that scene), loads the scene
// and afterwards restores input as asked. When the new scene has loaded it re-enables input, keeps
// the screen awake in levels and sends the current mode on the next frame.
#pragma once

#include "engine/scripting/api/core/SceneManagement.h"
#include "game/core/Singleton.h"
#include "platform/runtime/Coroutine.h"

struct SceneLoader : Singleton<SceneLoader>
{
    static inline bool s_isLoading = false;
    static inline int32_t s_loadSerial = 0;

    void Awake();
    void OnDestroy();
    // Starts the load of the scene with the new mode and returns the load routine.
    rt::IEnumerator* LoadScene(rt::String* sceneName, int32_t newMode, bool placeInFront, bool restoreInput);
    rt::Iterator LoadRoutine(rt::String* sceneName, int32_t newMode, bool restoreInput, int32_t serial);
    rt::Iterator SendModeChanged(int32_t previousMode, int32_t newMode, rt::String* sceneName);
    void OnSceneLoaded(TorvoEngine::SceneManagement::Scene scene,
                       TorvoEngine::SceneManagement::LoadSceneMode mode);
    static bool get_IsLoading() { return s_isLoading; }

    static void RegisterClass(rt::Image* image);
};

// Left in the scene being left; applies the pending mode when it is destroyed with that scene.
struct ModeChangeMarker : TorvoEngine::MonoBehaviour
{
    void OnDestroy();
    static void RegisterClass(rt::Image* image);
};
