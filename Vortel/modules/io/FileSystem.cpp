/*
 * Wraps POSIX file calls and turns their failures into exceptions. The work is done in
 * BasicFileSystem, on paths taken as given; the application-data and cache classes mostly resolve
 * a name through rootedPath() and forward to it. The cache side also creates its root on demand
 * and marks the files it opens for output as excluded from backup. No state is kept between calls,
 * so each call asks the file system anew. The largest piece is enumerate(), which walks folders
 * from a queue and matches one pattern component per level.
 */
#include "Vortel/modules/io/FileSystem.h"

#include "Vortel/modules/io/AppDataInputStream.h"
#include "Vortel/modules/io/FileInputStream.h"
#include "Vortel/modules/io/FileOutputStream.h"
#include "Vortel/modules/io/IOException.h"
#include "Vortel/modules/io/PathName.h"
#include "Vortel/modules/io/StorageRoots.h"
#include "Vortel/modules/io/SystemError.h"

#include <cerrno>
#include <cstdio>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <ftw.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utime.h>

namespace io
{

namespace
{

using detail::errorText;

// The extended attribute that stands for the platform's excluded-from-backup resource value.
const char* const kExcludeFromBackupAttribute = "user.backup.exclude";

// The text's placeholders are {0} for the path, {1} for the number and {2} for the system's text.
// Callers pass errno as an argument, so it is read before anything here can change it.
[[noreturn]] void raise(const char* text, const std::string& path, int error)
{
    throw IOException(lang::Format(text, path, error, errorText(error)));
}

// Called by nftw() for each entry of a tree, contents before their folder, so rmdir() meets an
// emptied folder. A non-zero result stops the walk and becomes the result of nftw().
int removeEntry(const char* path, const struct stat*, int flag, struct FTW*)
{
    return (flag == FTW_DP || flag == FTW_DNR) ? ::rmdir(path) : ::unlink(path);
}

// An open folder of the walk and where it stands in the pattern.
struct Frame
{
    // Null until the frame reaches the front of the queue. Folders are thus opened one at a time,
    // and a wide tree does not use up descriptors.
    DIR* dir = nullptr;
    std::string absolute;
    std::string relative;
    // The pattern component that this folder's entries are matched against.
    size_t index = 0;
};

// Closes whatever folders are still open when the walk ends, by return or by exception.
struct FrameQueue
{
    // Needed because the walk can throw with the front folder open, from a failed readdir() or
    // from fileMode().
    std::deque<Frame> frames;
    ~FrameQueue()
    {
        for (Frame& f : frames)
            if (f.dir)
                ::closedir(f.dir);
    }
};

// Splits at "/" and drops empty parts: "a//b/" gives "a" and "b". An empty pattern gives no
// components, which enumerate() takes as matching everything.
std::vector<std::string> patternComponents(const std::string& pattern)
{
    std::vector<std::string> components;
    size_t start = 0;
    while (start <= pattern.size())
    {
        size_t end = pattern.find('/', start);
        if (end == std::string::npos)
            end = pattern.size();
        if (end > start)
            components.push_back(pattern.substr(start, end - start));
        start = end + 1;
    }
    return components;
}

// Adds a slash only where one is missing: "/" and "a" give "/a", "/x" and "a" give "/x/a". An
// empty folder leaves the name alone.
std::string joined(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The name already lies below the root when it starts with the root's text at a path boundary.
bool startsWithRoot(const std::string& name, const std::string& root)
{
    // With the root "/data/app", the names "/data/app" and "/data/app/x" pass, while "/data/apple"
    // fails at the boundary test below. The root must not be empty, since its last character is
    // read; rootedPath() sees to that.
    if (name.compare(0, root.size(), root) != 0)
        return false;
    return root.back() == '/' || name.size() == root.size() || name[root.size()] == '/';
}

std::string rootedPath(const std::string& root, const std::string& name, const char* unsupported)
{
    // An empty root means that this storage has no folder on the file system, so the caller's own
    // message is raised.
    if (root.empty())
        throw IOException(lang::Format(unsupported));
    const PathName normalised(name);
    const std::string text = normalised.str();
    // Lets callers pass a path they got from abspath() earlier without the root being put in front
    // a second time.
    if (startsWithRoot(text, root))
        return text;
    return PathName(root, text).str();
}

} // namespace

// ---- BasicFileSystem ----

bool BasicFileSystem::exists(const std::string& path)
{
    // Follows symbolic links, so a link whose target is gone counts as missing.
    return ::access(path.c_str(), F_OK) == 0;
}

int64_t BasicFileSystem::size(const std::string& path)
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        raise("Failed to stat file '{0}' with errno {1} ({2})", path, errno);
    return static_cast<int64_t>(info.st_size);
}

int64_t BasicFileSystem::modificationTime(const std::string& path)
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        raise("Failed to stat file '{0}' with errno {1} ({2})", path, errno);
    return static_cast<int64_t>(info.st_mtime);
}

