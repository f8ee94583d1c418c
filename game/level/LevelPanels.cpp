/*
 * Closing a panel acts on its timer and its game object, while a counter panel pairs two parallel
 * arrays by index and turns stored counts into text. CounterPanel caches no counts, so each
 * Refresh reads them again.
 */
#include "game/level/LevelPanels.h"

#include <string>

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/GameObject.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/level/CounterWidget.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

void ClosablePanel::Close()
{
    if (TE::Object::op_Implicit(m_timer))
        m_timer->set_enabled(false);
    get_gameObject()->SetActive(false);
}

void ClosablePanel::RegisterClass(rt::Image* image)
{
    using P = ClosablePanel;
    rt::ClassBuilder<P, GameBehaviour>(image, game::kGameNamespace, "ClosablePanel", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(P, m_timer, rt::FieldAttr::Public)
        .constructor<&P::Ctor>()
        .TORVO_RT_METHOD(P, Close);
}

void CounterPanel::Refresh()
{
    if (m_counters == nullptr || m_keys == nullptr)
        return;
    // The shortest of the constant and the two arrays ends the loop: with 4 counters and 3 keys,
    // indexes 0 to 2 are visited.
    for (int32_t i = 0; i < kCounterCount && i < m_counters->Length() && i < m_keys->Length(); ++i)
    {
        CounterWidget* counter = (*m_counters)[i];
        rt::String* key = (*m_keys)[i];
        // A gap leaves that slot's text as it was and the loop goes on, so later counters keep
        // their own keys.
        if (!TE::Object::op_Implicit(counter) || key == nullptr)
            continue;
        const int32_t count = GameProgress::GetInt(key, 0, GameProgress::kLocal, nullptr);
        counter->SetText(rt::StringNew(std::to_string(count).c_str()));
    }
}

void CounterPanel::RegisterClass(rt::Image* image)
{
    using P = CounterPanel;
    rt::ClassBuilder<P, GameBehaviour>(image, game::kGameNamespace, "CounterPanel", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(P, m_counters, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(P, m_keys, rt::FieldAttr::Public)
        .constructor<&P::Ctor>()
        .TORVO_RT_METHOD(P, Refresh);
}
