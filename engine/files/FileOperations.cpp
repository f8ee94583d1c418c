/*
 * Implements copy, move, delete and lock for entries, plus helpers that take plain paths. A move
 * tries the handler's own rename first and falls back to copy and delete only when the handlers
 * differ or the rename is unsupported. That fallback undoes its work on failure, so the order of
 * its steps decides which copy of the data survives. Byte copies between handlers run through two
 * FileAccessor objects. The path helpers build a temporary entry or accessor, use it once and let
 * its destructor clean up.
 */
#include "engine/files/FileOperations.h"

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/utilities/DynamicArray.h"
#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/core/utilities/PathNameUtility.h"
#include "engine/files/FileAccessor.h"
#include "engine/files/FileSystem.h"
#include "engine/files/FileSystemEntry.h"
#include "engine/files/FileSystemHandler.h"
#include "engine/files/MemoryFileSystem.h"

#include <cstring>

namespace
{
constexpr uint64_t kCopyChunkSize = 65536;
constexpr uint64_t kMaxWholeFileSize = 2147483631ull;

// One handler can rename or copy natively only when both paths belong to it, so both the file
// system and the accessor pointers have to match.
bool SameHandlers(const FileSystemEntry& a, const FileSystemEntry& b)
{
    return a.GetFileSystem() == b.GetFileSystem() && a.GetAccessor() == b.GetAccessor();
}

// True means the caller must stop: the path was cut and would name some other entry. The error is
// stored on the entry that was refused.
bool RefuseTruncated(FileSystemEntry& entry)
{
    if (!entry.IsPathTruncated())
        return false;
    entry.SetLastError(kFileSystemErrorUnknown);
    return true;
}

// Removes what a failed copy left at the destination.
void CleanUpCopiedData(FileSystemEntry& from, FileSystemEntry& to)
{
    // A copy can fail before it creates anything, hence the existence test. A failed cleanup is
    // only logged, because the move has already failed.
    if (to.Exists() && !to.Delete(true))
        ReportLogEntry(
            Format("Unable to cleanup copied data after failed file move operation from '%s' to '%s'.",
                   from.Path(), to.Path()),
            __LINE__, kLogModeError);
}

// The copy, then the removal of the source. A folder is renamed aside (".tmp") first so that a failed
// removal can be told apart from the source; a folder whose removal fails is restored from the copy.
bool MoveByCopy(FileSystemEntry& from, FileSystemEntry& to, uint32_t flags)
{
    // Nothing has touched the source yet, so a failed copy only needs the destination cleaned.
    if (!from.Copy(to, flags))
    {
        CleanUpCopiedData(from, to);
        return false;
    }

    if (!from.IsDirectory())
    {
        if (from.Delete(false))
            return true;
        // The source file could not be removed, so the new copy goes instead and the data does not
        // end up in both places.
        if (!to.Delete(false))
            ReportLogEntry(
                Format("Unable to cleanup copied data after failed file move operation from '%s' to '%s'.",
                       from.Path(), to.Path()),
                __LINE__, kLogModeError);
        return false;
    }

    const std::string temporaryPath = AppendPathNameExtension(from.Path(), "tmp");
    FileSystemEntry temporary(temporaryPath.c_str());
    bool temporaryIsSource = false;
    // The longer name may be cut or resolve to another handler. The folder is then deleted in
    // place instead of being renamed first.
    if (!SameHandlers(temporary, from) || temporary.IsPathTruncated())
    {
        from.SetLastError(kFileSystemErrorDifferentFileSystems);
        temporaryIsSource = true;
    }
    else if (!from.GetFileSystem()->Move(from, temporary))
    {
        // These two errors only mean that the rename is unavailable, so deletion continues on the
        // original folder. With another error the source is still in place, so the copy is dropped
        // and the move ends.
        const FileSystemError error = from.GetLastError();
        if (error != kFileSystemErrorDifferentFileSystems && error != kFileSystemErrorNotSupported)
        {
            CleanUpCopiedData(from, to);
            return false;
        }
        temporaryIsSource = true;
    }

    // After a successful rename the data lives under the temporary name and nothing is left at the
    // original path.
    FileSystemEntry& source = temporaryIsSource ? from : temporary;
    if (source.Delete(true))
        return true;

    // The source is partly removed: restore it from the complete copy at the destination, then drop that
    // copy so that the destination is as it was before the move.
    const FileSystemError deleteError = source.GetLastError();
    // The delete error was saved first because this copy can replace the stored one. With flags 0
    // the folder itself is not deleted beforehand, though Copy still replaces items of the same
    // name inside it.
    if (!to.Copy(from, 0))
    {
        // The destination is now the only complete copy, so it is kept and the log names it as the
        // backup.
        ReportLogEntry(
            Format("Error while rolling data back after failed file move operation from '%s' to '%s'. "
                   "Backup is located at '%s'",
                   from.Path(), to.Path(), to.Path()),
            __LINE__, kLogModeError);
        from.SetLastError(deleteError);
        return false;
    }
    if (!to.Delete(true))
        ReportLogEntry(
            Format("Unable to cleanup copied data after failed file move operation from '%s' to '%s'.",
                   from.Path(), to.Path()),
            __LINE__, kLogModeError);
    if (temporaryIsSource)
        ReportLogEntry(Format("Unable to delete source data after file move operation from '%s' to '%s'; the "
                              "source was restored from the destination.",
                              from.Path(), to.Path()),
                       __LINE__, kLogModeError);
    else
        ReportLogEntry(
            Format("Unable to delete '%s' after file move operation from '%s' to '%s'; the source was "
                   "restored from the destination.",
                   temporary.Path(), from.Path(), to.Path()),
            __LINE__, kLogModeError);
    // The error may have been recorded on the temporary entry, which is local. Storing it on the
    // source lets the caller see why the move failed.
    from.SetLastError(deleteError);
    return false;
}
} // namespace

