#pragma once
// The handler of the device's own files over POSIX and C standard I/O (LocalFileSystemPosix), and the
// device variant (LocalFileSystemiPhone) that knows where the bundle and the caches are and stores the
// backup-exclusion flag. The FileSystem uses one LocalFileSystemiPhone as the fall-back for every path.
#include "engine/files/FileSystemHandler.h"

#include <string>

// errno to FileSystemError: EPERM and EACCES to AccessDenied, ENOENT to NotFound, EXDEV to
// DifferentFileSystems, 0 to None, anything else to Unknown.
FileSystemError FileSystemErrorFromErrno(int error);

class LocalFileSystemHandler : public FileSystemHandler
{
};

class LocalFileSystemPosix : public LocalFileSystemHandler
{
public:
    LocalFileSystemPosix();
    ~LocalFileSystemPosix() override;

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
    const char* GetName() override { return "Local"; }
    bool GetParent(const char* path, std::string& parent) override;
    const char* GetFileName(const char* path) override;
    bool IsDirectory(FileSystemEntry& entry) override;
    bool IsSymbolicLink(FileSystemEntry& entry) override;
    FileTime GetModificationTime(FileSystemEntry& entry) override;
    bool IsLocked(FileSystemEntry& entry) override;
    bool SetFlags(FileSystemEntry& entry, uint32_t mask, uint32_t flags) override;
    bool CreateFile(FileSystemEntry& entry) override;
    bool MakeDirectory(FileSystemEntry& entry) override;
    bool Delete(FileSystemEntry& entry, bool recursive) override;
    bool ReadSymbolicLink(FileSystemEntry& entry, FileSystemEntry& target) override;
    bool Lock(FileSystemEntry& entry, int32_t operation) override;
    bool Copy(FileSystemEntry& from, FileSystemEntry& to) override;
    bool Move(FileSystemEntry& from, FileSystemEntry& to) override;
    bool Enumerate(FileSystemEntry& entry, FileEntryInfoList& list, bool recursive, uint32_t* counter,
                   uint32_t flags) override;
    bool Exists(FileSystemEntry& entry) override;

    // Well-known folders.
    virtual std::string GetApplicationPath();
    virtual std::string GetApplicationFolder();
    virtual std::string GetManagedFolder();
    virtual std::string GetDataFolder();
    virtual std::string GetCachesFolder();
    virtual std::string GetUserDataFolder();
    virtual std::string GetUserConfigFolder();
    // The text of the calling thread's last system error.
    virtual std::string GetLastErrorText();

private:
    bool EnumerateFolder(const std::string& path, FileEntryInfoList& list, bool recursive, uint32_t* counter,
                         uint32_t flags);

    std::string m_HomeDirectory;
};

class LocalFileSystemiPhone : public LocalFileSystemPosix
{
public:
    // Sets or removes the backup-exclusion attribute for the Temporary and DontBackup bits.
    bool SetFlags(FileSystemEntry& entry, uint32_t mask, uint32_t flags) override;
    std::string GetApplicationPath() override;
    std::string GetApplicationFolder() override;
    std::string GetCachesFolder() override;
};

// Whether an enumeration record with this name is dropped by the EnumerateFlags filter.
bool IsFilteredByEnumerateFlags(const char* name, bool isDirectory, bool isHidden, uint32_t flags);
