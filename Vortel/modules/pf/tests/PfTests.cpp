// The device's platform services: keychain facade, device identity and information, UUIDs, and the
// installation identifier kept in the registry.
#include "Vortel/modules/io/StorageRoots.h"
#include "Vortel/modules/lang/Exception.h"
#include "Vortel/modules/lang/Log.h"
#include "Vortel/modules/net/InstallationId.h"
#include "Vortel/modules/pf/Device.h"
#include "Vortel/modules/pf/TazKeychain.h"
#include "Vortel/modules/util/Registry.h"
#include "Vortel/modules/util/Sha1.h"
#include "platform/appkit/AdSupport.h"
#include "platform/appkit/Facts.h"
#include "platform/appkit/Keychain.h"
#include "platform/appkit/NetworkFacts.h"
#include "platform/appkit/UIKit.h"
#include "platform/appkit/testing/TemporaryHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

namespace
{

const char* const kVendorA = "11111111-2222-3333-4444-555555555555";
const char* const kVendorB = "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE";

class PfTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedRoot = io::getAppDataRoot();
        std::filesystem::create_directories(m_folder.Path() + "/appdata");
        io::setAppDataRoot(m_folder.Path() + "/appdata");
        ak::SetKeychainFolder(m_folder.Path() + "/keychain");
        pf::KeychainAccessController::sharedKeychainController().forgetBufferedValuesForTests();
        m_savedProfile = ak::Device::Current().Profile();
        setVendor(kVendorA);
    }
    void TearDown() override
    {
        ak::Device::Current().SetProfile(m_savedProfile);
        ak::SetKeychainFolder("");
        ak::SetWifiInterface("");
        ak::SetNetworkInterfaceRootForTests("");
        io::setAppDataRoot(m_savedRoot);
    }
    static void setVendor(const std::string& id)
    {
        ak::DeviceProfile p = ak::Device::Current().Profile();
        p.identifierForVendor = id;
        ak::Device::Current().SetProfile(p);
    }
    static std::string registryVendor()
    {
        util::RegistryAccessor access;
        const util::JSON* v = access.registry().type() == util::JSON::Type::Object
                                  ? access.registry().tryGetString(pf::kVendorIdentifierKey)
                                  : nullptr;
        return v ? v->getString() : std::string();
    }
    static std::string keychainVendor()
    {
        ak::KeychainItem item;
        if (ak::KeychainCopyMatching(pf::KeychainAccessController::sharedKeychainController().serviceName(),
                                     pf::kVendorIdentifierKey, &item) != ak::kKeychainSuccess)
            return std::string();
        return item.data;
    }
    void wipeRegistry() { std::filesystem::remove(m_folder.Path() + "/appdata/vortel.registry"); }

    ak::testing::ScopedTempFolder m_folder{"pf_test"};
    std::string m_savedRoot;
    ak::DeviceProfile m_savedProfile;
};

TEST(PfKeychainNames, ServiceNameReplacesTheLastComponent)
{
    EXPECT_EQ(pf::KeychainAccessController::serviceNameFor("a.b.c"), "a.b.GenericKeychainSuite");
    EXPECT_EQ(pf::KeychainAccessController::serviceNameFor("plain"), "plain.GenericKeychainSuite");
    EXPECT_EQ(pf::TazKeychain::pathFromKey("k"), "values.k");
}

