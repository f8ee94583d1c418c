#pragma once
// The process-wide file system: the local handler as fall-back, the "mem:/" memory handler, the list of
// handlers mounted for their prefixes (the one mounted last wins) and the player data archive.
#include "engine/core/utilities/DynamicArray.h"
#include "engine/files/FileSystemTypes.h"
#include "engine/files/ReadWriteLock.h"

#include <cstdint>
#include <string>

class FileSystemHandler;
class HandlerChain;
class LocalFileSystemiPhone;
class MemoryFileSystem;

// How the data archive's handler is made: the archive code installs this at start-up.
struct DataArchiveInstaller
{
    // A handler that serves the archive file at archivePath under mountPoint; null when the archive
    // cannot be mounted.
    FileSystemHandler* (*create)(const char* mountPoint, const char* archivePath);
    // Destroys a handler made by create.
    void (*destroy)(FileSystemHandler* handler);
};
// Installs the installer (null removes it). Without one, MountDataArchive fails for an existing archive.
void SetDataArchiveInstaller(const DataArchiveInstaller* installer);

class FileSystem
{
public:
    // Builds the object (local handler, memory handler with prefix "mem:/", nothing mounted) and publishes
    // it; a second Create does nothing.
    static void Create();
    static void Destroy();

    // The handler for a path: the most recently mounted handler that serves it, else the root handler.
    FileSystemHandler* FindHandler(const char* path);
    bool Mount(FileSystemHandler* handler);
    bool Unmount(FileSystemHandler* handler);
    bool IsMounted(FileSystemHandler* handler);

    // Mounts the memory handler (a repeated mount is refused silently) and returns it.
    MemoryFileSystem* GetMemoryFileSystem();
    // While held, the memory handler stays mounted even when it holds nothing: a user that creates a
    // folder in memory (a download) holds it from before it creates the folder until it removed it.
    MemoryFileSystem* RetainMemoryFileSystem();
    void ReleaseMemoryFileSystem();
    // Unmounts the memory handler when nobody holds it and it holds only its root folder. Tested and
    // done under the mount lock, so a concurrent retain or mount cannot be undone behind its back.
    bool UnmountMemoryFileSystemIfEmpty();
    MemoryFileSystem* GetMemoryFileSystemHandler() const { return m_Memory; }

    // A path a mounted handler calls absolute comes back unchanged; others go to the local handler.
    std::string MakeAbsolute(const char* path);
    bool IsAbsolute(const char* path);
    bool Enumerate(const char* path, FileEntryInfoList& list, bool recursive, uint32_t flags);

    // The process-wide current directory read by the local handler (at most 1039 characters).
    static const char* GetCurrentDirectory();
    // Answers the previous value.
    static std::string SetCurrentDirectory(const char* path);

    LocalFileSystemiPhone* GetLocalFileSystem() const { return m_Local; }
    std::string GetApplicationFolder();
    std::string GetLastErrorText();

    // Mounts the player data archive when archivePath exists (called once by engine start-up).
    void MountDataArchive(const char* mountPoint, const char* archivePath);
    FileSystemHandler* GetRootHandler() const { return m_Root; }
    FileSystemHandler* GetDataArchive() const { return m_DataArchive; }

private:
    FileSystem();
    ~FileSystem();
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

    bool MountLocked(FileSystemHandler* handler);
    bool UnmountLocked(FileSystemHandler* handler);
    int32_t IndexOfLocked(FileSystemHandler* handler) const;

    FileSystemHandler* m_Root;
    LocalFileSystemiPhone* m_Local;
    FileSystemHandler* m_DataArchive;
    MemoryFileSystem* m_Memory;
    HandlerChain* m_Chain;
    dynamic_array<FileSystemHandler*> m_Mounted; // mount order; file-system label
    int32_t m_MemoryHolds;                       // guarded by m_Lock
    void (*m_DestroyDataArchive)(FileSystemHandler* handler);
    ReadWriteLock m_Lock;
};

// The file system, or null before FileSystem::Create and after FileSystem::Destroy.
FileSystem* GetFileSystem();
