#include "platform/gikit/DataBlocks.h"

#include <cstring>
#include <new>

namespace Enlighten
{
const DataObjectKind kInputWorkspaceKind = {"ReadInputWorkspace", 16, 16, 4, true};
const DataObjectKind kClusterAlbedoKind = {"ReadClusterAlbedoWorkspaceMaterialData", 12, 16, 2, false};
const DataObjectKind kRadSystemCoreKind = {"ReadRadSystemCore", 37, 48, 3, true};
const DataObjectKind kRadProbeSetCoreKind = {"ReadRadProbeSetCore", 30, 128, 5, true};

uint32_t BlockMaskBit(const DataObjectKind& kind, int block)
{
    static const uint32_t iws[] = {0, 0x2, 0x8, 0x10};
    static const uint32_t rsc[] = {0, 0x4, 0x1};
    static const uint32_t rpc[] = {0x1, 0x8, 0x2, 0x4, 0x10};
    if (block < 0 || block >= kind.blockCount)
        return 0;
    if (&kind == &kInputWorkspaceKind)
        return iws[block];
    if (&kind == &kRadSystemCoreKind)
        return rsc[block];
    if (&kind == &kRadProbeSetCoreKind)
        return rpc[block];
    return 0; // caw: both blocks always
}

void ReleaseDataObject(DataObject* object)
{
    if (!object)
        return;
    for (DataBlock& block : object->blocks)
        Geo::GeoAlignedFree(block.data);
    Geo::GeoDelete(object);
}

namespace
{
// Reads (or skips) one block; false when the header is short or the length is impossible.
bool ReadBlock(Geo::IGeoStream& stream, DataBlock& block, bool read)
{
    if (stream.Read(&block.type, 2, 1) != 1 || stream.Read(&block.second, 2, 1) != 1 ||
        stream.Read(&block.length, 4, 1) != 1)
        return false;
    if (block.length < 0)
        return false;
    const int64_t left = Geo::GetBytesLeft(stream);
    if (left >= 0 && block.length > left)
        return false;
    if (!read)
        return stream.Seek(stream.Tell() + block.length);
    if (block.length < 1)
        return true;
    block.data = Geo::GeoAlignedMalloc(size_t(block.length), 16);
    if (!block.data)
        return false; // nothing is read into a missing buffer
    return stream.Read(block.data, 1, size_t(block.length)) == size_t(block.length);
}

template <class T>
T* ReadDataObject(Geo::IGeoStream& stream, const DataObjectKind& kind, uint32_t blockMask)
{
    uint32_t magic = 0, version = 0;
    if (stream.Read(&magic, 4, 1) != 1 || stream.Read(&version, 4, 1) != 1)
    {
        if (kind.checkStreamAtEnd)
            Geo::GeoError("%s failed : corrupt data", kind.readerName);
        return nullptr;
    }
    if (magic != kDataMagic)
    {
        Geo::GeoError("%s failed : invalid data format", kind.readerName);
        return nullptr;
    }
    if (version != kind.version)
        return nullptr;
    T* object = Geo::GeoNew<T>();
    if (!object)
        return nullptr;
    object->kind = &kind;
    bool ok = stream.Read(object->header, 1, size_t(kind.headerSize)) == size_t(kind.headerSize);
    for (int i = 0; ok && i < kind.blockCount; ++i)
    {
        const uint32_t bit = BlockMaskBit(kind, i);
        ok = ReadBlock(stream, object->blocks[i], bit == 0 || (blockMask & bit) != 0);
    }
    // A refused length or a short read: the object is not returned partly read. caw has no end test of
    // the stream, but a block that could not be read is still a failure.
    if (!ok || (kind.checkStreamAtEnd && !stream.IsOk()))
    {
        if (kind.checkStreamAtEnd)
            Geo::GeoError("%s failed : corrupt data", kind.readerName);
        ReleaseDataObject(object);
        return nullptr;
    }
    return object;
}
} // namespace

InputWorkspace* ReadInputWorkspace(Geo::IGeoStream& stream, uint32_t blockMask)
{
    return ReadDataObject<InputWorkspace>(stream, kInputWorkspaceKind, blockMask);
}

ClusterAlbedoWorkspaceMaterialData* ReadClusterAlbedoWorkspaceMaterialData(Geo::IGeoStream& stream)
{
    return ReadDataObject<ClusterAlbedoWorkspaceMaterialData>(stream, kClusterAlbedoKind, ~0u);
}

RadSystemCore* ReadRadSystemCore(Geo::IGeoStream& stream, uint32_t blockMask)
{
    return ReadDataObject<RadSystemCore>(stream, kRadSystemCoreKind, blockMask);
}

RadProbeSetCore* ReadRadProbeSetCore(Geo::IGeoStream& stream, uint32_t blockMask)
{
    return ReadDataObject<RadProbeSetCore>(stream, kRadProbeSetCoreKind, blockMask);
}

bool WriteDataObject(Geo::IGeoStream& stream, const DataObject& object)
{
    if (!object.kind)
        return false;
    const uint32_t magic = kDataMagic, version = object.kind->version;
    bool ok = stream.Write(&magic, 4, 1) == 1 && stream.Write(&version, 4, 1) == 1 &&
              stream.Write(object.header, 1, size_t(object.kind->headerSize)) == size_t(object.kind->headerSize);
    for (int i = 0; ok && i < object.kind->blockCount; ++i)
    {
        const DataBlock& block = object.blocks[i];
        const int32_t length = block.data ? block.length : 0;
        ok = stream.Write(&block.type, 2, 1) == 1 && stream.Write(&block.second, 2, 1) == 1 &&
             stream.Write(&length, 4, 1) == 1 &&
             (length == 0 || stream.Write(block.data, 1, size_t(length)) == size_t(length));
    }
    return ok;
}
} // namespace Enlighten
