/*
 * Converts an archive to a file on disk while its bytes are still arriving. Feed puts bytes into a
 * ring, and Process, run by the caller or by one worker, first parses the tables, then tells the
 * listener, then moves data to the output. The listener has to call OpenOutput from its header
 * callback, because Process fails when it finds neither a copy file nor a writer. Results of 1
 * travel back as "wait for more bytes" and leave the state ready for another try. Finish drains
 * the rest on the calling thread and completes the file.
 */
#include "engine/files/archive/ArchiveStorageConverter.h"

#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/files/FileAccessor.h"
#include "engine/files/MemoryFile.h"
#include "engine/files/archive/ArchiveStorageReader.h"
#include "engine/files/archive/ArchiveStorageWriter.h"
#include "engine/core/memory/LabeledNew.h"

#include <algorithm>

#include <sys/resource.h>
#include <unistd.h>

ArchiveStorageConverter::ArchiveStorageConverter(IArchiveStorageConverterListener* listener, bool threaded)
    : m_Listener(listener), m_Ring(nullptr), m_Received(0), m_Consumed(0), m_RingFile(nullptr),
      m_Reader(nullptr), m_BytesNeeded(0), m_Processed(0), m_End(0), m_HeaderRead(false),
      m_DirectoryReported(false), m_CopyOutput(nullptr), m_Writer(nullptr), m_ChunkSize(0),
      m_Threaded(threaded), m_WorkerFailed(false), m_Priority(2), m_Quit(false), m_WakeCount(0)
{
    // The ring starts unbounded because the size of the tables is unknown and nothing is consumed
    // until they are parsed; a limit could block Feed before enough had arrived. Waits are enabled
    // only with a worker, since a single thread would wait for itself.
    m_Ring = LabeledNew<RingBufferMemoryFileData>(kMemFile, kMemFile);
    m_Ring->SetUnbounded(true);
    m_Ring->SetWaitsEnabled(threaded);
    m_RingFile = LabeledNew<MemoryFile>(kMemFile, kMemFile, m_Ring, kFileOpenRead);
    m_Ring->Release(kMemFile); // the memory file holds it from here
}

ArchiveStorageConverter::~ArchiveStorageConverter()
{
    // Waits go off before the join so that a worker held up in the ring can get back to its quit
    // test. The ring file is deleted last because the reader works through it.
    m_Ring->SetWaitsEnabled(false);
    StopWorker();
    LabeledDelete(m_CopyOutput, kMemFile);
    LabeledDelete(m_Writer, kMemFile);
    if (m_Reader != nullptr)
    {
        m_Reader->CloseFile();
        m_Reader->Release();
    }
    LabeledDelete(m_RingFile, kMemFile);
}

void ArchiveStorageConverter::StopWorker()
{
    {
        // Changing the state under the mutex keeps the wake-up from falling between the worker's
        // test of its condition and its sleep.
        std::lock_guard<std::mutex> lock(m_WakeMutex);
        m_Quit = true;
        ++m_WakeCount;
    }
    m_Wake.notify_all();
    if (m_Worker.joinable())
        m_Worker.join();
}

int ArchiveStorageConverter::Feed(const void* bytes, uint64_t count)
{
    // A failed worker no longer drains the ring: answer before writing into it.
    if (m_Threaded && m_WorkerFailed.load())
        return -1;
    if (m_Ring->Write(m_Received.load(), count, bytes) != count)
        return -1;
    // Raised only after the write, so the worker never sees a count that includes bytes not yet
    // stored.
    m_Received += count;
    if (!m_Threaded)
        return Process();
    if (m_WorkerFailed.load())
        return -1;
    {
        std::lock_guard<std::mutex> lock(m_WakeMutex);
        ++m_WakeCount;
        // The worker starts with the first Feed, so a converter that is never fed has no thread.
        // Once m_Quit is set no new one is started.
        if (!m_Worker.joinable() && !m_Quit)
            m_Worker = std::thread([this] { WorkerMain(); });
    }
    m_Wake.notify_all();
    return 0;
}

