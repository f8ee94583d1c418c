/*
 * Serves files inside archives through the FileSystemHandler interface. Mounting or adding a
 * reader enters its nodes into one sorted map from full path to reader and node; lookups strip the
 * handler's prefix and search that map under m_Mutex. Open places an ArchiveReadFile in the
 * entry's handler data, and later reads, seeks and Close work on that object without the mutex.
 * The map points into the readers' own node lists, so a reader must stay alive and unchanged while
 * published, and an added one must be removed before its owner lets go of it.
 */
#include "engine/files/archive/ArchiveFileSystem.h"

#include "engine/core/utilities/DynamicArray.h"
#include "engine/core/utilities/PathNameUtility.h"
#include "engine/files/FileSystem.h"
#include "engine/files/archive/ArchiveFormat.h"
#include "engine/files/archive/ArchiveStorageReader.h"
#include "engine/core/memory/LabeledNew.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace
{
class ArchiveReadFile final : public IFile
{
public:
    ArchiveReadFile(ArchiveStorageReader* reader, const ArchiveNode* node)
        : m_Reader(reader), m_Node(node), m_Position(0)
    {
        // The file's own reference keeps the reader, and with it the node list m_Node points into,
        // until Close.
        m_Reader->AddRef();
        m_Opened = m_Reader->OpenFile();
    }
    ~ArchiveReadFile() override { Close(); }

    bool IsOpen() override { return m_Reader != nullptr; }
    bool Close() override
    {
        if (m_Reader == nullptr)
            return true;
        // A failed open still counted the file; the matching close lowers the count again.
        m_Reader->CloseFile();
        m_Reader->Release();
        m_Reader = nullptr;
        return true;
    }
    bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* count) override
    {
        if (count != nullptr)
            *count = 0;
        // position may equal the size, which reads 0 bytes; the test also keeps the subtraction
        // below from wrapping.
        if (m_Reader == nullptr || position > m_Node->size)
            return false;
        // Clips the read at the node's end, so it cannot run on into other data of the archive:
        // size 10, position 8 and 5 bytes asked give 2.
        const uint64_t length = std::min(size, m_Node->size - position);
        uint64_t got = 0;
        const bool ok = m_Reader->Read(m_Node->offset + position, length, buffer, &got);
        // A positioned read moves the current position too: Read goes on from there, and after a
        // failed read it stands at the requested position.
        m_Position = ok ? position + got : position;
        if (count != nullptr)
            *count = ok ? got : 0;
        return ok;
    }
    bool Read(uint64_t size, void* buffer, uint64_t* count) override
    {
        return ReadAt(m_Position, size, buffer, count);
    }
    bool WriteAt(uint64_t, uint64_t, const void*, uint64_t*) override { return false; }
    bool Write(uint64_t, const void*, uint64_t*) override { return false; }
    bool Seek(int64_t offset, FileOrigin origin) override
    {
        // Any origin other than current and end counts from the beginning.
        int64_t target = offset;
        if (origin == kFileOriginCurrent)
            target = (int64_t)m_Position + offset;
        else if (origin == kFileOriginEnd)
            target = (int64_t)m_Node->size - offset;
        // From the end the offset counts backwards: 3 in a 10-byte file goes to 7. The target must
        // lie before the end, so 9 is accepted and 10 is not.
        if (target < 0 || (uint64_t)target >= m_Node->size)
            return false;
        m_Position = (uint64_t)target;
        return true;
    }
    uint64_t Position() override { return m_Position; }
    bool Truncate(uint64_t) override { return false; }
    uint64_t Size() override { return m_Node->size; }

    bool OpenedFile() const { return m_Opened; }

private:
    ArchiveStorageReader* m_Reader;
    const ArchiveNode* m_Node;
    uint64_t m_Position;
    bool m_Opened;
};

IFile* FileOf(FileSystemEntry& entry)
{
    return (IFile*)entry.GetHandlerData();
}

bool EndsWithNoCase(const std::string& s, const char* suffix)
{
    const size_t n = std::strlen(suffix);
    return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, suffix) == 0;
}
} // namespace

ArchiveFileSystem::ArchiveFileSystem(const char* prefix) : m_Prefix(prefix != nullptr ? prefix : "")
{
    // A trailing '/' is dropped so that "data/" and "data" name the same mount point and the
    // prefix can be joined with one '/'.
    if (!m_Prefix.empty() && m_Prefix.back() == '/')
        m_Prefix.pop_back();
}

ArchiveFileSystem::~ArchiveFileSystem()
{
    // Only readers mounted here are released; those given to AddReader stay with their callers.
    for (auto& mounted : m_MountedArchives)
        mounted.second->Release();
}

