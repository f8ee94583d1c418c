// The scene loader: the one place that loads scenes, and the loading screen shown meanwhile (the
// loader's own object). A load shows the screen (in front of the camera when asked), saves the
// progress, disables input, loads the level's bundle first when the target is a level (waiting at most
// kBundleWaitSeconds of real time), announces the mode change at the end of the frame, leaves a marker
// in the scene being left (the new mode applies when it dies with that scene), loads the scene and
// afterwards restores input as asked. The load runs on the persistent coroutine runner, so hiding the
// screen never stops it. When a scene has loaded the loader re-enables input, hides the screen at its
// in-front place, keeps the screen awake in levels and sends the current mode on the next frame.
// The bus hears LoadingEvent 1 at each request and 2 at the end of its routine, 3 and 4 around the
// wait for a level's bundle (a loading indicator counts them).
#pragma once

#include "engine/scripting/api/core/SceneManagement.h"
#include "engine/scripting/api/math/Vector3.h"
#include "game/core/Singleton.h"
#include "platform/runtime/Coroutine.h"

struct SceneLoader : Singleton<SceneLoader>
{
    TorvoEngine::Vector3 m_homePosition;
    rt::String* m_sceneName;

    static inline bool s_isLoading = false;
    static inline int32_t s_loadSerial = 0;

    // The longest wait for a level's bundle, in seconds of real time; the scene loads without it then.
    static constexpr float kBundleWaitSeconds = 30.0f;
    static constexpr const char* kLogBundleWaitEnded = "Scene loader: bundle not loaded after 30 s, loading ";
    static constexpr const char* kLogBundleWaitScene = " without it: ";
    // Screen sleep timeouts: never sleep, and the system setting.
    // The loading codes the bus hears: a scene load (a request to its routine's end) and, inside a
    // level's load, the wait for the level's bundle.
    static constexpr int32_t kLoadBegins = 1;
    static constexpr int32_t kLoadEnds = 2;
    static constexpr int32_t kBundleLoadBegins = 3;
    static constexpr int32_t kBundleLoadEnds = 4;
    static constexpr int32_t kNeverSleep = -1;
    static constexpr int32_t kSystemSleep = -2;

    void Ctor();
    void Awake();
    void OnDestroy();
    // Starts the load of the scene with the new mode and returns the load routine.
    rt::IEnumerator* LoadScene(rt::String* sceneName, int32_t newMode, bool placeInFront, bool restoreInput);
    rt::Iterator LoadRoutine(rt::String* sceneName, int32_t newMode, bool restoreInput, int32_t serial);
    rt::Iterator SendModeChanged(int32_t previousMode, int32_t newMode, rt::String* sceneName);
    void OnSceneLoaded(TorvoEngine::SceneManagement::Scene scene,
                       TorvoEngine::SceneManagement::LoadSceneMode mode);
    rt::String* get_SceneName() { return m_sceneName; }
    // The loading screen: placed in front of the camera and shown; hidden.
    void ShowInFront();
    void Hide();
    // x from the home position, y the home y less the world origin's y in the camera's space, z twice the
    // near clip distance in front of the camera; nothing without a main camera.
    void PlaceInFrontOfCamera();
    static void SetNeverSleep(bool neverSleep);
    static bool get_IsLoading() { return s_isLoading; }

    static void RegisterClass(rt::Image* image);
};

// Left in the scene being left; applies the pending mode when it is destroyed with that scene.
struct ModeChangeMarker : TorvoEngine::MonoBehaviour
{
    void OnDestroy();
    static void RegisterClass(rt::Image* image);
};
