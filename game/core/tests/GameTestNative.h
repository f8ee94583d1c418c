#pragma once
// A small engine for the game's unit tests, registered under the real internal-call names: script
// components on game objects (one component per object is enough here), their destruction, the
// search by type, the persistent mark, coroutines stepped one frame at a time, the clock and time
// scale, and the touch and mouse input of the frame.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/input/Input.h"
#include "engine/scripting/api/math/Quaternion.h"

namespace gametest
{
struct NativeObject
{
    uint32_t wrapper = 0;    // strong handle of the script wrapper
    uint32_t gameObject = 0; // components: strong handle of their game object's wrapper
    uint32_t parent = 0;     // game objects: strong handle of the parent game object's wrapper
    std::string name;
    bool persistent = false;
    bool active = true;
    std::vector<std::string> assets; // test bundles: the names of their assets
    bool done = false;               // load operations
    bool playing = false;            // particle systems: played at `playStart` (game time)
    float playStart = 0.0f;
    TorvoEngine::Vector3 position{};              // game objects: the transform's world position
    TorvoEngine::Quaternion rotation{0, 0, 0, 1}; // game objects: the transform's world rotation
    TorvoEngine::Vector3 velocity{};              // rigid bodies
    // Rigid bodies: the simulated pose when it differs from the drawn (interpolated) position of the
    // body's object; without one the body stands where its object is drawn.
    bool posed = false;
    TorvoEngine::Vector3 pose{};
    float orthographicSize = 5.0f; // cameras
    bool orthographic = false;
    int32_t cullingMask = -1; // cameras
    std::string tag;     // game objects
    int32_t layer = 0;   // game objects
    bool enabled = true; // behaviours
};

// The folder the persistent data path names unless a test picks its own: made once for this test
// process and removed when it ends, so test programs run in parallel never share a settings or
// progress file.
const std::string& ProcessDataFolder();

struct TestEngine
{
    float realtime = 0.0f;
    float timeScale = 1.0f;
    float deltaTime = 0.02f;
    std::vector<TorvoEngine::Touch> touches;
    TorvoEngine::Vector3 mousePosition{};
    bool mouseHeld = false, mouseDown = false, mouseUp = false;
    std::string persistentDataPath = ProcessDataFolder();
    // Application and scenes.
    std::string streamingAssetsPath = "/tmp";
    bool isEditor = false;
    bool isPlaying = true;
    int32_t reachability = 2;
    std::string activeScene = "Start";
    // Downloads open file URLs; a file whose first line is kTestBundleMagic holds a bundle whose
    // assets are its further lines (text assets of those names). A download is done after
    // `downloadFrames` polls of its done state.
    int downloadFrames = 0;
    std::vector<std::string> openedUrls;
    int disposedDownloads = 0;
    int unloadedBundles = 0;
    // Scene loads requested through the asynchronous load, in order; sleep timeout last set.
    std::vector<std::string> requestedScenes;
    int32_t sleepTimeout = 0;
    // Particle systems play for `particleDuration` seconds of `gameTime`; clones start playing.
    float gameTime = 0.0f;
    float particleDuration = 1.0f;
    int clones = 0;
    TorvoEngine::Vector3 lastClonePosition{};
    // Built-in resources: path -> name of the game object the load gives (a new one each load).
    std::map<std::string, std::string> resources;
    // Screen size in pixels, the frame's time and the value of every input axis. Cameras map screen
    // points orthographically: the screen's centre is the camera's position, its height two sizes.
    int32_t screenWidth = 960, screenHeight = 640;
    // The device model generation (0: none of the known ones).
    int32_t deviceGeneration = 0;
    float time = 0.0f;
    float axis = 0.0f;
    // The length of every audio clip, in seconds.
    float clipLength = 1.0f;
    // The clips played once through an audio source, in order.
    std::vector<TorvoEngine::AudioClip*> oneShots;
    // When set, coroutines honour their waits on the virtual clock that AdvanceFrame moves: a
    // WaitForSeconds resumes on the first frame whose game time (`time`) reaches its end, any other
    // yield one frame later. Otherwise every StepCoroutines resumes every coroutine.
    bool timedWaits = false;
};
inline constexpr const char* kTestBundleMagic = "TESTBUNDLE";

TestEngine& Engine();
void RegisterTestBodies();
// Makes every test of the process start as it does in a process of its own: with the internal-call
// bodies registered so far (the start-up's) plus those its suite's SetUpTestSuite registers, and with no
// call slot resolved. Bodies a test or a suite registers are gone when the next test or suite starts.
void IsolateBodiesPerTest();
// Resets the engine state and forgets every object and coroutine.
void ResetEngine();
// A new live script component of `klass` on a new game object; its Awake is not called.
TorvoEngine::Component* CreateComponent(rt::Class* klass);
template <class T> T* Create()
{
    return static_cast<T*>(CreateComponent(rt::ClassOf<T>()));
}
// A new engine object of `klass` that is no component (a sprite, a texture) with the given name.
TorvoEngine::Object* CreateAsset(rt::Class* klass, const char* name);
// Adds a component of `klass` to the component's game object.
TorvoEngine::Component* AddSibling(TorvoEngine::Component* component, rt::Class* klass);
NativeObject* NativeOf(TorvoEngine::Object* object);
// Names the component's game object and puts it under the parent's game object.
void Place(TorvoEngine::Component* component, const char* name, TorvoEngine::Component* parent);
// Destroys the component's engine object (its wrapper then equals null) and its coroutines.
void Destroy(TorvoEngine::Object* object);
// Destroys every object that is not marked persistent, as a scene change does.
void UnloadScene();
// Ends the pending scene loads as the engine does: the scene being left is unloaded (its components'
// OnDestroy runs), `scene` becomes the active scene, the scene-loaded notification goes out and the
// load operations report done.
void FinishSceneLoad(const char* scene);
// Runs one frame of the started coroutines (the first step ran when they started).
void StepCoroutines();
// One frame of the virtual clock: game time (`time`) moves by deltaTime x timeScale, real time by
// deltaTime, then the coroutines due run (with timedWaits).
void AdvanceFrame();
int FindCalls();
// The messages logged through the engine's log entry, in order (tests clear it).
std::vector<std::string>& LogLines();
// The messages broadcast to game objects, as "object name: message" in order (tests clear it).
std::vector<std::string>& Broadcasts();
// The bodies suites put in place of the test engine's, with the ones they replaced (in order).
inline std::vector<std::pair<const char*, const void*>>& ReplacedBodies()
{
    static std::vector<std::pair<const char*, const void*>> replaced;
    return replaced;
}
// Registers `body` for the call `I` in place of the current one, kept for PutBackBodies; the call's
// resolved slot is cleared, so its next call looks the body up again.
template <TorvoEngine::icall::Id I> void ReplaceBody(TorvoEngine::icall::FnPtr<I> body)
{
    const char* name = TorvoEngine::icall::Traits<I>::kName;
    ReplacedBodies().push_back({name, rt::LookupInternalCall(name)});
    TorvoEngine::icall::Register<I>(body);
    TorvoEngine::icall::g_slots[static_cast<int>(I)].store(nullptr);
}
// Puts back the replaced bodies, newest first, for the suites that follow, and clears every resolved
// call slot.
inline void PutBackBodies()
{
    auto& replaced = ReplacedBodies();
    for (auto it = replaced.rbegin(); it != replaced.rend(); ++it)
        if (it->second != nullptr)
            rt::RegisterInternalCall(it->first, it->second);
    replaced.clear();
    for (auto& slot : TorvoEngine::icall::g_slots)
        slot.store(nullptr);
}
} // namespace gametest
