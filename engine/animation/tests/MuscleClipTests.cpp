// The muscle clip inside an animation clip: its blob through every reader and writer, the defaults a reader
// creates, the conversions of older data, and stored counts and sizes that lie.
#include <gtest/gtest.h>

#include "engine/animation/clips/AnimationClip.h"
#include "engine/animation/clips/ClipMuscleConstant.h"
#include "engine/animation/kinemor/ClipSampling.h"
#include "engine/animation/kinemor/ValueNames.h"
#include "engine/animation/tests/ReaderCorpus.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/ObjectTransfer.h"
#include "platform/testsupport/KeptCorpus.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/objects/tests/support/StoredBytes.h"
#include "engine/serialize/GenerateIDFunctor.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/PPtrRemapper.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "engine/serialize/SerializeUtility.h"
#include "engine/serialize/TypeTree.h"
#include "engine/serialize/TypeTreeWriter.h"
#include "tools/muscleclip/MuscleClipBuilder.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace
{
using kinemor::OffsetArray;

// Creates a clip on construction and destroys it when the scope ends, also when an ASSERT leaves
// the test early. A copy would destroy the same clip twice, so pass the raw `clip` pointer or a
// reference on instead.
struct OwnedClip
{
    AnimationClip* clip = CreateObjectOfClass<AnimationClip>();
    ~OwnedClip() { DestroyObject(clip); }
    AnimationClip* operator->() const { return clip; }
};

// Copies `values` into memory from the allocator and points the array at it, setting count and
// data together. T is deduced from the array alone, which is why callers can pass a braced list
// such as {7.0f}. An earlier block of the array is not released.
template <class T>
void Fill(OffsetArray<T>& array, kinemor::memory::Allocator& allocator, const std::vector<T>& values)
{
    T* elements = kinemor::AllocateBlobElements<T>(&allocator, values.size(), 4);
    std::copy(values.begin(), values.end(), elements);
    array.count = static_cast<uint32_t>(values.size());
    array.data.Set(elements);
}

// The bit pattern of the float as a streamed clip stores it among integer words, so 2.0f becomes
// 0x40000000. Copying the bytes avoids both a numeric conversion and an aliasing cast.
uint32_t Word(float value)
{
    uint32_t word;
    std::memcpy(&word, &value, 4);
    return word;
}

// Streamed curve 0 is x = 2t, streamed curve 1 the constant 5 (one frame at 0 s, two keys); one dense curve
// of two frames at 1 Hz (0 and 2); one constant 7.
std::vector<uint32_t> StreamedWords()
{
    // A frame is its time and key count, then five words per key: the curve index and four
    // coefficients from the cubic term down to the constant. Key 0 is 0, 0, 0, 2, 0, giving 2t;
    // key 1 is 1, 0, 0, 0, 5, giving the constant 5. The line break falls inside key 0.
    return {Word(0.0f), 2, 0,          Word(0.0f), Word(0.0f), Word(2.0f),
            Word(0.0f), 1, Word(0.0f), Word(0.0f), Word(0.0f), Word(5.0f)};
}

// `typeID` is a value-name ID for the first component of a position, rotation or scale, and 0 for
// the components that follow it. Another number, such as 77, marks a value that stands alone.
kinemor::ValueConstant Value(uint32_t id, uint32_t typeID)
{
    kinemor::ValueConstant value;
    value.m_ID = id;
    value.m_TypeID = typeID;
    return value;
}

// A muscle clip with every part set off its default, in the clip's allocator. `values` is the value array
// of the curves' binding.
ClipMuscleConstant* AddFullMuscleClip(AnimationClip& clip, const std::vector<kinemor::ValueConstant>& values,
                                      uint32_t recordedSize)
{
    // The muscle clip and the arrays under it all come from the clip's own allocator, so the
    // caller gets a pointer to look through and must not delete it.
    kinemor::memory::ChainedAllocator& allocator = clip.GetClipAllocator();
    ClipMuscleConstant* muscle =
        new (allocator.Allocate(sizeof(ClipMuscleConstant), 16)) ClipMuscleConstant();
    kinemor::Clip* curves = kinemor::AllocateBlobElements<kinemor::Clip>(&allocator, 1, 8);
    muscle->m_Clip.Set(curves);
    Fill(curves->m_StreamedClip.data, allocator, StreamedWords());
    // The curve count is set by hand next to the words and has to agree with the key indices 0 and
    // 1 in them.
    curves->m_StreamedClip.curveCount = 2;
    curves->m_DenseClip.m_FrameCount = 2;
    curves->m_DenseClip.m_CurveCount = 1;
    curves->m_DenseClip.m_SampleRate = 1.0f;
    Fill(curves->m_DenseClip.m_SampleArray, allocator, {0.0f, 2.0f});
    Fill(curves->m_ConstantClip.data, allocator, {7.0f});
    kinemor::ValueArrayConstant* binding =
        kinemor::AllocateBlobElements<kinemor::ValueArrayConstant>(&allocator, 1, 8);
    // The value array is free of any tie to the four curves: callers pass eight values, three, or
    // none, depending on which bindings they want rebuilt.
    Fill(binding->m_ValueArray, allocator, values);
    curves->m_Binding.Set(binding);
    // The marks in the fixed arrays sit on the last element (DoF 51, TDoF 6, goal 3, finger DoF
    // 19), so a reader that stops early or slips by one element loses them.
    muscle->m_DeltaPose.m_DoFArray[51] = 3.0f;
    muscle->m_DeltaPose.m_TDoFArray[6].z = 4.0f;
    muscle->m_DeltaPose.m_GoalArray[3].m_WeightR = 0.25f;
    muscle->m_DeltaPose.m_RightHandPose.m_DoFArray[19] = 6.0f;
    muscle->m_DeltaPose.m_RootX.q.w = 0.5f;
    muscle->m_RightFootStartX.s.y = 2.0f;
    muscle->m_AverageSpeed = {1.0f, 2.0f, 3.0f};
    muscle->m_StartTime = 0.5f;
    muscle->m_StopTime = 2.5f;
    muscle->m_CycleOffset = 0.125f;
    muscle->m_IndexArray[7] = 0;
    muscle->m_IndexArray[8] = 3;
    muscle->m_IndexArray[9] = 4; // past the four curves
    Fill(muscle->m_ValueArrayDelta, allocator, {ValueDelta{0.0f, 5.0f}, ValueDelta{1.0f, 2.0f}});
    Fill(muscle->m_ValueArrayReferencePose, allocator, {0.5f, 0.25f, 0.0f, 7.0f});
    // m_LoopTime is not set here. VersionOneLoopsWithItsLoopBlend depends on it staying false
    // while m_LoopBlend is true.
    muscle->m_Mirror = true;
    muscle->m_LoopBlend = true;
    muscle->m_KeepOriginalPositionY = false;
    muscle->m_HeightFromFeet = true;
    // The recorded size is handed over as given and is not measured from the blob, so tests can
    // claim too little (16) or far too much (0xFFFFFF00).
    clip.SetMuscleClip(muscle, recordedSize);
    return muscle;
}

// Copies the elements out so that two arrays in different blobs compare by value, and a mismatch
// prints its contents.
template <class T> std::vector<T> Elements(const OffsetArray<T>& array)
{
    return std::vector<T>(array.begin(), array.end());
}

// Compares the members that AddFullMuscleClip marks, taking one element from each large fixed
// array. `a` must be the source clip, because its binding is dereferenced without a check. A
// failed ASSERT returns from this helper alone; the calling test carries on.
void ExpectSameMuscleClip(const ClipMuscleConstant& a, const ClipMuscleConstant& b)
{
    EXPECT_EQ(a.m_DeltaPose.m_DoFArray[51], b.m_DeltaPose.m_DoFArray[51]);
    EXPECT_EQ(a.m_DeltaPose.m_TDoFArray[6].z, b.m_DeltaPose.m_TDoFArray[6].z);
    EXPECT_EQ(a.m_DeltaPose.m_GoalArray[3].m_WeightR, b.m_DeltaPose.m_GoalArray[3].m_WeightR);
    EXPECT_EQ(a.m_DeltaPose.m_RightHandPose.m_DoFArray[19], b.m_DeltaPose.m_RightHandPose.m_DoFArray[19]);
    EXPECT_EQ(a.m_DeltaPose.m_RootX.q.w, b.m_DeltaPose.m_RootX.q.w);
    EXPECT_EQ(a.m_RightFootStartX.s.y, b.m_RightFootStartX.s.y);
    EXPECT_EQ(a.m_AverageSpeed.z, b.m_AverageSpeed.z);
    EXPECT_EQ(a.m_StartTime, b.m_StartTime);
    EXPECT_EQ(a.m_StopTime, b.m_StopTime);
    EXPECT_EQ(a.m_CycleOffset, b.m_CycleOffset);
    EXPECT_EQ(std::vector<int32_t>(std::begin(a.m_IndexArray), std::end(a.m_IndexArray)),
              std::vector<int32_t>(std::begin(b.m_IndexArray), std::end(b.m_IndexArray)));
    // The counts must agree before the loop, which indexes `b` with the count of `a`.
    ASSERT_EQ(a.m_ValueArrayDelta.count, b.m_ValueArrayDelta.count);
    for (uint32_t i = 0; i < a.m_ValueArrayDelta.count; ++i)
        EXPECT_EQ(a.m_ValueArrayDelta[i].m_Stop, b.m_ValueArrayDelta[i].m_Stop);
    EXPECT_EQ(Elements(a.m_ValueArrayReferencePose), Elements(b.m_ValueArrayReferencePose));
    EXPECT_EQ(a.m_Mirror, b.m_Mirror);
    EXPECT_EQ(a.m_LoopTime, b.m_LoopTime);
    EXPECT_EQ(a.m_LoopBlend, b.m_LoopBlend);
    EXPECT_EQ(a.m_KeepOriginalPositionY, b.m_KeepOriginalPositionY);
    EXPECT_EQ(a.m_HeightFromFeet, b.m_HeightFromFeet);
    const kinemor::Clip* ca = a.m_Clip.Get();
    const kinemor::Clip* cb = b.m_Clip.Get();
    ASSERT_NE(ca, nullptr);
    ASSERT_NE(cb, nullptr);
    EXPECT_EQ(Elements(ca->m_StreamedClip.data), Elements(cb->m_StreamedClip.data));
    EXPECT_EQ(ca->m_StreamedClip.curveCount, cb->m_StreamedClip.curveCount);
    EXPECT_EQ(ca->m_DenseClip.m_FrameCount, cb->m_DenseClip.m_FrameCount);
    EXPECT_EQ(ca->m_DenseClip.m_SampleRate, cb->m_DenseClip.m_SampleRate);
    EXPECT_EQ(Elements(ca->m_DenseClip.m_SampleArray), Elements(cb->m_DenseClip.m_SampleArray));
    EXPECT_EQ(Elements(ca->m_ConstantClip.data), Elements(cb->m_ConstantClip.data));
    ASSERT_NE(cb->m_Binding.Get(), nullptr);
    ASSERT_EQ(ca->m_Binding.Get()->m_ValueArray.count, cb->m_Binding.Get()->m_ValueArray.count);
    for (uint32_t i = 0; i < ca->m_Binding.Get()->m_ValueArray.count; ++i)
        EXPECT_EQ(ca->m_Binding.Get()->m_ValueArray[i].m_TypeID,
                  cb->m_Binding.Get()->m_ValueArray[i].m_TypeID);
}

// Describes the layout in which the clip is written. SafeRead needs this tree next to the bytes,
// and tests may edit it first to imitate data of another version.
TypeTree ClipTree(AnimationClip& clip)
{
    TypeTree tree;
    TypeTreeWriter writer(tree, kNoTransferFlags);
    clip.TransferTypeTree(writer);
    return tree;
}

// Reads the bytes by walking `tree`, so the tree must describe exactly these bytes. The final
// check demands that the reader ends at the last byte; a field that was skipped or read twice at
// the end would show there.
void SafeRead(AnimationClip& clip, const TypeTree& tree, const dynamic_array<uint8_t>& bytes)
{
    MemoryCacheReader cache(bytes);
    SafeBinaryReader reader(kNoTransferFlags, kMemDefault, tree.Root(), 0, static_cast<int32_t>(bytes.size()),
                            &cache);
    clip.TransferSafeRead(reader);
    EXPECT_EQ(reader.EndReading(), bytes.size());
}

// Three groups: a position of three values, a rotation of four, and one value that stands alone, 3
// + 4 + 1 = 8. A rebuild turns them into three bindings. The vector is filled before main runs, so
// GetValueNameID has to work without any setup.
const std::vector<kinemor::ValueConstant> kEightValues = {
    Value(0xA1, kinemor::GetValueNameID(kinemor::kPositionXName)),
    Value(0xA1, 0),
    Value(0xA1, 0),
    Value(0xA2, kinemor::GetValueNameID(kinemor::kQuaternionXName)),
    Value(0xA2, 0),
    Value(0xA2, 0),
    Value(0xA2, 0),
    Value(0xA3, 77)};

// Writes one clip and reads the same content back as a plain stream, as a byte-swapped stream and
// through the type tree. The three results must match the source and may differ in their bindings
// alone.
TEST(MuscleClipTest, BlobComesBackThroughEveryReader)
{
    OwnedClip stored;
    const ClipMuscleConstant* source = AddFullMuscleClip(*stored.clip, kEightValues, 16);
    // One frame of two keys: two words of frame head and five per key.
    EXPECT_EQ(source->m_Clip.Get()->m_StreamedClip.data.count * 4, 48u);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(SerializeObjectToBytes(*stored.clip, bytes, kNoTransferFlags));
    const TypeTree tree = ClipTree(*stored.clip);

    enum Kind
    {
        kStream,
        kSwapped,
        kTypeTree
    };
    for (Kind kind : {kStream, kSwapped, kTypeTree})
    {
        SCOPED_TRACE(kind);
        // The capture has to exist before the read starts, or messages logged during the read
        // would be missed.
        objects_test::LogCapture log;
        OwnedClip read;
        if (kind == kStream)
            ASSERT_TRUE(DeserializeObjectFromBytes(*read.clip, bytes, kNoTransferFlags));
        else if (kind == kSwapped)
        {
            // Swaps a copy, since the type-tree pass still needs the original bytes. SwapScalars
            // walks the data by the tree, and its result must equal the buffer size, which shows
            // that the tree accounts for all bytes.
            dynamic_array<uint8_t> swapped = bytes;
            EXPECT_EQ(objects_test::SwapScalars(tree.Root(), swapped.data(), 0), swapped.size());
            MemoryCacheReader cache(swapped);
            StreamedBinaryReaderSwapped reader(TransferSwapBytes, kMemDefault);
            reader.GetCachedReader().BeginReading(&cache, 0, swapped.size());
            read->TransferStreamReadSwapped(reader);
            EXPECT_EQ(reader.GetCachedReader().EndReading(), swapped.size());
        }
        else
            SafeRead(*read.clip, tree, bytes);
        // Leaving out the first letter lets the search match both "Corrupt" and "corrupt".
        EXPECT_EQ(log.Count("orrupt"), 0u);
        ASSERT_NE(read->GetMuscleClip(), nullptr);
        // The recorded size is smaller than the blob: the allocator chained more blocks.
        ExpectSameMuscleClip(*source, *read->GetMuscleClip());
        // Slot 9 holds 4, but the clip has curves 0 to 3, so the lookup answers -1. Slot 10 was
        // left at its default of -1, and 155 lies just past the last slot, 154.
        EXPECT_EQ(read->GetMuscleClip()->CurveIndexOfValue(7), 0);
        EXPECT_EQ(read->GetMuscleClip()->CurveIndexOfValue(8), 3);
        EXPECT_EQ(read->GetMuscleClip()->CurveIndexOfValue(9), -1);
        EXPECT_EQ(read->GetMuscleClip()->CurveIndexOfValue(10), -1);
        EXPECT_EQ(read->GetMuscleClip()->CurveIndexOfValue(155), -1);
        // Only the type-tree reader rebuilds bindings from the value array.
        EXPECT_EQ(read->GetBindingConstant().genericBindings.size(), kind == kTypeTree ? 3u : 0u);
    }
}

// A missing muscle clip is filled in on both sides, but differently: the one the writer creates
// has no curves object, while the one a reader creates has an empty one. Code that looks at m_Clip
// must therefore cope with null after a write.
TEST(MuscleClipTest, ReadersAndTheWriterCreateADefaultMuscleClip)
{
    // A clip with a recorded size but no blob: writing it places a default one in the clip.
    OwnedClip stored;
    stored->SetMuscleClip(nullptr, 64);
    // Recording a size reserves nothing yet; the allocator has no block until something is placed
    // in it.
    EXPECT_EQ(stored->GetClipAllocator().BlockCount(), 0);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(SerializeObjectToBytes(*stored.clip, bytes, kNoTransferFlags));
    // Serializing changed the source object: the default muscle clip now belongs to `stored`.
    ASSERT_NE(stored->GetMuscleClip(), nullptr);
    EXPECT_EQ(stored->GetMuscleClip()->m_Clip.Get(), nullptr);

    const TypeTree tree = ClipTree(*stored.clip);
    for (bool safe : {false, true})
    {
        SCOPED_TRACE(safe);
        OwnedClip read;
        if (safe)
            SafeRead(*read.clip, tree, bytes);
        else
            ASSERT_TRUE(DeserializeObjectFromBytes(*read.clip, bytes, kNoTransferFlags));
        const ClipMuscleConstant* muscle = read->GetMuscleClip();
        ASSERT_NE(muscle, nullptr);
        // The reader always creates the curves, even with every count 0.
        ASSERT_NE(muscle->m_Clip.Get(), nullptr);
        EXPECT_EQ(kinemor::ClipTotalCurveCount(*muscle->m_Clip.Get()), 0u);
        EXPECT_NE(muscle->m_Clip.Get()->m_Binding.Get(), nullptr);
        // The first and last of the 155 slots show that the whole index array starts out as "no
        // curve".
        EXPECT_EQ(muscle->m_IndexArray[0], -1);
        EXPECT_EQ(muscle->m_IndexArray[154], -1);
        EXPECT_EQ(muscle->m_StopTime, 1.0f);
        EXPECT_TRUE(muscle->m_KeepOriginalPositionY);
        EXPECT_EQ(muscle->m_DeltaPose.m_RootX.q.w, 1.0f);
        EXPECT_EQ(muscle->m_DeltaPose.m_GoalArray[2].m_X.s.x, 1.0f);
        // An array stored with count 0 keeps a null data pointer, so the count has to be checked
        // before the data is used.
        EXPECT_EQ(muscle->m_ValueArrayDelta.data.Get(), nullptr);
    }
}

// In version 1 data the loop flag is taken from m_LoopBlend; in version 2 m_LoopTime stands by
// itself. The stored clip has loop blend on and loop time off, so the same bytes loop when read as
// version 1 and do not when read as version 2.
TEST(MuscleClipTest, VersionOneLoopsWithItsLoopBlend)
{
    OwnedClip stored;
    AddFullMuscleClip(*stored.clip, {}, 256);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(SerializeObjectToBytes(*stored.clip, bytes, kNoTransferFlags));
    for (int16_t version : {1, 2})
    {
        // A fresh tree for each pass, because the version in it is overwritten below and the check
        // for 2 expects it untouched.
        TypeTree tree = ClipTree(*stored.clip);
        bool found = false;
        for (TypeTreeNode& node : tree.GetNodes())
        {
            // Depth 1 limits the search to direct fields of the clip. The node's index, needed to
            // ask for its type name, is its distance from the start of the node array.
            if (node.m_Depth == 1 &&
                std::string(
                    TypeTreeIterator(&tree, static_cast<uint32_t>(&node - tree.GetNodes().begin())).Type()) ==
                    "ClipMuscleConstant")
            {
                EXPECT_EQ(node.m_Version, 2);
                node.m_Version = version;
                found = true;
            }
        }
        // Without a patched node both passes would read version 2 data, and the test would say
        // nothing about the conversion.
        ASSERT_TRUE(found);
        OwnedClip read;
        SafeRead(*read.clip, tree, bytes);
        ASSERT_NE(read->GetMuscleClip(), nullptr);
        EXPECT_EQ(read->IsLooping(), version == 1) << version;
    }
}

// One value array and the bindings that the type-tree reader should make of it, in order.
struct BindingCase
{
    const char* name;
    std::vector<kinemor::ValueConstant> values;
    // (path, attribute, class) of each rebuilt binding.
    std::vector<std::vector<uint32_t>> bindings;
};

TEST(MuscleClipTest, OldValueArraysRebuildTheirBindings)
{
    // In the expected triples attribute 1 stands for position, 2 for rotation and 3 for scale,
    // with the values' ID as path. A value that stands alone is the other way round: path 0 and
    // its ID as attribute, so Value(0xA3, 77) gives {0, 0xA3, 95}.
    const uint32_t position = kinemor::GetValueNameID(kinemor::kPositionXName);
    const uint32_t scale = kinemor::GetValueNameID(kinemor::kScaleXName);
    const BindingCase cases[] = {
        {"position, rotation and a value", kEightValues, {{0xA1, 1, 4}, {0xA2, 2, 4}, {0, 0xA3, 95}}},
        {"scale", {Value(5, scale), Value(5, 0), Value(5, 0)}, {{5, 3, 4}}},
        // A group cut short by the end of the array is dropped, and nothing after it is read.
        {"cut position", {Value(9, 1), Value(5, position), Value(5, 0)}, {{0, 9, 95}}},
        {"empty", {}, {}},
    };
    for (const BindingCase& test : cases)
    {
        OwnedClip stored;
        AddFullMuscleClip(*stored.clip, test.values, 512);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        ASSERT_TRUE(SerializeObjectToBytes(*stored.clip, bytes, kNoTransferFlags));
        OwnedClip read;
        SafeRead(*read.clip, ClipTree(*stored.clip), bytes);
        std::vector<std::vector<uint32_t>> bindings;
        // Flattening each binding to three numbers compares count, order and content in one step.
        for (const GenericBinding& binding : read->GetBindingConstant().genericBindings)
            bindings.push_back({binding.path, binding.attribute, binding.classID});
        EXPECT_EQ(bindings, test.bindings) << test.name;
    }
}

// A fixed array of four and the field after it.
struct FixedHolder
{
    // The -1 marks elements that a read left alone, which tells a short stored array apart from
    // one padded with zeros.
    int32_t values[4] = {-1, -1, -1, -1};
    float after = 0.0f;
    DECLARE_SERIALIZE_NO_PPTR(FixedHolder)
};
template <class TransferFunction> void FixedHolder::Transfer(TransferFunction& transfer)
{
    kinemor::TransferStaticArray(transfer, values, "values");
    TRANSFER(after);
}

// The same fields with any stored count.
struct StoredFixed
{
    std::vector<int32_t> values;
    // Differs from the 0 in FixedHolder, so finding 9 after a read proves that the reader arrived
    // at this field and not at a leftover array element.
    float after = 9.0f;
    DECLARE_SERIALIZE_NO_PPTR(StoredFixed)
};
template <class TransferFunction> void StoredFixed::Transfer(TransferFunction& transfer)
{
    // The array goes out under the type name "staticvector" and the field name that FixedHolder
    // uses, so the tree-driven reader can match the two.
    transfer.TransferWithTypeString(values, "values", "staticvector");
    TRANSFER(after);
}

// Stores arrays of any length and reads them into the fixed four. Of six stored elements the first
// four are kept and the other two, 8 bytes, are passed over; of two, both are taken and the rest
// keep their -1. In each case `after` must still be found.
TEST(MuscleClipTest, StaticArraysKeepTheirSizeAndReadPastTheRest)
{
    struct Case
    {
        std::vector<int32_t> stored;
        std::vector<int32_t> read;
    };
    const Case cases[] = {
        {{1, 2, 3, 4, 5, 6}, {1, 2, 3, 4}},
        {{1, 2}, {1, 2, -1, -1}},
        {{}, {-1, -1, -1, -1}},
    };
    for (const Case& test : cases)
    {
        StoredFixed stored;
        stored.values = test.stored;
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        // The callbacks take the object as a void pointer, so each lambda has to cast back to the
        // very type whose address is passed with it.
        ASSERT_TRUE(WriteSerializedBytes(
            bytes, kNoTransferFlags,
            [](StreamedBinaryWriter& w, void* o) { static_cast<StoredFixed*>(o)->Transfer(w); }, &stored));
        TypeTree tree;
        GenerateTypeTree(stored, "StoredFixed", tree);
        for (bool safe : {false, true})
        {
            FixedHolder read;
            if (safe)
            {
                MemoryCacheReader cache(bytes);
                SafeBinaryReader reader(kNoTransferFlags, kMemDefault, tree.Root(), 0,
                                        static_cast<int32_t>(bytes.size()), &cache);
                // The root name is the one the tree was generated with, although the object being
                // filled is a FixedHolder.
                TransferRootSafeRead(read, "StoredFixed", reader);
                reader.EndReading();
            }
            else
                ASSERT_TRUE(ReadSerializedBytes(
                    bytes, kNoTransferFlags, kMemDefault,
                    [](StreamedBinaryReader& r, void* o) { static_cast<FixedHolder*>(o)->Transfer(r); },
                    &read));
            EXPECT_EQ(std::vector<int32_t>(std::begin(read.values), std::end(read.values)), test.read)
                << test.stored.size() << (safe ? " safe" : " stream");
            EXPECT_EQ(read.after, 9.0f);
        }
    }

    // Writers store the fixed size as the count.
    OwnedClip stored;
    AddFullMuscleClip(*stored.clip, {}, 256);
    const std::string dump = DumpTypeTree(ClipTree(*stored.clip).Root());
    EXPECT_NE(dump.find("m_IndexArray"), std::string::npos);
    FixedHolder holder;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteSerializedBytes(
        bytes, kNoTransferFlags,
        [](StreamedBinaryWriter& w, void* o) { static_cast<FixedHolder*>(o)->Transfer(w); }, &holder));
    int32_t count = 0;
    // `values` is the first field, so the output opens with its element count.
    std::memcpy(&count, bytes.data(), 4);
    EXPECT_EQ(count, 4);
}

