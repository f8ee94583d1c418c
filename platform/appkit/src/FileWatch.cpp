#include "platform/appkit/FileWatch.h"

#include <pthread.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace ak
{

namespace
{

// A folder's entries: created, removed, renamed in or out; the folder itself removed or moved.
constexpr uint32_t kEntryEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_MASK_ADD;
// The file's own folder also reports writes to its files and changes of their attributes.
constexpr uint32_t kContentEvents = kEntryEvents | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE;

// Counts the forks that led to this process: a child sees another count than the watch it inherited,
// without asking the kernel for its process id on every check.
std::atomic<uint64_t> g_Forks{1};

uint64_t ForkCount()
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        ::pthread_atfork(nullptr, nullptr, [] { g_Forks.fetch_add(1, std::memory_order_relaxed); });
    });
    return g_Forks.load(std::memory_order_relaxed);
}

} // namespace

FileWatch::~FileWatch()
{
    disarm();
}

void FileWatch::disarm()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_watched.clear();
    m_paths.clear();
}

bool FileWatch::add(const std::string& folder, const std::string& name, bool contents)
{
    const int wd = ::inotify_add_watch(m_fd, folder.c_str(), contents ? kContentEvents : kEntryEvents);
    if (wd < 0)
        // A folder that does not exist yet is seen when the folder above it makes it; any other failure
        // (no watch left, no access) leaves the path unwatched.
        return errno == ENOENT || errno == ENOTDIR;
    m_watched.push_back({wd, name});
    return true;
}

uint64_t FileWatch::arm(const std::vector<std::string>& paths)
{
    disarm();
    if (!m_failedPaths.empty() && m_failedPaths == paths)
        return 0;
    m_failedPaths.clear();
    bool ok = !paths.empty();
    for (const std::string& path : paths)
        ok = ok && path.size() > 1 && path[0] == '/' && path.back() != '/';
    if (ok)
        m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ok = ok && m_fd >= 0;
    for (const std::string& path : paths)
    {
        // The file's folder for the file's events, then each folder above for the entry on the path.
        size_t end = path.size();
        bool contents = true;
        while (ok && end > 0)
        {
            const size_t slash = path.rfind('/', end - 1);
            const std::string folder = slash == 0 ? std::string("/") : path.substr(0, slash);
            ok = add(folder, path.substr(slash + 1, end - slash - 1), contents);
            contents = false;
            end = slash;
        }
    }
    if (!ok)
    {
        disarm();
        m_failedPaths = paths;
        return 0;
    }
    m_paths = paths;
    m_forks = ForkCount();
    return ++m_generation;
}

bool FileWatch::counts(int wd, const char* name) const
{
    if (wd < 0 || name == nullptr || *name == '\0')
        return true; // an overflowed queue, or the watched folder itself
    for (const Watched& w : m_watched)
        if (w.wd == wd && w.name == name)
            return true;
    return false;
}

bool FileWatch::quiet(const std::vector<std::string>& paths)
{
    if (m_fd < 0 || paths != m_paths)
        return false;
    if (g_Forks.load(std::memory_order_relaxed) != m_forks)
    {
        disarm(); // closes this process's copy only
        return false;
    }
    alignas(struct inotify_event) char buffer[4096];
    bool changed = false;
    for (;;)
    {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n <= 0)
        {
            changed = changed || !(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
            break;
        }
        for (ssize_t at = 0; at < n;)
        {
            const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
            const char* name = event->len > 0 ? event->name : nullptr;
            changed = changed || (event->mask & IN_IGNORED) != 0 || counts(event->wd, name);
            at += ssize_t(sizeof(struct inotify_event) + event->len);
        }
    }
    if (changed)
        disarm();
    return !changed;
}

} // namespace ak
