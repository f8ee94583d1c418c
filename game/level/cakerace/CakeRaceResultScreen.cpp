/*
 * Plays the screen that follows a cake race. Awake and Start put the screen into its hidden
 * starting state, then one coroutine reveals the characters, scores, names, texts, panel and
 * reward in a timed order. The outcome comes from the race mode's two scores, and names and reward
 * from the mode's static fields, so these must be set before the coroutine reads them. Events
 * fired by the character animations run alongside it and trigger sounds, spawned objects and the
 * balance marker.
 */
#include "game/level/cakerace/CakeRaceResultScreen.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Random.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/audio/AudioManager.h"
#include "game/audio/GameAudioSettings.h"
#include "game/audio/MusicManager.h"
#include "game/core/GameConstants.h"
#include "game/level/LevelManager.h"
#include "game/level/cakerace/CakeRaceMode.h"
#include "game/level/cakerace/CakeRaceRecord.h"
#include "game/level/hud/RewardSlotIndicator.h"
#include "game/liveops/SkeletonAnimation.h"
#include "game/services/FacebookIntegration.h"
#include "game/services/ReplayRecording.h"
#include "game/ui/ExperienceDisplay.h"
#include "game/ui/GameData.h"
#include "game/ui/LayerUtil.h"
#include "game/ui/LocalizationManager.h"
#include "game/ui/TextMeshHelper.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace
{
// The engine's own truth test for its objects, used here in place of a plain pointer comparison;
// null may be passed.
bool Live(TE::Object* object)
{
    return TE::Object::op_Implicit(object);
}

// Falls back to the key itself when there is no localization manager or no entry, so a missing
// translation shows up as its key. A null key comes back as null.
rt::String* Localised(rt::String* key)
{
    if (key != nullptr)
        if (LocalizationManager* localization = LocalizationManager::get_Instance(); Live(localization))
            if (LocalizationEntry* entry = localization->GetEntry(key, nullptr); entry != nullptr)
                return entry->m_text;
    return key;
}

rt::String* Text(const char* text)
{
    return rt::StringNew(text);
}

// A missing character or an unassigned animation name is skipped and gives false, so the sequence
// runs on with incomplete scene data.
bool Play(SkeletonAnimation* character, rt::String* name, bool loop)
{
    return Live(character) && name != nullptr && character->SetAnimation(0, name, loop);
}

// Uses the same index 0 as Play, so the queued animation follows the one Play has just set.
void Queue(SkeletonAnimation* character, rt::String* name)
{
    if (Live(character) && name != nullptr)
        character->AddAnimation(0, name, true, 0.0f);
}

TE::WaitForSeconds* Wait(float seconds)
{
    return rt::NewObject<TE::WaitForSeconds>(seconds);
}
} // namespace

void CakeRaceResultScreen::Awake()
{
    if (!Live(m_panel))
        return;
    // The rest position must be stored before the panel is lowered, because ResultSequence slides
    // the panel back to it. It is kept in local space, while the drop is applied in world space.
    m_panelRest = m_panel->get_localPosition();
    const TE::Vector3 at = m_panel->get_position();
    m_panel->set_position(TE::Vector3{at.x, at.y - kPanelDrop, at.z});
}

// Looks the mode up afresh instead of using m_mode, so it does not depend on Start having run. In
// a level with another mode the action is ignored.
void CakeRaceResultScreen::OnMenuAction(int32_t action)
{
    auto* level = rt::As<LevelManager>(GameBehaviour::get_LevelController());
    if (auto* mode = Live(level) ? rt::As<CakeRaceMode>(level->get_GameModeData()) : nullptr; mode != nullptr)
        mode->HandleMenuAction(action);
}

