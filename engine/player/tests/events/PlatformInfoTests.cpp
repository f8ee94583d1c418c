#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/player/PlatformInfo.h"

namespace
{
// Sets or clears the three locale variables for one test and restores them afterwards.
class LocaleEnvironment
{
public:
    LocaleEnvironment()
    {
        for (int i = 0; i < 3; ++i)
        {
            const char* value = std::getenv(kNames[i]);
            m_Had[i] = value != nullptr;
            m_Saved[i] = value != nullptr ? value : "";
            unsetenv(kNames[i]);
        }
    }
    ~LocaleEnvironment()
    {
        for (int i = 0; i < 3; ++i)
        {
            if (m_Had[i])
                setenv(kNames[i], m_Saved[i].c_str(), 1);
            else
                unsetenv(kNames[i]);
        }
    }
    LocaleEnvironment(const LocaleEnvironment&) = delete;
    LocaleEnvironment& operator=(const LocaleEnvironment&) = delete;

    static void Set(const char* name, const char* value) { setenv(name, value, 1); }

private:
    static constexpr const char* kNames[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    bool m_Had[3];
    std::string m_Saved[3];
};
} // namespace

TEST(PlatformInfo, FixedAnswers)
{
    EXPECT_EQ(GetRuntimePlatform(), 8);
    EXPECT_TRUE(SupportsAccelerometer());
    EXPECT_TRUE(SupportsLocationService());
}

TEST(PlatformInfo, LanguageCodeTable)
{
    const struct
    {
        int32_t value;
        const char* code;
    } table[] = {{0, "af"},  {6, "zh"},  {9, "nl"},  {10, "en"}, {17, "he"}, {19, "is"},
                 {20, "id"}, {26, "no"}, {29, "ro"}, {31, "hr"}, {34, "es"}, {39, "vi"},
                 {40, ""},   {41, ""},   {-1, ""},   {-40, ""},  {1000, ""}};
    for (const auto& row : table)
        EXPECT_STREQ(GetSystemLanguageISOCode(row.value), row.code) << row.value;

    // Every value of the table maps back to itself through its code.
    for (int32_t value = 0; value < kSystemLanguageUnknown; ++value)
        EXPECT_EQ(SystemLanguageFromLocaleName(GetSystemLanguageISOCode(value)), value) << value;
}

TEST(PlatformInfo, LocaleNamesToLanguages)
{
    const struct
    {
        const char* locale;
        int32_t value;
    } table[] = {
        {"de_DE.UTF-8", 15},
        {"pt-BR", 28},
        {"fr", 14},
        {"sr@latin", kSystemLanguageUnknown},
        {"nb_NO.UTF-8", 26},
        {"nn_NO", 26},
        {"iw_IL", 17},
        {"C", 10},
        {"POSIX", 10},
        {"C.UTF-8", 10},
        {"ZH_cn.GB18030", 6},
        {"", kSystemLanguageUnknown},
        {"eng_US", kSystemLanguageUnknown},
        {"x", kSystemLanguageUnknown},
        {"_US", kSystemLanguageUnknown},
    };
    for (const auto& row : table)
        EXPECT_EQ(SystemLanguageFromLocaleName(row.locale), row.value) << row.locale;
    EXPECT_EQ(SystemLanguageFromLocaleName(nullptr), kSystemLanguageUnknown);
}

TEST(PlatformInfo, SystemLanguageFollowsTheEnvironmentPrecedence)
{
    LocaleEnvironment environment;
    EXPECT_EQ(GetSystemLanguage(), kSystemLanguageUnknown);

    LocaleEnvironment::Set("LANG", "ja_JP.UTF-8");
    EXPECT_EQ(GetSystemLanguage(), 22);
    LocaleEnvironment::Set("LC_MESSAGES", "sv_SE.UTF-8");
    EXPECT_EQ(GetSystemLanguage(), 35);
    LocaleEnvironment::Set("LC_ALL", "ru_RU.UTF-8");
    EXPECT_EQ(GetSystemLanguage(), 30);
    EXPECT_STREQ(GetSystemLanguageISOCode(GetSystemLanguage()), "ru");

    // An empty variable does not count.
    LocaleEnvironment::Set("LC_ALL", "");
    EXPECT_EQ(GetSystemLanguage(), 35);
}
