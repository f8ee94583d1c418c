#pragma once
// Fingers on the screen for tests above the engine, fed through the engine's touch interface the way the
// shell's touch table publishes them: a finger that begins takes the lowest free slot (its finger id), a
// finger not touched in a frame is stationary with no delta, and one lifted or cancelled is published in
// that phase once, then leaves. Positions are screen pixels, origin at the bottom left.
#include <cstdint>

#include "engine/player/bindings/TouchInput.h"
#include "engine/scripting/api/input/Input.h"

namespace bindtest
{
class TouchFeed
{
public:
    // Finger `finger` (a key of the test's choosing) at (x, y) in `phase` this frame.
    void Touch(int32_t finger, float x, float y, TorvoEngine::TouchPhase phase)
    {
        Slot* slot = Find(finger);
        if (slot == nullptr)
        {
            for (int32_t i = 0; i < kTouchSlotCount && slot == nullptr; ++i)
                if (!m_slots[i].down)
                {
                    slot = &m_slots[i];
                    *slot = Slot();
                    slot->down = true;
                    slot->finger = finger;
                    slot->record.fingerId = i;
                    slot->record.position[0] = x;
                    slot->record.position[1] = y;
                }
            if (slot == nullptr)
                return;
        }
        // Moves within one frame add up.
        TouchRecord& r = slot->record;
        if (!slot->touched)
            r.deltaPosition[0] = r.deltaPosition[1] = 0;
        r.deltaPosition[0] += x - r.position[0];
        r.deltaPosition[1] += y - r.position[1];
        r.position[0] = r.rawPosition[0] = x;
        r.position[1] = r.rawPosition[1] = y;
        r.phase = static_cast<int32_t>(phase);
        r.tapCount = 1;
        r.radius = 20;
        r.radiusTolerance = 5;
        slot->touched = true;
    }

    // The frame's touches to the engine (which emulates the mouse from them).
    void Publish()
    {
        TouchRecord published[kTouchSlotCount];
        int32_t count = 0;
        for (Slot& s : m_slots)
        {
            if (!s.down)
                continue;
            if (!s.touched)
            {
                s.record.phase = static_cast<int32_t>(TorvoEngine::TouchPhase::Stationary);
                s.record.deltaPosition[0] = s.record.deltaPosition[1] = 0;
            }
            s.touched = false;
            published[count++] = s.record;
            if (s.record.phase == static_cast<int32_t>(TorvoEngine::TouchPhase::Ended) ||
                s.record.phase == static_cast<int32_t>(TorvoEngine::TouchPhase::Canceled))
                s.down = false;
        }
        PublishTouchFrame(published, count);
    }

    // Every finger gone and nothing published.
    void Clear()
    {
        for (Slot& s : m_slots)
            s = Slot();
        ClearPublishedTouches();
    }

private:
    struct Slot
    {
        bool down = false;
        bool touched = false;
        int32_t finger = 0;
        TouchRecord record;
    };
    Slot* Find(int32_t finger)
    {
        for (Slot& s : m_slots)
            if (s.down && s.finger == finger)
                return &s;
        return nullptr;
    }
    Slot m_slots[kTouchSlotCount];
};
} // namespace bindtest