void CakeRaceResultScreen::Start()
{
    auto* level = rt::As<LevelManager>(GameBehaviour::get_LevelController());
    m_mode = Live(level) ? rt::As<CakeRaceMode>(level->get_GameModeData()) : nullptr;
    // Outside a cake race nothing is hidden and no sequence starts. This return is also what lets
    // ResultSequence use m_mode without checking it.
    if (m_mode == nullptr)
        return;
    // Slots 0 to 2 belong to the first, second and third character, slot 3 to the extra object of
    // a win. ShowRenderer takes these indices, so the order here must match its calls.
    m_renderers = rt::NewArray<TE::Renderer*>(4);
    TE::Component* owners[4] = {m_firstCharacter, m_secondCharacter, m_thirdCharacter, nullptr};
    for (int32_t i = 0; i < 4; ++i)
    {
        TE::GameObject* object =
            i < 3 ? (Live(owners[i]) ? owners[i]->get_gameObject() : nullptr) : m_winExtra;
        TE::Renderer* renderer = Live(object) ? object->GetComponent<TE::Renderer>() : nullptr;
        (*m_renderers)[i] = Live(renderer) ? renderer : nullptr;
        ShowRenderer(i, false);
    }
    if (Live(m_hiddenAtStart))
        m_hiddenAtStart->SetActive(false);
    for (int32_t i = 0; m_winEffects != nullptr && i < m_winEffects->Length(); ++i)
        if (SkeletonAnimation* effect = (*m_winEffects)[i]; Live(effect))
            effect->get_gameObject()->SetActive(false);
    // Started last, since the sequence relies on the renderer slots filled above.
    StartCoroutine(ResultSequence());
}

// Empty slots, a missing array and indices out of range are ignored, so callers need no checks of
// their own.
void CakeRaceResultScreen::ShowRenderer(int32_t index, bool shown)
{
    if (m_renderers != nullptr && index >= 0 && index < m_renderers->Length())
        if (TE::Renderer* renderer = (*m_renderers)[index]; Live(renderer))
            renderer->set_enabled(shown);
}

void CakeRaceResultScreen::OnEnable()
{
    for (SkeletonAnimation* character : {m_firstCharacter, m_secondCharacter, m_thirdCharacter})
        if (Live(character))
            character->add_Event(
                rt::NewDelegate<SkeletonEventHandler, &CakeRaceResultScreen::OnCharacterEvent>(this));
}

// Builds new delegates instead of keeping those from OnEnable, so removal relies on delegates
// being equal when target and method are. Each handler added on enabling is taken off here,
// otherwise enabling again would make every event count twice.
void CakeRaceResultScreen::OnDisable()
{
    for (SkeletonAnimation* character : {m_firstCharacter, m_secondCharacter, m_thirdCharacter})
        if (Live(character))
            character->remove_Event(
                rt::NewDelegate<SkeletonEventHandler, &CakeRaceResultScreen::OnCharacterEvent>(this));
}

