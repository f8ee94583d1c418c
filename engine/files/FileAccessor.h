#pragma once
// FileAccessor (an open file reached through an entry's accessor handler) and File (a handle with a
// position that owns its entry and accessor).
#include "engine/files/FileSystemEntry.h"

#include <cstdint>

class FileAccessor
{
public:
    FileAccessor();
    // Closes a file that is still open.
    virtual ~FileAccessor();
    FileAccessor(const FileAccessor&) = delete;
    FileAccessor& operator=(const FileAccessor&) = delete;

    // Copies the entry and opens it; the open flag is set before the handler is asked and stays set when the
    // open fails. Writing modes on an entry whose path was cut answer false.
    bool Open(const FileSystemEntry& entry, FileOpenMode mode, uint32_t flags = 0);
    bool OpenPath(const char* path, FileOpenMode mode, uint32_t flags = 0);
    // True when not open; otherwise the handler's close. A second close is harmless.
    bool Close();

    bool Read(uint64_t size, void* buffer, uint64_t* count);
    bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* count);
    bool Write(uint64_t size, const void* data, uint64_t* count);
    bool WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t* count);
    bool Seek(int64_t offset, FileOrigin origin);
    uint64_t Position();
    uint64_t Size();
    bool Truncate(uint64_t length);

    FileSystemEntry& GetEntry() { return m_Entry; }
    bool IsOpenFlagSet() const { return m_Open; }

private:
    friend class FileSystemEntry;

    FileSystemEntry m_Entry;
    bool m_Open;
};

class File
{
public:
    File();
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Releases what the handle held, then opens. With flags bit 1 (value 2) a failed open is tried again, at
    // most 5 attempts in all with 0.2 s of sleep before each retry.
    bool Open(const FileSystemEntry& entry, FileOpenMode mode, uint32_t flags = 0);
    bool Open(const char* path, FileOpenMode mode, uint32_t flags = 0);
    // Reports "Closing file <path>" and answers false when the handler's close fails; the handle is released
    // in every case. A lock the handle still holds is released first.
    bool Close();

    // Positional read; the position becomes position plus the bytes read. Answers the bytes read.
    uint64_t ReadAt(uint64_t position, void* buffer, uint64_t size);
    uint64_t Read(uint64_t position, void* buffer, uint64_t size) { return ReadAt(position, buffer, size); }
    // Sequential read and write.
    uint64_t Read(void* buffer, uint64_t size);
    // True only when the handler reported success and every byte was written.
    bool Write(const void* buffer, uint64_t size);

    uint64_t Size();
    bool IsOpen() const { return m_Entry != nullptr && m_Accessor != nullptr; }
    // FileSystemEntry::Lock on the handle's entry (2 exclusive, 8 unlock).
    bool Lock(int32_t operation);
    uint64_t GetPosition() const { return m_Position; }
    FileSystemEntry* GetEntry() const { return m_Entry; }

private:
    void Release();

    FileSystemEntry* m_Entry;
    FileAccessor* m_Accessor;
    uint64_t m_Position;
    bool m_Locked;
};
