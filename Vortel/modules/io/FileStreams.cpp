/*
 * Reads and writes files through stdio handles owned by each stream's Impl, so releasing the Impl
 * closes the file. Input below the application-data or bundle root resolves the name and hands a
 * plain file stream to the base class. Output below the application-data root goes through more
 * steps: the constructor opens a temporary, write() fills it, and finish() closes it and renames
 * it over the target, called by commit() or else by the Impl's destructor. Two flags steer that
 * end: broken turns completion into clean-up, and finished keeps it from running twice.
 */
#include "Vortel/modules/io/AppDataInputStream.h"
#include "Vortel/modules/io/AppDataOutputStream.h"
#include "Vortel/modules/io/BundleInputStream.h"
#include "Vortel/modules/io/FileInputStream.h"
#include "Vortel/modules/io/FileOutputStream.h"
#include "Vortel/modules/io/IOException.h"
#include "Vortel/modules/io/PathName.h"
#include "Vortel/modules/io/StorageRoots.h"
#include "Vortel/modules/io/SystemError.h"
#include "Vortel/modules/lang/Log.h"
#include "Vortel/modules/lang/String.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace io
{

// The text is copied into a string before returning, because the buffer dies with this call.
std::string detail::errorText(int error)
{
    char buffer[256];
    // The GNU form returns a pointer that may or may not be the buffer.
    return std::string(::strerror_r(error, buffer, sizeof(buffer)));
}

namespace
{

using detail::errorText;

// Turns "/saves/a" into "saves/a", so that the name joins the root as a relative one. An empty
// name passes through.
std::string withoutLeadingSlash(const std::string& name)
{
    return !name.empty() && name[0] == '/' ? name.substr(1) : name;
}

std::string count(uint64_t n)
{
    return std::to_string(n);
}

} // namespace

// ---- FileInputStream ----

struct FileInputStream::Impl
{
    std::string path;
    FILE* file = nullptr;

    explicit Impl(const std::string& p) : path(PathName(p).str())
    {
        // Tested on the text alone and before the open, so a path in folder form is refused
        // whether or not anything exists there.
        if (!path.empty() && (path.back() == '/' || path.back() == '\\'))
            throw IOException(lang::Format("Failed to open {0} with errno {1}", path, EINVAL));
        file = std::fopen(path.c_str(), "rb");
        // errno means something only after a failed open, so success is recorded as 0; the folder
        // check below may still replace it.
        int error = file ? 0 : errno;
        // A folder opens for reading but has no bytes and no meaningful size: refuse it like the
        // trailing-slash form.
        struct stat info;
        // Asks the open handle and not the path, so the answer concerns the very file that would
        // be read.
        if (file && ::fstat(::fileno(file), &info) == 0 && S_ISDIR(info.st_mode))
        {
            // Closed by hand because the constructor is about to throw, and the destructor does
            // not run for an object whose constructor threw.
            std::fclose(file);
            file = nullptr;
            error = EISDIR;
        }
        if (!file)
        {
            const std::string text = errorText(error);
            LANG_LOG("io", lang::log::WARNING, "Failed to open %s with errno %08x (%s)", path.c_str(),
                     static_cast<unsigned>(error), text.c_str());
            throw IOException(lang::Format("Failed to open {0} with errno {1} ({2})", path, error, text));
        }
    }
    ~Impl()
    {
        if (file)
            std::fclose(file);
    }
};

FileInputStream::FileInputStream(const std::string& path) : m_impl(std::make_unique<Impl>(path)) {}

FileInputStream::~FileInputStream() = default;

uint64_t FileInputStream::read(void* buffer, uint64_t n)
{
    const size_t got = std::fread(buffer, 1, static_cast<size_t>(n), m_impl->file);
    // A short count has two causes, and only the error flag tells a failed read from the end of
    // the file.
    if (got < n && std::ferror(m_impl->file))
        throw IOException(lang::Format("Failed to read {0} bytes from {1}", count(n), m_impl->path));
    return got;
}

uint64_t FileInputStream::skip(uint64_t n)
{
    // Moves the position without reading, so the full n is returned even near the end: skipping 50
    // with 20 bytes left answers 50, and the next read gets 0 bytes.
    if (::fseeko(m_impl->file, static_cast<off_t>(n), SEEK_CUR) != 0)
        throw IOException(lang::Format("Failed to skip {0} bytes from {1}", count(n), m_impl->path));
    return n;
}

bool FileInputStream::seek(int64_t offset, int whence)
{
    // Indexed by whence: 0 counts from the start, 1 from the current position, 2 from the end. The
    // range check below guards the lookup.
    static const int origins[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (whence < 0 || whence > 2)
        return false;
    return ::fseeko(m_impl->file, static_cast<off_t>(offset), origins[whence]) == 0;
}

int64_t FileInputStream::tell()
{
    return static_cast<int64_t>(::ftello(m_impl->file));
}

uint64_t FileInputStream::available()
{
    FILE* f = m_impl->file;
    // Measures by seeking to the end and back, so the saved position must be restored before
    // returning or the next read would start at the end.
    const off_t position = ::ftello(f);
    ::fseeko(f, 0, SEEK_END);
    const off_t end = ::ftello(f);
    ::fseeko(f, position, SEEK_SET);
    if (std::ferror(f) || position < 0 || end < 0)
        throw IOException(lang::Format("Failed to seek {0}", m_impl->path));
    // At position 30 of a 100-byte file this gives 70. A position of 120, reachable by seeking
    // past the end, gives 0 where the unsigned subtraction would wrap.
    return end > position ? static_cast<uint64_t>(end - position) : 0;
}

std::string FileInputStream::name()
{
    return m_impl->path;
}

// ---- FileOutputStream ----

struct FileOutputStream::Impl
{
    std::string path;
    FILE* file = nullptr;

    Impl(const std::string& p, bool append) : path(PathName(p).str())
    {
        // "wb" empties an existing file right at the open, before any write; "ab" keeps the
        // content and puts each write at the end.
        file = std::fopen(path.c_str(), append ? "ab" : "wb");
        if (!file)
        {
            const int error = errno;
            throw IOException(lang::Format("Failed to open {0} for writing with errno {1} ({2})", path, error,
                                           errorText(error)));
        }
    }
    ~Impl()
    {
        if (file)
            std::fclose(file);
    }
};

FileOutputStream::FileOutputStream(const std::string& path) : FileOutputStream(path, false) {}

FileOutputStream::FileOutputStream(const std::string& path, bool append)
    : m_impl(std::make_unique<Impl>(path, append))
{
}

FileOutputStream::~FileOutputStream() = default;

uint64_t FileOutputStream::write(const void* buffer, uint64_t n)
{
    // A full count means that stdio took the bytes; they may stay in its buffer until a later
    // flush or the close.
    const size_t put = std::fwrite(buffer, 1, static_cast<size_t>(n), m_impl->file);
    if (put == n)
        return n;
    if (std::ferror(m_impl->file))
        throw IOException(lang::Format("Failed to write {0} bytes to {1}", count(n), m_impl->path));
    return 0;
}

std::string FileOutputStream::name()
{
    return m_impl->path;
}

// ---- AppDataInputStream, BundleInputStream ----

AppDataInputStream::AppDataInputStream(const std::string& name)
    : InputStream(lang::makePtr<FileInputStream>(PathName(getAppDataRoot(), withoutLeadingSlash(name)).str()))
{
}

AppDataInputStream::~AppDataInputStream() = default;

BundleInputStream::BundleInputStream(const std::string& name)
    : InputStream(lang::makePtr<FileInputStream>(PathName(getBundleRoot(), withoutLeadingSlash(name)).str()))
{
}

BundleInputStream::~BundleInputStream() = default;

// ---- AppDataOutputStream ----

namespace
{

// Atomic because streams may be created on one thread while the opener is set on another. A change
// reaches only temporaries created afterwards.
std::atomic<AppDataOutputStream::TemporaryOpener> g_temporaryOpener{nullptr};

// Creates a temporary of its own beside the target, "<target>.tmp." and six random letters or digits,
// exclusively, so that two writers of one target never share one. Answers the descriptor (or -1 with
// errno set) and the temporary's path.
int openTemporary(const std::string& path, unsigned permissions, std::string& temporary)
{
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // Guards the engine, which all threads share and which is not thread-safe. The lock covers
    // only the drawing of letters, not the file creation.
    static std::mutex mutex;
    static std::mt19937_64 engine{std::random_device{}()};
    // Read once, so that all attempts for one temporary use the same opener.
    const AppDataOutputStream::TemporaryOpener opener = g_temporaryOpener.load();
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        temporary = path + ".tmp.";
        {
            std::lock_guard<std::mutex> lock(mutex);
            // The size less one leaves out the terminating zero, so the remainder picks one of 62
            // characters, index 0 to 61.
            for (int i = 0; i < 6; ++i)
                temporary += kLetters[engine() % (sizeof kLetters - 1)];
        }
        const int fd = opener ? opener(temporary, permissions)
                              : ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                                       static_cast<mode_t>(permissions));
        // Only a name that is already taken is worth another draw. Any other failure, such as a
        // missing folder, would repeat and is returned at once.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    // Set again so that the caller finds the reason for giving up after 100 taken names.
    errno = EEXIST;
    return -1;
}

} // namespace

void AppDataOutputStream::setTemporaryOpenerForTests(TemporaryOpener opener)
{
    g_temporaryOpener.store(opener);
}

// Owns the temporary from its creation until finish() has renamed or removed it. The file handle
// is open exactly until finish() closes it, so nothing may use it once finished is set.
struct AppDataOutputStream::Impl
{
    std::string path;
    std::string temporary;
    FILE* file = nullptr;
    // Set by a failed write, a failed completion step or abandon(), and never cleared; while it is
    // set, finish() does not rename.
    bool broken = false;
    bool sync = false;
    bool finished = false;

    Impl(const std::string& name, bool synchronise, unsigned permissions)
        : path(PathName(getAppDataRoot(), withoutLeadingSlash(name)).str()), sync(synchronise)
    {
        const int fd = openTemporary(path, permissions, temporary);
        if (fd >= 0)
        {
            // On success the handle takes over the descriptor, and fclose() will close it. On
            // failure the descriptor is still ours and has to be closed below.
            file = ::fdopen(fd, "wb");
            if (!file)
            {
                const int error = errno;
                ::close(fd);
                ::unlink(temporary.c_str());
                // close() and unlink() may have changed errno, and the block below reports it as
                // the reason for the failed open.
                errno = error;
            }
        }
        if (!file)
        {
            const int error = errno;
            throw IOException(lang::Format("Failed to open {0} for writing, with errno {1} ({2})", path,
                                           error, errorText(error)));
        }
    }

    ~Impl()
    {
        // Reached without a commit(), this still saves the file, unless the stream is broken.
        // Failures go to the log since nobody is left to catch them.
        if (!finished)
            finish([](const std::string& message)
                   { LANG_LOG("AppDataOutputStream", lang::log::ERROR, "%s", message.c_str()); });
    }

    // Runs the completion once; every failure goes to report. Returns true when the target was replaced.
    template <class Report> bool finish(Report&& report)
    {
        // Set before any step, so that after a failed commit() the destructor does not come back
        // here with a closed file.
        finished = true;
        if (!broken && sync)
        {
            // The order matters: fflush() hands stdio's buffer to the system, and fsync() forces
            // what the system holds to storage. Without the flush, buffered bytes would miss the
            // sync.
            if (std::fflush(file) != 0 || ::fsync(::fileno(file)) != 0)
            {
                report(lang::printfToString("Failed to synchronize, not saving %s: %s", path.c_str(),
                                            errorText(errno).c_str()));
                broken = true;
            }
        }
        // Closes on the broken path too, so the descriptor is released in every case. The close
        // also writes out what is still buffered, so a full disk may show only here; hence the
        // rename waits for its result.
        const int closed = std::fclose(file);
        file = nullptr;
        if (closed != 0)
        {
            report(lang::printfToString("Cannot close file, not saving %s: %s", path.c_str(),
                                        errorText(errno).c_str()));
            broken = true;
        }
        if (broken)
        {
            discardTemporary();
            return false;
        }
        // The temporary lies in the target's folder, so the rename stays within one directory and
        // readers of the target see either the old file or the new one.
        if (std::rename(temporary.c_str(), path.c_str()) != 0)
        {
            report(lang::printfToString("Cannot rename %s over the target, not saving %s: %s",
                                        temporary.c_str(), path.c_str(), errorText(errno).c_str()));
            broken = true;
            discardTemporary();
            return false;
        }
        // The rename is an entry of the folder: force it to disk too, or a power cut may lose a save that
        // was reported done. File systems that cannot sync a folder count as done.
        if (sync)
        {
            // "/data/a.bin" gives "/data", "/a.bin" gives "/" and a bare "a.bin" gives ".".
            const size_t slash = path.rfind('/');
            const std::string folder = slash == std::string::npos ? std::string(".")
                                       : slash == 0                ? std::string("/")
                                                                   : path.substr(0, slash);
            const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            // The error is captured here because the close() that follows may overwrite errno.
            const int error = dir < 0 || (::fsync(dir) != 0 && errno != EINVAL && errno != ENOTSUP) ? errno : 0;
            if (dir >= 0)
                ::close(dir);
            if (error != 0)
            {
                report(lang::printfToString("Failed to synchronize the folder of %s: %s", path.c_str(),
                                            errorText(error).c_str()));
                broken = true;
                return false;
            }
        }
        return true;
    }

    // A save that did not happen leaves nothing behind: nobody else would ever reuse its temporary.
    void discardTemporary() const
    {
        // Keeps errno as the failed step left it, whatever unlink() does.
        const int error = errno;
        ::unlink(temporary.c_str());
        errno = error;
    }
};

AppDataOutputStream::AppDataOutputStream(const std::string& name, bool sync, unsigned permissions)
    : m_impl(std::make_unique<Impl>(name, sync, permissions))
{
}

AppDataOutputStream::~AppDataOutputStream() = default;

uint64_t AppDataOutputStream::write(const void* buffer, uint64_t n)
{
    Impl& impl = *m_impl;
    // After one failure the temporary may have a gap, so further bytes are refused and not
    // appended behind it.
    if (impl.broken || impl.finished)
        throw IOException(lang::Format("Writing to {0} failed, stream state broken", impl.path));
    const size_t put = std::fwrite(buffer, 1, static_cast<size_t>(n), impl.file);
    if (put == n)
        return n;
    if (!std::ferror(impl.file))
        return 0;
    // Marked before the throw, so that a caller who swallows the exception and drops the stream
    // still cannot replace the target with a partial file.
    impl.broken = true;
    throw IOException(lang::Format("Failed to write {1} bytes to {0}", impl.path, count(n)));
}

std::string AppDataOutputStream::name()
{
    return m_impl->path;
}

void AppDataOutputStream::commit()
{
    Impl& impl = *m_impl;
    if (impl.finished)
        throw IOException(lang::Format("Writing to {0} failed, stream state broken", impl.path));
    std::string failure;
    // Taken before finish(), which sets broken itself. A stream broken earlier skips the sync and
    // the rename and may report nothing, so it needs the message supplied below.
    const bool wasBroken = impl.broken;
    if (!impl.finish(
            [&failure](const std::string& message)
            {
                // Keeps the first message only: when the sync fails and then the close as well,
                // the sync is the cause worth raising.
                if (failure.empty())
                    failure = message;
            }))
    {
        if (wasBroken && failure.empty())
            failure = "Writing to " + impl.path + " failed, stream state broken";
        // Passed as an argument and not as the format text, so braces in a path are not taken for
        // placeholders.
        throw IOException(lang::Format("{0}", failure));
    }
}

void AppDataOutputStream::abandon() noexcept
{
    // Only flags the stream; the file work waits for commit(), which will then raise, or for the
    // destructor. After a successful commit() this has no effect, as the rename is done.
    m_impl->broken = true;
}

} // namespace io
