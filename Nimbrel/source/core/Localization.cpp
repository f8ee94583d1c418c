/*
 * Looks up interface texts in the app bundle's strings file for one language, and translates
 * between the bundle's and the server's language names. setLocalizationLanguage chooses a language
 * and loads its file into a shared state; localizedString reads from it and, on the first look-up,
 * loads the device's language if no bundle is there yet. Language, chosen flag and bundle change
 * together under one mutex. Failures stay quiet: a missing file or key gives the caller's default
 * text. Two small helpers for backup flags and text endings stand apart from this.
 */
#include "Nimbrel/source/core/Localization.h"

#include "Nimbrel/source/core/DefaultPaths.h"
#include "Vortel/modules/io/FileSystem.h"
#include "Vortel/modules/io/StorageRoots.h"
#include "platform/appkit/UIKit.h"

#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

namespace hxn
{

namespace
{

struct LocalizationState
{
    std::mutex mutex;
    // False until a language has been set; until then getLocalizationLanguage reports the
    // device's.
    bool chosen = false;
    std::string language; // bundle-side
    // Null when no file could be opened, which differs from an empty map: that is a file without
    // usable entries.
    std::unique_ptr<std::map<std::string, std::string>> bundle;
};

LocalizationState& localization()
{
    // Never deleted, so look-ups made while statics are destroyed at exit still find a valid mutex
    // and map.
    static LocalizationState* s = new LocalizationState;
    return *s;
}

std::once_flag g_firstLookUp;

std::string firstPreferredLanguage()
{
    const std::vector<std::string>& languages = ak::Device::Current().PreferredLanguages();
    return languages.empty() ? std::string() : languages.front();
}

// Puts the code point's low bits into continuation bytes of six bits each, with the rest in the
// lead byte. U+00E9 becomes C3 A9 and U+20AC becomes E2 82 AC.
void appendUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80)
        out += char(cp);
    else if (cp < 0x800)
    {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    }
    else if (cp < 0x10000)
    {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
    else
    {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// A forward-only cursor over the text of a strings file. It keeps a reference, so the text must
// outlive the reader.
class StringsReader
{
public:
    explicit StringsReader(const std::string& text) : m_text(text)
    {
        // A UTF-8 byte order mark would otherwise stand where the first quote is expected and end
        // the parse at once.
        if (m_text.compare(0, 3, "\xEF\xBB\xBF") == 0)
            m_at = 3;
    }

    // Skips blanks and comments; false on an unterminated block comment.
    bool skip()
    {
        while (m_at < m_text.size())
        {
            const char c = m_text[m_at];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
                ++m_at;
            else if (m_text.compare(m_at, 2, "//") == 0)
            {
                const size_t end = m_text.find('\n', m_at);
                // A line comment may end with the text instead of a line break; that is no error.
                m_at = end == std::string::npos ? m_text.size() : end + 1;
            }
            else if (m_text.compare(m_at, 2, "/*") == 0)
            {
                const size_t end = m_text.find("*/", m_at + 2);
                if (end == std::string::npos)
                    return false;
                m_at = end + 2;
            }
            else
                break;
        }
        return true;
    }
    bool atEnd() const { return m_at >= m_text.size(); }
    bool take(char c)
    {
        if (m_at < m_text.size() && m_text[m_at] == c)
        {
            ++m_at;
            return true;
        }
        return false;
    }
    // Appends the decoded text to out, so the caller passes an empty string. False means no
    // opening quote, no closing quote or a bad escape; out may then hold a part of the text.
    bool quoted(std::string& out)
    {
        if (!take('"'))
            return false;
        while (m_at < m_text.size())
        {
            const char c = m_text[m_at++];
            if (c == '"')
                return true;
            if (c != '\\')
            {
                out += c;
                continue;
            }
            if (m_at >= m_text.size())
                return false;
            const char e = m_text[m_at++];
            switch (e)
            {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case '0':
                out += '\0';
                break;
            case 'U':
            case 'u':
            {
                // Checked before the loop, which reads four characters without looking at the end
                // again.
                if (m_at + 4 > m_text.size())
                    return false;
                uint32_t cp = 0;
                for (int i = 0; i < 4; ++i)
                {
                    const char h = m_text[m_at++];
                    // Each digit moves the value up four bits: 0, 0, e, 9 ends as 0xE9.
                    cp <<= 4;
                    if (h >= '0' && h <= '9')
                        cp |= uint32_t(h - '0');
                    else if (h >= 'a' && h <= 'f')
                        cp |= uint32_t(h - 'a' + 10);
                    else if (h >= 'A' && h <= 'F')
                        cp |= uint32_t(h - 'A' + 10);
                    else
                        return false;
                }
                appendUtf8(out, cp);
                break;
            }
            default:
                out += e; // \" \\ \' and any other escaped character stand for themselves
                break;
            }
        }
        return false;
    }

private:
    const std::string& m_text;
    size_t m_at = 0;
};

// The caller must hold s.mutex and have set s.language. For "zh-Hans" the file is
// plimbdata/zh-Hans.lproj/Localizable.strings under the bundle root.
void loadBundleLocked(LocalizationState& s)
{
    // Dropped first, so a file that cannot be opened leaves no texts of the former language
    // behind.
    s.bundle.reset();
    const std::string path = io::getBundleRoot() + "/plimbdata/" + s.language + ".lproj/Localizable.strings";
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return;
    std::ostringstream text;
    text << in.rdbuf();
    s.bundle = std::make_unique<std::map<std::string, std::string>>(parseStringsFile(text.str()));
}

} // namespace

// Reads entries of the form "key" = "value"; and stops at the first malformed one, keeping those
// before it. If the second of three entries lacks its semicolon, just the first is returned. A
// repeated key takes its last value.
std::map<std::string, std::string> parseStringsFile(const std::string& text)
{
    std::map<std::string, std::string> entries;
    StringsReader reader(text);
    for (;;)
    {
        if (!reader.skip() || reader.atEnd())
            break;
        std::string key, value;
        if (!reader.quoted(key) || !reader.skip() || !reader.take('=') || !reader.skip() ||
            !reader.quoted(value) || !reader.skip() || !reader.take(';'))
            break;
        entries[key] = value;
    }
    return entries;
}

std::string bundleLanguageOf(const std::string& code)
{
    if (code == "pt_BR")
        return "pt";
    if (code == "zh_CN")
        return "zh-Hans";
    if (code == "zh_TW")
        return "zh-Hant";
    return code;
}

// The reverse of bundleLanguageOf for its three special names; other names pass through both
// unchanged. A pair added to one needs its counterpart in the other.
std::string serverLanguageOf(const std::string& name)
{
    if (name == "pt")
        return "pt_BR";
    if (name == "zh-Hans")
        return "zh_CN";
    if (name == "zh-Hant")
        return "zh_TW";
    return name;
}

void setLocalizationLanguage(const std::string& code)
{
    LocalizationState& s = localization();
    // Worked out before the lock is taken, so the device query does not hold up look-ups on other
    // threads.
    const std::string language =
        code.empty() || code == "auto" ? firstPreferredLanguage() : bundleLanguageOf(code);
    std::lock_guard<std::mutex> lock(s.mutex);
    s.bundle.reset();
    s.language = language;
    s.chosen = true;
    loadBundleLocked(s);
}

std::string getLocalizationLanguage()
{
    LocalizationState& s = localization();
    std::string language;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        language = s.chosen ? s.language : std::string();
    }
    // Empty when nothing was chosen, or when the device named no language at the time of the
    // choice; the device is then asked afresh.
    if (language.empty())
        language = firstPreferredLanguage();
    return serverLanguageOf(language);
}

std::string localizedString(const std::string& key, const std::string& defaultValue)
{
    LocalizationState& s = localization();
    // Runs once per process. A language chosen earlier whose file could not be opened also has no
    // bundle, so the first look-up replaces it with the device's language.
    std::call_once(g_firstLookUp,
                   [&s]
                   {
                       bool loaded;
                       {
                           // Released before setLocalizationLanguage, which locks the same
                           // non-recursive mutex and would otherwise deadlock.
                           std::lock_guard<std::mutex> lock(s.mutex);
                           loaded = s.bundle != nullptr;
                       }
                       if (!loaded)
                           setLocalizationLanguage("");
                   });
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.bundle)
        return defaultValue;
    const auto it = s.bundle->find(key);
    return it == s.bundle->end() ? defaultValue : it->second;
}

// Best effort: a path that does not exist is skipped, and a standard exception from setting the
// flag is swallowed, so the caller learns of neither.
void excludeDocumentFromBackup(const std::string& relativePath)
{
    const std::string folder = platform::documentsDirectory();
    const std::string path = folder + "/" + relativePath;
    if (!io::BasicFileSystem::exists(path))
        return;
    try
    {
        io::setExcludeFromBackupFlag_iOS(path, true);
    }
    catch (const std::exception&)
    {
    }
}

bool endsWith(const std::string& text, const std::string& suffix)
{
    // The length test comes first because the unsigned subtraction would wrap for a suffix longer
    // than the text. An empty suffix matches every text.
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace hxn
