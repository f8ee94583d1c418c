/*
 * Makes a temporary home for a test program, points the environment at it and shares it with child
 * processes through an owner variable. UseTemporaryHome returns the folder already set, else tries
 * an inherited one, and only then makes a new one; only that last path records the owner pid and
 * registers the removal. Tests also get scoped folders and a file reader here.
 */
#include "platform/appkit/testing/TemporaryHome.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <unistd.h>

namespace ak::testing
{
namespace
{
// "pid:folder" of the test program that made the folder, for the processes it starts.
const char kOwnerVariable[] = "TORVO_TEST_HOME_OWNER";

std::string& Folder()
{
    static std::string* folder = new std::string(); // used from the exit handler
    return *folder;
}

pid_t& OwnerPid()
{
    static pid_t pid = 0;
    return pid;
}

void RemoveAtExit()
{
    // A forked child copies this handler and both statics, but its pid differs, so its exit leaves
    // the parent's folder in place.
    if (OwnerPid() != ::getpid() || Folder().empty())
        return;
    std::error_code error;
    std::filesystem::remove_all(Folder(), error);
}

void Install(const std::string& folder)
{
    ::setenv("HOME", folder.c_str(), 1);
    ::setenv("TORVO_APP_ROOT", (folder + "/app").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (folder + "/.local/share").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (folder + "/.cache").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (folder + "/.config").c_str(), 1);
}

// The folder of the test program this process was started by, when it still exists.
std::string InheritedFolder()
{
    const char* owner = std::getenv(kOwnerVariable);
    if (owner == nullptr)
        return std::string();
    // The first colon ends the pid, so the folder may hold colons itself: 412:/tmp/a:b gives
    // /tmp/a:b.
    const char* colon = std::strchr(owner, ':');
    if (colon == nullptr)
        return std::string();
    std::error_code error;
    const std::string folder = colon + 1;
    return std::filesystem::is_directory(folder, error) ? folder : std::string();
}
} // namespace

const std::string& UseTemporaryHome()
{
    std::string& folder = Folder();
    if (!folder.empty())
        return folder;
    folder = InheritedFolder();
    if (!folder.empty())
    {
        Install(folder);
        return folder;
    }
    const char* tmp = std::getenv("TMPDIR");
    // An unset, empty or relative TMPDIR falls back to /tmp. mkdtemp overwrites the six X in
    // place, so pattern holds the real path afterwards.
    std::string pattern = std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/torvo-test-home-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
    {
        std::perror("torvo tests: cannot make a temporary home folder");
        std::abort();
    }
    folder = pattern;
    OwnerPid() = ::getpid();
    // A program started with this environment finds the folder through InheritedFolder and
    // registers no removal of its own.
    const std::string owner = std::to_string(OwnerPid()) + ":" + folder;
    ::setenv(kOwnerVariable, owner.c_str(), 1);
    Install(folder);
    std::atexit(RemoveAtExit);
    return folder;
}

ScopedTempFolder::ScopedTempFolder(const char* prefix)
{
    std::error_code error;
    std::string pattern = (std::filesystem::temp_directory_path(error) / (std::string(prefix) + "_XXXXXX")).string();
    // m_Path stays empty on failure, and the destructor then removes nothing.
    if (!error && ::mkdtemp(pattern.data()) != nullptr)
        m_Path = pattern;
}

ScopedTempFolder::~ScopedTempFolder()
{
    std::error_code error;
    if (!m_Path.empty())
        std::filesystem::remove_all(m_Path, error);
}

namespace
{
// Runs before the C++ static initialisers of default priority, so none of them sees the user's HOME.
__attribute__((constructor(101))) void InstallTemporaryHomeAtStart()
{
    UseTemporaryHome();
}
} // namespace

std::string ReadFileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
} // namespace ak::testing
