// The build configuration record read from JSON: members matched to fields by name, absent members
// left at their defaults, mismatched types refused.
#include <gtest/gtest.h>

#include "game/flow/BuildConfigData.h"
#include "platform/runtime/Runtime.h"

namespace
{
TEST(BuildConfigData, MembersFillFieldsByName)
{
    BuildConfigData* data = BuildConfigData::FromJson(rt::StringNew(
        "{\"adsEnabled\":true,\"option10\":true,\"buildLabel\":\"nightly 7\",\"appVersion\":\"1.4.2\","
        "\"text1\":null,\"unknown\":[1,2]}"));
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->get_AdsEnabled());
    EXPECT_FALSE(data->get_IsAnalyticsEnabled());
    EXPECT_TRUE(data->m_option10);
    EXPECT_FALSE(data->m_option04);
    EXPECT_EQ(rt::StringToUtf8(data->get_BuildLabel()), "nightly 7");
    EXPECT_EQ(rt::StringToUtf8(data->get_AppVersion()), "1.4.2");
    EXPECT_EQ(data->m_text1, nullptr);
    EXPECT_EQ(data->m_text3, nullptr);
}

TEST(BuildConfigData, TextsThatDoNotFitGiveNoRecord)
{
    const char* texts[] = {"[]", "{\"adsEnabled\":1}", "{\"buildLabel\":true}", "{\"adsEnabled\":null}",
                           "{\"adsEnabled\":tru}", ""};
    for (const char* text : texts)
        EXPECT_EQ(BuildConfigData::FromJson(rt::StringNew(text)), nullptr) << text;
}
} // namespace
