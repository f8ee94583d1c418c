/*
 * Turns view IDs into text and into a packed form of 16, 32 or 64 bits, and hands out allocated
 * IDs from numbered batches. Pack and Unpack must agree bit for bit: one or two leading bits
 * choose the form, the next tells allocated from scene, and the numbers follow. In the allocator,
 * Setup wipes every table, so it has to come before batches are recorded. AllocateBatch assigns a
 * batch number to a player, FeedAvailableBatch turns a received number into a range of IDs, and
 * TakeViewIDs uses the ranges up from the front.
 */
#include "engine/network/NetworkViewID.h"

#include "platform/rudp/BitStream.h"

#include <algorithm>
#include <cstdio>

namespace
{
// The form limits.
constexpr uint32_t kShortSceneID = 1023;
// These limits mirror the field widths in Pack: 15 is the largest 4-bit prefix and 1023 the
// largest 10-bit ID. Raising one without widening its field would cut off high bits.
constexpr uint32_t kShortScenePrefix = 15;
constexpr uint32_t kLongSceneID = 16383;
constexpr uint32_t kLongScenePrefix = 32767;
constexpr uint32_t kShortAllocatedID = 16383;
constexpr uint32_t kLongAllocatedID = (1u << 29) - 1;

// `bits` low bits of the value, written from its little-endian bytes, right-aligned.
void WriteField(RakNet::BitStream& stream, uint32_t value, uint32_t bits)
{
    // Splitting by shifts keeps the packed form independent of the host's byte order. A 10-bit
    // 0x2A5 becomes A5 02: the A5 goes out whole, then the low two bits of 02.
    const unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                    static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    stream.WriteBits(bytes, bits);
}

uint32_t ReadField(RakNet::BitStream& stream, uint32_t bits)
{
    // Zeroed because a field narrower than 32 bits fills only the low bytes, and the others must
    // add nothing to the result.
    unsigned char bytes[4] = {};
    stream.ReadBits(bytes, bits);
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}
} // namespace

std::string NetworkViewID::ToString() const
{
    char text[128];
    if (type == kScene)
        std::snprintf(text, sizeof(text), "SceneID: %u Level Prefix: %u", id, levelPrefix);
    else
        std::snprintf(text, sizeof(text), "AllocatedID: %u", id);
    return text;
}

uint32_t NetworkViewID::PackedBits() const
{
    // Both numbers have to fit a form. Scene ID 5 with level prefix 20 takes 32 bits, since 20
    // needs more than the four prefix bits of the short form.
    if (type == kScene)
        return id <= kShortSceneID && levelPrefix <= kShortScenePrefix ? 16 : id <= kLongSceneID && levelPrefix <= kLongScenePrefix ? 32 : 64;
    return id <= kShortAllocatedID ? 16 : id <= kLongAllocatedID ? 32 : 64;
}

void NetworkViewID::Pack(RakNet::BitStream& stream) const
{
    const bool scene = type == kScene;
    switch (PackedBits())
    {
    case 16:
        stream.Write0();
        stream.WriteBit(!scene);
        if (scene)
        {
            WriteField(stream, levelPrefix, 4);
            WriteField(stream, id, 10);
        }
        else
            WriteField(stream, id, 14);
        return;
    case 32:
        stream.Write1();
        stream.Write0();
        stream.WriteBit(!scene);
        if (scene)
        {
            WriteField(stream, levelPrefix, 15);
            WriteField(stream, id, 14);
        }
        else
            WriteField(stream, id, 29);
        return;
    default:
        // IDs beyond the 32-bit form: the whole ID in 32 bits after a 29-bit level prefix (its low bits),
        // so that no ID is ever written as another.
        stream.Write1();
        stream.Write1();
        stream.WriteBit(!scene);
        WriteField(stream, scene ? std::min(levelPrefix, (1u << 29) - 1) : 0, 29);
        WriteField(stream, id, 32);
        return;
    }
}

