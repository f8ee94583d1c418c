/*
 * Keeps a list of goal entries whose reached flags can be set together and counted, and registers
 * the entry and marker classes with their methods for lookup by name.
 */
#include "game/level/camera/GoalMarker.h"

#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

void GoalMarker::Ctor()
{
    GameBehaviour::Ctor();
    // The list starts empty, not null, so entries can be added right after construction.
    m_entries = rt::NewObject<rt::List<GoalMarkerEntry*>>();
}

void GoalMarker::MarkAllReached()
{
    // A missing list ends the loop at once. Flags already set stay set, so a repeated call changes
    // nothing.
    for (int32_t i = 0; m_entries != nullptr && i < m_entries->get_Count(); ++i)
        if (GoalMarkerEntry* entry = m_entries->get_Item(i); entry != nullptr)
            entry->m_reached = true;
}

int32_t GoalMarker::CountReached()
{
    int32_t reached = 0;
    // Null entries are not counted: of three entries, one null and one reached, the answer is 1.
    for (int32_t i = 0; m_entries != nullptr && i < m_entries->get_Count(); ++i)
        if (GoalMarkerEntry* entry = m_entries->get_Item(i); entry != nullptr && entry->m_reached)
            ++reached;
    return reached;
}

void GoalMarkerEntry::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<GoalMarkerEntry>(image, game::kGameNamespace, "GoalMarkerEntry",
                                      rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(GoalMarkerEntry, m_reached, rt::FieldAttr::Public)
        .constructor<&GoalMarkerEntry::Ctor>();
}

void GoalMarker::RegisterClass(rt::Image* image)
{
    // The entry class goes first because m_entries below is a list of it.
    GoalMarkerEntry::RegisterClass(image);
    rt::ClassBuilder<GoalMarker, GameBehaviour>(image, game::kGameNamespace, "GoalMarker",
                                                rt::TypeAttr::Public)
        .TORVO_RT_FIELD(GoalMarker, m_entries, rt::FieldAttr::Public)
        .constructor<&GoalMarker::Ctor>()
        .TORVO_RT_METHOD(GoalMarker, get_Entries)
        .TORVO_RT_METHOD(GoalMarker, MarkAllReached)
        .TORVO_RT_METHOD(GoalMarker, CountReached);
}
