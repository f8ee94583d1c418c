/*
 * Merges the curves of several clips into one list of distinct bindings and gives each animated
 * value a slot, so that a clip can tell at which of its floats the curve for a slot starts.
 * CreateAnimationSetBindings drives the work: it analyses the clips into a BindingSet, orders the
 * records, numbers the slots in that order, then fills the binding lists, the index arrays of the
 * clips and the value constant. Each step needs the one before it, as the slot counts size the
 * arrays. The controller variant reads its clips from references and afterwards adds one value
 * mask per layer. The result lives in the caller's allocator, and a failed allocation frees what
 * was built and answers null.
 */
#include "engine/animation/bindings/AnimationSetBindings.h"

#include "engine/animation/bindings/AnimationBinding.h"
#include "engine/animation/bindings/BindingAllocation.h"
#include "engine/animation/clips/ClipMuscleConstant.h"
#include "engine/animation/kinemor/ControllerConstant.h"
#include "engine/animation/kinemor/ValueNames.h"
#include "engine/core/utilities/DynamicArray.h"
#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/core/utilities/TempArray.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{
using kinemor::ValueArrayConstant;
using kinemor::ValueConstant;
namespace memory = kinemor::memory;

// Constancy of a binding over the clips seen so far.
enum BindingConstancy : uint8_t
{
    kBindingUnseen = 0,
    // Only transform channels reach this state: the clips seen with the channel hold it in their
    // constant curves, with the same attribute and the same bits.
    kBindingConstant = 2,
    // Final: no later clip turns a varying binding back into a constant one.
    kBindingVarying = 3,
};

// The analysis of one distinct binding.
struct BindingRecord
{
    // The binding as first met. A later clip may animate the same rotation in the other form, so
    // work on a single clip reads the attribute from that clip's own binding.
    GenericBinding binding;
    // Stays kNoValueType, with the index at -1, for Animator muscle curves and for transform
    // attributes other than position, rotation, euler and scale.
    uint32_t valueType = kinemor::kNoValueType;
    // Counts within the value type, so a position and a scale may both have index 0.
    int32_t valueIndex = -1;
    uint8_t constancy = kBindingUnseen;
    // Meaningful only while the constancy is kBindingConstant. A quaternion fills all four floats;
    // positions, scales and euler angles fill three.
    float constant[4] = {};
};

bool IsRotationAttribute(uint32_t attribute)
{
    return attribute == kTransformBindingRotation || attribute == kTransformBindingEuler;
}

// The attribute as the order sees it: euler angles sort with the rotation they fill.
uint32_t SortAttribute(uint32_t attribute)
{
    return attribute == kTransformBindingEuler ? uint32_t(kTransformBindingRotation) : attribute;
}

// A quaternion curve and an euler curve of one transform are one rotation value.
bool SameBinding(const GenericBinding& a, const GenericBinding& b)
{
    // An euler curve keeps its angle order in the custom type, so for two rotations neither the
    // attribute nor the custom type may tell them apart.
    const bool rotations = IsRotationAttribute(a.attribute) && IsRotationAttribute(b.attribute);
    return a.path == b.path && a.script.GetInstanceID() == b.script.GetInstanceID() && a.classID == b.classID &&
           a.isPPtrCurve == b.isPPtrCurve && (a.attribute == b.attribute || rotations) &&
           (a.customType == b.customType || rotations);
}

uint32_t HashBinding(const GenericBinding& binding)
{
    // Bindings that SameBinding calls equal must hash alike, hence one constant for both rotation
    // attributes. Class, script and custom type are not hashed; bindings that differ only there
    // start at the same bucket and are separated by probing.
    const uint32_t attribute = IsRotationAttribute(binding.attribute) ? 0x20002u : binding.attribute * 65537u;
    return binding.path ^ attribute;
}

// The distinct bindings of every clip: open addressing with quadratic probing over record indices (0 an
// empty bucket, else index + 1), at least 32 buckets, doubled when more than half full.
class BindingSet
{
public:
    // The bucket count must be a power of two, because a hash is reduced with `size - 1` as a
    // mask; doubling keeps it one.
    BindingSet() : m_Records(kMemTempAlloc), m_Buckets(kMemTempAlloc) { m_Buckets.resize_initialized(32, 0u); }

