// The logging front end (Debug over one logger object and its handler), the stack-trace
// formatter that the engine calls by name, and the catcher of unhandled script exceptions.
#pragma once

#include "engine/scripting/api/core/EngineObject.h"
#include "engine/scripting/api/math/Color.h"

namespace rt
{
struct UnhandledExceptionEventArgs;
}

namespace TorvoEngine
{
// Operations in slot order: LogFormat, LogException.
struct ILogHandler : rt::Object
{
    static inline rt::Method* s_LogFormat = nullptr;
    static inline rt::Method* s_LogException = nullptr;
    void LogFormat(LogType logType, TorvoEngine::Object* context, rt::String* format,
                   rt::Array<rt::Object*>* args);
    void LogException(rt::Exception* exception, TorvoEngine::Object* context);
};

// Extends ILogHandler with Log (type, message) and Log (type, message, context).
struct ILogger : rt::Object
{
    static inline rt::Method* s_Log = nullptr;
    static inline rt::Method* s_LogWithContext = nullptr;
    void Log(LogType logType, rt::Object* message);
    void Log(LogType logType, rt::Object* message, TorvoEngine::Object* context);
    void LogFormat(LogType logType, TorvoEngine::Object* context, rt::String* format,
                   rt::Array<rt::Object*>* args);
    void LogException(rt::Exception* exception, TorvoEngine::Object* context);
};

struct Logger : rt::Object
{
    ILogHandler* handler;
    bool enabled;
    LogType filterType;

    void Ctor(ILogHandler* logHandler);
    ILogHandler* get_logHandler() { return handler; }
    void set_logHandler(ILogHandler* value) { handler = value; }
    bool get_logEnabled() { return enabled; }
    void set_logEnabled(bool value) { enabled = value; }
    LogType get_filterLogType() { return filterType; }
    void set_filterLogType(LogType value) { filterType = value; }

    bool IsLogTypeAllowed(LogType logType);
    static rt::String* GetString(rt::Object* message);
    void Log(LogType logType, rt::Object* message);
    void LogWithContext(LogType logType, rt::Object* message, TorvoEngine::Object* context);
    void LogFormat(LogType logType, TorvoEngine::Object* context, rt::String* format,
                   rt::Array<rt::Object*>* args);
    void LogException(rt::Exception* exception, TorvoEngine::Object* context);
};

struct DebugLogHandler : rt::Object
{
    void Ctor() {}
    void LogFormat(LogType logType, TorvoEngine::Object* context, rt::String* format,
                   rt::Array<rt::Object*>* args);
    void LogException(rt::Exception* exception, TorvoEngine::Object* context);
    static void Internal_Log(LogType level, rt::String* message, TorvoEngine::Object* context);
    static void Internal_LogException(rt::Exception* exception, TorvoEngine::Object* context);
};

struct Debug : rt::Object
{
    static inline ILogger* s_Logger = nullptr;

    static ILogger* get_logger();
    static void Log(rt::Object* message);
    static void Log(rt::Object* message, TorvoEngine::Object* context);
    static void LogWarning(rt::Object* message);
    static void LogWarning(rt::Object* message, TorvoEngine::Object* context);
    static void LogError(rt::Object* message);
    static void LogError(rt::Object* message, TorvoEngine::Object* context);
    static void LogException(rt::Exception* exception);
    static void LogException(rt::Exception* exception, TorvoEngine::Object* context);
    static void LogWarningFormat(TorvoEngine::Object* context, rt::String* format,
                                 rt::Array<rt::Object*>* args);
    static void DrawLine(Vector3 start, Vector3 end);
    static void DrawLine(Vector3 start, Vector3 end, Color color, float duration, bool depthTest);
    static void DrawRay(Vector3 start, Vector3 dir);
    static void DrawRay(Vector3 start, Vector3 dir, Color color, float duration, bool depthTest);
    static void Break();
    static bool get_isDebugBuild();

private:
    static void StaticCtor();
    friend void RegisterLoggingClasses(rt::Image* image);
};

struct StackTraceUtility : rt::Object
{
    static inline rt::String* projectFolder = nullptr;

    static void SetProjectFolder(rt::String* folder);
    static rt::String* ExtractStackTrace();
    static void ExtractStringFromExceptionInternal(rt::Object* exceptionObject, rt::String** message,
                                                   rt::String** stackTrace);
    static rt::String* PostprocessStacktrace(rt::String* oldString, bool stripEngineInternalInformation);
    // The script frames of the calling thread, innermost first, after skipping `skipFrames`.
    static rt::String* ExtractFormattedStackTrace(int32_t skipFrames);
    static bool IsSystemStacktraceType(rt::Object* name);

private:
    static void StaticCtor();
    friend void RegisterLoggingClasses(rt::Image* image);
};

struct UnhandledExceptionHandler : rt::Object
{
    static void RegisterUECatcher();
    static void HandleUnhandledException(rt::Object* sender, rt::UnhandledExceptionEventArgs* args);
    static void PrintException(rt::String* title, rt::Exception* e);
    static void NativeUnhandledExceptionHandler();
};

void RegisterLoggingClasses(rt::Image* image);
} // namespace TorvoEngine
