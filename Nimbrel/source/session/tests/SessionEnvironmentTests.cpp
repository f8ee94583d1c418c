#include "Nimbrel/source/session/Session.h"
#include "Vortel/modules/io/StorageRoots.h"
#include "Vortel/modules/pf/Device.h"
#include "Vortel/modules/pf/TazKeychain.h"
#include "Vortel/modules/util/Json.h"
#include "Vortel/modules/util/Registry.h"
#include "Vortel/modules/util/Sha1.h"
#include "platform/appkit/Keychain.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

struct Ids
{
    std::string installation;
    std::string device;
};

Ids idsOf(const std::string& environment)
{
    const util::JSON env = util::JSON::parse(environment);
    return {env["app"]["installationId"].getString(), env["device"]["id"].getString()};
}

// The ids a request's environment carries follow every change of the stores they come from, from the
// next request on: the registry's own writes, a file another process wrote (same size, only the time
// and the bytes differ), a removed file, the keychain's vendor identifier.
class SessionEnvironmentIds : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/session-env-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        m_savedRoot = io::getAppDataRoot();
        io::setAppDataRoot(m_dir);
        std::filesystem::create_directories(m_dir + "/keychain");
        ak::SetKeychainFolder(m_dir + "/keychain");
    }
    void TearDown() override
    {
        ak::SetKeychainFolder("");
        io::setAppDataRoot(m_savedRoot);
        std::filesystem::remove_all(m_dir);
    }
    Ids request() const
    {
        hxn::IdentitySessionParameters p;
        p.appId = "app";
        return idsOf(hxn::Session::buildEnvironment(p));
    }
    std::string registryPath() const { return m_dir + "/" + util::registry::kFileName; }

    std::string m_dir;
    std::string m_savedRoot;
};

void setStoredInstallationId(const std::string& id)
{
    util::RegistryAccessor access;
    access.registry()["vortel"]["installationID"] = util::JSON(id);
}

// Writes the registry file as another process would, with the installation id changed.
void writeRegistryWithInstallationId(const std::string& path, const std::string& id)
{
    util::JSON value(util::JSON::Type::Object);
    {
        util::RegistryAccessor access;
        value = access.registry();
    }
    value["vortel"]["installationID"] = util::JSON(id);
    const std::vector<uint8_t> bytes = util::registry::encrypt(value);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

TEST_F(SessionEnvironmentIds, AChangedIdIsSeenByTheNextRequest)
{
    const std::string sameLength = "AAAAAAAA-AAAA-AAAA-AAAA-AAAAAAAAAAAA";
    const std::string renamed = "CCCCCCCC-CCCC-CCCC-CCCC-CCCCCCCCCCCC";
    const std::string remade = "DDDDDDDD-DDDD-DDDD-DDDD-DDDDDDDDDDDD";
    struct Case
    {
        const char* name;
        std::function<void(const std::string& dir)> change;
        std::function<void(const Ids& before, const Ids& after)> expect;
    };
    const Case cases[] = {
        {"another process's write of the same size",
         [&](const std::string& dir)
         { writeRegistryWithInstallationId(dir + "/" + util::registry::kFileName, sameLength); },
         [&](const Ids&, const Ids& after) { EXPECT_EQ(after.installation, sameLength); }},
        {"another process's replacement by a rename",
         [&](const std::string& dir)
         {
             writeRegistryWithInstallationId(dir + "/registry.new", renamed);
             std::filesystem::rename(dir + "/registry.new", dir + "/" + util::registry::kFileName);
         },
         [&](const Ids&, const Ids& after) { EXPECT_EQ(after.installation, renamed); }},
        {"the folder moved away and made anew",
         [&](const std::string& dir)
         {
             const std::string registry = dir + "/" + util::registry::kFileName;
             writeRegistryWithInstallationId(dir + "/registry.new", remade);
             std::filesystem::rename(dir, dir + "-moved");
             std::filesystem::create_directories(dir + "/keychain");
             std::filesystem::copy_file(dir + "-moved/keychain/items", dir + "/keychain/items");
             std::filesystem::rename(dir + "-moved/registry.new", registry);
             std::filesystem::remove_all(dir + "-moved");
         },
         [&](const Ids&, const Ids& after) { EXPECT_EQ(after.installation, remade); }},
        {"the registry's own write", [](const std::string&) { setStoredInstallationId("own-write-id"); },
         [](const Ids&, const Ids& after) { EXPECT_EQ(after.installation, "own-write-id"); }},
        {"a removed registry file",
         [](const std::string& dir) { std::filesystem::remove(dir + "/" + util::registry::kFileName); },
         [](const Ids& before, const Ids& after)
         {
             EXPECT_NE(after.installation, before.installation);
             EXPECT_EQ(after.installation.size(), 36u);
         }},
        {"the keychain's vendor identifier",
         [](const std::string&) { pf::TazKeychain::setString("VENDOR-B", pf::kVendorIdentifierKey); },
         [](const Ids&, const Ids& after)
         { EXPECT_EQ(after.device, util::sha1Hex(std::string("VENDOR-B"))); }},
    };
    pf::TazKeychain::setString("VENDOR-A", pf::kVendorIdentifierKey);
    setStoredInstallationId(sameLength.substr(0, 35) + "B");
    for (const Case& c : cases)
    {
        const Ids before = request();
        EXPECT_EQ(request().installation, before.installation) << c.name << ": a repeated request";
        c.change(m_dir);
        const Ids after = request();
        c.expect(before, after);
        if (HasFailure())
            FAIL() << c.name;
    }
}

// The stores themselves in another folder (another application data root, the keychain moved) are seen
// by the next request too, also when going back to a folder with no write in between.
TEST_F(SessionEnvironmentIds, StoresInAnotherFolderAreSeenByTheNextRequest)
{
    pf::TazKeychain::setString("VENDOR-A", pf::kVendorIdentifierKey);
    setStoredInstallationId("root-one-id");
    EXPECT_EQ(request().installation, "root-one-id");
    const std::string otherRoot = m_dir + "/other-root";
    std::filesystem::create_directories(otherRoot);
    writeRegistryWithInstallationId(otherRoot + "/" + util::registry::kFileName, "root-two-id");
    io::setAppDataRoot(otherRoot);
    EXPECT_EQ(request().installation, "root-two-id");
    io::setAppDataRoot(m_dir);
    EXPECT_EQ(request().installation, "root-one-id");

    const std::string firstKeychain = m_dir + "/keychain";
    const std::string otherKeychain = m_dir + "/other-keychain";
    std::filesystem::create_directories(otherKeychain);
    ak::SetKeychainFolder(otherKeychain);
    pf::TazKeychain::setString("VENDOR-B", pf::kVendorIdentifierKey);
    EXPECT_EQ(request().device, util::sha1Hex(std::string("VENDOR-B")));
    ak::SetKeychainFolder(firstKeychain);
    EXPECT_EQ(request().device, util::sha1Hex(std::string("VENDOR-A")));
    ak::SetKeychainFolder(otherKeychain);
    EXPECT_EQ(request().device, util::sha1Hex(std::string("VENDOR-B")));
}

} // namespace
