/*
 * Collects curves with their bindings and lays them out as one relocatable muscle clip. The Add
 * methods fill three lists, and Build turns these into streamed words, a dense sample table and
 * constants, then records the slot and the end values of each curve. BuildInto runs Build twice,
 * first through DryRunSize to learn the size and then into the clip's own allocator, and adds the
 * bindings afterwards. Curve numbers run through the streamed, dense and constant lists in that
 * order, and the bindings must follow the same order.
 */
#include "tools/muscleclip/MuscleClipBuilder.h"

#include "tools/muscleclip/BlobBuilding.h"

#include "engine/animation/bindings/AnimationSetBindings.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <new>

namespace
{
using blob_building::CountingAllocator;
using blob_building::PlaceArray;

uint32_t Bits(float value)
{
    uint32_t word;
    std::memcpy(&word, &value, 4);
    return word;
}

} // namespace

void MuscleClipBuilder::AddStreamedCurve(const std::vector<HermiteKey>& keys, const GenericBinding& binding)
{
    // The place in this list becomes the curve index in the streamed words, so the order of adding
    // matters.
    m_Streamed.push_back({keys, binding});
}

void MuscleClipBuilder::AddDenseCurve(const std::vector<float>& samples, const GenericBinding& binding)
{
    m_Dense.push_back({samples, binding});
}

void MuscleClipBuilder::AddConstantCurve(float value, const GenericBinding& binding)
{
    m_Constants.push_back({value, binding});
}

void MuscleClipBuilder::SetDenseTiming(float sampleRate, float beginTime)
{
    m_SampleRate = sampleRate;
    m_BeginTime = beginTime;
}

void MuscleClipBuilder::SetTiming(float startTime, float stopTime, bool loopTime)
{
    m_StartTime = startTime;
    m_StopTime = stopTime;
    m_LoopTime = loopTime;
}

uint32_t MuscleClipBuilder::CurveCount() const
{
    // Counts single curves, not bindings: a channel of three curves counts as 3.
    return static_cast<uint32_t>(m_Streamed.size() + m_Dense.size() + m_Constants.size());
}

// Each key starts the segment up to the curve's next key: the Hermite cubic of the two keys in the time
// since the key. The last key of a curve starts a constant segment.
std::vector<uint32_t> MuscleClipBuilder::StreamedWords() const
{
    // The map sorts the frames by time and joins keys whose times are exactly equal. Within a
    // frame the keys stand in curve order, because the outer loop goes through the curves in turn.
    std::map<float, std::vector<std::pair<uint32_t, kinemor::StreamedKey>>> frames;
    for (size_t c = 0; c < m_Streamed.size(); ++c)
    {
        const std::vector<HermiteKey>& keys = m_Streamed[c].keys;
        for (size_t i = 0; i < keys.size(); ++i)
        {
            kinemor::StreamedKey key;
            key.curveIndex = static_cast<uint32_t>(c);
            const HermiteKey& k0 = keys[i];
            if (i + 1 < keys.size())
            {
                const HermiteKey& k1 = keys[i + 1];
                // Times must strictly increase within a curve, as dt is a divisor below.
                const float dt = k1.time - k0.time;
                const float m0 = k0.outSlope * dt, m1 = k1.inSlope * dt;
                // Coefficients run from the cubic term down to the constant, for t counted from
                // k0. Keys of value 0 at time 0 and 4 at time 2 with flat slopes give -1, 3, 0, 0;
                // at t = 2 that is -8 + 12 = 4, the next key's value.
                key.coefficients[0] = (2 * k0.value + m0 - 2 * k1.value + m1) / (dt * dt * dt);
                key.coefficients[1] = (-3 * k0.value - 2 * m0 + 3 * k1.value - m1) / (dt * dt);
                key.coefficients[2] = k0.outSlope;
            }
            else
                key.coefficients[0] = key.coefficients[1] = key.coefficients[2] = 0.0f;
            key.coefficients[3] = k0.value;
            frames[k0.time].push_back({key.curveIndex, key});
        }
    }
    std::vector<uint32_t> words;
    // A frame is its time, its key count and then, for each key, the curve index and the
    // coefficients. Floats are stored as their bits, so that all fit one array of words.
    for (const auto& [time, keys] : frames)
    {
        words.push_back(Bits(time));
        words.push_back(static_cast<uint32_t>(keys.size()));
        for (const auto& [curve, key] : keys)
        {
            words.push_back(curve);
            for (float coefficient : key.coefficients)
                words.push_back(Bits(coefficient));
        }
    }
    return words;
}