    // The record of `binding`, made when it is new.
    uint32_t Insert(const GenericBinding& binding)
    {
        int32_t found = Find(binding);
        if (found >= 0)
            return uint32_t(found);
        // Counts the record about to be added: 16 records fit 32 buckets, while the 17th gives 34
        // > 32 and grows the table to 64 first. At least half the buckets stay empty, which is
        // what ends the probe loops in Find and Place.
        if ((m_Records.size() + 1) * 2 > m_Buckets.size())
            Grow();
        BindingRecord record;
        record.binding = binding;
        m_Records.push_back(record);
        // Place takes the hash from the stored record, so the record has to be in m_Records by
        // now.
        Place(uint32_t(m_Records.size() - 1));
        return uint32_t(m_Records.size() - 1);
    }

    int32_t Find(const GenericBinding& binding) const
    {
        const size_t mask = m_Buckets.size() - 1;
        size_t bucket = HashBinding(binding) & mask;
        // The growing step reaches buckets 1, 3, 6, 10 and so on past the first; in a power-of-two
        // table this visits every bucket before one repeats.
        for (size_t step = 1; m_Buckets[bucket] != 0; ++step)
        {
            const uint32_t index = m_Buckets[bucket] - 1;
            if (SameBinding(m_Records[index].binding, binding))
                return int32_t(index);
            bucket = (bucket + step) & mask;
        }
        return -1;
    }

    // An Insert may move the records, so references to them do not outlast it. Indices stay valid
    // as long as nobody removes or reorders records.
    dynamic_array<BindingRecord>& Records() { return m_Records; }

private:
    void Place(uint32_t index)
    {
        const size_t mask = m_Buckets.size() - 1;
        size_t bucket = HashBinding(m_Records[index].binding) & mask;
        for (size_t step = 1; m_Buckets[bucket] != 0; ++step)
            bucket = (bucket + step) & mask;
        m_Buckets[bucket] = index + 1;
    }

    void Grow()
    {
        const size_t count = m_Buckets.size() * 2;
        // Emptied first so that the resize sets every bucket to 0; entries left from the smaller
        // table would lie where the new mask does not look for them.
        m_Buckets.clear();
        m_Buckets.resize_initialized(count, 0u);
        for (uint32_t i = 0; i < m_Records.size(); ++i)
            Place(i);
    }

    dynamic_array<BindingRecord> m_Records;
    dynamic_array<uint32_t> m_Buckets;
};

// Varying before constant, transforms by channel then path, then class (transforms first), float curves
// before object references, custom type, path, script, attribute.
bool BindingOrder(const BindingRecord& a, const BindingRecord& b)
{
    // Only transform records can be constant, so the whole order runs: varying transforms, all
    // other bindings, constant transforms.
    const bool constantA = a.constancy == kBindingConstant;
    const bool constantB = b.constancy == kBindingConstant;
    if (constantA != constantB)
        return !constantA;
    const GenericBinding& x = a.binding;
    const GenericBinding& y = b.binding;
    if (x.classID == kTransformClassID && y.classID == kTransformClassID)
    {
        // Only channel and path are compared between transforms. Records equal in both keep the
        // order of their insertion, since the caller's sort is stable.
        if (SortAttribute(x.attribute) != SortAttribute(y.attribute))
            return SortAttribute(x.attribute) < SortAttribute(y.attribute);
        return x.path < y.path;
    }
    if (x.classID != y.classID)
    {
        // The transform class goes first whatever its number is; the other classes follow by class
        // ID.
        if (x.classID == kTransformClassID || y.classID == kTransformClassID)
            return x.classID == kTransformClassID;
        return x.classID < y.classID;
    }
    if (x.isPPtrCurve != y.isPPtrCurve)
        return x.isPPtrCurve < y.isPPtrCurve;
    if (x.customType != y.customType)
        return x.customType < y.customType;
    if (x.path != y.path)
        return x.path < y.path;
    if (x.script.GetInstanceID() != y.script.GetInstanceID())
        return x.script.GetInstanceID() < y.script.GetInstanceID();
    return SortAttribute(x.attribute) < SortAttribute(y.attribute);
}

constexpr int64_t kClipLeftOut = -1;