// A stored count and the amount of data that really follows it. The count is signed so that a
// negative one can be written.
struct LyingCase
{
    const char* name;
    int32_t count;
    int words; // 32-bit words stored after the count
};

// The count is tested against the bytes left before memory is taken. With four words stored, 16
// bytes remain after the count, room for one 16-byte value, so a claim of ten is refused. The
// proof is in the state afterwards: an empty array, a null pointer and an allocator without a
// block.
TEST(MuscleClipTest, ABlobArrayCountPastTheBytesLeftFailsTheRead)
{
    const LyingCase cases[] = {
        // Ten 16-byte values claimed with room for one: more elements than bytes left / 16.
        {"more values than bytes", 10, 4},
        {"huge", 0x7fffffff, 4},
        {"negative", -5, 4},
    };
    for (const LyingCase& test : cases)
    {
        // Word 0 is the count and the rest are zeros, so the buffer is 4 + 16 = 20 bytes long in
        // each case.
        std::vector<int32_t> words(1 + test.words, 0);
        words[0] = test.count;
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        bytes.resize_uninitialized(words.size() * 4);
        std::memcpy(bytes.data(), words.data(), bytes.size());

        kinemor::memory::ChainedAllocator allocator(4096);
        kinemor::ValueArrayConstant read;
        // The callback receives a single pointer, so this pairs the array with the allocator it
        // should draw from.
        struct Target
        {
            kinemor::ValueArrayConstant* constant;
            kinemor::memory::Allocator* allocator;
        } target{&read, &allocator};
        objects_test::LogCapture log;
        ReadSerializedBytes(
            bytes, kNoTransferFlags, kMemDefault,
            [](StreamedBinaryReader& r, void* o)
            {
                Target* t = static_cast<Target*>(o);
                // The allocator travels as the reader's user data and has to be in place before
                // Transfer reaches the blob array.
                r.SetUserData(t->allocator);
                t->constant->Transfer(r);
            },
            &target);
        EXPECT_EQ(read.m_ValueArray.count, 0u) << test.name;
        EXPECT_TRUE(read.m_ValueArray.data.IsNull()) << test.name;
        EXPECT_EQ(allocator.BlockCount(), 0) << test.name;
    }
}

