// Devices that a plug-in registers through the published VR device interface: kept only when the build
// enables them, one record per name whatever its letter case, names read no further than the record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/player/startup/VRDeviceRegistry.h"

namespace
{
VRDeviceRecord Record(const std::string& name, char tag)
{
    VRDeviceRecord record;
    std::memset(record.bytes, tag, sizeof record.bytes);
    std::memcpy(record.bytes, name.c_str(), name.size() + 1);
    return record;
}

std::vector<std::string> Names()
{
    std::vector<std::string> names;
    for (const VRDeviceRecord& device : VRDeviceRegistry::GetDevices())
        names.push_back(device.GetName() + ":" + device.bytes[VRDeviceRecord::kSize - 1]);
    return names;
}

class VRDeviceRegistryTest : public testing::Test
{
protected:
    void SetUp() override { VRDeviceRegistry::Clear(); }
    void TearDown() override { VRDeviceRegistry::Clear(); }
};

TEST_F(VRDeviceRegistryTest, KeepsEnabledDevicesOncePerNameTheLatestLast)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> enabled;
        std::vector<std::pair<std::string, char>> registered;
        std::vector<std::string> kept;
    };
    const Case cases[] = {
        {"an empty list keeps nothing", {}, {{"Oculus", 'a'}}, {}},
        {"a device not listed", {"cardboard"}, {{"Oculus", 'a'}}, {}},
        {"listed in another letter case", {"oculus"}, {{"Oculus", 'a'}}, {"Oculus:a"}},
        {"the same name twice in two cases",
         {"None", "Oculus"},
         {{"Oculus", 'a'}, {"None", 'n'}, {"OCULUS", 'b'}},
         {"None:n", "OCULUS:b"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        VRDeviceRegistry::Clear();
        for (const auto& [name, tag] : c.registered)
        {
            const VRDeviceRecord record = Record(name, tag);
            VRDeviceRegistry::RegisterDevice(&record, c.enabled);
        }
        EXPECT_EQ(Names(), c.kept);
    }
    ASSERT_NE(VRDeviceRegistry::FindDevice("oculus"), nullptr);
    EXPECT_EQ(VRDeviceRegistry::FindDevice("oculus")->bytes[100], 'b');
    EXPECT_EQ(VRDeviceRegistry::FindDevice("Cardboard"), nullptr);
}

TEST_F(VRDeviceRegistryTest, ANameWithoutItsNulEndsWithTheRecord)
{
    VRDeviceRecord record;
    std::memset(record.bytes, 'x', sizeof record.bytes);
    EXPECT_EQ(record.GetName(), std::string(VRDeviceRecord::kSize, 'x'));
    VRDeviceRegistry::RegisterDevice(&record, {std::string(VRDeviceRecord::kSize, 'X')});
    EXPECT_EQ(VRDeviceRegistry::GetDevices().size(), 1u);
}

TEST_F(VRDeviceRegistryTest, PluginsFindTheInterfaceUnderItsIdentifier)
{
    const bool started = GetPluginInterfaces() == nullptr;
    if (started)
        InitializePluginInterfaces();
    PublishVRDeviceInterface();
    auto* table = static_cast<VRDeviceInterface*>(GetPluginInterfaces()->GetInterface(
        PluginInterfaceGUID{0x3c1feeff22f14e65ull, 0x80ccba4f19682df3ull}));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetStereoDeviceState(), nullptr);
    // Without build settings that enable it, a plug-in's device is not kept.
    const VRDeviceRecord record = Record("Oculus", 'a');
    table->RegisterDevice(&record);
    EXPECT_TRUE(VRDeviceRegistry::GetDevices().empty());
    if (started)
        CleanupPluginInterfaces();
}
} // namespace