// How many leading bindings of a clip the set takes (those within its curves), or kClipLeftOut for a clip
// without muscle data or with more floats than 16-bit offsets reach.
int64_t UsableBindingCount(AnimationClip* clip)
{
    const ClipMuscleConstant* muscle = clip == nullptr ? nullptr : clip->GetMuscleClip();
    if (muscle == nullptr || muscle->m_Clip.Get() == nullptr)
        return kClipLeftOut;
    const dynamic_array<GenericBinding>& bindings = clip->GetBindingConstant().genericBindings;
    const uint64_t curveCount = ClipCurveCount(*muscle);
    uint64_t offset = 0;
    uint32_t usable = 0;
    for (const GenericBinding& binding : bindings)
    {
        // Stops at the first binding that runs past the clip's curves. With 5 curves, a position
        // (3 floats) fits, but a rotation after it would end at 7, so one binding is usable.
        const uint64_t end = offset + BindingFloatCount(binding);
        if (end > curveCount)
            break;
        offset = end;
        ++usable;
    }
    // A limit on the sum also bounds the start of each binding, which FillClipEntry narrows to
    // int16_t.
    if (offset > uint64_t(kMaxAnimationSetClipFloats))
    {
        ReportLogEntryOnce(Format("The animation clip '%s' animates more than %d floats; it is left out of the "
                                  "animation set",
                                  clip->GetName(), kMaxAnimationSetClipFloats),
                           kLogModeWarning, clip->GetInstanceID());
        return kClipLeftOut;
    }
    // May be 0, which is not the same as kClipLeftOut: such a clip still gets its index arrays,
    // with every slot at -1.
    return usable;
}

// Whether one of the root-motion value slots has a curve.
bool HasMotionCurves(const ClipMuscleConstant& muscle)
{
    for (int slot = 0; slot < 7; ++slot)
        if (muscle.CurveIndexOfValue(slot) >= 0)
            return true;
    return false;
}

// Records the clip's bindings, with the constancy of its transform channels.
void AnalyseClip(AnimationClip& clip, uint32_t usable, BindingSet& set)
{
    // Dereferenced without a check: the caller passes only clips in which UsableBindingCount found
    // muscle data and curves.
    const ClipMuscleConstant& muscle = *clip.GetMuscleClip();
    const kinemor::Clip& curves = *muscle.m_Clip.Get();
    // Curve offsets run through the streamed, then the dense, then the constant curves. With 10
    // streamed and 5 dense curves the constants start at 15, and a binding at offset 18 reads from
    // constant 3.
    const uint64_t firstConstant = uint64_t(curves.m_StreamedClip.curveCount) + curves.m_DenseClip.m_CurveCount;
    const dynamic_array<GenericBinding>& bindings = clip.GetBindingConstant().genericBindings;
    uint64_t offset = 0;
    for (uint32_t i = 0; i < usable; ++i)
    {
        const GenericBinding& binding = bindings[i];
        const uint32_t floats = BindingFloatCount(binding);
        // Taken afresh for each binding, because the next Insert may move the records.
        BindingRecord& record = set.Records()[set.Insert(binding)];
        if (binding.classID == kTransformClassID && offset >= firstConstant)
        {
            // The curves fit the clip (UsableBindingCount), so these floats lie in its constants.
            const float* values = curves.m_ConstantClip.data.begin() + (offset - firstConstant);
            // The first constant curve becomes the reference for later clips. The attribute is
            // compared before the floats, so three euler angles are never matched against a
            // quaternion. The floats are compared by their bits, so 0 and -0 differ. A clip
            // without this binding does not change its constancy.
            if (record.constancy == kBindingUnseen)
            {
                std::memcpy(record.constant, values, floats * sizeof(float));
                record.constancy = kBindingConstant;
            }
            else if (record.constancy == kBindingConstant &&
                     (record.binding.attribute != binding.attribute ||
                      std::memcmp(record.constant, values, floats * sizeof(float)) != 0))
                record.constancy = kBindingVarying;
        }
        else
            record.constancy = kBindingVarying;
        offset += floats;
    }
}

