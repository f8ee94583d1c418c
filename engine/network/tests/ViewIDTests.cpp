/*
 * Checks that a network view ID survives packing into a RakNet bit stream and that batches of view
 * IDs can be traced back to their owners. The packing tests pin the form chosen for a value range,
 * the bit layout and the failure on a cut stream. The allocator tests play a server and a client
 * in turn: Setup fixes the role, batches are then made or fed, and ownership or the remaining
 * stock is asked last.
 */
#include "engine/network/NetworkViewID.h"
#include "platform/rudp/BitStream.h"

#include <gtest/gtest.h>

namespace
{
TEST(NetworkViewIDPacking, EachFormTakesItsBitsAndReadsBack)
{
    struct Case
    {
        const char* name;
        NetworkViewID id;
        uint32_t bits;
    };
    // The cases sit on both sides of the limits. A short scene ID has two flag bits, 4 bits of
    // prefix and 10 of ID, so 15 and 1023 are the last values that fit. The 32-bit form has three
    // flag bits and 29 left: 15 for the prefix and 14 for a scene ID, or all 29 for an allocated
    // one, which ends at 536870911.
    const Case cases[] = {
        {"scene 5, prefix 2", {2, 5, NetworkViewID::kScene}, 16},
        {"scene 1023, prefix 15", {15, 1023, NetworkViewID::kScene}, 16},
        {"scene 5, prefix 20", {20, 5, NetworkViewID::kScene}, 32},
        {"scene 1024, prefix 0", {0, 1024, NetworkViewID::kScene}, 32},
        {"scene 16383, prefix 32767", {32767, 16383, NetworkViewID::kScene}, 32},
        {"scene 16384 (beyond the 32-bit form)", {1, 16384, NetworkViewID::kScene}, 64},
        {"scene prefix 32768 (beyond the 32-bit form)", {32768, 3, NetworkViewID::kScene}, 64},
        {"allocated 0", {0, 0, NetworkViewID::kAllocated}, 16},
        {"allocated 16383", {0, 16383, NetworkViewID::kAllocated}, 16},
        {"allocated 20000", {0, 20000, NetworkViewID::kAllocated}, 32},
        {"allocated 536870911", {0, 536870911, NetworkViewID::kAllocated}, 32},
        {"allocated 536870912 (beyond the 32-bit form)", {0, 536870912, NetworkViewID::kAllocated}, 64},
        {"allocated 0xFFFFFFFF", {0, 0xFFFFFFFFu, NetworkViewID::kAllocated}, 64},
    };
    for (const Case& c : cases)
    {
        RakNet::BitStream stream;
        stream.Write1(); // at an odd bit position
        c.id.Pack(stream);
        // The bit written ahead counts too, so a 16-bit form leaves 17 bits used.
        EXPECT_EQ(stream.GetNumberOfBitsUsed(), c.bits + 1) << c.name;
        EXPECT_EQ(c.id.PackedBits(), c.bits) << c.name;
        stream.IgnoreBits(1);
        // Starts with values that no case uses, so a field that Unpack leaves alone fails the
        // comparison.
        NetworkViewID back{9, 9, 9};
        EXPECT_TRUE(back.Unpack(stream)) << c.name;
        EXPECT_EQ(back, c.id) << c.name;
        // Unpack must consume exactly what Pack wrote, or data that follows an ID in a stream
        // would be read out of step.
        EXPECT_EQ(stream.GetNumberOfUnreadBits(), 0u) << c.name;
    }
}

TEST(NetworkViewIDPacking, TheFlagBitsAndFieldsAreInTheLibrarysBitOrder)
{
    // Scene 5 with prefix 2: 0 (short), 0 (scene), prefix 0010, ID 0000000101.
    RakNet::BitStream scene;
    NetworkViewID{2, 5, NetworkViewID::kScene}.Pack(scene);
    // The ten ID bits go out low byte first, 00000101 and then 00, so the stream reads 00 0010 00
    // | 000101 00, which is 0x08 and 0x14.
    EXPECT_EQ(scene.GetData()[0], 0x08);
    EXPECT_EQ(scene.GetData()[1], 0x14);
    // Allocated 20000 (0x4E20): 1 (long), 0 (32-bit), 1 (allocated), then 29 bits from its little-endian bytes.
    RakNet::BitStream allocated;
    NetworkViewID::Allocated(20000).Pack(allocated);
    EXPECT_EQ(allocated.GetData()[0] >> 5, 0b101);
}

TEST(NetworkViewIDPacking, ShortStreamsFailWithTheIDAllZero)
{
    struct Case
    {
        const char* name;
        NetworkViewID written;
        uint32_t keptBits;
    };
    const Case cases[] = {
        {"15 bits of a short form", NetworkViewID::Scene(5), 15},
        {"nothing", NetworkViewID::Scene(5), 0},
        {"31 bits of a 32-bit form", NetworkViewID::Allocated(20000), 31},
        {"16 bits of a 32-bit form", NetworkViewID::Allocated(20000), 16},
        {"63 bits of a 64-bit form", NetworkViewID::Allocated(0xFFFFFFFFu), 63},
    };
    for (const Case& c : cases)
    {
        RakNet::BitStream full;
        c.written.Pack(full);
        RakNet::BitStream cut;
        // False takes the bits from the left of each byte, as they lie in the packed stream;
        // right-aligned copying would pick the wrong bits of a partial last byte.
        cut.WriteBits(full.GetData(), c.keptBits, false);
        // Nonzero at the start, so the comparison below proves that a failed read clears the
        // fields and leaves no half-read ID.
        NetworkViewID read{1, 2, 1};
        EXPECT_FALSE(read.Unpack(cut)) << c.name;
        EXPECT_EQ(read, NetworkViewID::GetUnassigned()) << c.name;
    }
}

TEST(NetworkViewIDText, SceneAndAllocatedFormsNameTheirFields)
{
    NetworkViewID scene = NetworkViewID::Scene(7);
    scene.SetLevelPrefix(1);
    EXPECT_EQ(scene.ToString(), "SceneID: 7 Level Prefix: 1");
    // The prefix 3 is left out of the text of an allocated ID.
    EXPECT_EQ((NetworkViewID{3, 7, NetworkViewID::kAllocated}).ToString(), "AllocatedID: 7");
    EXPECT_EQ(NetworkViewID::GetUnassigned(), (NetworkViewID{0, 0, 0}));
    // The number 7 is the same in both, so equality has to take the type into account.
    EXPECT_NE(NetworkViewID::Scene(7), NetworkViewID::Allocated(7));
}

TEST(ViewIDBatchAllocatorTest, OwnersOnAServerAndOnAClient)
{
    ViewIDBatchAllocator allocator;
    EXPECT_EQ(allocator.GetBatchSize(), 50u);
    EXPECT_EQ(allocator.GetMinimumAvailable(), 100u);
    // A server whose batches went to players 1, 2 and 3.
    EXPECT_EQ(allocator.AllocateBatch(1), 0u);
    EXPECT_EQ(allocator.AllocateBatch(2), 1u);
    EXPECT_EQ(allocator.AllocateBatch(3), 2u);
    struct Case
    {
        NetworkViewID id;
        int32_t owner;
    };
    // 120 / 50 is batch 2, which went to player 3, while 200 / 50 is batch 4, which nobody has, so
    // the server answers -1. A scene ID is in no batch and belongs to player 0.
    for (const Case& c : {Case{NetworkViewID::Allocated(120), 3}, Case{NetworkViewID::Allocated(200), -1},
                          Case{NetworkViewID::Allocated(0), 1}, Case{NetworkViewID::Scene(120), 0}})
        EXPECT_EQ(allocator.FindOwner(c.id), c.owner) << c.id.ToString();

    // A client (player 7, server player 0) that received batch 4.
    allocator.Setup(50, 100, 0, 7);
    allocator.FeedAvailableBatch(4);
    ASSERT_EQ(allocator.GetAvailableRanges().size(), 1u);
    // Batch 4 starts at 4 * 50 = 200 and covers 200 to 249.
    EXPECT_EQ(allocator.GetAvailableRanges()[0].first, 200u);
    EXPECT_EQ(allocator.GetAvailableRanges()[0].count, 50u);
    EXPECT_EQ(allocator.FindOwner(NetworkViewID::Allocated(210)), 7);
    // 260 lies in batch 5, which this client did not receive, so it names the server player and
    // not -1.
    EXPECT_EQ(allocator.FindOwner(NetworkViewID::Allocated(260)), 0);
    EXPECT_EQ(allocator.FindOwner(NetworkViewID::Scene(210)), 0);
    // A batch size of 0 puts every ID in batch 0.
    allocator.Setup(0, 100, 0, 7);
    allocator.FeedAvailableBatch(0);
    EXPECT_EQ(allocator.FindOwner(NetworkViewID::Allocated(99999)), 7);
}
} // namespace

