#pragma once
// The platform facts the engine, the SDK and the application shell share: the application's folders (one
// rule for $HOME, $TORVO_APP_ROOT and the XDG variables), the user defaults (the one writer of
// "torvo.defaults") and the application bundle's information. They form the library
// platform_appkit_facts, which depends on nothing but the C++ library, so that every layer may link it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/appkit/Value.h"

namespace ak
{
// ---- Application folders
// The application's sandbox: $TORVO_APP_ROOT when set (Documents, Library, Library/Caches,
// Library/Preferences and .config/torvo3d below it), else the XDG folders with a "torvo3d" sub-folder
// (documents in $XDG_DATA_HOME or ~/.local/share, library and caches in $XDG_CACHE_HOME or ~/.cache,
// preferences and the user configuration in $XDG_CONFIG_HOME or ~/.config).
//
// The home folder is $HOME when it is an absolute path, else (unset, empty, relative, "~") the home folder
// of the password database. $TORVO_APP_ROOT may start with "~" (the home folder) and may be relative (to
// the current directory). XDG variables count only when absolute. Trailing slashes are dropped. Whether a
// folder can be written is not checked here: folders are not created, and the callers that create them
// report their failure. A folder the rule cannot place is empty.
struct FolderInputs
{
    std::optional<std::string> home;    // $HOME
    std::optional<std::string> appRoot; // $TORVO_APP_ROOT
    std::optional<std::string> xdgData;
    std::optional<std::string> xdgCache;
    std::optional<std::string> xdgConfig;
    std::string passwordHome;     // the password database's home folder of the user, empty when none
    std::string currentDirectory; // for a relative $TORVO_APP_ROOT
};

struct PlatformFolders
{
    std::string home;
    std::string appRoot; // empty when $TORVO_APP_ROOT is not in use
    std::string documents;
    std::string library;
    std::string caches;
    std::string preferences;
    std::string userConfig;
};

// The rule itself, on given inputs.
PlatformFolders ResolveFolders(const FolderInputs& inputs);
// The inputs of this process: its environment, password database entry and current directory.
FolderInputs CurrentFolderInputs();
// ResolveFolders(CurrentFolderInputs()), read anew at every call.
PlatformFolders CurrentFolders();
std::string HomeFolder();
// Replaces the password database's answer in CurrentFolderInputs ("" for a user without a home folder);
// nullopt asks the database again. For tests of a process without any home folder.
void SetPasswordHomeForTests(std::optional<std::string> home);

enum class SearchPathDirectory
{
    Documents,
    Library,
    Caches,
    Preferences,
    UserConfig
};
std::string SearchPathForDirectory(SearchPathDirectory directory);

// ---- User defaults
// A typed key-value store kept in one text file, "torvo.defaults" in the preferences folder; this class is
// the only code that writes that file. Each line is "key=type:value" with type s (string), i (integer),
// r (real), b (bool, "1" or "0"), a (array of strings, items joined by new lines, each item with "%" and
// new lines percent-escaped); backslash escapes "\\", "\n", "\r", "=" and a leading "#"; lines starting
// with "#" are comments. Entries of unknown types are kept as they are.
//
// A save (Synchronize) holds an exclusive flock on "torvo.defaults.lock" beside the file for its whole
// read-merge-write, so saves of several processes never lose each other's keys: it reads the file as it
// is now, replaces or removes only the keys changed here, writes a temporary file (mkstemp, mode 0600),
// forces it to disk, renames it over the store and forces the folder to disk. Temporaries that a save
// killed mid-way left behind are removed by the next save.
// The registration domain (RegisterDefaults) answers reads for keys the file lacks and is never written.
class UserDefaults
{
public:
    static UserDefaults& Standard();
    // A store on its own file (tests and tools).
    explicit UserDefaults(std::string path);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // The store file; empty when there is no preferences folder (the store then lives in memory).
    std::string Path() const;
    // Points the standard store at another file and forgets what it had loaded (tests).
    static void SetStandardPathForTests(const std::string& path);
    // Points the standard store at the file the folder rule gives now and forgets what it had loaded.
    static void ResetStandardForTests();

    Value ObjectForKey(const std::string& key) const;
    // Stores a value: bools, integers, reals, strings and arrays of strings persist; other kinds are
    // refused (false). Setting Value() removes the key.
    bool SetObject(const std::string& key, const Value& value);
    void SetInteger(const std::string& key, int64_t value) { SetObject(key, Value(value)); }
    void SetBool(const std::string& key, bool value) { SetObject(key, Value(value)); }
    void SetDouble(const std::string& key, double value) { SetObject(key, Value(value)); }
    void SetString(const std::string& key, const std::string& value) { SetObject(key, Value(value)); }
    void RemoveObject(const std::string& key);

    // Every key and value: the file's entries over the registration domain, in key order.
    Value DictionaryRepresentation() const;
    void RegisterDefaults(const Value& dictionary);

    // Writes pending changes; answers false when the file could not be written (the changes stay pending).
    bool Synchronize();
    bool HasPendingChanges() const;
    // Text of the last write failure, empty when the last write succeeded.
    std::string LastError() const;

    struct Impl;

private:
    std::unique_ptr<Impl> m_Impl;
};

// Key of the preferred languages array in the registration domain ("en", "pt-BR", ...).
extern const char* const kAppleLanguagesKey;

// ---- Bundles
// A bundle is a folder; its information dictionary comes from the file "Info.txt" at its root, in the user
// defaults line format (see UserDefaults). A missing or unreadable file gives an empty dictionary.
class Bundle
{
public:
    // The application bundle: the folder given to SetMainBundlePath, else $TORVO_BUNDLE, else the folder
    // of the running executable.
    static Bundle& Main();
    static void SetMainBundlePath(const std::string& path);

    explicit Bundle(std::string path);
    const std::string& BundlePath() const { return m_Path; }
    const Value& InfoDictionary() const { return m_Info; }
    // The info entry, or a None value.
    Value ObjectForInfoKey(const std::string& key) const;
    // Path of name.type inside the bundle when such a file exists, else empty.
    std::string PathForResource(const std::string& name, const std::string& type) const;

    // Parses the line format of user defaults into a dictionary (exposed for tools and tests).
    static Value ParseDefaultsText(const std::string& text);
    static std::string FormatDefaultsText(const Value& dictionary);

private:
    std::string m_Path;
    Value m_Info;
};

// The application's bundle strings: $TORVO_BUNDLE_IDENTIFIER, $TORVO_BUNDLE_VERSION and $TORVO_BUNDLE_NAME
// when set and not empty, else the main bundle's "CFBundleIdentifier", "CFBundleShortVersionString" (or,
// without one, "CFBundleVersion") and "CFBundleName" when they are non-empty strings, else
// "com.torvo.player", "1.0" and "Torvo".
std::string MainBundleIdentifier();
std::string MainBundleVersion();
std::string MainBundleName();

} // namespace ak
