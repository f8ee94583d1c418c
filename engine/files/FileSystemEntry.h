#pragma once
// FileSystemEntry: a path bound to the handler that serves it. A value type that lives on the stack: the
// path is a fixed buffer, so building an entry never allocates.
#include "engine/files/FileSystemTypes.h"

class FileSystemHandler;
class FileAccessorHandler;
class FileAccessor;

class FileSystemEntry
{
public:
    FileSystemEntry();
    explicit FileSystemEntry(const char* path);
    // Copies the path, the file system and the accessor; the copy has no open file and no error, and is
    // bound again by its file system.
    FileSystemEntry(const FileSystemEntry& other);
    FileSystemEntry& operator=(const FileSystemEntry& other);
    ~FileSystemEntry();

    // The empty state: empty path, no handlers, no open file, no error.
    void Reset();
    // Resets, stores the path (backslashes become '/') and binds the entry to the handler of the path.
    void Set(const char* path);

    const char* Path() const { return m_Path; }
    // The path given was longer than kMaxFilePathLength and was cut. Operations that change or remove
    // files refuse such an entry, since the cut path names another file.
    bool IsPathTruncated() const { return m_PathTruncated; }
    // After the last '/', else after the last '\\', else the whole path.
    const char* GetFileName() const;

    // Forwarding operations; false or zero when the entry has no handler.
    bool Exists();
    bool IsDirectory();
    bool IsExistingDirectory();
    uint64_t Size();
    bool SetFlags(uint32_t mask, uint32_t flags);
    bool MakeDirectory();
    bool CreateAsDirectory() { return MakeDirectory(); }
    bool CreateFile();
    bool IsLocked();

    // Delete, copy, move and lock (FileOperations.cpp).
    bool Delete(bool recursive);
    bool Copy(FileSystemEntry& to, uint32_t flags);
    bool Move(FileSystemEntry& to, uint32_t flags);
    // On success with an accessor, the accessor's entry becomes a copy of this entry carrying its open file.
    bool Lock(int32_t operation, FileAccessor* accessor);

    FileSystemHandler* GetFileSystem() const { return m_FileSystem; }
    FileAccessorHandler* GetAccessor() const { return m_Accessor; }
    void* GetHandlerData() const { return m_HandlerData; }
    FileSystemError GetLastError() const { return m_LastError; }

    // Used by handlers.
    void SetFileSystem(FileSystemHandler* handler) { m_FileSystem = handler; }
    void SetAccessor(FileAccessorHandler* accessor) { m_Accessor = accessor; }
    void SetHandlerData(void* data) { m_HandlerData = data; }
    void SetLastError(FileSystemError error) { m_LastError = error; }
    // Marks the entry's path as cut (an entry built from a longer text elsewhere).
    void SetPathTruncated(bool truncated) { m_PathTruncated = truncated; }
    // Replaces the stored path without binding; used to fill entries a handler binds itself.
    void SetPathOnly(const char* path);

private:
    void CopyFrom(const FileSystemEntry& other);

    char m_Path[kFilePathBufferSize];
    FileSystemHandler* m_FileSystem;
    FileAccessorHandler* m_Accessor;
    void* m_HandlerData;
    FileSystemError m_LastError;
    bool m_PathTruncated;
};
