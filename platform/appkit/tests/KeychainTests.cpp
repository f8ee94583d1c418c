// The keychain store (outside the sandbox, surviving a reinstall) and the network facts of the device.
#include "platform/appkit/Facts.h"
#include "platform/appkit/Keychain.h"
#include "platform/appkit/NetworkFacts.h"
#include "platform/appkit/testing/TemporaryHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace
{

// Checks the keychain as a store on disk, keyed by service and account, and the lookup of the
// Wi-Fi hardware address. The fixture points the store at a temporary folder and collects its
// error messages, so tests can inspect the file, damage it or make a write fail and see what
// callers get. The remaining tests cover the text format, a simulated reinstall, the choice of
// folder from the environment and the interface name. Folder, error handler and interface are
// global settings and are put back after use.
class KeychainStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_folder.Path().empty());
        // The keys folder is not created here. The store makes it on the first write, which lets a
        // test check the permissions it chose.
        ak::SetKeychainFolder(m_folder.Path() + "/keys");
        ak::SetKeychainErrorHandler([this](const std::string& m) { m_errors.push_back(m); });
    }
    void TearDown() override
    {
        // The handler captures this, so it must be removed before the fixture is destroyed. The
        // empty folder on the next line hands the choice back to the environment.
        ak::SetKeychainErrorHandler(nullptr);
        ak::SetKeychainFolder("");
    }
    ak::testing::ScopedTempFolder m_folder{"keychain_test"};
    std::vector<std::string> m_errors;
};

TEST_F(KeychainStoreTest, ItemsByServiceAndAccountWithTheirStatuses)
{
    ak::KeychainItem found;
    EXPECT_EQ(ak::KeychainCopyMatching("svc", "acc", &found), ak::kKeychainItemNotFound);
    ak::KeychainItem item;
    item.service = "svc";
    item.account = "acc";
    // The length is given because the plain string constructor would stop at the zero byte after
    // "v". The zero, newline, space and 0xff check that data comes back byte for byte.
    item.data = std::string("v\0\n \xff", 5);
    ak::KeychainItem added;
    ASSERT_EQ(ak::KeychainAdd(item, &added), ak::kKeychainSuccess);
    EXPECT_EQ(added.accessGroup, std::string(ak::kKeychainTeamIdentifier) + "." + ak::MainBundleIdentifier());
    // A second add for the same service and account is refused and does not overwrite; changing an
    // item takes KeychainUpdate.
    EXPECT_EQ(ak::KeychainAdd(item), ak::kKeychainDuplicateItem);
    ASSERT_EQ(ak::KeychainCopyMatching("svc", "acc", &found), ak::kKeychainSuccess);
    EXPECT_EQ(found.data, item.data);
    EXPECT_EQ(found.accessibility, ak::kKeychainAccessibleWhenUnlocked);
    // A null result pointer asks only whether the item exists. Service and account must both
    // match, so changing either one finds nothing.
    EXPECT_EQ(ak::KeychainCopyMatching("svc", "other", nullptr), ak::kKeychainItemNotFound);
    EXPECT_EQ(ak::KeychainCopyMatching("other", "acc", nullptr), ak::kKeychainItemNotFound);

    EXPECT_EQ(ak::KeychainUpdate("svc", "acc", "w", "ck"), ak::kKeychainSuccess);
    ak::KeychainCopyMatching("svc", "acc", &found);
    EXPECT_EQ(found.data, "w");
    EXPECT_EQ(found.accessibility, "ck");
    EXPECT_EQ(ak::KeychainUpdate("svc", "none", "w", "ck"), ak::kKeychainItemNotFound);
    EXPECT_EQ(ak::KeychainDelete("svc", "acc"), ak::kKeychainSuccess);
    EXPECT_EQ(ak::KeychainDelete("svc", "acc"), ak::kKeychainItemNotFound);

    struct stat st;
    ASSERT_EQ(::stat((m_folder.Path() + "/keys").c_str(), &st), 0);
    // Only the owner may enter the folder or read the items file; the mask drops the file type
    // bits from st_mode.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat((m_folder.Path() + "/keys/items").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Missing and duplicate items are ordinary statuses and do not reach the error handler.
    EXPECT_TRUE(m_errors.empty());
}

