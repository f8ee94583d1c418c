// The analytics message bytes, the compressed container and the stored-log file.
#include "Nimbrel/source/analytics/EventLogFormat.h"
#include "Nimbrel/source/analytics/analyticsevents.pb.h"
#include "Nimbrel/source/tests/RoadTestSupport.h"
#include "Vortel/modules/io/AppDataOutputStream.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>

namespace
{

using namespace hxn::analytics;

// Gives uppercase hex pairs parted by spaces. The loop variable is unsigned so that bytes from
// 0x80 up index the table correctly: 0x8B picks digits[8] and digits[11], "8B". As a signed char
// the shift could yield a negative index.
std::string hexOf(const std::string& bytes)
{
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes)
    {
        if (!out.empty())
            out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Builds the same content on every call, with a fixed time text, so two serialisations can be
// compared byte for byte. sampleLogs(2, 3) yields events "event 0/0" to "event 1/2". The
// "token-secret" in each sender is the marker that the file tests search for in the raw bytes.
StoredLogs sampleLogs(int logCount, int eventsPerLog)
{
    StoredLogs logs;
    for (int l = 0; l < logCount; ++l)
    {
        EventLog* log = logs.add_logs();
        log->set_sender("token-secret-" + std::to_string(l) + ",ZW52");
        for (int e = 0; e < eventsPerLog; ++e)
        {
            Event* event = log->add_events();
            event->set_name("event " + std::to_string(l) + "/" + std::to_string(e));
            event->set_time("2016-05-04T15:45:12.345+0300");
            Parameter* p = event->add_params();
            p->set_key("k");
            p->set_value(std::to_string(e));
        }
    }
    return logs;
}

// Reaches the stored file directly, beside the reader and writer under test, so that a test can
// inspect the raw bytes or plant its own.
class StoredLogFileTest : public roadtest::ScratchTest
{
protected:
    std::string filePath() const { return m_dir + "/appdata/" + kStoredLogName; }
    // A file that cannot be opened also gives an empty string, so a size of 0 does not tell a
    // missing file from an emptied one.
    std::string fileBytes() const
    {
        std::ifstream in(filePath(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Replaces the whole content. The stream creates no folders, so appdata must already exist
    // under m_dir.
    void putFile(const std::string& bytes) const
    {
        std::ofstream out(filePath(), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }
};

// Makes the zlib framing, as the counterpart to gzipBytes.
std::string zlibBytes(const std::string& bytes)
{
    // The size is both input and output: compress2 takes it as the room available, here the worst
    // case, and leaves the real length in it. Without the resize the result would carry trailing
    // zero bytes.
    uLongf size = compressBound(uLong(bytes.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
              uLong(bytes.size()), 9);
    out.resize(size);
    return out;
}

TEST(EventLogBytes, MessagesSerialiseToTheirWireBytes)
{
    Parameter p;
    p.set_key("a");
    p.set_value("b");
    // 0A is field 1 with wire type 2 (1 * 8 + 2), 01 the length and 61 the letter "a"; 12 is field
    // 2 in the same way.
    EXPECT_EQ(hexOf(p.SerializeAsString()), "0A 01 61 12 01 62");
    EXPECT_EQ(p.GetTypeName(), "hxn.analytics.Parameter");

    Event event;
    event.set_name("n");
    event.set_time("t");
    *event.add_params() = p;
    // The nested parameter is field 3, 3 * 8 + 2 = 0x1A, followed by its length of six bytes and
    // the very bytes checked above.
    EXPECT_EQ(hexOf(event.SerializeAsString()), "0A 01 6E 12 01 74 1A 06 0A 01 61 12 01 62");

    StoredLogs empty;
    EXPECT_EQ(empty.SerializeAsString().size(), 0u);
    const std::string container = compressedContainer(empty);
    // Even no content makes a full gzip member: 10 header bytes, 2 for an empty deflate block and
    // 8 of trailer.
    EXPECT_EQ(container.size(), 20u);
    EXPECT_EQ(uint8_t(container[0]), 0x1F);
    EXPECT_EQ(uint8_t(container[1]), 0x8B);
    // The 20 bytes grow to 32, the next multiple of 16.
    EXPECT_EQ(encipherContainer(container).size(), 32u);
}

TEST(EventLogBytes, TimeTextInTheLocalZone)
{
    const char* saved = std::getenv("TZ");
    // Copied before the first setenv, which may invalidate the text getenv pointed to. Afterwards
    // the pointer serves only to tell an unset variable from an empty one.
    const std::string savedTz = saved ? saved : "";
    // POSIX zone names invert the sign: Etc/GMT-3 is three hours east of UTC.
    setenv("TZ", "Etc/GMT-3", 1);
    tzset();
    // The instant is 12:45:12.345 in UTC, so both the hour and the offset must show the three
    // hours.
    EXPECT_EQ(timeText(1462365912345LL), "2016-05-04T15:45:12.345+0300");
    // Five milliseconds must be padded to three digits, "005" and not "5".
    EXPECT_EQ(timeText(1462365912005LL), "2016-05-04T15:45:12.005+0300");
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(timeText(0), "1970-01-01T00:00:00.000+0000");
    if (saved)
        setenv("TZ", savedTz.c_str(), 1);
    else
        unsetenv("TZ");
    // The zone belongs to the whole process, so it is loaded again after the variable is restored;
    // later tests would otherwise run in UTC.
    tzset();
}

TEST(EventLogBytes, ContainersOfBothFramingsParseAndDamageKeepsWhatCameBefore)
{
    const StoredLogs logs = sampleLogs(3, 4);
    const std::string plain = logs.SerializeAsString();
    for (const std::string& container : {gzipBytes(plain), zlibBytes(plain)})
    {
        StoredLogs back;
        EXPECT_TRUE(
            parseContainer(reinterpret_cast<const uint8_t*>(container.data()), container.size(), back));
        EXPECT_EQ(back.SerializeAsString(), plain);
    }

    // A container cut short: the logs before the cut are kept.
    const std::string gz = gzipBytes(plain);
    StoredLogs cut;
    // The gzip trailer is 8 bytes long, so cutting 12 also removes the last 4 bytes of deflate
    // data. The return value is left open; the test is about what remains in the message.
    parseContainer(reinterpret_cast<const uint8_t*>(gz.data()), gz.size() - 12, cut);
    // The cut falls near the end of the third log, which may be partly there or absent; the first
    // two must have arrived.
    ASSERT_GE(cut.logs_size(), 2);
    EXPECT_EQ(cut.logs(0).SerializeAsString(), logs.logs(0).SerializeAsString());

    // Not a container at all: nothing parsed.
    const std::string junk = "this is no gzip member";
    StoredLogs none;
    parseContainer(reinterpret_cast<const uint8_t*>(junk.data()), junk.size(), none);
    EXPECT_EQ(none.logs_size(), 0);
}

TEST(EventLogBytes, ALengthClaimBeyondTheParseLimitEndsAtOnce)
{
    // One log claiming 1 GiB, backed by a few bytes: the parser refuses the claim without reserving it.
    std::string claim = "\x0A";
    // Written as a varint, seven bits a byte with the lowest first: 1 << 30 passes the loop four
    // times and leaves 4, giving 80 80 80 80 04.
    uint32_t n = 1u << 30;
    while (n >= 0x80)
    {
        claim += char((n & 0x7F) | 0x80);
        n >>= 7;
    }
    claim += char(n);
    claim += std::string(64, 'x');
    const std::string gz = gzipBytes(claim);
    StoredLogs logs;
    EXPECT_FALSE(parseContainer(reinterpret_cast<const uint8_t*>(gz.data()), gz.size(), logs));
    // At most the partly filled log itself, with nothing of the claim in it.
    ASSERT_LE(logs.logs_size(), 1);
    if (logs.logs_size() == 1)
    {
        EXPECT_LT(logs.logs(0).ByteSizeLong(), 1024u);
    }

    // More than 64 MiB once inflated (a bomb of a few dozen KiB): the parse stops at the limit.
    std::string big;
    // Each round adds 1003 bytes, so the loop overshoots its bound by at most 1002 and the
    // reserved 4096 extra bytes suffice without a reallocation.
    big.reserve(size_t(kParseLimitBytes) + 4096);
    while (big.size() < size_t(kParseLimitBytes) + 1024)
    {
        // Unknown field 15 (wire type 2), 1000 bytes each.
        big += "\x7A\xE8\x07";
        // Must match the length written just before: E8 07 is 0x68 + 7 * 128 = 104 + 896 = 1000.
        big.append(1000, 'z');
    }
    const std::string bomb = gzipBytes(big);
    // The compressed input stays under 1 MiB, so it is the inflated size that has to trigger the
    // refusal.
    EXPECT_LT(bomb.size(), size_t(1) << 20);
    StoredLogs bombed;
    EXPECT_FALSE(parseContainer(reinterpret_cast<const uint8_t*>(bomb.data()), bomb.size(), bombed));
}

TEST_F(StoredLogFileTest, WritesEncipheredAndReadsBack)
{
    const StoredLogs logs = sampleLogs(2, 3);
    writeStoredLogFile(logs);
    const std::string bytes = fileBytes();
    EXPECT_EQ(bytes.size() % 16, 0u);
    EXPECT_EQ(bytes.find("token-secret"), std::string::npos);
    // Holds unless both gzip magic bytes are present; one of them alone may turn up in enciphered
    // data by chance.
    EXPECT_NE(uint8_t(bytes[0]) == 0x1F && uint8_t(bytes[1]) == 0x8B, true);
    StoredLogs back;
    readStoredLogFile(back);
    EXPECT_EQ(back.SerializeAsString(), logs.SerializeAsString());

    clearStoredLogFile();
    EXPECT_EQ(fileBytes().size(), 0u);
    roadtest::LogRecorder recorder;
    // The target still holds the two logs read before, so a count of 0 shows that reading replaces
    // the old content even when the file is empty.
    readStoredLogFile(back);
    EXPECT_EQ(back.logs_size(), 0);
    EXPECT_TRUE(recorder.entries().empty()) << "an empty file reads quietly";
}

TEST_F(StoredLogFileTest, PlainAndZlibFilesAreReadAndSavedEnciphered)
{
    const StoredLogs logs = sampleLogs(1, 2);
    // The second round puts a plain file over the enciphered one left by the first, so each
    // framing starts from an unenciphered file.
    for (const std::string& plainFile : {compressedContainer(logs), zlibBytes(logs.SerializeAsString())})
    {
        putFile(plainFile);
        StoredLogs back;
        readStoredLogFile(back);
        EXPECT_EQ(back.SerializeAsString(), logs.SerializeAsString());
        writeStoredLogFile(back);
        EXPECT_EQ(fileBytes().find("token-secret"), std::string::npos);
        EXPECT_EQ(fileBytes().size() % 16, 0u);
    }
}

TEST_F(StoredLogFileTest, UnknownFieldsSurviveARewrite)
{
    StoredLogs logs = sampleLogs(1, 1);
    std::string bytes = logs.SerializeAsString();
    // 7A is 15 * 8 + 2 and 03 the length of "xyz". The escape ends before the "x" because that is
    // no hex digit; a text starting with a to f would be swallowed by it.
    const std::string unknown = "\x7A\x03xyz"; // field 15, length-delimited
    bytes += unknown;
    putFile(gzipBytes(bytes));
    StoredLogs back;
    readStoredLogFile(back);
    writeStoredLogFile(back);
    StoredLogs again;
    readStoredLogFile(again);
    // An exact comparison works because the unknown field was appended last, and protobuf writes
    // unknown fields after the known ones.
    EXPECT_EQ(again.SerializeAsString(), bytes);
}

TEST_F(StoredLogFileTest, MissingAndDamagedFiles)
{
    {
        roadtest::LogRecorder recorder;
        // Starts with a log in it, so the count of 0 proves that a failed read also empties its
        // target.
        StoredLogs logs = sampleLogs(1, 1);
        readStoredLogFile(logs);
        EXPECT_EQ(logs.logs_size(), 0);
        // Only the beginning of the message is compared, since the reason after it can vary.
        bool warned = false;
        for (const auto& e : recorder.entries())
            warned |= e.tag == "Analytics::EventDispatcher" && e.function == "loadStoredLogs" &&
                      e.message.rfind("Could not read persisted events: ", 0) == 0;
        EXPECT_TRUE(warned);
    }
    writeStoredLogFile(sampleLogs(2, 2));
    std::string bytes = fileBytes();
    // Five bytes less leaves a length that is no multiple of 16. Unlike a cut gzip container, this
    // yields no logs at all.
    putFile(bytes.substr(0, bytes.size() - 5)); // a truncated enciphered file
    StoredLogs logs;
    readStoredLogFile(logs);
    EXPECT_EQ(logs.logs_size(), 0);

    // A log missing its required sender: parsed all the same.
    StoredLogs partial;
    // Neither sender nor time is set, hence the Partial serialiser below, which skips the check
    // for required fields.
    partial.add_logs()->add_events()->set_name("x");
    putFile(gzipBytes(partial.SerializePartialAsString()));
    readStoredLogFile(logs);
    ASSERT_EQ(logs.logs_size(), 1);
    EXPECT_EQ(logs.logs(0).events(0).name(), "x");
    // ...and written back as it is: serialisation does not check completeness.
    EXPECT_NO_THROW(writeStoredLogFile(logs));
    readStoredLogFile(logs);
    EXPECT_EQ(logs.logs(0).events(0).name(), "x");
}

} // namespace

namespace
{

// The fuzz target's starting inputs, made by our own writer; each reads as intended here, and with
// TORVO_WRITE_ANALYTICS_CORPUS set to the source root they are written to fuzz/corpus/stored_logs/.
TEST(AnalyticsCorpusTest, StartingInputsReadAsIntended)
{
    std::vector<std::pair<std::string, std::string>> files;
    const StoredLogs logs = sampleLogs(2, 3);
    const std::string container = compressedContainer(logs);
    const std::vector<uint8_t> enciphered = encipherContainer(container);
    files.emplace_back("enciphered.pb", std::string(enciphered.begin(), enciphered.end()));
    files.emplace_back("plain_gzip.pb", container);
    files.emplace_back("plain_zlib.pb", zlibBytes(logs.SerializeAsString()));
    const std::vector<uint8_t> empty = encipherContainer(compressedContainer(StoredLogs()));
    files.emplace_back("enciphered_empty.pb", std::string(empty.begin(), empty.end()));
    // Half a container, for which no particular content is expected.
    files.emplace_back("truncated.pb", container.substr(0, container.size() / 2));
    for (const auto& [name, bytes] : files)
    {
        // Takes enciphered and plain files alike and returns the container inside, so every input
        // follows one path.
        const std::vector<uint8_t> found = containerOfFile(std::vector<uint8_t>(bytes.begin(), bytes.end()));
        StoredLogs back;
        parseContainer(found.data(), found.size(), back);
        // The empty and truncated inputs only have to pass through without a crash; the other
        // three must give back the full logs.
        if (name == "enciphered.pb" || name.rfind("plain", 0) == 0)
        {
            EXPECT_EQ(back.SerializeAsString(), logs.SerializeAsString()) << name;
        }
    }
    const char* root = std::getenv("TORVO_WRITE_ANALYTICS_CORPUS");
    // An ordinary run ends here and writes nothing into the source tree.
    if (root == nullptr)
        return;
    // Only the last folder level is created, so fuzz/corpus must exist under the root.
    const std::string folder = std::string(root) + "/fuzz/corpus/stored_logs";
    ::mkdir(folder.c_str(), 0777);
    for (const auto& [name, bytes] : files)
    {
        std::ofstream out(folder + "/" + name, std::ios::binary);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }
}

} // namespace
