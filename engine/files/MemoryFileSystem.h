#pragma once
// MemoryFileSystem: a handler whose files live in memory under a prefix ("mem:/"). Each path maps to a
// node of a tree keyed by the lower-case path after the prefix, so names are case-insensitive; a file node
// holds a MemoryFileData and opening it makes a MemoryFile over that data.
#include "engine/core/threads/Mutex.h"
#include "engine/files/FileSystemHandler.h"

#include <map>
#include <string>

class MemoryFileData;

class MemoryFileSystem : public FileSystemHandler
{
public:
    enum NodeState : int32_t
    {
        kNodeOpenForReading = 1,
        kNodeOpenForWriting = 2,
        kNodeClosed = 8,
    };

    explicit MemoryFileSystem(const char* prefix);
    ~MemoryFileSystem() override;

    bool Open(FileSystemEntry& entry, FileOpenMode mode, uint32_t flags) override;
    bool ReadAt(FileSystemEntry& entry, uint64_t position, uint64_t size, void* buffer,
                uint64_t* count) override;
    bool Read(FileSystemEntry& entry, uint64_t size, void* buffer, uint64_t* count) override;
    bool WriteAt(FileSystemEntry& entry, uint64_t position, uint64_t size, const void* data,
                 uint64_t* count) override;
    bool Write(FileSystemEntry& entry, uint64_t size, const void* data, uint64_t* count) override;
    bool Close(FileSystemEntry& entry) override;
    bool Seek(FileSystemEntry& entry, int64_t offset, FileOrigin origin) override;
    uint64_t Position(FileSystemEntry& entry) override;
    bool Truncate(FileSystemEntry& entry, uint64_t length) override;
    uint64_t Size(FileSystemEntry& entry) override;

    bool HandlesPath(const char* path) override;
    std::string MakeAbsolute(const char* path) override;
    bool IsAbsolute(const char* path) override;
    const char* GetName() override { return "Memory"; }
    bool GetParent(const char* path, std::string& parent) override;
    const char* GetFileName(const char* path) override;
    bool IsDirectory(FileSystemEntry& entry) override;
    bool IsSymbolicLink(FileSystemEntry& entry) override;
    FileTime GetModificationTime(FileSystemEntry& entry) override;
    bool IsLocked(FileSystemEntry& entry) override;
    bool SetFlags(FileSystemEntry& entry, uint32_t mask, uint32_t flags) override;
    bool CreateFile(FileSystemEntry& entry) override;
    bool MakeDirectory(FileSystemEntry& entry) override;
    bool Delete(FileSystemEntry& entry, bool recursive) override;
    bool DeleteTree(FileSystemEntry& entry) override;
    bool ReadSymbolicLink(FileSystemEntry& entry, FileSystemEntry& target) override;
    bool Lock(FileSystemEntry& entry, int32_t operation) override;
    bool Copy(FileSystemEntry& from, FileSystemEntry& to) override;
    bool Move(FileSystemEntry& from, FileSystemEntry& to) override;
    bool Enumerate(FileSystemEntry& entry, FileEntryInfoList& list, bool recursive, uint32_t* counter,
                   uint32_t flags) override;
    bool Exists(FileSystemEntry& entry) override;

    // The tree holds only its root folder.
    bool IsEmpty();
    const std::string& GetPrefix() const { return m_Prefix; }
    // The key of a path: after the prefix, without leading '/' and one trailing '/', in lower case.
    std::string GetKey(const char* path) const;
    // The state of the node of a path; 0 when there is none.
    int32_t GetNodeState(const char* path);

private:
    struct Node
    {
        MemoryFileData* data; // null for a directory
        FileTime modificationTime;
        int32_t state;
    };
    typedef std::map<std::string, Node*> NodeMap;

    Node* FindNode(const std::string& key);
    Node* CreateNode(const std::string& key, bool directory);
    void DestroyNode(NodeMap::iterator it);

    NodeMap m_Nodes;
    Mutex m_Mutex;
    std::string m_Prefix;
};
