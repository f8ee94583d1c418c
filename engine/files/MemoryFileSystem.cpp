/*
 * Keeps a file tree in memory as a map from normalized path keys to nodes: a node with a data
 * store is a file, one without is a directory. Path operations turn the entry's path into a key,
 * then look up or change nodes under m_Mutex. Open wraps a node's store in a MemoryFile kept as
 * the entry's handler data; reads, writes and seeks go to that file without taking m_Mutex. Node
 * and open file each hold a reference to the store, so Close can tell from the count when the last
 * user is gone.
 */
#include "engine/files/MemoryFileSystem.h"

#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/PathNameUtility.h"
#include "engine/files/LocalFileSystem.h"
#include "engine/files/MemoryFile.h"
#include "engine/core/memory/LabeledNew.h"

#include <cstring>

namespace
{
// A key shorter than the prefix does not match; an empty prefix matches every key, which lets the
// root cover the whole map.
bool KeyBeginsWith(const std::string& key, const std::string& prefix)
{
    return key.compare(0, prefix.size(), prefix) == 0;
}

// The cast is unchecked and relies on Open having stored a MemoryFile. Null means the entry has no
// open file, so callers test for it.
MemoryFile* FileOf(FileSystemEntry& entry)
{
    return static_cast<MemoryFile*>(entry.GetHandlerData());
}

// True means the caller must stop, with the error already set. A cut path could name a different
// node, so operations that create, write, delete or move check this before touching the map.
bool RefuseTruncated(FileSystemEntry& entry)
{
    if (!entry.IsPathTruncated())
        return false;
    entry.SetLastError(kFileSystemErrorUnknown);
    return true;
}
} // namespace

MemoryFileSystem::MemoryFileSystem(const char* prefix) : m_Prefix(prefix != nullptr ? prefix : "")
{
    // Enumerate puts a slash between prefix and key, so one kept here would be doubled.
    if (!m_Prefix.empty() && m_Prefix.back() == '/')
        m_Prefix.pop_back();
    // The root directory lives under the empty key, so looking up or listing the top level finds a
    // node like any other.
    CreateNode(std::string(), true);
}

MemoryFileSystem::~MemoryFileSystem()
{
    for (NodeMap::iterator it = m_Nodes.begin(); it != m_Nodes.end(); ++it)
    {
        // Drops only the node's reference; a file still open on the store holds its own.
        if (it->second->data != nullptr)
            it->second->data->Release(kMemFile);
        LabeledDelete(it->second, kMemFile);
    }
    m_Nodes.clear();
}

// Maps a path to its map key: drops everything up to and including the prefix, leading slashes and
// one trailing slash, then lowers ASCII letters. With the prefix "mem:", both "mem:/Data/A.txt"
// and "Data/A.txt/" give "data/a.txt". Null and the bare prefix give the empty key, the root. The
// prefix is matched before lowering, so its case matters.
std::string MemoryFileSystem::GetKey(const char* path) const
{
    if (path == nullptr)
        return std::string();
    const char* start = path;
    if (!m_Prefix.empty())
    {
        if (const char* found = std::strstr(path, m_Prefix.c_str()))
            start = found + m_Prefix.size();
    }
    while (*start == '/')
        ++start;
    std::string key(start);
    if (!key.empty() && key.back() == '/')
        key.pop_back();
    for (char& c : key)
    {
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    }
    return key;
}

// The caller holds m_Mutex and must keep it while using the node, since Delete and Move free
// nodes.
MemoryFileSystem::Node* MemoryFileSystem::FindNode(const std::string& key)
{
    NodeMap::iterator it = m_Nodes.find(key);
    return it != m_Nodes.end() ? it->second : nullptr;
}

// The key must not be in the map yet: the assignment below would replace the old node's pointer
// without freeing it. Once the map is shared, the caller holds m_Mutex.
MemoryFileSystem::Node* MemoryFileSystem::CreateNode(const std::string& key, bool directory)
{
    Node* node = LabeledNew<Node>(kMemFile);
    node->data = directory ? nullptr
                           : LabeledNew<MultiBlocksMemoryFileData>(
                                 kMemFile, kMemFile, MultiBlocksMemoryFileData::kDefaultBlockSize);
    node->modificationTime = FileTime();
    node->state = kNodeClosed;
    m_Nodes[key] = node;
    return node;
}

// Invalidates the iterator, so a caller that is walking the map must step past it first.
void MemoryFileSystem::DestroyNode(NodeMap::iterator it)
{
    if (it->second->data != nullptr)
        it->second->data->Release(kMemFile);
    LabeledDelete(it->second, kMemFile);
    m_Nodes.erase(it);
}

