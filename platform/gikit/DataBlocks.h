#pragma once
// The kit's precomputed data objects and their readers. Each object is a fixed header copied whole and a
// fixed number of data blocks; a block is a u16 type, a u16 second word, an i32 length and the bytes.
// Container file: u32 magic 0xAD105174, u32 version, the header, the blocks in order. Block lengths are
// refused when negative or longer than what is left of the stream, so a lying length neither asks for a
// huge buffer nor reads past the data.
#include <cstdint>

#include "platform/gikit/GeoCore.h"

namespace Enlighten
{
constexpr uint32_t kDataMagic = 0xAD105174u;
constexpr int kMaxDataBlocks = 5;

struct DataBlock
{
    uint16_t type = 0;
    uint16_t second = 0;
    int32_t length = 0;
    void* data = nullptr; // 16-byte aligned kit memory, null for length < 1 or a block left out
};

// One container kind: its version, header size and block count.
struct DataObjectKind
{
    const char* readerName; // "ReadInputWorkspace", ...
    uint32_t version;
    int32_t headerSize;
    int32_t blockCount;
    bool checkStreamAtEnd; // caw ends after its second block without the test
};

struct DataObject
{
    const DataObjectKind* kind = nullptr;
    uint8_t header[128] = {};
    DataBlock blocks[kMaxDataBlocks];
};

struct InputWorkspace : DataObject {};
struct ClusterAlbedoWorkspaceMaterialData : DataObject {};
struct RadSystemCore : DataObject {};
struct RadProbeSetCore : DataObject {};

extern const DataObjectKind kInputWorkspaceKind;      // version 16, header 16, 4 blocks
extern const DataObjectKind kClusterAlbedoKind;       // version 12, header 16, 2 blocks
extern const DataObjectKind kRadSystemCoreKind;       // version 37, header 48, 3 blocks
extern const DataObjectKind kRadProbeSetCoreKind;     // version 30, header 128, 5 blocks

// The mask bit that reads block i (0-based) of each kind; 0 means always read.
uint32_t BlockMaskBit(const DataObjectKind& kind, int block);

// Null on a wrong magic (with "<reader> failed : invalid data format" on the kit's error channel), a wrong
// version (no message) or, for iws, rsc and rpc, a stream that went bad ("<reader> failed : corrupt
// data"); nothing partial is returned.
InputWorkspace* ReadInputWorkspace(Geo::IGeoStream& stream, uint32_t blockMask);
ClusterAlbedoWorkspaceMaterialData* ReadClusterAlbedoWorkspaceMaterialData(Geo::IGeoStream& stream);
RadSystemCore* ReadRadSystemCore(Geo::IGeoStream& stream, uint32_t blockMask);
RadProbeSetCore* ReadRadProbeSetCore(Geo::IGeoStream& stream, uint32_t blockMask);

// Frees the object and its blocks.
void ReleaseDataObject(DataObject* object);

// Writes an object in container form (the data builder's and the tests' side).
bool WriteDataObject(Geo::IGeoStream& stream, const DataObject& object);
} // namespace Enlighten
