/*
 * Serves file operations on the device's own file system through C streams and POSIX calls. Open
 * stores a FILE* in the entry's handler data, the reading, writing, seeking and locking methods
 * fetch it back with StreamOf, and Close clears it, so the state of an open file lives in the
 * entry and not in the handler. Methods such as Size, Truncate, Delete and Move work from the
 * entry's path instead and need no open stream. The folder getters build on one another through
 * virtual calls, so the device variant changes several of them by overriding a few.
 */
#include "engine/files/LocalFileSystem.h"

#include "engine/core/threads/Mutex.h"
#include "engine/core/utilities/ApplicationFolders.h"
#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/core/utilities/PathNameUtility.h"
#include "engine/files/FileOperations.h"
#include "engine/files/FileSystem.h"
#include "engine/files/PlatformFiles.h"
#include "platform/appkit/Facts.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <stdio_ext.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
// Null means that the entry has no open stream; callers test for it before any stdio call, because
// those calls do not accept a null stream.
FILE* StreamOf(FileSystemEntry& entry)
{
    return static_cast<FILE*>(entry.GetHandlerData());
}

// Operations that change or remove files refuse an entry whose path was cut: it names another file.
bool RefuseTruncated(FileSystemEntry& entry)
{
    // True means "refused, stop here", with the last error already set; callers return false
    // straight away.
    if (!entry.IsPathTruncated())
        return false;
    entry.SetLastError(kFileSystemErrorUnknown);
    return true;
}

Mutex& HomeMutex()
{
    // A function-local static is constructed on first use, and only once even when threads race.
    // It is shared by all instances of the handler.
    static Mutex mutex;
    return mutex;
}

bool IsCvsName(const char* name)
{
    return StrICmp(name, "cvs") == 0;
}

// Applies to records of this handler and of others that share its filter rules.
void FillInfo(FileEntryInfo& info, const std::string& fullPath, const char* name)
{
    // The record's path has a fixed size, so a long path is cut and flagged. The stat below uses
    // the full string, so the type and time are right even for a cut record.
    info.isPathTruncated = CopyFilePath(info.path, fullPath.c_str());
    struct stat st;
    // stat follows links, so a link to a folder is recorded as a directory.
    if (::stat(fullPath.c_str(), &st) == 0)
    {
        info.isDirectory = S_ISDIR(st.st_mode);
        info.isSymbolicLink = S_ISLNK(st.st_mode);
        info.modificationTime = FileTime::FromSeconds((int64_t)st.st_mtime);
    }
    else
    {
        // Reached for example by a link whose target is gone: the name still gets a record, as a
        // plain file with a default time.
        info.isDirectory = false;
        info.isSymbolicLink = false;
        info.modificationTime = FileTime();
    }
    info.isHidden = name[0] == '.';
}
} // namespace

FileSystemError FileSystemErrorFromErrno(int error)
{
    switch (error)
    {
    case 0:
        return kFileSystemErrorNone;
    case EPERM:
    case EACCES:
        return kFileSystemErrorAccessDenied;
    case ENOENT:
        return kFileSystemErrorNotFound;
    case EXDEV:
        return kFileSystemErrorDifferentFileSystems;
    default:
        return kFileSystemErrorUnknown;
    }
}

// Returns true when the record should be dropped. The tests run from the kind of item to its name,
// and one matching flag is enough.
bool IsFilteredByEnumerateFlags(const char* name, bool isDirectory, bool isHidden, uint32_t flags)
{
    if (flags == 0)
        return false;
    if (isDirectory)
    {
        // Hidden and visible items answer to separate bits. With only kEnumerateSkipDirectories
        // set, "assets" is dropped but ".git" is kept, because it is tested against
        // kEnumerateSkipHiddenDirectories alone.
        if (flags & (isHidden ? kEnumerateSkipHiddenDirectories : kEnumerateSkipDirectories))
            return true;
    }
    else if (flags & (isHidden ? kEnumerateSkipHiddenFiles : kEnumerateSkipFiles))
        return true;
    const size_t length = std::strlen(name);
    // Applies to folders as well as files: ".svn", "CVS" and "notes.txt~" all match.
    if ((flags & kEnumerateSkipDotCvsAndTilde) &&
        (name[0] == '.' || IsCvsName(name) || (length > 0 && name[length - 1] == '~')))
        return true;
    // Only files are dropped here; a folder called "cache.tmp" stays.
    if ((flags & kEnumerateSkipTmpFiles) && !isDirectory && EndsWithCaseInsensitive(name, length, ".tmp", 4))
        return true;
    return false;
}

