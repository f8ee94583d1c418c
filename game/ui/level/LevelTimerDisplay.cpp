/*
 * Draws the level time and the next target time from the level controller. Awake finds the parts
 * by name and subscribes to state changes, Start takes the target times and hides the object in
 * untimed levels, and Update redraws while the state is the running one. The time text is
 * rewritten on every running update, while the target text changes only when the target does, with
 * m_shownTarget remembering the last one. Each text has a shadow that must receive the same
 * string.
 */
#include "game/ui/level/LevelTimerDisplay.h"

#include <algorithm>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/level/LevelManager.h"
#include "game/ui/ObjectChecks.h"
#include "game/ui/level/HudObjects.h"
#include "game/ui/level/HudTimeText.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace level_timer_display
{
using game::hud::FindBelow;
using game::hud::TextBelow;

TE::GameObject* ObjectBelow(TE::Transform* parent, const char* name)
{
    TE::Transform* found = FindBelow(parent, name);
    return found != nullptr ? found->get_gameObject() : nullptr;
}

// The colour goes to the material of the text's renderer, not to the text itself. A missing text
// or renderer is skipped.
void SetColor(TE::TextMesh* text, TE::Color color)
{
    if (!TE::Object::op_Implicit(text))
        return;
    if (auto* renderer = text->get_gameObject()->GetComponent<TE::Renderer>(); TE::Object::op_Implicit(renderer))
        renderer->get_material()->set_color(color);
}

void SetBoth(TE::TextMesh* a, TE::TextMesh* b, rt::String* text)
{
    for (TE::TextMesh* mesh : {a, b})
        if (TE::Object::op_Implicit(mesh))
            mesh->set_text(text);
}

// Gives null both for a controller of another type and for one that fails the engine's check, so
// callers need just a null test.
LevelManager* TimerLevel()
{
    auto* level = rt::As<LevelManager>(GameBehaviour::get_LevelController());
    return TE::Object::op_Implicit(level) ? level : nullptr;
}
} // namespace level_timer_display

using level_timer_display::TimerLevel;

void LevelTimerDisplay::Ctor()
{
    GameBehaviour::Ctor();
    m_tierColors = rt::NewArray<TE::Color>(kTierCount);
    // Zero means that no target has been shown yet. It differs from -1 and from any positive
    // target, so the first RefreshTarget does not return early.
    m_shownTarget = 0.0f;
}

void LevelTimerDisplay::Awake()
{
    rt::Frame frame;
    using namespace level_timer_display;
    // Subscribed here and removed in OnDestroy, so m_running follows the state for the object's
    // whole life and not just while it is enabled.
    EventManager::AddListener<GameStateChangedEvent>(
        EventManager::Handler<GameStateChangedEvent, &LevelTimerDisplay::OnGameStateChanged>(this));
    TE::Transform* self = get_transform();
    m_timerRoot = ObjectBelow(self, kTimerRootName);
    m_timerText = TextBelow(self, kTimerTextName);
    m_timerShadowText = TextBelow(self, kTimerShadowName);
    m_targetRoot = ObjectBelow(self, kTargetRootName);
    m_targetText = TextBelow(self, kTargetTextName);
    m_targetShadowText = TextBelow(self, kTargetShadowName);
    m_targetMarker = ObjectBelow(self, kTargetMarkerName);
    for (TE::Object* part : {static_cast<TE::Object*>(m_timerRoot), static_cast<TE::Object*>(m_timerText),
                             static_cast<TE::Object*>(m_timerShadowText), static_cast<TE::Object*>(m_targetRoot),
                             static_cast<TE::Object*>(m_targetText), static_cast<TE::Object*>(m_targetShadowText),
                             static_cast<TE::Object*>(m_targetMarker)})
        ObjectChecks::CheckAlive(part);
    // Only the text is made white; its shadow keeps its own colour.
    SetColor(m_timerText, TE::Color{1.0f, 1.0f, 1.0f, 1.0f});
}

void LevelTimerDisplay::Start()
{
    rt::Frame frame;
    LevelManager* level = TimerLevel();
    // The times must be stored before RefreshTarget, which reads them from this field. A null list
    // counts as having no targets.
    m_timeLimits = level != nullptr ? level->get_TargetTimes() : nullptr;
    RefreshTarget();
    // A level without a time limit is not timed: its timer stays hidden.
    if (level == nullptr || !level->get_IsTimedLevel())
        get_gameObject()->SetActive(false);
}

