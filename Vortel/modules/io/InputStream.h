#pragma once
// Reference-counted byte streams. The base classes forward every operation to a target stream (or
// to the wrapped inner stream while the target is the stream itself), so they double as
// pass-through wrappers; concrete streams override every operation.
#include "Vortel/modules/lang/Object.h"

#include <cstdint>
#include <string>
#include <vector>

namespace io
{

class InputStream : public lang::Object
{
public:
    enum Whence
    {
        SEEK_FROM_START = 0,
        SEEK_FROM_CURRENT = 1,
        SEEK_FROM_END = 2
    };

    InputStream() noexcept;
    explicit InputStream(lang::Ptr<InputStream> inner) noexcept;
    ~InputStream() override;

    // Bytes copied; 0 at the end.
    virtual uint64_t read(void* buffer, uint64_t n);
    virtual uint64_t skip(uint64_t n);
    // whence: 0 from the start, 1 from the current position, 2 from the end.
    virtual bool seek(int64_t offset, int whence);
    virtual int64_t tell();
    // Bytes from the current position to the end.
    virtual uint64_t available();
    virtual std::string name();

protected:
    // The stream that receives forwarded calls; the stream itself by default.
    void setTarget(InputStream* target) noexcept { m_target = target ? target : this; }
    InputStream* forwardTo() const noexcept;

    lang::Ptr<InputStream> m_inner;
    InputStream* m_target;
};

// available() once, a buffer of that size (zero-filled), one read() of the whole count. The read's
// result is not checked: a short read leaves the rest zero. The position is not moved back.
std::vector<uint8_t> readAll(const lang::Ptr<InputStream>& stream);

} // namespace io
