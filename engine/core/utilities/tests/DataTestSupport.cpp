/*
 * Gives tests a temporary directory, a scoped environment variable and an active memory manager;
 * the two scope classes undo in the destructor what the constructor did.
 */
#include "engine/core/utilities/tests/DataTestSupport.h"

#include "engine/core/memory/MemoryManager.h"

#include <cstdlib>
#include <filesystem>

ScratchDirectory::ScratchDirectory()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "torvo-data-test-XXXXXX").string();
    // On failure m_Path stays empty, which tells the destructor to remove nothing.
    if (::mkdtemp(pattern.data()) != nullptr)
        m_Path = pattern;
}

ScratchDirectory::~ScratchDirectory()
{
    if (!m_Path.empty())
    {
        std::error_code ec;
        std::filesystem::remove_all(m_Path, ec);
    }
}

ScopedEnvironment::ScopedEnvironment(const char* name, const char* value) : m_Name(name)
{
    const char* old = std::getenv(name);
    // Keeps a variable that was set to empty text apart from one that was not set.
    m_HadValue = old != nullptr;
    if (old)
        m_OldValue = old;
    if (value)
        ::setenv(name, value, 1);
    else
        ::unsetenv(name);
}

ScopedEnvironment::~ScopedEnvironment()
{
    if (m_HadValue)
        ::setenv(m_Name.c_str(), m_OldValue.c_str(), 1);
    else
        ::unsetenv(m_Name.c_str());
}

void ActivateMemoryManagerOnce()
{
    if (!MemoryManager::IsActive())
        MemoryManager::AttachThread(0x100000);
}