bool MemoryFileSystem::IsEmpty()
{
    ScopedMutexLock lock(m_Mutex);
    // The root is always present, as Delete and Move both refuse the empty key; one node therefore
    // means no content.
    return m_Nodes.size() <= 1;
}

int32_t MemoryFileSystem::GetNodeState(const char* path)
{
    ScopedMutexLock lock(m_Mutex);
    Node* node = FindNode(GetKey(path));
    return node != nullptr ? node->state : 0;
}

// Per-file operations

bool MemoryFileSystem::Open(FileSystemEntry& entry, FileOpenMode mode, uint32_t)
{
    if (mode != kFileOpenRead && RefuseTruncated(entry))
        return false;
    MemoryFile* file = nullptr;
    {
        ScopedMutexLock lock(m_Mutex);
        const std::string key = GetKey(entry.Path());
        Node* node = FindNode(key);
        if (mode == kFileOpenRead)
        {
            // Any number of readers may share a node, but none can join while it is open for
            // writing.
            if (node != nullptr && node->state != kNodeOpenForWriting)
            {
                node->state = kNodeOpenForReading;
                file = LabeledNew<MemoryFile>(kMemFile, kMemFile, node->data, kFileOpenRead);
            }
        }
        else if (mode == kFileOpenWrite || mode == kFileOpenReadWrite || mode == kFileOpenAppend)
        {
            // Opening for writing creates a missing file without requiring its parent directory to
            // exist.
            if (node == nullptr)
                node = CreateNode(key, false);
            // Refuses directories and a second writer. Existing readers do not prevent a writer.
            if (node->data != nullptr && node->state != kNodeOpenForWriting)
            {
                node->state = kNodeOpenForWriting;
                file = LabeledNew<MemoryFile>(kMemFile, kMemFile, node->data, mode);
                // Write starts from an empty file, append from the end, and read-write keeps the
                // existing bytes. A failed seek closes the file so that the IsOpen test below
                // turns it away.
                if (mode == kFileOpenWrite)
                    file->Truncate(0);
                else if (mode == kFileOpenAppend && !file->Seek(0, kFileOriginEnd))
                    file->Close();
            }
        }
    }
    if (file != nullptr && file->IsOpen())
    {
        BindEntry(entry);
        entry.SetHandlerData(file);
        return true;
    }
    if (file != nullptr)
    {
        LabeledDelete(file, kMemFile);
        entry.SetLastError(kFileSystemErrorUnknown);
    }
    return false;
}

bool MemoryFileSystem::ReadAt(FileSystemEntry& entry, uint64_t position, uint64_t size, void* buffer,
                              uint64_t* count)
{
    MemoryFile* file = FileOf(entry);
    return file != nullptr && file->ReadAt(position, size, buffer, count);
}

bool MemoryFileSystem::Read(FileSystemEntry& entry, uint64_t size, void* buffer, uint64_t* count)
{
    MemoryFile* file = FileOf(entry);
    return file != nullptr && file->Read(size, buffer, count);
}

bool MemoryFileSystem::WriteAt(FileSystemEntry& entry, uint64_t position, uint64_t size, const void* data,
                               uint64_t* count)
{
    MemoryFile* file = FileOf(entry);
    return file != nullptr && file->WriteAt(position, size, data, count);
}

bool MemoryFileSystem::Write(FileSystemEntry& entry, uint64_t size, const void* data, uint64_t* count)
{
    MemoryFile* file = FileOf(entry);
    return file != nullptr && file->Write(size, data, count);
}

bool MemoryFileSystem::Close(FileSystemEntry& entry)
{
    MemoryFile* file = FileOf(entry);
    if (file == nullptr)
        return false;
    // The file must go before the count is read below, because its reference is part of that
    // count.
    LabeledDelete(file, kMemFile);
    entry.SetHandlerData(nullptr);
    entry.SetLastError(kFileSystemErrorNone);
    ScopedMutexLock lock(m_Mutex);
    Node* node = FindNode(GetKey(entry.Path()));
    // A count of 1 is the node's own reference. With two readers the count is 3: the first Close
    // leaves 2 and the state stays, the second leaves 1 and the node becomes closed.
    if (node != nullptr && (node->data == nullptr || node->data->GetRefCount() == 1))
        node->state = kNodeClosed;
    return true;
}

bool MemoryFileSystem::Seek(FileSystemEntry& entry, int64_t offset, FileOrigin origin)
{
    MemoryFile* file = FileOf(entry);
    return file != nullptr && file->Seek(offset, origin);
}

uint64_t MemoryFileSystem::Position(FileSystemEntry& entry)
{
    MemoryFile* file = FileOf(entry);
    return file != nullptr ? file->Position() : 0;
}