TEST_F(PfTest, KeychainFacadeStoresUpdatesAndRemoves)
{
    auto& controller = pf::KeychainAccessController::sharedKeychainController();
    EXPECT_FALSE(pf::TazKeychain::stringForKey("never"));
    EXPECT_FALSE(controller.bufferedValue("never"));

    pf::TazKeychain::setString("one", "k");
    EXPECT_EQ(pf::TazKeychain::stringForKey("k"), "one");
    // The same value again performs no write: a failing write would raise.
    ak::FailNextKeychainWrite();
    EXPECT_NO_THROW(pf::TazKeychain::setString("one", "k"));
    // A different value updates the item in place, with its new accessibility.
    try
    {
        pf::TazKeychain::setString("two", "k", "ck");
        ADD_FAILURE() << "the armed failure did not fire";
    }
    catch (const lang::Exception& e)
    {
        EXPECT_STREQ(e.what(), "Keychain could not update a string. Error code:-36");
    }
    EXPECT_EQ(controller.bufferedValue("k"), "one") << "a failed write leaves the buffer";
    pf::TazKeychain::setString("two", "k", "ck");
    ak::KeychainItem item;
    ASSERT_EQ(ak::KeychainCopyMatching(controller.serviceName(), "k", &item), ak::kKeychainSuccess);
    EXPECT_EQ(item.data, "two");
    EXPECT_EQ(item.accessibility, "ck");

    pf::TazKeychain::removeStringForKey("k");
    EXPECT_FALSE(controller.stringForKey("k"));
    try
    {
        pf::TazKeychain::removeStringForKey("k");
        ADD_FAILURE() << "no exception";
    }
    catch (const lang::Exception& e)
    {
        EXPECT_STREQ(e.what(), "Keychain could not delete item. Error code:-25300");
    }

    // The marker item is made once and then found.
    const auto prefix = controller.bundleSeedID();
    ASSERT_TRUE(prefix);
    EXPECT_EQ(*prefix, ak::kKeychainTeamIdentifier);
    EXPECT_EQ(controller.bundleSeedID(), prefix);
    EXPECT_EQ(controller.getAccessGroupName(), *prefix + "." + controller.serviceName());
}

TEST_F(PfTest, VendorIdentifierSourcesRefillEachOther)
{
    pf::DeviceIDImpl impl;
    // From the platform: written to both.
    auto id = impl.getIdentifierForVendor();
    EXPECT_EQ(std::string(id.begin(), id.end()), kVendorA);
    EXPECT_EQ(registryVendor(), kVendorA);
    EXPECT_EQ(keychainVendor(), kVendorA);

    // Only in the keychain: copied into the registry (the platform now says otherwise).
    wipeRegistry();
    setVendor(kVendorB);
    id = impl.getIdentifierForVendor();
    EXPECT_EQ(std::string(id.begin(), id.end()), kVendorA);
    EXPECT_EQ(registryVendor(), kVendorA);

    // Only in the registry: copied into the keychain.
    ak::KeychainDelete(pf::KeychainAccessController::sharedKeychainController().serviceName(),
                       pf::kVendorIdentifierKey);
    pf::KeychainAccessController::sharedKeychainController().forgetBufferedValuesForTests();
    id = impl.getIdentifierForVendor();
    EXPECT_EQ(std::string(id.begin(), id.end()), kVendorA);
    EXPECT_EQ(keychainVendor(), kVendorA);

    // A registry entry of another kind is ignored and replaced.
    ak::KeychainDelete(pf::KeychainAccessController::sharedKeychainController().serviceName(),
                       pf::kVendorIdentifierKey);
    pf::KeychainAccessController::sharedKeychainController().forgetBufferedValuesForTests();
    {
        util::RegistryAccessor access;
        access.registry()[pf::kVendorIdentifierKey] = util::JSON(7);
    }
    id = impl.getIdentifierForVendor();
    EXPECT_EQ(std::string(id.begin(), id.end()), kVendorB);
    EXPECT_EQ(registryVendor(), kVendorB);
}

TEST_F(PfTest, UniqueIdAndPlatformIdsFollowTheWifiAddress)
{
    pf::DeviceID device;
    // The withheld address: the vendor identifier's digest, no WLAN_MAC.
    EXPECT_EQ(device.getUniqueId(), util::sha1Hex(std::string(kVendorA)));
    auto ids = device.getPlatformIds();
    EXPECT_EQ(ids.count("WLAN_MAC"), 0u);
    EXPECT_EQ(ids["IOS_IDFV"], kVendorA);
    EXPECT_EQ(ids.count("IOS_IDFA"), 0u) << "no advertising framework by default";

    // A named interface without an address: the digest of "unavailable" for both.
    ak::SetNetworkInterfaceRootForTests(m_folder.Path() + "/net");
    ak::SetWifiInterface("wl0");
    EXPECT_EQ(device.getUniqueId(), util::sha1Hex(std::string("unavailable")));
    EXPECT_EQ(device.getPlatformIds()["WLAN_MAC"], util::sha1Hex(std::string("unavailable")));
    std::filesystem::create_directories(m_folder.Path() + "/net/wl0");
    std::ofstream(m_folder.Path() + "/net/wl0/address") << "0a:0b:0c:0d:0e:0f\n";
    EXPECT_EQ(device.getUniqueId(), util::sha1Hex(std::string("0A:0B:0C:0D:0E:0F")));
    EXPECT_EQ(device.getUniqueId().size(), 40u);
}

