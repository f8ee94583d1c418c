#include "engine/player/PlatformInfo.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace
{
const char* const kLanguageCodes[kSystemLanguageUnknown] = {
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
    if (language < 0 || language >= kSystemLanguageUnknown)
        return "";
    return kLanguageCodes[language];
}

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
    for (int32_t i = 0; i < kSystemLanguageUnknown; ++i)
        if (std::strcmp(kLanguageCodes[i], code) == 0)
            return i;
    for (const LanguageAlias& alias : kLanguageAliases)
        if (std::strcmp(alias.code, code) == 0)
            return alias.language;
    return kSystemLanguageUnknown;
}

int32_t GetSystemLanguage()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] != '\0')
            return SystemLanguageFromLocaleName(value);
    }
    return kSystemLanguageUnknown;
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
