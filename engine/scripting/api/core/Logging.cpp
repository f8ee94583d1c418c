/*
 * Carries log calls from scripts to the native side and turns script frames and exceptions into
 * readable text. A Debug call goes to one shared logger, by default a Logger wrapped around a
 * DebugLogHandler: the Logger filters by type, then the handler formats the text and makes the
 * internal call. Stack text is built by walking the current thread's linked frame records from the
 * innermost outwards. Unhandled exceptions arrive through a delegate on the application domain,
 * are logged as errors through the same logger, and then go to the native handler. Debug's static
 * constructor must run before the logger is read, which the getter sees to.
 */
#include "engine/scripting/api/core/Logging.h"

#include <string>
#include <string_view>

#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Delegate.h"
#include "platform/runtime/lib/Format.h"
#include "platform/runtime/lib/Text.h"

namespace TorvoEngine
{
using icall::Call;
using icall::Id;

namespace
{
using LogFormatSig = void(LogType, TorvoEngine::Object*, rt::String*, rt::Array<rt::Object*>*);
using LogExceptionSig = void(rt::Exception*, TorvoEngine::Object*);

// Fixed texts of the formatter. S1 separates class and method (and file and line), S2 the
// parameter types, C closes a list, L opens a location.
constexpr std::u16string_view kNamespaceSeparator = u".";
constexpr std::u16string_view kS1 = u":";
constexpr std::u16string_view kS2 = u", ";
constexpr std::u16string_view kOpen = u"(";
constexpr std::u16string_view kC = u")";
// Starts with a space, so it can follow the closing parenthesis of the parameter list directly.
constexpr std::u16string_view kL = u" (at ";
constexpr char16_t kLineEnd = u'\n';

rt::String* Str(std::u16string_view text)
{
    return rt::StringFromUtf16(text);
}

// Classes whose frames carry no location: the logging front end itself.
bool IsLoggingFrontEnd(std::string_view nameSpace, std::string_view className)
{
    // Each pair holds the class first and the namespace second, the reverse of the parameter order
    // above. A new entry written the other way round would never match.
    static constexpr std::pair<std::string_view, std::string_view> kPairs[] = {
        {"Debug", "TorvoEngine"},
        {"Logger", "TorvoEngine"},
        {"DebugLogHandler", "TorvoEngine"},
        {"Assert", "TorvoEngine.Assertions"},
    };
    for (const auto& [klass, ns] : kPairs)
        if (klass == className && ns == nameSpace)
            return true;
    return false;
}

// What a frame shows: namespace, class, method and parameter type names.
struct FrameText
{
    // Stays empty for a class outside any namespace; the formatter then leaves out the dot as
    // well.
    std::string nameSpace;
    std::string className;
    std::string method;
    std::vector<std::string> parameters;
};

// Turns "Game::Item" into "Game.Item". A single colon is kept, and the extra increment skips the
// second colon of a pair.
std::string DotsForColons(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == ':' && i + 1 < text.size() && text[i + 1] == ':')
        {
            out.push_back('.');
            ++i;
        }
        else
            out.push_back(text[i]);
    }
    return out;
}