TEST_F(KeychainStoreTest, AFailedWriteChangesNothingAndADamagedStoreReadsAsNoItem)
{
    ak::KeychainItem item;
    item.service = "svc";
    item.account = "acc";
    item.data = "one";
    ASSERT_EQ(ak::KeychainAdd(item), ak::kKeychainSuccess);
    // Makes just the next write fail. The update reports it by status, and the item must still
    // hold "one" afterwards.
    ak::FailNextKeychainWrite();
    EXPECT_EQ(ak::KeychainUpdate("svc", "acc", "two", ""), ak::kKeychainIOError);
    ak::KeychainItem found;
    ASSERT_EQ(ak::KeychainCopyMatching("svc", "acc", &found), ak::kKeychainSuccess);
    EXPECT_EQ(found.data, "one");

    {
        // One bad line makes the whole store unreadable: the intact item before it is no longer
        // found either.
        std::ofstream out(m_folder.Path() + "/keys/items", std::ios::app);
        out << "zz not hex\n";
    }
    EXPECT_EQ(ak::KeychainCopyMatching("svc", "acc", &found), ak::kKeychainItemNotFound);
    // The single message is the one about damage, so the failed write above was reported by its
    // status alone.
    ASSERT_EQ(m_errors.size(), 1u);
    EXPECT_NE(m_errors[0].find("damaged"), std::string::npos);
}

// Forty adds from four threads go into one items file. If an add wrote back a copy it had read
// before another thread's add, that other account would be missing in the final loop. Names such
// as "2-7" are unique, so no add is a duplicate.
TEST_F(KeychainStoreTest, ConcurrentWritersLoseNothing)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [t]
            {
                for (int i = 0; i < 10; ++i)
                {
                    ak::KeychainItem item;
                    item.service = "svc";
                    item.account = std::to_string(t) + "-" + std::to_string(i);
                    item.data = "x";
                    ak::KeychainAdd(item);
                }
            });
    for (std::thread& t : threads)
        t.join();
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(ak::KeychainCopyMatching("svc", std::to_string(t) + "-" + std::to_string(i), nullptr),
                      ak::kKeychainSuccess);
}

TEST(KeychainStoreText, RoundTripsAndRefusesDamage)
{
    // Each item leaves some fields empty, so the round trip also shows that empty fields keep
    // their place.
    std::vector<ak::KeychainItem> items(2);
    items[0].service = "a b";
    items[0].data = std::string("\0\n", 2);
    items[1].account = "k";
    const std::string text = ak::keychain::FormatStore(items);
    std::vector<ak::KeychainItem> back;
    ASSERT_TRUE(ak::keychain::ParseStore(text, back));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].service, "a b");
    EXPECT_EQ(back[0].data, std::string("\0\n", 2));
    EXPECT_EQ(back[1].account, "k");
    // In order: no text at all, the last character cut off, a wrong header, a line with too few
    // fields, and a line with a digit that is not hexadecimal.
    for (const std::string& damaged :
         {std::string(), text.substr(0, text.size() - 1), std::string("other header\n"), text + "0a 0b\n",
          text + "0g 00 00 00 00\n"})
    {
        EXPECT_FALSE(ak::keychain::ParseStore(damaged, back)) << damaged;
        // A refused text must also clear the output. On the first pass back still holds the two
        // items parsed above.
        EXPECT_TRUE(back.empty());
    }
    // With TORVO_WRITE_KEYCHAIN_CORPUS set to the source root, these are the fuzz target's starting inputs.
    if (const char* root = std::getenv("TORVO_WRITE_KEYCHAIN_CORPUS"))
    {
        const std::string folder = std::string(root) + "/fuzz/corpus/keychain_store";
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/two_items.txt", std::ios::binary) << text;
        std::ofstream(folder + "/empty_store.txt", std::ios::binary) << ak::keychain::FormatStore({});
        std::ofstream(folder + "/damaged.txt", std::ios::binary) << text + "0g 00 00 00 00\n";
    }
}

TEST(KeychainReinstall, WipesTheSandboxAndKeepsTheKeychain)
{
    const ak::PlatformFolders folders = ak::CurrentFolders();
    ASSERT_FALSE(folders.appRoot.empty()) << "test programs run with an application root";
    std::filesystem::create_directories(folders.documents);
    std::ofstream(folders.documents + "/file") << "x";
    ak::KeychainItem item;
    item.service = "reinstall";
    item.account = "acc";
    ASSERT_EQ(ak::KeychainAdd(item), ak::kKeychainSuccess);
    ak::SimulateReinstall();
    EXPECT_FALSE(std::filesystem::exists(folders.documents + "/file"));
    EXPECT_EQ(ak::KeychainCopyMatching("reinstall", "acc", nullptr), ak::kKeychainSuccess);
    // Searching backwards from position 0 can match only at the start, so npos means that the
    // keychain folder does not lie under the application root.
    EXPECT_EQ(ak::KeychainFolder().rfind(folders.appRoot, 0), std::string::npos);
    // The item outlives the test program, so without this delete the add above would report a
    // duplicate on the next run.
    ak::KeychainDelete("reinstall", "acc");
}

