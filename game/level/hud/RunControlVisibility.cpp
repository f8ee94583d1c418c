/*
 * Switches the renderer and collider of its own object on and off with the level's state. Awake
 * subscribes to the state event and OnDestroy unsubscribes, while Start applies the state the
 * level is already in. Both paths ask ShowsIn for the answer and hand it to Show.
 */
#include "game/level/hud/RunControlVisibility.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/level/LevelManager.h"
#include "game/level/LevelStates.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

void RunControlVisibility::Awake()
{
    EventManager::AddListener<GameStateChangedEvent>(
        EventManager::Handler<GameStateChangedEvent, &RunControlVisibility::OnGameStateChanged>(this));
}

void RunControlVisibility::OnDestroy()
{
    // Built from the same object and method as in Awake, since that pair names the listener to
    // remove.
    EventManager::RemoveListener<GameStateChangedEvent>(
        EventManager::Handler<GameStateChangedEvent, &RunControlVisibility::OnGameStateChanged>(this));
}

void RunControlVisibility::Start()
{
    // Without a live LevelManager nothing is switched here, and the components stay as they are
    // until the first state event.
    auto* level = rt::As<LevelManager>(GameBehaviour::get_LevelController());
    if (TE::Object::op_Implicit(level))
        Show(ShowsIn(level->get_GameState(), m_label));
}

void RunControlVisibility::OnGameStateChanged(GameStateChangedEvent event)
{
    Show(ShowsIn(event.state, m_label));
}

bool RunControlVisibility::ShowsIn(int32_t state, bool label)
{
    if (label)
        return state != LevelState::Completed;
    return state == LevelState::Building || state == LevelState::Running;
}

void RunControlVisibility::Show(bool shown)
{
    // Only components on this object itself are looked up, so a renderer or collider on a child
    // keeps its state.
    if (TE::Renderer* renderer = get_gameObject()->GetComponent<TE::Renderer>(); TE::Object::op_Implicit(renderer))
        renderer->set_enabled(shown);
    if (TE::Collider* collider = get_gameObject()->GetComponent<TE::Collider>(); TE::Object::op_Implicit(collider))
        collider->set_enabled(shown);
}

void RunControlVisibility::RegisterClass(rt::Image* image)
{
    using R = RunControlVisibility;
    rt::ClassBuilder<R, GameBehaviour>(image, game::kGameNamespace, "RunControlVisibility",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(R, m_label, rt::FieldAttr::Public)
        .TORVO_RT_METHOD(R, Awake)
        .TORVO_RT_METHOD(R, OnDestroy)
        .TORVO_RT_METHOD(R, Start)
        .TORVO_RT_METHOD(R, OnGameStateChanged)
        .TORVO_RT_METHOD(R, Show);
}