// Time line: the second character appears after 0.5 s, the third 1 s later, the second reacts
// after 1 s more, and the scores come 2 s after that, about 4.5 s in. The first character, the
// panel and the reward follow. The bare yields between these waits add a little to the times.
rt::Iterator CakeRaceResultScreen::ResultSequence()
{
    TextMeshHelper::SetTextOnAll(m_resultTexts, Text(""), false);
    SetScores(-1, -1);
    SetNames(Text(""), Text(""), false);
    co_yield Wait(0.5f);
    // A tie counts as a win. The choice is made once here, and the animations, jingle and text
    // below follow it.
    m_won = m_mode->m_playerScore >= m_mode->m_referenceScore;
    Play(m_secondCharacter, m_introAnimation, false);
    Queue(m_secondCharacter, m_idleAnimation);
    // The animation is set while the character is still hidden, and the renderer comes on one
    // yield later, so the previous pose is not seen. The other two characters are brought in the
    // same way.
    co_yield nullptr;
    ShowRenderer(1, true);
    co_yield Wait(1.0f);
    Play(m_thirdCharacter, m_won ? m_thirdWinAnimation : m_thirdLoseAnimation, false);
    // Added in the same step that starts the animation, before the next yield, so the event cannot
    // pass unheard. This handler is in addition to OnCharacterEvent on the same character.
    if (Live(m_thirdCharacter))
        m_thirdCharacter->add_Event(
            rt::NewDelegate<SkeletonEventHandler, &CakeRaceResultScreen::OnBalanceEvent>(this));
    co_yield nullptr;
    ShowRenderer(2, true);
    co_yield Wait(1.0f);
    Play(m_secondCharacter, m_won ? m_secondWinAnimation : m_secondLoseAnimation, false);
    Queue(m_secondCharacter, m_won ? m_secondWinLoop : m_secondLoseLoop);
    co_yield Wait(2.0f);
    SetScores(m_mode->m_playerScore, m_mode->m_referenceScore);
    CakeRaceRecord* own = CakeRaceMode::s_ownRecord;
    CakeRaceRecord* reference = CakeRaceMode::s_referenceRecord;
    // Logged in, both names are shown cut at the bar. Otherwise the player's side gets a localised
    // label and the reference name is shown whole. A missing record gives an empty name.
    if (FacebookIntegration::get_IsLoggedIn())
        SetNames(own != nullptr ? own->get_DisplayName() : Text(""),
                 reference != nullptr ? reference->get_DisplayName() : Text(""), false);
    else
        SetNames(Text(kPlayerLabelKey), reference != nullptr ? reference->m_playerName : Text(""), true);
    // The level's music stops for the jingle.
    if (auto* music = TE::Object::FindObjectOfType<MusicManager>(); Live(music))
        music->StopMusic();
    // Index 0 is the jingle for a loss and 1 the one for a win, so an array with fewer than two
    // entries plays nothing.
    if (m_jingles != nullptr && m_jingles->Length() >= 2 && GameAudioManager::IsInstantiated())
        if (TE::GameObject* jingle = (*m_jingles)[m_won ? 1 : 0]; Live(jingle))
            GameAudioManager::get_Instance()->GetOrCreateSourceObject(jingle, get_transform());
    Play(m_firstCharacter, m_won ? m_firstWinAnimation : m_firstLoseAnimation, false);
    co_yield nullptr;
    TextMeshHelper::SetTextOnAll(m_resultTexts, Localised(m_won ? m_winTextKey : m_loseTextKey), false);
    co_yield nullptr;
    ShowRenderer(0, true);
    if (m_won)
    {
        for (int32_t i = 0; m_winEffects != nullptr && i < m_winEffects->Length(); ++i)
            if (SkeletonAnimation* effect = (*m_winEffects)[i]; Live(effect))
            {
                effect->get_gameObject()->SetActive(true);
                Play(effect, m_winEffectAnimation, false);
            }
        ShowRenderer(3, true);
        // Only the first effect gets the handler: its event hides the first character, which was
        // shown just above.
        if (m_winEffects != nullptr && m_winEffects->Length() > 0 && Live((*m_winEffects)[0]))
            (*m_winEffects)[0]->add_Event(
                rt::NewDelegate<SkeletonEventHandler, &CakeRaceResultScreen::OnEffectEvent>(this));
        co_yield nullptr;
    }
    // The exact opposite of the test for m_won, so a tie keeps this object off.
    if (Live(m_loseObject))
        m_loseObject->SetActive(m_mode->m_playerScore < m_mode->m_referenceScore);
    co_yield Wait(0.5f);
    if (Live(m_panel))
    {
        const TE::Vector3 from = m_panel->get_localPosition();
        for (float t = 0.0f; t < 1.0f;)
        {
            // The slide takes half a second of unscaled time, so a changed time scale does not
            // affect it. With frames of 0.125 s, t goes 0.25, 0.5, 0.75, 1; the cap keeps the last
            // step from overshooting.
            t = std::min(1.0f, t + 2.0f * TE::Time::get_unscaledDeltaTime());
            m_panel->set_localPosition(TE::Vector3::Lerp(from, m_panelRest, t));
            if (t < 1.0f)
                co_yield nullptr;
        }
        m_panel->set_localPosition(m_panelRest);
    }
    // An amount of 0 or less gives no burst. The last argument grows in step with the amount,
    // being the amount divided by kBurstSeconds.
    if (ExperienceDisplay::IsInstantiated() && Live(m_thirdCharacter))
        if (const int32_t amount = m_mode->m_finishEffectIndex; amount > 0)
            ExperienceDisplay::get_Instance()->BurstPickups(m_thirdCharacter->get_gameObject(), amount,
                                                            nullptr, 0.0f, float(amount) / kBurstSeconds);
    ShowReward();
    // Set only once the reward is on the screen, at the very end of the sequence.
    m_finished = true;
}