// Gives every record its value type and index, in the set's order.
void AssignSlots(dynamic_array<BindingRecord>& records, const uint32_t* order, AnimationSet& set)
{
    // Numbering in sorted order puts the varying slots of each type before its constant ones:
    // varying positions A and B and a constant position C get indices 0, 1 and 2.
    for (uint32_t i = 0; i < records.size(); ++i)
    {
        BindingRecord& record = records[order[i]];
        const GenericBinding& binding = record.binding;
        if (binding.classID == kTransformClassID)
        {
            if (binding.attribute == kTransformBindingPosition)
            {
                record.valueType = kinemor::kPositionValue;
                record.valueIndex = int32_t(set.m_PositionCount++);
            }
            else if (IsRotationAttribute(binding.attribute))
            {
                record.valueType = kinemor::kQuaternionValue;
                record.valueIndex = int32_t(set.m_QuaternionCount++);
            }
            else if (binding.attribute == kTransformBindingScale)
            {
                record.valueType = kinemor::kScaleValue;
                record.valueIndex = int32_t(set.m_ScaleCount++);
            }
        }
        else if (binding.isPPtrCurve != 0)
        {
            record.valueType = kinemor::kIntValue;
            record.valueIndex = int32_t(set.m_IntCount++);
        }
        else if (!(binding.classID == kAnimatorClassID && binding.customType == kMuscleBindingType))
        {
            // Animator muscle curves do not get here; without a slot they appear in no binding
            // list and no index array.
            record.valueType = kinemor::kFloatValue;
            record.valueIndex = int32_t(set.m_FloatCount++);
        }
    }
}

// Fills the clip's index arrays and its used curve count.
bool FillClipEntry(AnimationClip& clip, uint32_t usable, BindingSet& bindingSet, const AnimationSet& set,
                   AnimationSetClip& entry, memory::Allocator& allocator)
{
    // One flag gathers the failures of all the allocations. The arrays that did succeed already
    // hang on `entry`, so the caller can free them by destroying the whole result.
    bool failed = false;
    entry.m_Clip = &clip;
    entry.m_PositionIndex = AllocateArray<int16_t>(allocator, set.m_PositionCount, failed);
    entry.m_QuaternionIndex = AllocateArray<int16_t>(allocator, set.m_QuaternionCount, failed);
    // Sized by the quaternion count, as both forms of a rotation share one slot.
    entry.m_EulerIndex = AllocateArray<int16_t>(allocator, set.m_QuaternionCount, failed);
    entry.m_EulerOrder = AllocateArray<int16_t>(allocator, set.m_QuaternionCount, failed);
    entry.m_ScaleIndex = AllocateArray<int16_t>(allocator, set.m_ScaleCount, failed);
    entry.m_FloatIndex = AllocateArray<int16_t>(allocator, set.m_FloatCount, failed);
    entry.m_IntIndex = AllocateArray<int16_t>(allocator, set.m_IntCount, failed);
    const dynamic_array<PPtr<Object>>& references = clip.GetBindingConstant().pptrCurveMapping;
    entry.m_ObjectReferences = AllocateArray<int32_t>(allocator, references.size(), failed);
    if (failed)
        return false;
    entry.m_ObjectReferenceCount = uint32_t(references.size());
    for (uint32_t i = 0; i < references.size(); ++i)
        entry.m_ObjectReferences[i] = references[i].GetInstanceID();
    // -1 marks a slot for which this clip has no curve; 0 would not do, being the offset of the
    // clip's first curve.
    std::fill_n(entry.m_PositionIndex, set.m_PositionCount, int16_t(-1));
    std::fill_n(entry.m_QuaternionIndex, set.m_QuaternionCount, int16_t(-1));
    std::fill_n(entry.m_EulerIndex, set.m_QuaternionCount, int16_t(-1));
    std::fill_n(entry.m_EulerOrder, set.m_QuaternionCount, int16_t(-1));
    std::fill_n(entry.m_ScaleIndex, set.m_ScaleCount, int16_t(-1));
    std::fill_n(entry.m_FloatIndex, set.m_FloatCount, int16_t(-1));
    std::fill_n(entry.m_IntIndex, set.m_IntCount, int16_t(-1));

    const dynamic_array<GenericBinding>& bindings = clip.GetBindingConstant().genericBindings;
    uint32_t offset = 0;
    uint32_t usedCurves = 0;
    for (uint32_t i = 0; i < usable; ++i)
    {
        const GenericBinding& binding = bindings[i];
        // Find cannot miss: AnalyseClip inserted the same `usable` leading bindings. With a larger
        // count here, a -1 would turn into a huge index.
        const BindingRecord& record = bindingSet.Records()[uint32_t(bindingSet.Find(binding))];
        // Offsets stay below 32768 (UsableBindingCount).
        const int16_t at = int16_t(offset);
        const int32_t index = record.valueIndex;
        switch (record.valueType)
        {
        case kinemor::kFloatValue: entry.m_FloatIndex[index] = at; break;
        case kinemor::kIntValue: entry.m_IntIndex[index] = at; break;
        case kinemor::kPositionValue: entry.m_PositionIndex[index] = at; break;
        case kinemor::kScaleValue: entry.m_ScaleIndex[index] = at; break;
        case kinemor::kQuaternionValue:
            if (binding.attribute == kTransformBindingEuler)
            {
                entry.m_EulerIndex[index] = at;
                // Custom types 10 to 15 give orders 0 to 5, so 12 gives 2; a value outside that
                // range falls back to order 0.
                const int order = int(binding.customType) - kEulerBindingTypeBase;
                entry.m_EulerOrder[index] = int16_t(order >= 0 && order <= 5 ? order : 0);
            }
            else
                entry.m_QuaternionIndex[index] = at;
            break;
        default: break;
        }
        offset += BindingFloatCount(binding);
        // Ends after the last varying binding, which cuts off trailing constants: a varying
        // position at 0 to 2 and a constant scale at 3 to 5 give 3. A constant that lies before a
        // varying binding stays within the count.
        if (record.constancy == kBindingVarying)
            usedCurves = offset;
    }
    const ClipMuscleConstant& muscle = *clip.GetMuscleClip();
    // Curves that feed muscle values must stay within the count too: a value at curve 7 raises it
    // to at least 8, while an index of -1 adds nothing.
    for (int slot = 0; slot < kMuscleValueCount; ++slot)
        usedCurves = std::max(usedCurves, uint32_t(muscle.CurveIndexOfValue(slot) + 1));
    entry.m_UsedCurveCount = usedCurves;
    return true;
}

