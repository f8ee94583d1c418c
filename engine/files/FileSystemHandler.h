#pragma once
// The handler interfaces: FileAccessorHandler (per-file operations), FileSystemHandler (operations on
// paths and entries, with the defaults of its base), IFile (an open file that owns its position) and
// IFileAdapter (an IFile used through a FileSystemEntry).
#include "engine/core/memory/MemoryLabels.h"
#include "engine/files/FileSystemEntry.h"
#include "engine/files/FileSystemTypes.h"

#include <cstdint>
#include <string>

class FileAccessorHandler
{
public:
    virtual ~FileAccessorHandler() {}

    // Opens the entry's file; stores the open file in the handler data and binds the entry to the handler
    // that opened it.
    virtual bool Open(FileSystemEntry& entry, FileOpenMode mode, uint32_t flags) = 0;
    virtual bool ReadAt(FileSystemEntry& entry, uint64_t position, uint64_t size, void* buffer,
                        uint64_t* count) = 0;
    virtual bool Read(FileSystemEntry& entry, uint64_t size, void* buffer, uint64_t* count) = 0;
    virtual bool WriteAt(FileSystemEntry& entry, uint64_t position, uint64_t size, const void* data,
                         uint64_t* count) = 0;
    virtual bool Write(FileSystemEntry& entry, uint64_t size, const void* data, uint64_t* count) = 0;
    virtual bool Close(FileSystemEntry& entry) = 0;
    virtual bool Seek(FileSystemEntry& entry, int64_t offset, FileOrigin origin) = 0;
    virtual uint64_t Position(FileSystemEntry& entry) = 0;
    virtual bool Truncate(FileSystemEntry& entry, uint64_t length) = 0;
    // Works on an entry that is not open.
    virtual uint64_t Size(FileSystemEntry& entry) = 0;
};

class FileSystemHandler : public FileAccessorHandler
{
public:
    virtual bool HandlesPath(const char* path) = 0;
    virtual std::string MakeAbsolute(const char* path) = 0;
    virtual bool IsAbsolute(const char* path) = 0;
    // Makes this handler the entry's file system and accessor.
    virtual void BindEntry(FileSystemEntry& entry);
    virtual void UnbindEntry(FileSystemEntry& entry);
    virtual const char* GetName() = 0;
    virtual bool GetParent(const char* path, std::string& parent);
    // A pointer into path at its last component; null when the handler does not know.
    virtual const char* GetFileName(const char* path);
    virtual bool IsDirectory(FileSystemEntry& entry) = 0;
    virtual bool IsSymbolicLink(FileSystemEntry& entry);
    virtual FileTime GetModificationTime(FileSystemEntry& entry);
    // Whether another holder locks the entry (for a directory: any file below it).
    virtual bool IsLocked(FileSystemEntry& entry);
    virtual bool SetFlags(FileSystemEntry& entry, uint32_t mask, uint32_t flags);
    virtual bool CreateFile(FileSystemEntry& entry);
    virtual bool MakeDirectory(FileSystemEntry& entry) = 0;
    virtual bool Delete(FileSystemEntry& entry, bool recursive) = 0;
    virtual bool DeleteTree(FileSystemEntry& entry);
    virtual bool ReadSymbolicLink(FileSystemEntry& entry, FileSystemEntry& target);
    virtual bool Lock(FileSystemEntry& entry, int32_t operation) = 0;
    virtual bool Copy(FileSystemEntry& from, FileSystemEntry& to);
    virtual bool Move(FileSystemEntry& from, FileSystemEntry& to);
    // Appends one record per item (and per item of sub-folders when recursive) that passes the filter.
    virtual bool Enumerate(FileSystemEntry& entry, FileEntryInfoList& list, bool recursive, uint32_t* counter,
                           uint32_t flags) = 0;
    virtual bool Exists(FileSystemEntry& entry) = 0;
};

// An open file with its own position.
class IFile
{
public:
    IFile() = default;
    IFile(const IFile&) = delete;
    IFile& operator=(const IFile&) = delete;
    virtual ~IFile() {}

    virtual bool IsOpen() = 0;
    virtual bool Close() = 0;
    virtual bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* count) = 0;
    virtual bool Read(uint64_t size, void* buffer, uint64_t* count) = 0;
    virtual bool WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t* count) = 0;
    virtual bool Write(uint64_t size, const void* data, uint64_t* count) = 0;
    virtual bool Seek(int64_t offset, FileOrigin origin) = 0;
    virtual uint64_t Position() = 0;
    virtual bool Truncate(uint64_t length) = 0;
    virtual uint64_t Size() = 0;
};

// Lets an IFile be used through a FileSystemEntry. Closing the entry destroys the adapter (and the file
// when the adapter owns it).
class IFileAdapter : public FileAccessorHandler
{
public:
    IFileAdapter(IFile* file, MemoryLabel label, bool ownsFile)
        : m_File(file), m_Label(label), m_OwnsFile(ownsFile)
    {
    }
    ~IFileAdapter() override;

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

    IFile* GetFile() const { return m_File; }

private:
    IFile* m_File;
    MemoryLabel m_Label;
    bool m_OwnsFile;
};

// An entry with an empty path, no file system and a new adapter over the file as accessor.
FileSystemEntry WrapFileInEntry(MemoryLabel label, IFile* file, bool ownsFile);
