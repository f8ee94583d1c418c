/*
 * Looks up level records by key in a collection that Ctor creates, so Ctor must have run before a
 * lookup.
 */
#include "game/ui/SetBProvider.h"

#include "game/core/GameConstants.h"
#include "game/flow/FlowConstants.h"
#include "platform/runtime/ClassBuilder.h"

void SetBProvider::Ctor()
{
    m_records = rt::NewObject<LevelSetCollection>();
}

LevelSetRecord* SetBProvider::FindRecord(rt::String* key)
{
    return m_records->FindRecord(key);
}

rt::String* SetBProvider::GetLevelName(rt::String* key)
{
    LevelSetRecord* record = FindRecord(key);
    // A key without a record gives the fixed unknown-level text, so a caller has something to show
    // and needs no null test of the record itself.
    return record != nullptr ? record->m_levelName : rt::StringNew(game::kUnknownSetBLevel);
}

void SetBProvider::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<SetBProvider>(image, game::kGameNamespace, "SetBProvider", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(SetBProvider, m_records, rt::FieldAttr::Public)
        .constructor<&SetBProvider::Ctor>()
        .TORVO_RT_METHOD(SetBProvider, FindRecord)
        .TORVO_RT_METHOD(SetBProvider, GetLevelName);
}
