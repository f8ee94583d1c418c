#pragma once
// The "res:" file-system handler: a path that begins with the prefix names a data asset of the
// application's asset catalog (platform/appkit DataAsset), and reading the file reads the asset's bytes.
// Read-only: every write-like operation fails, the ones that need a real file system with error 15.
// The player's start-up without graphics mounts it (InstallAssetCatalogFileSystem).
#include <string>

#include "engine/files/FileSystemHandler.h"

class AssetCatalogFileSystemHandler : public FileSystemHandler
{
public:
    explicit AssetCatalogFileSystemHandler(const char* prefix);
    ~AssetCatalogFileSystemHandler() override;

    // The asset name of a path: the characters shared with the prefix and the '/' after them skipped.
    std::string AssetNameOfPath(const char* path) const;

    bool Open(FileSystemEntry& entry, FileOpenMode mode, uint32_t flags) override;
    bool ReadAt(FileSystemEntry& entry, uint64_t position, uint64_t size, void* buffer,
                uint64_t* count) override;
    bool Read(FileSystemEntry& entry, uint64_t size, void* buffer, uint64_t* count) override;
    bool WriteAt(FileSystemEntry&, uint64_t, uint64_t, const void*, uint64_t*) override { return false; }
    bool Write(FileSystemEntry&, uint64_t, const void*, uint64_t*) override { return false; }
    bool Close(FileSystemEntry& entry) override;
    bool Seek(FileSystemEntry& entry, int64_t offset, FileOrigin origin) override;
    uint64_t Position(FileSystemEntry& entry) override;
    bool Truncate(FileSystemEntry&, uint64_t) override { return false; }
    uint64_t Size(FileSystemEntry& entry) override;

    bool HandlesPath(const char* path) override;
    std::string MakeAbsolute(const char* path) override;
    bool IsAbsolute(const char* path) override { return HandlesPath(path); }
    void BindEntry(FileSystemEntry& entry) override;
    const char* GetName() override { return "AssetCatalog"; }
    bool GetParent(const char*, std::string&) override { return false; }
    bool IsDirectory(FileSystemEntry&) override { return false; }
    bool IsSymbolicLink(FileSystemEntry&) override { return false; }
    bool IsLocked(FileSystemEntry&) override { return false; }
    bool SetFlags(FileSystemEntry& entry, uint32_t, uint32_t) override { return NotSupported(entry); }
    bool CreateFile(FileSystemEntry& entry) override { return NotSupported(entry); }
    bool MakeDirectory(FileSystemEntry& entry) override { return NotSupported(entry); }
    bool Delete(FileSystemEntry& entry, bool) override { return NotSupported(entry); }
    bool DeleteTree(FileSystemEntry& entry) override { return NotSupported(entry); }
    bool ReadSymbolicLink(FileSystemEntry&, FileSystemEntry&) override { return false; }
    bool Lock(FileSystemEntry&, int32_t) override { return true; }
    bool Copy(FileSystemEntry& from, FileSystemEntry&) override { return NotSupported(from); }
    bool Move(FileSystemEntry& from, FileSystemEntry&) override { return NotSupported(from); }
    bool Enumerate(FileSystemEntry&, FileEntryInfoList&, bool, uint32_t*, uint32_t) override { return false; }
    bool Exists(FileSystemEntry& entry) override;

private:
    static bool NotSupported(FileSystemEntry& entry)
    {
        entry.SetLastError(kFileSystemErrorNotSupported);
        return false;
    }
    std::string m_Prefix;
};

// Mounts the "res:" handler into the engine's file system (once; nothing without a file system).
void InstallAssetCatalogFileSystem();
AssetCatalogFileSystemHandler* GetAssetCatalogFileSystem();
// The player's clean-up: unmounts the handler, destroys it and forgets it.
void UninstallAssetCatalogFileSystem();
