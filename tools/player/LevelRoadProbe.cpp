/*
 * Logs a level's run to standard output from a component driven by the engine's messages. Awake
 * subscribes a static handler to the game state event and OnDestroy takes it off, so state changes
 * print only between those two calls. OnApplicationQuit then finds the level and walks from it to
 * its mode, templates and build controller, adding the HUD, the stored progress and the main
 * camera. The component has no fields: each line is read from the game at the moment it prints.
 */
#include "tools/player/LevelRoadProbe.h"

#include <cstdio>

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Input.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "game/core/EventManager.h"
#include "game/core/Events.h"
#include "game/core/GameProgress.h"
#include "game/level/BuildModeController.h"
#include "game/level/CounterWidget.h"
#include "game/level/LevelGameMode.h"
#include "game/level/LevelManager.h"
#include "game/level/PartSelectorPanel.h"
#include "game/level/hud/LevelHudPanel.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Runtime.h"

namespace
{
namespace TE = TorvoEngine;

struct LevelRoadProbe : TE::MonoBehaviour
{
    // Static because it is subscribed with a null target, so it has no probe instance to read
    // from.
    static void OnStateChanged(GameStateChangedEvent event)
    {
        // The two states come from the event, while the frame and touch count are read here, as
        // the handler runs.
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
        // Built from the same function and null target as in Awake; change the two expressions
        // together, so that the removal names the handler that was added.
        EventManager::RemoveListener<GameStateChangedEvent>(
            EventManager::Handler<GameStateChangedEvent, &LevelRoadProbe::OnStateChanged>(nullptr));
    }
    void OnApplicationQuit()
    {
        // Without a level the report is a single line: the return also skips the HUD, progress and
        // camera parts, which don't read the level.
        auto* level = TE::Object::FindObjectOfType<LevelManager>();
        if (TE::Object::RtIsNull(level))
        {
            std::printf("LevelRoadProbe: no level\n");
            return;
        }
        std::printf("LevelRoadProbe: quit in state %d\n", level->get_GameState());
        LevelGameMode* mode = level->get_GameModeData();
        // The name comes from the object's runtime class, so a mode derived from LevelGameMode
        // prints under its own type.
        std::printf("LevelRoadProbe: mode %s\n",
                    mode != nullptr ? rt::ClassGetFullName(rt::ObjectGetClass(mode)).c_str() : "none");
        for (int32_t i = 0; i < level->m_templates->get_Count(); ++i)
        {
            TE::GameObject* kept = level->m_templates->get_Item(i);
            std::printf("LevelRoadProbe: template %s, active %d\n",
                        rt::StringToUtf8(kept->get_name()).c_str(), kept->get_activeSelf() ? 1 : 0);
        }
        if (BuildModeController* build = level->get_BuildModeController(); !TE::Object::RtIsNull(build))
        {
            // Each arrow or marker that exists adds 1, so a grid with only its left and right
            // arrows prints "arrows 2". For the panel, -1 means there is no panel or no entry
            // list, while 0 is an empty list.
            std::printf("LevelRoadProbe: grid cells %d, arrows %d, markers %d, panel entries %d\n",
                        build->m_cells->get_Count(),
                        (TE::Object::op_Implicit(build->m_arrowLeft) ? 1 : 0) +
                            (TE::Object::op_Implicit(build->m_arrowRight) ? 1 : 0) +
                            (TE::Object::op_Implicit(build->m_arrowUp) ? 1 : 0) +
                            (TE::Object::op_Implicit(build->m_arrowDown) ? 1 : 0),
                        (TE::Object::op_Implicit(build->m_leftMarker) ? 1 : 0) +
                            (TE::Object::op_Implicit(build->m_rightMarker) ? 1 : 0),
                        !TE::Object::RtIsNull(build->m_panel) && build->m_panel->m_entries != nullptr
                            ? build->m_panel->m_entries->get_Count()
                            : -1);
        }
        if (BuildModeController* build = level->get_BuildModeController(); !TE::Object::RtIsNull(build))
            for (int32_t i = 0; i < build->m_entries->get_Count(); ++i)
            {
                PartStockEntry* entry = build->m_entries->get_Item(i);
                std::printf("LevelRoadProbe: stock type %d, limit %d, used %d, icon %d\n",
                            entry->get_PartType(), entry->m_limit, entry->m_usedCount,
                            entry->m_icon != nullptr ? 1 : 0);
            }
        if (auto* hud = TE::Object::FindObjectOfType<LevelHudPanel>(); !TE::Object::RtIsNull(hud))
        {
            CounterWidget* slots[] = {hud->get_Slot1Widget(), hud->get_Slot2Widget(), hud->get_Slot3Widget(),
                                      hud->get_Slot4Widget(), hud->get_Slot5Widget()};
            // Slots print from 1, and a missing widget is skipped without renumbering: with the
            // second one gone, the lines are 1, 3, 4 and 5. A null text prints as "-", which keeps
            // it apart from an empty one.
            for (int slot = 0; slot < 5; ++slot)
                if (!TE::Object::RtIsNull(slots[slot]))
                    std::printf("LevelRoadProbe: hud slot %d text '%s', highlighted %d\n", slot + 1,
                                slots[slot]->m_text != nullptr ? rt::StringToUtf8(slots[slot]->m_text).c_str()
                                                               : "-",
                                slots[slot]->m_highlighted ? 1 : 0);
        }
        // Read from the stored progress, not from the level object found above.
        rt::String* current = GameProgress::GetString(rt::StringNew(LevelManager::kCurrentLevelKey),
                                                      rt::StringNew("?"), 1, nullptr);
        std::printf("LevelRoadProbe: current level %s\n", rt::StringToUtf8(current).c_str());
        if (TE::Camera* camera = TE::Camera::get_main(); !TE::Object::RtIsNull(camera))
        {
            const TE::Vector3 p = camera->get_transform()->get_position();
            std::printf("LevelRoadProbe: camera at %.2f %.2f %.2f, size %.2f\n", p.x, p.y, p.z,
                        camera->get_orthographicSize());
        }
    }
};
} // namespace

void RegisterLevelRoadProbe(rt::Image* image)
{
    // Lists the methods the runtime is to know by name. OnStateChanged is not among them, since
    // the event manager reaches it through the handler built in Awake.
    rt::ClassBuilder<LevelRoadProbe, TE::MonoBehaviour>(image, "Demo", "LevelRoadProbe",
                                                        rt::TypeAttr::Serializable)
        .TORVO_RT_METHOD(LevelRoadProbe, Awake)
        .TORVO_RT_METHOD(LevelRoadProbe, OnDestroy)
        .TORVO_RT_METHOD(LevelRoadProbe, OnApplicationQuit);
}