bool ArchiveFileSystem::MountArchive(const char* path, const char* mountPrefix)
{
    ArchiveStorageReader* reader = LabeledNew<ArchiveStorageReader>(kMemFile);
    if (reader->Open(path, 0) != 0)
    {
        reader->Release();
        return false;
    }
    // Set before publishing, because PublishLocked builds the keys from it.
    reader->SetMountPrefix(mountPrefix != nullptr ? mountPrefix : "");
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // emplace fails when the path is already mounted. Nothing has been published at that
        // point, so closing and releasing the new reader undoes the attempt.
        if (!m_MountedArchives.emplace(path, reader).second)
        {
            reader->CloseFile();
            reader->Release();
            return false;
        }
        PublishLocked(reader);
    }
    // The nodes stay in memory, so the archive need not be held open here; each ArchiveReadFile
    // opens it again for its own lifetime.
    reader->CloseFile();
    return true;
}

// The caller holds m_Mutex, which is not recursive, so this must not lock it again.
void ArchiveFileSystem::PublishLocked(ArchiveStorageReader* reader)
{
    m_Readers.push_back(reader);
    // Keys are joined without a separator, so a mount prefix must bring its own '/': "maps/" and
    // "a.bin" give "maps/a.bin". A key that is already present now points to the newer reader.
    for (const ArchiveNode& node : reader->GetNodes())
        m_NodeMap[reader->GetMountPrefix() + node.path] = Published{reader, &node};
}

bool ArchiveFileSystem::AddReader(ArchiveStorageReader* reader)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    PublishLocked(reader);
    return true;
}

bool ArchiveFileSystem::RemoveReader(ArchiveStorageReader* reader)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto it = std::find(m_Readers.begin(), m_Readers.end(), reader);
    if (it == m_Readers.end())
        return true;
    // The keys are rebuilt from the mount prefix and the node list, so neither may have changed
    // since publishing.
    for (const ArchiveNode& node : reader->GetNodes())
        m_NodeMap.erase(reader->GetMountPrefix() + node.path);
    m_Readers.erase(it);
    return true;
}

bool ArchiveFileSystem::HasArchives()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return !m_Readers.empty();
}

std::string ArchiveFileSystem::StripPrefix(const char* path) const
{
    std::string p = path;
    // Works for paths with and without the prefix: with "/data", both "/data/a.txt" and "a.txt"
    // give "a.txt".
    if (!m_Prefix.empty() && p.compare(0, m_Prefix.size(), m_Prefix) == 0)
        p.erase(0, m_Prefix.size());
    if (!p.empty() && p[0] == '/')
        p.erase(0, 1);
    return p;
}

bool ArchiveFileSystem::Open(FileSystemEntry& entry, FileOpenMode mode, uint32_t)
{
    if (mode != kFileOpenRead)
        return false;
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto it = m_NodeMap.find(StripPrefix(entry.Path()));
    if (it == m_NodeMap.end())
        return false;
    ArchiveReadFile* file = LabeledNew<ArchiveReadFile>(kMemFile, it->second.reader, it->second.node);
    // Deleting the file undoes a failed open, as its Close lowers the reader's count and drops the
    // reference. Up to here the entry has not been changed.
    if (!file->OpenedFile())
    {
        LabeledDelete(file, kMemFile);
        entry.SetLastError(kFileSystemErrorUnknown);
        return false;
    }
    entry.SetFileSystem(this);
    entry.SetAccessor(this);
    entry.SetHandlerData(file);
    return true;
}

bool ArchiveFileSystem::ReadAt(FileSystemEntry& entry, uint64_t position, uint64_t size, void* buffer,
                               uint64_t* count)
{
    IFile* file = FileOf(entry);
    return file != nullptr && file->ReadAt(position, size, buffer, count);
}

bool ArchiveFileSystem::Read(FileSystemEntry& entry, uint64_t size, void* buffer, uint64_t* count)
{
    IFile* file = FileOf(entry);
    return file != nullptr && file->Read(size, buffer, count);
}

bool ArchiveFileSystem::WriteAt(FileSystemEntry&, uint64_t, uint64_t, const void*, uint64_t*)
{
    return false;
}

bool ArchiveFileSystem::Write(FileSystemEntry&, uint64_t, const void*, uint64_t*)
{
    return false;
}

bool ArchiveFileSystem::Close(FileSystemEntry& entry)
{
    IFile* file = FileOf(entry);
    if (file == nullptr)
        return false;
    LabeledDelete(file, kMemFile);
    entry.SetHandlerData(nullptr);
    entry.SetLastError(kFileSystemErrorNone);
    return true;
}

bool ArchiveFileSystem::Seek(FileSystemEntry& entry, int64_t offset, FileOrigin origin)
{
    IFile* file = FileOf(entry);
    return file != nullptr && file->Seek(offset, origin);
}

uint64_t ArchiveFileSystem::Position(FileSystemEntry& entry)
{
    IFile* file = FileOf(entry);
    return file != nullptr ? file->Position() : 0;
}

bool ArchiveFileSystem::Truncate(FileSystemEntry&, uint64_t)
{
    return false;
}

uint64_t ArchiveFileSystem::Size(FileSystemEntry& entry)
{
    // An open entry answers from its file; a closed one is looked up, with 0 for an unknown path.
    if (IFile* file = FileOf(entry))
        return file->Size();
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto it = m_NodeMap.find(StripPrefix(entry.Path()));
    return it == m_NodeMap.end() ? 0 : it->second.node->size;
}

