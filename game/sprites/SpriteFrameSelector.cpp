/*
 * Turns the listed atlas ids into atlas entries once, then answers selections by name from that
 * resolved list. The first FindSprite call runs Initialise itself if nobody has done so. Each
 * selection that finds an entry is stored in m_current before the hold flag is looked at, so
 * get_Current and get_CurrentName also reflect choices made while held.
 */
#include "game/sprites/SpriteFrameSelector.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Logging.h"
#include "game/core/GameConstants.h"
#include "game/services/SharedLookupTable.h"
#include "game/sprites/ScreenRelativeSprite.h"
#include "game/sprites/SpriteAtlasData.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Text.h"

namespace TE = TorvoEngine;

void SpriteFrameSelector::Ctor()
{
    MonoBehaviour::Ctor();
    m_frameIds = rt::NewObject<rt::List<rt::String*>>();
}

void SpriteFrameSelector::Initialise(SharedLookupTable* table)
{
    // The list must exist before the early return below, because FindSprite reads its count even
    // when there was no table. The initialised flag is set on that path too, so FindSprite does
    // not resolve again.
    m_entries = rt::NewObject<rt::List<SpriteAtlasData*>>();
    m_sprite = get_gameObject()->GetComponent<ScreenRelativeSprite>();
    m_initialised = true;
    if (table == nullptr || m_frameIds == nullptr)
        return;
    for (int32_t i = 0; i < m_frameIds->get_Count(); ++i)
    {
        rt::String* id = m_frameIds->get_Item(i);
        // Left-out ids shift the later entries down: with ids a, b, c and b unknown, m_entries
        // holds a, c.
        if (SpriteAtlasData* entry = id != nullptr ? table->TryGet(id) : nullptr; entry != nullptr)
            m_entries->Add(entry);
        else
            TE::Debug::LogWarning(rt::StringConcat(rt::StringNew("The atlas has no frame "),
                                                   id != nullptr ? id : rt::StringNew("(none)")));
    }
}

SpriteAtlasData* SpriteFrameSelector::FindSprite(rt::String* name)
{
    if (!m_initialised)
        Initialise(SharedLookupTable::get_Instance());
    if (m_entries->get_Count() == 0)
        return nullptr;
    // With entries idle and run, asking for jump selects idle, and the callback is told idle.
    SpriteAtlasData* chosen = m_entries->get_Item(0);
    for (int32_t i = 0; i < m_entries->get_Count(); ++i)
        if (rt::StringEquals(m_entries->get_Item(i)->m_id, name))
        {
            chosen = m_entries->get_Item(i);
            break;
        }
    m_current = chosen;
    // set_Hold just stores the flag, so a frame chosen while held stays unshown after release
    // until FindSprite runs again.
    if (!m_hold)
    {
        if (TE::Object::op_Implicit(m_sprite))
            m_sprite->SetSprite(chosen, false);
        if (m_applied != nullptr)
            m_applied->Invoke(chosen->m_id);
    }
    return chosen;
}

rt::String* SpriteFrameSelector::get_CurrentName()
{
    return m_current != nullptr ? m_current->m_id : nullptr;
}

void SpriteFrameSelector::RegisterClass(rt::Image* image)
{
    using S = SpriteFrameSelector;
    rt::RegisterDelegate<SpriteFrameApplied>(image, game::kGameNamespace, "SpriteFrameApplied");
    constexpr uint32_t P = rt::FieldAttr::Public;
    // The resolved state is not serialised, so a loaded selector starts unresolved.
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<S, TE::MonoBehaviour>(image, game::kGameNamespace, "SpriteFrameSelector",
                                           rt::TypeAttr::Public)
        .TORVO_RT_FIELD(S, m_frameIds, P)
        .TORVO_RT_FIELD(S, m_hold, P)
        .TORVO_RT_FIELD(S, m_entries, H)
        .TORVO_RT_FIELD(S, m_current, H)
        .TORVO_RT_FIELD(S, m_sprite, H)
        .TORVO_RT_FIELD(S, m_applied, H)
        .TORVO_RT_FIELD(S, m_initialised, H)
        .constructor<&S::Ctor>()
        .TORVO_RT_METHOD(S, Initialise)
        .TORVO_RT_METHOD(S, FindSprite)
        .TORVO_RT_METHOD(S, get_Current)
        .TORVO_RT_METHOD(S, get_CurrentName)
        .TORVO_RT_METHOD(S, set_Hold)
        .TORVO_RT_METHOD(S, set_Applied);
}
