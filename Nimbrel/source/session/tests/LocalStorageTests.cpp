#include "Nimbrel/source/core/Exception.h"
#include "Nimbrel/source/core/ProtocolSettings.h"
#include "Nimbrel/source/session/LocalStorage.h"
#include "Vortel/modules/io/StorageRoots.h"
#include "Vortel/modules/util/AesCipher.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

class LocalStorageFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/localstorage-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        m_saved = io::getAppDataRoot();
        io::setAppDataRoot(m_dir);
    }
    void TearDown() override
    {
        io::setAppDataRoot(m_saved);
        std::string command = "rm -rf '" + m_dir + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    std::string path(const std::string& name) const { return m_dir + "/" + name; }
    std::vector<uint8_t> fileBytes(const std::string& name) const
    {
        std::ifstream in(path(name), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    void writeFile(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        std::ofstream out(path(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    bool exists(const std::string& name) const
    {
        struct stat st;
        return stat(path(name).c_str(), &st) == 0;
    }

    std::string m_dir;
    std::string m_saved;
};

// Enciphers chosen plain blocks with the storage key, without padding, to forge padding bytes.
std::vector<uint8_t> encipherRaw(std::vector<uint8_t> plain)
{
    const std::vector<uint8_t> key(std::begin(hxn::protocol::kLocalStorageKey),
                                   std::end(hxn::protocol::kLocalStorageKey));
    std::vector<uint8_t> out;
    AesCipher::create(key, AesCipher::KEY_LENGTH_256, AesCipher::PAD_MODE_NOPAD)->encrypt(plain, out);
    return out;
}

TEST_F(LocalStorageFile, MissingFileIsEmptyAndWritesNothing)
{
    {
        hxn::LocalStorage storage("cache.bin");
        EXPECT_EQ(storage.getData(), "");
    }
    EXPECT_FALSE(exists("cache.bin"));
}

TEST_F(LocalStorageFile, SizesAndRoundTrip)
{
    struct Case
    {
        std::string text;
        size_t fileSize;
    };
    const Case cases[] = {{std::string(15, 'a'), 16},
                          {std::string(16, 'b'), 32},
                          {"", 0},
                          {std::string(1, '\0') + "x\xff", 16},
                          {std::string(1000, 'z'), 1008}};
    for (const Case& c : cases)
    {
        {
            hxn::LocalStorage storage("s.bin");
            storage.setData(c.text);
        }
        ASSERT_TRUE(exists("s.bin"));
        EXPECT_EQ(fileBytes("s.bin").size(), c.fileSize) << c.text.size();
        hxn::LocalStorage reread("s.bin");
        EXPECT_EQ(reread.getData(), c.text);
    }
    EXPECT_FALSE(exists("s.bin.tmp"));
}

TEST_F(LocalStorageFile, UndecipherableFilesLoadEmpty)
{
    std::vector<uint8_t> block(16, 'q');
    std::vector<uint8_t> last0 = block, last17 = block, last32 = block, last16 = block;
    last0.back() = 0;
    last17.back() = 17;
    last32.back() = 0x20;
    last16.back() = 16;
    const std::vector<std::vector<uint8_t>> files = {std::vector<uint8_t>(17, 1), encipherRaw(last0),
                                                     encipherRaw(last17), encipherRaw(last32)};
    for (const auto& bytes : files)
    {
        writeFile("bad.bin", bytes);
        hxn::LocalStorage storage("bad.bin");
        EXPECT_EQ(storage.getData(), "");
    }
    // A whole block of filler is a valid empty text.
    writeFile("edge.bin", encipherRaw(last16));
    EXPECT_EQ(hxn::LocalStorage("edge.bin").getData(), "");
}

TEST_F(LocalStorageFile, SaveFailureThrowsAndStaysDirty)
{
    hxn::LocalStorage storage("missing-folder/s.bin");
    storage.setData("text");
    EXPECT_THROW(storage.save(), hxn::Exception);
    try
    {
        storage.save();
    }
    catch (const hxn::Exception& e)
    {
        EXPECT_STREQ(e.what(), "LocalStorageImpl: file could not be saved.");
    }
    // The destructor swallows the same failure.
}

} // namespace
