/*
 * Gives the file tests a private folder tree and the tools to look at it from outside the engine.
 * FilesEnvironment creates a temporary root, points the home and application folders into it and
 * removes it at the end; scratch folders are made below that root. FileSystemTest replaces the
 * global file system around each test. LogCapture collects log and console lines while it lives,
 * through static hooks that share one mutex-guarded pointer. SeamLocalHandler is a real local
 * handler that can fail chosen operations and records what succeeded.
 */
#include "FilesTestSupport.h"

#include "engine/core/utilities/ApplicationFolders.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/core/utilities/Format.h"
#include "engine/files/BackgroundWorkerQueue.h"
#include "engine/files/DownloadCache.h"
#include "platform/appkit/testing/TestGroups.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ftw.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace filestest
{
namespace
{
// Empty until the environment's SetUp has run, so scratch folders can only be made after that.
std::string s_AppRoot;
// Gives each scratch folder its own number, so two requests with the same hint get different
// folders.
std::atomic<int> s_ScratchCounter{0};

// Returns 0 even if the removal failed, because another value would end the walk and leave the
// rest of the tree behind.
int RemoveOne(const char* path, const struct stat*, int, struct FTW*)
{
    ::remove(path);
    return 0;
}

class FilesEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // Must be a writable array: mkdtemp replaces the X characters in place and returns a
        // pointer to this same buffer, hence the copy into s_AppRoot.
        char pattern[] = "/tmp/torvo_files_tests_XXXXXX";
        const char* root = ::mkdtemp(pattern);
        ASSERT_NE(root, nullptr);
        s_AppRoot = root;
        ::setenv("TORVO_APP_ROOT", s_AppRoot.c_str(), 1);
        const std::string home = s_AppRoot + "/home";
        ::mkdir(home.c_str(), 0755);
        ::setenv("HOME", home.c_str(), 1);
        ::unsetenv("XDG_DATA_HOME");
        ::unsetenv("XDG_CONFIG_HOME");
        ::unsetenv("XDG_CACHE_HOME");
        // Comes after the variables are changed, so that folders looked up from here on are worked
        // out from the new values.
        ResetApplicationFoldersForTests();
        SetApplicationContentsPath(s_AppRoot + "/Bundle");
        // Paths that escape to the local handler by mistake land here, where tests look for them.
        ASSERT_EQ(::chdir(s_AppRoot.c_str()), 0);
    }
    void TearDown() override
    {
        DestroyCachingManager();
        BackgroundWorkerQueue::DestroyInstance();
        FileSystem::Destroy();
        // Leaves the tree before deleting it. If that fails, the tree is left on disk.
        if (::chdir("/") != 0)
            return;
        RemoveTree(s_AppRoot);
    }
};

// Only for the groups that list this file: a program that links them runs other groups too.
TORVO_TEST_GROUP_ENVIRONMENT(FilesEnvironment);
} // namespace

const std::string& AppRoot()
{
    return s_AppRoot;
}

std::string MakeScratchFolder(const std::string& hint)
{
    // The hint must not contain a slash, since only the scratch folder and this one level are
    // created. From the second call on, making the scratch folder fails because it exists, which
    // is harmless.
    const std::string path = Format("%s/scratch/%s_%d", s_AppRoot.c_str(), hint.c_str(), ++s_ScratchCounter);
    ::mkdir((s_AppRoot + "/scratch").c_str(), 0755);
    ::mkdir(path.c_str(), 0755);
    return path;
}

bool WriteText(const std::string& path, const std::string& text)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose stands first so that the file is closed after a short write too. Its result counts
    // because buffered data may fail to reach the disk only at that point.
    return std::fclose(f) == 0 && ok;
}

// A missing file gives an empty string, just like an empty file; use PathExists to tell them
// apart.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool PathExists(const std::string& path)
{
    struct stat st;
    // lstat does not follow links, so a dangling link counts as existing. IsDir uses stat and
    // judges the link's target.
    return ::lstat(path.c_str(), &st) == 0;
}