// A frame marker carries the compiler's function name ("void Game::Player::Hit(int32_t)");
// read namespace, class, method and parameter types from it.
bool ParseCompilerName(std::string_view name, FrameText& out)
{
    // Starts from the last closing parenthesis, so anything after the parameter list, such as a
    // trailing const, is ignored.
    const size_t close = name.rfind(')');
    if (close == std::string_view::npos)
        return false;
    // Walks backwards to the parenthesis that matches the last one. In "void A::B(void (*)(int))"
    // the depth goes 1, 2, 1, 2, 1, 0 and reaches zero at the one after B. A plain search for the
    // nearest opening parenthesis would stop inside the function pointer type.
    int depth = 0;
    size_t open = std::string_view::npos;
    for (size_t i = close + 1; i-- > 0;)
    {
        if (name[i] == ')')
            ++depth;
        else if (name[i] == '(' && --depth == 0)
        {
            open = i;
            break;
        }
    }
    if (open == std::string_view::npos)
        return false;
    // Drops the return type by cutting after the last space that is outside angle brackets, so
    // "void Game::Player::Hit" becomes "Game::Player::Hit". Depth rises on the closing bracket
    // because the scan runs backwards.
    std::string_view qualified = name.substr(0, open);
    depth = 0;
    for (size_t i = qualified.size(); i-- > 0;)
    {
        const char c = qualified[i];
        if (c == '>')
            ++depth;
        else if (c == '<')
            --depth;
        else if (c == ' ' && depth == 0)
        {
            qualified = qualified.substr(i + 1);
            break;
        }
    }
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (size_t pos; (pos = qualified.find("::", start)) != std::string_view::npos; start = pos + 2)
        parts.push_back(qualified.substr(start, pos - start));
    parts.push_back(qualified.substr(start));
    // A single part means a free function without a class. The frame is then reported as not
    // describable and the formatter leaves it out.
    if (parts.size() < 2)
        return false;
    out.method = std::string(parts.back());
    out.className = std::string(parts[parts.size() - 2]);
    // Everything before the last two parts is the namespace: A::B::C::M gives namespace "A.B",
    // class "C" and method "M". Testing i + 2 avoids the unsigned underflow that size() - 2 could
    // cause. The name is appended to, so out must arrive empty.
    for (size_t i = 0; i + 2 < parts.size(); ++i)
    {
        if (i > 0)
            out.nameSpace += '.';
        out.nameSpace += parts[i];
    }
    std::string_view params = name.substr(open + 1, close - open - 1);
    depth = 0;
    start = 0;
    for (size_t i = 0; i <= params.size(); ++i)
    {
        // One step past the end counts as a comma, so the last parameter is stored by the same
        // branch as the others. "int32_t, Game::Item*" gives "int32_t" and "Game.Item*". Commas
        // inside angle brackets or parentheses do not split.
        const char c = i < params.size() ? params[i] : ',';
        if (c == '<' || c == '(')
            ++depth;
        else if (c == '>' || c == ')')
            --depth;
        else if (c == ',' && depth == 0)
        {
            std::string_view p = params.substr(start, i - start);
            while (!p.empty() && p.front() == ' ')
                p.remove_prefix(1);
            // Both "()" and "(void)" give no parameters at all.
            if (!p.empty() && p != "void")
                out.parameters.push_back(DotsForColons(p));
            start = i + 1;
        }
    }
    return true;
}

// Prefers the runtime's method metadata and falls back to the compiler's function name when the
// record has no method. The two sources spell types differently, for example "Int32" from metadata
// and "int32_t" from the compiler name. False means that the frame has nothing to show.
bool DescribeFrame(const rt::ScriptFrameRecord* frame, FrameText& out)
{
    if (frame->method != nullptr)
    {
        rt::Method* method = const_cast<rt::Method*>(frame->method);
        rt::Class* klass = rt::MethodGetClass(method);
        if (klass == nullptr)
            return false;
        out.nameSpace = rt::ClassGetNamespace(klass);
        out.className = rt::ClassGetName(klass);
        out.method = rt::MethodGetName(method);
        const int count = rt::MethodGetParameterCount(method);
        for (int i = 0; i < count; ++i)
        {
            // The short name of the parameter's type ("Int32", "Vector3&").
            char* typeName = rt::TypeGetName(rt::MethodGetParameterType(method, i));
            // A type without a name still adds an empty entry, so the number of parameters shown
            // stays right.
            std::string_view name = typeName != nullptr ? std::string_view(typeName) : std::string_view();
            const size_t dot = name.rfind('.');
            // With no dot the whole name is used. The text is copied into a string here, before
            // the buffer that name points into is freed.
            out.parameters.emplace_back(dot != std::string_view::npos ? name.substr(dot + 1) : name);
            rt::Free(typeName);
        }
        return true;
    }
    if (frame->function == nullptr)
        return false;
    return ParseCompilerName(frame->function, out);
}

// The frames of the innermost calls that are `function` itself: the invoker's frame when the
// engine called it by name, a marker when script code did; none when C++ called it directly.
int32_t OwnFrames(rt::Method* method, std::string_view function)
{
    int32_t n = 0;
    // Counting stops at the first record that is not the function itself, so an outer call to the
    // same function further up the stack is not counted.
    for (const rt::ScriptFrameRecord* f = rt::detail::t_frameTop; f != nullptr; f = f->prev, ++n)
    {
        // Callers pass the function text with its opening parenthesis, so a function whose name
        // merely begins with the same words does not match.
        const bool own = (method != nullptr && f->method == method) ||
                         (f->method == nullptr && f->function != nullptr &&
                          std::string_view(f->function).find(function) != std::string_view::npos);
        if (!own)
            break;
    }
    return n;
}

// Passes the length explicitly, so the text need not end in a null character. The formatter relies
// on that for views that are parts of longer strings.
void AppendUtf8(rt::StringBuilder* sb, std::string_view text)
{
    sb->Append(rt::StringNewWithLength(text.data(), text.size()));
}
} // namespace

// --- interfaces --------------------------------------------------------------------------------------

