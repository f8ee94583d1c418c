// C++ layouts of the core library's classes that script code and the class library use
// directly: exceptions, delegates, System.Type, the application domain, attributes and the
// collection interfaces. Their registration is in the runtime (mscorlib).
#pragma once

#include "platform/runtime/Runtime.h"

namespace rt
{

// System.ValueType and System.Enum: the parents of value types and enums.
struct ValueType : Object
{
};
struct Enum : ValueType
{
};

// --- System.Exception and the System exceptions ---------------------------------------------

struct Exception : Object
{
    String* m_message;           // "_message"
    Exception* m_innerException; // "_innerException"
    String* m_stackTrace;        // "_stackTraceString"
    String* m_source;            // "_source"
    Object* m_data;              // "_data"
    int32_t m_hresult;           // "_HResult"

    String* get_Message();
    Exception* get_InnerException() { return m_innerException; }
    String* get_StackTrace() { return m_stackTrace; }
    String* get_Source() { return m_source; }
    String* ToString();
};
struct SystemException : Exception
{
};
struct ArgumentException : SystemException
{
    String* m_paramName; // "_paramName"
    String* get_ParamName() { return m_paramName; }
};
struct ArgumentNullException : ArgumentException
{
};
struct ArgumentOutOfRangeException : ArgumentException
{
    Object* m_actualValue; // "_actualValue"
};
struct ArithmeticException : SystemException
{
};
struct OverflowException : ArithmeticException
{
};
struct DivideByZeroException : ArithmeticException
{
};
struct NullReferenceException : SystemException
{
};
struct IndexOutOfRangeException : SystemException
{
};
struct InvalidOperationException : SystemException
{
};
struct ObjectDisposedException : InvalidOperationException
{
    String* m_objectName; // "_objectName"
};
struct InvalidCastException : SystemException
{
};
struct NotSupportedException : SystemException
{
};
struct NotImplementedException : SystemException
{
};
struct FormatException : SystemException
{
};
struct KeyNotFoundException : SystemException // System.Collections.Generic
{
};
struct MemberAccessException : SystemException
{
};
struct MissingMemberException : MemberAccessException
{
};
struct MissingMethodException : MissingMemberException
{
};
struct MarshalDirectiveException : SystemException // System.Runtime.InteropServices
{
};
struct SecurityException : SystemException // System.Security
{
};
struct OutOfMemoryException : SystemException
{
};
struct ArrayTypeMismatchException : SystemException
{
};
struct TargetInvocationException : Exception // System.Reflection
{
};
struct TargetParameterCountException : Exception // System.Reflection
{
};
struct TorvoException : Exception // TorvoEngine.TorvoException, image "TorvoEngine.dll"
{
};

// A new exception of class E with a UTF-8 message (null: the class default).
template <class E> E* NewException(const char* message = nullptr, Object* inner = nullptr)
{
    return static_cast<E*>(ExceptionNew(ClassOf<E>(), message ? StringNew(message) : nullptr, inner));
}

// --- Delegates -------------------------------------------------------------------------------

struct Delegate : Object
{
    Object* m_target;  // "_target": the object the method runs on (null for static methods)
    void* m_methodPtr; // "_methodPtr": native entry R(*)(Object* target, A...)
    void* m_method;    // "_methodBase": the Method record, when known
    Object* get_Target() { return m_target; }
};
struct MulticastDelegate : Delegate
{
    Array<Delegate*>* m_invocationList; // "_invocationList": null for a single entry
};

// --- System.Type, the application domain, attributes -----------------------------------------

struct ReflectionType : Object // System.Type
{
    void* m_impl; // "_impl": the Class record
};
struct RuntimeTypeObject : ReflectionType // System.RuntimeType
{
};

struct EventArgs : Object
{
};
struct UnhandledExceptionEventArgs : EventArgs
{
    Object* m_exception;  // "_exception"
    bool m_isTerminating; // "_isTerminating"
    Object* get_ExceptionObject() { return m_exception; }
    bool get_IsTerminating() { return m_isTerminating; }
};

struct AppDomain : Object
{
    MulticastDelegate* m_unhandledException; // "UnhandledException" (UnhandledExceptionEventHandler)
    String* m_friendlyName;                  // "_friendlyName"
};

struct Attribute : Object
{
};
struct SerializableAttribute : Attribute
{
};
struct NonSerializedAttribute : Attribute
{
};
// Marks a class or member as one callers should move off: the text that says what to use instead, and
// whether a use is an error rather than a warning.
struct ObsoleteAttribute : Attribute
{
    String* m_message; // "_message"
    bool m_error;      // "_error"

    void Ctor() {}
    void Ctor(String* message) { m_message = message; }
    void Ctor(String* message, bool error)
    {
        m_message = message;
        m_error = error;
    }
    String* get_Message() { return m_message; }
    bool get_IsError() { return m_error; }
};
struct FlagsAttribute : Attribute
{
};

// An obsolete attribute with its text, made when reflection reads the member's attributes.
ObsoleteAttribute* NewObsoleteAttribute(const char* message, bool error);
// The create function of `Attr<ObsoleteAttribute>(&ObsoleteWith<Class::kText>)`: the text is a named
// constant of static storage, so a plain function pointer can carry it.
template <const char* const& Message, bool Error = false> Object* ObsoleteWith()
{
    return NewObsoleteAttribute(Message, Error);
}

// --- Interfaces (C++ calls dispatch to the implementation of the object's class) ------------

struct IDisposable : Object
{
    void Dispose();
};
struct IEnumerator : Object
{
    bool MoveNext();
    Object* get_Current();
    void Reset();
};
struct IEnumerable : Object
{
    IEnumerator* GetEnumerator();
};

// Method records of the core interfaces (set when the core library registers).
Method* CoreMethodIEnumeratorMoveNext();
Method* CoreMethodIEnumeratorGetCurrent();
Method* CoreMethodIEnumeratorReset();
Method* CoreMethodIDisposableDispose();
Method* CoreMethodIEnumerableGetEnumerator();

} // namespace rt