void LevelTimerDisplay::OnDestroy()
{
    EventManager::RemoveListener<GameStateChangedEvent>(
        EventManager::Handler<GameStateChangedEvent, &LevelTimerDisplay::OnGameStateChanged>(this));
}

void LevelTimerDisplay::Update()
{
    if (!m_running)
        return;
    rt::Frame frame;
    RefreshTime();
    RefreshTarget();
}

void LevelTimerDisplay::OnGameStateChanged(GameStateChangedEvent event)
{
    // State 6 alone lets Update work. In any other state the texts keep their last values.
    m_running = event.state == 6;
}

void LevelTimerDisplay::RefreshTime()
{
    LevelManager* level = TimerLevel();
    if (level == nullptr)
        return;
    level_timer_display::SetBoth(m_timerText, m_timerShadowText, FormatTime(level->get_TimerValue()));
}

void LevelTimerDisplay::RefreshTarget()
{
    rt::Frame frame;
    LevelManager* level = TimerLevel();
    const float t = level != nullptr ? level->get_TimerValue() : 0.0f;
    const int32_t count = m_timeLimits != nullptr ? m_timeLimits->get_Count() : 0;
    // These values stand when no target is within reach: -1 is no real time, and tier 2 picks the
    // last colour.
    float target = -1.0f;
    int32_t tier = 2;
    // The limits are inclusive and the first is tried first, so they must run from shortest to
    // longest. With limits 20 and 35, a time of 20 gives target 20 and tier 0, 20.5 gives 35 and
    // tier 1, and 36 gives -1 and tier 2. Entries after the second are not read.
    if (count > 0 && t <= m_timeLimits->get_Item(0))
    {
        target = m_timeLimits->get_Item(0);
        tier = 0;
    }
    else if (count > 1 && t <= m_timeLimits->get_Item(1))
    {
        target = m_timeLimits->get_Item(1);
        tier = 1;
    }
    // An exact comparison is enough, because target is either -1 or an unchanged copy of a list
    // entry.
    if (target == m_shownTarget)
        return;
    m_shownTarget = target;
    if (m_tierColors != nullptr && tier < m_tierColors->Length())
        level_timer_display::SetColor(m_targetText, (*m_tierColors)[tier]);
    // The cap leaves -1 as it is, so a missed target still gets the empty text. A target of 4000
    // becomes 3599.99, which a float holds as about 3599.98999, so it shows as "59:59:98".
    const float d = std::min(target, kLongestTarget);
    rt::String* text = rt::StringEmpty();
    if (d >= 0.0f)
        text = rt::StringNew(game::hud::LevelTimerText(d).c_str());
    else if (TE::Object::op_Implicit(m_targetMarker) && m_targetMarker->get_activeSelf())
        m_targetMarker->SetActive(false);
    level_timer_display::SetBoth(m_targetText, m_targetShadowText, text);
}

rt::String* LevelTimerDisplay::FormatTime(float seconds)
{
    return rt::StringNew(game::hud::LevelTimerText(seconds).c_str());
}

void LevelTimerDisplay::RegisterClass(rt::Image* image)
{
    using D = LevelTimerDisplay;
    constexpr uint32_t P = rt::FieldAttr::Private;
    rt::ClassBuilder<D, GameBehaviour>(image, game::kGameNamespace, "LevelTimerDisplay",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(D, m_tierColors, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(D, m_timerRoot, P)
        .TORVO_RT_FIELD(D, m_timerText, P)
        .TORVO_RT_FIELD(D, m_timerShadowText, P)
        .TORVO_RT_FIELD(D, m_targetRoot, P)
        .TORVO_RT_FIELD(D, m_targetText, P)
        .TORVO_RT_FIELD(D, m_targetShadowText, P)
        .TORVO_RT_FIELD(D, m_running, P)
        .TORVO_RT_FIELD(D, m_timeLimits, P)
        .TORVO_RT_FIELD(D, m_shownTarget, P)
        .TORVO_RT_FIELD(D, m_targetMarker, P)
        .constructor<&D::Ctor>()
        .TORVO_RT_METHOD(D, Awake)
        .TORVO_RT_METHOD(D, Start)
        .TORVO_RT_METHOD(D, OnDestroy)
        .TORVO_RT_METHOD(D, Update)
        .TORVO_RT_METHOD(D, OnGameStateChanged)
        .TORVO_RT_METHOD(D, RefreshTime)
        .TORVO_RT_METHOD(D, RefreshTarget)
        .TORVO_RT_METHOD(D, FormatTime, rt::MethodAttr::Public | rt::MethodAttr::Static);
}