void ILogHandler::LogFormat(LogType logType, TorvoEngine::Object* context, rt::String* format,
                            rt::Array<rt::Object*>* args)
{
    // The slot s_LogFormat is the one given to abstractMethod at registration, and both places use
    // the same signature alias. Changing the parameters in only one of them would break the call.
    rt::Dispatch<LogFormatSig>(this, s_LogFormat, logType, context, format, args);
}

void ILogHandler::LogException(rt::Exception* exception, TorvoEngine::Object* context)
{
    rt::Dispatch<LogExceptionSig>(this, s_LogException, exception, context);
}

void ILogger::Log(LogType logType, rt::Object* message)
{
    rt::Dispatch<void(LogType, rt::Object*)>(this, s_Log, logType, message);
}

void ILogger::Log(LogType logType, rt::Object* message, TorvoEngine::Object* context)
{
    // Both Log methods have the same script name, so each needs its own slot and signature to
    // reach the right implementation.
    rt::Dispatch<void(LogType, rt::Object*, TorvoEngine::Object*)>(this, s_LogWithContext, logType, message,
                                                                   context);
}

void ILogger::LogFormat(LogType logType, TorvoEngine::Object* context, rt::String* format,
                        rt::Array<rt::Object*>* args)
{
    // ILogger is registered as implementing ILogHandler, so its objects can be dispatched through
    // the handler's slots. The cast changes only the static type.
    reinterpret_cast<ILogHandler*>(this)->LogFormat(logType, context, format, args);
}

void ILogger::LogException(rt::Exception* exception, TorvoEngine::Object* context)
{
    reinterpret_cast<ILogHandler*>(this)->LogException(exception, context);
}

// --- Logger ------------------------------------------------------------------------------------------

void Logger::Ctor(ILogHandler* logHandler)
{
    handler = logHandler;
    enabled = true;
    filterType = LogType::Log;
}

bool Logger::IsLogTypeAllowed(LogType logType)
{
    if (!enabled)
        return false;
    // Compares the numeric values: a type passes when its value is not above that of the filter.
    // Exceptions pass whatever the filter says, but not when the logger is disabled.
    return logType == LogType::Exception || static_cast<int32_t>(logType) <= static_cast<int32_t>(filterType);
}

rt::String* Logger::GetString(rt::Object* message)
{
    // A null message is logged as the word Null instead of failing.
    return message != nullptr ? rt::ObjectToString(message) : RT_STR("Null");
}

void Logger::Log(LogType logType, rt::Object* message)
{
    // The filter is checked first, so a rejected message costs neither a conversion to text nor an
    // array, and its ToString does not run.
    if (!IsLogTypeAllowed(logType))
        return;
    auto* args = rt::NewArray<rt::Object*>(1);
    (*args)[0] = GetString(message);
    // The message is passed as an argument and not as the format. A text such as "{1} left" is
    // therefore logged as it stands, while used as a format it would ask for an argument that is
    // not there.
    Deref(handler)->LogFormat(logType, nullptr, RT_STR("{0}"), args);
}

void Logger::LogWithContext(LogType logType, rt::Object* message, TorvoEngine::Object* context)
{
    if (!IsLogTypeAllowed(logType))
        return;
    auto* args = rt::NewArray<rt::Object*>(1);
    (*args)[0] = GetString(message);
    Deref(handler)->LogFormat(logType, context, RT_STR("{0}"), args);
}

void Logger::LogFormat(LogType logType, TorvoEngine::Object* context, rt::String* format,
                       rt::Array<rt::Object*>* args)
{
    if (IsLogTypeAllowed(logType))
        Deref(handler)->LogFormat(logType, context, format, args);
}

void Logger::LogException(rt::Exception* exception, TorvoEngine::Object* context)
{
    // Only the enabled flag counts here, which agrees with IsLogTypeAllowed, where exceptions also
    // bypass the filter.
    if (enabled)
        Deref(handler)->LogException(exception, context);
}

// --- DebugLogHandler ---------------------------------------------------------------------------------

void DebugLogHandler::LogFormat(LogType logType, TorvoEngine::Object* context, rt::String* format,
                                rt::Array<rt::Object*>* args)
{
    // Format and arguments become one string here: "{0}" with the single argument "hit" gives
    // "hit". The native call receives only finished text.
    Internal_Log(logType, rt::StringFormat(format, args), context);
}

void DebugLogHandler::LogException(rt::Exception* exception, TorvoEngine::Object* context)
{
    Internal_LogException(exception, context);
}

void DebugLogHandler::Internal_Log(LogType level, rt::String* message, TorvoEngine::Object* context)
{
    Call<Id::DebugLogHandler_Internal_Log>(level, message, context);
}

void DebugLogHandler::Internal_LogException(rt::Exception* exception, TorvoEngine::Object* context)
{
    Call<Id::DebugLogHandler_Internal_LogException>(exception, context);
}

