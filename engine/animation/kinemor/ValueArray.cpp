/*
 * Creates, fills, combines, copies and frees the typed value stores and the masks and weights that
 * run parallel to them. A constant lists the values; counting its entries by type gives the length
 * of each slot, and an entry's index then addresses one element within the slot of its type.
 * Values have six slots, while masks and weights fill five and leave booleans out. Loops are
 * bounded by the slot counts, so a slot whose allocation failed behaves as an empty one. Mapped
 * copies go through the constants of both sides, whereas plain and masked copies pair elements by
 * slot position alone.
 */
#include "engine/animation/kinemor/ValueArray.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace kinemor
{
namespace
{
// Applies to the header records only. Each slot array passes its own alignment, because float4
// elements need 16.
constexpr size_t kHeaderAlignment = 8;

template <class T> T* CreateHeader(memory::Allocator& allocator)
{
    void* block = allocator.Allocate(sizeof(T), kHeaderAlignment);
    return block == nullptr ? nullptr : new (block) T();
}

// Gives the slot `count` elements; a null block leaves the slot empty.
template <class T> void AllocateSlot(OffsetArray<T>& slot, uint32_t count, size_t alignment,
                                     memory::Allocator& allocator)
{
    // The slot is made empty first and gets its count only together with a block, so a count above
    // 0 implies valid data. An earlier block is not freed here, so the slot must not own one on
    // entry.
    slot.count = 0;
    slot.data.Set(nullptr);
    if (count == 0)
        return;
    T* block = static_cast<T*>(allocator.Allocate(sizeof(T) * count, alignment));
    if (block == nullptr)
        return;
    for (uint32_t i = 0; i < count; ++i)
        new (block + i) T();
    slot.count = count;
    slot.data.Set(block);
}

// Leaves the slot's pointer and count as they were, so it is meant for slots whose owner is about
// to be freed as well.
template <class T> void FreeSlot(OffsetArray<T>& slot, memory::Allocator& allocator)
{
    if (!slot.data.IsNull())
        allocator.Deallocate(slot.data.Get());
}

struct SlotCounts
{
    uint32_t bools = 0, ints = 0, floats = 0, positions = 0, quaternions = 0, scales = 0;
};

// Sizes the slots from the types alone; the entries' m_Index is not consulted. Entries of type
// float, trigger, bool, float give floats = 2 and bools = 2, because triggers share the bool slot.
// Unknown types take no storage, and a null constant gives all zeros.
SlotCounts CountSlots(const ValueArrayConstant* constant)
{
    SlotCounts counts;
    if (constant == nullptr)
        return counts;
    for (const ValueConstant& entry : constant->m_ValueArray)
    {
        switch (entry.m_Type)
        {
        case kFloatValue: ++counts.floats; break;
        case kIntValue: ++counts.ints; break;
        case kBoolValue:
        case kTriggerValue: ++counts.bools; break;
        case kPositionValue: ++counts.positions; break;
        case kQuaternionValue: ++counts.quaternions; break;
        case kScaleValue: ++counts.scales; break;
        default: break;
        }
    }
    return counts;
}

// The five slots that masks and weights carry, in allocation order.
template <class Slots, class F> void ForEachMaskedSlot(Slots& slots, F&& f)
{
    f(slots.m_IntValues);
    f(slots.m_FloatValues);
    f(slots.m_PositionValues);
    f(slots.m_QuaternionValues);
    f(slots.m_ScaleValues);
}

// Hands over matching slots of two objects. Their counts may differ, so the callback has to limit
// its own range.
template <class Slots, class F> void ForEachMaskedSlotPair(Slots& a, const Slots& b, F&& f)
{
    f(a.m_IntValues, b.m_IntValues);
    f(a.m_FloatValues, b.m_FloatValues);
    f(a.m_PositionValues, b.m_PositionValues);
    f(a.m_QuaternionValues, b.m_QuaternionValues);
    f(a.m_ScaleValues, b.m_ScaleValues);
}

// Shared by masks and weights, whose elements differ in type and so in alignment. The bool count
// is ignored and that slot stays empty. If a slot's block fails, the header is still returned with
// that slot empty.
template <class Slots> Slots* CreateMaskedSlots(const ValueArrayConstant* constant, size_t alignment,
                                                memory::Allocator& allocator)
{
    Slots* slots = CreateHeader<Slots>(allocator);
    if (slots == nullptr)
        return nullptr;
    const SlotCounts counts = CountSlots(constant);
    AllocateSlot(slots->m_IntValues, counts.ints, alignment, allocator);
    AllocateSlot(slots->m_FloatValues, counts.floats, alignment, allocator);
    AllocateSlot(slots->m_PositionValues, counts.positions, alignment, allocator);
    AllocateSlot(slots->m_QuaternionValues, counts.quaternions, alignment, allocator);
    AllocateSlot(slots->m_ScaleValues, counts.scales, alignment, allocator);
    return slots;
}

template <class Slots> void DestroyMaskedSlots(Slots* slots, memory::Allocator& allocator)
{
    if (slots == nullptr)
        return;
    ForEachMaskedSlot(*slots, [&](auto& slot) { FreeSlot(slot, allocator); });
    allocator.Deallocate(slots);
}

template <class T> void CopyElement(const OffsetArray<T>& source, uint32_t sourceIndex, OffsetArray<T>& destination,
                                    uint32_t destinationIndex)
{
    // Indices come from the constants, which may come from a file: an index outside its slot copies nothing.
    if (sourceIndex < source.count && destinationIndex < destination.count)
        destination[destinationIndex] = source[sourceIndex];
}

void CopyMappedValue(const ValueConstant& from, const ValueArray& source, const ValueConstant& to,
                     ValueArray& destination)
{
    // Types must match exactly. A trigger is not copied to a bool, although both live in
    // m_BoolValues.
    if (from.m_Type != to.m_Type)
        return;
    switch (from.m_Type)
    {
    case kFloatValue: CopyElement(source.m_FloatValues, from.m_Index, destination.m_FloatValues, to.m_Index); break;
    case kIntValue: CopyElement(source.m_IntValues, from.m_Index, destination.m_IntValues, to.m_Index); break;
    case kBoolValue:
    case kTriggerValue: CopyElement(source.m_BoolValues, from.m_Index, destination.m_BoolValues, to.m_Index); break;
    case kPositionValue:
        CopyElement(source.m_PositionValues, from.m_Index, destination.m_PositionValues, to.m_Index);
        break;
    case kQuaternionValue:
        CopyElement(source.m_QuaternionValues, from.m_Index, destination.m_QuaternionValues, to.m_Index);
        break;
    case kScaleValue: CopyElement(source.m_ScaleValues, from.m_Index, destination.m_ScaleValues, to.m_Index); break;
    default: break;
    }
}

// Looks up entry j of a constant; null when the mapping names no entry of it.
const ValueConstant* MappedEntry(const ValueArrayConstant& constant, int32_t j)
{
    if (j < 0 || static_cast<uint32_t>(j) >= constant.m_ValueArray.count)
        return nullptr;
    return &constant.m_ValueArray[static_cast<uint32_t>(j)];
}
} // namespace

ValueArrayConstant* CreateValueArrayConstant(uint32_t type, uint32_t count, memory::Allocator& allocator)
{
    ValueArrayConstant* constant = CreateHeader<ValueArrayConstant>(allocator);
    if (constant != nullptr)
        InitValueArrayConstant(constant, type, count, allocator);
    return constant;
}

// All entries share one type, so an entry's position is also its slot index: a count of 3 gives
// indices 0, 1 and 2. The constant must not own entries already, because AllocateSlot drops the
// old pointer without freeing it.
void InitValueArrayConstant(ValueArrayConstant* constant, uint32_t type, uint32_t count,
                            memory::Allocator& allocator)
{
    AllocateSlot(constant->m_ValueArray, count, alignof(ValueConstant), allocator);
    for (uint32_t i = 0; i < constant->m_ValueArray.count; ++i)
        constant->m_ValueArray[i] = {0, 0, type, i};
}

ValueArrayConstant* CopyValueArrayConstant(const ValueArrayConstant* constant, uint32_t count,
                                           memory::Allocator& allocator)
{
    ValueArrayConstant* copy = CreateHeader<ValueArrayConstant>(allocator);
    if (copy == nullptr)
        return nullptr;
    // Never more entries than the source holds.
    count = std::min(count, constant == nullptr ? 0u : constant->m_ValueArray.count);
    AllocateSlot(copy->m_ValueArray, count, alignof(ValueConstant), allocator);
    // Tests the count actually allocated. It is 0 for a null source, an empty request or a failed
    // block, so the source is read only when it exists.
    if (copy->m_ValueArray.count != 0)
        std::memcpy(copy->m_ValueArray.begin(), constant->m_ValueArray.begin(),
                    sizeof(ValueConstant) * copy->m_ValueArray.count);
    return copy;
}

void DestroyValueArrayConstant(ValueArrayConstant* constant, memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    FreeSlot(constant->m_ValueArray, allocator);
    allocator.Deallocate(constant);
}

// Scans linearly, so its cost grows with the number of entries. The result is a position in
// m_ValueArray, the kind of number the mappings hold, and not a slot index; that one is read from
// the entry's m_Index.
int32_t FindValueIndex(const ValueArrayConstant* constant, uint32_t id)
{
    if (constant == nullptr)
        return -1;
    for (uint32_t i = 0; i < constant->m_ValueArray.count; ++i)
        if (constant->m_ValueArray[i].m_ID == id)
            return static_cast<int32_t>(i);
    return -1;
}

ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant* constant, memory::Allocator& allocator)
{
    ValueArrayMask* mask = CreateMaskedSlots<ValueArrayMask>(constant, 1, allocator);
    if (mask != nullptr)
        ClearValueArrayMask(mask);
    return mask;
}

