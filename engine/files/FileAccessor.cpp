/*
 * Passes open, close, read, write and seek calls to the handler an entry carries, and builds a
 * retrying, lockable handle on top. FileAccessor keeps its own copy of the entry and hands that
 * same copy to the handler on each call. File owns a second entry beside its accessor: locking and
 * size queries go through that entry, reads and writes through the accessor. Close a File to learn
 * whether closing failed, because the destructors drop the result.
 */
#include "engine/files/FileAccessor.h"

#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/Logging.h"
#include "engine/files/FileSystemHandler.h"
#include "engine/core/memory/LabeledNew.h"

#include <string>

// FileAccessor

FileAccessor::FileAccessor() : m_Open(false) {}

FileAccessor::~FileAccessor()
{
    // The handler test is needed because m_Open is set even for an entry that has no handler.
    if (m_Open && m_Entry.GetAccessor() != nullptr)
        m_Entry.GetAccessor()->Close(m_Entry);
}

bool FileAccessor::Open(const FileSystemEntry& entry, FileOpenMode mode, uint32_t flags)
{
    // A file this accessor still has open would be lost with its entry.
    if (m_Open && m_Entry.GetHandlerData() != nullptr && &entry != &m_Entry)
        Close();
    m_Entry = entry;
    // The handler starts from null data, whatever the copied entry brought along.
    m_Entry.SetHandlerData(nullptr);
    // Since this is set before the checks below, a refused open is still closed later, so a
    // handler's Close must accept an entry with null handler data.
    m_Open = true;
    if (m_Entry.GetAccessor() == nullptr)
        return false;
    // A cut path names a different file, which a writing mode could create or overwrite. Reading
    // modes go on to the handler.
    if (mode != kFileOpenRead && m_Entry.IsPathTruncated())
    {
        m_Entry.SetLastError(kFileSystemErrorUnknown);
        return false;
    }
    return m_Entry.GetAccessor()->Open(m_Entry, mode, flags);
}

bool FileAccessor::OpenPath(const char* path, FileOpenMode mode, uint32_t flags)
{
    FileSystemEntry entry(path);
    return Open(entry, mode, flags);
}

bool FileAccessor::Close()
{
    if (!m_Open)
        return true;
    FileAccessorHandler* accessor = m_Entry.GetAccessor();
    return accessor != nullptr ? accessor->Close(m_Entry) : true;
}

bool FileAccessor::Read(uint64_t size, void* buffer, uint64_t* count)
{
    FileAccessorHandler* accessor = m_Entry.GetAccessor();
    // Without a handler count is left untouched, so callers set it to 0 beforehand.
    return accessor != nullptr && accessor->Read(m_Entry, size, buffer, count);
}

bool FileAccessor::ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* count)
{
    FileAccessorHandler* accessor = m_Entry.GetAccessor();
    return accessor != nullptr && accessor->ReadAt(m_Entry, position, size, buffer, count);
}

bool FileAccessor::Write(uint64_t size, const void* data, uint64_t* count)
{
    FileAccessorHandler* accessor = m_Entry.GetAccessor();
    return accessor != nullptr && accessor->Write(m_Entry, size, data, count);
}

bool FileAccessor::WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t* count)
{
    FileAccessorHandler* accessor = m_Entry.GetAccessor();
    return accessor != nullptr && accessor->WriteAt(m_Entry, position, size, data, count);
}

bool FileAccessor::Seek(int64_t offset, FileOrigin origin)
{
    FileAccessorHandler* accessor = m_Entry.GetAccessor();
    return accessor != nullptr && accessor->Seek(m_Entry, offset, origin);
}

uint64_t FileAccessor::Position()
{
    FileAccessorHandler* accessor = m_Entry.GetAccessor();
    return accessor != nullptr ? accessor->Position(m_Entry) : 0;
}