// The clip claims a blob of nearly 4 GB while its file is small. Both readers must still load it
// whole, and the memory they reserve must stay in proportion to the bytes at hand.
TEST(MuscleClipTest, ARecordedBlobSizeOnlyHintsTheReservation)
{
    OwnedClip stored;
    AddFullMuscleClip(*stored.clip, kEightValues, 0xFFFFFF00u);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(SerializeObjectToBytes(*stored.clip, bytes, kNoTransferFlags));
    const TypeTree tree = ClipTree(*stored.clip);
    for (bool safe : {false, true})
    {
        OwnedClip read;
        if (safe)
            SafeRead(*read.clip, tree, bytes);
        else
            ASSERT_TRUE(DeserializeObjectFromBytes(*read.clip, bytes, kNoTransferFlags));
        ASSERT_NE(read->GetMuscleClip(), nullptr);
        EXPECT_EQ(read->GetMuscleClip()->m_StopTime, 2.5f);
        // The bound follows the size of the input plus two allocator blocks, not the recorded
        // size.
        EXPECT_LE(read->GetClipAllocator().Capacity(), bytes.size() + 2 * kClipAllocatorBlockSize) << safe;
    }
}
// The starting corpora of fuzz_animation_clip (whole clips) and fuzz_muscle_clip (muscle-clip blobs), from
// the writers. With TORVO_ANIMATION_CLIP_CORPUS or TORVO_MUSCLE_CLIP_CORPUS naming a folder the entries
// are written there instead of compared with the kept ones.
TEST(MuscleClipTest, ClipCorpus)
{
    OwnedClip muscleClip;
    ClipMuscleConstant* muscle = AddFullMuscleClip(*muscleClip.clip, kEightValues, 512);
    muscleClip->SetName("Run");
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(SerializeObjectToBytes(*muscleClip.clip, bytes, kNoTransferFlags));
    KeepReaderEntries(__FILE__, "TORVO_ANIMATION_CLIP_CORPUS", "animation_clip", "muscle", ClipTree(*muscleClip.clip), bytes);

    // The second entry covers what the muscle clip leaves empty: rotation, float and reference
    // curves and an event.
    OwnedClip legacy;
    legacy->SetName("Wave");
    legacy->SetLegacy(true);
    legacy->SetCompressed(true);
    QuaternionCurve rotation;
    rotation.path = "Arm/Hand";
    rotation.curve.AddKey(KeyframeTpl<Quaternionf>(0.0f, Quaternionf(0, 0, 0, 1)));
    rotation.curve.AddKey(KeyframeTpl<Quaternionf>(0.5f, Quaternionf(0, 1, 0, 0)));
    legacy->GetRotationCurves().push_back(rotation);
    FloatCurve weight;
    weight.path = "Arm";
    weight.attribute = "m_Weight";
    weight.classID = 114;
    weight.curve.AddKey(KeyframeTpl<float>(0.25f, 2.0f));
    legacy->GetFloatCurves().push_back(weight);
    PPtrCurve sprite;
    sprite.attribute = "m_Sprite";
    sprite.classID = 212;
    // The key refers to no object, so the entry can be read without anything else being loaded.
    sprite.curve.push_back({1.0f, PPtr<Object>()});
    legacy->GetPPtrCurves().push_back(sprite);
    AnimationEvent event;
    event.time = 0.5f;
    event.functionName = "Step";
    legacy->AddEvent(event);
    // One buffer serves the three entries in turn and is emptied before each new one.
    bytes.clear();
    ASSERT_TRUE(SerializeObjectToBytes(*legacy.clip, bytes, kNoTransferFlags));
    KeepReaderEntries(__FILE__, "TORVO_ANIMATION_CLIP_CORPUS", "animation_clip", "legacy", ClipTree(*legacy.clip), bytes);

    TypeTree blobTree;
    // The blob is described and written on its own, without the clip around it, so the root of
    // this tree is the muscle clip itself. `muscle` still lives in the allocator of `muscleClip`,
    // which must stay alive until here.
    GenerateTypeTree(*muscle, "ClipMuscleConstant", blobTree);
    bytes.clear();
    ASSERT_TRUE(WriteSerializedBytes(
        bytes, kNoTransferFlags,
        [](StreamedBinaryWriter& w, void* o) { static_cast<ClipMuscleConstant*>(o)->Transfer(w); }, muscle));
    KeepReaderEntries(__FILE__, "TORVO_MUSCLE_CLIP_CORPUS", "muscle_clip", "full", blobTree, bytes);
}

