/*
 * Keeps native input events in a first-in, first-out queue owned by one shared manager. Events are
 * appended at the back and consumed from the front, while the per-display search only peeks.
 */
#include "engine/interfaces/GUIEventManager.h"

#include "engine/core/utilities/RegisteredStatic.h"

namespace
{
RegisteredStatic<GUIEventManager> s_GUIEventManager(kMemInput, 16, "GUIEventManager", "Input",
                                                    kRegisteredStaticCreateAtStartup, 0);
} // namespace

void GUIEventManager::QueueEvent(const NativeEvent& event)
{
    if (event.type == kNativeEventIgnore || event.type == kNativeEventMouseEnterWindow)
        return;
    m_Events.push_back(event);
}

bool GUIEventManager::GetNextEvent(NativeEvent& event)
{
    if (m_Events.empty())
        return false;
    event = m_Events.front();
    m_Events.pop_front();
    return true;
}

const NativeEvent* GUIEventManager::FindLastEventWithIndex(int32_t displayIndex) const
{
    // Walks from newest to oldest. The returned pointer refers to the queued element itself, so it
    // dangles once that event is popped.
    for (auto it = m_Events.rbegin(); it != m_Events.rend(); ++it)
        if (it->displayIndex == displayIndex)
            return &*it;
    return nullptr;
}

GUIEventManager& GetGUIEventManager()
{
    return *s_GUIEventManager.Get();
}