bool IsDir(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// FTW_DEPTH visits contents before their folder, as remove only takes empty folders. FTW_PHYS
// keeps the walk from following links out of the tree. At most 16 descriptors are held open.
void RemoveTree(const std::string& path)
{
    ::nftw(path.c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
}

// LogCapture

std::mutex LogCapture::s_Mutex;
// Points into the live capture, or is null when there is none. There is a single slot, so captures
// must not overlap: a second one would take over the messages and clear the pointer when it ends.
std::vector<std::string>* LogCapture::s_Messages = nullptr;

LogCapture::LogCapture()
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    // Set before the hooks are installed, so the first message already has somewhere to go.
    s_Messages = &m_Messages;
    GetGlobalCallbacks().logMessage.Register(&LogCapture::OnLog);
    m_PreviousHook = GetConsoleHook();
    SetConsoleHook(&LogCapture::OnConsole);
}

LogCapture::~LogCapture()
{
    // The hooks go first and the pointer is cleared under the lock. A callback still running on
    // another thread then finds either the live vector or null, never a destroyed one.
    SetConsoleHook(m_PreviousHook);
    GetGlobalCallbacks().logMessage.Unregister(&LogCapture::OnLog);
    std::lock_guard<std::mutex> lock(s_Mutex);
    s_Messages = nullptr;
}

void LogCapture::OnLog(const std::string& message, const std::string&, LogType, bool)
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    if (s_Messages != nullptr)
        s_Messages->push_back(message);
}

bool LogCapture::OnConsole(LogType type, const char* format, va_list args)
{
    // Reports print their message to the console as well; only plain console lines are collected here.
    if (type == kLogTypeConsole)
    {
        const std::string line = VFormat(format, args);
        std::lock_guard<std::mutex> lock(s_Mutex);
        if (s_Messages != nullptr)
            s_Messages->push_back(line);
    }
    return false;
}

std::vector<std::string> LogCapture::Messages()
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    // Returns a copy made under the lock, because other threads may still be appending.
    return m_Messages;
}

bool LogCapture::Contains(const std::string& text)
{
    // Searches a copy, so the mutex is not held during the loop and logging can go on. A partial
    // match is enough.
    for (const std::string& message : Messages())
    {
        if (message.find(text) != std::string::npos)
            return true;
    }
    return false;
}

// FileSystemTest

void FileSystemTest::SetUp()
{
    // Drops whatever instance an earlier test left, so mounts do not carry over.
    FileSystem::Destroy();
    FileSystem::Create();
    FileSystem::SetCurrentDirectory("");
}

void FileSystemTest::TearDown()
{
    FileSystem::Destroy();
    // The current directory is static and survives the file system object, so it needs its own
    // reset.
    FileSystem::SetCurrentDirectory("");
}

// SeamLocalHandler

bool SeamLocalHandler::HandlesPath(const char* path)
{
    // Accepts the root itself and what lies below it: "/tmp/a" takes "/tmp/a" and "/tmp/a/x" but
    // not "/tmp/ab". A successful strncmp shows the path is at least as long as the root, which
    // makes the index after it valid.
    return path != nullptr && std::strncmp(path, m_Root.c_str(), m_Root.size()) == 0 &&
           (path[m_Root.size()] == '/' || path[m_Root.size()] == '\0');
}

bool SeamLocalHandler::Open(FileSystemEntry& entry, FileOpenMode mode, uint32_t flags)
{
    // Counts attempts, so opens that are made to fail are included.
    ++openAttempts;
    // Compares only the last path component, so the name fails in every folder. An empty name
    // turns this off, and failOpenWritesOnly lets plain reads through.
    if (!failOpenName.empty() && failOpenName == entry.GetFileName() &&
        (!failOpenWritesOnly || mode != kFileOpenRead))
    {
        BindEntry(entry);
        entry.SetHandlerData(nullptr);
        entry.SetLastError(kFileSystemErrorNotFound);
        return false;
    }
    return LocalFileSystemPosix::Open(entry, mode, flags);
}

bool SeamLocalHandler::Delete(FileSystemEntry& entry, bool recursive)
{
    // Matches the whole path, unlike the open check. The simulated failure leaves no record in
    // operations.
    if (!failDeletePath.empty() && failDeletePath == entry.Path())
    {
        entry.SetLastError(kFileSystemErrorUnknown);
        return false;
    }
    const bool ok = LocalFileSystemPosix::Delete(entry, recursive);
    if (ok)
        operations.push_back(std::string("delete ") + entry.Path());
    return ok;
}

bool SeamLocalHandler::Move(FileSystemEntry& from, FileSystemEntry& to)
{
    // Applies to all moves while set, whatever their paths. The error goes to the source entry, so
    // callers have to look there.
    if (failMoveWith != kFileSystemErrorNone)
    {
        from.SetLastError(failMoveWith);
        return false;
    }
    // Only successful moves are recorded, in one list with the deletes, so a test can check the
    // order of both.
    const bool ok = LocalFileSystemPosix::Move(from, to);
    if (ok)
        operations.push_back(std::string("move ") + from.Path() + " " + to.Path());
    return ok;
}

bool SeamLocalHandler::Copy(FileSystemEntry& from, FileSystemEntry& to)
{
    // Counted before the real copy runs, so failed copies count too.
    ++copyCalls;
    return LocalFileSystemPosix::Copy(from, to);
}
} // namespace filestest
