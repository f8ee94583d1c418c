#include "Classes/DataFolderLock.h"

#include <cerrno>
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
    if (m_Fd >= 0)
    {
        if (folder == m_Folder)
            return true;
        ::close(m_Fd);
        m_Fd = -1;
    }
    std::error_code code;
    std::filesystem::create_directories(folder, code);
    const std::string path = folder + "/" + kDataFolderLockName;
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
        error.clear();
        return true; // no folder, nothing is saved there
    }
    return s_Lock.Acquire(folder, error);
}
