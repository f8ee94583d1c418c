#pragma once
// The one logging entry of the engine.
#include <cstdint>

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
};

void ReportLogEntry(const char* message, int32_t errorNumber, const char* file, int32_t line, uint32_t mode,
                    int32_t instanceID, int32_t identifier);

// Engine call sites pass an empty file name; the line identifies the site.
#define TORVO_ERROR(msg) ReportLogEntry((msg), 0, "", __LINE__, kLogModeError, 0, 0)
#define TORVO_ERROR_OBJ(msg, instanceID) ReportLogEntry((msg), 0, "", __LINE__, kLogModeError, (instanceID), 0)
#define TORVO_WARNING(msg) ReportLogEntry((msg), 0, "", __LINE__, kLogModeWarning, 0, 0)
#define TORVO_WARNING_OBJ(msg, instanceID) ReportLogEntry((msg), 0, "", __LINE__, kLogModeWarning, (instanceID), 0)
#define TORVO_LOG(msg) ReportLogEntry((msg), 0, "", __LINE__, kLogModeLog, 0, 0)
#define TORVO_ASSERT_MSG(cond, msg)                                                                              \
    do                                                                                                           \
    {                                                                                                            \
        if (!(cond))                                                                                             \
            ReportLogEntry((msg), 0, "", __LINE__, kLogModeAssert, 0, 0);                                        \
    } while (0)