void ArchiveStorageConverter::ApplyWorkerPriority(int32_t& applied)
{
    const int32_t priority = m_Priority.load();
    if (priority == applied)
        return;
    // Recorded even if the system refuses the change, so a refused value is not tried again at
    // each step.
    applied = priority;
    const int niceness = priority <= 0 ? 10 : priority == 1 ? 5 : 0;
    // Per-thread niceness on Linux; a refused change (raising without privileges) keeps the old one.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), niceness);
}

void ArchiveStorageConverter::WorkerMain()
{
    int32_t applied = 2; // a new thread runs at the process's niceness
    for (;;)
    {
        ApplyWorkerPriority(applied);
        uint64_t seen;
        {
            std::lock_guard<std::mutex> lock(m_WakeMutex);
            if (m_Quit)
                return;
            // The count is taken before Process runs. If it is 3 here and a Feed raises it to 4
            // during the step, the wait below returns at once and the new bytes are not left
            // lying.
            seen = m_WakeCount;
        }
        const int result = Process();
        if (result < 0)
        {
            // Set before the waits are turned off, so a Feed released by the ring already finds
            // the failure.
            m_WorkerFailed = true;
            // A Feed blocked on a full ring returns and answers -1.
            m_Ring->SetWaitsEnabled(false);
            return;
        }
        // Done or waiting for bytes: sleep until fed again or told to quit.
        std::unique_lock<std::mutex> lock(m_WakeMutex);
        m_Wake.wait(lock, [&] { return m_Quit || m_WakeCount != seen; });
    }
}

// Answers 0 once the reader is open, 1 to be called again with more bytes, or -1. The first stage
// parses the header from offset 0 on each try until it yields m_BytesNeeded; later calls skip it
// and only compare that number with the ring's size.
int ArchiveStorageConverter::TryReadHeader()
{
    while (m_BytesNeeded == 0)
    {
        // At least 13 bytes are needed, which is the longest signature, "TorvoArchive", with its
        // NUL.
        if (m_Received.load() <= 12)
            return 1;
        m_RingFile->Seek(0, kFileOriginBegin);
        FileSystemEntry entry = WrapFileInEntry(kMemFile, m_RingFile, false);
        FileAccessor stream;
        if (!stream.Open(entry, kFileOpenRead))
            return 1;
        ArchiveHeader header;
        int result = header.ReadSignature(stream);
        if (result == 0)
        {
            // The web signature can also stand on an archive with the TorvoFS layout, which the
            // flag marks after ReadSignature. Only the unflagged web and raw archives use the
            // legacy layout. The table read here is dropped, as the reader opened below parses the
            // archive itself.
            if ((header.signature == kArchiveSignatureWeb || header.signature == kArchiveSignatureRaw) &&
                (header.flags & kArchiveWebSignature) == 0)
            {
                ArchiveBlockTable table;
                result = header.ReadLegacy(stream, table);
            }
            else
                result = header.Read(stream);
        }
        stream.Close();
        if (result != 0)
            return result;
        m_BytesNeeded = header.GetBytesNeededForDirectory();
        if (m_BytesNeeded == 0)
            return 1;
    }
    if (m_Ring->Size() < m_BytesNeeded)
        return 1;
    m_RingFile->Seek(0, kFileOriginBegin);
    FileSystemEntry entry = WrapFileInEntry(kMemFile, m_RingFile, false);
    ArchiveStorageReader* reader = LabeledNew<ArchiveStorageReader>(kMemFile);
    const int result = reader->Open(entry, 0);
    if (result != 0)
    {
        // This also covers a result of 1: the reader is dropped and the next call opens a new one.
        reader->Release();
        return result;
    }
    m_Reader = reader;
    m_Consumed = m_RingFile->Position();
    // Progress starts in uncompressed data bytes, with the data size as its end. OpenOutput
    // changes the end if it chooses a plain copy.
    m_Processed = 0;
    m_End = reader->GetDataSize();
    m_HeaderRead = true;
    if (m_Threaded)
    {
        // With the tables parsed the ring can be bounded, which makes Feed wait for the worker
        // instead of buffering the whole archive. The limit counts ring blocks and comes from
        // twice the largest stored block.
        m_Ring->SetUnbounded(false);
        m_Ring->SetBlockLimit(2 * reader->GetLargestStoredBlock() / RingBufferMemoryFileData::kBlockSize);
    }
    return 0;
}

