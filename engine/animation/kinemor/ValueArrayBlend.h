#pragma once
// The combinations of value arrays that the animation playables make: the mixer's weighted average
// (accumulate, then complete with defaults), the layer mixer's override and additive layers, and a clip's
// additive differences and loop correction. Each is one pass over the five blendable slots (position,
// quaternion, scale, float, int); booleans and triggers are never blended. All arrays of one call come from
// one `ValueArrayConstant`.
#include "engine/animation/kinemor/ValueArray.h"

namespace kinemor
{
// Adds `input` (where `inputMask` is set) into the running weighted sum `output` with weight `w`; the first
// contribution to an element zeroes it and sets its `outputMask` entry. Ints take the input of the strictly
// largest weight.
void ValueArrayAccumulate(ValueArray* output, ValueArrayWeight* weights, ValueArrayMask* outputMask,
                          const ValueArray* input, const ValueArrayMask* inputMask, float w);
// Finishes a weighted sum: with `defaults`, elements whose weight is below 1 are filled up with the default
// by the missing weight (ints are not); then every masked quaternion is normalised.
void ValueArrayCompleteWithDefaults(ValueArray* output, const ValueArrayMask* outputMask,
                                    const ValueArrayWeight* weights, const ValueArray* defaults);
// Applies one layer over `output` as an override or additive layer of weight `w`. An element still set in
// `untouched` blends against the default instead of the output; every element the layer writes is cleared
// from `untouched`.
void ValueArrayLayerBlend(const ValueArray* defaults, const ValueArray* layer,
                          const ValueArrayMask* layerMask, bool additive, ValueArray* output,
                          ValueArrayMask* untouched, float w);
// Masked values become their differences from `reference` (quaternions conj(reference) * value).
void ValueArraySubtractReference(const ValueArray* reference, ValueArray* values, const ValueArrayMask* mask);
// output += t(a - b) in the sense of each type (quaternions output * scale(conj(b) * a, t)).
void ValueArrayAddScaledDifference(const ValueArray* a, const ValueArray* b, ValueArray* output,
                                   const ValueArrayMask* mask, float t);
} // namespace kinemor
