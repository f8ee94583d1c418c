/*
 * Finds the platform's folders and hands them to the io module as its storage roots. An atomic
 * flag admits one caller, and failures are logged instead of passed on. The names in the info
 * argument go to the log only and do not shape any path.
 */
#include "Nimbrel/source/core/DefaultPaths.h"

#include "Vortel/modules/io/FileSystem.h"
#include "Vortel/modules/io/StorageRoots.h"
#include "Vortel/modules/lang/Log.h"
#include "platform/appkit/Facts.h"

#include <atomic>
#include <climits>
#include <exception>
#include <unistd.h>
#include <vector>

namespace hxn
{

namespace
{

std::atomic<bool> g_pathsSet{false};

} // namespace

namespace platform
{

std::string cachesDirectory()
{
    return ak::SearchPathForDirectory(ak::SearchPathDirectory::Caches);
}

std::string documentsDirectory()
{
    return ak::SearchPathForDirectory(ak::SearchPathDirectory::Documents);
}

std::string mainBundlePath()
{
    std::vector<char> buffer(PATH_MAX + 1);
    // readlink adds no terminating zero, so its result is used as the length. "/opt/app/run" gives
    // "/opt/app" and "/run" gives "/"; a failed read gives ".".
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
    // The flag is swapped before the work starts, so of several simultaneous callers one proceeds,
    // and a setup that fails is not tried again.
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