bool CopyFileThroughAccessors(FileSystemEntry& from, FileSystemEntry& to)
{
    FileAccessor source;
    FileAccessor destination;
    // The source is opened first, so an unreadable source leaves the destination untouched.
    if (!source.Open(from, kFileOpenRead) || !destination.Open(to, kFileOpenWrite))
        return false;
    const uint64_t size = source.Size();
    if (size == 0)
        return true;
    // A 10-byte file gets a 10-byte buffer. A file of 150000 bytes is copied in rounds of 65536,
    // 65536 and 18928.
    const uint64_t bufferSize = size < kCopyChunkSize ? size : kCopyChunkSize;
    void* buffer = TORVO_MALLOC(kMemTempAlloc, bufferSize);
    bool ok = true;
    uint64_t written = 0;
    while (ok && written < size)
    {
        const uint64_t chunk = (size - written) < bufferSize ? (size - written) : bufferSize;
        uint64_t readCount = 0;
        // A read of zero bytes means the file ended before its reported size. Without this test
        // the loop would never finish.
        if (!source.Read(chunk, buffer, &readCount) || readCount == 0)
        {
            ok = false;
            break;
        }
        uint64_t writeCount = 0;
        // A short write counts as a failure; the rest of the chunk is not tried again.
        if (!destination.Write(readCount, buffer, &writeCount) || writeCount != readCount)
        {
            ok = false;
            break;
        }
        written += writeCount;
    }
    TORVO_FREE(kMemTempAlloc, buffer);
    if (!ok)
        return false;
    // Closed here rather than by the destructor, so that a failing close turns the copy into a
    // failure.
    return destination.Close();
}

// Entry operations

bool FileSystemEntry::Delete(bool recursive)
{
    if (m_FileSystem == nullptr)
        return false;
    if (RefuseTruncated(*this))
        return false;
    const bool result = m_FileSystem->Delete(*this, recursive);
    FileSystem* fileSystem = ::GetFileSystem();
    // Deleting may have removed the last item in memory, so the memory file system is offered for
    // unmounting, whether or not the delete succeeded. The global object is null before Create and
    // after Destroy.
    if (fileSystem != nullptr && m_FileSystem == (FileSystemHandler*)fileSystem->GetMemoryFileSystemHandler())
        fileSystem->UnmountMemoryFileSystemIfEmpty();
    return result;
}

