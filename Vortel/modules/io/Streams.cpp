/*
 * Implements the forwarding base streams and an input stream over a byte vector in memory. A base
 * method asks forwardTo for a receiver and passes the call on, or returns an empty result when
 * there is none. The in-memory stream keeps a position that seek may put beyond the data; its
 * read, skip and available all go through remaining(), which keeps them within bounds.
 */
#include "Vortel/modules/io/ByteArrayInputStream.h"
#include "Vortel/modules/io/IOException.h"
#include "Vortel/modules/io/InputStream.h"
#include "Vortel/modules/io/OutputStream.h"

#include <cstring>

namespace io
{

// Under the Itanium C++ ABI, a destructor defined out of line gives the class's virtual table and
// type information a single home here.
IOException::~IOException() = default;

// ---- InputStream ----

InputStream::InputStream() noexcept : m_target(this) {}

InputStream::InputStream(lang::Ptr<InputStream> inner) noexcept : m_inner(std::move(inner)), m_target(this) {}

InputStream::~InputStream() = default;

// An explicit target takes precedence over m_inner. It is a plain pointer that holds no reference,
// so whoever sets it must keep that stream alive.
InputStream* InputStream::forwardTo() const noexcept
{
    // A stream that overrides nothing and wraps nothing has nowhere to forward: it behaves as an
    // empty stream rather than calling itself for ever.
    if (m_target != this)
        return m_target;
    return m_inner.get();
}

uint64_t InputStream::read(void* buffer, uint64_t n)
{
    InputStream* to = forwardTo();
    return to ? to->read(buffer, n) : 0;
}

uint64_t InputStream::skip(uint64_t n)
{
    InputStream* to = forwardTo();
    return to ? to->skip(n) : 0;
}

bool InputStream::seek(int64_t offset, int whence)
{
    InputStream* to = forwardTo();
    return to ? to->seek(offset, whence) : false;
}

int64_t InputStream::tell()
{
    InputStream* to = forwardTo();
    // -1 tells a stream without a receiver from one that stands at position 0.
    return to ? to->tell() : -1;
}

uint64_t InputStream::available()
{
    InputStream* to = forwardTo();
    return to ? to->available() : 0;
}

std::string InputStream::name()
{
    InputStream* to = forwardTo();
    return to ? to->name() : std::string();
}

std::vector<uint8_t> readAll(const lang::Ptr<InputStream>& stream)
{
    // Counting starts at the current position, so bytes consumed earlier are not in the result.
    const uint64_t count = stream->available();
    std::vector<uint8_t> bytes(count);
    if (count != 0)
        stream->read(bytes.data(), count);
    return bytes;
}

// ---- OutputStream ----

OutputStream::OutputStream() noexcept : m_target(this) {}

OutputStream::OutputStream(lang::Ptr<OutputStream> inner) noexcept : m_inner(std::move(inner)), m_target(this)
{
}

OutputStream::~OutputStream() = default;

OutputStream* OutputStream::forwardTo() const noexcept
{
    if (m_target != this)
        return m_target;
    // May be null, which write() and name() test before they call on.
    return m_inner.get();
}

uint64_t OutputStream::write(const void* buffer, uint64_t n)
{
    OutputStream* to = forwardTo();
    // With no receiver nothing is written, and the 0 is the only sign of it.
    return to ? to->write(buffer, n) : 0;
}

std::string OutputStream::name()
{
    OutputStream* to = forwardTo();
    return to ? to->name() : std::string();
}

// ---- ByteArrayInputStream ----

ByteArrayInputStream::ByteArrayInputStream(const lang::Ptr<InputStream>& source)
    : m_name(source->name()), m_data(readAll(source))
{
}

ByteArrayInputStream::ByteArrayInputStream(std::vector<uint8_t> data, std::string name) noexcept
    : m_name(std::move(name)), m_data(std::move(data))
{
}

ByteArrayInputStream::~ByteArrayInputStream() = default;

uint64_t ByteArrayInputStream::remaining() const noexcept
{
    const uint64_t length = m_data.size();
    // The comparison prevents unsigned wrap-around: with 10 bytes and position 12, the subtraction
    // alone would give a huge count instead of 0.
    return m_position < length ? length - m_position : 0;
}

uint64_t ByteArrayInputStream::read(void* buffer, uint64_t n)
{
    const uint64_t left = remaining();
    const uint64_t count = n < left ? n : left;
    // An empty vector may have a null data pointer, so memcpy is left out when there is nothing to
    // copy.
    if (count != 0)
    {
        std::memcpy(buffer, m_data.data() + m_position, static_cast<size_t>(count));
        m_position += count;
    }
    return count;
}

uint64_t ByteArrayInputStream::skip(uint64_t n)
{
    const uint64_t left = remaining();
    const uint64_t count = n < left ? n : left;
    m_position += count;
    return count;
}

// No range is checked. A position past the end is accepted and makes later reads return 0; an
// unknown whence leaves the position as it was.
bool ByteArrayInputStream::seek(int64_t offset, int whence)
{
    switch (whence)
    {
    case SEEK_FROM_START:
        m_position = static_cast<uint64_t>(offset);
        break;
    case SEEK_FROM_CURRENT:
        m_position += static_cast<uint64_t>(offset);
        break;
    case SEEK_FROM_END:
        // A negative offset works through unsigned wrap-around: 10 bytes and -2 give position 8.
        m_position = static_cast<uint64_t>(m_data.size()) + static_cast<uint64_t>(offset);
        break;
    default:
        break;
    }
    return true;
}

int64_t ByteArrayInputStream::tell()
{
    return static_cast<int64_t>(m_position);
}

uint64_t ByteArrayInputStream::available()
{
    return remaining();
}

std::string ByteArrayInputStream::name()
{
    // The substitute name has no dot, so a type lookup by extension gives 0 for it.
    return m_name.empty() ? std::string("ByteArrayInputStream") : m_name;
}

} // namespace io
