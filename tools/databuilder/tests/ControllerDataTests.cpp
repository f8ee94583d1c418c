// The controllers the data builder wrote (samples/controllers.txt, read by the animator bundle of
// samples/animator.txt) as the player loaded them: each controller constant, written again and read back
// natively, byte-swapped and by its type tree, passes the index check and writes the same bytes; the
// Walker's records are its two states on one layer. (The blend-weight cases are BlendTreeWeightsTest's.)
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/animation/animator/AnimatorController.h"
#include "engine/animation/kinemor/BlobTransfer.h"
#include "engine/animation/kinemor/ControllerConstant.h"
#include "engine/core/utilities/Hash.h"
#include "engine/objects/tests/support/StoredBytes.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "engine/serialize/SerializeUtility.h"
#include "engine/serialize/StreamedBinaryReader.h"
#include "engine/serialize/StreamedBinaryWriter.h"
#include "engine/serialize/TypeTreeWriter.h"
#include "tools/databuilder/tests/AnimatorBundle.h"

namespace
{
using namespace kinemor;

// Compares names by content and returns the first match among the loaded controllers, or null when
// none matches, so the caller has to check the result before using it.
AnimatorController* FindController(const char* name)
{
    dynamic_array<Object*, alignof(Object*)> found;
    Object::FindObjectsOfType(AnimatorController::kClassID, found, false);
    for (Object* object : found)
        if (std::string(object->GetName()) == name)
            return static_cast<AnimatorController*>(object);
    return nullptr;
}

// Both the loaded constant and each one read back go through this same writer, so their bytes
// compare like for like. The cast drops const because the callback receives a plain void pointer.
// A failed write is only recorded here and the buffer is still returned.
dynamic_array<uint8_t> Write(const ControllerConstant& controller)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    EXPECT_TRUE(WriteSerializedBytes(
        bytes, kNoTransferFlags,
        [](StreamedBinaryWriter& w, void* o) { static_cast<ControllerConstant*>(o)->Transfer(w); },
        const_cast<ControllerConstant*>(&controller)));
    return bytes;
}

// Hashes the characters without the terminating zero, the form in which the state name IDs are
// compared below.
uint32_t Hash(const char* name)
{
    return CRC32(name, std::strlen(name));
}

TEST(ControllerData, TheBuildersControllersReadBackEquallyByEveryReader)
{
    for (const char* name : {"Walker", "Cube"})
    {
        SCOPED_TRACE(name);
        AnimatorController* asset = FindController(name);
        ASSERT_NE(asset, nullptr);
        const ControllerConstant* loaded = asset->GetControllerConstant();
        ASSERT_NE(loaded, nullptr);
        // The clip count is the limit handed to the validity check, for the loaded constant and
        // again for every copy read back.
        const uint32_t clips = uint32_t(asset->GetClipList().size());
        ASSERT_TRUE(IsControllerConstantValid(*loaded, clips));
        const dynamic_array<uint8_t> bytes = Write(*loaded);
        ASSERT_FALSE(bytes.empty());
        TypeTree typeTree;
        // One tree serves two passes: it tells the swap pass where the scalars lie, and the last
        // pass reads by it.
        GenerateTypeTree(*const_cast<ControllerConstant*>(loaded), "ControllerConstant", typeTree);

        // Kind 0 reads the bytes natively, 1 reads them byte-swapped and 2 reads them by the type
        // tree.
        for (int kind = 0; kind < 3; ++kind)
        {
            SCOPED_TRACE(kind);
            // Holds the constant read in this pass and is handed to the reader as user data before
            // the transfer, so it has to outlive every use of that constant.
            memory::ChainedAllocator arena(64 * 1024);
            ControllerConstant* read = AllocateBlobElements<ControllerConstant>(&arena, 1, 8);
            ASSERT_NE(read, nullptr);
            // A fresh copy for each pass, because kind 1 swaps its input in place and the
            // reference bytes must stay unchanged for the comparison.
            dynamic_array<uint8_t> input = bytes;
            MemoryCacheReader cache(input);
            if (kind == 0)
            {
                StreamedBinaryReader reader(0, kMemDefault);
                reader.SetUserData(static_cast<memory::Allocator*>(&arena));
                reader.GetCachedReader().BeginReading(&cache, 0, input.size());
                read->Transfer(reader);
                // Ending exactly at the input's size shows that the transfer consumed every byte
                // and no more.
                EXPECT_EQ(reader.GetCachedReader().EndReading(), input.size());
            }
            else if (kind == 1)
            {
                // Reverses each scalar where it lies: a 32-bit count of 2 stored as 02 00 00 00
                // becomes 00 00 00 02, which the swapped reader turns back.
                objects_test::SwapScalars(typeTree.Root(), input.data(), 0);
                StreamedBinaryReaderSwapped reader(TransferSwapBytes, kMemDefault);
                reader.SetUserData(static_cast<memory::Allocator*>(&arena));
                reader.GetCachedReader().BeginReading(&cache, 0, input.size());
                read->Transfer(reader);
                EXPECT_EQ(reader.GetCachedReader().EndReading(), input.size());
            }
            else
            {
                // This reader takes the tree, start offset and length at construction, so it has
                // no separate begin call.
                SafeBinaryReader reader(kNoTransferFlags, kMemDefault, typeTree.Root(), 0,
                                        static_cast<int32_t>(input.size()), &cache);
                reader.SetUserData(static_cast<memory::Allocator*>(&arena));
                TransferRootSafeRead(*read, "ControllerConstant", reader);
                reader.EndReading();
            }
            EXPECT_TRUE(IsControllerConstantValid(*read, clips));
            const dynamic_array<uint8_t> again = Write(*read);
            // The sizes must agree before memcmp, which reads the reference's length from both
            // buffers.
            ASSERT_EQ(again.size(), bytes.size());
            EXPECT_EQ(std::memcmp(again.data(), bytes.data(), bytes.size()), 0) << "the same records";
            // Cube ends its pass here; the counts and names below hold for Walker alone.
            if (std::string(name) != "Walker")
                continue;
            ASSERT_EQ(read->m_LayerArray.count, 1u);
            ASSERT_EQ(read->m_StateMachineArray.count, 1u);
            const StateMachineConstant& machine = *read->m_StateMachineArray[0].Get();
            // Stops the test unless there are exactly two states, which keeps indices 0 and 1 in
            // range.
            ASSERT_EQ(machine.m_StateConstantArray.count, 2u);
            EXPECT_EQ(machine.m_StateConstantArray[0].Get()->m_NameID, Hash("Idle"));
            EXPECT_EQ(machine.m_StateConstantArray[1].Get()->m_NameID, Hash("Walk"));
            EXPECT_TRUE(machine.m_StateConstantArray[1].Get()->m_Loop);
        }
    }
}
} // namespace

// The lookup above searches objects that are already loaded, so this start-up has to bring the
// bundle in before the test runs.
TORVO_ENGINE_TEST_STARTUP()
{
    return PlayerBundleTestStartup<animator_bundle::Environment, &animator_bundle::s_Scratch,
                                   animator_bundle::kScratchTemplate>();
}