// The dynamic value constant: float bindings, object references, then transforms.
bool BuildValueConstant(const AnimationSetBindings& result, dynamic_array<BindingRecord>& records,
                        const uint32_t* order, AnimationSet& set, memory::Allocator& allocator)
{
    // Comes from the filled lists, so the binding lists of `result` must be complete before this
    // call.
    const uint32_t count = result.floatBindingsCount + result.objectReferenceBindingsCount +
                           result.transformBindingsCount;
    ValueArrayConstant* constant = kinemor::CreateValueArrayConstant(kinemor::kNoValueType, count, allocator);
    if (constant == nullptr || constant->m_ValueArray.count != count)
    {
        kinemor::DestroyValueArrayConstant(constant, allocator);
        return false;
    }
    // Handed to the set before it is filled; from here on DestroyAnimationSetBindings frees it.
    set.m_DynamicFullValuesConstant = constant;
    uint32_t at = 0;
    // `i` is also the slot index of the record, because the list was filled in the order in which
    // AssignSlots numbered.
    for (uint32_t i = 0; i < result.floatBindingsCount; ++i)
        constant->m_ValueArray[at++] = ValueConstant{result.floatBindings[i].attribute, 0, kinemor::kFloatValue, i};
    for (uint32_t i = 0; i < result.objectReferenceBindingsCount; ++i)
        constant->m_ValueArray[at++] =
            ValueConstant{result.objectReferenceBindings[i].attribute, 0, kinemor::kIntValue, i};
    for (uint32_t i = 0; i < records.size(); ++i)
    {
        // Transform values take the path as their ID, so the position and the rotation of one
        // transform give two entries with the same ID and different types.
        const BindingRecord& record = records[order[i]];
        if (record.valueType == kinemor::kPositionValue || record.valueType == kinemor::kQuaternionValue ||
            record.valueType == kinemor::kScaleValue)
            constant->m_ValueArray[at++] =
                ValueConstant{record.binding.path, 0, record.valueType, uint32_t(record.valueIndex)};
    }
    return true;
}

