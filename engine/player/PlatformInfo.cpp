#include "engine/player/PlatformInfo.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/appkit/SystemLanguage.h"

namespace
{
const char* const kLanguageCodes[kSystemLanguageTwoLetterCount] = {
    "af", "ar", "eu", "be", "bg", "ca", "zh", "cs", "da", "nl", "en", "et", "fo", "fi",
    "fr", "de", "el", "he", "hu", "is", "id", "it", "ja", "ko", "lv", "lt", "no", "pl",
    "pt", "ro", "ru", "hr", "sk", "sl", "es", "sv", "th", "tr", "uk", "vi"};

// Codes that name a language of the table under another code.
struct LanguageAlias
{
    const char* code;
    int32_t language;
};
const LanguageAlias kLanguageAliases[] = {{"nb", 26}, {"nn", 26}, {"iw", 17}, {"in", 20}};

int32_t s_PlatformOverride = -1;
} // namespace

// The engine's code for this player platform, as scripts know it.
int32_t GetRuntimePlatform()
{
    return s_PlatformOverride >= 0 ? s_PlatformOverride : 8;
}

void SetRuntimePlatformOverride(int32_t platform)
{
    s_PlatformOverride = platform;
}

// The shell's sensors always offer the accelerometer and the location service.
bool SupportsAccelerometer()
{
    return true;
}
bool SupportsLocationService()
{
    return true;
}

const char* GetSystemLanguageISOCode(int32_t language)
{
    if (language == kSystemLanguageChineseSimplified)
        return "zh-Hans";
    if (language == kSystemLanguageChineseTraditional)
        return "zh-Hant";
    if (language < 0 || language >= kSystemLanguageTwoLetterCount)
        return "";
    return kLanguageCodes[language];
}

namespace
{
// Chinese with a script or region: Simplified for "Hans", CN and SG, Traditional for "Hant", TW, HK and MO;
// plain Chinese otherwise. `rest` is what follows "zh" up to '.' or '@' ("_TW", "-Hans-CN", "").
int32_t ChineseVariant(const char* rest)
{
    std::string tail;
    for (const char* c = rest; *c != '\0' && *c != '.' && *c != '@'; ++c)
        tail += static_cast<char>(std::tolower(static_cast<unsigned char>(*c == '_' ? '-' : *c)));
    auto has = [&tail](const char* part)
    {
        const std::string wanted = std::string("-") + part;
        const size_t at = tail.find(wanted);
        return at != std::string::npos &&
               (at + wanted.size() == tail.size() || tail[at + wanted.size()] == '-');
    };
    // The script decides before the region ("zh-Hans-HK" is simplified).
    if (has("hans"))
        return kSystemLanguageChineseSimplified;
    if (has("hant") || has("tw") || has("hk") || has("mo"))
        return kSystemLanguageChineseTraditional;
    if (has("cn") || has("sg"))
        return kSystemLanguageChineseSimplified;
    return 6;
}
} // namespace

int32_t SystemLanguageFromLocaleName(const char* locale)
{
    if (locale == nullptr || locale[0] == '\0')
        return kSystemLanguageUnknown;
    if (std::strcmp(locale, "C") == 0 || std::strcmp(locale, "POSIX") == 0 ||
        std::strncmp(locale, "C.", 2) == 0)
        return 10;
    // The language is the leading letters, up to '_', '-', '.' or '@'.
    char code[4] = {};
    size_t length = 0;
    while (locale[length] != '\0' && std::isalpha(static_cast<unsigned char>(locale[length])))
    {
        if (length == 3)
            return kSystemLanguageUnknown;
        code[length] = static_cast<char>(std::tolower(static_cast<unsigned char>(locale[length])));
        length++;
    }
    if (length != 2)
        return kSystemLanguageUnknown;
    if (std::strcmp(code, "zh") == 0)
        return ChineseVariant(locale + 2);
    for (int32_t i = 0; i < kSystemLanguageTwoLetterCount; ++i)
        if (std::strcmp(kLanguageCodes[i], code) == 0)
            return i;
    for (const LanguageAlias& alias : kLanguageAliases)
        if (std::strcmp(alias.code, code) == 0)
            return alias.language;
    return kSystemLanguageUnknown;
}

int32_t GetSystemLanguage()
{
    const std::string name = ak::SystemLanguageName();
    return name.empty() ? kSystemLanguageUnknown : SystemLanguageFromLocaleName(name.c_str());
}

namespace
{
void (*g_OpenURLHandler)(const char*) = nullptr;
}

void OpenURLOnPlatform(const char* utf8)
{
    if (utf8 == nullptr || utf8[0] == '\0' || g_OpenURLHandler == nullptr)
        return;
    g_OpenURLHandler(utf8);
}

void SetOpenURLHandler(void (*handler)(const char* utf8))
{
    g_OpenURLHandler = handler;
}
