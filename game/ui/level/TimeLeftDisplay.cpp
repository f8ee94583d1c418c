/*
 * Shows how much of a level's time limit remains, on a main text and a shadow text. Awake looks up
 * the objects and subscribes to state changes, Start decides whether the display is shown at all
 * and writes the first value, and Update rewrites it while m_isRunning is set. Both go through
 * ShowTime, which also recolours the main text when the sign changes. Hiding m_root in Start is
 * what keeps Update idle for the rest of the level.
 */
#include "game/ui/level/TimeLeftDisplay.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/level/LevelManager.h"
#include "game/ui/ObjectChecks.h"
#include "game/ui/level/CountdownBlinker.h"
#include "game/ui/level/HudObjects.h"
#include "game/ui/level/HudTimeText.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;


void TimeLeftDisplay::Awake()
{
    rt::Frame frame;
    EventManager::AddListener<GameStateChangedEvent>(
        EventManager::Handler<GameStateChangedEvent, &TimeLeftDisplay::OnGameStateChanged>(this));
    TE::Transform* self = get_transform();
    TE::Transform* root = game::hud::FindBelow(self, kRootName);
    m_root = root != nullptr ? root->get_gameObject() : nullptr;
    m_mainText = game::hud::TextBelow(self, kMainTextName);
    m_shadowText = game::hud::TextBelow(self, kShadowTextName);
    ObjectChecks::CheckAlive(m_root);
    ObjectChecks::CheckAlive(m_mainText);
    ObjectChecks::CheckAlive(m_shadowText);
    // The countdown is optional: without a source object m_countdown stays null, and Start and
    // Update show the plain time left.
    m_countdown =
        TE::Object::op_Implicit(m_countdownSource) ? m_countdownSource->GetComponent<CountdownBlinker>() : nullptr;
}

void TimeLeftDisplay::OnDestroy()
{
    // Names the same method and object as the subscription in Awake; the two have to be changed
    // together.
    EventManager::RemoveListener<GameStateChangedEvent>(
        EventManager::Handler<GameStateChangedEvent, &TimeLeftDisplay::OnGameStateChanged>(this));
}

void TimeLeftDisplay::OnGameStateChanged(GameStateChangedEvent event)
{
    m_isRunning = event.state == 6;
}

void TimeLeftDisplay::Start()
{
    rt::Frame frame;
    auto* level = rt::As<LevelManager>(get_LevelController());
    // A limit of exactly 0 means the level is not timed. Without a level controller this test
    // fails, so the root is shown but its texts keep what they had.
    if (TE::Object::op_Implicit(level) && (level->get_TimeLimit() == 0.0f || level->m_modeFlag2))
    {
        if (TE::Object::op_Implicit(m_root))
            m_root->SetActive(false);
        return;
    }
    if (TE::Object::op_Implicit(m_root))
        m_root->SetActive(true);
    if (!TE::Object::op_Implicit(level))
        return;
    // While the countdown runs, the text holds the level's stored time. Otherwise it is limit
    // minus timer: 30 and 12.5 give 17.5, and 30 and 31 give -1, shown as negative.
    if (TE::Object::op_Implicit(m_countdown) && m_countdown->get_IsBlinking())
        ShowTime(level->get_StoredTime());
    else
        ShowTime(level->get_TimeLimit() - level->get_TimerValue());
}

void TimeLeftDisplay::Update()
{
    if (!m_isRunning || !TE::Object::op_Implicit(m_root) || !m_root->get_activeSelf())
        return;
    rt::Frame frame;
    const float now = TE::Time::get_time();
    // With frames of 0.02 s, one frame after a refresh is too early and the second, at 0.04 s,
    // refreshes.
    if (!(now - m_lastRefreshTime > kRefreshInterval))
        return;
    if (TE::Object::op_Implicit(m_countdown) && m_countdown->get_IsBlinking())
    {
        // Returns without touching m_lastRefreshTime, so the interval stays expired and the
        // countdown is updated on every frame, not every 0.03 s. It also means the normal time is
        // back on the first frame after the countdown ends.
        m_countdown->UpdateBlink();
        return;
    }
    m_lastRefreshTime = now;
    auto* level = rt::As<LevelManager>(get_LevelController());
    if (TE::Object::op_Implicit(level))
        ShowTime(level->get_TimeLimit() - level->get_TimerValue());
}

void TimeLeftDisplay::ShowTime(float seconds)
{
    bool negative = false;
    rt::String* text = rt::StringNew(game::hud::TimeLeftText(seconds, &negative).c_str());
    // The colour is set only when the sign flips. As long as the time has not gone negative, the
    // material keeps the colour it came with; the shadow's colour is not touched at all.
    if (negative != m_isNegative && TE::Object::op_Implicit(m_mainText))
    {
        if (auto* renderer = m_mainText->get_gameObject()->GetComponent<TE::Renderer>();
            TE::Object::op_Implicit(renderer))
            renderer->get_material()->set_color(negative ? TE::Color{1.0f, 0.4f, 0.4f, 1.0f}
                                                         : TE::Color{1.0f, 1.0f, 1.0f, 1.0f});
    }
    m_isNegative = negative;
    if (TE::Object::op_Implicit(m_mainText))
        m_mainText->set_text(text);
    if (TE::Object::op_Implicit(m_shadowText))
        m_shadowText->set_text(text);
}

void TimeLeftDisplay::RegisterClass(rt::Image* image)
{
    using D = TimeLeftDisplay;
    constexpr uint32_t P = rt::FieldAttr::Private;
    // Only m_countdownSource is registered public. Awake reads it, so it has to be set by then;
    // the class fills the other fields itself.
    rt::ClassBuilder<D, GameBehaviour>(image, game::kGameNamespace, "TimeLeftDisplay",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(D, m_countdownSource, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(D, m_countdown, P)
        .TORVO_RT_FIELD(D, m_root, P)
        .TORVO_RT_FIELD(D, m_shadowText, P)
        .TORVO_RT_FIELD(D, m_mainText, P)
        .TORVO_RT_FIELD(D, m_isRunning, P)
        .TORVO_RT_FIELD(D, m_lastRefreshTime, P)
        .TORVO_RT_FIELD(D, m_isNegative, P)
        .TORVO_RT_METHOD(D, Awake)
        .TORVO_RT_METHOD(D, Start)
        .TORVO_RT_METHOD(D, Update)
        .TORVO_RT_METHOD(D, OnDestroy)
        .TORVO_RT_METHOD(D, OnGameStateChanged)
        .TORVO_RT_METHOD(D, ShowTime);
}
