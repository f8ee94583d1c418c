#include "Nimbrel/source/analytics/EventLogFormat.h"

#include "Nimbrel/source/analytics/analyticsevents.pb.h"
#include "Vortel/modules/io/AppDataInputStream.h"
#include "Vortel/modules/io/AppDataOutputStream.h"
#include "Vortel/modules/io/ByteArrayInputStream.h"
#include "Vortel/modules/lang/Log.h"
#include "Vortel/modules/util/AesCipher.h"
#include "Vortel/modules/util/Registry.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>

namespace hxn::analytics
{

namespace
{

constexpr size_t kZlibBufferBytes = 64 * 1024;
const char* const kDispatcherTag = "Analytics::EventDispatcher";

AesCipher::Ptr makeStoredLogCipher()
{
    uint8_t key[util::registry::kKeyLength];
    util::registry::copyKey(key);
    AesCipher::Ptr cipher =
        AesCipher::create(key, sizeof(key), AesCipher::KEY_LENGTH_FROM_KEY, AesCipher::PAD_MODE_ISO10126);
    volatile uint8_t* wipe = key;
    for (size_t i = 0; i < sizeof(key); ++i)
        wipe[i] = 0;
    return cipher;
}

// Inflates the compressed bytes of a copying stream in pieces, for the parser to read.
class InflatingInputStream : public google::protobuf::io::ZeroCopyInputStream
{
public:
    explicit InflatingInputStream(google::protobuf::io::CopyingInputStream* source)
        : m_source(source), m_in(8192), m_out(kZlibBufferBytes)
    {
        std::memset(&m_zs, 0, sizeof m_zs);
        m_ok = inflateInit2(&m_zs, 15 + 32) == Z_OK;
    }
    ~InflatingInputStream() override
    {
        if (m_ok)
            inflateEnd(&m_zs);
    }

    bool Next(const void** data, int* size) override
    {
        if (m_backup > 0)
        {
            *data = m_out.data() + (m_produced - size_t(m_backup));
            *size = m_backup;
            m_byteCount += m_backup;
            m_backup = 0;
            return true;
        }
        while (m_ok && !m_ended)
        {
            if (m_zs.avail_in == 0 && !m_sourceEnded)
            {
                const int n = m_source->Read(m_in.data(), int(m_in.size()));
                if (n <= 0)
                    m_sourceEnded = true;
                else
                {
                    m_zs.next_in = m_in.data();
                    m_zs.avail_in = uInt(n);
                }
            }
            m_zs.next_out = m_out.data();
            m_zs.avail_out = uInt(m_out.size());
            const int status = inflate(&m_zs, Z_NO_FLUSH);
            m_produced = m_out.size() - m_zs.avail_out;
            if (status == Z_STREAM_END || (status != Z_OK && status != Z_BUF_ERROR))
                m_ended = true;
            else if (status == Z_BUF_ERROR && m_zs.avail_in == 0 && m_sourceEnded)
                m_ended = true; // truncated: what came out so far is all there is
            if (m_produced > 0)
            {
                *data = m_out.data();
                *size = int(m_produced);
                m_byteCount += int64_t(m_produced);
                return true;
            }
        }
        return false;
    }

    void BackUp(int count) override
    {
        m_backup = count;
        m_byteCount -= count;
    }

    bool Skip(int count) override
    {
        const void* data = nullptr;
        int size = 0;
        while (count > 0 && Next(&data, &size))
        {
            if (size > count)
            {
                BackUp(size - count);
                return true;
            }
            count -= size;
        }
        return count == 0;
    }

