/*
 * Drives the bonus-time display with two separate clocks: Update plays the intro, while
 * UpdateBlink, called from outside, counts the time. Show prepares both once, and game state
 * changes decide when a later count may begin. ExtraTimeOffer supplies the length in
 * s_bonusSeconds and asks for the widget either by calling Show or by setting s_showCountdown,
 * which is taken up at state 6. m_restartPending makes the next tick start from the full time,
 * m_running tells that a count is on, and m_armed lets a run start one.
 */
#include "game/ui/level/CountdownBlinker.h"

#include <limits>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Mathf.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/level/LevelManager.h"
#include "game/ui/level/ExtraTimeOffer.h"
#include "game/ui/level/HudTimeText.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;
using TE::Vector3;

void CountdownBlinker::Ctor()
{
    GameBehaviour::Ctor();
    // Set from the beginning so that the very first tick loads the full time into m_timeLeft.
    m_restartPending = true;
    m_headerEndY = -0.88f;
    m_headerEndHeight = 1.8f;
    m_introDuration = 0.25f;
}

void CountdownBlinker::Awake()
{
    rt::Frame frame;
    // Listening lasts until OnDestroy, not just while the object is active: the state 6 event has
    // to reach a widget that Start switched off.
    EventManager::AddListener<GameStateChangedEvent>(
        EventManager::Handler<GameStateChangedEvent, &CountdownBlinker::OnGameStateChanged>(this));
    m_textMesh = TE::Object::op_Implicit(m_text) ? m_text->GetComponent<TE::TextMesh>() : nullptr;
    m_shadowMesh = TE::Object::op_Implicit(m_shadowText) ? m_shadowText->GetComponent<TE::TextMesh>() : nullptr;
}

void CountdownBlinker::OnDestroy()
{
    EventManager::RemoveListener<GameStateChangedEvent>(
        EventManager::Handler<GameStateChangedEvent, &CountdownBlinker::OnGameStateChanged>(this));
}

void CountdownBlinker::Start()
{
    // A widget that Show prepared before Start ran stays on; otherwise it waits, switched off, for
    // Show.
    if (!(get_gameObject()->get_activeSelf() && m_initialized))
        get_gameObject()->SetActive(false);
}

bool CountdownBlinker::get_IsBlinking()
{
    return get_gameObject()->get_activeInHierarchy() && m_running;
}

void CountdownBlinker::SetTextColour(float r, float g, float b)
{
    if (!TE::Object::op_Implicit(m_text))
        return;
    if (auto* renderer = m_text->GetComponent<TE::Renderer>(); TE::Object::op_Implicit(renderer))
        renderer->get_material()->set_color(TE::Color{r, g, b, 1.0f});
}

void CountdownBlinker::ShowTime(float seconds)
{
    // Without the main mesh, which Awake looks up, the shadow is left alone too.
    if (!TE::Object::op_Implicit(m_textMesh))
        return;
    rt::String* text = rt::StringNew(game::hud::CountdownText(seconds).c_str());
    m_textMesh->set_text(text);
    if (TE::Object::op_Implicit(m_shadowMesh))
        m_shadowMesh->set_text(text);
}

void CountdownBlinker::SetUpIntro()
{
    m_fullTime = static_cast<float>(ExtraTimeOffer::s_bonusSeconds);
    if (TE::Object::op_Implicit(m_header))
    {
        TE::Transform* header = m_header->get_transform();
        m_headerStartY = header->get_localPosition().y;
        m_headerStartHeight = header->get_localScale().y;
    }
    m_headerEndY = -0.88f;
    m_headerEndHeight = 1.8f;
    if (TE::Object::op_Implicit(m_text))
    {
        // The full scale must be read before the text is shrunk to nothing. A second run would
        // store zero or a half-grown scale as the target, so Show guards this method with
        // m_initialized.
        m_textScale = m_text->get_transform()->get_localScale();
        m_text->get_transform()->set_localScale(Vector3{});
    }
    m_introRunning = true;
    m_initialized = true;
}

void CountdownBlinker::Show(bool activate)
{
    rt::Frame frame;
    if (!m_initialized)
    {
        m_fullTime = static_cast<float>(ExtraTimeOffer::s_bonusSeconds);
        ShowTime(m_fullTime);
        SetUpIntro();
        // Only the first call sets this; later calls merely activate the object and do not restart
        // a count.
        m_running = true;
    }
    if (activate)
        get_gameObject()->SetActive(true);
}

void CountdownBlinker::Update()
{
    if (!m_introRunning)
        return;
    rt::Frame frame;
    // With the 0.25 s duration, 0.1 s elapsed gives p = 0.4. Time is added after the pose is set,
    // so the first frame draws the starting pose.
    const float p = m_introElapsed / m_introDuration;
    if (TE::Object::op_Implicit(m_header))
    {
        TE::Transform* header = m_header->get_transform();
        Vector3 at = header->get_localPosition();
        at.y = TE::Mathf::SmoothStep(m_headerStartY, m_headerEndY, p);
        header->set_localPosition(at);
        Vector3 scale = header->get_localScale();
        scale.y = TE::Mathf::SmoothStep(m_headerStartHeight, m_headerEndHeight, p);
        header->set_localScale(scale);
    }
    if (TE::Object::op_Implicit(m_text))
        m_text->get_transform()->set_localScale(Vector3::Lerp(Vector3{}, m_textScale, p));
    m_introElapsed += TE::Time::get_deltaTime();
    if (m_introElapsed >= m_introDuration)
    {
        m_introRunning = false;
        m_introElapsed = 0.0f;
    }
}

