#pragma once
// Game code of the binding tests, written against the script-side engine classes ("Game" classes
// in "Assembly-CSharp.dll").
#include <string>
#include <vector>

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/core/Transform.h"
#include "platform/runtime/Coroutine.h"

namespace bindtest
{
// Records the pointer messages it receives as "object:message", in order.
struct PointerReceiver : TorvoEngine::MonoBehaviour
{
    static std::vector<std::string>& Log();
    void Note(const char* message);
    void Pressed() { Note("pressed"); }
    void Clicked() { Note("clicked"); }
    void Released() { Note("released"); }
    void Dragged() { Note("dragged"); }
    void Hovered() { Note("hovered"); }
    void Left() { Note("left"); }
    void Entered() { Note("entered"); }
};

struct Walker : TorvoEngine::MonoBehaviour
{
    int32_t awakes;
    int32_t updates;
    int32_t steps;
    TorvoEngine::Coroutine* routine;

    void Awake();
    void Update();
    rt::Iterator Walk();
    void Ping(int32_t amount);
};

// Tries to move its own transform under `s_target` when it is disabled.
struct Reparenter : TorvoEngine::MonoBehaviour
{
    static inline TorvoEngine::Transform* s_target = nullptr;
    void OnDisable();
};

// Calls the landed native bodies through their slots and logs one line per answer.
// Notes each "OnRenderObject" call in Log() by its game object's name; one named "Quitter" disables
// the behaviour s_Disables (when set) during its call.
struct RenderObjectWatcher : TorvoEngine::MonoBehaviour
{
    static inline RenderObjectWatcher* s_Disables = nullptr;
    void OnRenderObject();
};

struct Reporter : TorvoEngine::MonoBehaviour
{
    static inline TorvoEngine::TextAsset* s_text = nullptr;
    void Report();
    // The rendering families on what the test made: a renderer, a material, a texture whose pixels are
    // not readable and a mesh (a graphics device and one main-tagged camera exist).
    static inline TorvoEngine::Renderer* s_renderer = nullptr;
    static inline TorvoEngine::Material* s_material = nullptr;
    static inline TorvoEngine::Texture2D* s_sealed = nullptr;
    static inline TorvoEngine::Mesh* s_mesh = nullptr;
    void ReportRendering();
    // A bundle through the request of its load: the bundle, an asset by name, the unload.
    static inline TorvoEngine::AssetBundleCreateRequest* s_bundleRequest = nullptr;
    void ReportBundle();
    // Scene loads through the scene manager's bodies, one step per call (the test completes the
    // queued loads between steps): 0 keeps this object and loads "Extra" additively, 1 reports it and
    // loads "Next" alone, 2 reports what the single load left.
    void ReportSceneLoads(int32_t step);
    static inline TorvoEngine::AsyncOperation* s_sceneLoad = nullptr;
};

// A script-data class with one stored field.
struct Notes : TorvoEngine::ScriptableObject
{
    int32_t pages;
};

// Records every log line the scripts' log handlers see, with the thread it was seen on.
struct LogListener : rt::Object
{
    static void OnLog(rt::String* message, rt::String* stackTrace, TorvoEngine::LogType type);
    static void OnLogThreaded(rt::String* message, rt::String* stackTrace, TorvoEngine::LogType type);
};

// A script function that fails with an inner exception, for the exception log.
struct Failing : rt::Object
{
    static void Throw();
};

void RegisterBindingsTestClasses();
} // namespace bindtest