// Whether the layer's skeleton mask lets value `value` through.
bool MaskIncludes(const kinemor::SkeletonMask* mask, const ValueConstant& value)
{
    // A missing or empty mask lets everything through, and float values pass whatever the mask
    // says.
    if (mask == nullptr || mask->m_Data.count == 0 || value.m_Type == kinemor::kFloatValue)
        return true;
    // An ID of 0 passes as soon as one element has a positive weight; if all weights are 0 it is
    // held back like the rest.
    for (const kinemor::SkeletonMaskElement& element : mask->m_Data)
        if (element.m_Weight > 0.0f && (element.m_PathHash == value.m_ID || value.m_ID == 0))
            return true;
    return false;
}

void FillLayerMask(const kinemor::SkeletonMask* skeletonMask, const ValueArrayConstant& constant,
                   kinemor::ValueArrayMask& mask)
{
    // The loop only ever sets ones, so a value that is masked out depends on this clearing for its
    // 0.
    kinemor::ClearValueArrayMask(&mask);
    for (const ValueConstant& value : constant.m_ValueArray)
    {
        if (!MaskIncludes(skeletonMask, value))
            continue;
        switch (value.m_Type)
        {
        // m_Index counts within the value type, so `mask` has to be created from this same
        // constant for its arrays to be long enough.
        case kinemor::kIntValue: mask.m_IntValues[value.m_Index] = 1; break;
        case kinemor::kFloatValue: mask.m_FloatValues[value.m_Index] = 1; break;
        case kinemor::kPositionValue: mask.m_PositionValues[value.m_Index] = 1; break;
        case kinemor::kQuaternionValue: mask.m_QuaternionValues[value.m_Index] = 1; break;
        case kinemor::kScaleValue: mask.m_ScaleValues[value.m_Index] = 1; break;
        default: break;
        }
    }
}
} // namespace

// Defines how a clip's floats are laid out: a binding starts where the counts of those before it
// end. A position, a rotation, a scale and a float curve start at 0, 3, 7 and 10.
// UsableBindingCount, AnalyseClip and FillClipEntry agree on offsets only because they all sum
// this function.
uint32_t BindingFloatCount(const GenericBinding& binding)
{
    if (binding.classID != kTransformClassID)
        return 1;
    switch (binding.attribute)
    {
    case kTransformBindingPosition:
    case kTransformBindingScale:
    case kTransformBindingEuler: return 3;
    case kTransformBindingRotation: return 4;
    default: return 1;
    }
}

