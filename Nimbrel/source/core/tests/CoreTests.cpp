/*
 * Checks the error type, the text and number helpers, the HMAC and the choice of the default
 * storage folders. The digests are compared with fixed values and also with a second HMAC built
 * here from plain SHA-256, which covers key lengths around the block size. The folder tests change
 * state of the whole process: environment variables, storage roots and the mark that
 * initDefaultPaths() has already run. ScopedEnv and the fixture put that state back, so the tests
 * do not depend on their order.
 */
#include "Nimbrel/source/core/DefaultPaths.h"
#include "Nimbrel/source/core/Exception.h"
#include "Nimbrel/source/core/Hmac.h"
#include "Nimbrel/source/core/Utils.h"
#include "Vortel/modules/io/StorageRoots.h"
#include "Vortel/modules/lang/Log.h"

#include "platform/appkit/Facts.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

// Walks the bytes as unsigned char: a signed one would turn 0xb0 negative and index outside the
// digits, where it now gives 11 and 0, "b0".
std::string hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes)
    {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

TEST(Exception, CarriesMessageAndCode)
{
    const hxn::Exception plain("Empty response");
    EXPECT_EQ(plain.getErrorCode(), -1);
    EXPECT_STREQ(plain.what(), "Empty response");
    const hxn::Exception coded("Not Found", 404);
    // A copy has to carry both the code and the text, as exceptions are copied when thrown by
    // value.
    const hxn::Exception copy = coded;
    EXPECT_EQ(copy.getErrorCode(), 404);
    EXPECT_STREQ(copy.what(), "Not Found");
    try
    {
        throw hxn::Exception("x", -2);
    }
    catch (const std::runtime_error& e)
    {
        // Caught by reference to the base class, so the object keeps its real type and the cast
        // finds the code. A wrong type would throw std::bad_cast here.
        EXPECT_EQ(dynamic_cast<const hxn::Exception&>(e).getErrorCode(), -2);
    }
}

TEST(Utils, PercentEncoding)
{
    struct Case
    {
        // A std::string and not a char pointer, because one input holds a NUL byte and needs its
        // explicit length of 2.
        std::string in;
        std::string out;
    } cases[] = {
        {"", ""},
        {"AZaz09-_.~", "AZaz09-_.~"},
        {"x y", "x%20y"},
        {"a&b=c", "a%26b%3Dc"},
        {"/+\n", "%2F%2B%0A"},
        {"\xc3\xa9", "%C3%A9"},
        {std::string("\0\xff", 2), "%00%FF"},
    };
    // Encoding works byte by byte with upper-case hex: the two UTF-8 bytes of one accented letter
    // give two escapes, and a space becomes %20, never a plus.
    for (const Case& c : cases)
        EXPECT_EQ(hxn::Utils::urlEncode(c.in), c.out) << c.in;
}

TEST(Utils, FormPairsAndNumbers)
{
    // The separator is added only when there is text already. Pairs stay in call order, b before
    // a, and an empty value keeps its equals sign.
    std::string text = hxn::Utils::appendFormPair("", {"b", "2"});
    text = hxn::Utils::appendQueryParameter(text, {"a", "x y"});
    text = hxn::Utils::appendFormPair(text, {"e", ""});
    EXPECT_EQ(text, "b=2&a=x%20y&e=");
    EXPECT_EQ(hxn::Utils::appendFormPair("", {"", ""}), "=");

    EXPECT_EQ(hxn::Utils::numberToString(0), "0");
    EXPECT_EQ(hxn::Utils::numberToString(1000), "1000");
    // The largest unsigned value shows that the number is not passed through a signed type, which
    // would print -1.
    EXPECT_EQ(hxn::Utils::toString(std::numeric_limits<uint64_t>::max()), "18446744073709551615");
    EXPECT_EQ(hxn::Utils::toString(true), "true");
    EXPECT_EQ(hxn::Utils::toString(false), "false");
}

// The HMAC construction written out over plain SHA-256, as a second opinion on block-size keys.
std::string referenceHmac(std::string key, const std::string& message)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    // Only keys longer than the 64-byte block are hashed first; one of exactly 64 bytes is used as
    // it is. Shorter keys, and the 32-byte hash, are then filled up with zeros.
    if (key.size() > 64)
    {
        SHA256(reinterpret_cast<const unsigned char*>(key.data()), key.size(), digest);
        key.assign(reinterpret_cast<const char*>(digest), sizeof(digest));
    }
    key.resize(64, '\0');
    std::string inner(64, '\0'), outer(64, '\0');
    for (size_t i = 0; i < 64; ++i)
    {
        inner[i] = static_cast<char>(key[i] ^ 0x36);
        outer[i] = static_cast<char>(key[i] ^ 0x5c);
    }
    inner += message;
    SHA256(reinterpret_cast<const unsigned char*>(inner.data()), inner.size(), digest);
    // The inner digest is copied into the outer text before the last call writes its result to the
    // same buffer.
    outer.append(reinterpret_cast<const char*>(digest), sizeof(digest));
    SHA256(reinterpret_cast<const unsigned char*>(outer.data()), outer.size(), digest);
    return std::string(reinterpret_cast<const char*>(digest), sizeof(digest));
}