void BasicFileSystem::touch(const std::string& path)
{
    // A null time means now. Trying this first leaves creation to the case where the file is
    // really missing.
    if (::utime(path.c_str(), nullptr) == 0)
        return;
    if (errno != ENOENT)
        raise("utime() failed for file '{0}' with errno {1} ({2})", path, errno);
    // Opened without O_TRUNC or O_EXCL: if someone else creates the file in between, it is simply
    // opened and its content stays.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        raise("open() failed for file '{0}' with errno {1} ({2})", path, errno);
    if (::close(fd) != 0)
        raise("close() failed for file '{0}' with errno {1} ({2})", path, errno);
}

unsigned BasicFileSystem::fileMode(const std::string& path)
{
    struct stat info;
    if (::stat(path.c_str(), &info) == 0)
        return static_cast<unsigned>(info.st_mode);
    // Zero is no folder and no regular file, so isDirectory() and isFile() answer false for a
    // missing path. Other errors, such as a denied search permission, raise through them as well.
    if (errno == ENOENT)
        return 0;
    raise("call to stat({0}) failed with errno {1} ({2})", path, errno);
}

bool BasicFileSystem::isDirectory(const std::string& path)
{
    return S_ISDIR(fileMode(path));
}

bool BasicFileSystem::isFile(const std::string& path)
{
    return S_ISREG(fileMode(path));
}

void BasicFileSystem::makeDirectory(const std::string& path, bool parents)
{
    if (parents)
        makeParentDirectories(path);
    // Accepting EEXIST also covers another thread or process that creates the folder between the
    // check and this call.
    if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST)
        raise("Failed to create directory {0} with errno {1} ({2})", path, errno);
}

void BasicFileSystem::makeParentDirectories(const std::string& path)
{
    // Calls makeDirectory() back for the parent and so climbs until a folder exists or no parent
    // is left. For "/a/b/c" with only "/a" present, "/a/b" is made here and "/a/b/c" by the first
    // caller.
    const std::string parent = PathName(path).parent().str();
    if (!parent.empty() && !isDirectory(parent))
        makeDirectory(parent, true);
}

void BasicFileSystem::rename(const std::string& from, const std::string& to)
{
    if (std::rename(from.c_str(), to.c_str()) != 0)
    {
        const int error = errno;
        throw IOException(lang::Format("Failed to rename '{0}' to '{1}' with errno {2} ({3})", from, to,
                                       error, errorText(error)));
    }
}

void BasicFileSystem::renameReplacingDirectory(const std::string& from, const std::string& to)
{
    // The system's rename refuses a non-empty folder as the target, and any folder when a file is
    // moved onto it. An existing file needs no removal, because a renamed file replaces it.
    if (exists(to) && isDirectory(to))
        remove(to);
    rename(from, to);
}

void BasicFileSystem::remove(const std::string& path)
{
    struct stat info;
    // Stays -1 unless a removal runs, so the branches that only set errno end in the raise below.
    int result = -1;
    // lstat() looks at a link itself, so removing a link leaves what it points to alone.
    if (::lstat(path.c_str(), &info) != 0)
        errno = ENOENT;
    else if (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode))
        result = ::unlink(path.c_str());
    else if (S_ISDIR(info.st_mode))
        result = ::nftw(path.c_str(), removeEntry, 64, FTW_DEPTH | FTW_PHYS);
    else
        errno = ENOENT;
    if (result != 0)
        raise("Failed to remove {0} with errno {1} ({2})", path, errno);
}