// Curves added for one transform channel share a binding: three for the position and four for the
// rotation. The two float curves keep one each even though their bindings are equal. That makes 1
// + 2 + 1 = 4 bindings over 3 + 2 + 4 = 9 curves.
TEST(MuscleClipTest, BuiltClipsGiveOneBindingPerTransformChannel)
{
    GenericBinding position;
    position.classID = kTransformClassID;
    position.attribute = 1;
    GenericBinding rotation = position;
    rotation.attribute = 2;
    GenericBinding speed;
    speed.classID = 114;
    speed.attribute = 0x55;
    MuscleClipBuilder builder;
    for (int i = 0; i < 3; ++i)
        builder.AddStreamedCurve({{0.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f, 0.0f}}, position);
    // Two float curves of one binding stay two bindings: each covers one curve.
    builder.AddStreamedCurve({{0.0f, 0.0f, 0.0f, 0.0f}}, speed);
    builder.AddStreamedCurve({{0.0f, 0.0f, 0.0f, 0.0f}}, speed);
    // Four constants, x to w, form the identity rotation.
    for (float value : {0.0f, 0.0f, 0.0f, 1.0f})
        builder.AddConstantCurve(value, rotation);
    builder.SetTiming(0.0f, 1.0f, false);
    OwnedClip stored;
    ASSERT_TRUE(builder.BuildInto(*stored.clip));
    const dynamic_array<GenericBinding>& bindings = stored->GetBindingConstant().genericBindings;
    ASSERT_EQ(bindings.size(), 4u);
    // Bindings stand in curve order, with those of the streamed curves ahead of the one for the
    // constants. Sampling code depends on that order to pair values with bindings.
    EXPECT_EQ(bindings[0].attribute, 1u);
    EXPECT_EQ(bindings[1].attribute, 0x55u);
    EXPECT_EQ(bindings[2].attribute, 0x55u);
    EXPECT_EQ(bindings[3].attribute, 2u);
    EXPECT_EQ(ClipCurveCount(*stored->GetMuscleClip()), 9u);
}

