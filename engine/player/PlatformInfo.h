#pragma once
// Fixed answers about the platform the player runs on, and the system
// language with its two-letter code.
#include <cstdint>

int32_t GetRuntimePlatform();
// Makes GetRuntimePlatform answer another platform's code (a negative value restores the player's), so
// that checks can run the code paths of a platform without an on-screen keyboard.
void SetRuntimePlatformOverride(int32_t platform);
bool SupportsAccelerometer();
bool SupportsLocationService();

// The engine's system-language values run 0 to 39 in the order of the two-letter code table, then 40
// (Chinese, simplified script) and 41 (Chinese, traditional script); 42 stands for a language the table
// does not know.
constexpr int32_t kSystemLanguageTwoLetterCount = 40;
constexpr int32_t kSystemLanguageChineseSimplified = 40;
constexpr int32_t kSystemLanguageChineseTraditional = 41;
constexpr int32_t kSystemLanguageUnknown = 42;

// The code of a language value: two letters for 0 to 39, "zh-Hans" and "zh-Hant" for 40 and 41, the
// empty text otherwise.
const char* GetSystemLanguageISOCode(int32_t language);

// The language value of a locale name such as "de_DE.UTF-8" or "pt-BR";
// kSystemLanguageUnknown for an empty or unknown one. "C" and "POSIX" are English. Chinese with the
// simplified script or a region that writes it ("zh-Hans", "zh_CN", "zh_SG") is 40, with the traditional
// one ("zh-Hant", "zh_TW", "zh_HK", "zh_MO") 41, plain "zh" 6.
int32_t SystemLanguageFromLocaleName(const char* locale);

// The device's language (ak::SystemLanguageName: the platform's test hook, then the first non-empty
// of $TORVO_SYSTEM_LANGUAGE, $LC_ALL, $LC_MESSAGES and $LANG), asked anew on every call.
int32_t GetSystemLanguage();

// Opening a URL outside the application: the shell installs the handler that asks the platform's
// application object; without one (or for an empty text) nothing happens.
void OpenURLOnPlatform(const char* utf8);
void SetOpenURLHandler(void (*handler)(const char* utf8));
