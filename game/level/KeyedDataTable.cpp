#include "game/level/KeyedDataTable.h"

#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

void KeyedDataTable::Ctor()
{
    GameBehaviour::Ctor();
    m_entries = rt::NewObject<rt::Dictionary<rt::String*, bool>>();
}

bool KeyedDataTable::GetOrDefault(rt::String* key)
{
    bool flag = false;
    return key != nullptr && m_entries->TryGetValue(key, &flag) && flag;
}

void KeyedDataTable::Set(rt::String* key, bool flag)
{
    m_entries->set_Item(key, flag);
}

void KeyedDataTable::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<KeyedDataTable, GameBehaviour>(image, game::kGameNamespace, "KeyedDataTable",
                                                    rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .field("m_entries", &KeyedDataTable::m_entries, rt::FieldAttr::Public)
        .constructor<&KeyedDataTable::Ctor>()
        .method<&KeyedDataTable::GetOrDefault>("GetOrDefault")
        .method<&KeyedDataTable::Set>("Set");
}
