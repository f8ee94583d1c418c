#pragma once
// Learns of changes to a few files without asking for their metadata on every look: an inotify watch on
// the folder of each file (a write, a change of its attributes, its creation, removal or replacement by a
// rename) and on every folder above it (one of them moved away, removed or made anew), with only the
// events that name the file or the folder on its path counting. The kernel queues an event before the
// writer's call returns, so a look that starts after another process changed a file sees the change.
//
// Not thread-safe: its user holds a lock around it. A process forked from the one that set the watch sets
// its own instead of reading the events its parent waits for.
#include <cstdint>
#include <string>
#include <vector>

namespace ak
{

class FileWatch
{
public:
    FileWatch() = default;
    ~FileWatch();
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

    // Watches the absolute paths from now on, dropping the previous watch; returns the watch's generation
    // (1 and up), or 0 when the paths cannot be watched (a relative path, no inotify, or no watch left),
    // in which case the same paths are not tried again until others are asked for.
    uint64_t arm(const std::vector<std::string>& paths);
    // Drops the watch: quiet() is false until the next arm.
    void disarm();
    // True while the watch is set on exactly these paths and nothing has happened to them since arm.
    // An event drops the watch.
    bool quiet(const std::vector<std::string>& paths);
    uint64_t generation() const noexcept { return m_fd >= 0 ? m_generation : 0; }

private:
    struct Watched
    {
        int wd;
        std::string name; // the entry of the watched folder that counts
    };
    bool add(const std::string& folder, const std::string& name, bool contents);
    bool counts(int wd, const char* name) const;

    int m_fd = -1;
    uint64_t m_forks = 0; // the process that set the watch, as the count of forks that led to it
    uint64_t m_generation = 0;
    std::vector<std::string> m_paths;
    std::vector<std::string> m_failedPaths;
    std::vector<Watched> m_watched;
};

} // namespace ak