// Builds a clip with one curve of each kind, then follows it through writing, reading and
// sampling. It ties together the builder's computed size, the slot lookup and the values a sampler
// gets.
TEST(MuscleClipTest, BuiltClipsRecordTheSizeAReaderNeedsAndSampleTheirCurves)
{
    GenericBinding rootY;
    rootY.classID = kAnimatorClassID;
    // The two eights are unrelated: customType gives the kind of binding, attribute the value slot
    // that it animates.
    rootY.customType = 8;
    rootY.attribute = 8; // "RootT.y"
    GenericBinding weight;
    weight.classID = 114;
    weight.attribute = 0x1234;
    MuscleClipBuilder builder;
    // x = 2t, as Hermite keys.
    builder.AddStreamedCurve({{0.0f, 0.0f, 2.0f, 2.0f}, {1.0f, 2.0f, 2.0f, 2.0f}}, rootY);
    builder.SetDenseTiming(1.0f, 0.0f);
    // Frames 0 and 2 are one second apart, so the curve rises by 2 per second like the streamed
    // one. It shares its binding with the constant curve below, yet each gets an entry of its own,
    // which makes three with rootY.
    builder.AddDenseCurve({0.0f, 2.0f}, weight);
    builder.AddConstantCurve(7.0f, weight);
    builder.SetTiming(0.0f, 1.0f, true);

    OwnedClip stored;
    ASSERT_TRUE(builder.BuildInto(*stored.clip));
    EXPECT_EQ(stored->GetBindingConstant().genericBindings.size(), 3u);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(SerializeObjectToBytes(*stored.clip, bytes, kNoTransferFlags));
    // The dry run's size is exactly what the blob took: one reserved block, filled.
    EXPECT_EQ(stored->GetClipAllocator().BlockCount(), 1);
    EXPECT_EQ(stored->GetClipAllocator().Capacity(), builder.DryRunSize());
    OwnedClip read;
    ASSERT_TRUE(DeserializeObjectFromBytes(*read.clip, bytes, kNoTransferFlags));
    const ClipMuscleConstant* muscle = read->GetMuscleClip();
    ASSERT_NE(muscle, nullptr);
    EXPECT_EQ(ClipCurveCount(*muscle), 3u);
    // The root curve is the first streamed one, hence curve 0 for slot 8.
    EXPECT_EQ(muscle->CurveIndexOfValue(8), 0);
    EXPECT_TRUE(read->IsLooping());
    EXPECT_FALSE(read->IsHumanMotion());

    kinemor::memory::KinemorAllocator heap(kMemAnimation);
    const kinemor::Clip& clip = *muscle->m_Clip.Get();
    // The sampling state is created for the clip's three curves. State and output both come from
    // `heap` and must go back to it at the end.
    kinemor::ClipMemory* memory = kinemor::CreateClipMemory(clip, 3, heap);
    kinemor::ClipOutput* output = kinemor::CreateClipOutput(clip, heap);
    kinemor::SampleClipCurves(clip, 0.25f, *memory, *output);
    // At 0.25 s the streamed line gives 2 * 0.25 = 0.5, the dense curve lies a quarter of the way
    // from 0 to 2, also 0.5, and the constant stays 7.
    EXPECT_EQ(std::vector<float>(output->m_Values, output->m_Values + 3),
              (std::vector<float>{0.5f, 0.5f, 7.0f}));
    // Back from a later time: the same values.
    kinemor::SampleClipCurves(clip, 0.9f, *memory, *output);
    // The same memory object has just served 0.9 s. Whatever position it kept from there must not
    // influence a sample at an earlier time.
    kinemor::SampleClipCurves(clip, 0.25f, *memory, *output);
    EXPECT_EQ(std::vector<float>(output->m_Values, output->m_Values + 3),
              (std::vector<float>{0.5f, 0.5f, 7.0f}));
    kinemor::DestroyClipMemory(memory, heap);
    kinemor::DestroyClipOutput(output, heap);
}