TEST(HmacSha256, PublishedVectorsAndBlockSizeKeys)
{
    std::string key4;
    for (int i = 1; i <= 25; ++i)
        key4 += static_cast<char>(i);
    struct Case
    {
        std::string key;
        std::string message;
        const char* digest;
    } cases[] = {
        {std::string(20, '\x0b'), "Hi There",
         "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"Jefe", "what do ya want for nothing?",
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {std::string(20, '\xaa'), std::string(50, '\xdd'),
         "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
        {key4, std::string(50, '\xcd'), "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
        {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        {std::string(131, '\xaa'),
         "This is a test using a larger than block-size key and a larger than block-size data. The key needs "
         "to "
         "be hashed before being used by the HMAC algorithm.",
         "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
    };
    for (const Case& c : cases)
    {
        const std::string digest = hxn::hmacSha256(c.key, c.message);
        EXPECT_EQ(digest.size(), 32u);
        EXPECT_EQ(hex(digest), c.digest);
    }
    // Lengths on both sides of the block size, where an off-by-one in the choice between padding
    // and hashing would show.
    for (size_t length : {0u, 63u, 64u, 65u, 200u})
    {
        const std::string key(length, 'k');
        EXPECT_EQ(hxn::hmacSha256(key, "message"), referenceHmac(key, "message")) << length;
    }
    EXPECT_EQ(hxn::hmacSha256("", ""), referenceHmac("", ""));
}

// Gathers the untagged INFO records of initDefaultPaths while it lives. It registers its own
// address, so it must not be copied or moved.
struct InfoLines : lang::log::Listener
{
    InfoLines() { lang::log::addListener(this); }
    ~InfoLines() override { lang::log::removeListener(this); }
    void onRecord(const lang::log::Record& r) override
    {
        if (r.level == lang::log::INFO && std::string(r.function) == "initDefaultPaths" && r.tag.empty())
            lines.push_back(r.message);
    }
    std::vector<std::string> lines;
};

// Sets an environment variable for the life of the object.
class ScopedEnv
{
public:
    // Keeps only the pointer to the name, so that must outlive the object; a literal does. The
    // value may be a temporary, since setenv copies it. A null value removes the variable.
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        const char* old = std::getenv(name);
        // Remembered apart from the text, because an unset variable and an empty one must be
        // restored differently.
        m_had = old != nullptr;
        if (old)
            m_old = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // Objects on the same variable may nest: they are destroyed in reverse order, so the outermost
    // one restores the first value.
    ~ScopedEnv()
    {
        if (m_had)
            ::setenv(m_name, m_old.c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had = false;
    std::string m_old;
};

// Gives each test a temporary folder and a fresh first call of initDefaultPaths(), and restores
// the three roots afterwards.
class DefaultPaths : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A writable array, because mkdtemp replaces the X characters in place.
        char templ[] = "/tmp/nimbrel-paths-XXXXXX";
        ASSERT_NE(::mkdtemp(templ), nullptr);
        m_dir = templ;
        m_bundle = io::getBundleRoot();
        m_appData = io::getAppDataRoot();
        m_cache = io::getCacheRoot();
        hxn::resetDefaultPathsForTests();
    }
    void TearDown() override
    {
        io::setBundleRoot(m_bundle);
        io::setAppDataRoot(m_appData);
        io::setCacheRoot(m_cache);
        hxn::resetDefaultPathsForTests();
        const std::string command = "rm -rf '" + m_dir + "'";
        if (std::system(command.c_str()) != 0)
            ADD_FAILURE() << "could not remove " << m_dir;
    }
    std::string m_dir, m_bundle, m_appData, m_cache;
};

TEST_F(DefaultPaths, FirstCallSetsTheRootsFromTheApplicationRoot)
{
    // The trailing slash is deliberate input: the expected paths below contain no double slash.
    ScopedEnv root("TORVO_APP_ROOT", (m_dir + "/app/").c_str());
    InfoLines info;
    hxn::initDefaultPaths({"Publisher", "Product", ""});
    EXPECT_EQ(io::getCacheRoot(), m_dir + "/app/Library/Caches/");
    EXPECT_EQ(io::getAppDataRoot(), m_dir + "/app/Documents");
    struct stat st;
    EXPECT_EQ(::stat((m_dir + "/app/Documents").c_str(), &st), 0) << "the documents folder is made";
    char exe[4096] = {};
    // readlink adds no terminating NUL; the zeroed buffer and the byte held back supply it.
    ASSERT_GT(::readlink("/proc/self/exe", exe, sizeof(exe) - 1), 0);
    const std::string exePath(exe);
    EXPECT_EQ(io::getBundleRoot(), exePath.substr(0, exePath.rfind('/')));

    // Later calls only log.
    ScopedEnv other("TORVO_APP_ROOT", (m_dir + "/other").c_str());
    // The variable now names another folder, so a second evaluation would show in the roots.
    hxn::initDefaultPaths({"", "", "/abs"});
    EXPECT_EQ(io::getAppDataRoot(), m_dir + "/app/Documents");
    ASSERT_EQ(info.lines.size(), 2u);
    EXPECT_EQ(info.lines[0],
              "initDefaultPaths - publisherName :Publisher, productName :Product, absolutePath :");
    EXPECT_EQ(info.lines[1], "initDefaultPaths - publisherName :, productName :, absolutePath :/abs");
}

TEST_F(DefaultPaths, XdgFoldersWithoutAnApplicationRoot)
{
    ScopedEnv root("TORVO_APP_ROOT", nullptr);
    {
        // These two live only in this block, so the fallbacks below start without them.
        ScopedEnv cache("XDG_CACHE_HOME", (m_dir + "/cache").c_str());
        ScopedEnv data("XDG_DATA_HOME", (m_dir + "/data").c_str());
        EXPECT_EQ(hxn::platform::cachesDirectory(), m_dir + "/cache/torvo3d");
        EXPECT_EQ(hxn::platform::documentsDirectory(), m_dir + "/data/torvo3d");
        hxn::initDefaultPaths({});
        EXPECT_EQ(io::getCacheRoot(), m_dir + "/cache/torvo3d/");
        EXPECT_EQ(io::getAppDataRoot(), m_dir + "/data/torvo3d");
    }
    // A relative path is not accepted, so the cache folder comes from HOME, just as the unset data
    // variable does.
    ScopedEnv cache("XDG_CACHE_HOME", "relative/ignored");
    ScopedEnv data("XDG_DATA_HOME", nullptr);
    ScopedEnv home("HOME", m_dir.c_str());
    EXPECT_EQ(hxn::platform::cachesDirectory(), m_dir + "/.cache/torvo3d");
    EXPECT_EQ(hxn::platform::documentsDirectory(), m_dir + "/.local/share/torvo3d");
    // Without HOME the home folder would come from the password database, so that source has to be
    // emptied too.
    ScopedEnv noHome("HOME", nullptr);
    ak::SetPasswordHomeForTests(std::string()); // nor a home in the password database
    EXPECT_EQ(hxn::platform::documentsDirectory(), "");
    // Hands the lookup back to the real database. TearDown does not do this, so each test that
    // overrides it must.
    ak::SetPasswordHomeForTests(std::nullopt);
}

TEST_F(DefaultPaths, NoDocumentsFolderKeepsTheApplicationDataRoot)
{
    ScopedEnv root("TORVO_APP_ROOT", nullptr);
    ScopedEnv cache("XDG_CACHE_HOME", nullptr);
    ScopedEnv data("XDG_DATA_HOME", nullptr);
    ScopedEnv home("HOME", nullptr);
    ak::SetPasswordHomeForTests(std::string()); // nor a home in the password database
    // Set before the call, to show that an empty documents folder leaves the existing root alone.
    io::setAppDataRoot("/kept");
    hxn::initDefaultPaths({});
    ak::SetPasswordHomeForTests(std::nullopt);
    EXPECT_EQ(io::getAppDataRoot(), "/kept");
    // An empty cache root falls back below the application-data root.
    EXPECT_EQ(io::getCacheRoot(), "/kept/Vortel-Cache/");
}

} // namespace
