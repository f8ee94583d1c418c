#pragma once
// Shared fixture pieces of the file-system tests: a private application root ($TORVO_APP_ROOT) for the
// whole test program, a fresh FileSystem per test, scratch folders, small file helpers, a log capture and
// a local handler with fault seams mounted for one folder.
#include "engine/core/utilities/Logging.h"
#include "engine/files/FileSystem.h"
#include "engine/files/FileSystemEntry.h"
#include "engine/files/LocalFileSystem.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace filestest
{
// The program's application root (created by the test environment).
const std::string& AppRoot();
// A new empty folder below the root, unique within the run.
std::string MakeScratchFolder(const std::string& hint);

bool WriteText(const std::string& path, const std::string& text);
std::string ReadText(const std::string& path);
bool PathExists(const std::string& path);
bool IsDir(const std::string& path);
// Removes a local tree with plain system calls.
void RemoveTree(const std::string& path);

// Collects the messages of log reports and console lines while alive.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    std::vector<std::string> Messages();
    bool Contains(const std::string& text);

private:
    static void OnLog(const std::string& message, const std::string& trace, LogType type, bool mainThread);
    static bool OnConsole(LogType type, const char* format, va_list args);
    static std::mutex s_Mutex;
    static std::vector<std::string>* s_Messages;
    std::vector<std::string> m_Messages;
    ConsoleHook m_PreviousHook;
};

// A fresh FileSystem for each test; the current directory is the test root.
class FileSystemTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
};

// The local handler for the paths below one folder, with seams that make chosen operations fail, and a
// record of the renames and deletes it performed.
class SeamLocalHandler : public LocalFileSystemPosix
{
public:
    explicit SeamLocalHandler(const std::string& root) : m_Root(root) {}

    bool HandlesPath(const char* path) override;
    bool Open(FileSystemEntry& entry, FileOpenMode mode, uint32_t flags) override;
    bool Delete(FileSystemEntry& entry, bool recursive) override;
    bool Move(FileSystemEntry& from, FileSystemEntry& to) override;
    bool Copy(FileSystemEntry& from, FileSystemEntry& to) override;

    // Opens of paths whose file name is this fail (NotFound); writing opens only when writesOnly.
    std::string failOpenName;
    bool failOpenWritesOnly = true;
    int openAttempts = 0;
    // Deleting this path fails.
    std::string failDeletePath;
    // Renames fail with this error when it is not None.
    FileSystemError failMoveWith = kFileSystemErrorNone;
    int copyCalls = 0;
    std::vector<std::string> operations; // "move <from> <to>", "delete <path>"

private:
    std::string m_Root;
};
} // namespace filestest
