/*
 * Ties a path to the handler that serves it and forwards file operations there. Set stores the
 * path and asks the process-wide FileSystem for a handler, whose BindEntry fills in the file
 * system and the accessor. Path operations then go through the file system pointer, while Size
 * goes through the accessor. A binding is replaced or dropped only after UnbindEntry has run,
 * while the entry still holds its old path and handler data.
 */
#include "engine/files/FileSystemEntry.h"

#include "engine/files/FileSystem.h"
#include "engine/files/FileSystemHandler.h"

#include <cstring>

// The destination needs kFilePathBufferSize bytes. A text of 1039 characters is kept whole, with
// its NUL at index 1039; one of 1040 loses its last character and answers true. A null source
// gives an empty text and false.
bool CopyFilePath(char* destination, const char* source)
{
    const size_t length = source != nullptr ? std::strlen(source) : 0;
    const size_t kept = length > kMaxFilePathLength ? kMaxFilePathLength : length;
    if (kept != 0)
        std::memcpy(destination, source, kept);
    destination[kept] = '\0';
    return length > kMaxFilePathLength;
}

FileSystemEntry::FileSystemEntry()
    : m_FileSystem(nullptr), m_Accessor(nullptr), m_HandlerData(nullptr), m_LastError(kFileSystemErrorNone),
      m_PathTruncated(false)
{
    m_Path[0] = '\0';
}

FileSystemEntry::FileSystemEntry(const char* path) : FileSystemEntry()
{
    Set(path);
}

FileSystemEntry::FileSystemEntry(const FileSystemEntry& other) : FileSystemEntry()
{
    CopyFrom(other);
}

FileSystemEntry& FileSystemEntry::operator=(const FileSystemEntry& other)
{
    // Assigning an entry to itself would otherwise unbind it and drop its open file.
    if (this != &other)
    {
        if (m_FileSystem != nullptr)
            m_FileSystem->UnbindEntry(*this);
        CopyFrom(other);
    }
    return *this;
}

FileSystemEntry::~FileSystemEntry()
{
    if (m_FileSystem != nullptr)
        m_FileSystem->UnbindEntry(*this);
}

void FileSystemEntry::CopyFrom(const FileSystemEntry& other)
{
    const bool cut = CopyFilePath(m_Path, other.m_Path);
    // A path that was cut earlier fits now, so cut is false for it; without the source's flag the
    // copy would pass for complete.
    m_PathTruncated = other.m_PathTruncated || cut;
    m_FileSystem = other.m_FileSystem;
    m_Accessor = other.m_Accessor;
    m_HandlerData = nullptr;
    m_LastError = kFileSystemErrorNone;
    // Runs last, so the handler sees a filled entry and may replace the copied accessor. Without a
    // file system the copied accessor stays, which entries from WrapFileInEntry depend on.
    if (m_FileSystem != nullptr)
        m_FileSystem->BindEntry(*this);
}

void FileSystemEntry::Reset()
{
    if (m_FileSystem != nullptr)
        m_FileSystem->UnbindEntry(*this);
    m_Path[0] = '\0';
    m_FileSystem = nullptr;
    m_Accessor = nullptr;
    m_HandlerData = nullptr;
    m_LastError = kFileSystemErrorNone;
    m_PathTruncated = false;
}

void FileSystemEntry::SetPathOnly(const char* path)
{
    m_PathTruncated = CopyFilePath(m_Path, path);
    for (char* c = m_Path; *c != '\0'; ++c)
    {
        if (*c == '\\')
            *c = '/';
    }
}

void FileSystemEntry::Set(const char* path)
{
    // Empties m_Path, so path must not point into this entry's own buffer.
    Reset();
    SetPathOnly(path);
    FileSystem* fileSystem = ::GetFileSystem();
    if (fileSystem == nullptr || path == nullptr)
        return;
    // The handler is chosen by the path as given, before its separators are turned into '/'.
    if (FileSystemHandler* handler = fileSystem->FindHandler(path))
        handler->BindEntry(*this);
}

const char* FileSystemEntry::GetFileName() const
{
    if (const char* slash = std::strrchr(m_Path, '/'))
        return slash + 1;
    if (const char* backslash = std::strrchr(m_Path, '\\'))
        return backslash + 1;
    return m_Path;
}

bool FileSystemEntry::Exists()
{
    return m_FileSystem != nullptr && m_FileSystem->Exists(*this);
}

bool FileSystemEntry::IsDirectory()
{
    return m_FileSystem != nullptr && m_FileSystem->IsDirectory(*this);
}

bool FileSystemEntry::IsExistingDirectory()
{
    return m_FileSystem != nullptr && m_FileSystem->Exists(*this) && m_FileSystem->IsDirectory(*this);
}

uint64_t FileSystemEntry::Size()
{
    return m_Accessor != nullptr ? m_Accessor->Size(*this) : 0;
}

bool FileSystemEntry::SetFlags(uint32_t mask, uint32_t flags)
{
    return m_FileSystem != nullptr && m_FileSystem->SetFlags(*this, mask, flags);
}

bool FileSystemEntry::MakeDirectory()
{
    if (m_FileSystem == nullptr)
        return false;
    // A path of 1100 characters was cut to its first 1039, and creating that would make a folder
    // under another name.
    if (m_PathTruncated)
    {
        m_LastError = kFileSystemErrorUnknown;
        return false;
    }
    return m_FileSystem->MakeDirectory(*this);
}

bool FileSystemEntry::CreateFile()
{
    if (m_FileSystem == nullptr)
        return false;
    if (m_PathTruncated)
    {
        m_LastError = kFileSystemErrorUnknown;
        return false;
    }
    return m_FileSystem->CreateFile(*this);
}

bool FileSystemEntry::IsLocked()
{
    return m_FileSystem != nullptr && m_FileSystem->IsLocked(*this);
}
