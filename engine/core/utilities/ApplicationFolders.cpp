/*
 * Answers folder queries from one process-wide record that is filled on demand and guarded by one
 * mutex. The three platform folders are computed together at the first request for one of them,
 * while the contents path has its own flag and can be set or looked up separately. The joining and
 * creating functions take no lock themselves but call the locking getters, since the mutex is not
 * recursive.
 */
#include "engine/core/utilities/ApplicationFolders.h"

#include "engine/core/utilities/PathNameUtility.h"

#include "platform/appkit/Facts.h"

#include <climits>
#include <mutex>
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
    // True once contents is settled, whether set by a caller or taken from the executable; an
    // empty path then counts as settled too.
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

// "/opt/app//" becomes "/opt/app"; the size test keeps "/" whole and stops on an empty string.
std::string WithoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// The platform folders come from the one folder rule of the application platform.
void ComputeFolders(Folders& f)
{
    if (f.computed)
        return;
    // Set whatever the platform answers, so empty folders are kept too until the reset. The caller
    // holds the mutex.
    f.computed = true;
    const ak::PlatformFolders platform = ak::CurrentFolders();
    f.documents = platform.documents;
    f.caches = platform.caches;
    f.preferences = platform.preferences;
}

std::string ExecutableFolder()
{
    std::vector<char> buffer(PATH_MAX + 1);
    // readlink writes no terminating null, so the string below is built from the returned length.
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
    // The mutex is already released here, so creating the folder does not block other folder
    // queries.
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
