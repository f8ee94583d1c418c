/*
 * Keeps the latest count apart from the count on display. Refresh updates the first, and the
 * second with the label text just for an immediate call.
 */
#include "game/ui/CounterLabelBase.h"

#include <string>

#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

void CounterLabelBase::Ctor()
{
    GameBehaviour::Ctor();
    m_label = nullptr;
    m_shownCount = 0;
    m_count = 0;
    m_refreshTime = 0.0f;
}

void CounterLabelBase::Refresh(bool immediate)
{
    // Leaves the old count and time untouched when the label or the store is not there yet.
    if (!TE::Object::op_Implicit(m_label) || !GameProgress::get_IsCloudStoreReady())
        return;
    m_count = GetCount();
    m_refreshTime = TE::Time::get_realtimeSinceStartup();
    // Here the two counts may differ: with 5 shown and a new count of 8, m_shownCount stays 5 and
    // the text is unchanged.
    if (!immediate)
        return;
    m_shownCount = m_count;
    m_label->set_text(rt::StringNew(std::to_string(m_shownCount).c_str()));
}

void CounterLabelBase::RegisterClass(rt::Image* image)
{
    using C = CounterLabelBase;
    constexpr uint32_t P = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<C, GameBehaviour>(image, game::kGameNamespace, "CounterLabelBase", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(C, m_label, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(C, m_shownCount, P)
        .TORVO_RT_FIELD(C, m_count, P)
        .TORVO_RT_FIELD(C, m_refreshTime, P)
        .constructor<&C::Ctor>()
        .method<&C::GetCountBody>("GetCount", rt::MethodAttr::Public | rt::MethodAttr::Virtual)
        .TORVO_RT_METHOD(C, Refresh);
}
