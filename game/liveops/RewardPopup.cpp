/*
 * Keeps one popup object alive and reuses it for each reward. A caller either goes through Show,
 * which records the reward, places the popup and opens it on a timer, or calls Prepare and then
 * ShowReward on the instance. ShowReward fills the texts and activates the object, Update counts
 * the time, and Close undoes both the showing and the hold on the level. Since the state is
 * shared, a second reward shown while one is open replaces its content.
 */
#include "game/liveops/RewardPopup.h"

#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/GameConstants.h"
#include "game/flow/GameSession.h"
#include "game/flow/GameTime.h"
#include "game/level/LevelManager.h"
#include "game/liveops/DailyChallengeBox.h"
#include "game/ui/GameData.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace reward_popup
{
// A missing or destroyed mesh is skipped, so a popup without all three texts still works. A null
// text empties the mesh, otherwise the previous reward's text would stay on the reused popup.
void SetText(TE::TextMesh* mesh, rt::String* text)
{
    if (TE::Object::op_Implicit(mesh))
        mesh->set_text(text != nullptr ? text : rt::StringEmpty());
}
} // namespace reward_popup

void RewardPopup::Ctor()
{
    GameBehaviour::Ctor();
    m_showSeconds = kDefaultShowSeconds;
}

// The alive test matters here: after a scene change the static can still point to a destroyed
// object, which is not a null pointer. In that case a new copy is made.
RewardPopup* RewardPopup::get_Instance()
{
    if (TE::Object::op_Implicit(s_instance))
        return s_instance;
    s_instance = nullptr;
    auto* data = rt::As<GameData>(GameBehaviour::get_GameData());
    if (!TE::Object::op_Implicit(data) || !TE::Object::op_Implicit(data->m_rewardPopupPrefab))
        return nullptr;
    auto* copy = rt::As<TE::GameObject>(TE::Object::Instantiate(data->m_rewardPopupPrefab));
    if (!TE::Object::op_Implicit(copy))
        return nullptr;
    // The copy stays hidden until ShowReward activates it, so asking for the instance alone puts
    // nothing on screen.
    copy->SetActive(false);
    RewardPopup* popup = copy->GetComponent<RewardPopup>();
    // A prefab without the component gets one added; its text fields are then unset, and SetText
    // skips them.
    if (!TE::Object::op_Implicit(popup))
        popup = copy->AddComponent<RewardPopup>();
    s_instance = popup;
    return popup;
}

void RewardPopup::Prepare()
{
    auto* level = rt::As<LevelManager>(get_LevelController());
    if (!TE::Object::op_Implicit(level))
        return;
    // The earlier state is noted only when no live level is held yet. With the level in state 5,
    // the first call stores 5 and sets 21; a second call before Close would otherwise read 21 and
    // store that, and the level would never leave the hold.
    if (!TE::Object::op_Implicit(m_heldLevel))
        m_levelStateBefore = level->get_GameState();
    m_heldLevel = level;
    level->SetGameState(kHeldLevelState);
}

// Restarts the showing from zero even when the popup is already open, so the new reward gets its
// full time. The closed listeners then hear one close for both rewards.
void RewardPopup::ShowReward(int32_t itemId, int32_t kind, rt::String* text, rt::String* secondText,
                             bool waitForTap, int32_t count)
{
    m_itemId = itemId;
    m_kind = kind;
    m_count = count;
    m_waitsForTap = waitForTap;
    m_shownFor = 0.0f;
    m_open = true;
    reward_popup::SetText(m_captionText, text);
    reward_popup::SetText(m_secondText, secondText);
    reward_popup::SetText(m_countText, rt::StringNew(("x" + std::to_string(count)).c_str()));
    get_gameObject()->SetActive(true);
}

// Uses real time, so a paused game does not stop the countdown. With the default of 2.5 seconds,
// frames adding up to 2.4 keep it open and the one that reaches 2.5 closes it. A popup that waits
// for a tap never gets past the first test.
void RewardPopup::Update()
{
    if (!m_open || m_waitsForTap)
        return;
    m_shownFor += GameTime::get_RealDeltaTime();
    if (m_shownFor >= m_showSeconds)
        Close();
}

void RewardPopup::Close()
{
    if (!m_open)
        return;
    // Cleared before anything else is called, so a Close made from within the level's state change
    // or a listener returns at once.
    m_open = false;
    get_gameObject()->SetActive(false);
    if (auto* level = rt::As<LevelManager>(m_heldLevel); TE::Object::op_Implicit(level))
    {
        m_heldLevel = nullptr;
        // The old state is given back only if the level is still in the held one. If other code
        // has moved it on meanwhile, that newer state stands.
        if (level->get_GameState() == kHeldLevelState)
            level->SetGameState(m_levelStateBefore);
    }
    m_heldLevel = nullptr;
    // Told last, when the popup is hidden and the level released, so a listener may open the next
    // reward straight away.
    if (m_closed != nullptr)
        m_closed->Invoke();
}