// --- Debug -------------------------------------------------------------------------------------------

void Debug::StaticCtor()
{
    // The handler is created first because the Logger takes it as a constructor argument. The
    // casts are needed because the fields and parameters are typed as interfaces.
    s_Logger = reinterpret_cast<ILogger*>(
        rt::NewObject<Logger>(reinterpret_cast<ILogHandler*>(rt::NewObject<DebugLogHandler>())));
}

ILogger* Debug::get_logger()
{
    // StaticCtor is what sets s_Logger, so it has to run before the field is read. Otherwise the
    // first log call could find null and raise in Deref.
    rt::ClassRunStaticConstructor(rt::ClassOf<Debug>());
    return s_Logger;
}

void Debug::Log(rt::Object* message)
{
    Deref(get_logger())->Log(LogType::Log, message);
}

void Debug::Log(rt::Object* message, TorvoEngine::Object* context)
{
    Deref(get_logger())->Log(LogType::Log, message, context);
}

void Debug::LogWarning(rt::Object* message)
{
    Deref(get_logger())->Log(LogType::Warning, message);
}

void Debug::LogWarning(rt::Object* message, TorvoEngine::Object* context)
{
    Deref(get_logger())->Log(LogType::Warning, message, context);
}

void Debug::LogError(rt::Object* message)
{
    Deref(get_logger())->Log(LogType::Error, message);
}

void Debug::LogError(rt::Object* message, TorvoEngine::Object* context)
{
    Deref(get_logger())->Log(LogType::Error, message, context);
}

void Debug::LogException(rt::Exception* exception)
{
    Deref(get_logger())->LogException(exception, nullptr);
}

void Debug::LogException(rt::Exception* exception, TorvoEngine::Object* context)
{
    Deref(get_logger())->LogException(exception, context);
}

void Debug::LogWarningFormat(TorvoEngine::Object* context, rt::String* format, rt::Array<rt::Object*>* args)
{
    Deref(get_logger())->LogFormat(LogType::Warning, context, format, args);
}

void Debug::DrawLine(Vector3 start, Vector3 end)
{
    // The short form draws in white with a duration of zero and with depth testing on.
    DrawLine(start, end, Color::get_white(), 0.0f, true);
}

void Debug::DrawLine(Vector3 start, Vector3 end, Color color, float duration, bool depthTest)
{
    // The internal call takes the vectors and the colour by address. The parameters are local
    // copies that live until the call returns, so the native body must not keep these pointers.
    Call<Id::Debug_INTERNAL_CALL_DrawLine>(&start, &end, &color, duration, depthTest);
}

void Debug::DrawRay(Vector3 start, Vector3 dir)
{
    DrawRay(start, dir, Color::get_white(), 0.0f, true);
}

void Debug::DrawRay(Vector3 start, Vector3 dir, Color color, float duration, bool depthTest)
{
    // The second vector is an offset and not an end point: start (1, 0, 0) with dir (0, 2, 0)
    // draws to (1, 2, 0). The length of dir therefore sets the length of the line.
    DrawLine(start, start + dir, color, duration, depthTest);
}

void Debug::Break()
{
    Call<Id::Debug_Break>();
}

bool Debug::get_isDebugBuild()
{
    return Call<Id::Debug_get_isDebugBuild>();
}

// --- StackTraceUtility -------------------------------------------------------------------------------

void StackTraceUtility::StaticCtor()
{
    projectFolder = rt::StringEmpty();
}

void StackTraceUtility::SetProjectFolder(rt::String* folder)
{
    // The text is compared literally with file paths, so it should be spelled with the same
    // separators and the same trailing slash as they have.
    projectFolder = folder;
}

rt::String* StackTraceUtility::ExtractStackTrace()
{
    // This method's own frame is skipped.
    return ExtractFormattedStackTrace(OwnFrames(rt::MethodOf<&StackTraceUtility::ExtractStackTrace>(),
                                                "StackTraceUtility::ExtractStackTrace("));
}

