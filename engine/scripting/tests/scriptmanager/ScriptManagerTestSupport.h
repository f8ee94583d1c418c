#pragma once
// Test support of the script-manager tests: a log capture that keeps file and line, and a fixture
// with a loaded MonoManager in context slot 5.
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/utilities/Logging.h"
#include "engine/objects/GameManager.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/Scripting.h"

namespace smtest
{
// Records every log entry while alive (through the stack-trace provider, which sees each report) and
// keeps the console quiet.
class ScriptLog
{
public:
    struct Entry
    {
        std::string message;
        std::string file;
        int32_t line;
        uint32_t mode;
        int32_t instanceID;
    };

    ScriptLog()
    {
        s_Current = this;
        SetStackTraceProvider(&Provider);
        SetConsoleHook(&Quiet);
    }
    ~ScriptLog()
    {
        SetStackTraceProvider(nullptr);
        SetConsoleHook(nullptr);
        s_Current = nullptr;
    }
    ScriptLog(const ScriptLog&) = delete;
    ScriptLog& operator=(const ScriptLog&) = delete;

    std::vector<Entry> entries;
    // Lines printed to the console meanwhile (reports that arrive with their traces go there directly).
    std::vector<std::string> console;

    size_t Count(const std::string& text) const
    {
        size_t n = 0;
        for (const Entry& e : entries)
            if (e.message.find(text) != std::string::npos)
                ++n;
        return n;
    }
    const Entry* FindExact(const std::string& text) const
    {
        for (const Entry& e : entries)
            if (e.message == text)
                return &e;
        return nullptr;
    }

private:
    static void Provider(const char* message, std::string&, std::string&, int32_t, std::string& file,
                         int32_t* line, uint32_t mode, int32_t instanceID)
    {
        if (s_Current != nullptr)
            s_Current->entries.push_back(Entry{message != nullptr ? message : "", file,
                                               line != nullptr ? *line : 0, mode, instanceID});
    }
    static bool Quiet(LogType, const char* format, va_list args)
    {
        if (s_Current != nullptr && format != nullptr)
        {
            char line[4096];
            va_list copy;
            va_copy(copy, args);
            vsnprintf(line, sizeof(line), format, copy);
            va_end(copy);
            s_Current->console.push_back(line);
        }
        return false;
    }

public:
    size_t ConsoleCount(const std::string& text) const
    {
        size_t n = 0;
        for (const std::string& line : console)
            if (line.find(text) != std::string::npos)
                ++n;
        return n;
    }

private:
    static inline ScriptLog* s_Current = nullptr;
};

// A MonoManager in slot 5 with the test assemblies opened and its tables built.
class ScriptManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        manager = MakeManager({"TorvoEngine.dll", "GameScripts.dll", "MoreScripts.dll"});
    }
    void TearDown() override { DropManager(manager); }

    static MonoManager* MakeManager(const std::vector<std::string>& assemblies)
    {
        MonoManager* m = CreateObjectOfClass<MonoManager>();
        SetManagerPtrInContext(kMonoManager, m);
        m->SetAssemblyNames(assemblies);
        ScriptLog quiet; // missing optional classes of the test library are reported at load
        m->AfterLoad(0);
        return m;
    }
    static void DropManager(MonoManager*& m)
    {
        if (m == nullptr)
            return;
        if (GetManagerFromContext(kMonoManager) == m)
            SetManagerPtrInContext(kMonoManager, nullptr);
        Object::DeleteInstance(m);
        m = nullptr;
    }

    ScriptingClassPtr Class(const char* nameSpace, const char* name) const
    {
        return Scripting::ClassFromName("", nameSpace, name);
    }
    ScriptingClassPtr GameClass(const char* name) const { return Class("Game", name); }
    ScriptingClassPtr EngineClass(const char* name) const { return Class("TorvoEngine", name); }

    MonoManager* manager = nullptr;
};
} // namespace smtest
