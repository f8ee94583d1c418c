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

// The engine's system-language values run 0 to 39 in the order of the code
// table; this value stands for a language the table does not know.
constexpr int32_t kSystemLanguageUnknown = 40;

// The two-letter code of a language value; the empty text outside 0 to 39.
const char* GetSystemLanguageISOCode(int32_t language);

// The language value of a locale name such as "de_DE.UTF-8" or "pt-BR";
// kSystemLanguageUnknown for an empty or unknown one. "C" and "POSIX" are English.
int32_t SystemLanguageFromLocaleName(const char* locale);

// The process's language from its environment: the first non-empty of
// LC_ALL, LC_MESSAGES and LANG.
int32_t GetSystemLanguage();

// Opening a URL outside the application: the shell installs the handler that asks the platform's
// application object; without one (or for an empty text) nothing happens.
void OpenURLOnPlatform(const char* utf8);
void SetOpenURLHandler(void (*handler)(const char* utf8));