rt::String* StackTraceUtility::ExtractFormattedStackTrace(int32_t skipFrames)
{
    auto* sb = rt::NewObject<rt::StringBuilder>(255);
    const std::string folder = rt::StringToUtf8(projectFolder);
    int32_t index = 0;
    for (const rt::ScriptFrameRecord* frame = rt::detail::t_frameTop; frame != nullptr; frame = frame->prev)
    {
        // Counts every record, including those that cannot be described, because OwnFrames counts
        // records in the same way. A skipFrames of 2 leaves out records 0 and 1.
        if (index++ < skipFrames)
            continue;
        // Must be a fresh object for each frame, since the parser appends to the namespace and the
        // parameters.
        FrameText text;
        if (!DescribeFrame(frame, text))
            continue;
        if (!text.nameSpace.empty())
        {
            AppendUtf8(sb, text.nameSpace);
            sb->AppendUtf16(kNamespaceSeparator);
        }
        AppendUtf8(sb, text.className);
        sb->AppendUtf16(kS1);
        AppendUtf8(sb, text.method);
        sb->AppendUtf16(kOpen);
        for (size_t i = 0; i < text.parameters.size(); ++i)
        {
            if (i > 0)
                sb->AppendUtf16(kS2);
            AppendUtf8(sb, text.parameters[i]);
        }
        sb->AppendUtf16(kC);
        if (frame->file != nullptr && frame->file[0] != '\0' &&
            !IsLoggingFrontEnd(text.nameSpace, text.className))
        {
            std::string_view file = frame->file;
            // The folder is removed only from the front of the path; a path elsewhere keeps its
            // full text.
            if (!folder.empty() && file.starts_with(folder))
                file.remove_prefix(folder.size());
            sb->AppendUtf16(kL);
            AppendUtf8(sb, file);
            sb->AppendUtf16(kS1);
            sb->AppendInt(static_cast<int32_t>(frame->line));
            sb->AppendUtf16(kC);
        }
        sb->AppendChar(kLineEnd);
    }
    return sb->ToString();
}

void StackTraceUtility::ExtractStringFromExceptionInternal(rt::Object* exceptionObject, rt::String** message,
                                                           rt::String** stackTrace)
{
    // Both checks come before anything is written, so the two output pointers are untouched when
    // the argument is rejected.
    if (exceptionObject == nullptr)
        rt::RaiseArgumentException(nullptr, "ExtractStringFromExceptionInternal called with null exception");
    auto* ex = rt::As<rt::Exception>(exceptionObject);
    if (ex == nullptr)
        rt::RaiseArgumentException(nullptr,
                                   "ExtractStringFromExceptionInternal called with an exception that "
                                   "was not of type System.Exception");
    rt::String* ownTrace = rt::ExceptionGetStackTrace(ex);
    // Only a starting capacity: twice the length of the exception's own trace, or 512 when it has
    // none.
    auto* sb = rt::NewObject<rt::StringBuilder>(ownTrace != nullptr ? ownTrace->Length() * 2 : 512);
    *message = rt::StringEmpty();
    rt::String* trace = rt::StringEmpty();
    // Goes from the outer exception inwards and puts each inner trace in front. For A wrapping B
    // the result is B's trace, then "Rethrow as A: a", then A's trace, so the text reads in the
    // order of events. The message is overwritten at each level and ends as that of the innermost
    // exception, here "B: b".
    for (rt::Exception* level = ex; level != nullptr; level = level->m_innerException)
    {
        rt::String* levelTrace = rt::ExceptionGetStackTrace(level);
        if (levelTrace == nullptr)
            levelTrace = rt::StringEmpty();
        if (trace->Length() != 0)
            trace = rt::StringConcat(rt::StringConcat(levelTrace, RT_STR("\n")), trace);
        else
            trace = levelTrace;
        rt::String* title = rt::StringNew(rt::ClassGetName(rt::ObjectGetClass(level)));
        rt::String* text = rt::ExceptionGetMessage(level);
        // A message that is null or only blanks leaves the class name alone, without a dangling
        // colon. Trimming serves only the test; the text itself is added unchanged.
        if (text != nullptr && rt::StringTrim(text)->Length() != 0)
            title = rt::StringConcat(rt::StringConcat(title, RT_STR(": ")), text);
        *message = title;
        // The innermost exception gets no such line, since it was the first one thrown.
        if (level->m_innerException != nullptr)
            trace = rt::StringConcat(
                rt::StringConcat(rt::StringConcat(RT_STR("Rethrow as "), title), RT_STR("\n")), trace);
    }
    sb->Append(trace);
    sb->AppendChar(kLineEnd);
    // Adds the frames that are active at this moment, after the exception's own trace, so the way
    // to the place of this call is visible too. The function's own frames are skipped.
    sb->Append(ExtractFormattedStackTrace(
        OwnFrames(rt::MethodOf<&StackTraceUtility::ExtractStringFromExceptionInternal>(),
                  "StackTraceUtility::ExtractStringFromExceptionInternal(")));
    *stackTrace = sb->ToString();
}

