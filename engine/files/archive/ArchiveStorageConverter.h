#pragma once
// Turns an archive arriving as a byte stream into an archive file while the bytes arrive: the bytes go
// into a ring buffer, the tables are parsed as soon as they are complete, and the data is either copied
// unchanged or recompressed through the archive writer. Optionally one worker thread does the processing
// while the caller only feeds bytes.
#include "engine/files/archive/ArchiveFormat.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class ArchiveStorageConverter;
class ArchiveStorageReader;
class ArchiveStorageWriter;
class FileAccessor;
class MemoryFile;
class RingBufferMemoryFileData;

class IArchiveStorageConverterListener
{
public:
    // The header and block table are parsed; the listener normally opens the output here.
    virtual bool OnArchiveHeaderRead(ArchiveStorageConverter& converter, ArchiveStorageReader& reader) = 0;
    virtual bool OnArchiveDirectoryRead(ArchiveStorageConverter& converter, ArchiveStorageReader& reader) = 0;

protected:
    ~IArchiveStorageConverterListener() = default;
};

class ArchiveStorageConverter
{
public:
    ArchiveStorageConverter(IArchiveStorageConverterListener* listener, bool threaded);
    ~ArchiveStorageConverter();
    ArchiveStorageConverter(const ArchiveStorageConverter&) = delete;
    ArchiveStorageConverter& operator=(const ArchiveStorageConverter&) = delete;

    // 0 done or nothing to do, 1 more bytes needed, -1 failure (threaded: 0, or -1 once the worker failed).
    int Feed(const void* bytes, uint64_t count);
    bool OpenOutput(const char* path, uint32_t compressionType, uint32_t chunkSize);
    bool Finish(uint32_t* checksum);

    const ArchiveNodes* GetDirectory() const;
    uint64_t GetArchiveSize() const;
    uint64_t GetExpectedOutputSize() const;
    float GetProgress() const;
    bool IsRecompressing() const { return m_Writer != nullptr; }
    // The thread priority of the conversion (0 low, 1 below normal, 2 normal, 4 high; 2 at
    // construction). The worker is a plain thread: it maps the value to its own scheduling niceness
    // before each step (low 10, below normal 5, normal and high 0). An unprivileged process cannot
    // lower the niceness again, so a conversion made low stays low.
    void SetPriority(int32_t priority) { m_Priority.store(priority); }
    int32_t GetPriority() const { return m_Priority.load(); }

private:
    int TryReadHeader();
    int Process();
    bool ReportDirectory();
    bool NeedsRecompression(uint32_t type) const;
    void WorkerMain();
    void ApplyWorkerPriority(int32_t& applied);
    void StopWorker();

    IArchiveStorageConverterListener* m_Listener;
    RingBufferMemoryFileData* m_Ring;
    std::atomic<uint64_t> m_Received;
    uint64_t m_Consumed;
    MemoryFile* m_RingFile;
    ArchiveStorageReader* m_Reader;
    uint64_t m_BytesNeeded;
    std::atomic<uint64_t> m_Processed;
    std::atomic<uint64_t> m_End;
    std::atomic<bool> m_HeaderRead;
    bool m_DirectoryReported;
    FileAccessor* m_CopyOutput;
    ArchiveStorageWriter* m_Writer;
    std::vector<uint8_t> m_Transfer;
    uint32_t m_ChunkSize;
    std::thread m_Worker;
    const bool m_Threaded;
    std::atomic<bool> m_WorkerFailed;
    std::atomic<int32_t> m_Priority;
    // The worker sleeps on this between steps that found nothing to do; Feed, Finish and the destructor
    // wake it.
    std::mutex m_WakeMutex;
    std::condition_variable m_Wake;
    bool m_Quit;
    uint64_t m_WakeCount;
};