// View IDs handed out for an instantiate: a server makes batches of its own as it needs them (its own-batch
// list stays empty, so the owners' table still answers), a client takes from the batches it received and
// takes nothing when it has too few; ID 0, the unassigned value, is never handed out.
TEST(ViewIDBatchAllocatorTest, TakingIDsForAnInstantiate)
{
    ViewIDBatchAllocator server;
    server.Setup(4, 2, 0, 0);
    server.AllocateBatch(3); // batch 0 belongs to player 3
    std::vector<NetworkViewID> taken;
    // Batch 0 is gone, so five IDs need batches 1 and 2, that is 4 to 11. Taking 4 to 8 leaves 9,
    // 10 and 11.
    ASSERT_TRUE(server.TakeViewIDs(5, true, taken));
    std::vector<uint32_t> ids;
    for (const NetworkViewID& id : taken)
    {
        ids.push_back(id.id);
        EXPECT_EQ(server.FindOwner(id), 0) << id.id;
    }
    EXPECT_EQ(ids, (std::vector<uint32_t>{4, 5, 6, 7, 8}));
    EXPECT_EQ(server.CountAvailable(), 3u);
    EXPECT_TRUE(server.GetOwnBatches().empty());
    EXPECT_EQ(server.CountBatches(0), 2);

    ViewIDBatchAllocator client;
    client.Setup(4, 2, 0, 1);
    client.FeedAvailableBatch(0);
    // Batch 0 holds 0 to 3, but 0 is held back.
    EXPECT_EQ(client.CountAvailable(), 3u);
    taken.clear();
    // One more than the stock: the request fails as a whole, and neither the output list nor the
    // stock changes.
    EXPECT_FALSE(client.TakeViewIDs(4, false, taken));
    EXPECT_TRUE(taken.empty());
    EXPECT_EQ(client.CountAvailable(), 3u);
    ASSERT_TRUE(client.TakeViewIDs(3, false, taken));
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(taken[0], NetworkViewID::Allocated(1));
    EXPECT_EQ(taken[2], NetworkViewID::Allocated(3));
    // Ownership rests on the batch received, not on what is left of it, so an ID already taken
    // still has its owner.
    EXPECT_EQ(client.FindOwner(taken[0]), 1);
    EXPECT_EQ(client.CountAvailable(), 0u);
}
