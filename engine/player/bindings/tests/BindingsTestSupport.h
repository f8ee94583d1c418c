#pragma once
// Shared state and helpers of the binding tests.
#include <string>
#include <thread>
#include <vector>

#include "engine/scripting/api/tests/ApiTestSupport.h"
#include "platform/runtime/Corlib.h"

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

namespace bindtest
{
// A bundle archive made by the engine's writers at `path` (a local file): one serialized file "CAB-" +
// bundle name holding the bundle object and one text asset per entry, each named and filed in the
// bundle's container under its name. Answers false when a writer refused.
bool WriteTextAssetBundle(const std::string& path, const std::string& bundleName,
                          const std::vector<std::pair<std::string, std::string>>& texts);
} // namespace bindtest
