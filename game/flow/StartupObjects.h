// The game's start-up objects: the first time any scene starts, one StartupObjects of it makes every
// listed persistent prefab that no object of its name exists for yet (named as the prefab), and every
// platform prefab whose platform list holds this platform variant; it caps the frame rate at 60 and
// forwards every logged exception to the event bus (ExceptionLoggedEvent). Later scenes find it done.
#pragma once

#include "engine/scripting/api/core/ApiEnums.h"
#include "engine/scripting/api/core/Behaviour.h"
#include "platform/runtime/List.h"

namespace TorvoEngine
{
struct GameObject;
}

struct PlatformObject : rt::Object
{
    rt::List<int32_t>* m_platforms;
    TorvoEngine::GameObject* m_prefab;
    void Ctor();
    static void RegisterClass(rt::Image* image);
};

struct StartupObjects : TorvoEngine::MonoBehaviour
{
    static constexpr int32_t kFrameRate = 60;

    rt::List<PlatformObject*>* m_platformObjects;
    rt::List<TorvoEngine::GameObject*>* m_objects;

    static inline bool s_initialised = false;

    void Ctor();
    void Awake() { Initialise(); }
    static bool get_IsInitialised() { return s_initialised; }
    void Initialise();
    void CreatePlatformObjects();
    static void HandleLog(rt::String* message, rt::String* stackTrace, TorvoEngine::LogType type);
    static void RegisterClass(rt::Image* image);

private:
    // A copy of the prefab under the prefab's name, active; none when an object of that name exists.
    static void CreateOnce(TorvoEngine::GameObject* prefab);
};