LocalFileSystemPosix::LocalFileSystemPosix() = default;
LocalFileSystemPosix::~LocalFileSystemPosix() = default;

// Per-file operations

bool LocalFileSystemPosix::Open(FileSystemEntry& entry, FileOpenMode mode, uint32_t)
{
    BindEntry(entry);
    // Reading through a cut path changes nothing on disk, so only the modes that may write are
    // refused.
    if (mode != kFileOpenRead && RefuseTruncated(entry))
    {
        // Clearing the handler data makes later calls on this entry find no stream instead of an
        // old pointer.
        entry.SetHandlerData(nullptr);
        return false;
    }
    const char* fopenMode = "rb";
    switch (mode)
    {
    case kFileOpenRead:
        fopenMode = "rb";
        break;
    case kFileOpenWrite:
        fopenMode = "wb";
        break;
    case kFileOpenReadWrite:
        // "r+b" keeps the existing contents but fails when the file is missing. The second fopen
        // below covers that case with "w+b", which creates the file but would empty an existing
        // one, so the order of the two attempts matters.
        fopenMode = "r+b";
        break;
    case kFileOpenAppend:
        fopenMode = "ab";
        break;
    default:
        entry.SetHandlerData(nullptr);
        entry.SetLastError(kFileSystemErrorUnknown);
        return false;
    }
    errno = 0;
    FILE* stream = std::fopen(entry.Path(), fopenMode);
    if (stream == nullptr && mode == kFileOpenReadWrite)
        stream = std::fopen(entry.Path(), "w+b");
    // errno counts only when no stream was opened: after a successful "w+b" it can still hold
    // ENOENT from the failed "r+b".
    const int error = stream != nullptr ? 0 : errno;
    // The C standard leaves the starting position of an append stream to the implementation; the
    // seek makes Position report the end of the file from the start.
    if (stream != nullptr && mode == kFileOpenAppend)
        ::fseeko(stream, 0, SEEK_END);
    entry.SetHandlerData(stream);
    entry.SetLastError(FileSystemErrorFromErrno(error));
    return stream != nullptr;
}

namespace
{
// From the stream buffer's size up, a buffered read goes to the file for the bulk anyway.
const uint64_t kDirectReadSize = 0x1000;

// Reads with pread, which takes its own offset and neither uses nor moves the descriptor's
// position. The stream must hold no unwritten bytes, since pread would not see them; ReadAt checks
// that before calling. Reaching the end of the file is a success with a short count.
bool ReadAtDirect(FileSystemEntry& entry, FILE* stream, uint64_t position, uint64_t size, void* buffer,
                  uint64_t* count)
{
    const int fd = ::fileno(stream);
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint64_t total = 0;
    int error = 0;
    while (total < size)
    {
        // pread may return less than asked, so the loop continues where it stopped: for 10000
        // bytes with 6000 delivered, the next call asks for 4000 at position + 6000. A call
        // interrupted by a signal (EINTR) is simply repeated.
        const ssize_t got = ::pread(fd, out + total, (size_t)(size - total), (off_t)(position + total));
        if (got > 0)
            total += (uint64_t)got;
        else if (got == 0)
            break;
        else if (errno != EINTR)
        {
            error = errno;
            break;
        }
    }
    // Set before the error check, so a failed read still tells how many bytes reached the buffer.
    if (count != nullptr)
        *count = total;
    // pread left the stream where it was; without this seek a following Read would continue from
    // the old position.
    if (error == 0 && ::fseeko(stream, (off_t)(position + total), SEEK_SET) != 0)
        error = errno;
    if (error != 0)
    {
        entry.SetLastError(FileSystemErrorFromErrno(error));
        return false;
    }
    // Drops an end-of-file or error mark left by an earlier call, as the buffered path does.
    std::clearerr(stream);
    entry.SetLastError(kFileSystemErrorNone);
    return true;
}
} // namespace