void DestroyValueArrayMask(ValueArrayMask* mask, memory::Allocator& allocator)
{
    DestroyMaskedSlots(mask, allocator);
}

void SetValueArrayMask(ValueArrayMask* mask, bool value)
{
    ForEachMaskedSlot(*mask, [&](OffsetArray<uint8_t>& slot) { std::fill(slot.begin(), slot.end(), value ? 1 : 0); });
}

void ClearValueArrayMask(ValueArrayMask* mask)
{
    SetValueArrayMask(mask, false);
}

// Entries of the destination beyond the source's length keep their old value, unlike in
// AndValueArrayMask, which clears them. The count serves as a byte count because mask entries are
// one byte, and memmove permits source and destination to be the same mask.
void CopyValueArrayMask(ValueArrayMask* destination, const ValueArrayMask* source)
{
    ForEachMaskedSlotPair(*destination, *source,
                          [](OffsetArray<uint8_t>& to, const OffsetArray<uint8_t>& from)
                          {
                              const uint32_t n = std::min(to.count, from.count);
                              if (n != 0)
                                  std::memmove(to.begin(), from.begin(), n);
                          });
}

void AndValueArrayMask(ValueArrayMask* destination, const ValueArrayMask* source)
{
    ForEachMaskedSlotPair(*destination, *source,
                          [](OffsetArray<uint8_t>& to, const OffsetArray<uint8_t>& from)
                          {
                              // Plain pointers, so that the loop runs many entries a step.
                              uint8_t* out = to.begin();
                              const uint8_t* in = from.begin();
                              const uint32_t both = std::min(to.count, from.count);
                              // Both sides are reduced to 0 or 1 before the AND. A bitwise AND of
                              // the raw bytes 2 and 1 would give 0 though both are set; this gives
                              // 1.
                              for (uint32_t i = 0; i < both; ++i)
                                  out[i] = uint8_t(uint8_t(out[i] != 0) & uint8_t(in[i] != 0));
                              // Entries the source lacks count as unset. With 4 destination and 2
                              // source entries, the last two become 0.
                              for (uint32_t i = both; i < to.count; ++i)
                                  out[i] = 0;
                          });
}

