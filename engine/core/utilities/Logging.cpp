/*
 * Delivers log reports to registered callbacks and to the console. The mode bits of a report
 * select a log type, whose policy decides how a stack trace is obtained, and separately a printer
 * type for the console. The finished entry then passes through one output step, which calls the
 * callbacks first and prints afterwards. Console text ends in LogConsoleVPrintf, where an
 * installed hook sees it first and can keep it off standard output. Policies, provider and hook
 * are atomics and can be replaced while other threads log.
 */
#include "engine/core/utilities/Logging.h"

#include <syslog.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <set>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Mutex.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/core/utilities/EngineString.h"
#include "engine/core/utilities/RegisteredStatic.h"

const char* const kStackTraceNotSupportedText = "Stacktrace is not supported on this platform.";

namespace
{
// Policies per log type: "ScriptOnly" for every type except log.
std::atomic<int32_t> s_StackTraceLogTypes[kLogTypeCount] = {
    kStackTraceLogScriptOnly, kStackTraceLogScriptOnly, kStackTraceLogScriptOnly,
    kStackTraceLogNone,       kStackTraceLogScriptOnly, kStackTraceLogScriptOnly,
};

// Null means that no provider or hook is installed. The release stores pair with acquire loads, so
// a thread that sees a new function also sees what the installing thread wrote before.
std::atomic<StackTraceProvider> s_StackTraceProvider{nullptr};
std::atomic<ConsoleHook> s_ConsoleHook{nullptr};

// Set while this thread is inside the output step.
thread_local bool t_InsideLogOutput = false;

// The reported-once set: (message, mode, instance ID), ordered by instance ID,
// then mode, then message bytes. Reporting threads are many (main thread and
// rendering paths), so lookup and insert are made under the set's own mutex.
struct ReportedOnceKey
{
    std::string message;
    int32_t mode;
    int32_t instanceID;

    // The integers are compared first, so message text is only compared for entries equal in both.
    // All three fields must take part, or distinct reports would count as duplicates.
    bool operator<(const ReportedOnceKey& other) const
    {
        if (instanceID != other.instanceID)
            return instanceID < other.instanceID;
        if (mode != other.mode)
            return mode < other.mode;
        return message.compare(other.message) < 0;
    }
};

// Puts the set's nodes under the kMemUtility label with at least 16-byte alignment. The set
// rebinds it to its node type, which needs the converting constructor, and because it holds no
// state every instance may free what another allocated. The characters of long messages still come
// from std::string's own allocator.
template <typename T> struct UtilityAllocator
{
    typedef T value_type;
    UtilityAllocator() = default;
    template <typename U> UtilityAllocator(const UtilityAllocator<U>&) {}
    T* allocate(size_t n)
    {
        return static_cast<T*>(LabeledAllocate(n * sizeof(T), alignof(T) < 16 ? 16 : alignof(T), kMemUtility,
                                               kAllocateOptionNone, "", __LINE__));
    }
    void deallocate(T* p, size_t) { LabeledFree(p, kMemUtility); }
    template <typename U> bool operator==(const UtilityAllocator<U>&) const { return true; }
};

struct ReportedOnceMessages
{
    Mutex mutex;
    std::set<ReportedOnceKey, std::less<ReportedOnceKey>, UtilityAllocator<ReportedOnceKey>> messages;
};

RegisteredStatic<ReportedOnceMessages> s_LogMessages(kMemUtility, 16, "LogMessages", "",
                                                     kRegisteredStaticCreateAtStartup, 0);

// Declared separately because GCC does not accept the attribute after the parameter list of a
// definition; it makes the compiler check arguments against the format.
void PrintWithPrinter(LogType type, const char* format, ...) __attribute__((format(printf, 2, 3)));
void PrintWithPrinter(LogType type, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LogConsoleVPrintf(type, format, args);
    va_end(args);
}

int SyslogPriority(LogType type)
{
    switch (type)
    {
    case kLogTypeError:
    case kLogTypeAssert:
    case kLogTypeException:
        return LOG_ERR;
    case kLogTypeWarning:
        return LOG_WARNING;
    default:
        return LOG_NOTICE;
    }
}

// The platform log of this system is syslog; the text still goes to standard
// output afterwards.
bool SystemLogConsoleHook(LogType type, const char* format, va_list args)
{
    vsyslog(SyslogPriority(type), format, args);
    return true;
}
} // namespace

// The order of the tests settles overlapping bits: mode 0x20001 is an exception although 0x1 alone
// is an error, and 0x3 is an error although 0x2 alone is an assert.
LogType LogModeToLogType(uint32_t mode)
{
    if (mode & 0x20000)
        return kLogTypeException;
    if (mode & 0x102951)
        return kLogTypeError;
    if (mode & 0x200002)
        return kLogTypeAssert;
    if (mode & 0x1280)
        return kLogTypeWarning;
    return kLogTypeLog;
}

