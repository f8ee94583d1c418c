/*
 * Forwards folder questions to the application platform, and keeps a path's backup exclusion as an
 * extended attribute that is set or removed through the Linux xattr calls.
 */
#include "engine/files/PlatformFiles.h"

#include "engine/core/utilities/ApplicationFolders.h"
#include "engine/files/FileSystemTypes.h"

#include "platform/appkit/Facts.h"

#include <cerrno>
#include <sys/xattr.h>

const char* const kBackupExclusionAttribute = "user.com.apple.MobileBackup";

namespace
{
bool IsNotSupported(int error)
{
    return error == ENOTSUP || error == EOPNOTSUPP;
}
} // namespace

std::string GetMainBundlePath()
{
    return GetApplicationContentsPath();
}

std::string GetLibraryFolder()
{
    return ak::SearchPathForDirectory(ak::SearchPathDirectory::Library);
}

std::string GetUserConfigFolderPath()
{
    return ak::SearchPathForDirectory(ak::SearchPathDirectory::UserConfig);
}

bool SetBackupExclusion(const char* path, bool set)
{
    if (path == nullptr || path[0] == '\0')
        return false;
    if (set)
    {
        const unsigned char value = 1;
        if (::setxattr(path, kBackupExclusionAttribute, &value, 1, 0) == 0)
            return true;
        return IsNotSupported(errno);
    }
    if (::removexattr(path, kBackupExclusionAttribute) == 0)
        return true;
    // errno still belongs to the failed call; ENODATA means the attribute was not there.
    return IsNotSupported(errno) || errno == ENODATA;
}

bool ApplyPlatformFileFlags(const char* path, uint32_t mask, uint32_t flags)
{
    const uint32_t relevant = kFileFlagTemporary | kFileFlagDontBackup;
    // A mask of only kFileFlagTemporary with clear flags changes nothing, while a mask with
    // kFileFlagDontBackup and clear flags removes the attribute.
    if ((mask & relevant) != 0 && ((mask & kFileFlagDontBackup) != 0 || (flags & relevant) != 0))
        return SetBackupExclusion(path, (flags & relevant) != 0);
    return true;
}