int ArchiveStorageConverter::Process()
{
    if (!m_HeaderRead)
    {
        const int result = TryReadHeader();
        if (result != 0)
            return result;
        // m_HeaderRead is already set here, which OpenOutput requires. With a worker, this
        // callback runs on the worker's thread.
        if (m_Listener != nullptr && !m_Listener->OnArchiveHeaderRead(*this, *m_Reader))
            return -1;
    }
    if (!ReportDirectory())
        return -1;
    if (m_CopyOutput != nullptr)
    {
        // A copy starts at offset 0, so header and tables go out too; they are still in the ring
        // because nothing was consumed before. An archive of 150000 bytes moves as 65536, 65536
        // and 18928 if all of it has arrived.
        m_Transfer.resize(0x10000);
        for (;;)
        {
            const uint64_t processed = m_Processed.load(), end = m_End.load();
            if (processed >= end)
                return ReportDirectory() ? 0 : -1;
            uint64_t got = 0;
            if (!m_RingFile->ReadAt(processed, std::min<uint64_t>(end - processed, m_Transfer.size()),
                                    m_Transfer.data(), &got))
                return -1;
            if (got == 0)
                return 1;
            uint64_t written = 0;
            if (!m_CopyOutput->Write(got, m_Transfer.data(), &written) || written != got)
                return -1;
            m_Processed = processed + got;
            m_Consumed = processed + got;
            m_Ring->Consume(m_Consumed);
        }
    }
    if (m_Writer != nullptr)
    {
        m_Transfer.resize(m_ChunkSize);
        for (;;)
        {
            const uint64_t processed = m_Processed.load(), end = m_End.load();
            if (processed >= end)
                return ReportDirectory() ? 0 : -1;
            uint64_t got = 0;
            if (!m_Reader->Read(processed, std::min<uint64_t>(end - processed, m_ChunkSize),
                                m_Transfer.data(), &got))
                return -1;
            if (got == 0)
                return 1;
            if (!m_Writer->AddData(m_Transfer.data(), got))
                return -1;
            m_Processed = processed + got;
            // m_Processed counts uncompressed bytes, so it cannot tell the ring what to free. The
            // ring file's position gives how far the stored bytes have been read.
            m_Consumed = m_RingFile->Position();
            m_Ring->Consume(m_Consumed);
        }
    }
    return -1;
}

// A directory found in the data (legacy streams) may become ready during the last step: it is reported
// before that step answers that everything has moved.
bool ArchiveStorageConverter::ReportDirectory()
{
    if (m_DirectoryReported || m_Reader == nullptr || !m_Reader->IsDirectoryReady())
        return true;
    // Set before the call, so the listener hears of the directory once, even if it refuses.
    m_DirectoryReported = true;
    return m_Listener == nullptr || m_Listener->OnArchiveDirectoryRead(*this, *m_Reader);
}

// One unsuitable block is enough to recompress everything. For LZ4 (2), blocks of type 0, 2 and 3
// can stay, while 1 or anything above 3 cannot; other targets need an exact match. A compressed
// streamed block always forces recompression, and an empty table never does.
bool ArchiveStorageConverter::NeedsRecompression(uint32_t t) const
{
    for (const ArchiveBlock& block : m_Reader->GetBlockTable().blocks)
    {
        const uint32_t type = block.GetCompressionType();
        if (block.IsStreamed() && type != 0)
            return true;
        if (t == kCompressionLz4 ? (type == 1 || type > 3) : type != t)
            return true;
    }
    return false;
}

