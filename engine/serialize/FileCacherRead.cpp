/*
 * Serves fixed-size blocks of a file from two buffers and tries to have the following block
 * requested in the one not in use. AcquireBlock finds or issues the wanted block, issues the next
 * one, and only then waits for the wanted one. Request marks a command pending and
 * WaitForCompletion settles it as done or failed, so a buffer's bytes count only after the wait.
 * Bytes come from the back end picked at construction or from a file descriptor, never both.
 */
#include "engine/serialize/FileCacherRead.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/utilities/Logging.h"

// Reads are issued as commands and carried out when they are waited for, so a
// read-ahead costs nothing until the block is really wanted.

namespace
{
constexpr int32_t kCommandDone = 0;
constexpr int32_t kCommandPending = 1;
constexpr int32_t kCommandFailed = 2;

std::atomic<const FileCacherReadBackend*> s_Backend{nullptr};
} // namespace

void SetFileCacherReadBackend(const FileCacherReadBackend* backend)
{
    // Pairs with the acquire load in the constructor: a cacher that sees the pointer also sees the
    // fields filled in before it was installed.
    s_Backend.store(backend, std::memory_order_release);
}

FileCacherRead::FileCacherRead(const char* path, size_t blockSize)
    : m_Path(path != nullptr ? path : ""), m_BlockSize(blockSize), m_FileSize(0), m_File(-1)
{
    const FileCacherReadBackend* backend = s_Backend.load(std::memory_order_acquire);
    size_t length = 0;
    if (backend != nullptr && backend->open(m_Path.c_str(), &length))
    {
        m_Backend = backend;
        m_FileSize = length;
    }
    else
        m_File = ::open(m_Path.c_str(), O_RDONLY | O_CLOEXEC);
    // When open or fstat fails, or the file is empty, m_FileSize stays 0 and AcquireBlock answers
    // null for every block.
    if (m_File >= 0)
    {
        struct stat info;
        if (::fstat(m_File, &info) == 0 && info.st_size > 0)
            m_FileSize = (size_t)info.st_size;
    }
    for (Slot& slot : m_Slots)
        slot.buffer = static_cast<uint8_t*>(
            LabeledAllocate(m_BlockSize != 0 ? m_BlockSize : 16, 16, kMemFile, 0, "", __LINE__));
}

FileCacherRead::~FileCacherRead()
{
    for (Slot& slot : m_Slots)
    {
        // A back end may still be filling this buffer, so a pending read is settled before the
        // memory is freed.
        WaitForCompletion(slot.command);
        LabeledFree(slot.buffer, kMemFile);
    }
    if (m_Backend != nullptr && m_Backend->close != nullptr)
        m_Backend->close(m_Path.c_str());
    if (m_File >= 0)
        ::close(m_File);
}

void FileCacherRead::Request(ReadCommand& command)
{
    command.status = kCommandPending;
    if (m_Backend != nullptr)
        command.handle = m_Backend->request(m_Path.c_str(), command.buffer, command.offset, command.size);
}

void FileCacherRead::WaitForCompletion(ReadCommand& command)
{
    if (command.status != kCommandPending)
        return;
    uint8_t* out = static_cast<uint8_t*>(command.buffer);
    if (m_Backend != nullptr)
    {
        const bool read = command.handle != nullptr && m_Backend->wait(command.handle);
        command.handle = nullptr;
        if (!read)
        {
            // The bytes of a failed read are never handed on as data.
            std::memset(out, 0, command.size);
            command.status = kCommandFailed;
            return;
        }
        command.status = kCommandDone;
        return;
    }
    size_t done = 0;
    // pread may deliver less than asked, so the loop resumes at done. End of file, an error other
    // than EINTR or a missing descriptor leaves a tail, which is zeroed and fails the command.
    while (done < command.size && m_File >= 0)
    {
        const ssize_t got = ::pread(m_File, out + done, command.size - done, (off_t)(command.offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += (size_t)got;
    }
    if (done < command.size)
    {
        std::memset(out + done, 0, command.size - done);
        command.status = kCommandFailed;
        return;
    }
    command.status = kCommandDone;
}

bool FileCacherRead::IssueRead(int slotIndex, size_t block)
{
    const size_t offset = block * m_BlockSize;
    if (offset >= m_FileSize)
        return false;
    Slot& slot = m_Slots[slotIndex];
    slot.command.buffer = slot.buffer;
    // The last block is cut at the file's end: with 7168-byte blocks and a 10000-byte file, block
    // 1 starts at 7168 and gets 2832 bytes, while block 2 would start at 14336 and is refused
    // above, the slot untouched.
    slot.command.size = m_FileSize - offset < m_BlockSize ? m_FileSize - offset : m_BlockSize;
    slot.command.offset = offset;
    slot.block = (int64_t)block;
    ++m_BlockReadCount;
    Request(slot.command);
    return true;
}

int FileCacherRead::FindBlock(size_t block)
{
    for (int i = 0; i < 2; ++i)
        if (m_Slots[i].block == (int64_t)block)
            return i;
    int chosen = -1;
    // Slot 1 is tried before slot 0. A pending slot is passed over because its buffer is still
    // owed bytes; if both are pending, slot 0 is settled and reused.
    for (int i = 1; i >= 0 && chosen < 0; --i)
        if (m_Slots[i].command.status != kCommandPending)
            chosen = i;
    if (chosen < 0)
    {
        WaitForCompletion(m_Slots[0].command);
        chosen = 0;
    }
    IssueRead(chosen, block);
    return chosen;
}

void FileCacherRead::AcquireBlock(size_t block, const uint8_t** begin, const uint8_t** end)
{
    if (m_BlockSize == 0 || block * m_BlockSize >= m_FileSize)
    {
        *begin = nullptr;
        *end = nullptr;
        return;
    }
    const int index = FindBlock(block);
    const int other = 1 - index;
    Slot& ahead = m_Slots[other];
    // Read-ahead must not overwrite a held block or a pending read. After the file's last block
    // IssueRead refuses and the slot keeps what it had.
    if (ahead.command.status != kCommandPending && ahead.block != (int64_t)block + 1 && !ahead.held)
        IssueRead(other, block + 1);
    Slot& slot = m_Slots[index];
    WaitForCompletion(slot.command);
    slot.held = true;
    *begin = slot.buffer;
    *end = slot.buffer + (slot.command.status == kCommandDone ? slot.command.size : 0);
}

void FileCacherRead::ReleaseBlock(size_t block)
{
    for (Slot& slot : m_Slots)
        if (slot.block == (int64_t)block && slot.held)
        {
            // Buffer and block number stay, so acquiring the block again before the slot is reused
            // issues no new read for it.
            slot.held = false;
            return;
        }
}

void FileCacherRead::ReadDirect(void* destination, size_t position, size_t size)
{
    if (position > m_FileSize || m_FileSize - position < size)
        ReportLogEntry("m_FileSize - position < size", __LINE__, kLogModeFatalErrorDontExtractStacktrace);
    m_DirectCommand.buffer = destination;
    m_DirectCommand.size = size;
    m_DirectCommand.offset = position;
    ++m_DirectReadCount;
    Request(m_DirectCommand);
    WaitForCompletion(m_DirectCommand);
}
