/*
 * Gives managed code its file, path and folder operations on top of POSIX calls. Public functions
 * turn a managed string into a UTF-8 path with forward slashes, then hand it to helpers that work
 * on std::string; failed system calls end in RaiseIoError, which picks an exception class from
 * errno. Saving comes in two kinds: a plain write into the target, and a durable one that writes a
 * temporary, flushes it, renames it onto the target and flushes the folder, in that order. The
 * path functions work on text alone, apart from those that ask for the current folder or the
 * environment. A FileStream owns its descriptor from OpenRead until Close.
 */
#include "platform/runtime/lib/Files.h"

#include "platform/runtime/lib/src/LibInternal.h"

#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Encoding.h"
#include "platform/runtime/lib/Text.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <mutex>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace rt
{

namespace
{
// Converts and checks a path before any system call sees it. `param` is the name put into the
// argument exceptions, so callers with several paths pass the name of the one at hand. Backslashes
// become slashes: "a\b" reaches the file "a/b".
std::string NativePath(String* path, const char* param = "path")
{
    if (!path)
        RaiseArgumentNullException(param);
    if (path->m_length == 0 || StringIsNullOrWhiteSpace(path))
        RaiseArgumentException(param, "The path is empty.");
    std::string p = StringToUtf8(path);
    // System calls take the path through c_str(), which ends at the first NUL, so "a\0b" would
    // silently act on "a". Such a path is refused here instead.
    if (p.find('\0') != std::string::npos)
        RaiseArgumentException(param, "Illegal characters in path.");
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
}

// Maps an errno value to an exception and does not return, so callers need no code after it. The
// value is passed in rather than read here because cleanup such as close() may overwrite errno
// first.
[[noreturn]] void RaiseIoError(int error, const std::string& path)
{
    switch (error)
    {
    case ENOENT:
    {
        // A missing parent directory is reported as such.
        const size_t slash = path.find_last_of('/');
        struct stat st;
        // For "a/b.txt" the parent "a" is looked up. The test on `slash` leaves out a bare name,
        // which has no folder part, and "/name", whose parent is the root.
        if (slash != std::string::npos && slash > 0 && stat(path.substr(0, slash).c_str(), &st) != 0)
            detail::RaiseLibException("System.IO", "DirectoryNotFoundException",
                                      "Could not find a part of the path \"%s\".", path.c_str());
        detail::RaiseLibException("System.IO", "FileNotFoundException", "Could not find file \"%s\"",
                                  path.c_str());
    }
    case ENOTDIR:
        detail::RaiseLibException("System.IO", "DirectoryNotFoundException",
                                  "Could not find a part of the path \"%s\".", path.c_str());
    // Missing permission and a read-only file system surface as the same exception class.
    case EACCES:
    case EPERM:
    case EROFS:
        detail::RaiseLibException("System", "UnauthorizedAccessException",
                                  "Access to the path \"%s\" is denied.", path.c_str());
    default:
        detail::RaiseLibException("System.IO", "IOException", "%s: \"%s\"", std::strerror(error),
                                  path.c_str());
    }
}

// Reads until read() answers 0 instead of trusting a size, so it also serves pipes and special
// files that report no length. An empty file gives an empty string.
std::string ReadFile(const std::string& path)
{
    struct stat st;
    // Opening a folder with O_RDONLY succeeds and only the later read fails, so the folder is
    // recognised up front and reported as denied access.
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        detail::RaiseLibException("System", "UnauthorizedAccessException",
                                  "Access to the path \"%s\" is denied.", path.c_str());
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        RaiseIoError(errno, path);
    std::string data;
    char buf[65536];
    for (;;)
    {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        // A signal arrived before any byte was moved; nothing is lost, so the same read is tried
        // again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            // close() may change errno, so the code of the failed read is kept first.
            const int e = errno;
            ::close(fd);
            RaiseIoError(e, path);
        }
        if (n == 0)
            break;
        data.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return data;
}

// Writes into the target itself, creating it with mode 0644 less the umask. The old contents go as
// soon as it is opened without `append`; a caller that needs them to survive a failed write uses
// WriteDurable. With size 0 the file is still created or emptied.
void WriteFile(const std::string& path, const void* data, size_t size, bool append)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), 0644);
    if (fd < 0)
        RaiseIoError(errno, path);
    const char* p = static_cast<const char*>(data);
    while (size > 0)
    {
        // write() may take fewer bytes than offered. With 10000 bytes left and n = 4096, the next
        // round starts 4096 bytes further on with 5904 left.
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            const int e = errno;
            ::close(fd);
            RaiseIoError(e, path);
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    // Some file systems report a delayed write error only at close, so the result counts here,
    // unlike after reading.
    if (::close(fd) != 0)
        RaiseIoError(errno, path);
}

