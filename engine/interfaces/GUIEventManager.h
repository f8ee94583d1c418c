#pragma once
// The queue of input events (native event records) between the platform layer, which queues the
// events it makes from pointer and key input, the player loop, which empties it once per frame, and
// the immediate-mode GUI, which processes them.
#include <cstdint>
#include <cstddef>
#include <deque>

#include "engine/interfaces/NativeEvent.h"

class GUIEventManager
{
public:
    // Events of type 11 (ignore) and 16 (mouse enter window) are dropped; any other is copied in.
    void QueueEvent(const NativeEvent& event);
    // Copies the front event out and removes it; false when the queue is empty.
    bool GetNextEvent(NativeEvent& event);
    void Clear() { m_Events.clear(); }
    int32_t GetEventCount() const { return (int32_t)m_Events.size(); }
    // The caller keeps `index` below the count.
    const NativeEvent& GetEventAt(int32_t index) const { return m_Events[(size_t)index]; }
    void RemoveEventAt(int32_t index) { m_Events.erase(m_Events.begin() + index); }
    // Searching from the back, the last queued event of `displayIndex`, or null.
    const NativeEvent* FindLastEventWithIndex(int32_t displayIndex) const;

private:
    std::deque<NativeEvent> m_Events;
};

// The process-wide queue (created when the static callback list runs at start-up).
GUIEventManager& GetGUIEventManager();
