#include "Vortel/modules/io/StorageRoots.h"

#include "Vortel/modules/io/PathName.h"

#include <mutex>

namespace io
{

namespace
{

// Set at start-up and only read afterwards; the lock covers the lazy cache fallback and tests that
// move the roots around.
struct Roots
{
    std::mutex mutex;
    std::string bundle = ".";
    std::string appData = ".";
    std::string cache;
};

Roots& roots()
{
    static Roots* r = new Roots; // outlives every static destructor that might still do io
    return *r;
}

} // namespace

void setBundleRoot(const std::string& path)
{
    std::lock_guard<std::mutex> lock(roots().mutex);
    roots().bundle = path;
}

void setAppDataRoot(const std::string& path)
{
    std::lock_guard<std::mutex> lock(roots().mutex);
    roots().appData = path;
}

void setCacheRoot(const std::string& path)
{
    std::lock_guard<std::mutex> lock(roots().mutex);
    roots().cache = path;
}

std::string getBundleRoot()
{
    std::lock_guard<std::mutex> lock(roots().mutex);
    return roots().bundle;
}

std::string getAppDataRoot()
{
    std::lock_guard<std::mutex> lock(roots().mutex);
    return roots().appData;
}

std::string getCacheRoot()
{
    std::lock_guard<std::mutex> lock(roots().mutex);
    Roots& r = roots();
    if (r.cache.empty())
        r.cache = PathName(r.appData, "Vortel-Cache/").str();
    return r.cache;
}

} // namespace io