std::vector<DirEntry> BasicFileSystem::enumerate(const std::string& folder, const std::string& pattern,
                                                 int typeMask, bool recursive)
{
    const std::vector<std::string> components = patternComponents(pattern);
    std::vector<DirEntry> found;
    FrameQueue queue;
    queue.frames.push_back(Frame{nullptr, folder, std::string(), 0});
    while (!queue.frames.empty())
    {
        Frame& frame = queue.frames.front();
        if (!frame.dir)
        {
            frame.dir = ::opendir(frame.absolute.c_str());
            if (!frame.dir)
            {
                queue.frames.pop_front();
                continue;
            }
        }
        // readdir() returns null both at the end and on an error, and only errno tells them apart,
        // so it has to be cleared before each call.
        errno = 0;
        const struct dirent* entry = ::readdir(frame.dir);
        if (!entry)
        {
            if (errno != 0)
                throw IOException(lang::Format("Call to readdir_r() failed"));
            ::closedir(frame.dir);
            queue.frames.pop_front();
            continue;
        }
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        bool isFolder = false;
        bool isRegular = false;
        // Some file systems give no type with the entry; it then has to be looked up.
        if (entry->d_type == DT_UNKNOWN)
        {
            const unsigned mode = fileMode(joined(frame.absolute, name));
            isFolder = S_ISDIR(mode);
            isRegular = S_ISREG(mode);
        }
        else
        {
            isFolder = entry->d_type == DT_DIR;
            isRegular = entry->d_type == DT_REG;
        }
        if (!isFolder && !isRegular)
            continue;

        const std::string relative = frame.relative.empty() ? name : frame.relative + "/" + name;
        // Copies: pushing onto the queue may move the front frame.
        const std::string absolute = frame.absolute;
        const size_t index = frame.index;
        // Queued before the match below, so subfolders whose names do not fit are searched too,
        // with the pattern starting over at its first component.
        if (recursive && isFolder)
            queue.frames.push_back(Frame{nullptr, joined(absolute, name), relative, 0});
        if (!components.empty() && ::fnmatch(components[index].c_str(), name.c_str(), FNM_PATHNAME) != 0)
            continue;
        // Only a match of the last component is a result. Earlier ones merely lead down a level,
        // so a regular file that matches one of them is dropped.
        if (components.empty() || index + 1 == components.size())
        {
            const DirEntry::Type type = isFolder ? DirEntry::Directory : DirEntry::File;
            // The type doubles as a mask bit: a mask of 1 keeps files (1 & 1) and drops folders (1
            // & 2 is 0).
            if (typeMask & type)
                found.push_back(DirEntry{relative, type});
        }
        else if (isFolder)
            queue.frames.push_back(Frame{nullptr, joined(absolute, name), relative, index + 1});
    }
    return found;
}

// ---- AppDataFileSystem ----

std::string AppDataFileSystem::abspath(const std::string& name)
{
    return rootedPath(getAppDataRoot(), name,
                      "AppDataFileSystem::abspath() not supported; application data is not accessible "
                      "through the file system");
}

lang::Ptr<InputStream> AppDataFileSystem::openInput(const std::string& name)
{
    // Takes the name unresolved, because the stream joins it to the root itself.
    return lang::makePtr<AppDataInputStream>(name);
}

bool AppDataFileSystem::exists(const std::string& name)
{
    // The qualification matters here and in the methods below: a bare exists() would name this
    // class's own method and recurse without end.
    return BasicFileSystem::exists(abspath(name));
}

bool AppDataFileSystem::isDirectory(const std::string& name)
{
    return BasicFileSystem::isDirectory(abspath(name));
}

void AppDataFileSystem::makeDirectory(const std::string& name, bool parents)
{
    BasicFileSystem::makeDirectory(abspath(name), parents);
}

void AppDataFileSystem::remove(const std::string& name)
{
    BasicFileSystem::remove(abspath(name));
}

std::vector<DirEntry> AppDataFileSystem::enumerate(const std::string& folder, const std::string& pattern,
                                                   int typeMask, bool recursive)
{
    return BasicFileSystem::enumerate(abspath(folder), pattern, typeMask, recursive);
}

void AppDataFileSystem::rename(const std::string& from, const std::string& to)
{
    BasicFileSystem::renameReplacingDirectory(abspath(from), abspath(to));
}

