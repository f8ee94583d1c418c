// The storage's formats without a network: service keys, the two value encodings and their hostile
// inputs, the answer readers and the version-hash file.
#include "Nimbrel/source/core/Exception.h"
#include "Nimbrel/source/core/Lzma.h"
#include "Nimbrel/source/session/LocalStorage.h"
#include "Nimbrel/source/storage/Storage.h"
#include "Nimbrel/source/storage/StorageFormats.h"
#include "Nimbrel/source/tests/RoadTestSupport.h"
#include "Vortel/modules/util/BaseN.h"
#include "Vortel/modules/util/Json.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace
{

using hxn::StorageJsonParser;
namespace storage = hxn::storage;

// The code of the hxn::Exception the call raises; nullopt when it raises nothing.
template <class Call> std::optional<int> codeOf(Call call)
{
    // Only hxn::Exception is turned into a code. Any other exception leaves the helper and fails
    // the calling test, so nullopt means that the call returned normally.
    try
    {
        call();
    }
    catch (const hxn::Exception& e)
    {
        return e.getErrorCode();
    }
    return std::nullopt;
}

// Each row runs one key through buildServiceKey under one scheme. Letters and digits stay as they
// are and other bytes become an underscore and their hex value: the underscore is 0x5F, so level_1
// turns into level_5F1. The prefix of PrefixedEscaped is put in front unescaped, and the unnamed
// scheme 7 gives the same key as Escaped.
TEST(StorageKeys, EscapingByScheme)
{
    struct Case
    {
        uint32_t scheme;
        const char* key;
        const char* serviceKey;
    };
    // In the row with bytes C3 and A9 the expected text has eight hex digits per byte, the byte
    // value sign-extended to 32 bits. Service keys built this way name stored data, so a change of
    // the digits would address other entries.
    const Case cases[] = {
        {hxn::Storage::PrefixedEscaped, "level_1", "[my]/[client]/level_5F1"},
        {hxn::Storage::Escaped, "level_1", "level_5F1"},
        {7, "level_1", "level_5F1"},
        {hxn::Storage::Verbatim, "level_1", "level_1"},
        {hxn::Storage::PrefixedEscaped, "\xC3\xA9", "[my]/[client]/_FFFFFFC3_FFFFFFA9"},
        {hxn::Storage::Escaped, "a/b c", "a_2Fb_20c"},
        {hxn::Storage::Escaped, "Az09", "Az09"},
    };
    // The constructor refuses a null session, as the last check shows, so even a test that
    // compares only key text has to make one.
    auto session = roadtest::makeSession("https://127.0.0.1:1", "t");
    for (const Case& c : cases)
    {
        hxn::Storage storage(session, c.scheme);
        EXPECT_EQ(storage.buildServiceKey(c.key), c.serviceKey) << c.key;
    }
    EXPECT_EQ(storage::escapeKey("\t"), "_9") << "one digit below 0x10";
    EXPECT_THROW(hxn::Storage(nullptr), hxn::Exception);
}

// Takes the encoded value apart again to pin the container's layout: one properties byte, four
// bytes of dictionary size, eight bytes of uncompressed length, then the stream.
TEST(StorageValues, SDKv2IsBase64OfTheLzmaContainer)
{
    const std::string value(65536, 'v');
    const std::string encoded = storage::encodeValue(value, "SDKv2");
    const std::string container = util::BaseN<3, 4>::decode(encoded);
    // The header is 1 + 4 + 8 = 13 bytes. This has to be an ASSERT, because indexing and substr
    // below need those bytes to exist.
    ASSERT_GT(container.size(), 13u);
    EXPECT_EQ(uint8_t(container[0]), 0x5D);
    // The expected bytes contain zeros, so the string is built with an explicit length; a plain
    // literal would end at the first zero. Read little-endian, 00 40 00 00 is 0x4000.
    EXPECT_EQ(container.substr(1, 4), std::string("\x00\x40\x00\x00", 4)) << "16384";
    // The length field is little-endian too: the 1 in the third byte is 0x10000, the 65536
    // characters of the value.
    EXPECT_EQ(container.substr(5, 8), std::string("\x00\x00\x01\x00\x00\x00\x00\x00", 8));
    EXPECT_EQ(storage::decodeValue(encoded, "SDKv2"), value);
    EXPECT_EQ(storage::decodeValue(encoded, ""), value) << "every other name is SDKv2";
    EXPECT_EQ(storage::decodeValue(encoded, "other"), value);
    // An asterisk is not in the base64 alphabet, so getting raw* back unchanged shows that SDKv1
    // has no base64 step in either direction.
    EXPECT_EQ(storage::encodeValue("raw*", "SDKv1"), "raw*");
    EXPECT_EQ(storage::decodeValue("raw*", "SDKv1"), "raw*");
    // Line breaks and spaces inside the base64 text are skipped.
    std::string broken = encoded.substr(0, 10) + " \r\n" + encoded.substr(10);
    EXPECT_EQ(storage::decodeValue(broken, "SDKv2"), value);
}

TEST(StorageValues, HostileValuesRaiseInvalidResponse)
{
    // The first five header bytes, properties and dictionary size, without the length. The
    // explicit 5 keeps the zero bytes.
    std::string header("\x5D\x00\x40\x00\x00", 5);
    const auto withLength = [&](uint64_t length)
    {
        // Appends the length low byte first and no stream at all, 13 bytes in total. For 2^40 the
        // only set bit falls in byte 5 of the field, as 40 / 8 = 5.
        std::string container = header;
        for (int i = 0; i < 8; ++i)
            container += char((length >> (8 * i)) & 0xFF);
        return util::BaseN<3, 4>::encode(container);
    };
    std::string damaged = util::BaseN<3, 4>::decode(storage::encodeValue("some value", "SDKv2"));
    // Byte 5 is the lowest byte of the length field. "some value" has 10 characters, so the field
    // now says 11 while the stream still yields 10.
    damaged[5] = char(damaged[5] + 1); // states one byte more than the stream holds
    struct Case
    {
        const char* name;
        std::string value;
    };
    // QUJD is valid base64 by itself, so only the asterisk can cause the refusal. The cap row is
    // one byte over, 16777217, which tests the boundary itself.
    const Case cases[] = {
        {"an asterisk", "QUJD*"},
        {"shorter than the header", util::BaseN<3, 4>::encode("\x5D\x00")},
        {"2^40 bytes stated in 13 bytes", withLength(uint64_t(1) << 40)},
        {"above the 16 MiB cap", withLength((uint64_t(16) << 20) + 1)},
        {"a length the stream does not fill", util::BaseN<3, 4>::encode(damaged)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(codeOf([&] { storage::decodeValue(c.value, "SDKv2"); }), std::optional<int>(-2)) << c.name;

    // The cap is a setting: a genuine value above it is refused, the same value under a larger cap read.
    const std::string encoded = storage::encodeValue(std::string(size_t(3) << 19, 'b'), "SDKv2");
    storage::setValueLengthCap(uint64_t(1) << 20);
    EXPECT_EQ(codeOf([&] { storage::decodeValue(encoded, "SDKv2"); }), std::optional<int>(-2));
    storage::setValueLengthCap(uint64_t(2) << 20);
    EXPECT_EQ(storage::decodeValue(encoded, "SDKv2").size(), size_t(3) << 19);
    // The cap outlives this test, so it is put back to 16 MiB; left at 2 MiB it would change what
    // later tests in the process can decode.
    storage::setValueLengthCap(uint64_t(16) << 20);
    EXPECT_EQ(storage::getValueLengthCap(), uint64_t(16) << 20);
}

TEST(StorageAnswers, ReadersAcceptTheirLayoutsOnly)
{
    EXPECT_EQ(StorageJsonParser::parseSetResponse(R"([{"hash":"h1","x":1}])"), "h1");
    EXPECT_EQ(StorageJsonParser::parseGetResponse(R"([{"hash":"h","value":"v"}])"),
              std::make_pair(std::string("h"), std::string("v")));
    // A missing encoding and one that is not a string both read as "", which decodeValue treats as
    // SDKv2.
    EXPECT_EQ(StorageJsonParser::parseEncoding(R"([{"hash":"h","value":"v"}])"), "");
    EXPECT_EQ(StorageJsonParser::parseEncoding(R"([{"encoding":3,"hash":"h","value":"v"}])"), "");
    EXPECT_EQ(StorageJsonParser::parseEncoding(R"([{"encoding":"SDKv1","hash":"h","value":"v"}])"), "SDKv1");
    const auto states = StorageJsonParser::parseQueryResponse(
        R"({"result":[{"accountId":"a","states":[{"value":"1","encoding":"SDKv1"}]},)"
        R"({"accountId":"a","states":[{"value":"2"}]},{"accountId":"b","states":[{"value":"3"}]}]})");
    EXPECT_EQ(states.size(), 2u);
    EXPECT_EQ(states.at("a"), (hxn::StoredState{"1", "SDKv1"})) << "the first entry of an account wins";
    EXPECT_EQ(states.at("b"), (hxn::StoredState{"3", ""}));
    EXPECT_TRUE(StorageJsonParser::parseQueryResponse(R"({"result":[]})").empty());

    struct Case
    {
        const char* body;
        bool lengthMessage;
    };
    // lengthMessage marks the arrays that do not hold exactly one element. These have their own
    // message; the other bodies raise the same code with a different text.
    const Case bad[] = {
        {"[]", true},
        {R"([{"hash":"a"},{"hash":"b"}])", true},
        {R"({"hash":"a"})", false},
        {R"([{"hash":1}])", false},
        {"not json", false},
    };
    for (const Case& c : bad)
    {
        try
        {
            StorageJsonParser::parseSetResponse(c.body);
            // Reached only when the parser accepted the bad body.
            ADD_FAILURE() << c.body;
        }
        catch (const hxn::Exception& e)
        {
            EXPECT_EQ(e.getErrorCode(), -2) << c.body;
            // Comparing two booleans checks both directions: the length message must appear where
            // it is expected and must not appear elsewhere.
            EXPECT_EQ(std::string(e.what()) == "StorageJsonParser: Invalid JSON response.", c.lengthMessage) << c.body;
        }
    }
    // An account with an empty states array is an error, although an empty result array above is a
    // valid answer without accounts.
    EXPECT_EQ(codeOf([] { StorageJsonParser::parseQueryResponse(R"({"result":[{"accountId":"a","states":[]}]})"); }),
              std::optional<int>(-2));
    EXPECT_EQ(codeOf([] { StorageJsonParser::parseGetResponse(R"([{"hash":"h"}])"); }), std::optional<int>(-2));
}

// One function maps both HTTP statuses and the negative codes of hxn::Exception; -2 is the code
// the parsers and decodeValue raise. Whatever has no row of its own kind, even 200 or 0, ends as
// RequestFailed.
TEST(StorageErrors, StatusesAndExceptionCodesMapToTheirErrors)
{
    struct Case
    {
        int32_t statusOrCode;
        hxn::Storage::ErrorCode code;
    };
    const Case cases[] = {
        {400, hxn::Storage::InvalidParameters}, {404, hxn::Storage::NotFound},    {409, hxn::Storage::Conflict},
        {-1, hxn::Storage::InternalError},      {-2, hxn::Storage::InvalidResponse}, {401, hxn::Storage::RequestFailed},
        {500, hxn::Storage::RequestFailed},     {0, hxn::Storage::RequestFailed},   {200, hxn::Storage::RequestFailed},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hxn::Storage::toErrorCode(c.statusOrCode), c.code) << c.statusOrCode;
}

class VersionHashFileTest : public roadtest::ScratchTest
{
protected:
    // Both helpers make their own LocalStorage object, so a test sees what the hash functions left
    // under the name, not the state of an object it still holds.
    static std::string content(const std::string& name) { return hxn::LocalStorage(name).getData(); }
    static void write(const std::string& name, const std::string& text)
    {
        hxn::LocalStorage file(name);
        file.setData(text);
    }
};

TEST_F(VersionHashFileTest, ReadStoreAndRemoveKeepTheFilesOtherMembers)
{
    const std::string name = "corvane_storage_hashes_p1";
    EXPECT_EQ(storage::readHash(name, "k"), "") << "missing file";
    write(name, "");
    EXPECT_EQ(storage::readHash(name, "k"), "") << "empty file";
    write(name, R"({"other":1})");
    EXPECT_EQ(storage::readHash(name, "k"), "") << "no hashes";
    // Removing from a file without a hashes member must leave its text exactly as it was.
    storage::removeHash(name, "k");
    EXPECT_EQ(content(name), R"({"other":1})") << "nothing written without hashes";

    storage::storeHash(name, "k", "h1");
    EXPECT_EQ(storage::readHash(name, "k"), "h1");
    EXPECT_EQ(util::JSON::parse(content(name))["other"].getInt(), 1) << "other members survive";
    // Storing under an existing key replaces its hash, while j gets an entry beside it.
    storage::storeHash(name, "k", "h2");
    storage::storeHash(name, "j", "h3");
    EXPECT_EQ(storage::readHash(name, "k"), "h2");
    storage::removeHash(name, "absent");
    storage::removeHash(name, "k");
    EXPECT_EQ(storage::readHash(name, "k"), "");
    EXPECT_EQ(storage::readHash(name, "j"), "h3");

    // Text that does not parse counts as no content: storing starts a new object. An array root
    // below does parse, so it is kept and the hash is dropped without an exception.
    write(name, "not json");
    storage::storeHash(name, "k", "h4");
    EXPECT_EQ(content(name), R"({"hashes":{"k":"h4"}})");
    write(name, "[1]");
    storage::storeHash(name, "k", "h5");
    EXPECT_EQ(content(name), "[1]") << "an array root stays as it was";
    // A hash that is not a string reads like a missing one.
    write(name, R"({"hashes":{"k":7}})");
    EXPECT_EQ(storage::readHash(name, "k"), "");
}

} // namespace
