#include "tools/player/LevelRoadProbe.h"

#include <cstdio>

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/input/Input.h"
#include "engine/scripting/api/input/Time.h"
#include "game/core/EventManager.h"
#include "game/core/Events.h"
#include "game/level/LevelManager.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Runtime.h"

namespace
{
namespace TE = TorvoEngine;

struct LevelRoadProbe : TE::MonoBehaviour
{
    static void OnStateChanged(GameStateChangedEvent event)
    {
        std::printf("LevelRoadProbe: frame %d state %d from %d, %d touches\n", TE::Time::get_frameCount(),
                    event.state, event.previousState, TE::Input::get_touchCount());
    }
    void Awake()
    {
        EventManager::AddListener<GameStateChangedEvent>(
            EventManager::Handler<GameStateChangedEvent, &LevelRoadProbe::OnStateChanged>(nullptr));
    }
    void OnDestroy()
    {
        EventManager::RemoveListener<GameStateChangedEvent>(
            EventManager::Handler<GameStateChangedEvent, &LevelRoadProbe::OnStateChanged>(nullptr));
    }
    void OnApplicationQuit()
    {
        auto* level = TE::Object::FindObjectOfType<LevelManager>();
        if (TE::Object::RtIsNull(level))
        {
            std::printf("LevelRoadProbe: no level\n");
            return;
        }
        std::printf("LevelRoadProbe: quit in state %d\n", level->get_GameState());
    }
};
} // namespace

void RegisterLevelRoadProbe(rt::Image* image)
{
    rt::ClassBuilder<LevelRoadProbe, TE::MonoBehaviour>(image, "Demo", "LevelRoadProbe", rt::TypeAttr::Serializable)
        .method<&LevelRoadProbe::Awake>("Awake")
        .method<&LevelRoadProbe::OnDestroy>("OnDestroy")
        .method<&LevelRoadProbe::OnApplicationQuit>("OnApplicationQuit");
}
