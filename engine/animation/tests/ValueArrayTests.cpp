/*
 * Exercises value arrays from creation to their stored form: constants and their search, default
 * values, masks, the copy variants, failed allocations and a write read back through three
 * readers. Most tests allocate through a recording allocator, which notes the size and alignment
 * of each request and expects no live block when it is destroyed. It therefore has to be declared
 * before the constant builders, whose destructors free into it.
 */
#include "engine/animation/kinemor/ValueArray.h"

#include "engine/core/memory/MemoryLabels.h"
#include "engine/objects/tests/support/StoredBytes.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "engine/serialize/SerializeUtility.h"
#include "engine/serialize/StreamedBinaryWriter.h"
#include "engine/serialize/TypeTreeWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

namespace
{
using namespace kinemor;

// Records every block so that a test sees the sizes, the alignments and that everything comes back.
class RecordingAllocator final : public memory::Allocator
{
public:
    // A request as the caller made it, before the rounding done in Allocate.
    struct Block
    {
        size_t size;
        size_t alignment;
    };

    // Runs after the objects declared later in the test are gone, so a ConstantBuilder made after
    // the allocator has already returned its blocks by now.
    ~RecordingAllocator() { EXPECT_TRUE(m_Live.empty()) << m_Live.size() << " blocks not freed"; }

    void* Allocate(size_t size, size_t alignment) override
    {
        // Refused before anything is recorded, so a failed request leaves no entry in the block
        // list and no live block to return.
        if (m_Fail)
            return nullptr;
        // aligned_alloc wants a size that is a multiple of the alignment. Rounding up to a
        // multiple of 16 (20 becomes 32) satisfies that for alignments up to 16, the largest these
        // tests expect; smaller alignments are raised to 8.
        void* block = std::aligned_alloc(alignment < 8 ? 8 : alignment, (size + 15) / 16 * 16);
        m_Live.insert(block);
        // The unrounded size is kept, so a test can compare it with the exact count times the
        // element size.
        blocks.push_back({size, alignment});
        return block;
    }
    // Null is ignored. For other pointers the erase must remove exactly one entry, so a block that
    // was already freed or came from elsewhere fails the expectation.
    void Deallocate(void* block) override
    {
        if (block == nullptr)
            return;
        EXPECT_EQ(m_Live.erase(block), 1u);
        std::free(block);
    }
    // There is no way back, but blocks handed out earlier can still be freed, so a constant built
    // before the call is released normally.
    void FailFromNowOn() { m_Fail = true; }

    // Grows with each successful allocation and does not shrink on a free. A test clears it to
    // start counting from a chosen point.
    std::vector<Block> blocks;

private:
    std::set<void*> m_Live;
    bool m_Fail = false;
};

// A constant with entries {id, type, index} as given.
struct ConstantBuilder
{
    // Held by reference for the destructor, so the allocator has to outlive the builder.
    RecordingAllocator& allocator;
    ValueArrayConstant* constant = nullptr;