// Reads at a given position and leaves the stream after the bytes read, so a following Read
// continues from there. Unlike Read, it returns true when nothing is left, and the count then says
// 0.
bool LocalFileSystemPosix::ReadAt(FileSystemEntry& entry, uint64_t position, uint64_t size, void* buffer,
                                  uint64_t* count)
{
    FILE* stream = StreamOf(entry);
    if (stream == nullptr)
        return false;
    if (count != nullptr)
        *count = 0;
    // A large read of a stream holding no written bytes goes straight to the file with pread: one
    // system call, where a seek and a buffered read take three (the seek, the bulk and a refill of the
    // stream buffer for the tail) and copy the tail once more. The stream is then placed after the bytes
    // read, as the buffered read leaves it.
    if (size >= kDirectReadSize && !__fwriting(stream))
        return ReadAtDirect(entry, stream, position, size, buffer, count);
    // The seek also writes out pending output, and C requires such a repositioning between writing
    // to a stream and reading from it.
    if (::fseeko(stream, (off_t)position, SEEK_SET) != 0)
    {
        entry.SetLastError(FileSystemErrorFromErrno(errno));
        return false;
    }
    // ferror is sticky, so old marks are cleared first and the test below speaks only about this
    // read.
    std::clearerr(stream);
    const size_t n = std::fread(buffer, 1, (size_t)size, stream);
    if (count != nullptr)
        *count = n;
    if (std::ferror(stream))
    {
        // stdio may flag an error without setting errno; EIO stands in then, so that a failure is
        // never recorded as "no error".
        entry.SetLastError(FileSystemErrorFromErrno(errno != 0 ? errno : EIO));
        return false;
    }
    entry.SetLastError(kFileSystemErrorNone);
    return true;
}

// Continues from the stream's current position.
bool LocalFileSystemPosix::Read(FileSystemEntry& entry, uint64_t size, void* buffer, uint64_t* count)
{
    FILE* stream = StreamOf(entry);
    if (stream == nullptr)
        return false;
    std::clearerr(stream);
    const size_t n = std::fread(buffer, 1, (size_t)size, stream);
    if (count != nullptr)
        *count = n;
    if (std::ferror(stream))
    {
        entry.SetLastError(FileSystemErrorFromErrno(errno != 0 ? errno : EIO));
        return false;
    }
    entry.SetLastError(kFileSystemErrorNone);
    // Zero bytes without an error give false with the last error at None, so a loop can run until
    // Read fails and then tell the end of the file from a real error. A request for zero bytes
    // also returns false.
    return n != 0;
}

bool LocalFileSystemPosix::WriteAt(FileSystemEntry& entry, uint64_t position, uint64_t size, const void* data,
                                   uint64_t* count)
{
    FILE* stream = StreamOf(entry);
    if (stream == nullptr)
        return false;
    // Seeking past the end is allowed; a later write there leaves a gap that reads as zeros.
    if (::fseeko(stream, (off_t)position, SEEK_SET) != 0)
    {
        if (count != nullptr)
            *count = 0;
        entry.SetLastError(FileSystemErrorFromErrno(errno));
        return false;
    }
    return Write(entry, size, data, count);
}

// Bytes go into the stream's buffer first, so success here does not mean they have reached the
// file; a full disk may show only when the buffer is flushed, at the latest in Close.
bool LocalFileSystemPosix::Write(FileSystemEntry& entry, uint64_t size, const void* data, uint64_t* count)
{
    FILE* stream = StreamOf(entry);
    if (stream == nullptr)
        return false;
    std::clearerr(stream);
    const size_t n = std::fwrite(data, 1, (size_t)size, stream);
    if (count != nullptr)
        *count = n;
    // A short write counts as a failure, with the accepted number of bytes in count.
    if (std::ferror(stream) || n != size)
    {
        entry.SetLastError(FileSystemErrorFromErrno(errno != 0 ? errno : EIO));
        return false;
    }
    entry.SetLastError(kFileSystemErrorNone);
    return true;
}