bool StackTraceUtility::IsSystemStacktraceType(rt::Object* name)
{
    rt::String* text = Deref(rt::Cast<rt::String>(name));
    // Most entries end in a dot, so a script class called SystemClock does not count as a system
    // type. The test looks only at the start of the line, so it works on whole trace lines as well
    // as on type names.
    static constexpr std::u16string_view kPrefixes[] = {u"System.", u"TorvoEngine.",         u"TorvoEditor.",
                                                        u"rt.",     u"TorvoEngineInternal.", u"mscorlib"};
    const std::u16string_view view = rt::StringView(text);
    for (std::u16string_view prefix : kPrefixes)
        if (view.starts_with(prefix))
            return true;
    return false;
}

// Cleans a trace line by line. With folder "C:\proj\", the line "at Game.Player.Hit () [0x00012]
// in C:\proj\Player.cs:12" becomes "Game.Player.Hit () (at Player.cs:12)". The steps depend on
// each other: taking out the bracketed offset leaves two spaces before "in", and the location
// rewrite near the end looks for exactly that.
rt::String* StackTraceUtility::PostprocessStacktrace(rt::String* oldString,
                                                     bool stripEngineInternalInformation)
{
    if (oldString == nullptr)
        return rt::StringEmpty();
    rt::Array<rt::String*>* lines = rt::StringSplit(oldString, rt::CharArray(u"\n"));
    const int32_t count = lines->Length();
    // All lines are trimmed before the main loop because the loop also looks ahead at the next
    // line, whose prefix test would fail on leading blanks.
    for (int32_t i = 0; i < count; ++i)
        (*lines)[i] = rt::StringTrim((*lines)[i]);
    auto* sb = rt::NewObject<rt::StringBuilder>(oldString->Length());
    rt::String* folder = projectFolder != nullptr ? projectFolder : rt::StringEmpty();
    for (int32_t i = 0; i < count; ++i)
    {
        rt::String* line = (*lines)[i];
        std::u16string_view view = rt::StringView(line);
        if (view.empty() || view.front() == u'\n' || view.starts_with(u"in (native)"))
            continue;
        // Ends the whole output and not just this line, so everything further out than this frame
        // is dropped.
        if (stripEngineInternalInformation && view.starts_with(u"TorvoEngine.PlayerLoop:RenderViews"))
            break;
        // In a run of system lines only the last is kept, and without its location. Of "System.A",
        // "TorvoEngine.B" and "Game.C" the first goes, the second stays as the call the script
        // made, and the third is untouched. The bound on i protects the look-ahead, so the final
        // line is never dropped here.
        if (stripEngineInternalInformation && i < count - 1 && IsSystemStacktraceType(line))
        {
            if (IsSystemStacktraceType((*lines)[i + 1]))
                continue;
            const int32_t at = rt::StringIndexOf(line, RT_STR(" (at"));
            if (at != -1)
                line = rt::StringSubstring(line, 0, at);
        }
        if (rt::StringIndexOf(line, RT_STR("(native transition)")) != -1 ||
            rt::StringIndexOf(line, RT_STR("(delegate invoke)")) != -1 ||
            rt::StringIndexOf(line, RT_STR("at <unknown method>")) != -1)
            continue;
        // The line may have been cut above, so the view is taken again. It is not renewed after
        // the edits below and must not be used there.
        view = rt::StringView(line);
        if (stripEngineInternalInformation && view.starts_with(u"[") && view.ends_with(u"]"))
            continue;
        if (view.starts_with(u"at "))
            line = rt::StringRemove(line, 0, 3);
        const int32_t open = rt::StringIndexOf(line, RT_STR("[0x"));
        if (open != -1)
        {
            // A missing bracket gives -1, which fails the test and leaves the line alone. For
            // "[0x00012]" at 20 to 28 the length is 28 - 20 + 1 = 9.
            const int32_t close = rt::StringIndexOf(line, RT_STR("]"), open);
            if (close > open)
                line = rt::StringRemove(line, open, close - open + 1);
        }
        // Has to come before the location rewrite, which would otherwise turn this placeholder
        // into a location.
        line = rt::StringReplace(line, RT_STR("  in <filename unknown>:0"), rt::StringEmpty());
        // The folder is removed before backslashes become slashes, so it must use the separators
        // of the raw trace. Unlike in ExtractFormattedStackTrace, it is removed wherever it occurs
        // in the line.
        if (folder->Length() != 0)
            line = rt::StringReplace(line, folder, rt::StringEmpty());
        line = rt::StringReplaceChar(line, u'\\', u'/');
        // Takes the last match, so an earlier "in" within the line is not mistaken for the start
        // of the location. The 5 removed below is the length of the searched text.
        const int32_t in = rt::StringLastIndexOf(line, RT_STR("  in "));
        if (in != -1)
        {
            line = rt::StringRemove(line, in, 5);
            line = rt::StringInsert(line, in, Str(kL));
            line = rt::StringConcat(line, Str(kC));
        }
        sb->Append(line);
        sb->AppendChar(kLineEnd);
    }
    return sb->ToString();
}

