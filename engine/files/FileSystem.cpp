/*
 * Owns the single FileSystem object and decides which handler serves a path. Mounted handlers are
 * asked from newest to oldest, and a path none of them claims goes to the root: the local handler
 * at first, a chain of local and archive handlers once a data archive is mounted. A read/write
 * lock guards the mounted list and the memory hold count, and methods ending in Locked expect the
 * caller to hold it. GetFileSystem answers null before Create and after Destroy.
 */
#include "engine/files/FileSystem.h"

#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/files/FileSystemEntry.h"
#include "engine/files/HandlerChain.h"
#include "engine/files/LocalFileSystem.h"
#include "engine/files/MemoryFileSystem.h"
#include "engine/core/memory/LabeledNew.h"

#include <atomic>
#include <cstring>

namespace
{
std::atomic<FileSystem*> s_FileSystem{nullptr};
std::atomic<const DataArchiveInstaller*> s_DataArchiveInstaller{nullptr};
DataArchiveInstaller s_InstallerCopy;

// Written only during start-up and shut-down.
char s_CurrentDirectory[kFilePathBufferSize] = "";
} // namespace

void SetDataArchiveInstaller(const DataArchiveInstaller* installer)
{
    if (installer != nullptr)
    {
        // The struct is copied so the caller's may go away. The pointer is published after the
        // copy, so a reader that sees it also sees the filled fields.
        s_InstallerCopy = *installer;
        s_DataArchiveInstaller.store(&s_InstallerCopy, std::memory_order_release);
    }
    else
        s_DataArchiveInstaller.store(nullptr, std::memory_order_release);
}

FileSystem* GetFileSystem()
{
    return s_FileSystem.load(std::memory_order_acquire);
}

FileSystem::FileSystem()
    : m_Root(nullptr), m_Local(nullptr), m_DataArchive(nullptr), m_Memory(nullptr), m_Chain(nullptr),
      m_Mounted(kMemFile), m_MemoryHolds(0), m_DestroyDataArchive(nullptr)
{
    m_Local = LabeledNew<LocalFileSystemiPhone>(kMemFile);
    // Created here but not mounted; GetMemoryFileSystem and RetainMemoryFileSystem mount it on
    // demand.
    m_Memory = LabeledNew<MemoryFileSystem>(kMemFile, "mem:/");
    m_Root = m_Local;
}

FileSystem::~FileSystem()
{
    LabeledDelete(m_Memory, kMemFile);
    m_Memory = nullptr;
    // The archive handler came from the installer's create function, so it has to go back through
    // the matching destroy function.
    if (m_DataArchive != nullptr && m_DestroyDataArchive != nullptr)
        m_DestroyDataArchive(m_DataArchive);
    m_DataArchive = nullptr;
    LabeledDelete(m_Local, kMemFile);
    m_Local = nullptr;
    LabeledDelete(m_Chain, kMemFile);
    m_Chain = nullptr;
    m_Root = nullptr;
}

void FileSystem::Create()
{
    if (GetFileSystem() != nullptr)
        return;
    // Built by placement new in labelled memory, which is why Destroy runs the destructor by hand
    // and frees with the same label.
    FileSystem* fileSystem = new (TORVO_MALLOC(kMemFile, sizeof(FileSystem))) FileSystem();
    s_FileSystem.store(fileSystem, std::memory_order_release);
}

void FileSystem::Destroy()
{
    // The exchange lets just one caller receive the pointer, and GetFileSystem already answers
    // null while the destructor runs.
    FileSystem* fileSystem = s_FileSystem.exchange(nullptr, std::memory_order_acq_rel);
    if (fileSystem == nullptr)
        return;
    fileSystem->~FileSystem();
    TORVO_FREE(kMemFile, fileSystem);
}

int32_t FileSystem::IndexOfLocked(FileSystemHandler* handler) const
{
    for (size_t i = 0; i < m_Mounted.size(); ++i)
    {
        if (m_Mounted[i] == handler)
            return (int32_t)i;
    }
    return -1;
}

FileSystemHandler* FileSystem::FindHandler(const char* path)
{
    ReadLockScope lock(m_Lock);
    // The index is tested before it is decremented, so the unsigned counter never wraps: two
    // handlers are visited as 1, then 0, and an empty list not at all.
    for (size_t i = m_Mounted.size(); i-- > 0;)
    {
        if (m_Mounted[i]->HandlesPath(path))
            return m_Mounted[i];
    }
    return m_Root;
}

bool FileSystem::MountLocked(FileSystemHandler* handler)
{
    // Refusing duplicates keeps each handler in the list at most once, so a single erase is enough
    // to unmount it.
    if (handler == nullptr || IndexOfLocked(handler) >= 0)
        return false;
    m_Mounted.push_back(handler);
    return true;
}