// The sequence of allocations decides the padding and so the size that DryRunSize reports; keep it
// the same as the reader's. On failure it returns null and leaves the blocks already taken with
// the allocator.
ClipMuscleConstant* MuscleClipBuilder::Build(kinemor::memory::Allocator& allocator) const
{
    // The order of a reader: the constant, its curves, their three parts, the binding, the per-curve arrays.
    void* memory = allocator.Allocate(sizeof(ClipMuscleConstant), 16);
    if (memory == nullptr)
        return nullptr;
    ClipMuscleConstant* muscle = new (memory) ClipMuscleConstant();
    kinemor::Clip* clip = kinemor::AllocateBlobElements<kinemor::Clip>(&allocator, 1, 8);
    if (clip == nullptr)
        return nullptr;
    muscle->m_Clip.Set(clip);
    muscle->m_StartTime = m_StartTime;
    muscle->m_StopTime = m_StopTime;
    muscle->m_LoopTime = m_LoopTime;

    // Once an array fails, placed stays false and the later arrays are skipped; the test after the
    // binding allocation turns that into null.
    bool placed = PlaceArray(clip->m_StreamedClip.data, allocator, StreamedWords());
    clip->m_StreamedClip.curveCount = static_cast<uint32_t>(m_Streamed.size());
    size_t frames = 0;
    // The longest curve sets the frame count, and shorter ones are filled up with zeros.
    for (const Dense& dense : m_Dense)
        frames = std::max(frames, dense.samples.size());
    std::vector<float> samples(frames * m_Dense.size(), 0.0f);
    // Samples are stored frame by frame, all curves of a frame together: with two curves, frame 3
    // of curve 1 is at 3 * 2 + 1 = 7.
    for (size_t c = 0; c < m_Dense.size(); ++c)
        for (size_t f = 0; f < m_Dense[c].samples.size(); ++f)
            samples[f * m_Dense.size() + c] = m_Dense[c].samples[f];
    clip->m_DenseClip.m_FrameCount = static_cast<int32_t>(m_Dense.empty() ? 0 : frames);
    clip->m_DenseClip.m_CurveCount = static_cast<uint32_t>(m_Dense.size());
    clip->m_DenseClip.m_SampleRate = m_SampleRate;
    clip->m_DenseClip.m_BeginTime = m_BeginTime;
    placed = placed && PlaceArray(clip->m_DenseClip.m_SampleArray, allocator, samples);
    std::vector<float> constants;
    for (const Constant& constant : m_Constants)
        constants.push_back(constant.value);
    placed = placed && PlaceArray(clip->m_ConstantClip.data, allocator, constants);
    kinemor::ValueArrayConstant* binding =
        kinemor::AllocateBlobElements<kinemor::ValueArrayConstant>(&allocator, 1, 8);
    if (!placed || binding == nullptr)
        return nullptr;
    clip->m_Binding.Set(binding);

    // Each curve's humanoid slot, when an animator value names one, and its start and stop values.
    std::vector<ValueDelta> deltas;
    uint32_t index = 0;
    // index counts across all three lists, so the loops below must keep their order: after two
    // streamed curves and one dense curve, the first constant is number 3. The attribute is itself
    // the slot, hence the range test; if two curves name one slot, the later wins.
    auto note = [&](const GenericBinding& b, float start, float stop)
    {
        if (b.classID == kAnimatorClassID && b.customType == 8 && b.attribute < uint32_t(kMuscleValueCount))
            muscle->m_IndexArray[b.attribute] = static_cast<int32_t>(index);
        deltas.push_back({start, stop});
        ++index;
    };
    for (const Streamed& s : m_Streamed)
        note(s.binding, s.keys.empty() ? 0.0f : s.keys.front().value,
             s.keys.empty() ? 0.0f : s.keys.back().value);
    for (const Dense& d : m_Dense)
        note(d.binding, d.samples.empty() ? 0.0f : d.samples.front(),
             d.samples.empty() ? 0.0f : d.samples.back());
    for (const Constant& c : m_Constants)
        note(c.binding, c.value, c.value);
    if (!PlaceArray(muscle->m_ValueArrayDelta, allocator, deltas))
        return nullptr;
    return muscle;
}

// Runs the real Build and keeps only the count; the built blob goes away with the counting
// allocator. Needed allows for the worst padding: 8 bytes aligned to 8 after 20 used ask for 35,
// although they end at 32.
uint32_t MuscleClipBuilder::DryRunSize() const
{
    CountingAllocator counting;
    Build(counting);
    return static_cast<uint32_t>(counting.Needed());
}

namespace
{
// Scripts are compared by instance ID, the rest field by field.
bool SameBinding(const GenericBinding& a, const GenericBinding& b)
{
    return a.path == b.path && a.attribute == b.attribute && a.classID == b.classID &&
           a.customType == b.customType && a.isPPtrCurve == b.isPPtrCurve &&
           a.script.GetInstanceID() == b.script.GetInstanceID();
}

// One binding per channel: a transform channel's 3 or 4 curves in a row share one binding, which covers
// them all.
template <class Curves> void AddChannelBindings(const Curves& curves, dynamic_array<GenericBinding>& bindings)
{
    for (size_t i = 0; i < curves.size();)
    {
        const GenericBinding& binding = curves[i].binding;
        bindings.push_back(binding);
        // The run ends at the channel's float count even if equal bindings go on: six equal ones
        // with a count of 3 give two entries. The cap at curves.size() keeps a short last channel
        // inside the list.
        const size_t end = std::min(curves.size(), i + BindingFloatCount(binding));
        for (++i; i < end && SameBinding(curves[i].binding, binding); ++i)
        {
        }
    }
}
} // namespace

bool MuscleClipBuilder::BuildInto(AnimationClip& clip) const
{
    // The old muscle clip is cleared before the new one is built, so a failed Build does not bring
    // it back.
    clip.ClearMuscleClip();
    const uint32_t size = DryRunSize();
    clip.GetClipAllocator().Reserve(size);
    ClipMuscleConstant* muscle = Build(clip.GetClipAllocator());
    if (muscle == nullptr)
        return false;
    clip.SetMuscleClip(muscle, size);
    // Each list is scanned on its own, so a channel's curves share a binding only within one list.
    dynamic_array<GenericBinding>& bindings = clip.GetBindingConstant().genericBindings;
    AddChannelBindings(m_Streamed, bindings);
    AddChannelBindings(m_Dense, bindings);
    AddChannelBindings(m_Constants, bindings);
    // Comes last, when both the muscle clip and its bindings are in place.
    clip.NotifyChanged();
    return true;
}
