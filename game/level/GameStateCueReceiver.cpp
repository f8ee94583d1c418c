/*
 * Gives scene callbacks parameterless operations that pass on to the game state and the audio
 * manager. The component keeps no state of its own: each operation looks up its target when it
 * runs and does nothing further when the target is absent.
 */
#include "game/level/GameStateCueReceiver.h"

#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/input/Time.h"
#include "game/audio/AudioManager.h"
#include "game/core/GameConstants.h"
#include "game/ui/GameData.h"
#include "game/ui/ScreenServices.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

void GameStateCueReceiver::CueStateZero()
{
    TE::Debug::Log(rt::StringNew(kStateZeroLine));
    if (GameStateAccess* access = GameStateAccess::get_Instance(); access != nullptr)
        access->SetState(0);
}

void GameStateCueReceiver::CueStateOne()
{
    if (GameStateAccess* access = GameStateAccess::get_Instance(); access != nullptr)
        access->SetState(1);
}

rt::Iterator GameStateCueReceiver::DelayedSound()
{
    float t = 0.0f;
    // The yield comes before the addition, so the frame that starts the wait adds nothing. The
    // wait ends on the first frame that reaches the delay: with frames of 0.3 s that is the
    // fourth, at 1.2 s.
    while (t < kSoundDelay)
    {
        co_yield nullptr;
        t += TE::Time::get_deltaTime();
    }
    // Looked up after the wait, so the sound comes from the game data and audio manager present at
    // that moment; a missing one ends the coroutine silently.
    auto* data = rt::As<GameData>(GameBehaviour::get_GameData());
    GameAudioManager* audio = Singleton<GameAudioManager>::get_Instance();
    if (!TE::Object::op_Implicit(data) || TE::Object::RtIsNull(audio))
        co_return;
    if (auto* clip = rt::As<TE::AudioClip>(data->m_completionSoundA); TE::Object::op_Implicit(clip))
        audio->Play(clip);
}

void GameStateCueReceiver::RegisterClass(rt::Image* image)
{
    using G = GameStateCueReceiver;
    rt::ClassBuilder<G, GameBehaviour>(image, game::kGameNamespace, "GameStateCueReceiver",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .constructor<&G::Ctor>()
        .TORVO_RT_METHOD(G, CueStateZero)
        .TORVO_RT_METHOD(G, CueStateOne)
        .TORVO_RT_METHOD(G, DelayedSound);
}

void ReferenceHolder::RegisterClass(rt::Image* image)
{
    using R = ReferenceHolder;
    rt::ClassBuilder<R, TE::MonoBehaviour>(image, game::kGameNamespace, "ReferenceHolder",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(R, m_first, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(R, m_second, rt::FieldAttr::Public)
        .constructor<&R::Ctor>()
        .TORVO_RT_METHOD(R, get_First)
        .TORVO_RT_METHOD(R, get_Second);
}
