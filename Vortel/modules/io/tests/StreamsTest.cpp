/*
 * Tests the in-memory input stream, readAll and the forwarding done by the stream base classes
 * against small hand-made streams. On the input side a source counts the calls it gets and can be
 * set to read short or throw; on the output side a sink reports its destruction through a string
 * owned by the test. Calls within a test share one stream position, so later checks depend on the
 * calls before them.
 */
#include "Vortel/modules/io/ByteArrayInputStream.h"
#include "Vortel/modules/io/IOException.h"
#include "Vortel/modules/io/InputStream.h"
#include "Vortel/modules/io/OutputStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<uint8_t>;

Bytes bytesOf(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// A source with a name that can deliver short reads or fail, and counts what it was asked.
class SourceStream : public io::InputStream
{
public:
    SourceStream(std::string name, Bytes data) : m_sourceName(std::move(name)), m_bytes(std::move(data)) {}

    uint64_t read(void* buffer, uint64_t n) override
    {
        ++reads;
        if (failRead)
            throw io::IOException(lang::Format("Failed to read {0} bytes from {1}", n, m_sourceName));
        // Gives at most the bytes left; with shortBy at 2, a request for 6 of 6 bytes delivers 4.
        // A count not above shortBy is left whole, so shortening never turns a read into an empty
        // one.
        uint64_t count = std::min<uint64_t>(n, m_bytes.size() - m_pos);
        if (shortBy && count > shortBy)
            count -= shortBy;
        std::memcpy(buffer, m_bytes.data() + m_pos, count);
        m_pos += count;
        return count;
    }
    uint64_t skip(uint64_t n) override
    {
        const uint64_t count = std::min<uint64_t>(n, m_bytes.size() - m_pos);
        m_pos += count;
        return count;
    }
    bool seek(int64_t offset, int) override
    {
        // The second argument is ignored: the offset counts from the start of the data.
        m_pos = static_cast<size_t>(offset);
        return true;
    }
    int64_t tell() override { return static_cast<int64_t>(m_pos); }
    uint64_t available() override
    {
        ++availables;
        return m_bytes.size() - m_pos;
    }
    std::string name() override { return m_sourceName; }

    int reads = 0;
    int availables = 0;
    uint64_t shortBy = 0;
    bool failRead = false;

private:
    std::string m_sourceName;
    Bytes m_bytes;
    size_t m_pos = 0;
};

// A pass-through wrapper, as the base classes make it.
class Wrapper : public io::InputStream
{
public:
    using io::InputStream::InputStream;
};

class Sink : public io::OutputStream
{
public:
    Sink(std::string* finished) : m_finished(finished) {}
    // The string is written only here, which lets a test see whether the sink is still alive; it
    // must outlive the sink.
    ~Sink() override { *m_finished = "finished:" + m_text; }
    uint64_t write(const void* buffer, uint64_t n) override
    {
        m_text.append(static_cast<const char*>(buffer), n);
        return n;
    }
    std::string name() override { return "sink"; }

private:
    std::string* m_finished;
    std::string m_text;
};

class OutWrapper : public io::OutputStream
{
public:
    using io::OutputStream::OutputStream;
};

TEST(ByteArrayInputStream, CopiesNameAndBytesOfItsSource)
{
    lang::Ptr<SourceStream> source = lang::makePtr<SourceStream>("data/file.bin", bytesOf("hello world"));
    source->skip(6);
    lang::Ptr<io::ByteArrayInputStream> stream = lang::makePtr<io::ByteArrayInputStream>(source);
    // Both counters are checked before the test's own available() call below, which raises
    // availables to 2. Skipping 6 of the 11 bytes leaves "world", so the copy must hold 5.
    EXPECT_EQ(source->availables, 1);
    EXPECT_EQ(source->reads, 1);
    EXPECT_EQ(source->available(), 0u); // the source is read to its end, not moved back
    EXPECT_EQ(stream->name(), "data/file.bin");
    EXPECT_EQ(stream->available(), 5u);
    EXPECT_EQ(stream->tell(), 0);
    char buffer[16] = {};
    EXPECT_EQ(stream->read(buffer, sizeof(buffer)), 5u);
    EXPECT_STREQ(buffer, "world");
    EXPECT_EQ(stream->read(buffer, sizeof(buffer)), 0u);
}

TEST(ByteArrayInputStream, EmptySourceAndDefaultName)
{
    auto stream =
        lang::makePtr<io::ByteArrayInputStream>(lang::Ptr<io::InputStream>(new SourceStream("", {})));
    EXPECT_EQ(stream->available(), 0u);
    char c;
    EXPECT_EQ(stream->read(&c, 1), 0u);
    EXPECT_EQ(stream->name(), "ByteArrayInputStream");
}

TEST(ByteArrayInputStream, ReadSkipSeekAndTell)
{
    io::ByteArrayInputStream stream(bytesOf("0123456789"), "digits");
    char buffer[8] = {};
    EXPECT_EQ(stream.read(buffer, 3), 3u);
    EXPECT_EQ(std::string(buffer, 3), "012");
    EXPECT_EQ(stream.skip(2), 2u);
    EXPECT_EQ(stream.tell(), 5);
    EXPECT_EQ(stream.skip(100), 5u);
    EXPECT_EQ(stream.available(), 0u);

    struct Case
    {
        int64_t offset;
        int whence;
        int64_t position;
    };
    // Each case starts where the one before it ended, the first at 10, so their order matters.
    // Whence 0 counts from the start, 1 from the current position and 2 from the end: {2, 1} moves
    // 4 to 6, and {-1, 2} gives 10 - 1 = 9. The last two use an unknown whence, which leaves the
    // position at 9 while seek still returns true.
    const Case cases[] = {
        {4, 0, 4}, {2, 1, 6}, {-3, 1, 3}, {0, 2, 10}, {-1, 2, 9}, {5, 7, 9}, {0, -1, 9},
    };
    for (const Case& c : cases)
    {
        EXPECT_TRUE(stream.seek(c.offset, c.whence));
        EXPECT_EQ(stream.tell(), c.position) << c.offset << "/" << c.whence;
        EXPECT_EQ(stream.available(), static_cast<uint64_t>(10 - c.position));
    }
    EXPECT_EQ(stream.read(buffer, 8), 1u);
    EXPECT_EQ(buffer[0], '9');
}

TEST(ByteArrayInputStream, PositionsOutsideTheDataReadNothing)
{
    io::ByteArrayInputStream stream(bytesOf("abc"));
    char buffer[4] = {'x', 'x', 'x', 'x'};
    // With three bytes of data these aim at 10, 8, -1 and -97. Seek accepts them all, but reading
    // and skipping give 0 until a later seek lands inside the data.
    for (auto [offset, whence] : {std::pair<int64_t, int>{10, 0}, {5, 2}, {-1, 0}, {-100, 2}})
    {
        EXPECT_TRUE(stream.seek(offset, whence));
        EXPECT_EQ(stream.available(), 0u);
        EXPECT_EQ(stream.read(buffer, 4), 0u);
        EXPECT_EQ(stream.skip(4), 0u);
    }
    EXPECT_EQ(buffer[0], 'x');
    EXPECT_TRUE(stream.seek(1, 0));
    EXPECT_EQ(stream.read(buffer, 4), 2u);
}

TEST(ReadAll, FromTheCurrentPositionWithOneRead)
{
    auto stream = lang::makePtr<io::ByteArrayInputStream>(bytesOf("abcdef"));
    stream->skip(2);
    const lang::Ptr<io::InputStream> as = stream;
    EXPECT_EQ(io::readAll(as), bytesOf("cdef"));
    EXPECT_EQ(stream->available(), 0u);
    EXPECT_TRUE(io::readAll(as).empty());
}

TEST(ReadAll, ShortReadLeavesZerosAndErrorsPropagate)
{
    auto source = lang::makePtr<SourceStream>("s", bytesOf("abcdef"));
    source->shortBy = 2;
    const lang::Ptr<io::InputStream> as = source;
    // Six bytes are available but the single read delivers 4; the result keeps its length of 6 and
    // the missing tail stays zero. The read count shows that readAll does not ask again.
    EXPECT_EQ(io::readAll(as), (Bytes{'a', 'b', 'c', 'd', 0, 0}));
    EXPECT_EQ(source->reads, 1);

    auto failing = lang::makePtr<SourceStream>("/tmp/x", bytesOf("abc"));
    failing->failRead = true;
    try
    {
        // The constructor itself reads the source, so the exception comes out of it. The 3 in the
        // message is the number of bytes asked for, the source's whole length.
        io::ByteArrayInputStream stream{lang::Ptr<io::InputStream>(failing)};
        FAIL() << "no exception";
    }
    catch (const io::IOException& e)
    {
        EXPECT_STREQ(e.what(), "Failed to read 3 bytes from /tmp/x");
    }
    catch (...)
    {
        FAIL() << "wrong exception type";
    }
}

TEST(Streams, BaseClassesForwardToTheWrappedStream)
{
    auto inner = lang::makePtr<io::ByteArrayInputStream>(bytesOf("wrapped"), "inner");
    auto wrapper = lang::makePtr<Wrapper>(inner);
    EXPECT_EQ(wrapper->name(), "inner");
    EXPECT_EQ(wrapper->available(), 7u);
    EXPECT_EQ(wrapper->skip(2), 2u);
    EXPECT_EQ(wrapper->tell(), 2);
    char buffer[8] = {};
    EXPECT_EQ(wrapper->read(buffer, 3), 3u);
    EXPECT_EQ(std::string(buffer, 3), "app");
    EXPECT_TRUE(wrapper->seek(0, 0));
    EXPECT_EQ(inner->tell(), 0);

    // Nothing to forward to: an empty stream, not an endless call.
    Wrapper empty;
    EXPECT_EQ(empty.read(buffer, 8), 0u);
    EXPECT_EQ(empty.available(), 0u);
    EXPECT_FALSE(empty.seek(0, 0));
    EXPECT_EQ(empty.name(), "");
}

TEST(Streams, OutputFinishesWhenTheLastReferenceGoes)
{
    std::string finished;
    {
        lang::Ptr<io::OutputStream> sink(new Sink(&finished));
        lang::Ptr<io::OutputStream> wrapper(new OutWrapper(sink));
        // From here the wrapper's reference keeps the sink alive, and later copy keeps the
        // wrapper. Leaving the block drops copy, which destroys the wrapper and with it the sink,
        // and only then is finished filled.
        sink = nullptr;
        EXPECT_EQ(wrapper->write("ab", 2), 2u);
        EXPECT_EQ(wrapper->name(), "sink");
        lang::Ptr<io::OutputStream> copy = wrapper;
        wrapper = nullptr;
        EXPECT_EQ(copy->write("c", 1), 1u);
        EXPECT_EQ(finished, "");
    }
    EXPECT_EQ(finished, "finished:abc");
    OutWrapper nothing;
    EXPECT_EQ(nothing.write("x", 1), 0u);
}

} // namespace
