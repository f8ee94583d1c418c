/*
 * Keeps a second player out of a data folder with flock on a file inside it, and clears out
 * leftover save temporaries once the lock is taken. LockPersistentDataFolder holds the process's
 * lock in a static object, takes it through Acquire and then runs the clean-up. The open
 * descriptor is the lock: a non-negative m_Fd means held, and closing it releases.
 */
#include "Classes/DataFolderLock.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <unistd.h>

#include "engine/core/utilities/ApplicationFolders.h"

const char kDataFolderLockName[] = ".player.lock";

DataFolderLock::~DataFolderLock()
{
    if (m_Fd >= 0)
        ::close(m_Fd);
}

bool DataFolderLock::Acquire(const std::string& folder, std::string& error)
{
    error.clear();
    // Asking for the held folder again changes nothing. For another folder the old lock is given
    // up first, so a failure below leaves no lock held.
    if (m_Fd >= 0)
    {
        if (folder == m_Folder)
            return true;
        ::close(m_Fd);
        m_Fd = -1;
    }
    std::error_code code;
    // The error code is not looked at: if the folder could not be made, the open below fails and
    // reports it.
    std::filesystem::create_directories(folder, code);
    const std::string path = folder + "/" + kDataFolderLockName;
    // A flock lasts as long as any copy of its descriptor is open; O_CLOEXEC keeps a program
    // started by exec from inheriting one and holding the lock on.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
    {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    int result = 0;
    while ((result = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR)
    {
    }
    if (result != 0)
    {
        // Saved first because close may overwrite errno.
        const int lockError = errno;
        ::close(fd);
        error = lockError == EWOULDBLOCK ? "another player is using the data folder " + folder
                                         : "cannot lock " + path + ": " + std::strerror(lockError);
        return false;
    }
    m_Fd = fd;
    m_Folder = folder;
    return true;
}

bool LockPersistentDataFolder(std::string& error)
{
    static DataFolderLock s_Lock;
    const std::string folder = GetPersistentDataPath();
    if (folder.empty())
    {
        // A root asked for that cannot hold the data folder (a file, a path below a file) is no reason to
        // run unlocked: the saves would go nowhere, or into another player's folder.
        if (const char* root = std::getenv("TORVO_APP_ROOT"); root != nullptr && root[0] != '\0')
        {
            std::error_code code;
            const bool isFolder = std::filesystem::is_directory(root, code);
            error = std::string("TORVO_APP_ROOT ") + root +
                    (isFolder ? " holds no usable data folder" : " is not a folder");
            return false;
        }
        error.clear();
        return true; // no folder, nothing is saved there
    }
    // Asked before Acquire, which would make it true. A repeated call must not run the clean-up,
    // since this process may have saves under way by then.
    const bool wasHeld = s_Lock.IsHeld() && s_Lock.Folder() == folder;
    if (!s_Lock.Acquire(folder, error))
        return false;
    if (!wasHeld)
        for (const std::string& path : RemoveInterruptedSaves(folder))
            std::fprintf(stderr, "Removed the temporary of an interrupted save: %s\n", path.c_str());
    return true;
}

namespace
{
bool IsSaveTemporaryName(const std::string& name)
{
    constexpr size_t kRandom = 6;
    // "save.dat.tmp.a1B2c3" has 19 characters, so tmp is 19 - 6 - 5 = 8, where ".tmp." starts. A
    // bare ".tmp.a1B2c3" gives 0 and is refused, having no file name in front.
    const size_t tmp = name.size() >= kRandom + 5 ? name.size() - kRandom - 5 : std::string::npos;
    if (tmp == std::string::npos || tmp == 0 || name.compare(tmp, 5, ".tmp.") != 0)
        return false;
    for (size_t i = name.size() - kRandom; i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}
} // namespace

std::vector<std::string> RemoveInterruptedSaves(const std::string& folder)
{
    std::vector<std::string> removed;
    std::error_code code;
    std::filesystem::recursive_directory_iterator it(folder, code), end;
    // An error while walking ends the loop, and the paths removed so far are still returned.
    for (; !code && it != end; it.increment(code))
    {
        if (!it->is_regular_file(code) || !IsSaveTemporaryName(it->path().filename().string()))
            continue;
        // A separate code, so that a file that cannot be deleted does not end the walk.
        std::error_code removeCode;
        if (std::filesystem::remove(it->path(), removeCode))
            removed.push_back(it->path().string());
    }
    // Directory order is unspecified; sorting makes the report repeatable.
    std::sort(removed.begin(), removed.end());
    return removed;
}