std::string AppDataFileSystem::root()
{
    return getAppDataRoot();
}

// ---- CacheFileSystem ----

std::string CacheFileSystem::abspath(const std::string& name)
{
    return rootedPath(getCacheRoot(), name,
                      "CacheFileSystem::abspath() not supported; file cache is not accessible through the "
                      "file system");
}

lang::Ptr<InputStream> CacheFileSystem::openInput(const std::string& name)
{
    return lang::makePtr<FileInputStream>(abspath(name));
}

lang::Ptr<OutputStream> CacheFileSystem::openOutput(const std::string& name, bool makeParents)
{
    // The root may not exist yet, and it is made even without makeParents, which concerns only the
    // folders between the root and the file.
    const std::string root = getCacheRoot();
    if (!BasicFileSystem::exists(root))
        BasicFileSystem::makeDirectory(root, true);
    const std::string path = abspath(name);
    if (makeParents)
    {
        const std::string parent = PathName(path).parent().str();
        if (!parent.empty() && !BasicFileSystem::isDirectory(parent))
            BasicFileSystem::makeDirectory(parent, true);
    }
    // The stream comes first because opening it creates the file, and the mark can only be set on
    // an existing one. If marking raises, the stream is released and closed on the way out.
    lang::Ptr<OutputStream> stream = lang::makePtr<FileOutputStream>(path);
    setExcludeFromBackupFlag_iOS(path, true);
    return stream;
}

bool CacheFileSystem::isDirectory(const std::string& name)
{
    return BasicFileSystem::isDirectory(abspath(name));
}

bool CacheFileSystem::isFile(const std::string& name)
{
    return BasicFileSystem::isFile(abspath(name));
}

int64_t CacheFileSystem::size(const std::string& name)
{
    return BasicFileSystem::size(abspath(name));
}

int64_t CacheFileSystem::modificationTime(const std::string& name)
{
    return BasicFileSystem::modificationTime(abspath(name));
}

void CacheFileSystem::touch(const std::string& name)
{
    BasicFileSystem::touch(abspath(name));
}

void CacheFileSystem::remove(const std::string& name)
{
    BasicFileSystem::remove(abspath(name));
}

std::vector<DirEntry> CacheFileSystem::enumerate(const std::string& folder, const std::string& pattern,
                                                 int typeMask, bool recursive)
{
    return BasicFileSystem::enumerate(abspath(folder), pattern, typeMask, recursive);
}

void CacheFileSystem::rename(const std::string& from, const std::string& to)
{
    BasicFileSystem::rename(abspath(from), abspath(to));
}

void CacheFileSystem::makeDirectory(const std::string& name, bool parents)
{
    // The root is created with its parents whatever the flag says; parents applies only to the
    // folders below it.
    const std::string root = getCacheRoot();
    if (!BasicFileSystem::exists(root))
        BasicFileSystem::makeDirectory(root, true);
    BasicFileSystem::makeDirectory(abspath(name), parents);
}

// ---- backup exclusion ----

void setExcludeFromBackupFlag_iOS(const std::string& path, bool exclude)
{
    int result = 0;
    if (exclude)
    {
        const char value = '1';
        // Flags of 0 create the attribute or replace an existing one, so marking a file twice
        // succeeds.
        result = ::setxattr(path.c_str(), kExcludeFromBackupAttribute, &value, 1, 0);
    }
    else
    {
        result = ::removexattr(path.c_str(), kExcludeFromBackupAttribute);
        // ENODATA says that there was no mark to remove, which is already the state asked for.
        if (result != 0 && errno == ENODATA)
            result = 0;
    }
    // A file system without extended attributes is one that is not backed up either.
    if (result != 0 && errno != ENOTSUP)
    {
        const int error = errno;
        throw IOException(
            lang::Format("setExcludeFromBackupFlag_iOS() FAILED path {0} error:{1}", path, errorText(error)));
    }
}

bool getExcludeFromBackupFlag(const std::string& path)
{
    char value = 0;
    // The result is the value's length, so only the single byte '1' counts as marked. A missing
    // file, a missing attribute or a longer value gives false, not an exception.
    return ::getxattr(path.c_str(), kExcludeFromBackupAttribute, &value, 1) == 1 && value == '1';
}

} // namespace io