void RewardPopup::OnDestroy()
{
    // Only the current instance clears the static; destroying an older popup must not drop its
    // successor.
    if (s_instance == this)
        s_instance = nullptr;
}

void RewardPopup::Show(int32_t rewardKind, int32_t count, TE::Vector3 position, rt::String* caption,
                       rt::String* valueText)
{
    // Nothing shows while the session is in mode 0 (or there is no session).
    GameSession* session = GameSession::IsInstantiated() ? GameSession::get_Instance() : nullptr;
    if (session == nullptr || session->get_Mode() == 0)
        return;
    auto* record = rt::NewObject<RewardPopupRecord>();
    record->m_rewardKind = rewardKind;
    record->m_count = count;
    record->m_position = position;
    record->m_caption = caption;
    record->m_valueText = valueText;
    // Added before the popup is looked up, so the reward is kept even when there is no prefab to
    // show it with.
    Shown()->Add(record);
    if (RewardPopup* popup = get_Instance(); popup != nullptr)
    {
        // The offset runs along the world's forward axis: a position of (1, 2, -10) puts the popup
        // at (1, 2, -5).
        popup->get_transform()->set_position(position + TE::Vector3::get_forward() * kCameraDistance);
        // The reward kind stands in for the item id as well, and the false makes the popup close
        // by its timer.
        popup->ShowReward(rewardKind, rewardKind, caption, valueText, false, count);
    }
    // A box reward opens on the box-opening screen in front of the main camera.
    if (rewardKind >= 0 && rewardKind < static_cast<int32_t>(RewardBoxType::Count) && count >= 1)
    {
        TE::Camera* camera = GameBehaviour::get_MainCamera();
        DailyChallengeBox::ShowRewardBox(
            rewardKind, count, TE::Object::op_Implicit(camera) ? camera->get_transform() : nullptr, nullptr,
            RewardBoxSource{caption != nullptr ? caption : rt::StringNew(""),
                            valueText != nullptr ? valueText : rt::StringNew(""), 2});
    }
    TE::Debug::Log(rt::StringNew(("RewardPopup: reward kind " + std::to_string(rewardKind) + " x" +
                                  std::to_string(count) + " " + rt::StringToUtf8(caption) + " " +
                                  rt::StringToUtf8(valueText))
                                     .c_str()));
}

// Creates the list on first use, so callers never get null. Nothing here removes records from it.
rt::List<RewardPopupRecord*>* RewardPopup::Shown()
{
    if (s_shown == nullptr)
        s_shown = rt::NewObject<rt::List<RewardPopupRecord*>>();
    return s_shown;
}

void RewardPopup::RegisterClass(rt::Image* image)
{
    constexpr auto S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    // Marks the fields that belong to one showing, apart from the public texts and duration that a
    // prefab can set.
    constexpr uint32_t Run = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    using R = RewardPopupRecord;
    rt::ClassBuilder<R>(image, game::kGameNamespace, "RewardPopupRecord", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(R, m_rewardKind, Pub)
        .TORVO_RT_FIELD(R, m_count, Pub)
        .TORVO_RT_FIELD(R, m_position, Pub)
        .TORVO_RT_FIELD(R, m_caption, Pub)
        .TORVO_RT_FIELD(R, m_valueText, Pub);
    rt::RegisterDelegate<RewardPopupClosedHandler>(image, game::kGameNamespace, "RewardPopupClosedHandler");
    using P = RewardPopup;
    rt::ClassBuilder<P, GameBehaviour>(image, game::kGameNamespace, "RewardPopup",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(P, m_captionText, Pub)
        .TORVO_RT_FIELD(P, m_secondText, Pub)
        .TORVO_RT_FIELD(P, m_countText, Pub)
        .TORVO_RT_FIELD(P, m_showSeconds, Pub)
        .TORVO_RT_FIELD(P, m_itemId, Run)
        .TORVO_RT_FIELD(P, m_kind, Run)
        .TORVO_RT_FIELD(P, m_count, Run)
        .TORVO_RT_FIELD(P, m_open, Run)
        .TORVO_RT_FIELD(P, m_waitsForTap, Run)
        .TORVO_RT_FIELD(P, m_shownFor, Run)
        .TORVO_RT_FIELD(P, m_heldLevel, Run)
        .TORVO_RT_FIELD(P, m_levelStateBefore, Run)
        .TORVO_RT_FIELD(P, m_closed, Run)
        .TORVO_RT_STATIC_FIELD(P, s_instance, rt::FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(P, s_shown, rt::FieldAttr::Private)
        .constructor<&P::Ctor>()
        .TORVO_RT_METHOD(P, Prepare)
        .TORVO_RT_METHOD(P, ShowReward)
        .TORVO_RT_METHOD(P, Update)
        .TORVO_RT_METHOD(P, Close)
        .TORVO_RT_METHOD(P, OnDestroy)
        .TORVO_RT_METHOD(P, get_Instance, S)
        .TORVO_RT_METHOD(P, Show, S);
}
