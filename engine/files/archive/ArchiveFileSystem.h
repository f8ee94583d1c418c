#pragma once
// A read-only file-system handler that publishes the nodes of one or more archives under a path prefix.
#include "engine/files/FileSystemHandler.h"

#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class ArchiveStorageReader;
struct ArchiveNode;

class ArchiveFileSystem : public FileSystemHandler
{
public:
    explicit ArchiveFileSystem(const char* prefix);
    ~ArchiveFileSystem() override;

    // Opens the archive at path and publishes its nodes under mountPrefix (null: empty). The handler owns
    // one reference of the reader. A second mount of the same path is refused.
    bool MountArchive(const char* path, const char* mountPrefix);
    // Publishes an open reader's nodes; the caller keeps ownership.
    bool AddReader(ArchiveStorageReader* reader);
    bool RemoveReader(ArchiveStorageReader* reader);
    bool HasArchives();
    const std::string& GetPrefix() const { return m_Prefix; }

    bool Open(FileSystemEntry& entry, FileOpenMode mode, uint32_t flags) override;
    bool ReadAt(FileSystemEntry& entry, uint64_t position, uint64_t size, void* buffer,
                uint64_t* count) override;
    bool Read(FileSystemEntry& entry, uint64_t size, void* buffer, uint64_t* count) override;
    bool WriteAt(FileSystemEntry& entry, uint64_t position, uint64_t size, const void* data,
                 uint64_t* count) override;
    bool Write(FileSystemEntry& entry, uint64_t size, const void* data, uint64_t* count) override;
    bool Close(FileSystemEntry& entry) override;
    bool Seek(FileSystemEntry& entry, int64_t offset, FileOrigin origin) override;
    uint64_t Position(FileSystemEntry& entry) override;
    bool Truncate(FileSystemEntry& entry, uint64_t length) override;
    uint64_t Size(FileSystemEntry& entry) override;

    bool HandlesPath(const char* path) override;
    std::string MakeAbsolute(const char* path) override;
    bool IsAbsolute(const char* path) override;
    void BindEntry(FileSystemEntry& entry) override;
    void UnbindEntry(FileSystemEntry& entry) override;
    const char* GetName() override { return "Archive"; }
    bool GetParent(const char* path, std::string& parent) override;
    const char* GetFileName(const char* path) override { return path; }
    bool IsDirectory(FileSystemEntry& entry) override;
    bool IsSymbolicLink(FileSystemEntry&) override { return false; }
    FileTime GetModificationTime(FileSystemEntry&) override { return FileTime(); }
    bool IsLocked(FileSystemEntry&) override { return false; }
    bool SetFlags(FileSystemEntry&, uint32_t, uint32_t) override { return false; }
    bool CreateFile(FileSystemEntry&) override { return false; }
    bool MakeDirectory(FileSystemEntry&) override { return false; }
    bool Delete(FileSystemEntry&, bool) override { return false; }
    bool DeleteTree(FileSystemEntry&) override { return false; }
    bool ReadSymbolicLink(FileSystemEntry&, FileSystemEntry&) override { return false; }
    bool Lock(FileSystemEntry&, int32_t) override { return false; }
    bool Copy(FileSystemEntry&, FileSystemEntry&) override { return false; }
    bool Enumerate(FileSystemEntry& entry, FileEntryInfoList& list, bool recursive, uint32_t* counter,
                   uint32_t flags) override;
    bool Exists(FileSystemEntry& entry) override;

private:
    struct Published
    {
        ArchiveStorageReader* reader;
        const ArchiveNode* node;
    };

    std::string StripPrefix(const char* path) const;
    void PublishLocked(ArchiveStorageReader* reader);

    std::string m_Prefix;
    std::vector<ArchiveStorageReader*> m_Readers;
    std::unordered_map<std::string, ArchiveStorageReader*> m_MountedArchives;
    std::mutex m_Mutex;
    std::map<std::string, Published> m_NodeMap;
};

// Installs the data-archive handler maker into the file system: FileSystem::MountDataArchive then mounts
// the archive file into a new ArchiveFileSystem whose prefix is the mount point.
void InstallArchiveDataArchiveHandler();
