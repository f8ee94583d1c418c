// Managed exceptions: creation, raising as C++ exceptions, messages, stack traces from the
// shadow stack of script frames, and the unhandled-exception event.
#include "Internal.h"

#include "platform/runtime/Delegate.h"

#include <cstdio>
#include <cstring>

namespace rt
{

// ---------------------------------------------------------------------------------------------
// ManagedException
// ---------------------------------------------------------------------------------------------

ManagedException::ManagedException(Object* exception) : m_handle(GCHandleNew(exception)) {}
// Each copy gets its own handle to the same object, because each destructor frees the handle it
// holds. Sharing one would free it twice when the C++ runtime copies a thrown exception.
ManagedException::ManagedException(const ManagedException& other) : m_handle(GCHandleNew(other.Get())) {}
ManagedException& ManagedException::operator=(const ManagedException& other)
{
    // Retargets the handle already owned instead of allocating another, so nothing has to be freed
    // here.
    if (this != &other)
        GCHandleSetTarget(m_handle, other.Get());
    return *this;
}
ManagedException::~ManagedException()
{
    GCHandleFree(m_handle);
}
Object* ManagedException::Get() const
{
    // The object is read through the handle on each call. A raw pointer in a C++ exception object
    // would not be a dependable root for the collector.
    return GCHandleGetTarget(m_handle);
}
Class* ManagedException::GetClass() const
{
    Object* e = Get();
    return e ? e->m_class : nullptr;
}
bool ManagedException::Is(Class* klass) const
{
    return ObjectIsInstance(Get(), klass);
}
std::string ManagedException::Message() const
{
    return ExceptionGetMessageUtf8(Get());
}

// ---------------------------------------------------------------------------------------------
// Stack traces
// ---------------------------------------------------------------------------------------------

namespace
{
// "void Game::Player::TakeDamage(int32_t)" -> "Game.Player.TakeDamage".
std::string QualifiedName(const char* function)
{
    if (!function || !*function)
        return "<unknown>";
    std::string s = function;
    // The parameter list starts at the first '(' outside template brackets.
    int depth = 0;
    // Stays npos when the text has no parameter list; the whole text is then used as the head.
    size_t paren = std::string::npos;
    for (size_t i = 0; i < s.size(); ++i)
    {
        char c = s[i];
        if (c == '<')
            ++depth;
        else if (c == '>' && depth > 0)
            --depth;
        else if (c == '(' && depth == 0)
        {
            paren = i;
            break;
        }
    }
    std::string head = paren == std::string::npos ? s : s.substr(0, paren);
    // The name starts after the last blank outside template brackets (drops the return type).
    depth = 0;
    size_t start = 0;
    // Scans from the right, so '>' opens a bracket level and '<' closes it. In "std::vector<int>
    // Foo::Bar" the last outer blank is at index 16, so the name starts at 17 and becomes
    // "Foo.Bar".
    for (size_t i = head.size(); i-- > 0;)
    {
        char c = head[i];
        if (c == '>')
            ++depth;
        else if (c == '<' && depth > 0)
            --depth;
        else if (c == ' ' && depth == 0)
        {
            start = i + 1;
            break;
        }
    }
    std::string name = head.substr(start);
    std::string out;
    for (size_t i = 0; i < name.size(); ++i)
    {
        if (name[i] == ':' && i + 1 < name.size() && name[i + 1] == ':')
        {
            out.push_back('.');
            // Skips the second colon of the pair; a single colon is copied unchanged.
            ++i;
        }
        else
            out.push_back(name[i]);
    }
    return out;
}

std::string LastComponent(const std::string& qualified)
{
    // Without a dot the whole text is the last component, so free functions can still be matched
    // by name.
    size_t dot = qualified.find_last_of('.');
    return dot == std::string::npos ? qualified : qualified.substr(dot + 1);
}

// Builds the class name, method name and parameter types, in the form "Space.Type.Method (A, B&)"
// where & marks a by-ref parameter.
std::string MethodText(const Method* m)
{
    std::string s = ClassGetFullName(m->klass) + "." + m->name + " (";
    for (size_t i = 0; i < m->params.size(); ++i)
    {
        if (i)
            s += ", ";
        s += ClassGetFullName(m->params[i]->klass);
        if (m->params[i]->byref)
            s += "&";
    }
    return s + ")";
}

// Adds one trace line, such as "  at Game.Player.Hit () [0x00000] in Player.cpp:12 ". The line
// break goes in front of each frame but the first, so the text does not end with one.
void AppendFrame(std::string& out, const std::string& name, const char* file, uint32_t line)
{
    if (!out.empty())
        out += "\n";
    out += "  at ";
    out += name;
    out += " [0x00000] in ";
    if (file && *file)
    {
        out += file;
        out += ":";
        out += std::to_string(line);
    }
    else
        out += "<filename unknown>:0";
    out += " ";
}
} // namespace

// Walks the shadow stack from the innermost record outwards. Records with a method come from an
// invoker and carry no file position; the others are markers that know their function text, file
// and line.
std::string StackTraceText(int skipFrames, bool full)
{
    std::string out;
    const ScriptFrameRecord* f = detail::t_frameTop;
    // Counts raw records rather than printed lines: a marker and the invoker record beneath it
    // take two skips although they print as one line. Zero or a negative count skips nothing.
    while (f && skipFrames-- > 0)
        f = f->prev;
    while (f)
    {
        const ScriptFrameRecord* next = f->prev;
        uint32_t boundary = f->invokeBoundary;
        if (f->method)
        {
            AppendFrame(out, MethodText(f->method), nullptr, 0);
        }
        else
        {
            std::string q = QualifiedName(f->function);
            // A function's own marker right above the frame its invoker pushed is one frame.
            if (next && next->method && next->method->name == LastComponent(q))
            {
                AppendFrame(out, MethodText(next->method), f->file, f->line);
                // The absorbed record may be the one that carries the boundary flag, so it is
                // merged in; otherwise the walk would run past the boundary.
                boundary |= next->invokeBoundary;
                next = next->prev;
            }
            else
                AppendFrame(out, q + " ()", f->file, f->line);
        }
        // Tested after the frame has been appended, so the boundary frame itself is part of the
        // short trace. A full trace carries on to the end of the chain.
        if (boundary && !full)
            break;
        f = next;
    }
    return out;
}

String* StackTraceString(int skipFrames)
{
    return StringNew(StackTraceText(skipFrames + 0).c_str());
}

// Counts every record, including pairs that StackTraceText prints as one line, so the result can
// exceed the number of trace lines.
int ScriptFrameDepth()
{
    int n = 0;
    for (const ScriptFrameRecord* f = detail::t_frameTop; f; f = f->prev)
        ++n;
    return n;
}

// ---------------------------------------------------------------------------------------------
// Creation and raising
// ---------------------------------------------------------------------------------------------

Object* ExceptionNew(Class* exceptionClass, String* message, Object* inner)
{
    // A null class or one that is not an exception falls back to the base exception class, which
    // keeps the cast below valid.
    if (!exceptionClass || !ClassIsSubclassOf(exceptionClass, detail::g_core.exception))
        exceptionClass = detail::g_core.exception;
    Exception* e = static_cast<Exception*>(ObjectNew(exceptionClass));
    // The message may be null; the message accessors then fill in a default text for the class
    // when it is read.
    e->m_message = message;
    e->m_innerException = static_cast<Exception*>(inner);
    e->m_hresult = static_cast<int32_t>(0x80131500);
    return e;
}

// Looks up the class by name, in the core library when no image is given. An unknown class still
// yields an exception: the base class, with the wanted name put in the message, as in "System.Foo:
// text".
Object* ExceptionFromNameMsg(Image* image, const char* nameSpace, const char* name, const char* message)
{
    Class* k = ClassFromNameInImage(image ? image : GetCorlib(), nameSpace, name);
    if (!k)
    {
        std::string text = std::string(nameSpace ? nameSpace : "") + "." + (name ? name : "") + ": " +
                           (message ? message : "");
        return ExceptionNew(detail::g_core.exception, StringNew(text.c_str()));
    }
    return ExceptionNew(k, message ? StringNew(message) : nullptr);
}

Object* ExceptionFromNameV(Image* image, const char* nameSpace, const char* name, const char* format,
                           va_list args)
{
    char buffer[kExceptionMessageBufferSize];
    // Gives a null format a valid empty string, since vsnprintf is not called then. Text longer
    // than the buffer is cut off but stays terminated.
    buffer[0] = 0;
    if (format)
        std::vsnprintf(buffer, sizeof buffer, format, args);
    return ExceptionFromNameMsg(image, nameSpace, name, buffer);
}

Object* ExceptionFromName(Image* image, const char* nameSpace, const char* name, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Object* e = ExceptionFromNameV(image, nameSpace, name, format, args);
    va_end(args);
    return e;
}

// All raising functions here end in this one: it settles which object is thrown, records the stack
// trace once and throws it wrapped in a ManagedException. An object that is not an exception is
// thrown too, but without a trace.
void Raise(Object* exception, std::source_location where)
{
    // Raising null turns into a NullReferenceException, so a handler receives a real object.
    if (!exception)
        exception = ExceptionNew(ClassOf<NullReferenceException>(), nullptr);
    if (ObjectIsInstance(exception, detail::g_core.exception))
    {
        Exception* e = static_cast<Exception*>(exception);
        // An existing trace is kept, so raising the same object again still shows where it was
        // first raised. The out-of-memory instance is left out because building a trace allocates.
        if (!e->m_stackTrace && exception != detail::OutOfMemoryInstance())
        {
            ScriptFrameRecord* top = detail::t_frameTop;
            // When the innermost record is the marker of the function that raises, its line is
            // moved to the raise itself so that the trace shows it. Comparing names prevents
            // writing this line into the marker of a different function.
            if (top && !top->method && top->function && where.function_name() &&
                std::strcmp(top->function, where.function_name()) == 0)
                top->line = where.line();
            e->m_stackTrace = StringNew(StackTraceText(0).c_str());
        }
    }
    throw ManagedException(exception);
}

void RaiseManagedExceptionV(Image* image, const char* nameSpace, const char* name, const char* format,
                            va_list args)
{
    Raise(ExceptionFromNameV(image, nameSpace, name, format, args), std::source_location());
}

void RaiseManagedException(const char* nameSpace, const char* name, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Object* e = ExceptionFromNameV(nullptr, nameSpace, name, format, args);
    // va_end comes before Raise because Raise leaves by throwing, and nothing after it would run.
    va_end(args);
    Raise(e, std::source_location());
}

// Defines one printf-style function per exception class. The class is looked up by name at the
// time of the call, so an unresolved name takes the fallback in ExceptionFromNameMsg.
#define RT_RAISE_FORMATTED(fn, ns, name)                                                                     \
    void fn(const char* format, ...)                                                                         \
    {                                                                                                        \
        va_list args;                                                                                        \
        va_start(args, format);                                                                              \
        Object* e = ExceptionFromNameV(nullptr, ns, name, format, args);                                     \
        va_end(args);                                                                                        \
        Raise(e, std::source_location());                                                                    \
    }

RT_RAISE_FORMATTED(RaiseNullReferenceException, "System", "NullReferenceException")
RT_RAISE_FORMATTED(RaiseIndexOutOfRangeException, "System", "IndexOutOfRangeException")
RT_RAISE_FORMATTED(RaiseInvalidOperationException, "System", "InvalidOperationException")
RT_RAISE_FORMATTED(RaiseInvalidCastException, "System", "InvalidCastException")
RT_RAISE_FORMATTED(RaiseNotSupportedException, "System", "NotSupportedException")
RT_RAISE_FORMATTED(RaiseKeyNotFoundException, "System.Collections.Generic", "KeyNotFoundException")
RT_RAISE_FORMATTED(RaiseOverflowException, "System", "OverflowException")
RT_RAISE_FORMATTED(RaiseFormatException, "System", "FormatException")
#undef RT_RAISE_FORMATTED

void RaiseNullReferenceException()
{
    // No message is stored, so readers get the default text of the class.
    Raise(ExceptionNew(ClassOf<NullReferenceException>(), nullptr), std::source_location());
}

void RaiseIndexOutOfRangeException()
{
    Raise(ExceptionNew(ClassOf<IndexOutOfRangeException>(), nullptr), std::source_location());
}

namespace
{
// Builds an ArgumentException or a class derived from it; the cast relies on k being one of those.
// A null format leaves the message null, which selects the default text, and a null paramName
// leaves out the parameter line.
Object* ArgumentKind(Class* k, const char* paramName, const char* format, va_list* args)
{
    char buffer[kExceptionMessageBufferSize];
    buffer[0] = 0;
    // The argument list comes in by pointer so that RaiseArgumentNullException, which has nothing
    // to format, can pass null.
    if (format && args)
        std::vsnprintf(buffer, sizeof buffer, format, *args);
    ArgumentException* e =
        static_cast<ArgumentException*>(ExceptionNew(k, format ? StringNew(buffer) : nullptr));
    e->m_paramName = paramName ? StringNew(paramName) : nullptr;
    return e;
}
} // namespace

void RaiseArgumentException(const char* paramName, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Object* e = ArgumentKind(ClassOf<ArgumentException>(), paramName, format, &args);
    va_end(args);
    Raise(e, std::source_location());
}

void RaiseArgumentOutOfRangeException(const char* paramName, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Object* e = ArgumentKind(ClassOf<ArgumentOutOfRangeException>(), paramName, format, &args);
    va_end(args);
    Raise(e, std::source_location());
}

void RaiseArgumentNullException(const char* paramName)
{
    Raise(ArgumentKind(ClassOf<ArgumentNullException>(), paramName, nullptr, nullptr),
          std::source_location());
}

void RaiseInvalidCastException(Class* from, Class* to)
{
    // The temporary strings behind c_str() live until the end of the full call expression, which
    // covers the formatting.
    RaiseManagedException("System", "InvalidCastException",
                          "Unable to cast object of type '%s' to type '%s'.", ClassGetFullName(from).c_str(),
                          ClassGetFullName(to).c_str());
}

void RaiseReferenceFieldMarshalException(const char* typeName, const char* fieldName)
{
    // The text names the field before the type, so the arguments are passed in the opposite order
    // to the parameters.
    RaiseManagedException("System.Runtime.InteropServices", "MarshalDirectiveException",
                          "Cannot marshal field '%s' of type '%s': Reference type field marshaling is not supported.",
                          fieldName, typeName);
}

void RaiseMissingMethodException(const char* callName)
{
    // callName goes in as finished text, not as a format, so a percent sign in it is kept as it
    // is.
    Raise(ExceptionFromNameMsg(nullptr, "System", "MissingMethodException", callName),
          std::source_location());
}

// ---------------------------------------------------------------------------------------------
// Accessors
// ---------------------------------------------------------------------------------------------

namespace
{
// Pairs a class's full name with the text shown when an exception carries no message.
struct DefaultMessage
{
    const char* fullName;
    const char* text;
};
// Entries are matched by exact full name, so their order does not matter as long as each name
// appears once. A derived class needs its own entry only if its text should differ from its
// parent's.
const DefaultMessage kDefaultMessages[] = {
    {"System.ArgumentNullException", "Value cannot be null."},
    {"System.ArgumentOutOfRangeException", "Specified argument was out of the range of valid values."},
    {"System.ArgumentException", "Value does not fall within the expected range."},
    {"System.OverflowException", "Arithmetic operation resulted in an overflow."},
    {"System.DivideByZeroException", "Attempted to divide by zero."},
    {"System.ArithmeticException", "Overflow or underflow in the arithmetic operation."},
    {"System.NullReferenceException", "Object reference not set to an instance of an object"},
    {"System.IndexOutOfRangeException", "Index was outside the bounds of the array."},
    {"System.ObjectDisposedException", "Cannot access a disposed object."},
    {"System.InvalidOperationException", "Operation is not valid due to the current state of the object."},
    {"System.InvalidCastException", "Specified cast is not valid."},
    {"System.NotSupportedException", "Specified method is not supported."},
    {"System.NotImplementedException", "The method or operation is not implemented."},
    {"System.FormatException", "Invalid format."},
    {"System.Collections.Generic.KeyNotFoundException", "The given key was not present in the dictionary."},
    {"System.MissingMethodException", "Attempted to access a missing method."},
    {"System.OutOfMemoryException", "Insufficient memory to continue the execution of the program."},
    {"System.ArrayTypeMismatchException",
     "Attempted to access an element as a type incompatible with the array."},
    {"System.Security.SecurityException", "Security error."},
    {"System.Runtime.InteropServices.MarshalDirectiveException", "Marshaling directives are invalid."},
};

// Climbs from the class towards its root and takes the first name found in the table, so the
// nearest ancestor wins. A custom class derived from ArgumentException gets "Value does not fall
// within the expected range." If no ancestor is listed, the text names the class that was asked
// for, not an ancestor.
std::string DefaultMessageFor(Class* k)
{
    for (Class* c = k; c; c = ClassGetParent(c))
    {
        std::string name = ClassGetFullName(c);
        for (const DefaultMessage& d : kDefaultMessages)
            if (name == d.fullName)
                return d.text;
    }
    return "Exception of type '" + ClassGetFullName(k) + "' was thrown.";
}

// Lets the accessors accept any object: null and objects that are not exceptions both come back as
// null, which callers turn into an empty or null result.
Exception* AsException(Object* e)
{
    return e && ObjectIsInstance(e, detail::g_core.exception) ? static_cast<Exception*>(e) : nullptr;
}
} // namespace

std::string ExceptionGetMessageUtf8(Object* exception)
{
    Exception* e = AsException(exception);
    if (!e)
        return std::string();
    std::string text = e->m_message ? StringToUtf8(e->m_message) : DefaultMessageFor(e->m_class);
    // Argument exceptions get their parameter name on a second line, for stored and default texts
    // alike. ArgumentNullException for "method" reads "Value cannot be null." followed by
    // "Parameter name: method".
    if (ObjectIsInstance(e, ClassOf<ArgumentException>()))
    {
        String* param = static_cast<ArgumentException*>(e)->m_paramName;
        if (param && param->m_length > 0)
            text += "\nParameter name: " + StringToUtf8(param);
    }
    return text;
}

String* ExceptionGetMessage(Object* exception)
{
    Exception* e = AsException(exception);
    if (!e)
        return nullptr;
    // The stored string can be returned directly only when nothing would be added to it. Argument
    // exceptions and missing messages go through the UTF-8 version, which creates a new string on
    // each call.
    if (e->m_message && !ObjectIsInstance(e, ClassOf<ArgumentException>()))
        return e->m_message;
    return StringNew(ExceptionGetMessageUtf8(e).c_str());
}

Object* ExceptionGetInnerException(Object* exception)
{
    Exception* e = AsException(exception);
    return e ? e->m_innerException : nullptr;
}

String* ExceptionGetStackTrace(Object* exception)
{
    Exception* e = AsException(exception);
    return e ? e->m_stackTrace : nullptr;
}

std::string ExceptionGetStackTraceUtf8(Object* exception)
{
    return StringToUtf8(ExceptionGetStackTrace(exception));
}

// Produces the class name, the message, the inner exception and then the stack trace. The inner
// one is formatted by recursion, so a chain reads "A: x ---> B: y", and each inner trace appears
// before the trace of the exception that wraps it.
std::string ExceptionToStringUtf8(Object* exception)
{
    Exception* e = AsException(exception);
    if (!e)
        return std::string();
    std::string s = ClassGetFullName(e->m_class);
    std::string message = ExceptionGetMessageUtf8(e);
    if (!message.empty())
        s += ": " + message;
    if (e->m_innerException)
        s += " ---> " + ExceptionToStringUtf8(e->m_innerException) +
             "\n  --- End of inner exception stack trace ---";
    if (e->m_stackTrace && e->m_stackTrace->m_length > 0)
        s += "\n" + StringToUtf8(e->m_stackTrace);
    return s;
}

// ---------------------------------------------------------------------------------------------
// Unhandled exceptions
// ---------------------------------------------------------------------------------------------

namespace
{
// The function and its userData together identify a registration; removal compares both.
struct Hook
{
    UnhandledExceptionHook fn;
    void* userData;
};
// The mutex guards the list; it is held for adding, removing and copying, but not while hooks run.
struct Hooks
{
    std::mutex lock;
    std::vector<Hook> list;
};
Hooks& TheHooks()
{
    return detail::ProcessLifetime<Hooks>();
}
} // namespace

void AddUnhandledExceptionHook(UnhandledExceptionHook hook, void* userData)
{
    std::lock_guard<std::mutex> lock(TheHooks().lock);
    TheHooks().list.push_back(Hook{hook, userData});
}

void RemoveUnhandledExceptionHook(UnhandledExceptionHook hook, void* userData)
{
    std::lock_guard<std::mutex> lock(TheHooks().lock);
    std::vector<Hook>& list = TheHooks().list;
    // Removes only the first match, so a pair registered twice has to be removed twice. A pair
    // that is not registered is ignored.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].fn == hook && list[i].userData == userData)
        {
            list.erase(list.begin() + static_cast<long>(i));
            return;
        }
}

// Reports to the native hooks first, in the order they were added, and then to the managed event
// of the domain. Failures in either are swallowed, so reporting does not raise a new exception to
// the caller.
void RaiseUnhandledException(Object* exception)
{
    std::vector<Hook> hooks;
    {
        std::lock_guard<std::mutex> lock(TheHooks().lock);
        // Works on a copy so that a hook may add or remove hooks without blocking on the mutex,
        // which is not recursive. Changes made meanwhile take effect from the next report.
        hooks = TheHooks().list;
    }
    for (const Hook& h : hooks)
    {
        // Each hook has its own try block, so one that throws does not keep the later ones or the
        // managed event from running.
        try
        {
            h.fn(exception, h.userData);
        }
        catch (...)
        {
        }
    }
    // Uses the domain object only if one already exists; without it no managed handler can be
    // attached, so there is nothing to call.
    AppDomain* domain = static_cast<AppDomain*>(detail::DomainObjectNoCreate());
    if (!domain)
        return;
    auto* handler = static_cast<UnhandledExceptionEventHandler*>(domain->m_unhandledException);
    if (!handler)
        return;
    // Covers the creation of the arguments as well as the handler call, since both can raise.
    try
    {
        auto* args = New<UnhandledExceptionEventArgs>();
        args->m_exception = exception;
        args->m_isTerminating = false;
        handler->Invoke(domain, args);
    }
    catch (...)
    {
    }
}

} // namespace rt
