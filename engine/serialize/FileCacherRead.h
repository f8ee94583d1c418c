#pragma once
// A block cache over a file: two block buffers with one block of read-ahead.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/serialize/CachedReader.h"

// The block size engine object files are read with.
constexpr size_t kFileCacherBlockSize = 7168;

// Where file cachers read from. Without a back end a cacher reads its file directly; the engine
// installs one that serves reads through the asynchronous read manager and the file system's
// handlers (archives, memory files). A back end may decline a file at open.
struct FileCacherReadBackend
{
    // The file's length; false: the back end does not serve this file.
    bool (*open)(const char* path, size_t* length);
    // Starts reading size bytes at offset into buffer; answers the read's handle.
    void* (*request)(const char* path, void* buffer, size_t offset, size_t size);
    // Waits for the read and frees its handle; true when every byte was read.
    bool (*wait)(void* handle);
    // Drops whatever the back end keeps open for the file (null: nothing to drop); called once the cacher
    // is done with it, so that a file rewritten or removed afterwards is read anew.
    void (*close)(const char* path);
};
// Installs the back end (null removes it); cachers opened before keep what they had.
void SetFileCacherReadBackend(const FileCacherReadBackend* backend);

class FileCacherRead : public CacheReaderBase
{
public:
    FileCacherRead(const char* path, size_t blockSize);
    ~FileCacherRead() override;
    FileCacherRead(const FileCacherRead&) = delete;
    FileCacherRead& operator=(const FileCacherRead&) = delete;

    void ReadDirect(void* destination, size_t position, size_t size) override;
    void AcquireBlock(size_t block, const uint8_t** begin, const uint8_t** end) override;
    void ReleaseBlock(size_t block) override;
    size_t GetBlockSize() const override { return m_BlockSize; }
    const char* GetSourceName() const override { return m_Path.c_str(); }
    size_t GetLength() const override { return m_FileSize; }

    // Block reads issued so far (read-ahead included), and direct reads.
    uint32_t GetBlockReadCount() const { return m_BlockReadCount; }
    uint32_t GetDirectReadCount() const { return m_DirectReadCount; }

private:
    // One read: issued (pending) until it is waited for, then done.
    struct ReadCommand
    {
        void* buffer = nullptr;
        size_t size = 0;
        size_t offset = 0;
        int32_t status = 0;     // 0 done, 1 pending, 2 failed
        void* handle = nullptr; // the back end's read while pending
    };
    struct Slot
    {
        uint8_t* buffer = nullptr;
        int64_t block = -1;
        bool held = false;
        ReadCommand command;
    };

    bool IssueRead(int slot, size_t block);
    int FindBlock(size_t block);
    void Request(ReadCommand& command);
    void WaitForCompletion(ReadCommand& command);

    std::string m_Path;
    size_t m_BlockSize;
    size_t m_FileSize;
    int m_File;
    const FileCacherReadBackend* m_Backend = nullptr;
    Slot m_Slots[2];
    ReadCommand m_DirectCommand;
    uint32_t m_BlockReadCount = 0;
    uint32_t m_DirectReadCount = 0;
};
