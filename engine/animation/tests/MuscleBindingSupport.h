#pragma once
// The binding of a curve that animates humanoid or root-motion value `slot` of the animator.
#include "engine/animation/bindings/AnimationBinding.h"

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
} // namespace animation_test
