#pragma once
// An input stream over a file opened for binary reading.
#include "Vortel/modules/io/InputStream.h"

#include <memory>

namespace io
{

class FileInputStream : public InputStream
{
public:
    // Normalises the path with io::PathName and opens it; raises io::IOException when the path names
    // a folder (ends in a slash or is one) or cannot be opened.
    explicit FileInputStream(const std::string& path);
    ~FileInputStream() override;

    // Raises on a read error; a short count at the end of the file is not an error.
    uint64_t read(void* buffer, uint64_t n) override;
    // Seeks forward; past the end is not an error.
    uint64_t skip(uint64_t n) override;
    bool seek(int64_t offset, int whence) override;
    int64_t tell() override;
    uint64_t available() override;
    // The normalised path.
    std::string name() override;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace io