AnimationSetBindings* CreateAnimationSetBindings(AnimationClip* const* clips, uint32_t clipCount,
                                                 uint32_t layerCount,
                                                 const kinemor::ValueArrayConstant* controllerValues,
                                                 kinemor::memory::Allocator& allocator)
{
    bool failed = false;
    AnimationSetBindings* result = AllocateArray<AnimationSetBindings>(allocator, 1, failed);
    if (result == nullptr)
        return nullptr;
    AnimationSet* set = AllocateArray<AnimationSet>(allocator, 1, failed);
    result->animationSet = set;
    if (set == nullptr)
    {
        DestroyAnimationSetBindings(result, allocator);
        return nullptr;
    }
    const uint32_t controllerValueCount = controllerValues == nullptr ? 0 : controllerValues->m_ValueArray.count;
    set->m_LayerCount = layerCount;
    set->m_ClipCount = clipCount;
    set->m_ClipConstant = AllocateArray<AnimationSetClip>(allocator, clipCount, failed);
    set->m_LayerMaskArray = AllocateArray<kinemor::ValueArrayMask*>(allocator, layerCount, failed);
    set->m_AdditionalCount = controllerValueCount;
    set->m_AdditionalIndexArray = AllocateArray<int32_t>(allocator, controllerValueCount, failed);
    if (failed)
    {
        DestroyAnimationSetBindings(result, allocator);
        return nullptr;
    }
    // -1 stands for a controller value that no Animator curve drives.
    std::fill_n(set->m_AdditionalIndexArray, controllerValueCount, -1);

    TempArray<int64_t> usable(clipCount);
    BindingSet bindingSet;
    for (uint32_t c = 0; c < clipCount; ++c)
    {
        // Kept for each clip, because the fill pass below must walk exactly the bindings that were
        // analysed.
        usable[c] = UsableBindingCount(clips[c]);
        if (usable[c] == kClipLeftOut)
            continue;
        set->m_HasMotionCurves |= HasMotionCurves(*clips[c]->GetMuscleClip());
        AnalyseClip(*clips[c], uint32_t(usable[c]), bindingSet);
    }

    dynamic_array<BindingRecord>& records = bindingSet.Records();
    // Indices are sorted instead of the records: the buckets of the set refer to records by index,
    // and moving them would break the lookups in FillClipEntry.
    TempArray<uint32_t> order(records.size());
    for (uint32_t i = 0; i < records.size(); ++i)
        order[i] = i;
    std::stable_sort(order.data(), order.data() + records.size(),
                     [&](uint32_t a, uint32_t b) { return BindingOrder(records[a], records[b]); });
    // Sets the slot counts that size the binding lists and the index arrays of the clips.
    AssignSlots(records, order.data(), *set);

    uint32_t transformCount = set->m_PositionCount + set->m_QuaternionCount + set->m_ScaleCount;
    uint32_t constantFloats = 0;
    for (const BindingRecord& record : records)
        if (record.constancy == kBindingConstant)
            constantFloats += BindingFloatCount(record.binding);
    result->floatBindings = AllocateArray<GenericBinding>(allocator, set->m_FloatCount, failed);
    result->objectReferenceBindings = AllocateArray<GenericBinding>(allocator, set->m_IntCount, failed);
    result->transformBindings = AllocateArray<TransformBinding>(allocator, transformCount, failed);
    result->constantCurveValues = AllocateArray<float>(allocator, constantFloats, failed);
    if (failed)
    {
        DestroyAnimationSetBindings(result, allocator);
        return nullptr;
    }
    // Walks in the order of AssignSlots, so place k in the float list or the object-reference list
    // is slot k. The transform list mixes three value types, so a place there is not a slot index.
    for (uint32_t i = 0; i < records.size(); ++i)
    {
        const BindingRecord& record = records[order[i]];
        switch (record.valueType)
        {
        case kinemor::kPositionValue:
        case kinemor::kQuaternionValue:
        case kinemor::kScaleValue:
            result->transformBindings[result->transformBindingsCount++] =
                TransformBinding{record.binding.path, int32_t(record.binding.attribute)};
            // Varying transforms come first, so the last value stored here is the length of that
            // varying head. With 3 varying transforms, then a constant position and a constant
            // quaternion, the list holds 5, animatedTransformCount is 3 and 7 constant floats
            // follow in list order.
            if (record.constancy == kBindingVarying)
                result->animatedTransformCount = result->transformBindingsCount;
            else
            {
                const uint32_t floats = BindingFloatCount(record.binding);
                std::memcpy(result->constantCurveValues + result->constantCurveValueCount, record.constant,
                            floats * sizeof(float));
                result->constantCurveValueCount += floats;
            }
            break;
        case kinemor::kIntValue:
            result->objectReferenceBindings[result->objectReferenceBindingsCount++] = record.binding;
            break;
        case kinemor::kFloatValue: result->floatBindings[result->floatBindingsCount++] = record.binding; break;
        default: break;
        }
    }

    // A clip that was left out keeps its untouched entry, so indices into m_ClipConstant still
    // match `clips`.
    for (uint32_t c = 0; c < clipCount; ++c)
        if (usable[c] != kClipLeftOut &&
            !FillClipEntry(*clips[c], uint32_t(usable[c]), bindingSet, *set, set->m_ClipConstant[c], allocator))
        {
            DestroyAnimationSetBindings(result, allocator);
            return nullptr;
        }

    if (!BuildValueConstant(*result, records, order.data(), *set, allocator))
    {
        DestroyAnimationSetBindings(result, allocator);
        return nullptr;
    }

    // Animator curves whose attribute is a controller value's ID drive that value.
    for (uint32_t i = 0; i < result->floatBindingsCount && controllerValues != nullptr; ++i)
    {
        if (result->floatBindings[i].classID != kAnimatorClassID)
            continue;
        const int32_t value = kinemor::FindValueIndex(controllerValues, result->floatBindings[i].attribute);
        // When several Animator curves carry the same attribute, the last one in list order wins.
        if (value >= 0)
            set->m_AdditionalIndexArray[value] = int32_t(i);
    }
    // Floats open the value constant, so for a float value its place in the constant and its float
    // slot are the same number.
    set->m_GravityWeightIndex = kinemor::FindValueIndex(set->m_DynamicFullValuesConstant,
                                                        kinemor::GetValueNameID(kinemor::kGravityWeightName));
    return result;
}