// Flips only the lowest bit, so it relies on entries being exactly 0 or 1. A 2 would become 3 and
// still count as set.
void InvertValueArrayMask(ValueArrayMask* mask)
{
    ForEachMaskedSlot(*mask,
                      [](OffsetArray<uint8_t>& slot)
                      {
                          for (uint8_t& entry : slot)
                              entry ^= 1;
                      });
}

ValueArrayWeight* CreateValueArrayWeight(const ValueArrayConstant* constant, memory::Allocator& allocator)
{
    ValueArrayWeight* weights = CreateMaskedSlots<ValueArrayWeight>(constant, alignof(float), allocator);
    if (weights != nullptr)
        SetValueArrayWeight(weights, 0.0f);
    return weights;
}

void DestroyValueArrayWeight(ValueArrayWeight* weights, memory::Allocator& allocator)
{
    DestroyMaskedSlots(weights, allocator);
}

void SetValueArrayWeight(ValueArrayWeight* weights, float value)
{
    ForEachMaskedSlot(*weights, [&](OffsetArray<float>& slot) { std::fill(slot.begin(), slot.end(), value); });
}

// Each element type passes its own alignment, and the fills then run over the counts really
// obtained, so a failed slot is simply skipped. The quaternion default is the identity rotation
// and the scale default leaves sizes unchanged, so neither may be replaced by plain zeroing.
ValueArray* CreateValueArray(const ValueArrayConstant* constant, memory::Allocator& allocator)
{
    ValueArray* values = CreateHeader<ValueArray>(allocator);
    if (values == nullptr)
        return nullptr;
    const SlotCounts counts = CountSlots(constant);
    AllocateSlot(values->m_BoolValues, counts.bools, alignof(bool), allocator);
    AllocateSlot(values->m_IntValues, counts.ints, alignof(int32_t), allocator);
    AllocateSlot(values->m_FloatValues, counts.floats, alignof(float), allocator);
    AllocateSlot(values->m_PositionValues, counts.positions, alignof(float4), allocator);
    AllocateSlot(values->m_QuaternionValues, counts.quaternions, alignof(float4), allocator);
    AllocateSlot(values->m_ScaleValues, counts.scales, alignof(float4), allocator);
    std::fill(values->m_BoolValues.begin(), values->m_BoolValues.end(), false);
    std::fill(values->m_IntValues.begin(), values->m_IntValues.end(), 0);
    std::fill(values->m_FloatValues.begin(), values->m_FloatValues.end(), 0.0f);
    std::fill(values->m_PositionValues.begin(), values->m_PositionValues.end(), float4{0, 0, 0, 0});
    std::fill(values->m_QuaternionValues.begin(), values->m_QuaternionValues.end(), float4{0, 0, 0, 1});
    std::fill(values->m_ScaleValues.begin(), values->m_ScaleValues.end(), float4{1, 1, 1, 1});
    return values;
}

