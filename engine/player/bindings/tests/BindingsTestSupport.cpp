#include "engine/player/bindings/tests/BindingsTestSupport.h"

#include <mutex>

#include "engine/core/threads/Thread.h"
#include "engine/objects/BehaviourManager.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/PlayerInterface.h"
#include "engine/player/bindings/CoreBindings.h"

namespace bindtest
{
namespace
{
std::mutex s_LogMutex;

// Frame count and time of the test frames (a fixed 1/60 s per frame).
class Clock : public PlayerServices
{
public:
    double GetCurrentTime() override { return m_Time; }
    double GetFixedStepTime() override { return m_Time; }
    double GetFrameTime() override { return m_Time; }
    int32_t GetFrameCount() override { return m_Frame; }
    double m_Time = 0.0;
    int32_t m_Frame = 0;
};
Clock s_Clock;
} // namespace

std::vector<SeenLog>& SeenLogs()
{
    static std::vector<SeenLog> logs;
    return logs;
}

void RecordLog(const char* handler, rt::String* message)
{
    std::lock_guard<std::mutex> lock(s_LogMutex);
    SeenLogs().push_back(SeenLog{handler, rt::StringToUtf8(message), CurrentThread::IsMainThread()});
}

void RunFrame()
{
    SetPlayerServices(&s_Clock);
    ++s_Clock.m_Frame;
    s_Clock.m_Time += 1.0 / 60.0;
    DelayedCallManager* delayed = GetDelayedCallManagerPtr();
    delayed->Update(kRunStartupFrame);
    GetBehaviourManager().Run();
    delayed->Update(kRunDynamicFrameRate);
    delayed->Update(kEndOfFrame);
    DrainScriptLogQueue();
}
} // namespace bindtest

#include <cstdarg>
#include <cstdio>

#include "engine/core/utilities/Logging.h"

namespace bindtest
{
namespace
{
std::mutex s_ConsoleMutex;
std::string s_Console;

bool CaptureConsole(::LogType, const char* format, va_list args)
{
    char buffer[8192];
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    std::lock_guard<std::mutex> lock(s_ConsoleMutex);
    s_Console += buffer;
    return false;
}
} // namespace

ConsoleCapture::ConsoleCapture()
{
    std::lock_guard<std::mutex> lock(s_ConsoleMutex);
    s_Console.clear();
    SetConsoleHook(&CaptureConsole);
}

ConsoleCapture::~ConsoleCapture()
{
    SetConsoleHook(nullptr);
}

std::string ConsoleCapture::Text() const
{
    std::lock_guard<std::mutex> lock(s_ConsoleMutex);
    return s_Console;
}
} // namespace bindtest