bool FileSystemEntry::Copy(FileSystemEntry& to, uint32_t flags)
{
    if (m_FileSystem == nullptr || to.m_FileSystem == nullptr)
        return false;
    if (RefuseTruncated(*this) || RefuseTruncated(to))
        return false;
    // The result is ignored because the destination often does not exist. If old content does
    // remain, the copy goes on over it.
    if (flags & kFileCopyDeleteDestination)
        to.Delete(true);

    if (IsDirectory())
    {
        to.MakeDirectory();
        FileEntryInfoList items(kMemFile);
        uint32_t counter = 0;
        // Lists one level only; deeper levels are reached when the loop calls Copy on a subfolder.
        m_FileSystem->Enumerate(*this, items, false, &counter, 0);
        for (size_t i = 0; i < items.size(); ++i)
        {
            // A cut item path would copy the wrong entry, so the whole copy stops. Items already
            // copied stay at the destination, and removing them is up to the caller.
            if (items[i].isPathTruncated)
            {
                m_LastError = kFileSystemErrorUnknown;
                return false;
            }
            FileSystemEntry item(items[i].path);
            // Copying folder a to b sends a/x to b/x.
            const std::string target = std::string(to.Path()) + "/" + item.GetFileName();
            FileSystemEntry itemTarget(target.c_str());
            // Nested items always replace what has their name, even when the caller did not ask
            // for it. Without that flag at the top level, other items already in the destination
            // folder survive, so the folders merge.
            if (!item.Copy(itemTarget, flags | kFileCopyDeleteDestination))
                return false;
        }
        return true;
    }

    if (flags & kFileCopySkipWhenSourceExists)
        return Exists();
    // A single handler can use its own copy; otherwise the bytes have to be read from one handler
    // and written to the other.
    if (SameHandlers(*this, to))
        return m_FileSystem->Copy(*this, to);
    return CopyFileThroughAccessors(*this, to);
}

bool FileSystemEntry::Move(FileSystemEntry& to, uint32_t flags)
{
    if (m_FileSystem == nullptr || to.m_FileSystem == nullptr)
        return false;
    if (RefuseTruncated(*this) || RefuseTruncated(to))
        return false;

    if (SameHandlers(*this, to))
    {
        // The cheap path: no data is copied and no backup is made. An error other than the two
        // below is final, since copying would not be a valid substitute.
        if (m_FileSystem->Move(*this, to))
            return true;
        if (m_LastError != kFileSystemErrorDifferentFileSystems &&
            m_LastError != kFileSystemErrorNotSupported)
            return false;
    }
    else
        m_LastError = kFileSystemErrorDifferentFileSystems;

    FileSystemEntry backup;
    bool backupMade = false;
    // The low two bits are compared as one value, so the other flag bits do not affect this
    // choice.
    if ((flags & 3u) == kFileMoveReplaceWithBackup && to.Exists())
    {
        const std::string backupPath = AppendPathNameExtension(to.Path(), "bak");
        backup.Set(backupPath.c_str());
        if (RefuseTruncated(backup))
        {
            // The backup entry is local, so its error is repeated on the destination, where the
            // caller can read it.
            to.SetLastError(kFileSystemErrorUnknown);
            return false;
        }
        if (!SameHandlers(backup, to))
        {
            to.SetLastError(kFileSystemErrorDifferentFileSystems);
            return false;
        }
        // Renaming frees the destination path for the copy and keeps the old content whole until
        // the move has succeeded.
        if (!to.GetFileSystem()->Move(to, backup))
            return false;
        backupMade = true;
        // The result is ignored: the flags only mark the backup, and the move works without them.
        backup.SetFlags(kFileFlagTemporary | kFileFlagHidden | kFileFlagDontBackup,
                        kFileFlagTemporary | kFileFlagHidden);
    }

    if (MoveByCopy(*this, to, flags))
    {
        // The old content is dropped only now that the new data is in place and the source is
        // gone. A leftover backup is logged but does not make the move fail.
        if (backupMade && !backup.Delete(true))
            ReportLogEntry(Format("Unable to delete backup after file move operation from '%s' to '%s'.",
                                  Path(), to.Path()),
                           __LINE__, kLogModeError);
        return true;
    }

    // MoveByCopy tries to clear the destination when it fails, which leaves the path free for the
    // backup to return. The move answers false even when this succeeds.
    if (backupMade)
    {
        bool restored = false;
        if (SameHandlers(backup, to))
            restored = backup.GetFileSystem()->Move(backup, to);
        else
            backup.SetLastError(kFileSystemErrorDifferentFileSystems);
        if (!restored)
            ReportLogEntry(
                Format("Error while rolling data back after failed file move operation from '%s' to "
                       "'%s'. Backup is located at '%s'",
                       Path(), to.Path(), backup.Path()),
                __LINE__, kLogModeError);
    }
    return false;
}