// Answers every ID + 1000 and records what it saw.
struct ShiftingFunctor : GenerateIDFunctor
{
    std::vector<std::pair<int32_t, uint32_t>> seen;
    int32_t GenerateInstanceID(int32_t instanceID, TransferMetaFlags metaFlags) override
    {
        // Notes the ID as it was before the shift, so the list can be compared with the numbers
        // the test assigned.
        seen.push_back({instanceID, static_cast<uint32_t>(metaFlags)});
        return instanceID + 1000;
    }
};

// The references are numbered 1 to 6 in the order in which the remapper should meet them, so a
// changed field order shows up as a shuffled list. Afterwards the shifted IDs must be found in the
// clip itself.
TEST(MuscleClipTest, RemapperVisitsTheClipsReferencesInFieldOrder)
{
    OwnedClip clip;
    AddFullMuscleClip(*clip.clip, kEightValues, 256);
    FloatCurve floatCurve;
    floatCurve.script.SetInstanceID(1);
    clip->GetFloatCurves().push_back(floatCurve);
    PPtrCurve pptrCurve;
    PPtrKeyframe key;
    key.time = 1.5f;
    // A curve's keys are visited before its script, which is why the key gets 2 and the script 3.
    key.value.SetInstanceID(2);
    pptrCurve.curve.push_back(key);
    pptrCurve.script.SetInstanceID(3);
    clip->GetPPtrCurves().push_back(pptrCurve);
    GenericBinding binding;
    binding.script.SetInstanceID(4);
    clip->GetBindingConstant().genericBindings.push_back(binding);
    clip->GetBindingConstant().pptrCurveMapping.push_back(PPtr<Object>());
    clip->GetBindingConstant().pptrCurveMapping.back().SetInstanceID(5);
    AnimationEvent event;
    event.objectReferenceParameter.SetInstanceID(6);
    clip->AddEvent(event);

    ShiftingFunctor functor;
    {
        PPtrRemapper remapper(kNoTransferInstructionFlags, true, &functor);
        clip->TransferRemapPPtrs(remapper);
    }
    typedef std::vector<std::pair<int32_t, uint32_t>> Visits;
    // Each pair is the ID and the meta flags passed with it. The references in the binding
    // constant, 4 and 5, come with no flags; the curves' and the event's come with 1.
    const Visits expected{{1, 1}, {2, 1}, {3, 1}, {4, 0}, {5, 0}, {6, 1}};
    // The object's own references (none here) come first.
    ASSERT_GE(functor.seen.size(), expected.size());
    // Comparing the last six tolerates extra visits at the front. The size check above is needed
    // first, as end() - 6 would otherwise point before the start.
    EXPECT_EQ(Visits(functor.seen.end() - 6, functor.seen.end()), expected);
    EXPECT_EQ(clip->GetEvents()[0].objectReferenceParameter.GetInstanceID(), 1006);
    EXPECT_EQ(clip->GetPPtrCurves()[0].curve[0].value.GetInstanceID(), 1002);
    // The time next to the remapped reference must come through unchanged.
    EXPECT_EQ(clip->GetPPtrCurves()[0].curve[0].time, 1.5f);
    EXPECT_EQ(clip->GetBindingConstant().pptrCurveMapping[0].GetInstanceID(), 1005);
}
} // namespace