// --- UnhandledExceptionHandler -----------------------------------------------------------------------

void UnhandledExceptionHandler::RegisterUECatcher()
{
    auto* domain = static_cast<rt::AppDomain*>(rt::DomainGetObject(rt::DomainGet()));
    rt::Delegate* handler = rt::NewDelegate<rt::UnhandledExceptionEventHandler,
                                            &UnhandledExceptionHandler::HandleUnhandledException>();
    // Combining keeps handlers that are already registered. Calling this method twice adds the
    // handler twice, and each unhandled exception would then be reported twice.
    domain->m_unhandledException =
        static_cast<rt::MulticastDelegate*>(rt::DelegateCombine(domain->m_unhandledException, handler));
}

void UnhandledExceptionHandler::HandleUnhandledException(rt::Object* /*sender*/,
                                                         rt::UnhandledExceptionEventArgs* args)
{
    rt::Object* thrown = Deref(args)->m_exception;
    // An object that is not an exception is not printed, but the native handler below still runs.
    if (auto* e = rt::As<rt::Exception>(thrown))
        PrintException(RT_STR("Unhandled Exception: "), e);
    NativeUnhandledExceptionHandler();
}

void UnhandledExceptionHandler::PrintException(rt::String* title, rt::Exception* e)
{
    // Logs one error per level, the outer exception first, and then calls itself for the inner one
    // until there is none.
    Debug::LogError(rt::StringConcat(title, rt::ObjectToString(e)));
    if (e->m_innerException != nullptr)
        PrintException(RT_STR("Inner Exception: "), e->m_innerException);
}

void UnhandledExceptionHandler::NativeUnhandledExceptionHandler()
{
    Call<Id::UnhandledExceptionHandler_NativeUnhandledExceptionHandler>();
}

// --- registration ------------------------------------------------------------------------------------