// A negative score leaves the text blank, which is how the sequence clears both lines with -1 at
// its start; a score of 0 is shown as a number.
void CakeRaceResultScreen::SetScores(int32_t playerScore, int32_t referenceScore)
{
    const auto line = [](int32_t score)
    {
        char text[16] = "";
        if (score >= 0)
            std::snprintf(text, sizeof text, kScoreFormat, score);
        return rt::StringNew(text);
    };
    TextMeshHelper::SetTextOnAll(m_playerScoreTexts, line(playerScore), false);
    TextMeshHelper::SetTextOnAll(m_referenceScoreTexts, line(referenceScore), false);
}

// The localize flag concerns the player's name alone; the reference name is shown as passed.
void CakeRaceResultScreen::SetNames(rt::String* playerName, rt::String* referenceName, bool localize)
{
    TextMeshHelper::SetTextOnAll(m_playerNameTexts, localize ? Localised(playerName) : playerName, false);
    TextMeshHelper::SetTextOnAll(m_referenceNameTexts, referenceName, false);
}

void CakeRaceResultScreen::ShowReward()
{
    // A kind of -1 means that there is no reward to show.
    const int32_t kind = CakeRaceMode::s_rewardKind;
    if (kind == -1 || !Live(m_rewardParent))
        return;
    TE::GameObject* icon = RewardVisuals::CreateItemVisual(
        kind, m_rewardParent, TE::Vector3{0.6f, 0.0f, -0.2f}, TE::Vector3{0.65f, 0.65f, 0.65f});
    if (!Live(icon))
        return;
    icon->get_transform()->set_localRotation(TE::Quaternion::Euler(0.0f, 0.0f, -90.0f));
    // The icon takes over the screen object's layer, children included, so that it is drawn with
    // the rest of the screen.
    LayerUtil::SetLayerRecursive(icon, get_gameObject()->get_layer(), true);
}

void CakeRaceResultScreen::PlayLastRecording()
{
    // The recorder plays back only when it is ready and holds a recording.
    ReplayRecording::PlayLastRecording();
}

// Gives the lead as a share of the higher score, from -1 to 1 for scores of 0 and up. For example,
// 800 against 1000 gives 0.8 - 1 = -0.2, 1000 against 800 gives 0.2, and 500 against 0 gives 1.
// Two zeros are caught separately, as they would divide 0 by 0.
float CakeRaceResultScreen::Balance(int32_t playerScore, int32_t referenceScore)
{
    const float m = static_cast<float>(playerScore);
    const float o = static_cast<float>(referenceScore);
    if (m < o)
        return m / o - 1.0f;
    if (m == 0.0f && o == 0.0f)
        return 0.0f;
    return 1.0f - o / m;
}

// The position in kEventNames decides what OnCharacterEvent does, so reordering that table changes
// the reactions. Unknown names and null give -1.
int32_t CakeRaceResultScreen::EventIndex(rt::String* eventName)
{
    if (eventName == nullptr)
        return -1;
    const std::string name = rt::StringToUtf8(eventName);
    for (int32_t i = 0; i < kEventCount; ++i)
        if (name == kEventNames[i])
            return i;
    return -1;
}

void CakeRaceResultScreen::PlaySound(TE::GameObject* prefab)
{
    if (Live(prefab) && GameAudioManager::IsInstantiated())
        GameAudioManager::get_Instance()->SpawnOneShot(prefab);
}

