#pragma once
// The handler "ArchiveRedirect" for every "archive:/" path: the nodes of the loaded asset bundles. It owns
// one archive file system with the same prefix into which bundle loads publish their archive readers; it
// is mounted while at least one bundle is published and hands every entry over to the archive file system.
#include "engine/files/FileSystemHandler.h"

#include <string>

class ArchiveFileSystem;
class ArchiveStorageReader;

// Where a bundle's nodes appear, from the name of its archive's first node: "CAB..." and
// "CustomAssetBundle..." give the name + "/", "BuildPlayer..." its last component without extension + "/",
// any other name the empty prefix. The mount point is "archive:/" + prefix.
std::string GetArchiveMountPrefix(const std::string& firstNodeName);
std::string GetArchiveMountPoint(const std::string& firstNodeName);

class AssetBundleFileSystem : public FileSystemHandler
{
public:
    explicit AssetBundleFileSystem(const char* prefix);
    ~AssetBundleFileSystem() override;

    static AssetBundleFileSystem& Get();
    // Destroys the instance (shut-down; tests between file systems).
    static void Shutdown();

    bool AddArchive(ArchiveStorageReader* reader);
    void RemoveArchive(ArchiveStorageReader* reader);
    void Install();
    void UninstallWhenEmpty();
    bool IsInstalled() const { return m_Mounted; }
    ArchiveFileSystem* GetArchiveFileSystem() const { return m_ArchiveFileSystem; }

    bool Open(FileSystemEntry&, FileOpenMode, uint32_t) override { return false; }
    bool ReadAt(FileSystemEntry&, uint64_t, uint64_t, void*, uint64_t*) override { return false; }
    bool Read(FileSystemEntry&, uint64_t, void*, uint64_t*) override { return false; }
    bool WriteAt(FileSystemEntry&, uint64_t, uint64_t, const void*, uint64_t*) override { return false; }
    bool Write(FileSystemEntry&, uint64_t, const void*, uint64_t*) override { return false; }
    bool Close(FileSystemEntry&) override { return false; }
    bool Seek(FileSystemEntry&, int64_t, FileOrigin) override { return false; }
    uint64_t Position(FileSystemEntry&) override { return 0; }
    bool Truncate(FileSystemEntry&, uint64_t) override { return false; }
    uint64_t Size(FileSystemEntry&) override { return 0; }

    bool HandlesPath(const char* path) override;
    std::string MakeAbsolute(const char* path) override;
    bool IsAbsolute(const char* path) override;
    void BindEntry(FileSystemEntry& entry) override;
    void UnbindEntry(FileSystemEntry&) override {}
    const char* GetName() override { return "ArchiveRedirect"; }
    bool IsDirectory(FileSystemEntry&) override { return false; }
    bool MakeDirectory(FileSystemEntry&) override { return false; }
    bool Delete(FileSystemEntry&, bool) override { return false; }
    bool Lock(FileSystemEntry& entry, int32_t operation) override;
    bool Enumerate(FileSystemEntry&, FileEntryInfoList&, bool, uint32_t*, uint32_t) override { return false; }
    bool Exists(FileSystemEntry&) override { return false; }

private:
    ArchiveFileSystem* m_ArchiveFileSystem;
    std::string m_Prefix;
    bool m_Mounted;
};