bool ArchiveFileSystem::HandlesPath(const char* path)
{
    return std::strstr(path, m_Prefix.c_str()) != nullptr;
}

std::string ArchiveFileSystem::MakeAbsolute(const char* path)
{
    return AppendPathName(m_Prefix, path);
}

bool ArchiveFileSystem::IsAbsolute(const char* path)
{
    return std::strncmp(path, m_Prefix.c_str(), m_Prefix.size()) == 0;
}

void ArchiveFileSystem::BindEntry(FileSystemEntry& entry)
{
    entry.SetFileSystem(this);
    entry.SetAccessor(this);
}

void ArchiveFileSystem::UnbindEntry(FileSystemEntry&) {}

bool ArchiveFileSystem::GetParent(const char* path, std::string& parent)
{
    std::string p = path;
    if (!p.empty() && p.back() == '/')
        p.pop_back();
    const size_t slash = p.rfind('/');
    if (slash == std::string::npos)
        parent.clear();
    else
        parent.assign(p, 0, slash == 0 ? 1 : slash); // "/" when the parent is the root
    std::lock_guard<std::mutex> lock(m_Mutex);
    // parent is filled in either way; the result tells whether it is a published node. For "a/b/"
    // the parent is "a".
    return m_NodeMap.count(StripPrefix(parent.c_str())) != 0;
}

bool ArchiveFileSystem::IsDirectory(FileSystemEntry& entry)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto it = m_NodeMap.find(StripPrefix(entry.Path()));
    return it != m_NodeMap.end() && (it->second.node->flags & kNodeDirectory) != 0;
}

bool ArchiveFileSystem::Exists(FileSystemEntry& entry)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_NodeMap.count(StripPrefix(entry.Path())) != 0;
}

bool ArchiveFileSystem::Enumerate(FileSystemEntry& entry, FileEntryInfoList& list, bool recursive, uint32_t*,
                                  uint32_t flags)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::string d = StripPrefix(entry.Path());
    if (!d.empty() && d.back() == '/')
        d.pop_back();
    // Results take the form of the request: a caller that gave the prefix gets it back in each
    // path.
    const bool withPrefix =
        !m_Prefix.empty() && std::strncmp(entry.Path(), m_Prefix.c_str(), m_Prefix.size()) == 0;
    auto it = m_NodeMap.begin();
    if (!d.empty())
    {
        // The folder must be a node itself; the walk starts behind it so that it is not listed.
        it = m_NodeMap.find(d);
        if (it == m_NodeMap.end())
            return false;
        ++it;
    }
    // Index of the first character below the folder: for "a" it is 2, so "a/b" has no further '/'
    // and is listed, while "a/b/c" is passed over unless recursive.
    const size_t from = d.empty() ? 0 : d.size() + 1;
    for (; it != m_NodeMap.end(); ++it)
    {
        const std::string& full = it->first;
        // The map is sorted, so the keys beginning with d stand together and the first other one
        // ends the walk.
        if (full.compare(0, d.size(), d) != 0)
            break;
        if (!recursive && full.find('/', from) != std::string::npos)
            continue;
        const bool isDirectory = (it->second.node->flags & kNodeDirectory) != 0;
        if (flags != 0)
        {
            // The filters see only the last component: "a/.git/x" is judged as "x".
            const size_t slash = full.rfind('/');
            const std::string name = slash == std::string::npos ? full : full.substr(slash + 1);
            if (!isDirectory && (flags & kEnumerateSkipFiles) != 0)
                continue;
            if (isDirectory && (flags & kEnumerateSkipDirectories) != 0)
                continue;
            if ((flags & kEnumerateSkipDotCvsAndTilde) != 0 &&
                ((!name.empty() && name[0] == '.') || strcasecmp(name.c_str(), "cvs") == 0 ||
                 (!name.empty() && name.back() == '~')))
                continue;
            if ((flags & kEnumerateSkipTmpFiles) != 0 && !isDirectory && EndsWithNoCase(name, ".tmp"))
                continue;
        }
        FileEntryInfo info{};
        const std::string listed = withPrefix ? m_Prefix + "/" + full : full;
        info.isPathTruncated = CopyFilePath(info.path, listed.c_str());
        info.isDirectory = isDirectory;
        list.push_back(info);
    }
    return true;
}

namespace
{
FileSystemHandler* CreateDataArchiveHandler(const char* mountPoint, const char* archivePath)
{
    ArchiveFileSystem* handler = LabeledNew<ArchiveFileSystem>(kMemFile, mountPoint);
    // A null mount prefix puts the archive's paths directly below the mount point.
    if (!handler->MountArchive(archivePath, nullptr))
    {
        LabeledDelete(handler, kMemFile);
        return nullptr;
    }
    return handler;
}

void DestroyDataArchiveHandler(FileSystemHandler* handler)
{
    LabeledDelete(handler, kMemFile);
}

const DataArchiveInstaller s_DataArchiveInstaller = {CreateDataArchiveHandler, DestroyDataArchiveHandler};
} // namespace

void InstallArchiveDataArchiveHandler()
{
    SetDataArchiveInstaller(&s_DataArchiveInstaller);
}