bool FileSystemEntry::Lock(int32_t operation, FileAccessor* accessor)
{
    if (m_FileSystem == nullptr)
        return false;
    if (!m_FileSystem->Lock(*this, operation))
        return false;
    if (accessor != nullptr)
    {
        accessor->m_Entry = *this;
        // Set explicitly so that the accessor works on the same handler data the lock used. m_Open
        // is not changed, so a fresh accessor will not close that data itself.
        accessor->m_Entry.SetHandlerData(m_HandlerData);
    }
    return true;
}

// Path-level functions

std::string MakePathAbsolute(const char* path)
{
    FileSystem* fileSystem = ::GetFileSystem();
    // Without a file system the path comes back unchanged, and null becomes an empty string.
    if (fileSystem == nullptr)
        return path != nullptr ? path : "";
    return fileSystem->MakeAbsolute(path);
}

bool IsPathAbsolute(const char* path)
{
    FileSystem* fileSystem = ::GetFileSystem();
    return fileSystem != nullptr && fileSystem->IsAbsolute(path);
}

bool DirectoryExists(const char* path)
{
    FileSystemEntry entry(MakePathAbsolute(path).c_str());
    return entry.IsDirectory() && entry.Exists();
}

bool FileExists(const char* path)
{
    FileSystemEntry entry(MakePathAbsolute(path).c_str());
    return entry.Exists() && !entry.IsDirectory();
}

bool ListFolder(const char* path, uint32_t flags, std::set<std::string>& items)
{
    FileSystem* fileSystem = ::GetFileSystem();
    if (fileSystem == nullptr)
        return true;
    FileEntryInfoList list(kMemFile);
    fileSystem->Enumerate(path, list, false, flags);
    // Items are added without clearing the set, so one set can collect several folders. It also
    // sorts the paths and drops duplicates.
    for (size_t i = 0; i < list.size(); ++i)
        items.insert(list[i].path);
    return true;
}

bool ReadWholeFile(std::string& out, const char* path)
{
    FileAccessor accessor;
    if (!accessor.OpenPath(path, kFileOpenRead))
    {
        out.clear();
        return false;
    }
    const uint64_t size = accessor.Size();
    if (size > kMaxWholeFileSize)
    {
        out.clear();
        return false;
    }
    // The size limit was checked first, so a huge reported size cannot drive this allocation, and
    // the cast keeps the value even where size_t has 32 bits.
    out.resize((size_t)size);
    uint64_t done = 0;
    while (done < size)
    {
        uint64_t count = 0;
        // A read may deliver less than asked, so the loop continues at done. Zero bytes before the
        // end means the file is shorter than reported.
        if (!accessor.Read(size - done, &out[done], &count) || count == 0)
        {
            out.clear();
            return false;
        }
        done += count;
    }
    return true;
}

bool WriteWholeFile(const void* data, uint64_t size, const char* path)
{
    FileAccessor accessor;
    if (!accessor.OpenPath(path, kFileOpenWrite))
        return false;
    uint64_t count = 0;
    // For size 0 opening is enough: Write is not called and data may be null.
    const bool written = size == 0 || (accessor.Write(size, data, &count) && count == size);
    // Buffered bytes reach the file when it closes: a failing close loses them.
    const bool closed = accessor.Close();
    return written && closed;
}

