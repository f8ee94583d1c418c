/*
 * Works out where the application keeps its documents, caches and settings. CurrentFolderInputs
 * gathers the environment and system facts, and ResolveFolders turns them into paths without
 * reading anything else, so it can be run on made-up inputs. An application root, when set,
 * replaces the XDG layout entirely. An empty string means that a folder could not be determined,
 * and it carries through every later step. Nothing is cached: each query resolves again.
 */
#include "platform/appkit/Facts.h"

#include <climits>
#include <cstdlib>
#include <mutex>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace ak
{
namespace
{
std::string WithoutTrailingSlashes(std::string path)
{
    // Stops at one character so that the root folder "/" survives; "/home/u//" becomes "/home/u".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string Join(const std::string& a, const std::string& b)
{
    // An unknown base stays unknown: without this, an empty home joined with ".cache" would become
    // "/.cache", a folder at the top of the file system.
    if (a.empty())
        return std::string();
    return a.back() == '/' ? a + b : a + "/" + b;
}

bool IsAbsolute(const std::optional<std::string>& path)
{
    return path && !path->empty() && (*path)[0] == '/';
}

std::optional<std::string> Environment(const char* name)
{
    const char* value = std::getenv(name);
    // Keeps an unset variable (nullopt) apart from one set to an empty string.
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

std::mutex g_PasswordHomeMutex;
// When set, replaces the password database lookup; an empty string in it stands for a user without
// a home.
std::optional<std::string> g_PasswordHomeForTests;

std::string PasswordDatabaseHome()
{
    {
        std::lock_guard<std::mutex> lock(g_PasswordHomeMutex);
        if (g_PasswordHomeForTests)
            return *g_PasswordHomeForTests;
    }
    struct passwd pw;
    struct passwd* result = nullptr;
    // getpwuid_r stores the strings of the entry in this buffer, so it must outlive the use of
    // pw_dir, which is copied into the returned string.
    std::vector<char> buffer(16384);
    // A zero return alone is not enough: a user without an entry also gives zero, with result left
    // null.
    if (::getpwuid_r(::getuid(), &pw, buffer.data(), buffer.size(), &result) == 0 && result != nullptr &&
        result->pw_dir != nullptr)
        return result->pw_dir;
    return std::string();
}

std::string CurrentDirectory()
{
    std::vector<char> buffer(PATH_MAX);
    return ::getcwd(buffer.data(), buffer.size()) != nullptr ? std::string(buffer.data()) : std::string();
}

// The home folder: an absolute $HOME, else an absolute home of the password database, else none.
std::string ResolveHome(const FolderInputs& in)
{
    // A relative or empty $HOME is passed over, as folders built on it would depend on the current
    // directory.
    if (IsAbsolute(in.home))
        return WithoutTrailingSlashes(*in.home);
    if (!in.passwordHome.empty() && in.passwordHome[0] == '/')
        return WithoutTrailingSlashes(in.passwordHome);
    return std::string();
}

// $TORVO_APP_ROOT as an absolute path: "~" and "~/..." below the home folder, a relative path below the
// current directory. Empty when it cannot be placed.
std::string ResolveAppRoot(const std::string& value, const std::string& home, const std::string& cwd)
{
    // The value must not be empty, as its first character is read at once; ResolveFolders checks
    // that before calling.
    std::string root = value;
    if (root[0] == '~' && (root.size() == 1 || root[1] == '/'))
    {
        if (home.empty())
            return std::string();
        // Only the tilde is dropped and the slash after it stays: "~/t" with home "/home/u" gives
        // "/home/u/t".
        root = home + root.substr(1);
    }
    else if (root[0] != '/')
    {
        if (cwd.empty() || cwd[0] != '/')
            return std::string();
        root = Join(cwd, root);
    }
    return WithoutTrailingSlashes(root);
}

// An XDG base folder with the application's sub-folder: the variable when absolute, else the fallback
// below the home folder.
std::string XdgFolder(const std::optional<std::string>& variable, const std::string& home,
                      const char* homeRelativeFallback)
{
    // With home "/home/u" and the variable unset or relative, ".cache" leads to
    // "/home/u/.cache/torvo3d"; a variable of "/var/c/" gives "/var/c/torvo3d".
    const std::string base =
        IsAbsolute(variable) ? WithoutTrailingSlashes(*variable) : Join(home, homeRelativeFallback);
    return Join(base, "torvo3d");
}
} // namespace

PlatformFolders ResolveFolders(const FolderInputs& in)
{
    PlatformFolders f;
    f.home = ResolveHome(in);
    // A root variable set to an empty string counts as unset and leaves the XDG layout in force.
    if (in.appRoot && !in.appRoot->empty())
    {
        // A root that is asked for but cannot be placed gives no folders rather than the user's own.
        f.appRoot = ResolveAppRoot(*in.appRoot, f.home, in.currentDirectory);
        f.documents = Join(f.appRoot, "Documents");
        f.library = Join(f.appRoot, "Library");
        f.caches = Join(f.appRoot, "Library/Caches");
        f.preferences = Join(f.appRoot, "Library/Preferences");
        f.userConfig = Join(f.appRoot, ".config/torvo3d");
        return f;
    }
    f.documents = XdgFolder(in.xdgData, f.home, ".local/share");
    f.library = XdgFolder(in.xdgCache, f.home, ".cache");
    // In this layout the library and the caches share one folder, as do the preferences and the
    // user configuration below, so a file name used in one must not clash with the other.
    f.caches = f.library;
    f.preferences = XdgFolder(in.xdgConfig, f.home, ".config");
    f.userConfig = f.preferences;
    return f;
}

FolderInputs CurrentFolderInputs()
{
    FolderInputs in;
    in.home = Environment("HOME");
    in.appRoot = Environment("TORVO_APP_ROOT");
    in.xdgData = Environment("XDG_DATA_HOME");
    in.xdgCache = Environment("XDG_CACHE_HOME");
    in.xdgConfig = Environment("XDG_CONFIG_HOME");
    // The password database can be slow to ask, so it is consulted only when $HOME cannot be used.
    if (!IsAbsolute(in.home))
        in.passwordHome = PasswordDatabaseHome();
    // The current directory matters only for a relative root; otherwise the field stays as it was
    // constructed.
    if (in.appRoot && !in.appRoot->empty() && (*in.appRoot)[0] != '/' && (*in.appRoot)[0] != '~')
        in.currentDirectory = CurrentDirectory();
    return in;
}

PlatformFolders CurrentFolders()
{
    return ResolveFolders(CurrentFolderInputs());
}

void SetPasswordHomeForTests(std::optional<std::string> home)
{
    // The lock pairs with the one in PasswordDatabaseHome, so the override can change while
    // another thread resolves folders.
    std::lock_guard<std::mutex> lock(g_PasswordHomeMutex);
    g_PasswordHomeForTests = std::move(home);
}

std::string HomeFolder()
{
    return CurrentFolders().home;
}

std::string SearchPathForDirectory(SearchPathDirectory directory)
{
    // Resolved anew on each call, so a changed environment variable takes effect at the next
    // query.
    const PlatformFolders f = CurrentFolders();
    switch (directory)
    {
    case SearchPathDirectory::Documents:
        return f.documents;
    case SearchPathDirectory::Library:
        return f.library;
    case SearchPathDirectory::Caches:
        return f.caches;
    case SearchPathDirectory::Preferences:
        return f.preferences;
    case SearchPathDirectory::UserConfig:
        return f.userConfig;
    }
    // Reached only by a value outside the listed enumerators; the empty result reads as an unknown
    // folder.
    return std::string();
}
} // namespace ak