void CakeRaceResultScreen::OnCharacterEvent(int32_t, rt::String*, rt::String* eventName)
{
    const int32_t index = EventIndex(eventName);
    if (index < 0)
        return;
    // The first seven event names double as sound names: the event's own text is looked up in the
    // audio settings.
    if (index <= 6)
    {
        auto* data = rt::As<GameData>(GameBehaviour::get_GameData());
        GameAudioSettings* library = data != nullptr ? data->get_AudioSettings() : nullptr;
        PlaySound(library != nullptr ? library->FindSoundNamed(eventName) : nullptr);
        return;
    }
    if (index == 7)
    {
        if (m_cheerSounds != nullptr && m_cheerSounds->Length() > 0)
            PlaySound((*m_cheerSounds)[0]);
        return;
    }
    if (index == 8)
    {
        // The result is used directly as an index, which relies on the integer Range leaving out
        // its upper bound.
        if (m_crowdSounds != nullptr && m_crowdSounds->Length() > 0)
            PlaySound((*m_crowdSounds)[TE::Random::Range(0, m_crowdSounds->Length())]);
        return;
    }
    // Indices from 9 up spawn the event prefab: 9 at one third of the view's width, the others at
    // two thirds.
    if (!Live(m_eventPrefab))
        return;
    auto* made = rt::As<TE::GameObject>(TE::Object::Instantiate(m_eventPrefab));
    if (!Live(made))
        return;
    LayerUtil::SetSortingLayerRecursive(made, Text(kEventSortingLayer), true);
    LayerUtil::SetLayerRecursive(made, get_gameObject()->get_layer(), true);
    TE::Camera* camera = GameBehaviour::get_MainCamera();
    if (Live(camera))
    {
        TE::Vector3 at =
            camera->ViewportToWorldPoint(TE::Vector3{index == 9 ? 1.0f / 3.0f : 2.0f / 3.0f, 0.0f, 0.0f});
        // The conversion from view to world also yields a depth; the new object's own z is put
        // back so that only x and y move.
        at.z = made->get_transform()->get_position().z;
        made->get_transform()->set_position(at);
    }
}

void CakeRaceResultScreen::OnBalanceEvent(int32_t, rt::String*, rt::String* eventName)
{
    if (eventName == nullptr || rt::StringToUtf8(eventName) != kBalanceEvent)
        return;
    // The marker is placed once per result, so the handler takes itself off at the first matching
    // event.
    if (Live(m_thirdCharacter))
        m_thirdCharacter->remove_Event(
            rt::NewDelegate<SkeletonEventHandler, &CakeRaceResultScreen::OnBalanceEvent>(this));
    if (m_mode != nullptr && Live(m_balanceMarker) && Live(m_playerEnd) && Live(m_referenceEnd))
    {
        const float p = m_playerEnd->get_position().x;
        const float q = m_referenceEnd->get_position().x;
        TE::Vector3 at = m_balanceMarker->get_position();
        // Midpoint plus half the signed distance times the balance. With the player's end at 4 and
        // the reference end at -4, a balance of -0.2 gives 0 + 4 × -0.2 = -0.8. A balance of 1
        // lands on the player's end and -1 on the reference end, whichever side each is on.
        at.x = (p + q) / 2.0f + (p - q) / 2.0f * Balance(m_mode->m_playerScore, m_mode->m_referenceScore);
        m_balanceMarker->set_position(at);
    }
    PlaySound(m_balanceSound);
}

// Reacts to the first event of the effect whatever its name, hides the first character and then
// removes itself.
void CakeRaceResultScreen::OnEffectEvent(int32_t, rt::String*, rt::String*)
{
    ShowRenderer(0, false);
    if (m_winEffects != nullptr && m_winEffects->Length() > 0 && Live((*m_winEffects)[0]))
        (*m_winEffects)[0]->remove_Event(
            rt::NewDelegate<SkeletonEventHandler, &CakeRaceResultScreen::OnEffectEvent>(this));
}