uint64_t FileAccessor::Size()
{
    FileAccessorHandler* accessor = m_Entry.GetAccessor();
    return accessor != nullptr ? accessor->Size(m_Entry) : 0;
}

bool FileAccessor::Truncate(uint64_t length)
{
    FileAccessorHandler* accessor = m_Entry.GetAccessor();
    return accessor != nullptr && accessor->Truncate(m_Entry, length);
}

// File

File::File() : m_Entry(nullptr), m_Accessor(nullptr), m_Position(0), m_Locked(false) {}

File::~File()
{
    Close();
}

void File::Release()
{
    // Unlocking goes through m_Entry, so it has to come before the deletes.
    if (m_Entry != nullptr && m_Locked && m_Entry->GetHandlerData() != nullptr)
        m_Entry->Lock(kFileLockUnlock, nullptr);
    m_Locked = false;
    LabeledDelete(m_Accessor, kMemResource);
    m_Accessor = nullptr;
    LabeledDelete(m_Entry, kMemResource);
    m_Entry = nullptr;
}

bool File::Open(const FileSystemEntry& entry, FileOpenMode mode, uint32_t flags)
{
    // The entry passed in must not be this handle's own GetEntry(), because Close deletes that
    // object before it is copied below.
    Close();
    m_Position = 0;
    // Five attempts mean four sleeps, so at most 0.8 s is spent sleeping.
    const int32_t attempts = (flags & 2u) != 0 ? 5 : 1;
    for (int32_t attempt = 0; attempt < attempts; ++attempt)
    {
        if (attempt != 0)
            Thread::Sleep(0.2);
        // Each attempt gets a fresh entry and accessor, so nothing from a failed try carries over.
        Release();
        m_Entry = LabeledNew<FileSystemEntry>(kMemResource, entry);
        m_Accessor = LabeledNew<FileAccessor>(kMemResource);
        if (m_Accessor->Open(*m_Entry, mode, flags))
            return true;
    }
    Close();
    return false;
}

bool File::Open(const char* path, FileOpenMode mode, uint32_t flags)
{
    FileSystemEntry entry(path);
    return Open(entry, mode, flags);
}

bool File::Close()
{
    bool result = true;
    // Closed explicitly before Release, whose delete would close the file too but lose the result.
    if (m_Accessor != nullptr && !m_Accessor->Close())
    {
        ReportLogEntry(std::string("Closing file ") + (m_Entry != nullptr ? m_Entry->Path() : ""), 409,
                       kLogModeError);
        result = false;
    }
    Release();
    return result;
}

uint64_t File::ReadAt(uint64_t position, void* buffer, uint64_t size)
{
    if (m_Accessor == nullptr)
        return 0;
    uint64_t count = 0;
    m_Accessor->ReadAt(position, size, buffer, &count);
    // Only the count matters: 40 bytes read at position 100 leave 140, and a read that delivers
    // nothing leaves 100.
    m_Position = position + count;
    return count;
}

uint64_t File::Read(void* buffer, uint64_t size)
{
    if (m_Accessor == nullptr)
        return 0;
    uint64_t count = 0;
    m_Accessor->Read(size, buffer, &count);
    m_Position += count;
    return count;
}

bool File::Write(const void* buffer, uint64_t size)
{
    if (m_Accessor == nullptr)
        return false;
    uint64_t count = 0;
    const bool ok = m_Accessor->Write(size, buffer, &count);
    m_Position += count;
    // A short write still advances the position: 10 of 16 bytes move it by 10 and answer false.
    return ok && count == size;
}

uint64_t File::Size()
{
    return m_Entry != nullptr ? m_Entry->Size() : 0;
}

bool File::Lock(int32_t operation)
{
    if (m_Entry == nullptr)
        return false;
    const bool ok = m_Entry->Lock(operation, nullptr);
    // A failed unlock leaves m_Locked set, so Release tries again.
    if (ok)
        m_Locked = operation != kFileLockUnlock;
    return ok;
}