// Closing an entry without a stream succeeds, so a second Close does no harm.
bool LocalFileSystemPosix::Close(FileSystemEntry& entry)
{
    FILE* stream = StreamOf(entry);
    if (stream == nullptr)
        return true;
    // Cleared before fclose because the stream may not be used again even when fclose fails.
    entry.SetHandlerData(nullptr);
    entry.SetLastError(kFileSystemErrorNone);
    // fclose flushes what is still buffered, so errors of earlier writes can first appear here;
    // code that must know its data was written has to check this result.
    if (std::fclose(stream) != 0)
    {
        entry.SetLastError(FileSystemErrorFromErrno(errno));
        return false;
    }
    return true;
}

// Offsets from the end keep fseeko's sign: -10 with kFileOriginEnd lands ten bytes before the end.
// A failure is reported only by the result, not in the last error.
bool LocalFileSystemPosix::Seek(FileSystemEntry& entry, int64_t offset, FileOrigin origin)
{
    FILE* stream = StreamOf(entry);
    if (stream == nullptr)
        return false;
    int whence = SEEK_SET;
    if (origin == kFileOriginCurrent)
        whence = SEEK_CUR;
    else if (origin == kFileOriginEnd)
        whence = SEEK_END;
    return ::fseeko(stream, (off_t)offset, whence) == 0;
}

uint64_t LocalFileSystemPosix::Position(FileSystemEntry& entry)
{
    FILE* stream = StreamOf(entry);
    if (stream == nullptr)
        return 0;
    // ftello counts buffered bytes too, so the position is right before a flush. An error is
    // reported as 0, the same as the start of the file.
    const off_t position = ::ftello(stream);
    return position < 0 ? 0 : (uint64_t)position;
}

bool LocalFileSystemPosix::Truncate(FileSystemEntry& entry, uint64_t length)
{
    if (RefuseTruncated(entry))
        return false;
    // Buffered bytes must reach the file before it is cut; flushed later, they could make it
    // longer again.
    if (FILE* stream = StreamOf(entry))
        std::fflush(stream);
    if (::truncate(entry.Path(), (off_t)length) != 0)
    {
        entry.SetLastError(FileSystemErrorFromErrno(errno));
        return false;
    }
    return true;
}

// Asks the file system by path, so it works without an open stream, but bytes still in a stream's
// buffer are not counted yet. A missing file gives 0, just like an empty one.
uint64_t LocalFileSystemPosix::Size(FileSystemEntry& entry)
{
    struct stat st;
    if (::stat(entry.Path(), &st) != 0)
        return 0;
    return (uint64_t)st.st_size;
}

// Paths and entries

bool LocalFileSystemPosix::HandlesPath(const char*)
{
    return true;
}

std::string LocalFileSystemPosix::MakeAbsolute(const char* path)
{
    if (path == nullptr)
        return std::string();
    if (path[0] == '/')
        return path;
    if (path[0] == '~')
    {
        // The home folder is looked up on first need and then kept; the lock stops two threads
        // from filling the string at once.
        ScopedMutexLock lock(HomeMutex());
        if (m_HomeDirectory.empty())
            m_HomeDirectory = ak::HomeFolder();
        // Only the "~" is skipped, so the slash after it joins the parts: "~/a" with home "/h"
        // gives "/h/a".
        return m_HomeDirectory + (path + 1);
    }
    return AppendPathName(FileSystem::GetCurrentDirectory(), path);
}

bool LocalFileSystemPosix::IsAbsolute(const char* path)
{
    return path != nullptr && path[0] == '/';
}

// Works on a copy with trailing slashes removed: "a/b/" gives "a", and "/a" gives an empty parent
// with true. A plain "a" has no slash, so the result is false and parent is left as it was.
bool LocalFileSystemPosix::GetParent(const char* path, std::string& parent)
{
    std::string copy = path != nullptr ? path : "";
    ConvertBackslashesToSlashes(copy);
    while (!copy.empty() && (copy.back() == '/' || copy.back() == '\\'))
        copy.pop_back();
    const size_t slash = copy.rfind('/');
    if (slash == std::string::npos)
        return false;
    parent = copy.substr(0, slash);
    return true;
}

// Returns a pointer into the caller's string, valid only as long as that string. A backslash
// counts as a separator only when the path has no forward slash, and a path ending in a slash
// gives an empty name.
const char* LocalFileSystemPosix::GetFileName(const char* path)
{
    if (path == nullptr)
        return nullptr;
    if (const char* slash = std::strrchr(path, '/'))
        return slash + 1;
    if (const char* backslash = std::strrchr(path, '\\'))
        return backslash + 1;
    return path;
}

