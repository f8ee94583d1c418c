/*
 * Implements a collectible that takes its number from a shared counter when it wakes and reports
 * its own collection. Collecting checks the level state, plays the optional effect and sound,
 * hides the cake, then sends the global event and calls the subscribed handlers. Awake has to run
 * before the key is read, since the key is built from the number.
 */
#include "game/level/cakerace/RaceCake.h"

#include <cstdio>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "game/audio/AudioManager.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/level/LevelManager.h"
#include "game/ui/GameData.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

void RaceCake::Awake()
{
    // The number is the count before this cake is added: three cakes waking in turn get 0, 1 and 2
    // and leave the counter at 3. OnDestroy takes each one off again, so once all are gone
    // numbering restarts at 0.
    m_number = s_awakeCount;
    ++s_awakeCount;
    m_ignored = false;
}

void RaceCake::Start()
{
    CollectibleItem::Start();
    // Set after the base Start, so that nothing done there can overwrite it.
    m_usesPhysics = false;
}

void RaceCake::OnDestroy()
{
    CollectibleItem::OnDestroy();
    --s_awakeCount;
}

void RaceCake::CollectBody()
{
    auto* level = rt::As<LevelManager>(get_LevelController());
    if (!TE::Object::op_Implicit(level) || level->get_GameState() != kRunningState || m_collected)
        return;
    TE::Transform* t = get_transform();
    if (TE::Object::op_Implicit(m_collectEffect))
        TE::Object::Instantiate(m_collectEffect, t->get_position(), t->get_rotation());
    auto* data = rt::As<GameData>(get_GameData());
    GameAudioManager* audio = GameAudioManager::get_Instance();
    // A missing data object, audio manager or clip skips only the sound; the cake is still
    // collected.
    if (data != nullptr && TE::Object::op_Implicit(audio) && TE::Object::op_Implicit(data->m_collectSound))
        audio->SpawnAudioSourceAt(data->m_collectSound, t->get_position());
    // The flag is set before the event and the handlers run, so a handler that leads back here
    // stops at the check above.
    m_collected = true;
    SetHidden(true);
    EventManager::Send<CollectibleCollectedEvent>(CollectibleCollectedEvent{});
    OnCollected();
}

void RaceCake::OnCollectedBody()
{
    if (m_onCollected != nullptr)
        m_onCollected->Invoke(this);
}

rt::String* RaceCake::BuildKeyBody()
{
    char text[32];
    // Number 2 gives "cake_2"; even the longest 32-bit number fits the 32 characters.
    std::snprintf(text, sizeof text, kIdentifierFormat, m_number);
    return rt::StringNew(text);
}

void RaceCake::ResetCake()
{
    SetHidden(false);
}

void RaceCake::add_Collected(rt::Delegate* handler)
{
    // The type is checked here because the static_cast below does not check it; null passes and
    // leaves the handlers as they are.
    if (handler != nullptr && rt::As<RaceCakeCollectedHandler>(handler) == nullptr)
        rt::RaiseInvalidCastException("a handler of the cake's Collected event must be a RaceCakeCollectedHandler");
    m_onCollected = static_cast<RaceCakeCollectedHandler*>(rt::DelegateCombine(m_onCollected, handler));
}

void RaceCake::remove_Collected(rt::Delegate* handler)
{
    if (handler != nullptr && rt::As<RaceCakeCollectedHandler>(handler) == nullptr)
        rt::RaiseInvalidCastException("a handler of the cake's Collected event must be a RaceCakeCollectedHandler");
    // Removing the last handler leaves null, which OnCollectedBody tests for.
    m_onCollected = static_cast<RaceCakeCollectedHandler*>(rt::DelegateRemove(m_onCollected, handler));
}

void RaceCake::RegisterClass(rt::Image* image)
{
    rt::RegisterDelegate<RaceCakeCollectedHandler>(image, game::kGameNamespace, "RaceCakeCollectedHandler");
    using R = RaceCake;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    // The three Body methods are registered as virtual methods under the names Collect,
    // OnCollected and BuildKey.
    rt::ClassBuilder<R, CollectibleItem>(image, game::kGameNamespace, "RaceCake",
                                         rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(R, m_number, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(R, m_ignored, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(R, m_onCollected, rt::FieldAttr::Private)
        .constructor<&R::Ctor>()
        .TORVO_RT_METHOD(R, Awake)
        .TORVO_RT_METHOD(R, Start)
        .TORVO_RT_METHOD(R, OnDestroy)
        .method<&R::CollectBody>("Collect", V)
        .method<&R::OnCollectedBody>("OnCollected", V)
        .method<&R::BuildKeyBody>("BuildKey", V)
        .TORVO_RT_METHOD(R, ResetCake)
        .TORVO_RT_METHOD(R, add_Collected)
        .TORVO_RT_METHOD(R, remove_Collected);
}