    int64_t ByteCount() const override { return m_byteCount; }

private:
    google::protobuf::io::CopyingInputStream* m_source;
    z_stream m_zs;
    std::vector<Bytef> m_in;
    std::vector<Bytef> m_out;
    size_t m_produced = 0;
    int m_backup = 0;
    int64_t m_byteCount = 0;
    bool m_ok = false;
    bool m_ended = false;
    bool m_sourceEnded = false;
};

} // namespace

// The adapter from a base-library input stream to the parser's copying stream: it takes the source's
// whole content on construction.
class StringInputStream : public google::protobuf::io::CopyingInputStream
{
public:
    explicit StringInputStream(lang::Ptr<io::InputStream> source)
        : m_bytes(new io::ByteArrayInputStream(source))
    {
    }
    explicit StringInputStream(std::vector<uint8_t> bytes)
        : m_bytes(new io::ByteArrayInputStream(std::move(bytes)))
    {
    }
    ~StringInputStream() override = default;
    int Read(void* buffer, int size) override
    {
        return size <= 0 ? 0 : int(m_bytes->read(buffer, uint64_t(size)));
    }
    int Skip(int count) override { return count <= 0 ? 0 : int(m_bytes->skip(uint64_t(count))); }

private:
    lang::Ptr<io::ByteArrayInputStream> m_bytes;
};

std::string timeText(int64_t millis)
{
    const int64_t seconds = millis / 1000;
    const long long remainder = millis % 1000;
    char pattern[50];
    std::snprintf(pattern, sizeof pattern, "%%Y-%%m-%%dT%%H:%%M:%%S.%3.3lld%%z", remainder);
    const time_t whole = time_t(seconds);
    struct tm local;
    if (!localtime_r(&whole, &local))
        return std::string();
    char text[50];
    const size_t n = std::strftime(text, sizeof text, pattern, &local);
    return std::string(text, n);
}

std::string gzipBytes(const std::string& bytes)
{
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    if (deflateInit2(&zs, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    std::string out;
    std::vector<Bytef> buffer(kZlibBufferBytes);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    zs.avail_in = uInt(bytes.size());
    int status = Z_OK;
    do
    {
        zs.next_out = buffer.data();
        zs.avail_out = uInt(buffer.size());
        status = deflate(&zs, Z_FINISH);
        out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - zs.avail_out);
    } while (status == Z_OK || (status == Z_BUF_ERROR && zs.avail_out == 0));
    deflateEnd(&zs);
    if (status != Z_STREAM_END)
        throw std::runtime_error("deflate failed");
    return out;
}

std::string compressedContainer(const google::protobuf::MessageLite& message)
{
    return gzipBytes(message.SerializePartialAsString()); // completeness is not checked
}

bool parseContainer(const uint8_t* data, size_t size, google::protobuf::MessageLite& message)
{
    message.Clear();
    StringInputStream source(std::vector<uint8_t>(data, data + size));
    InflatingInputStream inflater(&source);
    google::protobuf::io::CodedInputStream coded(&inflater);
    coded.SetTotalBytesLimit(kParseLimitBytes);
    coded.SetRecursionLimit(100);
    if (!message.MergePartialFromCodedStream(&coded))
        return false;
    return message.IsInitialized();
}

std::vector<uint8_t> encipherContainer(const std::string& container)
{
    std::vector<uint8_t> out;
    AesCipher::Ptr cipher = makeStoredLogCipher();
    cipher->encrypt(reinterpret_cast<const uint8_t*>(container.data()), container.size(), out);
    return out;
}

std::vector<uint8_t> containerOfFile(const std::vector<uint8_t>& fileBytes)
{
    if (!fileBytes.empty())
    {
        std::vector<uint8_t> plain;
        AesCipher::Ptr cipher = makeStoredLogCipher();
        if (cipher->decrypt(fileBytes, plain) && plain.size() >= 2 && plain[0] == 0x1F && plain[1] == 0x8B)
            return plain;
    }
    return fileBytes;
}

void readStoredLogFile(StoredLogs& logs)
{
    logs.Clear();
    std::vector<uint8_t> bytes;
    try
    {
        lang::Ptr<io::InputStream> file(new io::AppDataInputStream(kStoredLogName));
        bytes = io::readAll(file);
    }
    catch (const std::exception& e)
    {
        lang::log::print(kDispatcherTag, __FILE__, "loadStoredLogs", __LINE__, lang::log::WARNING,
                         "Could not read persisted events: %s", e.what());
        return;
    }
    if (bytes.empty())
        return;
    const std::vector<uint8_t> container = containerOfFile(bytes);
    parseContainer(container.data(), container.size(), logs);
}

void writeStoredLogFile(const StoredLogs& logs)
{
    writeStoredContainer(compressedContainer(logs));
}

void writeStoredContainer(const std::string& container)
{
    const std::vector<uint8_t> data = encipherContainer(container);
    lang::Ptr<io::AppDataOutputStream> out(new io::AppDataOutputStream(kStoredLogName));
    out->write(data.data(), data.size());
    out->commit();
}

void clearStoredLogFile()
{
    lang::Ptr<io::AppDataOutputStream> out(new io::AppDataOutputStream(kStoredLogName));
    out->commit();
}

} // namespace hxn::analytics
