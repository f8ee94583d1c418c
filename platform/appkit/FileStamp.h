#pragma once
// What a file's metadata says of its contents: the same stamp read twice means nobody wrote it in between
// (its identity, size and modification and change times). Readers that keep a file's parsed contents
// compare stamps to learn of a write by another process without reading the file again.
#include <sys/stat.h>

#include <cstdint>
#include <string>

namespace ak
{
struct FileStamp
{
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t modifiedNs = 0;
    int64_t changedNs = 0;
    bool operator==(const FileStamp&) const = default;
};

// The stamp of the file at path; one that does not exist (or an empty path) has the default stamp.
inline FileStamp FileStampOf(const std::string& path)
{
    FileStamp stamp;
    struct stat info;
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return stamp;
    stamp.exists = true;
    stamp.device = info.st_dev;
    stamp.inode = info.st_ino;
    stamp.size = info.st_size;
    stamp.modifiedNs = int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    stamp.changedNs = int64_t(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    return stamp;
}
} // namespace ak
