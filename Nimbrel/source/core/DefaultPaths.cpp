#include "Nimbrel/source/core/DefaultPaths.h"

#include "Vortel/modules/io/FileSystem.h"
#include "Vortel/modules/io/StorageRoots.h"
#include "Vortel/modules/lang/Log.h"

#include <atomic>
#include <climits>
#include <cstdlib>
#include <exception>
#include <unistd.h>
#include <vector>

namespace hxn
{

namespace
{

std::atomic<bool> g_pathsSet{false};

std::string withoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string home()
{
    const char* value = std::getenv("HOME");
    return value && value[0] == '/' ? withoutTrailingSlashes(value) : std::string();
}

// "~" and "~/..." become the home folder.
std::string expandTilde(const std::string& path)
{
    if (path.empty() || path[0] != '~' || (path.size() > 1 && path[1] != '/'))
        return path;
    const std::string h = home();
    return h.empty() ? std::string() : h + path.substr(1);
}

std::string currentDirectory()
{
    std::vector<char> buffer(PATH_MAX);
    return ::getcwd(buffer.data(), buffer.size()) ? std::string(buffer.data()) : std::string();
}

// $TORVO_APP_ROOT made absolute; empty when unset.
std::string applicationRoot()
{
    const char* value = std::getenv("TORVO_APP_ROOT");
    if (!value || value[0] == '\0')
        return std::string();
    std::string root = withoutTrailingSlashes(expandTilde(value));
    if (!root.empty() && root[0] != '/')
        root = currentDirectory() + "/" + root;
    return root;
}

std::string xdgFolder(const char* variable, const char* homeRelative)
{
    const char* value = std::getenv(variable);
    std::string base;
    if (value && value[0] == '/')
        base = withoutTrailingSlashes(value);
    else
    {
        const std::string h = home();
        if (h.empty())
            return std::string();
        base = h + "/" + homeRelative;
    }
    return base + "/torvo3d";
}

} // namespace

namespace platform
{

std::string cachesDirectory()
{
    const std::string root = applicationRoot();
    return root.empty() ? xdgFolder("XDG_CACHE_HOME", ".cache") : root + "/Library/Caches";
}

std::string documentsDirectory()
{
    const std::string root = applicationRoot();
    return root.empty() ? xdgFolder("XDG_DATA_HOME", ".local/share") : root + "/Documents";
}

std::string mainBundlePath()
{
    std::vector<char> buffer(PATH_MAX + 1);
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0)
        return ".";
    const std::string exe(buffer.data(), static_cast<size_t>(n));
    const size_t slash = exe.rfind('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : exe.substr(0, slash));
}

} // namespace platform

void initDefaultPaths(const DefaultPathsInfo& info)
{
    lang::log::print("", __FILE__, "initDefaultPaths", __LINE__, lang::log::INFO,
                     "initDefaultPaths - publisherName :%s, productName :%s, absolutePath :%s",
                     info.publisherName.c_str(), info.productName.c_str(), info.absolutePath.c_str());
    if (g_pathsSet.exchange(true))
        return;
    try
    {
        std::string caches = platform::cachesDirectory();
        if (!caches.empty() && caches.back() != '/')
            caches += '/';
        io::setCacheRoot(caches);

        const std::string documents = platform::documentsDirectory();
        if (!documents.empty())
        {
            // A device always has its documents folder; here it may still have to be made.
            try
            {
                io::BasicFileSystem::makeDirectory(documents, true);
            }
            catch (const std::exception& e)
            {
                lang::log::print("", __FILE__, "initDefaultPaths", __LINE__, lang::log::WARNING, "%s",
                                 e.what());
            }
            io::setAppDataRoot(documents);
        }
        io::setBundleRoot(platform::mainBundlePath());
    }
    catch (const std::exception& e)
    {
        lang::log::print("", __FILE__, "initDefaultPaths", __LINE__, lang::log::ERROR, "%s", e.what());
    }
}

void resetDefaultPathsForTests()
{
    g_pathsSet.store(false);
}

} // namespace hxn