bool NetworkViewID::Unpack(RakNet::BitStream& stream)
{
    *this = {};
    // The shortest form has 16 bits, so with fewer left nothing is read.
    if (stream.GetNumberOfUnreadBits() < 16)
        return false;
    bool longForm = false;
    stream.ReadBit(longForm);
    uint32_t prefixBits = 4;
    uint32_t sceneBits = 10;
    uint32_t allocatedBits = 14;
    uint32_t padding = 0;
    if (longForm)
    {
        bool wide = false;
        stream.ReadBit(wide);
        if (stream.GetNumberOfUnreadBits() < (wide ? 62u : 30u))
        {
            // Gives back the two form bits, so a failed read leaves the stream where it stood
            // before the call.
            stream.SetReadOffset(stream.GetReadOffset() - 2);
            return false;
        }
        prefixBits = wide ? 29 : 15;
        sceneBits = wide ? 32 : 14;
        allocatedBits = wide ? 32 : 29;
        padding = wide ? 29 : 0;
    }
    bool allocated = false;
    stream.ReadBit(allocated);
    if (allocated)
    {
        // The 64-bit form keeps its 29-bit prefix field for allocated IDs too, written as zero.
        // Without this skip the ID would be read from the wrong bits.
        stream.IgnoreBits(padding);
        id = ReadField(stream, allocatedBits);
        type = kAllocated;
    }
    else
    {
        levelPrefix = ReadField(stream, prefixBits);
        id = ReadField(stream, sceneBits);
        type = kScene;
    }
    return true;
}

void ViewIDBatchAllocator::Setup(uint32_t batchSize, uint32_t minimumAvailable, int32_t serverPlayer, int32_t ownPlayer)
{
    m_BatchSize = batchSize;
    m_MinimumAvailable = minimumAvailable;
    m_ServerPlayer = serverPlayer;
    m_OwnPlayer = ownPlayer;
    m_OutstandingRequests = 0;
    m_BatchOwners.clear();
    m_OwnBatches.clear();
    m_AvailableRanges.clear();
}

uint32_t ViewIDBatchAllocator::AllocateBatch(int32_t player)
{
    // The position in the table is the batch number, so entries must keep their order and none may
    // be erased singly.
    m_BatchOwners.push_back(player);
    return static_cast<uint32_t>(m_BatchOwners.size() - 1);
}

int32_t ViewIDBatchAllocator::CountBatches(int32_t player) const
{
    return static_cast<int32_t>(std::count(m_BatchOwners.begin(), m_BatchOwners.end(), player));
}

void ViewIDBatchAllocator::FeedAvailableBatch(uint32_t batchIndex)
{
    m_OwnBatches.push_back(batchIndex);
    // With a batch size of 50, batch 3 becomes the range {150, 50}, which covers IDs 150 to 199.
    m_AvailableRanges.push_back({batchIndex * m_BatchSize, m_BatchSize});
}

uint32_t ViewIDBatchAllocator::CountAvailable() const
{
    uint32_t available = 0;
    for (const Range& range : m_AvailableRanges)
        available += range.first == 0 && range.count > 0 ? range.count - 1 : range.count;
    return available;
}

bool ViewIDBatchAllocator::TakeViewIDs(uint32_t count, bool server, std::vector<NetworkViewID>& out)
{
    // A server's own batches go in its batch owners' table only: its own-batch list stays empty, so that
    // FindOwner keeps answering from the table.
    while (server && CountAvailable() < count && m_BatchSize > 0)
    {
        const uint32_t batch = AllocateBatch(m_OwnPlayer);
        m_AvailableRanges.push_back({batch * m_BatchSize, m_BatchSize});
    }
    // Tested before anything is taken, so a refusal leaves both the ranges and `out` unchanged.
    if (CountAvailable() < count)
        return false;
    while (count > 0)
    {
        Range& range = m_AvailableRanges.front();
        if (range.first == 0 && range.count > 0)
        {
            // Steps over ID 0: {0, 50} becomes {1, 49}, in line with the 49 that CountAvailable
            // reports for it. A range of one ends up empty and is erased just below.
            ++range.first;
            --range.count;
        }
        if (range.count == 0)
        {
            m_AvailableRanges.erase(m_AvailableRanges.begin());
            continue;
        }
        out.push_back(NetworkViewID::Allocated(range.first));
        ++range.first;
        --range.count;
        --count;
    }
    return true;
}

int32_t ViewIDBatchAllocator::FindOwner(const NetworkViewID& viewID) const
{
    if (viewID.type == NetworkViewID::kScene)
        return m_ServerPlayer;
    // With a batch size of 50, ID 120 falls in batch 2. The test for zero avoids a division by
    // zero.
    const uint32_t batch = m_BatchSize == 0 ? 0 : viewID.id / m_BatchSize;
    if (m_OwnBatches.empty())
        return batch < m_BatchOwners.size() ? m_BatchOwners[batch] : -1;
    return std::find(m_OwnBatches.begin(), m_OwnBatches.end(), batch) != m_OwnBatches.end() ? m_OwnPlayer : m_ServerPlayer;
}
