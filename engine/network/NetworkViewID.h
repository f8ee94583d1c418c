#pragma once
// The name of a network view on the wire: a level prefix, a number and a type (scene views carry type 1 and
// the level prefix of the scene that made them; IDs handed out from batches carry type 0). Packed on a bit
// stream in 16, 32 or (beyond the 32-bit form's limits) 64 bits; the record scripts receive with RPCs and
// state callbacks; and the allocator of view-ID batches that the network manager embeds.
#include <cstdint>
#include <string>
#include <vector>

namespace RakNet
{
class BitStream;
}

struct NetworkViewID
{
    enum : uint32_t
    {
        kAllocated = 0,
        kScene = 1,
    };

    uint32_t levelPrefix = 0;
    uint32_t id = 0;
    uint32_t type = kAllocated;

    static NetworkViewID GetUnassigned() { return {}; }
    static NetworkViewID Scene(uint32_t id) { return {0, id, kScene}; }
    static NetworkViewID Allocated(uint32_t id) { return {0, id, kAllocated}; }
    void SetLevelPrefix(uint32_t prefix) { levelPrefix = prefix; }
    bool IsScene() const { return type == kScene; }

    bool operator==(const NetworkViewID& other) const = default;

    // "SceneID: %u Level Prefix: %u" or "AllocatedID: %u", at most 127 characters.
    std::string ToString() const;
    void Pack(RakNet::BitStream& stream) const;
    // False with the ID all zero when the stream runs short.
    bool Unpack(RakNet::BitStream& stream);
    // The bits Pack writes for this ID.
    uint32_t PackedBits() const;
};

struct NetworkMessageInfo
{
    double timestamp = -1.0; // seconds; -1 when unknown
    int32_t sender = -1;     // the sending player's ID; -1 on the sending side
    NetworkViewID viewID;
};

// View IDs of type 0 go out in batches of consecutive numbers: batch k covers the IDs from k times the batch
// size on. A server records who owns each batch; a client records the batches it received.
class ViewIDBatchAllocator
{
public:
    ViewIDBatchAllocator() { Setup(50, 100, 0, -1); }

    void Setup(uint32_t batchSize, uint32_t minimumAvailable, int32_t serverPlayer, int32_t ownPlayer);
    // Server side: the new batch's index, owned by `player`.
    uint32_t AllocateBatch(int32_t player);
    // Client side: a batch this peer received.
    void FeedAvailableBatch(uint32_t batchIndex);
    // The player who owns the ID: the server for scene IDs; on a server, the batch's owner or -1; on a client,
    // this peer for its own batches, else the server.
    int32_t FindOwner(const NetworkViewID& viewID) const;

    // Takes `count` IDs from the available ranges (ID 0, the unassigned value, is never handed out). A
    // server adds a batch of its own when the ranges run short; a client takes none when it has too few and
    // answers false. IDs taken are gone from the ranges.
    bool TakeViewIDs(uint32_t count, bool server, std::vector<NetworkViewID>& out);
    // The IDs left in the available ranges.
    uint32_t CountAvailable() const;

    // Server side: the batches handed to `player`.
    int32_t CountBatches(int32_t player) const;
    uint32_t GetBatchSize() const { return m_BatchSize; }
    uint32_t GetMinimumAvailable() const { return m_MinimumAvailable; }
    int32_t GetOutstandingRequests() const { return m_OutstandingRequests; }
    void SetOutstandingRequests(int32_t count) { m_OutstandingRequests = count; }
    const std::vector<uint32_t>& GetOwnBatches() const { return m_OwnBatches; }

    struct Range
    {
        uint32_t first;
        uint32_t count;
    };
    const std::vector<Range>& GetAvailableRanges() const { return m_AvailableRanges; }

private:
    std::vector<int32_t> m_BatchOwners;
    std::vector<uint32_t> m_OwnBatches;
    std::vector<Range> m_AvailableRanges;
    uint32_t m_BatchSize = 50;
    uint32_t m_MinimumAvailable = 100;
    int32_t m_OutstandingRequests = 0;
    int32_t m_OwnPlayer = -1;
    int32_t m_ServerPlayer = 0;
};