    ConstantBuilder(RecordingAllocator& a, std::initializer_list<ValueConstant> entries) : allocator(a)
    {
        // The type passed here does not matter, since the loop below overwrites each entry in
        // full.
        constant = CreateValueArrayConstant(kNoValueType, static_cast<uint32_t>(entries.size()), allocator);
        uint32_t i = 0;
        for (const ValueConstant& e : entries)
            constant->m_ValueArray[i++] = e;
    }
    ~ConstantBuilder() { DestroyValueArrayConstant(constant, allocator); }
};

TEST(ValueArrayTest, ConstantsAreCreatedCopiedAndSearched)
{
    RecordingAllocator allocator;
    ValueArrayConstant* constant = CreateValueArrayConstant(kFloatValue, 3, allocator);
    // One block for the header, then one for the entries.
    ASSERT_EQ(allocator.blocks.size(), 2u);
    EXPECT_EQ(allocator.blocks[0].alignment, 8u);
    EXPECT_EQ(allocator.blocks[1].alignment, 4u);
    EXPECT_EQ(allocator.blocks[1].size, 3 * sizeof(ValueConstant));
    for (uint32_t i = 0; i < 3; ++i)
    {
        const ValueConstant& e = constant->m_ValueArray[i];
        EXPECT_EQ(e.m_ID, 0u);
        EXPECT_EQ(e.m_TypeID, 0u);
        EXPECT_EQ(e.m_Type, kFloatValue);
        EXPECT_EQ(e.m_Index, i);
    }
    constant->m_ValueArray[0].m_ID = 7;
    constant->m_ValueArray[1].m_ID = 9;
    // The ID 9 is given twice on purpose: the search must return the first match, index 1.
    constant->m_ValueArray[2].m_ID = 9;
    // Copies just the first two of the three entries. ID 9 is still found in the copy, at index 1.
    ValueArrayConstant* copy = CopyValueArrayConstant(constant, 2, allocator);
    ASSERT_EQ(copy->m_ValueArray.count, 2u);
    EXPECT_EQ(copy->m_ValueArray[1].m_ID, 9u);

    // A constant without entries has a null data pointer, and the search below must return -1
    // without reading through it.
    ValueArrayConstant* empty = CreateValueArrayConstant(kIntValue, 0, allocator);
    EXPECT_TRUE(empty->m_ValueArray.data.IsNull());
    struct Case
    {
        const ValueArrayConstant* constant;
        uint32_t id;
        int32_t index;
    };
    // Covers a hit, a duplicate, a missing ID, a shortened copy, an empty constant and a null
    // constant. The last three ask whether the search respects the count and accepts null.
    const Case cases[] = {{constant, 7, 0}, {constant, 9, 1}, {constant, 8, -1},
                          {copy, 9, 1},     {empty, 0, -1},   {nullptr, 0, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(FindValueIndex(c.constant, c.id), c.index) << c.id;

    DestroyValueArrayConstant(empty, allocator);
    DestroyValueArrayConstant(copy, allocator);
    DestroyValueArrayConstant(constant, allocator);
    // Destroying null is allowed and must not reach the allocator as a block to free.
    DestroyValueArrayConstant(nullptr, allocator);
}

TEST(ValueArrayTest, FreshArraysHoldTheirDefaultsAndEmptySlotsAllocateNothing)
{
    RecordingAllocator allocator;
    // A trigger shares the bool slot, which is why it has index 1 after the bool at 0 and that
    // slot counts 2. The entries of type 2 and of no type add no slot.
    ConstantBuilder c(allocator, {{1, 0, kFloatValue, 0},
                                  {2, 0, kBoolValue, 0},
                                  {3, 0, kTriggerValue, 1},
                                  {4, 0, kQuaternionValue, 0},
                                  {5, 0, kScaleValue, 0},
                                  {6, 0, kPositionValue, 0},
                                  {7, 0, 2, 0},
                                  {8, 0, kNoValueType, 0}});
    // Drops the constant's own two blocks so that the counts below cover the value array alone.
    allocator.blocks.clear();
    ValueArray* values = CreateValueArray(c.constant, allocator);
    // Header, then bool, float, position, quaternion, scale; no int slot.
    ASSERT_EQ(allocator.blocks.size(), 6u);
    // The float4 slots need 16 bytes of alignment; bools and floats get by with their own size.
    const size_t alignments[] = {8, 1, 4, 16, 16, 16};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(allocator.blocks[i].alignment, alignments[i]) << i;
    EXPECT_EQ(values->m_BoolValues.count, 2u);
    EXPECT_EQ(values->m_IntValues.count, 0u);
    EXPECT_TRUE(values->m_IntValues.data.IsNull());
    EXPECT_FALSE(values->m_BoolValues[1]);
    EXPECT_EQ(values->m_FloatValues[0], 0.0f);
    const float4 p = values->m_PositionValues[0], q = values->m_QuaternionValues[0],
                 s = values->m_ScaleValues[0];
    // Zeroed memory would be enough for positions but not for the two below: a quaternion starts
    // at the identity and a scale at 1 in all four lanes.
    EXPECT_EQ((std::vector<float>{p.x, p.y, p.z, p.w}), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ((std::vector<float>{q.x, q.y, q.z, q.w}), (std::vector<float>{0, 0, 0, 1}));
    EXPECT_EQ((std::vector<float>{s.x, s.y, s.z, s.w}), (std::vector<float>{1, 1, 1, 1}));

    ValueArrayMask* mask = CreateValueArrayMask(c.constant, allocator);
    ValueArrayWeight* weights = CreateValueArrayWeight(c.constant, allocator);
    // The constant has two bool values, yet masks and weights keep no slot for them. Code that
    // walks the mask slots must not expect the bool count of the values.
    EXPECT_EQ(mask->m_BoolValues.count, 0u);
    EXPECT_EQ(weights->m_BoolValues.count, 0u);
    EXPECT_EQ(mask->m_FloatValues.count, 1u);
    EXPECT_EQ(mask->m_FloatValues[0], 0);
    EXPECT_EQ(weights->m_ScaleValues[0], 0.0f);

    SetValueArrayWeight(weights, 0.5f);
    EXPECT_EQ(weights->m_PositionValues[0], 0.5f);
    DestroyValueArrayWeight(weights, allocator);
    DestroyValueArrayMask(mask, allocator);
    DestroyValueArray(values, allocator);
    DestroyValueArray(nullptr, allocator);
    DestroyValueArrayMask(nullptr, allocator);
    DestroyValueArrayWeight(nullptr, allocator);
}

TEST(ValueArrayTest, MaskOperationsWorkSlotBySlot)
{
    RecordingAllocator allocator;
    ConstantBuilder c(allocator, {{1, 0, kFloatValue, 0}, {2, 0, kFloatValue, 1}, {3, 0, kIntValue, 0}});
    ValueArrayMask* a = CreateValueArrayMask(c.constant, allocator);
    ValueArrayMask* b = CreateValueArrayMask(c.constant, allocator);
    a->m_FloatValues[0] = 1;
    a->m_IntValues[0] = 1;
    b->m_FloatValues[0] = 1;
    b->m_FloatValues[1] = 1;
    // Changes the first mask in place: floats {1, 0} and {1, 1} give {1, 0}, and the int, set only
    // in the first mask, is cleared.
    AndValueArrayMask(a, b);
    EXPECT_EQ(a->m_FloatValues[0], 1);
    EXPECT_EQ(a->m_FloatValues[1], 0);
    EXPECT_EQ(a->m_IntValues[0], 0);
    // A logical inversion: 1 has to become exactly 0, which a bitwise complement would not give,
    // and a second inversion has to restore 1.
    InvertValueArrayMask(a);
    EXPECT_EQ(a->m_FloatValues[0], 0);
    EXPECT_EQ(a->m_FloatValues[1], 1);
    InvertValueArrayMask(a);
    EXPECT_EQ(a->m_FloatValues[0], 1);
    EXPECT_EQ(a->m_FloatValues[1], 0);
    // The destination comes first here, the reverse of ValueArrayCopy, which takes the source
    // first. The second float changes from 0 to 1 because it is set in b.
    CopyValueArrayMask(a, b);
    EXPECT_EQ(a->m_FloatValues[1], 1);
    SetValueArrayMask(a, true);
    EXPECT_EQ(a->m_IntValues[0], 1);
    ClearValueArrayMask(a);
    EXPECT_EQ(a->m_FloatValues[0], 0);
    DestroyValueArrayMask(b, allocator);
    DestroyValueArrayMask(a, allocator);
}

TEST(ValueArrayTest, CopiesKeepToCommonSlotsAndMatchingTypes)
{
    RecordingAllocator allocator;
    ConstantBuilder big(allocator, {{1, 0, kFloatValue, 0}, {2, 0, kFloatValue, 1}, {3, 0, kBoolValue, 0}});
    // ID 3 is a trigger here and a bool in the larger constant. Both use element 0 of the bool
    // slot, so the copies that compare types can be told from the plain copy, which does not.
    ConstantBuilder small(allocator, {{1, 0, kFloatValue, 0}, {3, 0, kTriggerValue, 0}});
    ValueArray* source = CreateValueArray(big.constant, allocator);
    ValueArray* destination = CreateValueArray(small.constant, allocator);
    source->m_FloatValues[0] = 3.0f;
    source->m_FloatValues[1] = 4.0f;
    source->m_BoolValues[0] = true;

    // Plain copy: the common prefix of each slot.
    ValueArrayCopy(source, destination);
    EXPECT_EQ(destination->m_FloatValues[0], 3.0f);
    // The plain copy works on slots and ignores entry types, so the bool value lands in the
    // trigger's element.
    EXPECT_TRUE(destination->m_BoolValues[0]);

    // Mapped copies: -1, an entry outside the other constant, and bool to trigger copy nothing.
    destination->m_FloatValues[0] = 0.0f;
    destination->m_BoolValues[0] = false;
    // Indexed by destination entry and naming a source entry: float entry 0 takes source entry 1,
    // which is 4. Trigger entry 1 points at the bool entry 2 and is refused because the types
    // differ.
    const int32_t byDestination[] = {1, 2};
    ValueArrayCopyByDestination(big.constant, source, small.constant, destination, byDestination);
    EXPECT_EQ(destination->m_FloatValues[0], 4.0f);
    EXPECT_FALSE(destination->m_BoolValues[0]);
    // Indexed by source entry and naming a destination entry: the first goes nowhere, the second
    // goes to entry 0, and 7 lies beyond the two destination entries and has to be skipped.
    const int32_t bySource[] = {-1, 0, 7};
    destination->m_FloatValues[0] = 0.0f;
    ValueArrayCopyBySource(big.constant, source, small.constant, destination, bySource);
    EXPECT_EQ(destination->m_FloatValues[0], 4.0f);
    const int32_t none[] = {-1, -1};
    // A value that neither source float holds, so an unwanted copy would be noticed.
    destination->m_FloatValues[0] = 9.0f;
    ValueArrayCopyByDestination(big.constant, source, small.constant, destination, none);
    EXPECT_EQ(destination->m_FloatValues[0], 9.0f);

    // A slot index beyond its slot, as a lying constant may hold, copies nothing.
    small.constant->m_ValueArray[0].m_Index = 5;
    // Entry 0 maps to a valid source of the same type, so the check of the slot index is all that
    // stops a write to element 5 of a slot with one float.
    const int32_t first[] = {0, -1};
    ValueArrayCopyByDestination(big.constant, source, small.constant, destination, first);
    EXPECT_EQ(destination->m_FloatValues[0], 9.0f);

    // Masked copy: only the masked elements.
    ValueArray* target = CreateValueArray(big.constant, allocator);
    ValueArrayMask* mask = CreateValueArrayMask(big.constant, allocator);
    mask->m_FloatValues[1] = 1;
    ValueArrayCopyMasked(source, target, mask);
    EXPECT_EQ(target->m_FloatValues[0], 0.0f);
    EXPECT_EQ(target->m_FloatValues[1], 4.0f);
    // The source bool is true, but the mask has no bool slot, so a masked copy leaves bools alone.
    EXPECT_FALSE(target->m_BoolValues[0]);

    DestroyValueArrayMask(mask, allocator);
    DestroyValueArray(target, allocator);
    DestroyValueArray(destination, allocator);
    DestroyValueArray(source, allocator);
}

TEST(ValueArrayTest, AFailedAllocationLeavesEmptySlots)
{
    RecordingAllocator allocator;
    // Built before the failures begin, since the later calls need a valid constant to read.
    ConstantBuilder c(allocator, {{1, 0, kFloatValue, 0}});
    allocator.FailFromNowOn();
    // The header is the first allocation, so when that fails the caller gets null rather than an
    // array with empty slots.
    EXPECT_EQ(CreateValueArray(c.constant, allocator), nullptr);
    EXPECT_EQ(CreateValueArrayMask(c.constant, allocator), nullptr);
    EXPECT_EQ(CreateValueArrayConstant(kFloatValue, 2, allocator), nullptr);
}

TEST(ValueArrayTest, EngineAllocatorServesAlignedBlocks)
{
    memory::KinemorAllocator allocator(kMemTempAlloc);
    // Creation gives the three entries the indices 0 to 2, so the constant describes a slot of
    // three quaternions without further setup.
    ValueArrayConstant* constant = CreateValueArrayConstant(kQuaternionValue, 3, allocator);
    ValueArray* values = CreateValueArray(constant, allocator);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(values->m_QuaternionValues.begin()) % 16, 0u);
    EXPECT_EQ(values->m_QuaternionValues[2].w, 1.0f);
    DestroyValueArray(values, allocator);
    DestroyValueArrayConstant(constant, allocator);
    allocator.Deallocate(nullptr);
}
// Copies the values into memory from the allocator and points the array at them, so the elements
// live as long as that allocator. T is taken from the array argument, which lets callers pass a
// plain braced list. Types smaller than 4 bytes are still aligned to 4.
template <class T>
void PlaceValues(OffsetArray<T>& array, memory::Allocator& allocator, std::vector<T> values)
{
    T* elements = AllocateBlobElements<T>(&allocator, values.size(), alignof(T) < 4 ? 4 : alignof(T));
    for (size_t i = 0; i < values.size(); ++i)
        elements[i] = values[i];
    array.count = static_cast<uint32_t>(values.size());
    array.data.Set(elements);
}

// Flattens the vectors to plain floats so that EXPECT_EQ can compare a whole slot exactly and
// print it on failure.
std::vector<float> Lanes(const OffsetArray<float4>& array)
{
    std::vector<float> lanes;
    for (const float4& v : array)
        lanes.insert(lanes.end(), {v.x, v.y, v.z, v.w});
    return lanes;
}

TEST(ValueArrayTest, StoredFormPadsBoolsAndStoresThreeLanes)
{
    memory::ChainedAllocator allocator(1024);
    ValueArray stored{};
    // Three bools, then padding to 4.
    bool* bools = AllocateBlobElements<bool>(&allocator, 3, 4);
    bools[0] = true;
    bools[2] = true;
    stored.m_BoolValues.count = 3;
    stored.m_BoolValues.data.Set(bools);
    PlaceValues(stored.m_IntValues, allocator, {7});
    // The 9 in the fourth lane is there to be lost: positions are stored as three floats.
    PlaceValues(stored.m_PositionValues, allocator, {float4{1, 2, 3, 9}});
    PlaceValues(stored.m_QuaternionValues, allocator, {float4{0, 0, 0.5f, 1}});
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteSerializedBytes(
        bytes, kNoTransferFlags,
        [](StreamedBinaryWriter& w, void* o) { static_cast<ValueArray*>(o)->Transfer(w); }, &stored));
    // Bools 4 + 3 + 1, ints 4 + 4, no floats 4, one float3 4 + 12, one float4 4 + 16, no scales 4.
    EXPECT_EQ(bytes.size(), 60u);
    TypeTree tree;
    // The tree describes the stored layout. The swapped case uses it to find the scalars to
    // reverse, and the safe reader uses it to interpret the bytes.
    GenerateTypeTree(stored, "ValueArray", tree);

    // The same bytes are read in native order, with swapped byte order, and through the type tree.
    // The results must agree.
    for (int kind = 0; kind < 3; ++kind)
    {
        SCOPED_TRACE(kind);
        memory::ChainedAllocator readAllocator(1024);
        ValueArray read{};
        // A copy for each pass, because the swapped case reverses the bytes in place.
        dynamic_array<uint8_t> input = bytes;
        MemoryCacheReader cache(input);
        if (kind == 0)
        {
            StreamedBinaryReader reader(0, kMemDefault);
            // Transfer has no allocator parameter, so the reader carries the one from which the
            // arrays take their memory. It has to be set before the transfer starts.
            reader.SetUserData(static_cast<memory::Allocator*>(&readAllocator));
            reader.GetCachedReader().BeginReading(&cache, 0, input.size());
            read.Transfer(reader);
            // The end position must equal the input size: a wrong padding or lane count would stop
            // the read short of the 60 bytes or run past them.
            EXPECT_EQ(reader.GetCachedReader().EndReading(), input.size());
        }
        else if (kind == 1)
        {
            objects_test::SwapScalars(tree.Root(), input.data(), 0);
            StreamedBinaryReaderSwapped reader(TransferSwapBytes, kMemDefault);
            reader.SetUserData(static_cast<memory::Allocator*>(&readAllocator));
            reader.GetCachedReader().BeginReading(&cache, 0, input.size());
            read.Transfer(reader);
            EXPECT_EQ(reader.GetCachedReader().EndReading(), input.size());
        }
        else
        {
            SafeBinaryReader reader(kNoTransferFlags, kMemDefault, tree.Root(), 0,
                                    static_cast<int32_t>(input.size()), &cache);
            reader.SetUserData(static_cast<memory::Allocator*>(&readAllocator));
            TransferRootSafeRead(read, "ValueArray", reader);
            reader.EndReading();
        }
        ASSERT_EQ(read.m_BoolValues.count, 3u);
        EXPECT_TRUE(read.m_BoolValues[0]);
        EXPECT_FALSE(read.m_BoolValues[1]);
        EXPECT_TRUE(read.m_BoolValues[2]);
        ASSERT_EQ(read.m_IntValues.count, 1u);
        EXPECT_EQ(read.m_IntValues[0], 7);
        EXPECT_EQ(read.m_FloatValues.count, 0u);
        // The fourth lane of a position is not stored: it reads as 0.
        EXPECT_EQ(Lanes(read.m_PositionValues), (std::vector<float>{1, 2, 3, 0}));
        EXPECT_EQ(Lanes(read.m_QuaternionValues), (std::vector<float>{0, 0, 0.5f, 1}));
        // In the stored bytes the quaternion starts at offset 8 + 8 + 4 + 16 + 4 = 40, which is
        // not a multiple of 16, so the reader has to place the elements in aligned memory of its
        // own.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(read.m_QuaternionValues.begin()) % 16, 0u);
        EXPECT_EQ(read.m_ScaleValues.count, 0u);
    }
}
} // namespace