bool ArchiveStorageConverter::OpenOutput(const char* path, uint32_t t, uint32_t chunkSize)
{
    if (m_CopyOutput != nullptr || m_Writer != nullptr || !m_HeaderRead)
        return false;
    if (NeedsRecompression(t))
    {
        if (t != 0 && chunkSize == 0)
            return false;
        // Without compression the chunk size only sets how much moves per step, 128 KiB by
        // default, and the data goes into one block without a practical size limit.
        m_ChunkSize = chunkSize != 0 ? chunkSize : 0x20000;
        m_Writer = LabeledNew<ArchiveStorageWriter>(kMemFile);
        const bool ok =
            m_Writer->Initialize(path, false) && (t != 0 ? m_Writer->BeginBlock(false, t, 1, chunkSize)
                                                         : m_Writer->BeginBlock(true, 0, 1, UINT64_MAX));
        if (!ok)
        {
            LabeledDelete(m_Writer, kMemFile);
            m_Writer = nullptr;
            return false;
        }
        return true;
    }
    m_CopyOutput = LabeledNew<FileAccessor>(kMemFile);
    if (!m_CopyOutput->OpenPath(path, kFileOpenWrite))
    {
        LabeledDelete(m_CopyOutput, kMemFile);
        m_CopyOutput = nullptr;
        TORVO_ERROR(Format("Unable to open archive file for writing: '%s'", path).c_str());
        return false;
    }
    // A copy moves the stored archive as it is, so the end becomes the archive's full size instead
    // of its uncompressed data size.
    m_End = m_Reader->GetHeader().archiveSize;
    return true;
}

bool ArchiveStorageConverter::Finish(uint32_t* checksum)
{
    // After the join only this thread touches the output, so Process can finish what remains. An
    // answer of 1 now means the archive was cut short, and that fails as well.
    m_Ring->EndWrite();
    m_Ring->SetWaitsEnabled(false);
    StopWorker();
    if (Process() != 0)
        return false;
    if (m_CopyOutput != nullptr)
    {
        const bool closed = m_CopyOutput->Close();
        LabeledDelete(m_CopyOutput, kMemFile);
        m_CopyOutput = nullptr;
        if (!closed)
        {
            TORVO_ERROR("Failed to close archive file after conversion");
            return false;
        }
        if (checksum != nullptr)
            *checksum = 0;
        return true;
    }
    if (m_Writer == nullptr)
        return true;
    if (!m_Reader->IsDirectoryReady())
        return false;
    // Offsets pass unchanged because the writer received the uncompressed data in order from 0.
    for (const ArchiveNode& node : m_Reader->GetNodes())
        m_Writer->AddNode(node.path.c_str(), node.flags, node.offset, node.size);
    return m_Writer->Finalize(checksum);
}

const ArchiveNodes* ArchiveStorageConverter::GetDirectory() const
{
    if (!m_HeaderRead || !m_Reader->IsDirectoryReady())
        return nullptr;
    return &m_Reader->GetNodes();
}

uint64_t ArchiveStorageConverter::GetArchiveSize() const
{
    return m_HeaderRead ? m_Reader->GetHeader().archiveSize : 0;
}

// An estimate: it adds the source's own header, table and directory sizes to m_End.
uint64_t ArchiveStorageConverter::GetExpectedOutputSize() const
{
    if (!m_HeaderRead)
        return 0;
    return m_End.load() + m_Reader->GetHeader().GetHeaderSize() +
           GetBlockTableSize(m_Reader->GetBlockTable()) + GetDirectorySize(m_Reader->GetNodes());
}

float ArchiveStorageConverter::GetProgress() const
{
    // The zero test also avoids dividing by zero for an archive without data.
    const uint64_t end = m_End.load();
    if (!m_HeaderRead || end == 0)
        return 0.0f;
    return (float)m_Processed.load() / (float)end;
}
