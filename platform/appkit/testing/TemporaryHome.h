#pragma once
// Keeps test programs out of the user's files: every test program runs with HOME, TORVO_APP_ROOT and the
// XDG folders pointing into one fresh temporary folder of its own, removed when the program exits.
//
// Linking the object library platform_appkit_testhome (every torvo_test does) runs UseTemporaryHome before
// any other static initialiser; test mains may call it again (it is idempotent). A program started by a
// test (a child process, a death-test re-run) inherits the folder and leaves its removal to the test
// program that made it.
#include <string>

namespace ak::testing
{
// The temporary home folder of this test program; made and installed in the environment on the first call.
const std::string& UseTemporaryHome();

// A fresh folder "<prefix>_XXXXXX" in the system's temporary folder, removed with everything in it when the
// object is destroyed, so a test's files go away also when the test fails. Path() is empty when the folder
// could not be made.
class ScopedTempFolder
{
public:
    explicit ScopedTempFolder(const char* prefix = "torvo_test");
    ~ScopedTempFolder();
    ScopedTempFolder(const ScopedTempFolder&) = delete;
    ScopedTempFolder& operator=(const ScopedTempFolder&) = delete;
    const std::string& Path() const { return m_Path; }

private:
    std::string m_Path;
};

// The whole contents of a file as bytes; empty when it cannot be read.
std::string ReadFileText(const std::string& path);
} // namespace ak::testing
