#include "engine/core/utilities/ApplicationFolders.h"

#include "engine/core/utilities/PathNameUtility.h"

#include <climits>
#include <cstdlib>
#include <mutex>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace
{
struct Folders
{
    bool computed = false;
    std::string documents;
    std::string caches;
    std::string preferences;
    bool contentsGiven = false;
    std::string contents;
};

std::mutex& FoldersMutex()
{
    static std::mutex m;
    return m;
}

Folders& GetFolders()
{
    static Folders f;
    return f;
}

std::string WithoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string CurrentDirectory()
{
    std::vector<char> buffer(PATH_MAX);
    if (::getcwd(buffer.data(), buffer.size()) == nullptr)
        return std::string();
    return buffer.data();
}

std::string HomeDirectory()
{
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return WithoutTrailingSlashes(home);
    struct passwd pw;
    struct passwd* result = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(::getuid(), &pw, buffer.data(), buffer.size(), &result) == 0 && result != nullptr &&
        result->pw_dir != nullptr && result->pw_dir[0] == '/')
        return WithoutTrailingSlashes(result->pw_dir);
    return std::string();
}

// An XDG base folder: the variable when it holds an absolute path (relative ones are ignored), else the
// fallback below the home folder; then the application's sub-folder.
std::string XdgFolder(const char* variable, const char* homeRelativeFallback)
{
    const char* value = std::getenv(variable);
    std::string base;
    if (value != nullptr && value[0] == '/')
        base = WithoutTrailingSlashes(value);
    else
    {
        const std::string home = HomeDirectory();
        if (home.empty())
            return std::string();
        base = AppendPathName(home, homeRelativeFallback);
    }
    return AppendPathName(base, "torvo3d");
}

void ComputeFolders(Folders& f)
{
    if (f.computed)
        return;
    f.computed = true;
    const char* root = std::getenv("TORVO_APP_ROOT");
    if (root != nullptr && root[0] != '\0')
    {
        std::string base = WithoutTrailingSlashes(root);
        if (base[0] != '/')
            base = AppendPathName(CurrentDirectory(), base);
        f.documents = AppendPathName(base, "Documents");
        f.caches = AppendPathName(base, "Library/Caches");
        f.preferences = AppendPathName(base, "Library/Preferences");
        return;
    }
    f.documents = XdgFolder("XDG_DATA_HOME", ".local/share");
    f.caches = XdgFolder("XDG_CACHE_HOME", ".cache");
    f.preferences = XdgFolder("XDG_CONFIG_HOME", ".config");
}

std::string ExecutableFolder()
{
    std::vector<char> buffer(PATH_MAX + 1);
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0)
        return std::string();
    return DeleteLastPathNameComponent(std::string(buffer.data(), (size_t)n));
}

// The folder when it exists or could be created, else empty.
std::string EnsureFolder(const std::string& folder)
{
    if (folder.empty())
        return folder;
    return CreateDirectoryRecursive(folder) ? folder : std::string();
}
} // namespace

std::string GetDocumentsDirectory()
{
    std::lock_guard<std::mutex> lock(FoldersMutex());
    ComputeFolders(GetFolders());
    return GetFolders().documents;
}

std::string GetCachesDirectory()
{
    std::lock_guard<std::mutex> lock(FoldersMutex());
    ComputeFolders(GetFolders());
    return GetFolders().caches;
}

std::string GetPreferencesDirectory()
{
    std::lock_guard<std::mutex> lock(FoldersMutex());
    ComputeFolders(GetFolders());
    return GetFolders().preferences;
}

std::string GetApplicationContentsPath()
{
    std::lock_guard<std::mutex> lock(FoldersMutex());
    Folders& f = GetFolders();
    if (!f.contentsGiven)
    {
        f.contents = ExecutableFolder();
        f.contentsGiven = true;
    }
    return f.contents;
}

void SetApplicationContentsPath(const std::string& path)
{
    std::lock_guard<std::mutex> lock(FoldersMutex());
    GetFolders().contents = WithoutTrailingSlashes(path);
    GetFolders().contentsGiven = true;
}

std::string GetDataFolder()
{
    return AppendPathName(GetApplicationContentsPath(), "Data");
}

std::string GetStreamingAssetsFolder()
{
    return AppendPathName(GetDataFolder(), "Raw");
}

std::string GetSharedFolderName()
{
    return "Shared";
}

std::string GetPersistentDataPath()
{
    return EnsureFolder(GetDocumentsDirectory());
}

std::string GetTemporaryCachePath()
{
    return EnsureFolder(GetCachesDirectory());
}

void ResetApplicationFoldersForTests()
{
    std::lock_guard<std::mutex> lock(FoldersMutex());
    GetFolders() = Folders();
}
