/*
 * Checks fixed platform answers, the mapping between language values and ISO codes, the parsing of
 * locale names and the order of sources for the system language. The table tests are plain calls,
 * while the last test changes the process environment and the platform's language override, then
 * restores the variables and clears the override. A scope guard looks after the three locale
 * variables; the fourth variable is saved by hand in that test. The environment is shared by the
 * whole process, so no other thread may use it meanwhile.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/player/PlatformInfo.h"
#include "platform/appkit/SystemLanguage.h"

namespace
{
// Sets or clears the three locale variables for one test and restores them afterwards.
class LocaleEnvironment
{
public:
    // Each value is copied into a string before unsetenv, which may invalidate the pointer from
    // getenv. m_Had tells a variable that was set but empty from one that was absent.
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
    // A copy would restore the variables a second time, possibly over newer values.
    LocaleEnvironment(const LocaleEnvironment&) = delete;
    LocaleEnvironment& operator=(const LocaleEnvironment&) = delete;

    // Takes any name, but the destructor restores only those in kNames; a caller that sets another
    // variable has to put it back itself.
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
    // The rows -1, -40 and 1000 lie on both sides of the range, so the lookup has to check its
    // lower bound as well as its upper one.
    const struct
    {
        int32_t value;
        const char* code;
    } table[] = {{0, "af"},       {6, "zh"},       {9, "nl"},  {10, "en"}, {17, "he"}, {19, "is"},
                 {20, "id"},      {26, "no"},      {29, "ro"}, {31, "hr"}, {34, "es"}, {39, "vi"},
                 {40, "zh-Hans"}, {41, "zh-Hant"}, {42, ""},   {-1, ""},   {-40, ""},  {1000, ""}};
    for (const auto& row : table)
        EXPECT_STREQ(GetSystemLanguageISOCode(row.value), row.code) << row.value;

    // Every value of the table maps back to itself through its code.
    for (int32_t value = 0; value < kSystemLanguageUnknown; ++value)
        EXPECT_EQ(SystemLanguageFromLocaleName(GetSystemLanguageISOCode(value)), value) << value;
}

TEST(PlatformInfo, LocaleNamesToLanguages)
{
    // Case is ignored and the language part must match as a whole, so eng_US is unknown rather
    // than English. For Chinese the script or region counts too: zh_CN gives 40, zh_TW gives 41,
    // and the unrecognised region in zh_CNX falls back to 6.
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
        {"ZH_cn.GB18030", 40},
        {"", kSystemLanguageUnknown},
        {"eng_US", kSystemLanguageUnknown},
        {"x", kSystemLanguageUnknown},
        {"_US", kSystemLanguageUnknown},
        {"zh", 6},
        {"zh_CN.UTF-8", 40},
        {"zh-Hans", 40},
        {"zh-Hans-HK", 40},
        {"zh_SG", 40},
        {"zh_TW.UTF-8", 41},
        {"zh-Hant", 41},
        {"zh_HK", 41},
        {"zh_MO@euro", 41},
        {"zh_CNX", 6},
    };
    for (const auto& row : table)
        EXPECT_EQ(SystemLanguageFromLocaleName(row.locale), row.value) << row.locale;
    EXPECT_EQ(SystemLanguageFromLocaleName(nullptr), kSystemLanguageUnknown);
}

TEST(PlatformInfo, SystemLanguageFollowsTheEnvironmentPrecedence)
{
    LocaleEnvironment environment;
    const char* saved = std::getenv("TORVO_SYSTEM_LANGUAGE");
    const bool had = saved != nullptr;
    const std::string savedValue = had ? saved : "";
    unsetenv("TORVO_SYSTEM_LANGUAGE");
    EXPECT_EQ(GetSystemLanguage(), kSystemLanguageUnknown);

    // Variables are added from the weakest to the strongest, so each changed answer (22, 35, then
    // 30) proves that the new one outranks those already set.
    LocaleEnvironment::Set("LANG", "ja_JP.UTF-8");
    EXPECT_EQ(GetSystemLanguage(), 22);
    LocaleEnvironment::Set("LC_MESSAGES", "sv_SE.UTF-8");
    EXPECT_EQ(GetSystemLanguage(), 35);
    LocaleEnvironment::Set("LC_ALL", "ru_RU.UTF-8");
    EXPECT_EQ(GetSystemLanguage(), 30);
    EXPECT_STREQ(GetSystemLanguageISOCode(GetSystemLanguage()), "ru");

    // An empty variable does not count.
    LocaleEnvironment::Set("LC_ALL", "");
    // LC_MESSAGES still holds sv_SE.UTF-8, so passing over LC_ALL lands on 35 and not on the 22 of
    // LANG.
    EXPECT_EQ(GetSystemLanguage(), 35);

    // The device setting of $TORVO_SYSTEM_LANGUAGE comes before the locale, the platform's test hook
    // before both; each is read anew on every call.
    LocaleEnvironment::Set("TORVO_SYSTEM_LANGUAGE", "fr");
    EXPECT_EQ(GetSystemLanguage(), 14);
    ak::SetSystemLanguageForTesting("zh-Hant");
    EXPECT_EQ(GetSystemLanguage(), 41);
    ak::SetSystemLanguageForTesting(std::nullopt);
    EXPECT_EQ(GetSystemLanguage(), 14);
    if (had)
        setenv("TORVO_SYSTEM_LANGUAGE", savedValue.c_str(), 1);
    else
        unsetenv("TORVO_SYSTEM_LANGUAGE");
}