bool LocalFileSystemPosix::IsDirectory(FileSystemEntry& entry)
{
    struct stat st;
    return ::stat(entry.Path(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool LocalFileSystemPosix::IsSymbolicLink(FileSystemEntry& entry)
{
    struct stat st;
    // lstat looks at the link itself, whereas IsDirectory follows it, so both methods return true
    // for a link to a folder.
    return ::lstat(entry.Path(), &st) == 0 && S_ISLNK(st.st_mode);
}

FileTime LocalFileSystemPosix::GetModificationTime(FileSystemEntry& entry)
{
    struct stat st;
    if (::stat(entry.Path(), &st) != 0)
        return FileTime();
    return FileTime::FromSeconds((int64_t)st.st_mtime);
}

// A folder counts as locked as soon as one of its listed items is; a path that does not exist is
// not locked.
bool LocalFileSystemPosix::IsLocked(FileSystemEntry& entry)
{
    if (DirectoryExists(entry.Path()))
    {
        std::set<std::string> items;
        ListFolder(entry.Path(), 0, items);
        for (const std::string& item : items)
        {
            if (IsPathLocked(item.c_str()))
                return true;
        }
        return false;
    }
    if (FileExists(entry.Path()))
    {
        FILE* stream = std::fopen(entry.Path(), "rb");
        // A file that cannot be opened for reading is reported as locked.
        if (stream == nullptr)
            return true;
        // Probes by trying to take an exclusive lock without waiting. flock locks belong to the
        // open file and not to the process, so this fresh stream is refused even when the lock is
        // held through another stream of the same program.
        const bool refused = ::flock(::fileno(stream), LOCK_EX | LOCK_NB) != 0;
        // The probe must give its own lock back, or it would block others until the stream closes.
        if (!refused)
            ::flock(::fileno(stream), LOCK_UN);
        std::fclose(stream);
        return refused;
    }
    return false;
}

// Ignores the flags and reports success; the device variant overrides this to apply them.
bool LocalFileSystemPosix::SetFlags(FileSystemEntry&, uint32_t, uint32_t)
{
    return true;
}

bool LocalFileSystemPosix::CreateFile(FileSystemEntry& entry)
{
    if (RefuseTruncated(entry))
        return false;
    // "w" creates a missing file and empties an existing one.
    FILE* stream = std::fopen(entry.Path(), "w");
    if (stream == nullptr)
    {
        entry.SetLastError(FileSystemErrorFromErrno(errno));
        return false;
    }
    std::fclose(stream);
    return true;
}

bool LocalFileSystemPosix::MakeDirectory(FileSystemEntry& entry)
{
    if (RefuseTruncated(entry))
        return false;
    // Makes one level only: the parent must exist, and a folder that is already there counts as a
    // failure.
    if (::mkdir(entry.Path(), 0755) != 0)
    {
        entry.SetLastError(FileSystemErrorFromErrno(errno));
        return false;
    }
    return true;
}

// Removes a file, a link or a folder. A folder with contents goes only when recursive is true,
// because rmdir refuses one that is not empty.
bool LocalFileSystemPosix::Delete(FileSystemEntry& entry, bool recursive)
{
    if (RefuseTruncated(entry))
        return false;
    struct stat st;
    if (::stat(entry.Path(), &st) == 0 && S_ISDIR(st.st_mode))
    {
        struct stat lst;
        // stat above followed the link, so lstat is needed to notice that the entry is one. A link
        // to a folder is then unlinked below, and the folder it points to keeps its contents.
        const bool isLink = ::lstat(entry.Path(), &lst) == 0 && S_ISLNK(lst.st_mode);
        if (!isLink)
        {
            if (recursive)
            {
                FileEntryInfoList items(kMemFile);
                uint32_t counter = 0;
                // Lists one level without filters, since a hidden file left behind would make
                // rmdir fail; deeper levels are handled by the Delete of each item. The list is
                // complete before the first deletion, so the folder does not change while it is
                // being read.
                Enumerate(entry, items, false, &counter, 0);
                for (size_t i = 0; i < items.size(); ++i)
                {
                    // A record whose path was cut cannot be reached; the folder then stays non-empty.
                    if (items[i].isPathTruncated)
                        continue;
                    FileSystemEntry item(items[i].path);
                    // The result is not checked here: an item that stays behind makes the rmdir
                    // below fail, and that reports the error.
                    item.Delete(true);
                }
            }
            if (::rmdir(entry.Path()) != 0)
            {
                entry.SetLastError(FileSystemErrorFromErrno(errno));
                return false;
            }
            return true;
        }
    }
    // Also reached when stat failed, so a link with a missing target can still be removed.
    if (::unlink(entry.Path()) != 0)
    {
        entry.SetLastError(FileSystemErrorFromErrno(errno));
        return false;
    }
    return true;
}

bool LocalFileSystemPosix::ReadSymbolicLink(FileSystemEntry& entry, FileSystemEntry& target)
{
    if (IsSymbolicLink(entry))
    {
        char buffer[1024];
        const ssize_t n = ::readlink(entry.Path(), buffer, sizeof(buffer));
        // readlink adds no terminator and cuts long targets silently. A result of 1024 may
        // therefore be cut and would leave no room for the terminator, so at most 1023 bytes are
        // accepted.
        if (n < 0 || n >= (ssize_t)sizeof(buffer))
            return false;
        buffer[n] = '\0';
        target.Set(buffer);
        return true;
    }
    // An entry that is not a link resolves to itself; the comparison avoids setting an entry from
    // its own path.
    if (&target != &entry)
        target.Set(entry.Path());
    return true;
}

// Takes or releases an flock on the entry's stream without ever waiting. The stream must stay open
// for as long as the lock is held.
bool LocalFileSystemPosix::Lock(FileSystemEntry& entry, int32_t operation)
{
    if (operation == kFileLockUnlock)
    {
        FILE* stream = StreamOf(entry);
        // Unlocking also closes the stream, so the entry cannot be read or written afterwards
        // without a new Open.
        if (stream != nullptr && ::flock(::fileno(stream), LOCK_UN) == 0)
            return Close(entry);
        return false;
    }
    // Opening for read and write creates the file when it is missing, so a lock file need not
    // exist beforehand.
    if (StreamOf(entry) == nullptr && !Open(entry, kFileOpenReadWrite, 0))
        return false;
    // The operation goes to flock as it is, so its values must be those of flock. LOCK_NB turns a
    // lock held elsewhere into an immediate false.
    if (::flock(::fileno(StreamOf(entry)), operation | LOCK_NB) == 0)
        return true;
    // Runs also for a stream that was open before this call: a refused lock leaves the entry
    // closed.
    Close(entry);
    return false;
}

bool LocalFileSystemPosix::Copy(FileSystemEntry& from, FileSystemEntry& to)
{
    // Only the destination is checked, since the source is merely read.
    if (RefuseTruncated(to))
        return false;
    return CopyFileThroughAccessors(from, to);
}

bool LocalFileSystemPosix::Move(FileSystemEntry& from, FileSystemEntry& to)
{
    if (RefuseTruncated(from) || RefuseTruncated(to))
        return false;
    // rename does not know "~", so both paths are expanded first.
    const std::string source = MakeAbsolute(from.Path());
    const std::string destination = MakeAbsolute(to.Path());
    // An existing destination file is replaced in one step. Across file systems rename fails with
    // EXDEV, which becomes kFileSystemErrorDifferentFileSystems, so a caller can choose to copy
    // instead.
    const int result = ::rename(source.c_str(), destination.c_str());
    // errno means nothing after a success, so 0 is passed then. The outcome of the rename is
    // stored in the source entry only.
    from.SetLastError(FileSystemErrorFromErrno(result == 0 ? 0 : errno));
    return result == 0;
}

bool LocalFileSystemPosix::Enumerate(FileSystemEntry& entry, FileEntryInfoList& list, bool recursive,
                                     uint32_t* counter, uint32_t flags)
{
    return EnumerateFolder(entry.Path(), list, recursive, counter, flags);
}

// Appends records depth first: a folder's record comes before those of its contents. If a folder
// cannot be opened, the whole walk ends with false, and the records gathered so far stay in the
// list.
bool LocalFileSystemPosix::EnumerateFolder(const std::string& path, FileEntryInfoList& list, bool recursive,
                                           uint32_t* counter, uint32_t flags)
{
    DIR* directory = ::opendir(path.c_str());
    if (directory == nullptr)
        return false;
    std::string base = path;
    if (base.empty() || base.back() != '/')
        base += '/';
    while (struct dirent* item = ::readdir(directory))
    {
        const char* name = item->d_name;
        // Following "." or ".." would make the recursion go round in circles.
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        const std::string fullPath = base + name;
        // The record is built in place because the filter needs the type that FillInfo finds; a
        // dropped one is popped again. The reference must not be used after the recursive call,
        // which can grow the list and move its records.
        FileEntryInfo& info = list.emplace_back();
        FillInfo(info, fullPath, name);
        if (IsFilteredByEnumerateFlags(name, info.isDirectory, info.isHidden, flags))
        {
            list.pop_back();
            // Skipping here also skips the recursion, so nothing below a dropped folder is listed.
            continue;
        }
        // Recursion follows the full path; a folder whose path no longer fits a record is not entered.
        if (recursive && info.isDirectory && !info.isPathTruncated)
        {
            if (!EnumerateFolder(fullPath, list, recursive, counter, flags))
            {
                ::closedir(directory);
                return false;
            }
        }
    }
    ::closedir(directory);
    return true;
}

bool LocalFileSystemPosix::Exists(FileSystemEntry& entry)
{
    // access follows links, so a link whose target is gone does not exist by this test.
    return ::access(entry.Path(), F_OK) == 0;
}

// Folders

namespace
{
char s_PosixApplicationPath[kFilePathBufferSize] = "";
}

std::string LocalFileSystemPosix::GetApplicationPath()
{
    return s_PosixApplicationPath;
}

std::string LocalFileSystemPosix::GetApplicationFolder()
{
    return DeleteLastPathNameComponent(GetApplicationPath());
}

std::string LocalFileSystemPosix::GetDataFolder()
{
    // Goes through the virtual GetApplicationFolder, so on the device variant this becomes "Data"
    // inside the bundle, and GetManagedFolder follows along.
    return AppendPathName(GetApplicationFolder(), "Data");
}

std::string LocalFileSystemPosix::GetManagedFolder()
{
    return AppendPathName(GetDataFolder(), "Managed");
}

std::string LocalFileSystemPosix::GetCachesFolder()
{
    const std::string userData = GetUserDataFolder();
    // Without a user data folder nothing is created on disk.
    if (userData.empty())
        return AppendPathName(userData, "Caches");
    const std::string caches = AppendPathName(userData, "Caches");
    CreateDirectory(caches.c_str());
    return caches;
}

std::string LocalFileSystemPosix::GetUserDataFolder()
{
    return GetUserConfigFolder();
}

std::string LocalFileSystemPosix::GetUserConfigFolder()
{
    const std::string folder = GetUserConfigFolderPath();
    if (folder.empty())
        return folder;
    if (!DirectoryExists(folder.c_str()))
    {
        LogConsolePrintf("Creating user config folder: %s\n", folder.c_str());
        // The parents are made first, because mkdir creates only the last level. That level gets
        // mode 0700, so other users cannot enter it.
        CreateDirectoryRecursive(DeleteLastPathNameComponent(folder));
        ::mkdir(folder.c_str(), 0700);
    }
    return folder;
}

// The local handler keeps no error text: reasons stay in the entries' last errors.
std::string LocalFileSystemPosix::GetLastErrorText()
{
    return std::string();
}

// The device variant

bool LocalFileSystemiPhone::SetFlags(FileSystemEntry& entry, uint32_t mask, uint32_t flags)
{
    return ApplyPlatformFileFlags(entry.Path(), mask, flags);
}

std::string LocalFileSystemiPhone::GetApplicationPath()
{
    return GetMainBundlePath();
}

std::string LocalFileSystemiPhone::GetApplicationFolder()
{
    // On this platform the application is itself a folder, the bundle, so the base class's step of
    // removing the last path component must not happen.
    return GetApplicationPath();
}

std::string LocalFileSystemiPhone::GetCachesFolder()
{
    return GetCachesDirectory();
}
