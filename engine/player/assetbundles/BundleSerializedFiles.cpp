/*
 * Opens a bundle's serialized file through the engine's file system and publishes it in the
 * persistent manager's entry for that path. OpenBundleSerializedFile first turns away a path that
 * is already loaded, then takes the path's entry and, when it has no file yet, parses one over a
 * block reader. That reader keeps a block in memory only while someone holds it.
 */
#include "engine/player/assetbundles/BundleSerializedFiles.h"

#include <cstring>
#include <map>
#include <vector>

#include "engine/core/utilities/Logging.h"
#include "engine/files/FileAccessor.h"
#include "engine/objects/PersistentManager.h"
#include "engine/objects/SerializedFile.h"
#include "engine/serialize/CachedReader.h"
#include "engine/serialize/FileCacherRead.h"

namespace
{
// A block cache over a file reached through the engine's file system.
class FileSystemCacheReader : public CacheReaderBase
{
public:
    explicit FileSystemCacheReader(const std::string& path) : m_Path(path), m_Length(0)
    {
        if (m_File.OpenPath(path.c_str(), kFileOpenRead))
            m_Length = (size_t)m_File.Size();
    }
    ~FileSystemCacheReader() override { m_File.Close(); }

    bool IsOpen() const { return m_File.IsOpenFlagSet(); }

    void ReadDirect(void* destination, size_t position, size_t size) override
    {
        // The count starts at 0, so a read that fails without setting it clears the whole
        // destination.
        uint64_t count = 0;
        if (!m_File.ReadAt(position, size, destination, &count) || count != size)
        {
            ReportRead();
            if (count < size)
                std::memset((uint8_t*)destination + count, 0, size - count);
        }
    }
    void AcquireBlock(size_t block, const uint8_t** begin, const uint8_t** end) override
    {
        // Blocks are counted: the first holder reads the bytes, later holders share them. Map
        // nodes don't move, so pointers handed out stay valid while other blocks come and go.
        Held& held = m_Blocks[block];
        if (held.count++ == 0)
        {
            const size_t start = block * kFileCacherBlockSize;
            // The last block is cut at the file's end and one beyond it is empty: for a length of
            // 2.5 blocks, block 2 gets half a block and block 3 gets nothing, so begin equals end.
            const size_t size = start < m_Length ? std::min(kFileCacherBlockSize, m_Length - start) : 0;
            held.bytes.assign(size, 0);
            if (size != 0)
                ReadDirect(held.bytes.data(), start, size);
        }
        *begin = held.bytes.data();
        *end = held.bytes.data() + held.bytes.size();
    }
    void ReleaseBlock(size_t block) override
    {
        auto it = m_Blocks.find(block);
        // The last holder's release frees the bytes; acquiring the block again reads the file
        // again.
        if (it != m_Blocks.end() && --it->second.count <= 0)
            m_Blocks.erase(it);
    }
    size_t GetBlockSize() const override { return kFileCacherBlockSize; }
    const char* GetSourceName() const override { return m_Path.c_str(); }
    size_t GetLength() const override { return m_Length; }

private:
    struct Held
    {
        std::vector<uint8_t> bytes;
        int32_t count = 0;
    };
    void ReportRead()
    {
        if (!m_Reported)
            TORVO_ERROR(("Failed to read data of '" + m_Path + "'.").c_str());
        m_Reported = true;
    }

    std::string m_Path;
    FileAccessor m_File;
    size_t m_Length;
    std::map<size_t, Held> m_Blocks;
    bool m_Reported = false;
};
} // namespace

bool OpenBundleSerializedFile(PersistentManager& manager, const std::string& path, uint32_t options)
{
    if (manager.IsStreamLoaded(path))
        return false;
    const int32_t index = manager.InsertPathName(path, true);
    // A manager that reaches files through the file system opens the file itself here.
    PersistentManager::StreamEntry& entry = manager.GetSerializedFile(index);
    if (entry.file == nullptr)
    {
        // Otherwise the file is opened over the file system and published in its slot directly.
        FileSystemCacheReader* reader = new FileSystemCacheReader(path);
        if (!reader->IsOpen())
        {
            delete reader;
            return false;
        }
        SerializedFile* file = new SerializedFile();
        // The reader is handed to the file here; on failure only the file is released, and this
        // function no longer deletes the reader.
        if (file->OpenReader(reader, path.c_str(), options) != 0)
        {
            file->Release();
            return false;
        }
        entry.file = file;
        entry.loadResult = 0;
    }
    // Kept as an external stream, so unloading unused streams leaves the bundle's files open.
    entry.externalStream = true;
    return true;
}
