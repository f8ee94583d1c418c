#pragma once
// The one logging entry of the engine.
#include <cstdarg>
#include <cstdint>
#include <string>

// Mode flags carried by every report.
enum : uint32_t
{
    kLogModeError = 0x1,
    kLogModeAssert = 0x2,
    kLogModeLog = 0x4,
    kLogModeFatal = 0x10,
    kLogModeScriptError = 0x100,
    kLogModeWarning = 0x200,
    kLogModeScriptLog = 0x400,
    kLogModeScriptCompileError = 0x800,
    kLogModeFromScript = 0x4000,
    kLogModeDontExtractStacktrace = 0x8000,
    kLogModeScriptException = 0x20000,
    kLogModeNoStackTrace = 0x40000,
    kLogModeScriptAssert = 0x200000,

    // Failures the engine does not recover from; the second also skips stack-trace extraction.
    kLogModeFatalError = kLogModeError | kLogModeFatal,
    kLogModeFatalErrorDontExtractStacktrace = kLogModeFatalError | kLogModeDontExtractStacktrace,
};

// What a report is, as log callbacks and console printers see it.
enum LogType : int32_t
{
    kLogTypeError = 0,
    kLogTypeAssert = 1,
    kLogTypeWarning = 2,
    kLogTypeLog = 3,
    kLogTypeException = 4,
    kLogTypeConsole = 5, // plain console output of LogConsolePrintf
    kLogTypeCount = 6,
};

// Whether a log type gets a stack trace.
enum StackTraceLogType : int32_t
{
    kStackTraceLogNone = 0,
    kStackTraceLogScriptOnly = 1,
    kStackTraceLogFull = 2,
};

// One report handed between the steps of the logging path. All strings are
// borrowed and live only for the call.
struct LogEntry
{
    const char* message = "";
    const char* postprocessedStackTrace = "";
    const char* stackTrace = "";
    int32_t errorNumber = 0;
    const char* file = "";
    int32_t line = 0;
    uint32_t mode = 0;
    int32_t instanceID = 0;
    int32_t identifier = 0;
};

void ReportLogEntry(const char* message, int32_t errorNumber, const char* file, int32_t line, uint32_t mode,
                    int32_t instanceID, int32_t identifier);

// The shorter forms write the same entry with error number 0 and identifier 0. Without a file the
// file is empty, as at nearly every engine call site: the line then identifies the site.
inline void ReportLogEntry(const char* message, int32_t line, uint32_t mode, int32_t instanceID = 0)
{
    ReportLogEntry(message, 0, "", line, mode, instanceID, 0);
}
inline void ReportLogEntry(const std::string& message, int32_t line, uint32_t mode, int32_t instanceID = 0)
{
    ReportLogEntry(message.c_str(), 0, "", line, mode, instanceID, 0);
}
inline void ReportLogEntry(const char* message, const char* file, int32_t line, uint32_t mode,
                           int32_t instanceID = 0)
{
    ReportLogEntry(message, 0, file, line, mode, instanceID, 0);
}
inline void ReportLogEntry(const std::string& message, const char* file, int32_t line, uint32_t mode,
                           int32_t instanceID = 0)
{
    ReportLogEntry(message.c_str(), 0, file, line, mode, instanceID, 0);
}

// The output step alone, for callers that already have both stack traces.
void ReportLogEntryWithStackTrace(const LogEntry& entry);

// Reports (message, mode, instanceID) only the first time it is seen, until the
// next ClearReportedOnceMessages.
void ReportLogEntryOnce(const std::string& message, uint32_t mode, int32_t instanceID);
void ClearReportedOnceMessages();

// printf-style text straight to the console, log type 5: no callbacks, no trace.
void LogConsolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A console printer of the given log type over an argument list.
void LogConsoleVPrintf(LogType type, const char* format, va_list args);
// Prints a long multi-line text piece by piece with "%s\n"; maxPiece -1 means 1023.
void LogConsoleText(const char* text, int32_t maxPiece = -1);
inline void LogConsolePrintLines(const char* text, int32_t maxPiece = -1)
{
    LogConsoleText(text, maxPiece);
}

// The console hook sees every console line first; answering false suppresses
// the write to standard output for that line.
typedef bool (*ConsoleHook)(LogType type, const char* format, va_list args);
void SetConsoleHook(ConsoleHook hook);
ConsoleHook GetConsoleHook();

// Writes one line feed to standard output; when standard output then reports no
// position (a pipe or terminal), installs a hook that also writes each console
// line to the system log. Answers whether the hook was installed.
bool InstallConsoleHookIfNoConsole();

// Fills the traces of a report; it may change the file and line it is given.
typedef void (*StackTraceProvider)(const char* message, std::string& postprocessedStackTrace,
                                   std::string& stackTrace, int32_t errorNumber, std::string& file,
                                   int32_t* line, uint32_t mode, int32_t instanceID);
// Installs the provider, or removes it with null.
void SetStackTraceProvider(StackTraceProvider provider);

void SetStackTraceLogType(LogType type, StackTraceLogType policy);
void SetStackTraceLogTypeForAll(StackTraceLogType policy);
StackTraceLogType GetStackTraceLogType(LogType type);

// The text that stands in for both traces under the "Full" policy.
extern const char* const kStackTraceNotSupportedText;

// The classification of a mode word into a log type.
LogType LogModeToLogType(uint32_t mode);
// The console printer a mode word selects (the log types 0 to 3).
LogType LogModeToPrinterType(uint32_t mode);

// Engine call sites pass an empty file name; the line identifies the site.
#define TORVO_ERROR(msg) ReportLogEntry((msg), __LINE__, kLogModeError)
#define TORVO_ERROR_OBJ(msg, instanceID) ReportLogEntry((msg), __LINE__, kLogModeError, (instanceID))
#define TORVO_WARNING(msg) ReportLogEntry((msg), __LINE__, kLogModeWarning)
#define TORVO_WARNING_OBJ(msg, instanceID) ReportLogEntry((msg), __LINE__, kLogModeWarning, (instanceID))
#define TORVO_LOG(msg) ReportLogEntry((msg), __LINE__, kLogModeLog)
#define TORVO_ASSERT_MSG(cond, msg)                                                                          \
    do                                                                                                       \
    {                                                                                                        \
        if (!(cond))                                                                                         \
            ReportLogEntry((msg), __LINE__, kLogModeAssert);                                                 \
    } while (0)