bool FileSystem::UnmountLocked(FileSystemHandler* handler)
{
    const int32_t index = IndexOfLocked(handler);
    if (index < 0)
        return false;
    m_Mounted.erase(m_Mounted.begin() + index);
    return true;
}

bool FileSystem::Mount(FileSystemHandler* handler)
{
    WriteLockScope lock(m_Lock);
    return MountLocked(handler);
}

bool FileSystem::Unmount(FileSystemHandler* handler)
{
    WriteLockScope lock(m_Lock);
    return UnmountLocked(handler);
}

bool FileSystem::IsMounted(FileSystemHandler* handler)
{
    ReadLockScope lock(m_Lock);
    return IndexOfLocked(handler) >= 0;
}

MemoryFileSystem* FileSystem::GetMemoryFileSystem()
{
    // Mount answers false when it is already mounted, which is fine here. No hold is taken, so it
    // can be unmounted again while empty.
    Mount(m_Memory);
    return m_Memory;
}

MemoryFileSystem* FileSystem::RetainMemoryFileSystem()
{
    WriteLockScope lock(m_Lock);
    // Counting and mounting under one lock keeps UnmountMemoryFileSystemIfEmpty from running
    // between them.
    ++m_MemoryHolds;
    MountLocked(m_Memory);
    return m_Memory;
}

void FileSystem::ReleaseMemoryFileSystem()
{
    WriteLockScope lock(m_Lock);
    // Stops at zero. Dropping the last hold does not unmount; that takes a later
    // UnmountMemoryFileSystemIfEmpty call.
    if (m_MemoryHolds > 0)
        --m_MemoryHolds;
}

bool FileSystem::UnmountMemoryFileSystemIfEmpty()
{
    WriteLockScope lock(m_Lock);
    if (m_MemoryHolds > 0 || !m_Memory->IsEmpty())
        return false;
    return UnmountLocked(m_Memory);
}

std::string FileSystem::MakeAbsolute(const char* path)
{
    {
        ReadLockScope lock(m_Lock);
        for (size_t i = m_Mounted.size(); i-- > 0;)
        {
            // A path that a mounted handler calls absolute is returned unchanged; only the rest
            // are resolved by the local handler.
            if (m_Mounted[i]->IsAbsolute(path))
                return std::string(path);
        }
    }
    return m_Local->MakeAbsolute(path);
}

bool FileSystem::IsAbsolute(const char* path)
{
    {
        ReadLockScope lock(m_Lock);
        for (size_t i = m_Mounted.size(); i-- > 0;)
        {
            if (m_Mounted[i]->IsAbsolute(path))
                return true;
        }
    }
    return m_Local->IsAbsolute(path);
}

bool FileSystem::Enumerate(const char* path, FileEntryInfoList& list, bool recursive, uint32_t flags)
{
    FileSystemEntry entry(path);
    FileSystemHandler* handler = entry.GetFileSystem();
    if (handler == nullptr)
        return false;
    uint32_t counter = 0;
    return handler->Enumerate(entry, list, recursive, &counter, flags);
}

const char* FileSystem::GetCurrentDirectory()
{
    return s_CurrentDirectory;
}

std::string FileSystem::SetCurrentDirectory(const char* path)
{
    // Copied before the buffer is overwritten, so callers can restore the old directory later. A
    // null path stores an empty string.
    std::string previous = s_CurrentDirectory;
    CopyFilePath(s_CurrentDirectory, path != nullptr ? path : "");
    return previous;
}

std::string FileSystem::GetApplicationFolder()
{
    return m_Local->GetApplicationFolder();
}

std::string FileSystem::GetLastErrorText()
{
    // This is the local handler's text, even when another handler failed.
    return m_Local->GetLastErrorText();
}

void FileSystem::MountDataArchive(const char* mountPoint, const char* archivePath)
{
    FileSystemEntry archive(archivePath);
    // A missing archive is a silent return; only a second mount or a failed install is logged.
    if (archive.GetFileSystem() == nullptr || !archive.Exists())
        return;
    if (m_DataArchive != nullptr)
    {
        LogConsolePrintf("Player data archive is already mounted!");
        return;
    }
    const DataArchiveInstaller* installer = s_DataArchiveInstaller.load(std::memory_order_acquire);
    FileSystemHandler* handler = (installer != nullptr && installer->create != nullptr)
                                     ? installer->create(mountPoint, archivePath)
                                     : nullptr;
    if (handler == nullptr)
    {
        LogConsolePrintf("Failed to install Player data archive: %s!", archivePath);
        return;
    }
    m_Chain = LabeledNew<HandlerChain>(kMemFile);
    m_Chain->AddHandler(m_Local);
    m_Chain->AddHandler(handler);
    m_DataArchive = handler;
    // Remembered now, so changing the installer later does not affect how this handler is
    // destroyed.
    m_DestroyDataArchive = installer->destroy;
    // Switched last, when the chain already holds both handlers.
    m_Root = m_Chain;
}
