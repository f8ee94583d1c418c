#include "engine/files/PlatformFiles.h"

#include "engine/core/utilities/ApplicationFolders.h"
#include "engine/core/utilities/PathNameUtility.h"
#include "engine/files/FileSystemTypes.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

const char* const kBackupExclusionAttribute = "user.com.apple.MobileBackup";

namespace
{
std::string WithoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// $TORVO_APP_ROOT as an absolute path; empty when unset.
std::string ApplicationRoot()
{
    const char* root = std::getenv("TORVO_APP_ROOT");
    if (root == nullptr || root[0] == '\0')
        return std::string();
    std::string base = WithoutTrailingSlashes(root);
    if (base[0] != '/')
    {
        std::vector<char> buffer(PATH_MAX);
        if (::getcwd(buffer.data(), buffer.size()) == nullptr)
            return std::string();
        base = AppendPathName(buffer.data(), base);
    }
    return base;
}

std::string Home()
{
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0')
        return std::string();
    return WithoutTrailingSlashes(home);
}

// The XDG variable when it holds an absolute path, else the home folder joined with the fallback.
std::string XdgBase(const char* variable, const char* homeRelativeFallback)
{
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] == '/')
        return WithoutTrailingSlashes(value);
    const std::string home = Home();
    return home.empty() ? home : AppendPathName(home, homeRelativeFallback);
}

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
    const std::string root = ApplicationRoot();
    if (!root.empty())
        return AppendPathName(root, "Library");
    const std::string base = XdgBase("XDG_DATA_HOME", ".local/share");
    return base.empty() ? base : AppendPathName(base, "torvo3d/Library");
}

std::string GetUserConfigFolderPath()
{
    const std::string root = ApplicationRoot();
    if (!root.empty())
        return AppendPathName(root, ".config/torvo3d");
    const std::string base = XdgBase("XDG_CONFIG_HOME", ".config");
    return base.empty() ? base : AppendPathName(base, "torvo3d");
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
    return IsNotSupported(errno) || errno == ENODATA;
}

bool ApplyPlatformFileFlags(const char* path, uint32_t mask, uint32_t flags)
{
    const uint32_t relevant = kFileFlagTemporary | kFileFlagDontBackup;
    if ((mask & relevant) != 0 && ((mask & kFileFlagDontBackup) != 0 || (flags & relevant) != 0))
        return SetBackupExclusion(path, (flags & relevant) != 0);
    return true;
}