// Uses other masks and another fallback than LogModeToLogType, so the two can disagree: mode 0 is
// a plain log for callbacks but an error for the printer.
LogType LogModeToPrinterType(uint32_t mode)
{
    if (mode & 0x404)
        return kLogTypeLog;
    if (mode & 0x280)
        return kLogTypeWarning;
    if (mode & 0x200002)
        return kLogTypeAssert;
    return kLogTypeError;
}

void SetStackTraceLogType(LogType type, StackTraceLogType policy)
{
    if (type < 0 || type >= kLogTypeCount)
        return;
    // Relaxed order is enough, since each policy stands alone and publishes no other data.
    s_StackTraceLogTypes[type].store(policy, std::memory_order_relaxed);
}

void SetStackTraceLogTypeForAll(StackTraceLogType policy)
{
    for (auto& entry : s_StackTraceLogTypes)
        entry.store(policy, std::memory_order_relaxed);
}

StackTraceLogType GetStackTraceLogType(LogType type)
{
    if (type < 0 || type >= kLogTypeCount)
        return kStackTraceLogNone;
    return static_cast<StackTraceLogType>(s_StackTraceLogTypes[type].load(std::memory_order_relaxed));
}

void SetStackTraceProvider(StackTraceProvider provider)
{
    s_StackTraceProvider.store(provider, std::memory_order_release);
}

void SetConsoleHook(ConsoleHook hook)
{
    s_ConsoleHook.store(hook, std::memory_order_release);
}

ConsoleHook GetConsoleHook()
{
    return s_ConsoleHook.load(std::memory_order_acquire);
}

void LogConsoleVPrintf(LogType type, const char* format, va_list args)
{
    ConsoleHook hook = s_ConsoleHook.load(std::memory_order_acquire);
    if (hook != nullptr)
    {
        // Reading a va_list consumes it, so the hook gets its own copy and args remains usable for
        // vfprintf.
        va_list hookArgs;
        va_copy(hookArgs, args);
        const bool writeToConsole = hook(type, format, hookArgs);
        va_end(hookArgs);
        if (!writeToConsole)
            return;
    }
    std::vfprintf(stdout, format, args);
    // Without the flush, text could sit in the stdio buffer and be lost if the process dies right
    // after logging.
    std::fflush(stdout);
}

void LogConsolePrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LogConsoleVPrintf(kLogTypeConsole, format, args);
    va_end(args);
}

// Prints each line separately and drops blank ones. With maxPiece 4, "abcdef\n\ngh" comes out as
// "abcd", "ef" and "gh"; a negative maxPiece means 1023.
void LogConsoleText(const char* text, int32_t maxPiece)
{
    if (text == nullptr)
        return;
    const size_t limit = maxPiece < 0 ? 1023 : static_cast<size_t>(maxPiece);
    // Pieces of 0 characters would never advance.
    if (limit == 0)
        return;
    const char* p = text;
    while (*p == '\r' || *p == '\n')
        ++p;
    // The piece is printed from a copy so the caller's text stays untouched.
    TempString piece;
    while (*p != '\0')
    {
        const size_t lineLength = std::strcspn(p, "\r\n");
        // A line of exactly limit characters counts as complete, so its line break is skipped with
        // it.
        const bool endsAtBreak = lineLength <= limit;
        const size_t pieceLength = endsAtBreak ? lineLength : limit;
        piece.assign(p, pieceLength);
        // Passing the piece as an argument keeps percent signs in the text from being read as
        // format directives.
        LogConsolePrintf("%s\n", piece.c_str());
        p += pieceLength;
        if (endsAtBreak)
        {
            while (*p == '\r' || *p == '\n')
                ++p;
        }
    }
}

