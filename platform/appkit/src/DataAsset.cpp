/*
 * Opens named files in the bundle's DataAssets folder and reads them by position. Named checks the
 * name, opens the file and hands the descriptor and size to a DataAsset, which closes the
 * descriptor when destroyed. ReadAt works from that descriptor and the size taken at opening.
 */
#include "platform/appkit/DataAsset.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/appkit/Facts.h"

namespace ak
{

std::string DataAsset::CatalogFolder()
{
    return Bundle::Main().BundlePath() + "/DataAssets";
}

std::shared_ptr<DataAsset> DataAsset::Named(const std::string& name)
{
    // The name must be a single path component, so it cannot leave the folder. The explicit length
    // 3 keeps the NUL in the search set; a NUL in the name would cut the path short at c_str().
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of(std::string("/\\\0", 3)) != std::string::npos)
        return nullptr;
    const std::string path = CatalogFolder() + "/" + name;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat info;
    // Asking the descriptor rather than the path describes the very file that was opened. A
    // directory can also be opened read-only, hence the regular file check.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        close(fd);
        return nullptr;
    }
    return std::make_shared<DataAsset>(name, fd, uint64_t(info.st_size));
}

DataAsset::~DataAsset()
{
    close(m_Fd);
}

bool DataAsset::ReadAt(uint64_t position, void* buffer, uint64_t size, uint64_t* count) const
{
    uint64_t done = 0;
    // Clipped to the end of the asset: with size 100, reading 20 bytes at 90 wants 10. Subtracting
    // avoids the overflow that position + size could have.
    const uint64_t wanted = position < m_Size ? std::min(size, m_Size - position) : 0;
    bool ok = true;
    while (done < wanted)
    {
        // pread takes an explicit offset and leaves the descriptor's own position alone, so reads
        // do not disturb one another. It may return less than asked, hence the loop.
        const ssize_t n =
            pread(m_Fd, static_cast<char*>(buffer) + done, size_t(wanted - done), off_t(position + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            // The file shrank or failed under us: what is missing reads as zeros.
            memset(static_cast<char*>(buffer) + done, 0, size_t(wanted - done));
            ok = false;
            break;
        }
        done += uint64_t(n);
    }
    // This is the clipped length even after a failure, since the zero-filled tail counts too; the
    // return value tells the two apart.
    if (count != nullptr)
        *count = wanted;
    return ok;
}

} // namespace ak
