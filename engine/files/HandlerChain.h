/*
 * Presents several file system handlers to callers as one FileSystemHandler, so code written
 * against that interface need not know how many stores lie behind a path. AddHandler builds up the
 * pointer list in m_Handlers, and FindOwner picks from that list the handler that already has a
 * given entry. The order of the AddHandler calls matters: when two handlers both have the same
 * path, the one added later hides the file of the earlier one.
 */
#pragma once
// HandlerChain: several handlers answering under the same paths (the local files and the player data
// archive). Every operation asks the handlers from the last added to the first.
#include "engine/core/utilities/DynamicArray.h"
#include "engine/files/FileSystemHandler.h"

// Being a FileSystemHandler itself, a chain can stand wherever a single handler is expected,
// including inside another chain.
class HandlerChain : public FileSystemHandler
{
public:
    HandlerChain();
    ~HandlerChain() override;

    // Appends a handler (not owned); handlers added later are asked first.
    void AddHandler(FileSystemHandler* handler);
    size_t GetHandlerCount() const { return m_Handlers.size(); }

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
    void BindEntry(FileSystemEntry& entry) override;
    void UnbindEntry(FileSystemEntry& entry) override;
    // Names the chain itself, not the handler that ends up serving an entry.
    const char* GetName() override { return "Chain"; }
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

private:
    // The handler (last added first) that says the entry exists; null when none does.
    FileSystemHandler* FindOwner(FileSystemEntry& entry);

    // Kept in the order of the AddHandler calls, so a search that prefers the newest runs from the
    // back: with A added and then B, B is asked before A. The pointers are borrowed, so each
    // handler must outlive the chain.
    dynamic_array<FileSystemHandler*> m_Handlers;
};
