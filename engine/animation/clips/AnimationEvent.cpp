#include "engine/animation/clips/AnimationEvent.h"

#include <algorithm>

void InsertAnimationEvent(std::vector<AnimationEvent>& events, const AnimationEvent& event)
{
    // A NaN on either side makes `<` false: such an event counts as not less.
    const auto at = std::lower_bound(events.begin(), events.end(), event.time,
                                     [](const AnimationEvent& e, float time) { return e.time < time; });
    events.insert(at, event);
}