TEST_F(PfTest, AdvertisingIdentifierFromAnInstalledFramework)
{
    struct Manager : ak::ASIdentifierManager
    {
        std::string AdvertisingIdentifier() override { return "ADID-1"; }
        bool IsAdvertisingTrackingEnabled() override { return false; }
    };
    struct ManagerClass : ak::ASIdentifierManagerClass
    {
        Manager manager;
        ak::ASIdentifierManager* SharedManager() override { return &manager; }
    };
    struct AdFramework : ak::Framework
    {
        ManagerClass cls;
        ak::FrameworkClass* Class(const std::string& name) override
        {
            return name == "ASIdentifierManager" ? &cls : nullptr;
        }
        void* Symbol(const std::string&) override { return nullptr; }
    };
    ak::InstallFramework(ak::kAdSupportFrameworkPath, std::make_shared<AdFramework>());
    pf::DeviceID device;
    EXPECT_EQ(device.getPlatformIds()["IOS_IDFA"], "ADID-1");
    ak::InstallFramework(ak::kAdSupportFrameworkPath, nullptr);
    EXPECT_EQ(device.getPlatformIds().count("IOS_IDFA"), 0u);
}

TEST_F(PfTest, DeviceInfoAndUuids)
{
    pf::DeviceInfo info;
    EXPECT_EQ(info.getPlatformName(), "iOS");
    EXPECT_EQ(info.getManufacturer(), "Apple");
    EXPECT_EQ(info.getOSVersion(), ak::Device::Current().Profile().systemVersion);
    EXPECT_EQ(info.getDeviceModel(), ak::Device::Current().Profile().machine);
    ak::Screen screen;
    screen.boundsSize = {375, 667};
    screen.scale = 3.0;
    const auto saved = ak::Screen::Screens();
    ak::Screen::SetScreens({screen});
    EXPECT_EQ(info.getScreenDpi(), 480);
    std::vector<ak::Screen> restore;
    for (const auto& s : saved)
        restore.push_back(*s);
    ak::Screen::SetScreens(restore);

    pf::UUID uuid;
    const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
    const std::string a = uuid.generate();
    EXPECT_TRUE(std::regex_match(a, form)) << a;
    EXPECT_NE(a, uuid.generate());
}

TEST_F(PfTest, InstallationIdIsMadeOnceAndReplacesAnotherKind)
{
    const std::string first = net::getInstallationId();
    EXPECT_EQ(first.size(), 36u);
    EXPECT_EQ(net::getInstallationId(), first);
    {
        util::RegistryAccessor access;
        EXPECT_EQ(access.registry()["vortel"]["installationID"].getString(), first);
        access.registry()["vortel"]["installationID"] = util::JSON(5);
    }
    const std::string replaced = net::getInstallationId();
    EXPECT_EQ(replaced.size(), 36u);
    EXPECT_NE(replaced, first);

    // Asked from several threads on an empty registry: one identifier.
    wipeRegistry();
    std::vector<std::string> got(4);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < got.size(); ++i)
        threads.emplace_back([&got, i] { got[i] = net::getInstallationId(); });
    for (std::thread& t : threads)
        t.join();
    for (const std::string& id : got)
        EXPECT_EQ(id, got[0]);
}

TEST_F(PfTest, ADamagedKeychainReadsAsNoItemAndLogsAnError)
{
    struct ErrorRecorder : lang::log::Listener
    {
        std::vector<std::string> errors;
        void onRecord(const lang::log::Record& r) override
        {
            if (r.level == lang::log::ERROR && r.tag == "Keychain")
                errors.push_back(r.message);
        }
    } recorder;
    pf::TazKeychain::setString("v", "damaged");
    std::ofstream(ak::KeychainFolder() + "/items", std::ios::app) << "garbage\n";
    lang::log::addListener(&recorder);
    EXPECT_FALSE(pf::KeychainAccessController::sharedKeychainController().stringForKey("damaged"));
    lang::log::removeListener(&recorder);
    EXPECT_FALSE(recorder.errors.empty());
}

} // namespace
