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
    m_entries = rt::NewObject<rt::List<SpriteAtlasData*>>();
    m_sprite = get_gameObject()->GetComponent<ScreenRelativeSprite>();
    m_initialised = true;
    if (table == nullptr || m_frameIds == nullptr)
        return;
    for (int32_t i = 0; i < m_frameIds->get_Count(); ++i)
    {
        rt::String* id = m_frameIds->get_Item(i);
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
    SpriteAtlasData* chosen = m_entries->get_Item(0);
    for (int32_t i = 0; i < m_entries->get_Count(); ++i)
        if (rt::StringEquals(m_entries->get_Item(i)->m_id, name))
        {
            chosen = m_entries->get_Item(i);
            break;
        }
    m_current = chosen;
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
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<S, TE::MonoBehaviour>(image, game::kGameNamespace, "SpriteFrameSelector",
                                           rt::TypeAttr::Public)
        .field("m_frameIds", &S::m_frameIds, P)
        .field("m_hold", &S::m_hold, P)
        .field("m_entries", &S::m_entries, H)
        .field("m_current", &S::m_current, H)
        .field("m_sprite", &S::m_sprite, H)
        .field("m_applied", &S::m_applied, H)
        .field("m_initialised", &S::m_initialised, H)
        .constructor<&S::Ctor>()
        .method<&S::Initialise>("Initialise")
        .method<&S::FindSprite>("FindSprite")
        .method<&S::get_Current>("get_Current")
        .method<&S::get_CurrentName>("get_CurrentName")
        .method<&S::set_Hold>("set_Hold")
        .method<&S::set_Applied>("set_Applied");
}
