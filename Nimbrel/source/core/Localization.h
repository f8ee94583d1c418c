#pragma once
// The SDK's own localisation bundle ("plimbdata/<language>.lproj/Localizable.strings" under the bundle
// root), the language code the session reports, and two small file helpers of the asset service.
#include <map>
#include <string>

namespace hxn
{

// Server-side codes "pt_BR", "zh_CN", "zh_TW" are the bundle names "pt", "zh-Hans", "zh-Hant".
std::string bundleLanguageOf(const std::string& serverCode);
std::string serverLanguageOf(const std::string& bundleName);

// Chooses and loads the bundle: empty or "auto" takes the device's first preferred language.
void setLocalizationLanguage(const std::string& code);
// The server-side code of the chosen language, else of the device's first preferred language.
std::string getLocalizationLanguage();
// The bundle's text for the key, or the default value. The first call loads the device language's bundle
// when none is loaded yet.
std::string localizedString(const std::string& key, const std::string& defaultValue);

// Marks a file below the documents folder as excluded from backups; reports nothing.
void excludeDocumentFromBackup(const std::string& relativePath);
// True when the text ends with the suffix, letter case included.
bool endsWith(const std::string& text, const std::string& suffix);

// The entries of a strings file ("key" = "value"; with /* */ and // comments and \" \\ \n \t \r \0
// \Uxxxx escapes). Reading stops at the first malformed entry; the entries before it are kept.
std::map<std::string, std::string> parseStringsFile(const std::string& text);

} // namespace hxn
