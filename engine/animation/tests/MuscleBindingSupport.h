#pragma once
// Muscle clips made in code for the tests: the binding of a curve that animates humanoid or root-motion
// value `slot` of the animator, and one-second line curves over such slots.
#include "engine/animation/bindings/AnimationBinding.h"
#include "tools/muscleclip/MuscleClipBuilder.h"

#include <vector>

namespace animation_test
{
inline GenericBinding MuscleBinding(uint32_t slot)
{
    GenericBinding binding;
    binding.classID = kAnimatorClassID;
    binding.customType = kMuscleBindingType;
    binding.attribute = slot;
    return binding;
}
// A curve that runs from `from` at 0 s to `to` at 1 s on value slot `slot`.
struct SlotLine
{
    uint32_t slot;
    float from;
    float to;
};

inline void AddSlotLines(MuscleClipBuilder& builder, const std::vector<SlotLine>& lines)
{
    for (const SlotLine& line : lines)
    {
        const float slope = line.to - line.from;
        builder.AddStreamedCurve({{0.0f, line.from, slope, slope}, {1.0f, line.to, slope, slope}},
                                 MuscleBinding(line.slot));
    }
}
} // namespace animation_test