void ReportLogEntryWithStackTrace(const LogEntry& entry)
{
    const LogType type = LogModeToLogType(entry.mode);
    // A callback or hook that logs on this thread would otherwise re-enter without end; such
    // nested reports are dropped. Code added below must still reach the reset at the end, because
    // an early return would silence the thread for good.
    if (t_InsideLogOutput)
        return;
    t_InsideLogOutput = true;

    const char* message = entry.message != nullptr ? entry.message : "";
    const char* stackTrace = entry.stackTrace != nullptr ? entry.stackTrace : "";
    const char* file = entry.file != nullptr ? entry.file : "";

    const LogCallbackArray& callbacks = GetGlobalCallbacks().logMessage;
    // The strings are built only when someone listens. Callbacks receive the postprocessed trace,
    // whereas the console output uses the raw one.
    if (!callbacks.IsEmpty())
    {
        const std::string callbackMessage(message);
        const std::string callbackTrace(
            entry.postprocessedStackTrace != nullptr ? entry.postprocessedStackTrace : "");
        callbacks.Invoke(callbackMessage, callbackTrace, type, CurrentThread::IsMainThread());
    }

    const LogType printer = LogModeToPrinterType(entry.mode);
    // The policy is looked up by callback type, not printer type. Either bit of 0x300 forces the
    // long form even when the policy is none.
    if (GetStackTraceLogType(type) != kStackTraceLogNone || (entry.mode & 0x300) != 0)
    {
        // Message, line feed, stack trace: on the stack for ordinary reports, so
        // that logging from allocator failure paths does not allocate.
        const size_t messageLength = std::strlen(message);
        const size_t traceLength = std::strlen(stackTrace);
        const size_t combinedLength = messageLength + 1 + traceLength;
        char stackBuffer[2048];
        TempString heapBuffer;
        char* combined = stackBuffer;
        // The comparison leaves room for the terminator: up to 2047 characters fit on the stack.
        if (combinedLength >= sizeof(stackBuffer))
        {
            heapBuffer.resize(combinedLength);
            combined = heapBuffer.data();
        }
        std::memcpy(combined, message, messageLength);
        combined[messageLength] = '\n';
        std::memcpy(combined + messageLength + 1, stackTrace, traceLength);
        combined[combinedLength] = '\0';

        // Stays empty for error number 0, so the prefix vanishes from the output. The longest
        // prefix, with -2147483648, takes 19 characters.
        char errorPart[32] = "";
        if (entry.errorNumber != 0)
            std::snprintf(errorPart, sizeof(errorPart), "Error: %i ", entry.errorNumber);

        PrintWithPrinter(printer, "%s %s(%sFilename: %s Line: %i)%s", combined, "\n", errorPart, file,
                         entry.line, "\n\n");
    }
    else
    {
        PrintWithPrinter(printer, "%s\n", message);
    }

    t_InsideLogOutput = false;
}

void ReportLogEntry(const char* message, int32_t errorNumber, const char* file, int32_t line, uint32_t mode,
                    int32_t instanceID, int32_t identifier)
{
    LogEntry entry;
    entry.message = message != nullptr ? message : "";
    entry.errorNumber = errorNumber;
    entry.file = file != nullptr ? file : "";
    entry.line = line;
    entry.mode = mode;
    entry.instanceID = instanceID;
    entry.identifier = identifier;

    const StackTraceLogType policy = GetStackTraceLogType(LogModeToLogType(mode));
    // Under the full policy both traces become a fixed notice, and the provider is not asked.
    if (policy == kStackTraceLogFull)
    {
        entry.postprocessedStackTrace = kStackTraceNotSupportedText;
        entry.stackTrace = kStackTraceNotSupportedText;
        ReportLogEntryWithStackTrace(entry);
        return;
    }

    StackTraceProvider provider = s_StackTraceProvider.load(std::memory_order_acquire);
    if (policy == kStackTraceLogScriptOnly && provider != nullptr)
    {
        std::string postprocessed;
        std::string stackTrace;
        // The provider may rewrite file and line, so it gets copies. The entry then points into
        // these local strings, which is why it must be reported before they go out of scope.
        std::string providerFile(entry.file);
        int32_t providerLine = line;
        provider(entry.message, postprocessed, stackTrace, errorNumber, providerFile, &providerLine, mode,
                 instanceID);
        entry.postprocessedStackTrace = postprocessed.c_str();
        entry.stackTrace = stackTrace.c_str();
        entry.file = providerFile.c_str();
        entry.line = providerLine;
        ReportLogEntryWithStackTrace(entry);
        return;
    }

    ReportLogEntryWithStackTrace(entry);
}

void ReportLogEntryOnce(const std::string& message, uint32_t mode, int32_t instanceID)
{
    // Without the set, for example when it has not been created, duplicates cannot be detected and
    // each call reports.
    if (ReportedOnceMessages* reported = s_LogMessages.GetIfExists())
    {
        // Lookup and insertion are one step under the lock, so of several threads with the same
        // report only one goes on. The lock is released before reporting, which lets a callback
        // call this function again without deadlock.
        ScopedMutexLock lock(reported->mutex);
        const bool inserted =
            reported->messages.insert(ReportedOnceKey{message, static_cast<int32_t>(mode), instanceID})
                .second;
        if (!inserted)
            return;
    }
    ReportLogEntry(message, 0, mode, instanceID);
}

// Afterwards every message can be reported once more.
void ClearReportedOnceMessages()
{
    if (ReportedOnceMessages* reported = s_LogMessages.GetIfExists())
    {
        ScopedMutexLock lock(reported->mutex);
        reported->messages.clear();
    }
}

bool InstallConsoleHookIfNoConsole()
{
    std::fputc('\n', stdout);
    std::fflush(stdout);
    // Asking for the position fails when standard output is closed or is a pipe; only then is the
    // syslog hook installed. For a regular file it succeeds, and nothing changes apart from the
    // newline already written.
    if (::lseek(::fileno(stdout), 0, SEEK_CUR) >= 0)
        return false;
    SetConsoleHook(&SystemLogConsoleHook);
    return true;
}
