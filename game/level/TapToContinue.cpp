/*
 * TapToContinue polls the active pointer record in Update, filters out touches from the screen's
 * first second, and on the first valid release calls Continue, which asks the game session for the
 * next scene. Two flags keep that to one load: m_tapped guards the tap and m_continued guards
 * Continue itself. TotalStarsLabel separately writes the star total into a text mesh once at Start
 * and again whenever Refresh is called.
 */
#include "game/level/TapToContinue.h"

#include <string>

#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/text/Text.h"
#include "game/audio/AudioManager.h"
#include "game/core/GameBehaviour.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/flow/GameSession.h"
#include "game/services/InputLockRegistry.h"
#include "game/ui/GameData.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

void TotalStarsLabel::Start()
{
    // A mesh that is already set wins. The search may also find none, which Refresh accepts by
    // doing nothing.
    if (!TE::Object::op_Implicit(m_textMesh))
        m_textMesh = get_gameObject()->GetComponentInChildren<TE::TextMesh>();
    Refresh();
}

void TotalStarsLabel::Refresh()
{
    if (!TE::Object::op_Implicit(m_textMesh))
        return;
    const int32_t stars = GameProgress::get_IsReady() ? GameProgress::GetTotalStars() : 0;
    // The animated counters' format: the plain decimal number.
    m_textMesh->set_text(rt::StringNew(std::to_string(stars).c_str()));
}

void TapToContinue::Update()
{
    // The age advances before the early returns, so the ignored second runs out even while there
    // is no registry or no touch.
    m_age += TE::Time::get_deltaTime();
    if (!InputLockRegistry::IsInstantiated())
        return;
    PointerRecord* touch = InputLockRegistry::get_Instance()->GetActiveTarget();
    if (touch == nullptr)
        return;
    // An age of exactly 1.0 still counts as early.
    const bool early = !(m_age > kIgnoredSeconds);
    // A finger down at 0.8 seconds sets m_ignoringTouch; its release at 1.3 takes the second
    // branch, which only clears the flag, and the next touch's release reaches the third and
    // continues. A touch both pressed and released within the first second leaves the flag clear
    // and is no tap. The branch order matters: testing for the tap before the ignored release
    // would let the early touch through.
    if (early && (touch->wentDown || touch->held || touch->released))
        m_ignoringTouch = !touch->released; // a touch of the first second, to its end
    else if (touch->released && m_ignoringTouch)
        m_ignoringTouch = false;
    else if (touch->released && !m_tapped && !early)
    {
        m_tapped = true;
        Continue();
    }
}

void TapToContinue::Continue()
{
    if (m_continued)
        return;
    // Set before the load is requested, so a further call made while it is under way returns at
    // the guard above.
    m_continued = true;
    if (GameSession* session = Singleton<GameSession>::get_Instance(); !TE::Object::RtIsNull(session))
        session->LoadFixedScene(false);
}

void TapToContinue::PlaySound()
{
    auto* data = rt::As<GameData>(GameBehaviour::get_GameData());
    GameAudioManager* audio = Singleton<GameAudioManager>::get_Instance();
    // The order of the tests matters: the list must exist and hold an entry before its first item
    // is read.
    if (!TE::Object::op_Implicit(data) || TE::Object::RtIsNull(audio) || data->m_themeSounds == nullptr ||
        data->m_themeSounds->get_Count() == 0 || data->m_themeSounds->get_Item(0) == nullptr)
        return;
    auto* prefab = data->m_themeSounds->get_Item(0)->Load<TE::GameObject>();
    if (!TE::Object::op_Implicit(prefab))
        return;
    // The prefab is not instantiated; its audio source serves only to name the clip, which the
    // audio manager plays.
    if (auto* source = prefab->GetComponent<TE::AudioSource>(); TE::Object::op_Implicit(source))
        audio->Play(source->get_clip());
}

void TotalStarsLabel::RegisterClass(rt::Image* image)
{
    using L = TotalStarsLabel;
    rt::ClassBuilder<L, TE::MonoBehaviour>(image, game::kGameNamespace, "TotalStarsLabel",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(L, m_textMesh, rt::FieldAttr::Public)
        .constructor<&L::Ctor>()
        .TORVO_RT_METHOD(L, Start)
        .TORVO_RT_METHOD(L, Refresh);
}

void TapToContinue::RegisterClass(rt::Image* image)
{
    using T = TapToContinue;
    constexpr uint32_t P = rt::FieldAttr::Private;
    rt::ClassBuilder<T, TE::MonoBehaviour>(image, game::kGameNamespace, "TapToContinue",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(T, m_tapped, P)
        .TORVO_RT_FIELD(T, m_continued, P)
        .TORVO_RT_FIELD(T, m_age, P)
        .TORVO_RT_FIELD(T, m_ignoringTouch, P)
        .constructor<&T::Ctor>()
        .TORVO_RT_METHOD(T, Update)
        .TORVO_RT_METHOD(T, Continue)
        .TORVO_RT_METHOD(T, PlaySound);
}

// A plain object rather than a component: its constructor takes the four values, while the two
// classes above start without arguments.
void IntQuad::RegisterClass(rt::Image* image)
{
    using Q = IntQuad;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    rt::ClassBuilder<Q>(image, game::kGameNamespace, "IntQuad", rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(Q, m_a, Pub)
        .TORVO_RT_FIELD(Q, m_b, Pub)
        .TORVO_RT_FIELD(Q, m_c, Pub)
        .TORVO_RT_FIELD(Q, m_d, Pub)
        .constructor<&Q::Ctor>();
}