void RegisterLoggingClasses(rt::Image* image)
{
    using namespace rt;
    constexpr uint32_t S = MethodAttr::Public | MethodAttr::Static;
    // Methods that implement an interface must be virtual in the metadata; Final keeps derived
    // classes from overriding them.
    constexpr uint32_t V = MethodAttr::Public | MethodAttr::Virtual | MethodAttr::Final;
    ClassBuilder<LogType>(image, "TorvoEngine", "LogType")
        .value("Error", LogType::Error)
        .value("Assert", LogType::Assert)
        .value("Warning", LogType::Warning)
        .value("Log", LogType::Log)
        .value("Exception", LogType::Exception);
    ClassBuilder<ILogHandler>(image, "TorvoEngine", "ILogHandler", TypeAttr::Public | TypeAttr::Interface)
        .abstractMethod<LogFormatSig>("LogFormat", &ILogHandler::s_LogFormat)
        .abstractMethod<LogExceptionSig>("LogException", &ILogHandler::s_LogException);
    ClassBuilder<ILogger>(image, "TorvoEngine", "ILogger", TypeAttr::Public | TypeAttr::Interface)
        .implements<ILogHandler>()
        .abstractMethod<void(LogType, rt::Object*)>("Log", &ILogger::s_Log)
        .abstractMethod<void(LogType, rt::Object*, TorvoEngine::Object*)>("Log", &ILogger::s_LogWithContext);
    // LogWithContext is registered by hand under the name Log, because the interface declares two
    // methods called Log and the C++ name differs. With its own name it would not match the second
    // one.
    ClassBuilder<Logger>(image, "TorvoEngine", "Logger")
        .implements<ILogger>()
        .implements<ILogHandler>()
        .TORVO_RT_FIELD(Logger, handler, FieldAttr::Private)
        .TORVO_RT_FIELD(Logger, enabled, FieldAttr::Private)
        .TORVO_RT_FIELD(Logger, filterType, FieldAttr::Private)
        .constructor<&Logger::Ctor>()
        .TORVO_RT_METHOD(Logger, get_logHandler)
        .TORVO_RT_METHOD(Logger, set_logHandler)
        .TORVO_RT_METHOD(Logger, get_logEnabled)
        .TORVO_RT_METHOD(Logger, set_logEnabled)
        .TORVO_RT_METHOD(Logger, get_filterLogType)
        .TORVO_RT_METHOD(Logger, set_filterLogType)
        .TORVO_RT_METHOD(Logger, IsLogTypeAllowed)
        .TORVO_RT_METHOD(Logger, GetString, MethodAttr::Private | MethodAttr::Static)
        .TORVO_RT_METHOD(Logger, Log, V)
        .method<&Logger::LogWithContext>("Log", V)
        .TORVO_RT_METHOD(Logger, LogFormat, V)
        .TORVO_RT_METHOD(Logger, LogException, V);
    ClassBuilder<DebugLogHandler>(image, "TorvoEngine", "DebugLogHandler")
        .implements<ILogHandler>()
        .constructor<&DebugLogHandler::Ctor>()
        .TORVO_RT_METHOD(DebugLogHandler, LogFormat, V)
        .TORVO_RT_METHOD(DebugLogHandler, LogException, V)
        .TORVO_RT_METHOD(DebugLogHandler, Internal_Log, S)
        .TORVO_RT_METHOD(DebugLogHandler, Internal_LogException, S);
    using Obj = rt::Object;
    // Overloads need the explicit function pointer type, since the bare name does not say which
    // one is meant. A new overload needs both its declaration and its own entry here.
    ClassBuilder<Debug>(image, "TorvoEngine", "Debug", TypeAttr::Public | TypeAttr::Sealed)
        .staticField("logger", &Debug::s_Logger, FieldAttr::Private)
        .staticConstructor(&Debug::StaticCtor)
        .TORVO_RT_METHOD(Debug, get_logger, S)
        .TORVO_RT_OVERLOAD(Debug, Log, (void (*)(Obj*)), S)
        .TORVO_RT_OVERLOAD(Debug, Log, (void (*)(Obj*, TorvoEngine::Object*)), S)
        .TORVO_RT_OVERLOAD(Debug, LogWarning, (void (*)(Obj*)), S)
        .TORVO_RT_OVERLOAD(Debug, LogWarning, (void (*)(Obj*, TorvoEngine::Object*)), S)
        .TORVO_RT_OVERLOAD(Debug, LogError, (void (*)(Obj*)), S)
        .TORVO_RT_OVERLOAD(Debug, LogError, (void (*)(Obj*, TorvoEngine::Object*)), S)
        .TORVO_RT_OVERLOAD(Debug, LogException, (void (*)(Exception*)), S)
        .TORVO_RT_OVERLOAD(Debug, LogException, (void (*)(Exception*, TorvoEngine::Object*)),
                                                                                               S)
        .TORVO_RT_METHOD(Debug, LogWarningFormat, S)
        .TORVO_RT_OVERLOAD(Debug, DrawLine, (void (*)(Vector3, Vector3)), S)
        .TORVO_RT_OVERLOAD(Debug, DrawLine, (void (*)(Vector3, Vector3, Color, float, bool)), S)
        .TORVO_RT_OVERLOAD(Debug, DrawRay, (void (*)(Vector3, Vector3)), S)
        .TORVO_RT_OVERLOAD(Debug, DrawRay, (void (*)(Vector3, Vector3, Color, float, bool)), S)
        .TORVO_RT_METHOD(Debug, Break, S)
        .TORVO_RT_METHOD(Debug, get_isDebugBuild, S);
    ClassBuilder<StackTraceUtility>(image, "TorvoEngine", "StackTraceUtility",
                                    TypeAttr::Public | TypeAttr::Sealed)
        .TORVO_RT_STATIC_FIELD(StackTraceUtility, projectFolder, FieldAttr::Private)
        .staticConstructor(&StackTraceUtility::StaticCtor)
        .TORVO_RT_METHOD(StackTraceUtility, SetProjectFolder, S)
        .TORVO_RT_METHOD(StackTraceUtility, ExtractStackTrace, S)
        .TORVO_RT_METHOD(StackTraceUtility, ExtractStringFromExceptionInternal,
                                                                        S)
        .TORVO_RT_METHOD(StackTraceUtility, PostprocessStacktrace, S)
        .TORVO_RT_METHOD(StackTraceUtility, ExtractFormattedStackTrace, S)
        .TORVO_RT_METHOD(StackTraceUtility, IsSystemStacktraceType, S);
    // HandleUnhandledException is private to scripts and is reached through the delegate that
    // RegisterUECatcher installs.
    ClassBuilder<UnhandledExceptionHandler>(image, "TorvoEngine", "UnhandledExceptionHandler",
                                            TypeAttr::Public | TypeAttr::Sealed)
        .TORVO_RT_METHOD(UnhandledExceptionHandler, RegisterUECatcher, S)
        .TORVO_RT_METHOD(UnhandledExceptionHandler, HandleUnhandledException,
            MethodAttr::Private | MethodAttr::Static)
        .TORVO_RT_METHOD(UnhandledExceptionHandler, PrintException,
                                                            MethodAttr::Private | MethodAttr::Static)
        .TORVO_RT_METHOD(UnhandledExceptionHandler, NativeUnhandledExceptionHandler, S);
}
} // namespace TorvoEngine