bool MemoryFileSystem::Truncate(FileSystemEntry& entry, uint64_t length)
{
    MemoryFile* file = FileOf(entry);
    return file != nullptr && file->Truncate(length);
}

uint64_t MemoryFileSystem::Size(FileSystemEntry& entry)
{
    // An entry that is not open still gets a size, read from the node's store; directories and
    // missing paths give 0.
    if (MemoryFile* file = FileOf(entry))
        return file->Size();
    ScopedMutexLock lock(m_Mutex);
    Node* node = FindNode(GetKey(entry.Path()));
    return (node != nullptr && node->data != nullptr) ? node->data->Size() : 0;
}

// Paths and entries

bool MemoryFileSystem::HandlesPath(const char* path)
{
    // Accepts the prefix anywhere in the path, as GetKey does, while IsAbsolute wants it at the
    // start. An empty prefix claims no path.
    return path != nullptr && !m_Prefix.empty() && std::strstr(path, m_Prefix.c_str()) != nullptr;
}

std::string MemoryFileSystem::MakeAbsolute(const char* path)
{
    return AppendPathName(m_Prefix, path != nullptr ? path : "");
}

bool MemoryFileSystem::IsAbsolute(const char* path)
{
    return path != nullptr && BeginsWith(path, m_Prefix.c_str());
}

// The parent path is filled in even when the answer is false, which means that no node exists for
// it.
bool MemoryFileSystem::GetParent(const char* path, std::string& parent)
{
    parent = DeleteLastPathNameComponent(path != nullptr ? path : "");
    ScopedMutexLock lock(m_Mutex);
    return FindNode(GetKey(parent.c_str())) != nullptr;
}

// The result points into the caller's string. A backslash counts only when there is no forward
// slash: "a/b\c" gives "b\c".
const char* MemoryFileSystem::GetFileName(const char* path)
{
    if (path == nullptr)
        return nullptr;
    if (const char* slash = std::strrchr(path, '/'))
        return slash + 1;
    if (const char* backslash = std::strrchr(path, '\\'))
        return backslash + 1;
    return path;
}

bool MemoryFileSystem::IsDirectory(FileSystemEntry& entry)
{
    ScopedMutexLock lock(m_Mutex);
    Node* node = FindNode(GetKey(entry.Path()));
    return node != nullptr && node->data == nullptr;
}

bool MemoryFileSystem::IsSymbolicLink(FileSystemEntry&)
{
    return false;
}

FileTime MemoryFileSystem::GetModificationTime(FileSystemEntry& entry)
{
    ScopedMutexLock lock(m_Mutex);
    Node* node = FindNode(GetKey(entry.Path()));
    return node != nullptr ? node->modificationTime : FileTime();
}

bool MemoryFileSystem::IsLocked(FileSystemEntry& entry)
{
    ScopedMutexLock lock(m_Mutex);
    Node* node = FindNode(GetKey(entry.Path()));
    // Being open for reading does not count as locked.
    return node != nullptr && node->data != nullptr && node->state == kNodeOpenForWriting;
}

bool MemoryFileSystem::SetFlags(FileSystemEntry&, uint32_t, uint32_t)
{
    return false;
}

bool MemoryFileSystem::CreateFile(FileSystemEntry& entry)
{
    if (RefuseTruncated(entry))
        return false;
    ScopedMutexLock lock(m_Mutex);
    const std::string key = GetKey(entry.Path());
    // A file or a directory under the same key blocks creation.
    if (FindNode(key) != nullptr)
        return false;
    CreateNode(key, false);
    return true;
}

bool MemoryFileSystem::MakeDirectory(FileSystemEntry& entry)
{
    if (RefuseTruncated(entry))
        return false;
    ScopedMutexLock lock(m_Mutex);
    const std::string key = GetKey(entry.Path());
    if (FindNode(key) != nullptr)
        return false;
    CreateNode(key, true);
    return true;
}

bool MemoryFileSystem::Delete(FileSystemEntry& entry, bool recursive)
{
    if (RefuseTruncated(entry))
        return false;
    ScopedMutexLock lock(m_Mutex);
    const std::string key = GetKey(entry.Path());
    if (key.empty())
        return false;
    NodeMap::iterator self = m_Nodes.find(key);
    if (self == m_Nodes.end())
        return false;
    // A file is removed even while open; the open MemoryFile keeps the bytes alive through its own
    // reference.
    if (self->second->data != nullptr)
    {
        DestroyNode(self);
        return true;
    }

    // Children are found by key order, but they need not follow the directory directly: '.' sorts
    // before '/', so "a.txt" stands between "a" and "a/x". The walks below therefore cover all
    // keys beginning with "a" and act only on those beginning with "a/".
    const std::string childPrefix = key + "/";
    NodeMap::iterator it = self;
    ++it;
    if (!recursive)
    {
        for (; it != m_Nodes.end() && KeyBeginsWith(it->first, key); ++it)
        {
            if (KeyBeginsWith(it->first, childPrefix))
                return false;
        }
    }
    else
    {
        while (it != m_Nodes.end() && KeyBeginsWith(it->first, key))
        {
            // The successor is taken first because DestroyNode erases the current element.
            NodeMap::iterator next = it;
            ++next;
            if (KeyBeginsWith(it->first, childPrefix))
                DestroyNode(it);
            it = next;
        }
    }
    DestroyNode(m_Nodes.find(key));
    return true;
}