AnimationSetBindings* CreateControllerAnimationSetBindings(const kinemor::ControllerConstant* controller,
                                                           const PPtr<AnimationClip>* clips, uint32_t clipCount,
                                                           kinemor::memory::Allocator& allocator)
{
    if (controller == nullptr)
        return nullptr;
    TempArray<AnimationClip*> resolved(clipCount);
    // A reference that yields null keeps its place, so clip indices do not shift;
    // UsableBindingCount then leaves that clip out.
    for (uint32_t i = 0; i < clipCount; ++i)
        resolved[i] = clips[i];
    const uint32_t layerCount = controller->m_LayerArray.count;
    AnimationSetBindings* result =
        CreateAnimationSetBindings(resolved.data(), clipCount, layerCount, controller->m_Values.Get(), allocator);
    if (result == nullptr)
        return nullptr;
    AnimationSet& set = *result->animationSet;
    // The masks are shaped by the finished value constant, so they can be made only after the set
    // exists.
    for (uint32_t layer = 0; layer < layerCount; ++layer)
    {
        kinemor::ValueArrayMask* mask = kinemor::CreateValueArrayMask(set.m_DynamicFullValuesConstant, allocator);
        if (mask == nullptr)
        {
            DestroyAnimationSetBindings(result, allocator);
            return nullptr;
        }
        // Stored before it is filled, so that a failure at a later layer frees this mask with the
        // rest.
        set.m_LayerMaskArray[layer] = mask;
        const kinemor::LayerConstant* constant = controller->m_LayerArray[layer].Get();
        // A null layer constant counts as a layer without a skeleton mask, and all its values are
        // let through.
        FillLayerMask(constant == nullptr ? nullptr : constant->m_SkeletonMask.Get(),
                      *set.m_DynamicFullValuesConstant, *mask);
    }
    return result;
}

// Takes complete results as well as ones given up halfway, so pointers that were not reached yet
// must be null. `allocator` must be the one the result was created with.
void DestroyAnimationSetBindings(AnimationSetBindings* bindings, kinemor::memory::Allocator& allocator)
{
    if (bindings == nullptr)
        return;
    allocator.Deallocate(bindings->floatBindings);
    allocator.Deallocate(bindings->objectReferenceBindings);
    allocator.Deallocate(bindings->transformBindings);
    allocator.Deallocate(bindings->constantCurveValues);
    if (AnimationSet* set = bindings->animationSet)
    {
        // The clip and layer counts are set before their arrays are allocated, so after a failure
        // a count can stand beside a null array.
        for (uint32_t c = 0; set->m_ClipConstant != nullptr && c < set->m_ClipCount; ++c)
        {
            AnimationSetClip& entry = set->m_ClipConstant[c];
            allocator.Deallocate(entry.m_PositionIndex);
            allocator.Deallocate(entry.m_QuaternionIndex);
            allocator.Deallocate(entry.m_EulerIndex);
            allocator.Deallocate(entry.m_EulerOrder);
            allocator.Deallocate(entry.m_ScaleIndex);
            allocator.Deallocate(entry.m_FloatIndex);
            allocator.Deallocate(entry.m_IntIndex);
            allocator.Deallocate(entry.m_ObjectReferences);
        }
        // Freed after the loop, since the pointers to the index arrays lie in these entries.
        allocator.Deallocate(set->m_ClipConstant);
        for (uint32_t layer = 0; set->m_LayerMaskArray != nullptr && layer < set->m_LayerCount; ++layer)
            kinemor::DestroyValueArrayMask(set->m_LayerMaskArray[layer], allocator);
        allocator.Deallocate(set->m_LayerMaskArray);
        allocator.Deallocate(set->m_AdditionalIndexArray);
        kinemor::DestroyValueArrayConstant(set->m_DynamicFullValuesConstant, allocator);
        allocator.Deallocate(set);
    }
    allocator.Deallocate(bindings);
}