// The folder follows the environment from one call to the next: each change of the variables it comes
// from, in either direction, is seen by the next lookup.
TEST(KeychainFolderTest, FollowsTheEnvironmentBetweenCalls)
{
    // Keeps "unset" apart from "set to empty", so that the environment can be restored exactly.
    struct Saved
    {
        const char* name;
        bool set;
        std::string value;
    };
    std::vector<Saved> saved;
    for (const char* name : {"TORVO_KEYCHAIN_DIR", "XDG_DATA_HOME", "HOME"})
    {
        const char* value = std::getenv(name);
        saved.push_back({name, value != nullptr, value ? value : ""});
    }
    struct Case
    {
        const char* dir;  // TORVO_KEYCHAIN_DIR, null: unset
        const char* xdg;  // XDG_DATA_HOME
        const char* home; // HOME
        const char* folder;
    };
    // An absolute TORVO_KEYCHAIN_DIR is used as it stands and a relative one is ignored. Next
    // comes XDG_DATA_HOME with torvo-keychain added, where empty counts as unset, and last
    // .local/share under HOME. The trailing slash of "/home/v/" is not doubled.
    const Case cases[] = {
        {"/keys/a", "/xdg", "/home/u", "/keys/a"},
        {"/keys/b", "/xdg", "/home/u", "/keys/b"},
        {"relative", "/xdg", "/home/u", "/xdg/torvo-keychain"},
        {nullptr, "/xdg", "/home/u", "/xdg/torvo-keychain"},
        {nullptr, "/xdg2", "/home/u", "/xdg2/torvo-keychain"},
        {nullptr, nullptr, "/home/u", "/home/u/.local/share/torvo-keychain"},
        {nullptr, "", "/home/v/", "/home/v/.local/share/torvo-keychain"},
        {"/keys/a", nullptr, "/home/v", "/keys/a"},
    };
    auto put = [](const char* name, const char* value)
    {
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    };
    ak::SetKeychainFolder("");
    for (const Case& c : cases)
    {
        put("TORVO_KEYCHAIN_DIR", c.dir);
        put("XDG_DATA_HOME", c.xdg);
        put("HOME", c.home);
        EXPECT_EQ(ak::KeychainFolder(), c.folder)
            << (c.dir ? c.dir : "-") << " " << (c.xdg ? c.xdg : "-") << " " << c.home;
    }
    // A folder set by call wins over the environment, where TORVO_KEYCHAIN_DIR is still "/keys/a"
    // from the last case.
    ak::SetKeychainFolder("/set/by/call");
    EXPECT_EQ(ak::KeychainFolder(), "/set/by/call");
    ak::SetKeychainFolder("");
    for (const Saved& v : saved)
        put(v.name, v.set ? v.value.c_str() : nullptr);
}

TEST(NetworkFacts, WithheldUnlessAnInterfaceIsNamed)
{
    ak::testing::ScopedTempFolder root("netfacts");
    ak::SetNetworkInterfaceRootForTests(root.Path());
    std::filesystem::create_directories(root.Path() + "/wl0");
    std::ofstream(root.Path() + "/wl0/address") << "0a:1b:2c:3d:4e:5f\n";
    ak::SetWifiInterface("");
    // With no interface named, the answer is this fixed address, even though wl0 has an address
    // file.
    EXPECT_EQ(ak::WifiHardwareAddress(), "02:00:00:00:00:00");
    ak::SetWifiInterface("wl0");
    // The address is returned in upper case and without the file's newline.
    EXPECT_EQ(ak::WifiHardwareAddress(), "0A:1B:2C:3D:4E:5F");
    // A named interface that cannot be read gives an empty string, not the fixed address. The same
    // holds for a name that climbs out of the root.
    ak::SetWifiInterface("missing0");
    EXPECT_EQ(ak::WifiHardwareAddress(), "");
    ak::SetWifiInterface("../wl0");
    EXPECT_EQ(ak::WifiHardwareAddress(), "");
    ak::SetWifiInterface("");
    ak::SetNetworkInterfaceRootForTests("");
}

} // namespace
