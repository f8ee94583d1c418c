#pragma once
// Helpers shared by the data utilities' tests.
#include <gtest/gtest.h>

#include <string>

// Activates the memory manager the way the player's start-up does (main thread, 1 MiB temporary stack), so
// that labels are routed to their allocators. Later calls do nothing.
void ActivateMemoryManagerOnce();

// Runs fn and answers everything the engine printed to standard output meanwhile (console log lines).
template <typename Fn> std::string CaptureConsole(Fn&& fn)
{
    testing::internal::CaptureStdout();
    fn();
    return testing::internal::GetCapturedStdout();
}

// A fresh, empty directory below the system's temporary folder, removed with its contents on destruction.
class ScratchDirectory
{
public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::string& Path() const { return m_Path; }

private:
    std::string m_Path;
};

// Sets (or with null, unsets) an environment variable for the length of a scope.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char* name, const char* value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string m_Name;
    bool m_HadValue;
    std::string m_OldValue;
};