void DestroyValueArray(ValueArray* values, memory::Allocator& allocator)
{
    if (values == nullptr)
        return;
    // Freed on its own because ForEachMaskedSlot does not visit booleans.
    FreeSlot(values->m_BoolValues, allocator);
    ForEachMaskedSlot(*values, [&](auto& slot) { FreeSlot(slot, allocator); });
    allocator.Deallocate(values);
}

// Pairs elements by position within each slot and consults no constant, so both arrays should be
// laid out from matching constants. With 5 source and 3 destination floats, the first 3 are
// copied; a longer destination keeps its tail.
void ValueArrayCopy(const ValueArray* source, ValueArray* destination)
{
    const auto copy = [](const auto& from, auto& to)
    { std::copy_n(from.begin(), std::min(from.count, to.count), to.begin()); };
    copy(source->m_BoolValues, destination->m_BoolValues);
    copy(source->m_IntValues, destination->m_IntValues);
    copy(source->m_FloatValues, destination->m_FloatValues);
    copy(source->m_PositionValues, destination->m_PositionValues);
    copy(source->m_QuaternionValues, destination->m_QuaternionValues);
    copy(source->m_ScaleValues, destination->m_ScaleValues);
}

// The mapping must hold one number for each destination entry. With {2, -1}, destination entry 0
// takes the value of source entry 2 and entry 1 keeps what it had. One source entry may feed
// several destinations.
void ValueArrayCopyByDestination(const ValueArrayConstant* sourceConstant, const ValueArray* source,
                                 const ValueArrayConstant* destinationConstant, ValueArray* destination,
                                 const int32_t* mapping)
{
    for (uint32_t i = 0; i < destinationConstant->m_ValueArray.count; ++i)
        if (const ValueConstant* from = MappedEntry(*sourceConstant, mapping[i]))
            CopyMappedValue(*from, *source, destinationConstant->m_ValueArray[i], *destination);
}

// Here the mapping needs one number for each source entry. If two source entries name the same
// destination, the later one wins, because entries are copied in ascending order.
void ValueArrayCopyBySource(const ValueArrayConstant* sourceConstant, const ValueArray* source,
                            const ValueArrayConstant* destinationConstant, ValueArray* destination,
                            const int32_t* mapping)
{
    for (uint32_t i = 0; i < sourceConstant->m_ValueArray.count; ++i)
        if (const ValueConstant* to = MappedEntry(*destinationConstant, mapping[i]))
            CopyMappedValue(sourceConstant->m_ValueArray[i], *source, *to, *destination);
}

void ValueArrayCopyMasked(const ValueArray* source, ValueArray* destination, const ValueArrayMask* mask)
{
    const auto copy = [](const auto& from, auto& to, const OffsetArray<uint8_t>& masked)
    {
        // The shortest of the three slots sets the range, so an element without a mask entry is
        // treated as not masked. Any nonzero byte selects its element, and unselected ones keep
        // the destination's value.
        const uint32_t n = std::min({from.count, to.count, masked.count});
        for (uint32_t i = 0; i < n; ++i)
            if (masked[i] != 0)
                to[i] = from[i];
    };
    copy(source->m_PositionValues, destination->m_PositionValues, mask->m_PositionValues);
    copy(source->m_QuaternionValues, destination->m_QuaternionValues, mask->m_QuaternionValues);
    copy(source->m_ScaleValues, destination->m_ScaleValues, mask->m_ScaleValues);
    copy(source->m_FloatValues, destination->m_FloatValues, mask->m_FloatValues);
    copy(source->m_IntValues, destination->m_IntValues, mask->m_IntValues);
}
} // namespace kinemor
