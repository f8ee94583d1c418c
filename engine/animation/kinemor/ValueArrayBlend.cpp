/*
 * Blends animation value arrays element by element, in place, under a weight and byte masks that
 * say which elements take part. A weighted average needs one ValueArrayAccumulate call per input
 * into a shared sum, weight and mask, then one ValueArrayCompleteWithDefaults, which fills up
 * missing weight and normalises the rotations. Layers go through ValueArrayLayerBlend one after
 * another, and as a layer can read what the previous one left in the output, their order matters.
 * ValueArraySubtractReference makes the differences that additive layers put back on a base. The
 * public functions run a loop or an unnamed-namespace helper over the slot types in turn.
 */
#include "engine/animation/kinemor/ValueArrayBlend.h"

#include "engine/animation/kinemor/QuaternionMath.h"

#include <algorithm>
#include <type_traits>

namespace kinemor
{
namespace
{
// The elements every array of a call holds; the arrays share one constant, so this guards only against a
// mismatched caller.
template <class... Slots> uint32_t CommonCount(const Slots&... slots)
{
    // The smallest count bounds the loops, so arrays of 8, 8 and 6 elements are walked up to index
    // 5. If one array is empty the result is 0 and the loops do nothing.
    return std::min({slots.count...});
}

template <class T>
void AccumulateSlot(OffsetArray<T>& out, OffsetArray<float>& weight, OffsetArray<uint8_t>& outMask,
                    const OffsetArray<T>& in, const OffsetArray<uint8_t>& inMask, float w, T zero,
                    float startWeight)
{
    const uint32_t n = CommonCount(out, weight, outMask, in, inMask);
    // Plain pointers: the stores through the arrays could otherwise alias their offset words, and each
    // element access would recompute its base.
    T* const o = out.begin();
    float* const ow = weight.begin();
    uint8_t* const om = outMask.begin();
    const T* const iv = in.begin();
    const uint8_t* const im = inMask.begin();
    for (uint32_t i = 0; i < n; ++i)
    {
        // A masked-out input adds no weight either, so elements of one array can end up with
        // different totals.
        if (!im[i])
            continue;
        // An unset output mask marks the first contribution, which starts value and weight afresh
        // whatever they held before. Clearing the mask is therefore enough to begin a new sum,
        // while elements that no input reaches keep their old contents.
        if (!om[i])
        {
            ow[i] = startWeight;
            o[i] = zero;
            om[i] = 1;
        }
        if constexpr (std::is_same_v<T, int32_t>)
        {
            // The strict comparison keeps the earlier input on a tie: weights 0.3, 0.5 and 0.5
            // pick the second input. With a start of -1 even an input of weight 0 is taken when it
            // comes first.
            if (ow[i] < w)
            {
                ow[i] = w;
                o[i] = iv[i];
            }
        }
        else if constexpr (std::is_same_v<T, float>)
        {
            ow[i] += w;
            o[i] += iv[i] * w;
        }
        else
        {
            ow[i] += w;
            o[i] = math::Add(o[i], math::Mul(iv[i], w));
        }
    }
}

// A quaternion and its negative are the same rotation, so inputs with opposite signs would cancel
// out in a plain sum. Each input is therefore turned to the side of the sum so far before it is
// added. The sum is not of unit length until ValueArrayCompleteWithDefaults normalises it.
void AccumulateQuaternions(OffsetArray<float4>& out, OffsetArray<float>& weight,
                           OffsetArray<uint8_t>& outMask, const OffsetArray<float4>& in,
                           const OffsetArray<uint8_t>& inMask, float w)
{
    const uint32_t n = CommonCount(out, weight, outMask, in, inMask);
    float4* const o = out.begin();
    float* const ow = weight.begin();
    uint8_t* const om = outMask.begin();
    const float4* const iv = in.begin();
    const uint8_t* const im = inMask.begin();
    for (uint32_t i = 0; i < n; ++i)
    {
        if (!im[i])
            continue;
        if (!om[i])
        {
            ow[i] = 0.0f;
            o[i] = {0.0f, 0.0f, 0.0f, 0.0f};
            om[i] = 1;
        }
        // The full weight counts even when the input goes in negated, since the flip changes how
        // the rotation is written and not its share.
        ow[i] += w;
        // On the first contribution the value is zero: the dot is -0 only when every input lane is negative.
        // The sign fix as a factor (-(a w) equals a (-w) exactly), so the loop has no data-dependent branch.
        const float4 weighted = math::Mul(iv[i], w);
        // With a sum of (0, 0, 0, 0.5) and an input of (0, 0, 0, -1) at w 0.5 the dot is -0.25, so
        // the factor is -0.5 and the sum becomes (0, 0, 0, 1) instead of zero. A dot of -0 also
        // flips the sign, which is harmless on a zero sum because the negated input is the same
        // rotation.
        const float factor = __builtin_signbit(math::Dot(weighted, o[i])) ? -w : w;
        o[i] = math::Add(o[i], math::Mul(iv[i], factor));
    }
}

// Adds the default in proportion to the weight an element lacks: a sum of 3 at weight 0.75 with a
// default of 4 becomes 3 + 4 * 0.25 = 4.
void CompleteVectors(OffsetArray<float4>& out, const OffsetArray<uint8_t>& mask,
                     const OffsetArray<float>& weight, const OffsetArray<float4>& defaults, bool quaternion)
{
    const uint32_t n = CommonCount(out, mask, weight, defaults);
    for (uint32_t i = 0; i < n; ++i)
    {
        // Elements that no input wrote do not receive the default here; they keep what the output
        // held. Totals above 1 are not scaled back.
        if (!mask[i] || weight[i] >= 1.0f)
            continue;
        const float4 fill = math::Mul(defaults[i], 1.0f - weight[i]);
        // A rotation's fill has to lie on the same side as the sum, or it would pull against it.
        out[i] = math::Add(out[i], quaternion ? math::SignFix(fill, out[i]) : fill);
    }
}

// The default of an element while no layer has written it, else the output so far.
template <class T>
T LayerBase(const OffsetArray<T>& defaults, const OffsetArray<T>& out, const OffsetArray<uint8_t>& untouched,
            uint32_t i)
{
    return untouched[i] ? defaults[i] : out[i];
}

// Walks the elements a layer writes: blend(base, layer value) becomes the output, and the element is no
// longer untouched. The base is the default while no layer has written the element.
template <class T, class Blend>
void LayerBlendSlot(const OffsetArray<T>& defaults, const OffsetArray<T>& layer,
                    const OffsetArray<uint8_t>& layerMask, OffsetArray<T>& out,
                    OffsetArray<uint8_t>& untouched, Blend&& blend)
{
    const uint32_t n = CommonCount(defaults, layer, layerMask, out, untouched);
    for (uint32_t i = 0; i < n; ++i)
    {
        if (!layerMask[i])
            continue;
        // The base must be read before the flag is cleared. Once it is cleared, the next layer
        // builds on this output and no longer on the default.
        out[i] = blend(LayerBase(defaults, out, untouched, i), layer[i]);
        untouched[i] = 0;
    }
}

// With base 2, layer value 6 and w 0.25 an override gives 2 + 4 * 0.25 = 3, while an additive
// layer gives 6 * 0.25 + 2 = 3.5.
void LayerBlendVectors(const OffsetArray<float4>& defaults, const OffsetArray<float4>& layer,
                       const OffsetArray<uint8_t>& layerMask, bool additive, OffsetArray<float4>& out,
                       OffsetArray<uint8_t>& untouched, float w)
{
    LayerBlendSlot(defaults, layer, layerMask, out, untouched,
                   [&](const float4& base, const float4& v)
                   {
                       if (additive)
                           return math::Add(math::Mul(v, w), base);
                       // From w 1 upwards the layer value is copied exactly, which avoids the
                       // rounding of base + (v - base) and keeps an override from overshooting.
                       // The additive branch has no such limit.
                       return w < 1.0f ? math::Add(base, math::Mul(math::Sub(v, base), w)) : v;
                   });
}

// An additive layer value is a rotation relative to the base and is multiplied on the right. That
// matches the conj(reference) * value form made by ValueArraySubtractReference; the other order
// would apply the rotation in a different frame.
void LayerBlendQuaternions(const OffsetArray<float4>& defaults, const OffsetArray<float4>& layer,
                           const OffsetArray<uint8_t>& layerMask, bool additive, OffsetArray<float4>& out,
                           OffsetArray<uint8_t>& untouched, float w)
{
    LayerBlendSlot(defaults, layer, layerMask, out, untouched,
                   [&](const float4& base, const float4& v)
                   {
                       if (additive)
                           return math::QuatMul(base, math::QuatScale(v, w));
                       // The layer value is first brought to the base's side so that the blend
                       // takes the shorter way round. Interpolating along the straight line
                       // shortens the quaternion, hence the normalisation.
                       if (w < 1.0f)
                           return math::Normalize(
                               math::Add(base, math::Mul(math::Sub(math::SignFix(v, base), base), w)));
                       return v; // a full override copies the rotation as it is, without normalising
                   });
}

void LayerBlendFloats(const OffsetArray<float>& defaults, const OffsetArray<float>& layer,
                      const OffsetArray<uint8_t>& layerMask, bool additive, OffsetArray<float>& out,
                      OffsetArray<uint8_t>& untouched, float w)
{
    LayerBlendSlot(defaults, layer, layerMask, out, untouched,
                   [&](float base, float v)
                   {
                       if (additive)
                           return v * w + base;
                       // An override at w 0 leaves the base value but still writes it, so an
                       // untouched element receives its default and loses its flag.
                       return w < 1.0f ? v * w + (1.0f - w) * base : v;
                   });
}

// Ints switch and never add, so no additive flag is taken. Even when the base wins the element is
// written, and from then on it counts as touched.
void LayerBlendInts(const OffsetArray<int32_t>& defaults, const OffsetArray<int32_t>& layer,
                    const OffsetArray<uint8_t>& layerMask, OffsetArray<int32_t>& out,
                    OffsetArray<uint8_t>& untouched, float w)
{
    // A layer at exactly one half does not override; the base is the default while the element is untouched.
    LayerBlendSlot(defaults, layer, layerMask, out, untouched,
                   [&](int32_t base, int32_t v) { return w > 0.5f ? v : base; });
}

// Works in place, so running it twice subtracts twice: 5 with a reference of 2 becomes 3, then 1.
void SubtractVectors(const OffsetArray<float4>& reference, OffsetArray<float4>& values,
                     const OffsetArray<uint8_t>& mask)
{
    const uint32_t n = CommonCount(reference, values, mask);
    for (uint32_t i = 0; i < n; ++i)
        if (mask[i])
            values[i] = math::Sub(values[i], reference[i]);
}

// With a 4, b 1 and t 0.5 an output of 2 becomes 3.5; where a equals b the output stays as it was.
void AddScaledVectors(const OffsetArray<float4>& a, const OffsetArray<float4>& b, OffsetArray<float4>& out,
                      const OffsetArray<uint8_t>& mask, float t)
{
    const uint32_t n = CommonCount(a, b, out, mask);
    for (uint32_t i = 0; i < n; ++i)
        if (mask[i])
            out[i] = math::Add(out[i], math::Mul(math::Sub(a[i], b[i]), t));
}
} // namespace

// Clear `outputMask` before the first input of a series, then pass the same output, weights and
// mask for every input.
void ValueArrayAccumulate(ValueArray* output, ValueArrayWeight* weights, ValueArrayMask* outputMask,
                          const ValueArray* input, const ValueArrayMask* inputMask, float w)
{
    AccumulateSlot(output->m_PositionValues, weights->m_PositionValues, outputMask->m_PositionValues,
                   input->m_PositionValues, inputMask->m_PositionValues, w, float4{0.0f, 0.0f, 0.0f, 0.0f},
                   0.0f);
    AccumulateQuaternions(output->m_QuaternionValues, weights->m_QuaternionValues,
                          outputMask->m_QuaternionValues, input->m_QuaternionValues,
                          inputMask->m_QuaternionValues, w);
    AccumulateSlot(output->m_ScaleValues, weights->m_ScaleValues, outputMask->m_ScaleValues,
                   input->m_ScaleValues, inputMask->m_ScaleValues, w, float4{0.0f, 0.0f, 0.0f, 0.0f}, 0.0f);
    AccumulateSlot(output->m_FloatValues, weights->m_FloatValues, outputMask->m_FloatValues,
                   input->m_FloatValues, inputMask->m_FloatValues, w, 0.0f, 0.0f);
    // Ints start below any weight, so that the first input wins unless a later one weighs strictly more.
    AccumulateSlot(output->m_IntValues, weights->m_IntValues, outputMask->m_IntValues, input->m_IntValues,
                   inputMask->m_IntValues, w, int32_t{0}, -1.0f);
}

// Call it once, after the last input. The weights are not raised to 1 afterwards, so a second call
// with defaults would add the fill again. Without defaults `weights` is not read.
void ValueArrayCompleteWithDefaults(ValueArray* output, const ValueArrayMask* outputMask,
                                    const ValueArrayWeight* weights, const ValueArray* defaults)
{
    if (defaults != nullptr)
    {
        CompleteVectors(output->m_PositionValues, outputMask->m_PositionValues, weights->m_PositionValues,
                        defaults->m_PositionValues, false);
        CompleteVectors(output->m_QuaternionValues, outputMask->m_QuaternionValues,
                        weights->m_QuaternionValues, defaults->m_QuaternionValues, true);
        CompleteVectors(output->m_ScaleValues, outputMask->m_ScaleValues, weights->m_ScaleValues,
                        defaults->m_ScaleValues, false);
        const uint32_t n = CommonCount(output->m_FloatValues, outputMask->m_FloatValues,
                                       weights->m_FloatValues, defaults->m_FloatValues);
        for (uint32_t i = 0; i < n; ++i)
            if (outputMask->m_FloatValues[i] && weights->m_FloatValues[i] < 1.0f)
                output->m_FloatValues[i] += (1.0f - weights->m_FloatValues[i]) * defaults->m_FloatValues[i];
    }
    // This has to follow the fill, which changes the length again. Without defaults a rotation of
    // total weight 0.5 still becomes a full unit rotation, whereas a position stays at its partial
    // sum.
    const uint32_t n = CommonCount(output->m_QuaternionValues, outputMask->m_QuaternionValues);
    for (uint32_t i = 0; i < n; ++i)
        if (outputMask->m_QuaternionValues[i])
            output->m_QuaternionValues[i] = math::Normalize(output->m_QuaternionValues[i]);
}

// Call it once per layer from the bottom up, with the same output and `untouched`. An entry of
// `untouched` that is already clear before the first layer makes that element blend onto whatever
// the output holds.
void ValueArrayLayerBlend(const ValueArray* defaults, const ValueArray* layer,
                          const ValueArrayMask* layerMask, bool additive, ValueArray* output,
                          ValueArrayMask* untouched, float w)
{
    LayerBlendVectors(defaults->m_PositionValues, layer->m_PositionValues, layerMask->m_PositionValues,
                      additive, output->m_PositionValues, untouched->m_PositionValues, w);
    LayerBlendQuaternions(defaults->m_QuaternionValues, layer->m_QuaternionValues,
                          layerMask->m_QuaternionValues, additive, output->m_QuaternionValues,
                          untouched->m_QuaternionValues, w);
    LayerBlendVectors(defaults->m_ScaleValues, layer->m_ScaleValues, layerMask->m_ScaleValues, additive,
                      output->m_ScaleValues, untouched->m_ScaleValues, w);
    LayerBlendFloats(defaults->m_FloatValues, layer->m_FloatValues, layerMask->m_FloatValues, additive,
                     output->m_FloatValues, untouched->m_FloatValues, w);
    LayerBlendInts(defaults->m_IntValues, layer->m_IntValues, layerMask->m_IntValues, output->m_IntValues,
                   untouched->m_IntValues, w);
}

// Undone by an additive layer of weight 1 over the same reference: 5 less a reference of 2 is 3,
// and 2 + 3 is 5 again. Ints keep their values.
void ValueArraySubtractReference(const ValueArray* reference, ValueArray* values, const ValueArrayMask* mask)
{
    SubtractVectors(reference->m_PositionValues, values->m_PositionValues, mask->m_PositionValues);
    const uint32_t nq =
        CommonCount(reference->m_QuaternionValues, values->m_QuaternionValues, mask->m_QuaternionValues);
    // The conjugate is the inverse only for a unit quaternion, so the reference rotations must be
    // normalised.
    for (uint32_t i = 0; i < nq; ++i)
        if (mask->m_QuaternionValues[i])
            values->m_QuaternionValues[i] = math::Normalize(math::QuatMul(
                math::QuatConj(reference->m_QuaternionValues[i]), values->m_QuaternionValues[i]));
    // Scales are subtracted, not divided.
    SubtractVectors(reference->m_ScaleValues, values->m_ScaleValues, mask->m_ScaleValues);
    const uint32_t nf = CommonCount(reference->m_FloatValues, values->m_FloatValues, mask->m_FloatValues);
    for (uint32_t i = 0; i < nf; ++i)
        if (mask->m_FloatValues[i])
            values->m_FloatValues[i] -= reference->m_FloatValues[i];
}

// t is not clamped, so values outside 0 to 1 extrapolate. Ints are left as they are.
void ValueArrayAddScaledDifference(const ValueArray* a, const ValueArray* b, ValueArray* output,
                                   const ValueArrayMask* mask, float t)
{
    AddScaledVectors(a->m_PositionValues, b->m_PositionValues, output->m_PositionValues,
                     mask->m_PositionValues, t);
    const uint32_t nq = CommonCount(a->m_QuaternionValues, b->m_QuaternionValues, output->m_QuaternionValues,
                                    mask->m_QuaternionValues);
    for (uint32_t i = 0; i < nq; ++i)
    {
        if (!mask->m_QuaternionValues[i])
            continue;
        // For unit quaternions b * d equals a, so d is the rotation from b to a. Multiplying on
        // the right applies the scaled part of it in the output's own frame.
        const float4 d = math::QuatMul(math::QuatConj(b->m_QuaternionValues[i]), a->m_QuaternionValues[i]);
        output->m_QuaternionValues[i] =
            math::Normalize(math::QuatMul(output->m_QuaternionValues[i], math::QuatScale(d, t)));
    }
    AddScaledVectors(a->m_ScaleValues, b->m_ScaleValues, output->m_ScaleValues, mask->m_ScaleValues, t);
    const uint32_t nf =
        CommonCount(a->m_FloatValues, b->m_FloatValues, output->m_FloatValues, mask->m_FloatValues);
    for (uint32_t i = 0; i < nf; ++i)
        if (mask->m_FloatValues[i])
            output->m_FloatValues[i] += (a->m_FloatValues[i] - b->m_FloatValues[i]) * t;
}
} // namespace kinemor