// stat() follows symbolic links, so a link to a file counts as a file. Any failure of stat, a
// missing permission included, answers false.
bool IsRegularFile(const std::string& p)
{
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
bool IsDirectory(const std::string& p)
{
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The source is held in memory as a whole before the target is opened, so an unreadable source
// leaves the target untouched. Only contents are carried over, not the mode or times.
void CopyFile(const std::string& from, const std::string& to)
{
    const std::string data = ReadFile(from);
    WriteFile(to, data.data(), data.size(), false);
}

// fsync() works on the file behind the descriptor, so data written earlier through another
// descriptor, since closed, is flushed too.
void SyncFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        RaiseIoError(errno, path);
    if (::fsync(fd) != 0)
    {
        const int e = errno;
        ::close(fd);
        RaiseIoError(e, path);
    }
    ::close(fd);
}

// Flushes the entries of the folder holding `path` (a rename is durable only then).
void SyncParentFolder(const std::string& path)
{
    const size_t slash = path.rfind('/');
    // "name" gives ".", "/name" gives "/" and "a/b/c" gives "a/b".
    const std::string folder = slash == std::string::npos ? std::string(".") : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        RaiseIoError(errno, folder);
    const int rc = ::fsync(fd);
    // Saved ahead of close(), which may overwrite it; the value means something only when rc is
    // not 0.
    const int e = errno;
    ::close(fd);
    // Some file systems refuse fsync on a folder; the rename itself has happened.
    if (rc != 0 && e != EINVAL && e != EBADF)
        RaiseIoError(e, folder);
}

// Creates a temporary of its own beside `path`, "<path>.tmp." and six random letters or digits,
// exclusively, so that two writers of one path never share one. Answers the descriptor and sets
// `temporary`; raises when none can be made.
int CreateOwnTemporary(const std::string& path, std::string& temporary)
{
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::mutex mutex;
    // Seeded once, on first use, and shared by all callers. The engine changes its state with each
    // number drawn, hence the lock around the loop below.
    static std::mt19937_64 engine{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        temporary = path + ".tmp.";
        {
            std::lock_guard<std::mutex> lock(mutex);
            // sizeof counts the terminating NUL of the literal, so one is taken off; otherwise a
            // NUL could land in the name.
            for (int i = 0; i < 6; ++i)
                temporary += kLetters[engine() % (sizeof kLetters - 1)];
        }
        // O_EXCL makes the test for a free name and its creation one step: if another writer took
        // the name, open fails with EEXIST and the next attempt draws new letters.
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0)
            return fd;
        // Any other error, such as a missing folder, would come back with each new name, so it is
        // raised at once. The message names the real target, not the temporary.
        if (errno != EEXIST)
            RaiseIoError(errno, path);
    }
    RaiseIoError(EEXIST, path);
}

// The durable save of `size` bytes onto `to` through a temporary of its own: written, flushed, the old
// file kept under *backup (when given and there is one), renamed onto `to`, the folder flushed. The
// temporary never outlives a failed save.
void WriteDurable(const std::string& to, const void* data, size_t size, const std::string* backup)
{
    std::string temporary;
    const int fd = CreateOwnTemporary(to, temporary);
    // Shared exit for failures after the temporary exists. `error` is a copy, so unlink() cannot
    // disturb the code that gets reported. The descriptor must already be closed by then.
    auto fail = [&](int error, const std::string& what)
    {
        ::unlink(temporary.c_str());
        RaiseIoError(error, what);
    };
    const char* p = static_cast<const char*>(data);
    while (size > 0)
    {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            const int e = errno;
            ::close(fd);
            fail(e, to);
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    // The data has to be on disk before the rename. In the other order a crash could leave `to`
    // naming a file whose contents never arrived.
    if (::fsync(fd) != 0)
    {
        const int e = errno;
        ::close(fd);
        fail(e, to);
    }
    if (::close(fd) != 0)
        fail(errno, to);
    // A first save has no old file to keep, so this step is skipped and a backup from earlier
    // stays as it is.
    if (backup && IsRegularFile(to))
    {
        // link() refuses a name that exists, so the previous backup is removed first; ENOENT just
        // means there was none.
        if (::unlink(backup->c_str()) != 0 && errno != ENOENT)
            fail(errno, *backup);
        // The link gives the old file a second name without copying it. The later rename repoints
        // `to` alone, so the backup goes on naming the old contents while `to` exists throughout.
        if (::link(to.c_str(), backup->c_str()) != 0)
        {
            // Without link support the backup is a real copy, flushed before the rename takes the
            // old file away. These helpers raise on their own instead of going through `fail`, so
            // the temporary is removed here before the exception travels on.
            try
            {
                CopyFile(to, *backup);
                SyncFile(*backup);
            }
            catch (...)
            {
                ::unlink(temporary.c_str());
                throw;
            }
        }
    }
    // rename() swaps the name in one step: a reader opening `to` gets either the whole old file or
    // the whole new one. It needs both names on one file system, which is why the temporary sits
    // beside the target.
    if (::rename(temporary.c_str(), to.c_str()) != 0)
        fail(errno, to);
    // An exception from here comes after the new file has taken its place, so the caller cannot
    // conclude that the old contents are still there.
    SyncParentFolder(to);
}

// The same slash conversion as NativePath but without its argument checks, for the Exists
// functions, which answer false where others raise.
std::string SlashView(String* s)
{
    std::string p = StringToUtf8(s);
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
}
} // namespace