bool MemoryFileSystem::DeleteTree(FileSystemEntry&)
{
    return false;
}

bool MemoryFileSystem::ReadSymbolicLink(FileSystemEntry&, FileSystemEntry&)
{
    return false;
}

bool MemoryFileSystem::Lock(FileSystemEntry&, int32_t)
{
    ScopedMutexLock lock(m_Mutex);
    return false;
}

bool MemoryFileSystem::Copy(FileSystemEntry&, FileSystemEntry&)
{
    return false;
}

// Moves single files only. The store's reference passes from the source node to the destination
// without a count change, so no bytes are copied.
bool MemoryFileSystem::Move(FileSystemEntry& from, FileSystemEntry& to)
{
    if (RefuseTruncated(from) || RefuseTruncated(to))
        return false;
    ScopedMutexLock lock(m_Mutex);
    const std::string fromKey = GetKey(from.Path());
    if (fromKey.empty())
        return false;
    NodeMap::iterator source = m_Nodes.find(fromKey);
    if (source == m_Nodes.end() || source->second->data == nullptr)
        return false;
    const std::string toKey = GetKey(to.Path());
    Node* destination = FindNode(toKey);
    if (destination != nullptr)
    {
        // Moving a file onto itself must be refused here, or its only node would lose the store
        // and then be freed.
        if (destination->data == nullptr || destination->state == kNodeOpenForWriting ||
            destination == source->second)
            return false;
        destination->data->Release(kMemFile);
    }
    else
        destination = CreateNode(toKey, true);
    destination->data = source->second->data;
    source->second->data = nullptr;
    LabeledDelete(source->second, kMemFile);
    m_Nodes.erase(source);
    return true;
}

bool MemoryFileSystem::Enumerate(FileSystemEntry& entry, FileEntryInfoList& list, bool recursive, uint32_t*,
                                 uint32_t flags)
{
    ScopedMutexLock lock(m_Mutex);
    const std::string key = GetKey(entry.Path());
    NodeMap::iterator it = m_Nodes.find(key);
    if (it == m_Nodes.end())
        return false;
    // Listed paths take the form of the request: with the prefix if the entry's path began with
    // it, otherwise as bare keys.
    const bool withPrefix = BeginsWith(entry.Path(), m_Prefix.c_str());
    for (++it; it != m_Nodes.end() && KeyBeginsWith(it->first, key); ++it)
    {
        const std::string& itemKey = it->first;
        size_t restStart = 0;
        if (!key.empty())
        {
            // Passes over siblings that merely share the beginning, such as "a.txt" when listing
            // "a".
            if (itemKey.size() <= key.size() || itemKey[key.size()] != '/')
                continue;
            restStart = key.size() + 1;
        }
        // Listing "a" starts the search at index 2: "a/b" has no further slash and is a direct
        // child, while "a/b/c" has one at 3 and appears only in a recursive listing.
        const bool directChild = itemKey.find('/', restStart) == std::string::npos;
        if (!recursive && !directChild)
            continue;
        const std::string path = withPrefix ? m_Prefix + "/" + itemKey : itemKey;
        FileEntryInfo& info = list.emplace_back();
        info.isPathTruncated = CopyFilePath(info.path, path.c_str());
        info.isDirectory = it->second->data == nullptr;
        info.modificationTime = it->second->modificationTime;
        info.isSymbolicLink = false;
        info.isHidden = false;
        const size_t slash = itemKey.rfind('/');
        const char* name = itemKey.c_str() + (slash == std::string::npos ? 0 : slash + 1);
        // The item is added before filtering, so a rejected one has to be taken off again.
        if (IsFilteredByEnumerateFlags(name, info.isDirectory, false, flags))
            list.pop_back();
    }
    return true;
}

bool MemoryFileSystem::Exists(FileSystemEntry& entry)
{
    ScopedMutexLock lock(m_Mutex);
    return FindNode(GetKey(entry.Path())) != nullptr;
}
