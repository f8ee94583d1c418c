#pragma once
// Shared state and helpers of the binding tests.
#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/Corlib.h"
#include "engine/scripting/api/tests/ApiTestSupport.h"

class GameObject;

namespace bindtest
{
struct SeenLog
{
    std::string handler; // "main" or "threaded"
    std::string message;
    bool onMainThread;
};
std::vector<SeenLog>& SeenLogs();
void RecordLog(const char* handler, rt::String* message);

using apitest::Raised;

// One frame of the player loop's script steps: delayed calls, updates, end of frame, the log drain.
void RunFrame();
} // namespace bindtest

namespace bindtest
{
// Collects every console line while it exists and keeps them off standard output.
class ConsoleCapture
{
public:
    ConsoleCapture();
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;
    // Everything printed, concatenated.
    std::string Text() const;
};
} // namespace bindtest