// --- File -----------------------------------------------------------------------------------

namespace File
{
bool Exists(String* path)
{
    if (!path || path->m_length == 0)
        return false;
    return IsRegularFile(SlashView(path));
}
// The descriptor passes to the returned stream, which holds it until Close.
FileStream* OpenRead(String* path)
{
    const std::string p = NativePath(path);
    struct stat st;
    if (stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        detail::RaiseLibException("System", "UnauthorizedAccessException",
                                  "Access to the path \"%s\" is denied.", p.c_str());
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        RaiseIoError(errno, p);
    FileStream* stream = New<FileStream>();
    stream->m_fd = fd;
    // The length is asked of the open descriptor, not of the name, so it belongs to the file being
    // read even if the path was replaced in between. It is a snapshot from the time of opening, or
    // 0 when fstat fails.
    stream->m_length = fstat(fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
    return stream;
}

Array<uint8_t>* ReadAllBytes(String* path)
{
    // A regular file is read straight into an array of its size; anything else (or a file that
    // changes size while it is read) goes through the growing read.
    const std::string p = NativePath(path);
    struct stat st;
    // Size 0 goes through the growing read as well, because files such as those under /proc report
    // 0 and still have contents. Sizes above INT32_MAX do not fit an array length.
    if (stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 || st.st_size > INT32_MAX)
    {
        const std::string data = ReadFile(p);
        return ByteArray(data.data(), data.size());
    }
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        RaiseIoError(errno, p);
    const size_t expected = static_cast<size_t>(st.st_size);
    Array<uint8_t>* bytes = NewArray<uint8_t>(static_cast<int32_t>(expected));
    size_t got = 0;
    bool grew = false;
    for (;;)
    {
        uint8_t probe;
        // Once the array is full, a one-byte read into `probe` tells the end of the file from
        // growth. For a 5-byte file the first read fills the array; the next answers 0 if the size
        // held, or 1 if bytes were added.
        uint8_t* at = got < expected ? bytes->Data() + got : &probe;
        const ssize_t n = ::read(fd, at, got < expected ? expected - got : 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            const int e = errno;
            ::close(fd);
            RaiseIoError(e, p);
        }
        if (n == 0)
            break;
        if (got >= expected)
        {
            grew = true;
            break;
        }
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    // The array cannot grow, so what was read is dropped and the file is read afresh.
    if (grew)
    {
        const std::string data = ReadFile(p);
        return ByteArray(data.data(), data.size());
    }
    // A file that shrank ends early, and only the `got` bytes that arrived are returned, not the
    // untouched tail of the array.
    return got == expected ? bytes : ByteArray(bytes->Data(), got);
}
void WriteAllBytes(String* path, Array<uint8_t>* bytes)
{
    const std::string p = NativePath(path);
    if (!bytes)
        RaiseArgumentNullException("bytes");
    WriteFile(p, bytes->Data(), static_cast<size_t>(bytes->Length()), false);
}
String* ReadAllText(String* path, Encoding* encoding)
{
    // Decoding starts only when the whole file is joined, so a multi-byte character that straddles
    // two reads stays in one piece.
    const std::string data = ReadFile(NativePath(path));
    return DecodeWithBomDetection(reinterpret_cast<const uint8_t*>(data.data()), data.size(), encoding);
}
void WriteAllText(String* path, String* contents, Encoding* encoding)
{
    const std::string p = NativePath(path);
    Encoding* e = encoding ? encoding : Encoding::get_UTF8NoBom();
    // The preamble of the encoding goes ahead of the text; an empty one adds nothing, as in the
    // default without a byte order mark.
    Array<uint8_t>* preamble = e->GetPreamble();
    std::string data(reinterpret_cast<const char*>(preamble->Data()),
                     static_cast<size_t>(preamble->Length()));
    data += e->EncodeToBytes(StringView(contents));
    WriteFile(p, data.data(), data.size(), false);
}
// Writes no preamble, since it would land in the middle of a file that already has contents. A
// missing file is created.
void AppendAllText(String* path, String* contents)
{
    const std::string p = NativePath(path);
    const std::string data = Encoding::get_UTF8NoBom()->EncodeToBytes(StringView(contents));
    WriteFile(p, data.data(), data.size(), true);
}
// Splits at "\n", "\r" and "\r\n". "a\n\nb" gives "a", "" and "b", while "a\r\nb\n" gives just "a"
// and "b": a line end at the very end opens no further line. Empty text gives an empty array.
Array<String*>* ReadAllLines(String* path)
{
    String* text = ReadAllText(path);
    const auto v = StringView(text);
    std::vector<std::pair<size_t, size_t>> lines; // ranges: native memory holds no managed references
    size_t start = 0;
    for (size_t i = 0; i < v.size(); ++i)
    {
        if (v[i] != u'\n' && v[i] != u'\r')
            continue;
        lines.emplace_back(start, i - start);
        // Steps over the "\n" of a pair, which would otherwise count as an empty line of its own.
        if (v[i] == u'\r' && i + 1 < v.size() && v[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < v.size())
        lines.emplace_back(start, v.size() - start);
    auto* a = NewArray<String*>(static_cast<int32_t>(lines.size()));
    for (size_t i = 0; i < lines.size(); ++i)
        a->Data()[i] = StringFromUtf16(v.substr(lines[i].first, lines[i].second));
    return a;
}
void Delete(String* path)
{
    const std::string p = NativePath(path);
    // Systems differ in the error unlink() gives for a folder, so the case is settled before the
    // call.
    if (IsDirectory(p))
        detail::RaiseLibException("System", "UnauthorizedAccessException",
                                  "Access to the path \"%s\" is denied.", p.c_str());
    if (::unlink(p.c_str()) == 0)
        return;
    if (errno != ENOENT)
        RaiseIoError(errno, p);
    const size_t slash = p.find_last_of('/');
    // Deleting a file that is not there succeeds quietly, but a missing folder is an error: "d/x"
    // without "d" raises. RaiseIoError looks at the parent again and so picks the folder
    // exception.
    if (slash != std::string::npos && slash > 0 && !IsDirectory(p.substr(0, slash)))
        RaiseIoError(ENOENT, p);
}
void Copy(String* source, String* destination, bool overwrite)
{
    const std::string from = NativePath(source, "sourceFileName"),
                      to = NativePath(destination, "destFileName");
    if (!IsRegularFile(from))
        RaiseIoError(ENOENT, from);
    if (!overwrite && (IsRegularFile(to) || IsDirectory(to)))
        detail::RaiseLibException("System.IO", "IOException", "The file \"%s\" already exists.", to.c_str());
    CopyFile(from, to);
}
void Move(String* source, String* destination)
{
    const std::string from = NativePath(source, "sourceFileName"),
                      to = NativePath(destination, "destFileName");
    if (!IsRegularFile(from))
        RaiseIoError(ENOENT, from);
    struct stat st;
    // lstat() looks at the entry itself, so even a link that leads nowhere counts as taken.
    // rename() alone would replace an existing file without a word.
    if (lstat(to.c_str(), &st) == 0)
        detail::RaiseLibException("System.IO", "IOException",
                                  "Cannot create \"%s\" because a file or directory with "
                                  "the same name already exists.",
                                  to.c_str());
    if (::rename(from.c_str(), to.c_str()) != 0)
    {
        // rename() cannot cross file systems. The contents are then copied, and the source is
        // removed only after the copy has succeeded, so a failed copy leaves it in place.
        if (errno != EXDEV)
            RaiseIoError(errno, to);
        CopyFile(from, to);
        ::unlink(from.c_str());
    }
}
void Replace(String* source, String* destination, String* backup)
{
    const std::string from = NativePath(source, "sourceFileName"),
                      to = NativePath(destination, "destinationFileName");
    if (!IsRegularFile(from))
        RaiseIoError(ENOENT, from);
    // The destination must exist here; ReplaceDurable accepts a missing one.
    if (!IsRegularFile(to))
        RaiseIoError(ENOENT, to);
    if (backup)
    {
        // The backup is a second name of the old file (a copy where links are not possible);
        // the destination itself changes only by the final rename.
        const std::string b = NativePath(backup, "destinationBackupFileName");
        if (::unlink(b.c_str()) != 0 && errno != ENOENT)
            RaiseIoError(errno, b);
        if (::link(to.c_str(), b.c_str()) != 0)
            CopyFile(to, b);
    }
    if (::rename(from.c_str(), to.c_str()) != 0)
        RaiseIoError(errno, to);
}
// Like Replace, but flushed at each stage: the source before it is renamed, a copied backup before
// the old file loses its name, and the folder at the end. Without an existing destination it is a
// plain durable rename and no backup is made.
void ReplaceDurable(String* source, String* destination, String* backup)
{
    const std::string from = NativePath(source, "sourceFileName"),
                      to = NativePath(destination, "destinationFileName");
    if (!IsRegularFile(from))
        RaiseIoError(ENOENT, from);
    SyncFile(from);
    if (backup && IsRegularFile(to))
    {
        const std::string b = NativePath(backup, "destinationBackupFileName");
        if (::unlink(b.c_str()) != 0 && errno != ENOENT)
            RaiseIoError(errno, b);
        if (::link(to.c_str(), b.c_str()) != 0)
        {
            CopyFile(to, b);
            SyncFile(b);
        }
    }
    if (::rename(from.c_str(), to.c_str()) != 0)
        RaiseIoError(errno, to);
    SyncParentFolder(to);
}
void WriteAllBytesDurable(String* path, Array<uint8_t>* bytes, String* backup)
{
    const std::string to = NativePath(path);
    if (!bytes)
        RaiseArgumentNullException("bytes");
    // A bad backup path raises here, before any file is touched. `b` has to outlive the call
    // below, which receives its address; a null pointer there means no backup.
    const std::string b = backup ? NativePath(backup, "backup") : std::string();
    WriteDurable(to, bytes->Data(), static_cast<size_t>(bytes->Length()), backup ? &b : nullptr);
}
// Replaces an existing destination without asking and keeps no backup.
void CopyDurable(String* source, String* destination)
{
    const std::string from = NativePath(source, "sourceFileName"), to = NativePath(destination, "destFileName");
    if (!IsRegularFile(from))
        RaiseIoError(ENOENT, from);
    const std::string data = ReadFile(from);
    WriteDurable(to, data.data(), data.size(), nullptr);
}
// Unlike Move, this replaces an existing destination and has no copying fallback: a target on
// another file system raises an IOException.
void MoveDurable(String* source, String* destination)
{
    const std::string from = NativePath(source, "sourceFileName"), to = NativePath(destination, "destFileName");
    if (!IsRegularFile(from))
        RaiseIoError(ENOENT, from);
    if (::rename(from.c_str(), to.c_str()) != 0)
        RaiseIoError(errno, to);
    SyncParentFolder(to);
}
// Links are followed. Whatever keeps stat from finding a regular file, a folder included, is
// reported as not found.
int64_t GetLength(String* path)
{
    const std::string p = NativePath(path);
    struct stat st;
    if (stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        RaiseIoError(ENOENT, p);
    return static_cast<int64_t>(st.st_size);
}
} // namespace File

// --- Path -----------------------------------------------------------------------------------

namespace Path
{
// Both separators are recognised in place, so these functions need no conversion and hand back the
// caller's own slashes unchanged.
static bool IsSep(char16_t c)
{
    return c == u'/' || c == u'\\';
}
static std::u16string_view V(String* s)
{
    return StringView(s);
}
// "/a", "\a" and "C:a" are rooted; for the last form a colon in second place is enough, whatever
// the first character is.
bool IsPathRooted(String* path)
{
    const auto v = V(path);
    return !v.empty() && (IsSep(v[0]) || (v.size() >= 2 && v[1] == u':'));
}
// Joins with exactly the separator that is missing: "a/" and "b" give "a/b", "C:" and "b" give
// "C:b". A rooted second path wins outright, so "a" and "/b" give "/b". When one side contributes
// nothing, the other string object itself is returned, not a copy.
String* Combine(String* a, String* b)
{
    if (!a)
        RaiseArgumentNullException("path1");
    if (!b)
        RaiseArgumentNullException("path2");
    if (b->m_length == 0)
        return a;
    if (a->m_length == 0 || IsPathRooted(b))
        return b;
    std::u16string out(V(a));
    if (!IsSep(out.back()) && out.back() != u':')
        out.push_back(DirectorySeparatorChar);
    out.append(V(b));
    return StringFromUtf16(out);
}
String* Combine(String* a, String* b, String* c)
{
    return Combine(Combine(a, b), c);
}
// Index of the first character after the last separator: 2 for "a/b.txt", 0 without a separator,
// and the full length for "a/", whose name is thus empty. The loop tests before it decrements, so
// the unsigned index does not wrap.
static size_t NameStart(std::u16string_view v)
{
    for (size_t i = v.size(); i-- > 0;)
        if (IsSep(v[i]))
            return i + 1;
    return 0;
}
String* GetFileName(String* path)
{
    if (!path)
        return nullptr;
    const auto v = V(path);
    return StringFromUtf16(v.substr(NameStart(v)));
}
String* GetExtension(String* path)
{
    if (!path)
        return nullptr;
    const auto v = V(path);
    const size_t start = NameStart(v);
    const size_t dot = v.find_last_of(u'.');
    // A dot before `start` belongs to a folder: "a.b/c" has no extension, and neither has "x.".
    // "x.tar.gz" gives ".gz", dot included.
    if (dot == std::u16string_view::npos || dot < start || dot + 1 == v.size())
        return StringEmpty();
    return StringFromUtf16(v.substr(dot));
}
// Cuts at the last dot of the name alone: "a.b/x.tar.gz" gives "x.tar", and ".profile" gives an
// empty string.
String* GetFileNameWithoutExtension(String* path)
{
    if (!path)
        return nullptr;
    const auto v = V(path);
    const auto name = v.substr(NameStart(v));
    const size_t dot = name.find_last_of(u'.');
    return StringFromUtf16(dot == std::u16string_view::npos ? name : name.substr(0, dot));
}
// "a/b.txt" gives "a", "a/b/" gives "a/b", "/x" gives "/" and a bare "x" gives an empty string.
// Null means the path is the root itself or was null.
String* GetDirectoryName(String* path)
{
    if (!path)
        return nullptr;
    const auto v = V(path);
    if (v.empty())
        RaiseArgumentException("path", "The path is not of a legal form.");
    size_t start = NameStart(v);
    if (start == 0)
        return StringEmpty();
    if (start == 1 && IsSep(v[0]) && v.size() == 1)
        return nullptr; // the root itself
    size_t end = start - 1;
    // Drops a run of separators as a whole: for "a//b" `end` goes from 2 to 1, which leaves "a".
    while (end > 0 && IsSep(v[end - 1]))
        --end;
    // Nothing but separators stood before the name, so one of them is returned as the root.
    if (end == 0)
        return StringFromUtf16(v.substr(0, 1));
    return StringFromUtf16(v.substr(0, end));
}
// "x.txt" becomes "x.md" with "md" as well as ".md", "x" with a null extension and "x." with an
// empty one. In "a.b/c" the dot belongs to the folder, so the extension is appended.
String* ChangeExtension(String* path, String* extension)
{
    if (!path)
        return nullptr;
    const auto v = V(path);
    const size_t start = NameStart(v);
    size_t dot = v.find_last_of(u'.');
    std::u16string out(dot == std::u16string_view::npos || dot < start ? v : v.substr(0, dot));
    if (extension)
    {
        const auto e = V(extension);
        if (e.empty() || e[0] != u'.')
            out.push_back(u'.');
        out.append(e);
    }
    return StringFromUtf16(out);
}
bool HasExtension(String* path)
{
    return path && GetExtension(path)->m_length > 0;
}
// Works on the text, so the path need not exist and links are not resolved; only a relative path
// needs the current folder. "/a/./b/../c" gives "/a/c".
String* GetFullPath(String* path)
{
    std::string p = NativePath(path);
    if (p[0] != '/')
    {
        char cwd[4096];
        if (!getcwd(cwd, sizeof cwd))
            RaiseIoError(errno, p);
        p = std::string(cwd) + "/" + p;
    }
    // Resolve "." and ".." textually.
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= p.size())
    {
        size_t j = p.find('/', i);
        if (j == std::string::npos)
            j = p.size();
        const std::string part = p.substr(i, j - i);
        if (part == "..")
        {
            // ".." at the root stays at the root: "/../a" gives "/a".
            if (!parts.empty())
                parts.pop_back();
        }
        else if (!part.empty() && part != ".")
            parts.push_back(part);
        i = j + 1;
    }
    std::string out;
    for (const std::string& part : parts)
        out += "/" + part;
    // A trailing slash of the input is kept, and a path whose parts all cancelled out becomes "/".
    if (out.empty() || (p.size() > 1 && p.back() == '/'))
        out += "/";
    return StringNew(out.c_str());
}
String* GetTempPath()
{
    const char* t = std::getenv("TMPDIR");
    // An unset and an empty TMPDIR are treated alike. The result ends in a slash, so a name can be
    // appended directly.
    std::string p = t && *t ? t : "/tmp";
    if (p.back() != '/')
        p.push_back('/');
    return StringNew(p.c_str());
}
Array<char16_t>* GetInvalidFileNameChars()
{
    // The explicit length keeps the NUL in the view; measured from the literal alone, it would end
    // before its first character.
    return CharArray(std::u16string_view(u"\0/", 2));
}
Array<char16_t>* GetInvalidPathChars()
{
    return CharArray(std::u16string_view(u"\0", 1));
}
} // namespace Path

// --- Directory -----------------------------------------------------------------------------

namespace Directory
{
bool Exists(String* path)
{
    if (!path || path->m_length == 0)
        return false;
    return IsDirectory(SlashView(path));
}
// Creates each level in turn: "a/b/c" makes "a", "a/b" and "a/b/c". Counting from 1 keeps a
// leading slash from yielding an empty part.
void CreateDirectory(String* path)
{
    const std::string p = NativePath(path);
    for (size_t i = 1; i <= p.size(); ++i)
    {
        if (i != p.size() && p[i] != '/')
            continue;
        const std::string part = p.substr(0, i);
        // EEXIST is expected for levels that are already there, or that another process made in
        // the meantime.
        if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
            RaiseIoError(errno, part);
    }
    // EEXIST also comes back when a regular file bears the name, so only this last look proves
    // that a folder is there.
    if (!IsDirectory(p))
        detail::RaiseLibException("System.IO", "IOException", "The file \"%s\" already exists.", p.c_str());
}
static void RemoveTree(const std::string& p)
{
    DIR* d = ::opendir(p.c_str());
    if (!d)
        RaiseIoError(errno, p);
    // Names are gathered and the folder closed before anything is removed. Deleting while
    // readdir() runs makes its results unspecified, and the recursion would hold one descriptor
    // open per level.
    std::vector<std::string> names;
    while (dirent* e = ::readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.push_back(e->d_name);
    ::closedir(d);
    for (const std::string& n : names)
    {
        const std::string child = p + "/" + n;
        struct stat st;
        // lstat() sees a link as a link, so a link to a folder is unlinked and the folder it
        // points at keeps its contents.
        if (lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            RemoveTree(child);
        else if (::unlink(child.c_str()) != 0)
            RaiseIoError(errno, child);
    }
    if (::rmdir(p.c_str()) != 0)
        RaiseIoError(errno, p);
}
void Delete(String* path, bool recursive)
{
    const std::string p = NativePath(path);
    if (!IsDirectory(p))
        detail::RaiseLibException("System.IO", "DirectoryNotFoundException",
                                  "Could not find a part of the path \"%s\".", p.c_str());
    if (recursive)
        RemoveTree(p);
    else if (::rmdir(p.c_str()) != 0)
    {
        // POSIX allows either code for a folder that still has entries.
        if (errno == ENOTEMPTY || errno == EEXIST)
            detail::RaiseLibException("System.IO", "IOException", "The directory is not empty: \"%s\"",
                                      p.c_str());
        RaiseIoError(errno, p);
    }
}
static Array<String*>* List(String* path, String* pattern, bool directories)
{
    const std::string p = NativePath(path);
    const std::string pat = pattern ? StringToUtf8(pattern) : std::string("*");
    DIR* d = ::opendir(p.c_str());
    if (!d)
    {
        if (errno == ENOENT || errno == ENOTDIR)
            detail::RaiseLibException("System.IO", "DirectoryNotFoundException",
                                      "Could not find a part of the path \"%s\".", p.c_str());
        RaiseIoError(errno, p);
    }
    std::vector<std::string> names;
    while (dirent* e = ::readdir(d))
    {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        const std::string child = p + "/" + e->d_name;
        // The type test follows links, while the pattern is matched against the bare name.
        // fnmatch() without flags tells upper from lower case and lets "*" match names with a
        // leading dot.
        if ((directories ? IsDirectory(child) : IsRegularFile(child)) &&
            fnmatch(pat.c_str(), e->d_name, 0) == 0)
            names.push_back(e->d_name);
    }
    ::closedir(d);
    // readdir() gives no particular order; sorting by bytes makes the result repeatable.
    std::sort(names.begin(), names.end());
    auto* a = NewArray<String*>(static_cast<int32_t>(names.size()));
    // Built on `path` as the caller wrote it, not on the converted `p`, so the caller's separators
    // come back unchanged.
    for (size_t i = 0; i < names.size(); ++i)
        a->Data()[i] = Path::Combine(path, StringNew(names[i].c_str()));
    return a;
}
Array<String*>* GetFiles(String* path, String* searchPattern)
{
    return List(path, searchPattern, false);
}
Array<String*>* GetDirectories(String* path, String* searchPattern)
{
    return List(path, searchPattern, true);
}
void Move(String* source, String* destination)
{
    const std::string from = NativePath(source, "sourceDirName"), to = NativePath(destination, "destDirName");
    struct stat st;
    if (lstat(from.c_str(), &st) != 0)
        detail::RaiseLibException("System.IO", "DirectoryNotFoundException",
                                  "Could not find a part of the path \"%s\".", from.c_str());
    // rename() would silently replace an empty folder, so a taken name is refused first.
    if (lstat(to.c_str(), &st) == 0)
        detail::RaiseLibException("System.IO", "IOException",
                                  "Cannot create \"%s\" because a file or directory with "
                                  "the same name already exists.",
                                  to.c_str());
    if (::rename(from.c_str(), to.c_str()) != 0)
        RaiseIoError(errno, to);
}
} // namespace Directory

// Makes one successful read and answers its size, which may be less than `count`; 0 means the end
// of the file when `count` is above 0. A caller that needs a full buffer has to loop.
int32_t FileStream::Read(Array<uint8_t>* buffer, int32_t offset, int32_t count)
{
    if (!buffer)
        RaiseArgumentNullException("buffer");
    // Written as a subtraction because `offset + count` could overflow. With length 10, offset 8
    // and count 4 the test is 8 > 6 and raises. It relies on `count` having been found
    // non-negative just before.
    if (offset < 0 || count < 0 || offset > buffer->Length() - count)
        RaiseArgumentOutOfRangeException("count", "Offset and length were out of bounds for the array.");
    if (m_fd < 0)
        detail::RaiseLibException("System", "ObjectDisposedException", "Cannot access a closed file.");
    for (;;)
    {
        const ssize_t n = ::read(m_fd, buffer->Data() + offset, static_cast<size_t>(count));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            RaiseIoError(errno, std::string());
        return static_cast<int32_t>(n);
    }
}

void FileStream::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // -1 marks the stream as closed, which Read checks. It also makes a second Close harmless: the
    // old number may by then belong to another file.
    m_fd = -1;
}

Class* FileStream::RtInstantiate()
{
    using F = FileStream;
    // A function-level static, so the class is built on the first call and the same one is
    // answered afterwards, also when threads race for it.
    static Class* const s_class = ClassBuilder<F>(GetCorlib(), "System.IO", "FileStream", TypeAttr::Public)
                                      .implements<IDisposable>()
                                      .field("_fd", &F::m_fd, FieldAttr::Private)
                                      .field("_length", &F::m_length, FieldAttr::Private)
                                      .TORVO_RT_METHOD(F, Read)
                                      .TORVO_RT_METHOD(F, get_Length)
                                      .TORVO_RT_METHOD(F, Close)
                                      .TORVO_RT_METHOD(F, Dispose)
                                      .Commit();
    return s_class;
}

// A base is committed ahead of the classes built on it, so IOException comes before its three
// derived classes. The names are spelled as in the RaiseLibException calls above; a change to one
// side has to be made on the other.
void RegisterFileClasses()
{
    constexpr uint32_t PS = TypeAttr::Public | TypeAttr::Serializable;
    Image* img = GetCorlib();
    ClassBuilder<IOException, SystemException>(img, "System.IO", "IOException", PS).Commit();
    ClassOf<FileStream>();
    ClassBuilder<FileNotFoundException, IOException>(img, "System.IO", "FileNotFoundException", PS).Commit();
    ClassBuilder<DirectoryNotFoundException, IOException>(img, "System.IO", "DirectoryNotFoundException", PS)
        .Commit();
    ClassBuilder<EndOfStreamException, IOException>(img, "System.IO", "EndOfStreamException", PS).Commit();
    ClassBuilder<UnauthorizedAccessException, SystemException>(img, "System", "UnauthorizedAccessException",
                                                               PS)
        .Commit();
}

} // namespace rt
