/*
 * Supplies fallback behaviour for file-system handlers and an adapter that drives one IFile
 * through a FileSystemEntry. The defaults for links, locks, copies and moves refuse, so a handler
 * overrides what it supports and HandlerChain can go on to its next handler. WrapFileInEntry puts
 * a new adapter into an entry as its accessor; reads, writes and seeks then reach the file until
 * Close destroys the adapter.
 */
#include "engine/files/FileSystemHandler.h"

#include "engine/core/memory/LabeledNew.h"

void FileSystemHandler::BindEntry(FileSystemEntry& entry)
{
    entry.SetFileSystem(this);
    entry.SetAccessor(this);
}

void FileSystemHandler::UnbindEntry(FileSystemEntry&) {}

bool FileSystemHandler::GetParent(const char*, std::string&)
{
    return false;
}

const char* FileSystemHandler::GetFileName(const char*)
{
    return nullptr;
}

bool FileSystemHandler::IsSymbolicLink(FileSystemEntry& entry)
{
    entry.SetLastError(kFileSystemErrorNotSupported);
    return false;
}

// The zero time is also the value of POSIX second 0, so it is the last error that marks the
// refusal.
FileTime FileSystemHandler::GetModificationTime(FileSystemEntry& entry)
{
    entry.SetLastError(kFileSystemErrorNotSupported);
    return FileTime();
}

bool FileSystemHandler::IsLocked(FileSystemEntry& entry)
{
    entry.SetLastError(kFileSystemErrorNotSupported);
    return false;
}

// Leaves the entry's last error as it was, and so does CreateFile; after these two defaults an
// older error may still stand there.
bool FileSystemHandler::SetFlags(FileSystemEntry&, uint32_t, uint32_t)
{
    return false;
}

bool FileSystemHandler::CreateFile(FileSystemEntry&)
{
    return false;
}

bool FileSystemHandler::DeleteTree(FileSystemEntry& entry)
{
    Delete(entry, true);
    return true;
}

bool FileSystemHandler::ReadSymbolicLink(FileSystemEntry& entry, FileSystemEntry&)
{
    entry.SetLastError(kFileSystemErrorNotSupported);
    return false;
}

// The error goes to the source entry; the destination stays untouched.
bool FileSystemHandler::Copy(FileSystemEntry& from, FileSystemEntry&)
{
    from.SetLastError(kFileSystemErrorNotSupported);
    return false;
}

bool FileSystemHandler::Move(FileSystemEntry& from, FileSystemEntry&)
{
    from.SetLastError(kFileSystemErrorNotSupported);
    return false;
}

// IFileAdapter

IFileAdapter::~IFileAdapter() = default;

// Opens nothing: mode and flags are ignored, and the entry just receives the wrapped file as its
// handler data.
bool IFileAdapter::Open(FileSystemEntry& entry, FileOpenMode, uint32_t)
{
    entry.SetHandlerData(m_File);
    return true;
}

// Without a file the call fails and count is not written.
bool IFileAdapter::ReadAt(FileSystemEntry&, uint64_t position, uint64_t size, void* buffer, uint64_t* count)
{
    return m_File != nullptr && m_File->ReadAt(position, size, buffer, count);
}

bool IFileAdapter::Read(FileSystemEntry&, uint64_t size, void* buffer, uint64_t* count)
{
    return m_File != nullptr && m_File->Read(size, buffer, count);
}

bool IFileAdapter::WriteAt(FileSystemEntry&, uint64_t position, uint64_t size, const void* data,
                           uint64_t* count)
{
    return m_File != nullptr && m_File->WriteAt(position, size, data, count);
}

bool IFileAdapter::Write(FileSystemEntry&, uint64_t size, const void* data, uint64_t* count)
{
    return m_File != nullptr && m_File->Write(size, data, count);
}

// Ends the adapter's life, so copies of the entry must not use their accessor afterwards. A file
// that is not owned is left as it is, and the result is then true.
bool IFileAdapter::Close(FileSystemEntry& entry)
{
    bool result = true;
    if (m_OwnsFile && m_File != nullptr)
    {
        result = m_File->Close();
        LabeledDelete(m_File, m_Label);
    }
    m_File = nullptr;
    // The entry has to forget both pointers before the adapter goes. The result sits in a local
    // because no member may be read after the delete.
    entry.SetAccessor(nullptr);
    entry.SetHandlerData(nullptr);
    LabeledDelete(this, m_Label);
    return result;
}

bool IFileAdapter::Seek(FileSystemEntry&, int64_t offset, FileOrigin origin)
{
    return m_File != nullptr && m_File->Seek(offset, origin);
}

uint64_t IFileAdapter::Position(FileSystemEntry&)
{
    return m_File != nullptr ? m_File->Position() : 0;
}

bool IFileAdapter::Truncate(FileSystemEntry&, uint64_t length)
{
    return m_File != nullptr && m_File->Truncate(length);
}

uint64_t IFileAdapter::Size(FileSystemEntry&)
{
    return m_File != nullptr ? m_File->Size() : 0;
}

// The entry has no file system, so copying it rebinds nothing and keeps the adapter. A copy loses
// the handler data, but the adapter works from its own m_File.
FileSystemEntry WrapFileInEntry(MemoryLabel label, IFile* file, bool ownsFile)
{
    FileSystemEntry entry;
    entry.SetAccessor(LabeledNew<IFileAdapter>(label, file, label, ownsFile));
    return entry;
}
