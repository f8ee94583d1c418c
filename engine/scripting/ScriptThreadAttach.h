#pragma once
// Attaches the calling thread to the script runtime for the scope's lifetime, unless it is the main
// thread or already attached; a thread the scope attached is detached again at its end.
#include "engine/core/threads/Thread.h"
#include "engine/scripting/Scripting.h"

class ScriptThreadAttach
{
public:
    explicit ScriptThreadAttach(ScriptingDomainPtr domain)
    {
        if (domain == nullptr || CurrentThread::IsMainThread() || Scripting::ThreadCurrent() != nullptr)
            return;
        m_Thread = Scripting::ThreadAttach(domain);
    }
    ~ScriptThreadAttach()
    {
        if (m_Thread != nullptr)
            Scripting::ThreadDetach(m_Thread);
    }
    ScriptThreadAttach(const ScriptThreadAttach&) = delete;
    ScriptThreadAttach& operator=(const ScriptThreadAttach&) = delete;

private:
    ScriptingThreadPtr m_Thread = nullptr;
};
