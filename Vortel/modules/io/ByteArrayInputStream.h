#pragma once
// An input stream over a private copy of bytes.
#include "Vortel/modules/io/InputStream.h"

namespace io
{

class ByteArrayInputStream : public InputStream
{
public:
    // Copies the name and all available bytes of the source, which is not kept. Exceptions of the
    // source propagate.
    explicit ByteArrayInputStream(const lang::Ptr<InputStream>& source);
    explicit ByteArrayInputStream(std::vector<uint8_t> data, std::string name = std::string()) noexcept;
    ~ByteArrayInputStream() override;

    uint64_t read(void* buffer, uint64_t n) override;
    uint64_t skip(uint64_t n) override;
    // Sets the position unchecked and returns true; an unknown whence changes nothing.
    bool seek(int64_t offset, int whence) override;
    int64_t tell() override;
    uint64_t available() override;
    // The source's name, or "ByteArrayInputStream" when that is empty.
    std::string name() override;

private:
    // Bytes left from the position; 0 when a seek put the position outside the data.
    uint64_t remaining() const noexcept;

    std::string m_name;
    std::vector<uint8_t> m_data;
    uint64_t m_position = 0;
};

} // namespace io
