#pragma once
// An output stream over a file, truncated or appended to. Closed (and flushed) with its last reference.
#include "Vortel/modules/io/OutputStream.h"

#include <memory>

namespace io
{

class FileOutputStream : public OutputStream
{
public:
    // Normalises the path and opens it truncated; missing parent folders are not created.
    explicit FileOutputStream(const std::string& path);
    // As above, appending to the file instead when append is set.
    FileOutputStream(const std::string& path, bool append);
    ~FileOutputStream() override;

    // n when all bytes were taken; raises on a write error; 0 for a short write without an error.
    uint64_t write(const void* buffer, uint64_t n) override;
    std::string name() override;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace io