bool DeletePath(const char* path, bool recursive)
{
    FileSystemEntry entry(path);
    return entry.Delete(recursive);
}

bool RemovePath(const char* path)
{
    return DeletePath(path, true);
}

bool CreateDirectory(const char* path)
{
    const std::string absolute = MakePathAbsolute(path);
    FileSystemEntry entry(absolute.c_str());
    // An existing file answers false here without a log line.
    if (entry.Exists())
        return entry.IsDirectory();
    if (entry.MakeDirectory())
        return true;
    FileSystem* fileSystem = ::GetFileSystem();
    LogConsolePrintf("CreateDirectory '%s' failed: %s\n", absolute.c_str(),
                     fileSystem != nullptr ? fileSystem->GetLastErrorText().c_str() : "");
    return false;
}

uint64_t GetPathSize(const char* path)
{
    FileSystemEntry entry(path);
    return entry.Size();
}

bool SetPathFlags(const char* path, uint32_t mask, uint32_t flags)
{
    FileSystemEntry entry(path);
    return entry.SetFlags(mask, flags);
}

bool IsPathLocked(const char* path)
{
    FileSystemEntry entry(path);
    return entry.IsLocked();
}

bool ReadFileRange(const char* path, void* buffer, uint64_t position, uint64_t size)
{
    FileAccessor accessor;
    if (!accessor.OpenPath(path, kFileOpenRead))
        return false;
    uint64_t count = 0;
    // Passes on the handler's answer without comparing count with size; ReadFileRangeChecked is
    // the variant that does.
    const bool result = accessor.ReadAt(position, size, buffer, &count);
    accessor.Close();
    return result;
}

bool ReadFileRangeChecked(const char* path, void* buffer, uint64_t offset, uint64_t size)
{
    FileAccessor accessor;
    if (path == nullptr || path[0] == '\0' || !accessor.OpenPath(path, kFileOpenRead))
        return false;
    const uint64_t fileSize = accessor.Size();
    uint64_t count = 0;
    // Subtracting avoids overflow: offset 16 plus size 2^64 - 8 would wrap to 8 and look valid.
    // With a 100-byte file and offset 90, a size of 20 fails because only 10 bytes remain.
    const bool inside = offset <= fileSize && size <= fileSize - offset;
    // An empty range inside the file succeeds without a read, so buffer may be null then.
    const bool result = inside && (size == 0 || accessor.ReadAt(offset, size, buffer, &count));
    accessor.Close();
    return result && count == size;
}

uint64_t ReadFileBytes(const char* path, void* destination, uint64_t offset, uint64_t length)
{
    FileAccessor accessor;
    if (!accessor.OpenPath(path, kFileOpenRead))
        return 0;
    uint64_t count = 0;
    accessor.ReadAt(offset, length, destination, &count);
    accessor.Close();
    return count;
}

bool MakeDirectoryTree(const char* path)
{
    if (path == nullptr || path[0] == '\0')
        return true;
    if (DirectoryExists(path))
        return true;
    if (FileExists(path))
        return false;
    const std::string parent = DeleteLastPathNameComponent(path);
    // Parents are made first: for a/b/c with only a present, the calls go down to a, then create
    // a/b and a/b/c. The comparison with path ends the recursion when no component is left to
    // remove.
    if (!parent.empty() && parent != path && !MakeDirectoryTree(parent.c_str()))
        return false;
    CreateDirectory(path);
    // The folder's existence decides, not CreateDirectory's answer, so one created meanwhile by
    // other code counts as success.
    return DirectoryExists(path);
}

uint64_t GetFolderSizeRecursive(const char* path)
{
    if (!DirectoryExists(path))
        return 0;
    std::set<std::string> items;
    ListFolder(path, 0, items);
    uint64_t total = 0;
    for (const std::string& item : items)
    {
        // Subfolders add their own totals: files of 10 and 20 bytes beside a subfolder holding 5
        // give 35.
        if (DirectoryExists(item.c_str()))
            total += GetFolderSizeRecursive(item.c_str());
        else
            total += GetPathSize(item.c_str());
    }
    return total;
}