void CakeRaceResultScreen::RegisterClass(rt::Image* image)
{
    using S = CakeRaceResultScreen;
    // Marks the runtime state that Awake, Start and the sequence fill in, and keeps it out of the
    // serialized scene data.
    constexpr uint32_t P = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<S, GameBehaviour>(image, game::kGameNamespace, "CakeRaceResultScreen",
                                       rt::TypeAttr::Public)
        .TORVO_RT_FIELD(S, m_firstCharacter)
        .TORVO_RT_FIELD(S, m_secondCharacter)
        .TORVO_RT_FIELD(S, m_thirdCharacter)
        .TORVO_RT_FIELD(S, m_firstWinAnimation)
        .TORVO_RT_FIELD(S, m_firstLoseAnimation)
        .TORVO_RT_FIELD(S, m_resultTexts)
        .TORVO_RT_FIELD(S, m_winTextKey)
        .TORVO_RT_FIELD(S, m_loseTextKey)
        .TORVO_RT_FIELD(S, m_introAnimation)
        .TORVO_RT_FIELD(S, m_idleAnimation)
        .TORVO_RT_FIELD(S, m_secondWinAnimation)
        .TORVO_RT_FIELD(S, m_secondLoseAnimation)
        .TORVO_RT_FIELD(S, m_secondWinLoop)
        .TORVO_RT_FIELD(S, m_secondLoseLoop)
        .TORVO_RT_FIELD(S, m_thirdWinAnimation)
        .TORVO_RT_FIELD(S, m_thirdLoseAnimation)
        .TORVO_RT_FIELD(S, m_winEffects)
        .TORVO_RT_FIELD(S, m_winEffectAnimation)
        .TORVO_RT_FIELD(S, m_eventPrefab)
        .TORVO_RT_FIELD(S, m_playerScoreTexts)
        .TORVO_RT_FIELD(S, m_playerNameTexts)
        .TORVO_RT_FIELD(S, m_referenceScoreTexts)
        .TORVO_RT_FIELD(S, m_referenceNameTexts)
        .TORVO_RT_FIELD(S, m_panel)
        .TORVO_RT_FIELD(S, m_loseObject)
        .TORVO_RT_FIELD(S, m_hiddenAtStart)
        .TORVO_RT_FIELD(S, m_rewardParent)
        .TORVO_RT_FIELD(S, m_winExtra)
        .TORVO_RT_FIELD(S, m_referenceEnd)
        .TORVO_RT_FIELD(S, m_playerEnd)
        .TORVO_RT_FIELD(S, m_balanceMarker)
        .TORVO_RT_FIELD(S, m_jingles)
        .TORVO_RT_FIELD(S, m_cheerSounds)
        .TORVO_RT_FIELD(S, m_crowdSounds)
        .TORVO_RT_FIELD(S, m_balanceSound)
        .TORVO_RT_FIELD(S, m_renderers, P)
        .TORVO_RT_FIELD(S, m_mode, P)
        .TORVO_RT_FIELD(S, m_panelRest, P)
        .TORVO_RT_FIELD(S, m_won, P)
        .TORVO_RT_FIELD(S, m_finished, P)
        .constructor<&S::Ctor>()
        .TORVO_RT_METHOD(S, Awake)
        .TORVO_RT_METHOD(S, Start)
        .TORVO_RT_METHOD(S, OnMenuAction)
        .TORVO_RT_METHOD(S, OnEnable)
        .TORVO_RT_METHOD(S, OnDisable)
        .TORVO_RT_METHOD(S, SetScores)
        .TORVO_RT_METHOD(S, SetNames)
        .TORVO_RT_METHOD(S, ShowReward)
        .TORVO_RT_METHOD(S, PlayLastRecording, rt::MethodAttr::Public | rt::MethodAttr::Static)
        .TORVO_RT_METHOD(S, OnCharacterEvent)
        .TORVO_RT_METHOD(S, OnBalanceEvent)
        .TORVO_RT_METHOD(S, OnEffectEvent);
}