void CountdownBlinker::UpdateBlink()
{
    rt::Frame frame;
    auto* level = rt::As<LevelManager>(get_LevelController());
    if (!TE::Object::op_Implicit(level) || !level->get_IsCountdownActive())
        return;
    // A pending restart overwrites this subtraction, so the first tick shows the full time: 2 s
    // with 0.02 s frames counts 2, 1.98, 1.96.
    m_timeLeft -= TE::Time::get_deltaTime();
    if (m_restartPending)
    {
        m_timeLeft = m_fullTime;
        m_restartPending = false;
        SetTextColour(1.0f, 1.0f, 1.0f);
    }
    // denorm_min is the smallest positive float, so in effect this asks whether any time is left.
    if (m_timeLeft > std::numeric_limits<float>::denorm_min())
    {
        ShowTime(m_timeLeft);
        return;
    }
    // Another call after this one would begin a new count from m_fullTime; get_IsBlinking turns
    // false here, which lets a caller stop in time.
    m_restartPending = true;
    m_running = false;
    m_timeLeft = 0.0f;
    SetTextColour(1.0f, 0.4f, 0.4f);
    ShowTime(0.0f);
}

void CountdownBlinker::OnGameStateChanged(GameStateChangedEvent event)
{
    rt::Frame frame;
    if (event.state == 1)
    {
        if (m_initialized)
            ShowTime(m_fullTime);
        m_fullTime = m_timeLeft = static_cast<float>(ExtraTimeOffer::s_bonusSeconds);
        m_running = false;
        // With a restart pending, the first tick fills m_timeLeft from m_fullTime, whatever it
        // holds until then.
        m_restartPending = true;
        m_timeLeft = 0.0f;
        m_armed = true;
        SetTextColour(1.0f, 1.0f, 1.0f);
    }
    else if (event.state == 6)
    {
        if (ExtraTimeOffer::s_showCountdown)
        {
            // Comes before the check below because it sets m_initialized, which that check needs.
            // Clearing the flag afterwards makes each request count once.
            Show(true);
            ExtraTimeOffer::s_showCountdown = false;
        }
        // A finished count has m_restartPending set again, so m_armed is what keeps another state
        // 6 from starting a second count here before the next state 1.
        if (m_initialized && m_restartPending && m_armed)
        {
            m_running = true;
            m_armed = false;
        }
    }
}

void CountdownBlinker::RegisterClass(rt::Image* image)
{
    using C = CountdownBlinker;
    // The public fields are the three objects the code reads; the private ones are filled in by
    // the code itself.
    constexpr uint32_t Stored = rt::FieldAttr::Public;
    constexpr uint32_t P = rt::FieldAttr::Private;
    rt::ClassBuilder<C, GameBehaviour>(image, game::kGameNamespace, "CountdownBlinker",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(C, m_text, Stored)
        .TORVO_RT_FIELD(C, m_shadowText, Stored)
        .TORVO_RT_FIELD(C, m_header, Stored)
        .TORVO_RT_FIELD(C, m_textMesh, P)
        .TORVO_RT_FIELD(C, m_shadowMesh, P)
        .TORVO_RT_FIELD(C, m_fullTime, P)
        .TORVO_RT_FIELD(C, m_timeLeft, P)
        .TORVO_RT_FIELD(C, m_restartPending, P)
        .TORVO_RT_FIELD(C, m_running, P)
        .TORVO_RT_FIELD(C, m_initialized, P)
        .TORVO_RT_FIELD(C, m_armed, P)
        .TORVO_RT_FIELD(C, m_introRunning, P)
        .TORVO_RT_FIELD(C, m_headerStartY, P)
        .TORVO_RT_FIELD(C, m_headerEndY, P)
        .TORVO_RT_FIELD(C, m_headerStartHeight, P)
        .TORVO_RT_FIELD(C, m_headerEndHeight, P)
        .TORVO_RT_FIELD(C, m_textScale, P)
        .TORVO_RT_FIELD(C, m_introDuration, P)
        .TORVO_RT_FIELD(C, m_introElapsed, P)
        .constructor<&C::Ctor>()
        .TORVO_RT_METHOD(C, Awake)
        .TORVO_RT_METHOD(C, OnDestroy)
        .TORVO_RT_METHOD(C, Start)
        .TORVO_RT_METHOD(C, Update)
        .TORVO_RT_METHOD(C, get_IsBlinking)
        .TORVO_RT_METHOD(C, get_IsCounting)
        .TORVO_RT_METHOD(C, Show)
        .TORVO_RT_METHOD(C, UpdateBlink)
        .TORVO_RT_METHOD(C, set_FullTime)
        .TORVO_RT_METHOD(C, OnGameStateChanged);
}
