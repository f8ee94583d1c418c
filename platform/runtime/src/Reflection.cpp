// Dispatch, type tests, constructors, invocation with and without argument conversion, and
// arrays.
#include "Internal.h"

#include <cfenv>
#include <cmath>
#include <cstring>
#include <new>

namespace rt
{
using namespace detail;

namespace
{
// Arrays and interfaces count as references along with ordinary reference classes, so callers pass
// their values as object pointers. The remaining kinds, enums among them, are handled as inline
// values of valueSize bytes.
bool IsReferenceClass(const Class* k)
{
    return k->kind == ClassKind::Reference || k->kind == ClassKind::Interface || k->kind == ClassKind::Array;
}
} // namespace

Class* ObjectGetClass(Object* obj)
{
    return obj ? obj->m_class : nullptr;
}

// Picks the implementation that obj's own class supplies for method. With a null obj or method it
// hands method back unchanged. It returns null only when method belongs to an interface whose map
// in obj's class has no entry for it, so callers must test the result.
Method* ObjectGetVirtualMethod(Object* obj, Method* method)
{
    if (!obj || !method)
        return method;
    // Both classes are set up before the interface map, vtable and slot are read below.
    Ready(method->klass);
    Class* c = obj->m_class;
    Ready(c);
    if (method->klass->kind == ClassKind::Interface)
    {
        // Interface methods are matched by the identity of the Method pointer in a linear search,
        // not by name or slot.
        for (const auto& entry : c->interfaceMap)
            if (entry.first == method)
                return entry.second;
        return nullptr;
    }
    // A slot number means something only in the vtable of the declaring class and its descendants,
    // hence the ancestry test beside the bounds test. A method that fails any of these tests is
    // returned as it is.
    if ((method->flags & MethodAttr::Virtual) && method->slot >= 0 &&
        static_cast<size_t>(method->slot) < c->vtable.size() && ClassHasParent(c, method->klass))
        return c->vtable[method->slot];
    return method;
}

// Null is an instance of nothing here, whereas ObjectCastChecked lets null through. Callers that
// accept null test for it first.
bool ObjectIsInstance(Object* obj, Class* klass)
{
    return obj && klass && ClassIsSubclassOf(obj->m_class, klass);
}

Object* ObjectCastChecked(Object* obj, Class* klass)
{
    if (!obj || ObjectIsInstance(obj, klass))
        return obj;
    // There is no return after this call: raising leaves the function by an exception.
    RaiseInvalidCastException(obj->m_class, klass);
}

// ---------------------------------------------------------------------------------------------
// Invocation
// ---------------------------------------------------------------------------------------------

namespace
{
// Works out once per method how its result comes back and caches the answer in invokeResult.
// InvokeCore comes here only while the cache still says Unknown.
InvokeResult ClassifyResult(Method* m)
{
    Class* rk = m->returnType->klass;
    if (!IsReferenceClass(rk) && rk != g_core.voidClass)
        Ready(rk); // the box size is known once the class is set up
    std::lock_guard<std::recursive_mutex> lock(MetadataLock());
    // Another thread may have classified the method while this one waited, so the value is read
    // again under the lock. The lock already orders this read, so relaxed is enough.
    InvokeResult result = m->invokeResult.load(std::memory_order_relaxed);
    if (result != InvokeResult::Unknown)
        return result;
    if (rk == g_core.voidClass)
        result = InvokeResult::Void;
    else if (IsReferenceClass(rk))
        result = InvokeResult::Reference;
    else
    {
        // Both fields must be written before the release store below, because InvokeCore reads
        // them without the lock as soon as it sees Boxed.
        m->boxClass = rk;
        m->boxSize = rk->instanceSize;
        result = InvokeResult::Boxed;
    }
    // Released so that a thread that reads Boxed also reads the box class and size.
    m->invokeResult.store(result, std::memory_order_release);
    return result;
}

// The unguarded call that the invoke entry points share. Failures leave as exceptions, which
// Guarded turns into the exc result. A method with its own invoker is called exactly as given,
// even if it is virtual and obj's class overrides it; callers who want the override resolve it
// with ObjectGetVirtualMethod first.
[[gnu::always_inline]] inline Object* InvokeCore(Method* m, void* obj, void** params)
{
    if (!m)
        RaiseArgumentNullException("method");
    Ready(m->klass);
    // Only a method without an invoker, such as an abstract or interface one, is resolved through
    // the object. If the lookup gives null, m stays as it was and the next test raises
    // MissingMethodException.
    if (!m->invoker && obj && !(m->flags & MethodAttr::Static))
    {
        Method* impl = ObjectGetVirtualMethod(static_cast<Object*>(obj), m);
        if (impl)
            m = impl;
    }
    if (!m->invoker)
        RaiseManagedException("System", "MissingMethodException", "Cannot invoke the abstract method '%s'.",
                              MethodGetFullName(m).c_str());
    if (m->flags & MethodAttr::Static)
    {
        // The static constructor has to finish before the first static method body runs. Testing
        // cctorDone first spares later calls the function call.
        if (!m->klass->cctorDone)
            ClassRunStaticConstructor(m->klass);
    }
    else if (!obj)
        RaiseNullReferenceException();
    // This acquire pairs with the release store in ClassifyResult. It reads from m after dispatch,
    // so the cache belongs to the implementation, not to the abstract declaration.
    InvokeResult result = m->invokeResult.load(std::memory_order_acquire);
    if (result == InvokeResult::Unknown) [[unlikely]]
        result = ClassifyResult(m);
    // The frame lives until the switch returns or throws, so it covers the box allocation as well
    // as the invoked body.
    Frame frame(m, 1);
    switch (result)
    {
    case InvokeResult::Reference:
    {
        // The invoker writes the returned reference through this local's address.
        Object* ref = nullptr;
        m->invoker(m, obj, params, &ref);
        return ref;
    }
    case InvokeResult::Boxed:
    {
        // The method writes its value straight into the zeroed box that answers it.
        Object* boxed = AllocBox(m->boxClass, m->boxSize);
        m->invoker(m, obj, params, Unbox(boxed));
        return boxed;
    }
    default:
        // A void method yields null, which the caller can't tell from a method that returned a
        // null reference.
        m->invoker(m, obj, params, nullptr);
        return nullptr;
    }
}

// Inlined into each entry point so that the call that throws nothing costs no extra call level:
// the handlers are out of the straight path.
template <class F> [[gnu::always_inline]] inline Object* Guarded(Object** exc, F&& body)
{
    // Cleared before the body runs, so after a successful call *exc is null whatever the caller
    // had left in it.
    if (exc)
        *exc = nullptr;
    try
    {
        return body();
    }
    catch (const ManagedException& e)
    {
        // Without an exc slot the exception goes on to the native caller. The handlers below do
        // the same but first turn the C++ exception into a ManagedException, so callers see one
        // exception type for all three.
        if (!exc)
            throw;
        *exc = e.Get();
    }
    catch (const std::bad_alloc&)
    {
        // This handler must stand before the std::exception one, since bad_alloc derives from it.
        // It uses an instance fetched from the runtime instead of building a new exception while
        // memory is short.
        if (!exc)
            throw ManagedException(OutOfMemoryInstance());
        *exc = OutOfMemoryInstance();
    }
    catch (const std::exception& e)
    {
        Object* managed = ExceptionNew(g_core.exception, StringNew(e.what()));
        if (!exc)
            throw ManagedException(managed);
        *exc = managed;
    }
    // Reached only after a handler has stored an exception, so a null result must be read together
    // with *exc.
    return nullptr;
}

// --- argument conversion ---

struct Number
{
    // Tells which one of i, u and d holds the value; the other two stay zero. Signed also covers
    // the unsigned types up to 32 bits, because their values all fit in int64_t.
    enum Kind
    {
        Signed,
        Unsigned,
        Floating,
    } kind;
    int64_t i;
    uint64_t u;
    double d;
};

// A range test, so it relies on Boolean through R8 being consecutive codes. ReadNumber and
// WriteNumber must have a case for each code let through here, as their default branches do
// nothing.
bool IsNumericClass(Class* k)
{
    const int code = k->byval.code;
    return code >= static_cast<int>(TypeCode::Boolean) && code <= static_cast<int>(TypeCode::R8);
}

// An enum converts as the integer type it is stored in. The result can be null, which ConvertValue
// checks for.
Class* Underlying(Class* k)
{
    return k->kind == ClassKind::Enum ? ClassGetElementType(k) : k;
}

Number ReadNumber(Class* k, const void* p)
{
    Number n{Number::Signed, 0, 0, 0};
    switch (static_cast<TypeCode>(k->byval.code))
    {
    case TypeCode::Boolean:
        // Any non-zero byte reads as 1, so a true stored as 2 still converts to the integer 1.
        n.i = *static_cast<const uint8_t*>(p) != 0;
        break;
    case TypeCode::Char:
        n.i = *static_cast<const char16_t*>(p);
        break;
    case TypeCode::I1:
        n.i = *static_cast<const int8_t*>(p);
        break;
    case TypeCode::U1:
        n.i = *static_cast<const uint8_t*>(p);
        break;
    case TypeCode::I2:
        n.i = *static_cast<const int16_t*>(p);
        break;
    case TypeCode::U2:
        n.i = *static_cast<const uint16_t*>(p);
        break;
    case TypeCode::I4:
        n.i = *static_cast<const int32_t*>(p);
        break;
    case TypeCode::U4:
        n.i = *static_cast<const uint32_t*>(p);
        break;
    case TypeCode::I8:
        n.i = *static_cast<const int64_t*>(p);
        break;
    case TypeCode::U8:
        // Only U8 needs the Unsigned kind: values from 2^63 upwards would turn negative in i.
        n.kind = Number::Unsigned;
        n.u = *static_cast<const uint64_t*>(p);
        break;
    case TypeCode::R4:
        n.kind = Number::Floating;
        n.d = *static_cast<const float*>(p);
        break;
    case TypeCode::R8:
        n.kind = Number::Floating;
        n.d = *static_cast<const double*>(p);
        break;
    default:
        break;
    }
    return n;
}

[[noreturn]] void ConversionOverflow(Class* target)
{
    RaiseOverflowException("Value was either too large or too small for %s.",
                           ClassGetFullName(target).c_str());
}

// The number as an integer in [lo, hi] (floats round to nearest, ties to even).
int64_t ToSigned(const Number& n, int64_t lo, int64_t hi, Class* target)
{
    // The range is tested after rounding. For a byte target 255.4 becomes 255 and passes, while
    // 255.5 becomes 256 and overflows; -0.5 becomes zero and passes.
    if (n.kind == Number::Floating)
    {
        // NaN compares false with everything, so the range test below would let it through to the
        // cast.
        if (std::isnan(n.d))
            ConversionOverflow(target);
        const double r = std::nearbyint(n.d);
        // INT64_MAX as a double rounds up to 2^63, so the comparison with hi alone would accept
        // 2^63, which int64_t can't hold. The last test rejects it.
        if (r < static_cast<double>(lo) || r > static_cast<double>(hi) || r >= 9223372036854775808.0)
            ConversionOverflow(target);
        return static_cast<int64_t>(r);
    }
    if (n.kind == Number::Unsigned)
    {
        // Needs hi to be non-negative, which holds for every call in WriteNumber. The lower bound
        // needs no test, as lo is never above zero there.
        if (n.u > static_cast<uint64_t>(hi))
            ConversionOverflow(target);
        return static_cast<int64_t>(n.u);
    }
    if (n.i < lo || n.i > hi)
        ConversionOverflow(target);
    return n.i;
}

uint64_t ToUnsigned64(const Number& n, Class* target)
{
    if (n.kind == Number::Floating)
    {
        if (std::isnan(n.d))
            ConversionOverflow(target);
        const double r = std::nearbyint(n.d);
        // The limit is 2^64, the first double too large for uint64_t. It is exact, so >= rejects
        // just the values that don't fit.
        if (r < 0 || r >= 18446744073709551616.0)
            ConversionOverflow(target);
        return static_cast<uint64_t>(r);
    }
    if (n.kind == Number::Signed)
    {
        if (n.i < 0)
            ConversionOverflow(target);
        return static_cast<uint64_t>(n.i);
    }
    return n.u;
}

double ToDouble(const Number& n)
{
    switch (n.kind)
    {
    case Number::Floating:
        return n.d;
    case Number::Unsigned:
        return static_cast<double>(n.u);
    default:
        return static_cast<double>(n.i);
    }
}

// Stores n in the representation of target, which must already be an underlying type and not an
// enum. Integer targets are range-checked, so 300 to U1 raises an overflow instead of wrapping to
// 44. Boolean takes any number: zero gives 0, everything else, including NaN, gives 1.
void WriteNumber(Class* target, const Number& n, void* out)
{
    switch (static_cast<TypeCode>(target->byval.code))
    {
    case TypeCode::Boolean:
        *static_cast<uint8_t*>(out) =
            n.kind == Number::Floating ? n.d != 0.0 : (n.kind == Number::Unsigned ? n.u != 0 : n.i != 0);
        break;
    case TypeCode::Char:
        *static_cast<char16_t*>(out) = static_cast<char16_t>(ToSigned(n, 0, 0xFFFF, target));
        break;
    case TypeCode::I1:
        *static_cast<int8_t*>(out) = static_cast<int8_t>(ToSigned(n, INT8_MIN, INT8_MAX, target));
        break;
    case TypeCode::U1:
        *static_cast<uint8_t*>(out) = static_cast<uint8_t>(ToSigned(n, 0, UINT8_MAX, target));
        break;
    case TypeCode::I2:
        *static_cast<int16_t*>(out) = static_cast<int16_t>(ToSigned(n, INT16_MIN, INT16_MAX, target));
        break;
    case TypeCode::U2:
        *static_cast<uint16_t*>(out) = static_cast<uint16_t>(ToSigned(n, 0, UINT16_MAX, target));
        break;
    case TypeCode::I4:
        *static_cast<int32_t*>(out) = static_cast<int32_t>(ToSigned(n, INT32_MIN, INT32_MAX, target));
        break;
    case TypeCode::U4:
        *static_cast<uint32_t*>(out) = static_cast<uint32_t>(ToSigned(n, 0, UINT32_MAX, target));
        break;
    case TypeCode::I8:
        *static_cast<int64_t*>(out) = ToSigned(n, INT64_MIN, INT64_MAX, target);
        break;
    case TypeCode::U8:
        *static_cast<uint64_t*>(out) = ToUnsigned64(n, target);
        break;
    case TypeCode::R4:
        *static_cast<float*>(out) = static_cast<float>(ToDouble(n));
        break;
    case TypeCode::R8:
        *static_cast<double*>(out) = ToDouble(n);
        break;
    default:
        break;
    }
}

[[noreturn]] void CannotConvert(Class* from, Class* to)
{
    RaiseArgumentException(nullptr, "Object of type '%s' cannot be converted to type '%s'.",
                           ClassGetFullName(from).c_str(), ClassGetFullName(to).c_str());
}

// Writes the value boxed in arg to out as a target value. arg must not be null, and out needs room
// for target->valueSize bytes. Between different classes only numbers and enums convert: a boxed
// I4 of 200 becomes the U1 200, and it can equally fill an enum stored as U1.
void ConvertValue(Object* arg, Class* target, void* out)
{
    Class* source = arg->m_class;
    // Tested before the numeric checks so that structs, which have no numeric code, can still be
    // passed as their own type.
    if (source == target)
    {
        std::memcpy(out, Unbox(arg), static_cast<size_t>(target->valueSize));
        return;
    }
    Class* s = Underlying(source);
    Class* t = Underlying(target);
    if (!s || !t || !ClassIsValueType(source) || !IsNumericClass(s) || !IsNumericClass(t))
        CannotConvert(source, target);
    WriteNumber(t, ReadNumber(s, Unbox(arg)), out);
}
// A null argument passes the default value: zeroes. A value of the parameter's own class, the
// common case, is copied here without the general conversion.
[[gnu::always_inline]] inline void ConvertOrDefault(Object* arg, Class* target, void* out)
{
    if (!arg)
    {
        std::memset(out, 0, static_cast<size_t>(target->valueSize));
        return;
    }
    if (arg->m_class == target)
    {
        const void* value = Unbox(arg);
        // Constant sizes let the compiler replace memcpy with a plain load and store. Other sizes
        // fall through to ConvertValue, which copies valueSize bytes.
        switch (target->valueSize)
        {
        case 4:
            std::memcpy(out, value, 4);
            return;
        case 8:
            std::memcpy(out, value, 8);
            return;
        default:
            break;
        }
    }
    ConvertValue(arg, target, out);
}
} // namespace

// Calls with params already in the invoker's layout and checks neither their count nor their
// types. By the layout RuntimeInvokeWithArguments builds, a by-value reference is the object
// pointer itself, a value type is a pointer to its bytes, and a byref is a pointer to the
// variable.
Object* RuntimeInvoke(Method* method, void* obj, void** params, Object** exc)
{
    return Guarded(exc, [&] { return InvokeCore(method, obj, params); });
}

// Fills call only for an instance method of a reference class that takes no parameters and returns
// void, since such a method can be entered with the object pointer alone. On false, call is left
// reset and the caller has to go through RuntimeInvoke. No virtual dispatch happens here: the
// entry is that of method itself.
bool PrepareCall(Method* method, PreparedCall* call)
{
    *call = PreparedCall{};
    if (!method || !method->invoker || !method->nativeFn || (method->flags & MethodAttr::Static) != 0)
        return false;
    // Done here because a direct call through entry bypasses the Ready step in InvokeCore.
    Ready(method->klass);
    if (!method->params.empty() || method->returnType->klass != g_core.voidClass ||
        !IsReferenceClass(method->klass))
        return false;
    // The invoker of a registered member function calls the same function as its native entry, so
    // calling the entry is the call RuntimeInvoke makes, without unpacking an argument array.
    call->method = method;
    call->entry = reinterpret_cast<void (*)(void*)>(method->nativeFn);
    return true;
}

namespace detail
{
// Must be called from inside a catch handler: the bare throw rethrows the exception in flight and
// terminates the program if there is none. With a null exc the exception leaves this function too.
void StoreCaughtException(Object** exc)
{
    // Rethrown into the same handlers RuntimeInvoke uses, so both store the same exception.
    Guarded(exc, []() -> Object* { throw; });
}
} // namespace detail

// Takes each argument as an object, boxed if it is a value, and with convert set builds the layout
// RuntimeInvoke expects. Conversion runs inside Guarded, so a bad argument is reported through exc
// just like an exception from the method, and the method is not entered.
Object* RuntimeInvokeWithArguments(Method* method, void* obj, void** args, int count, Object** exc,
                                   bool convert)
{
    return Guarded(exc,
                   [&]() -> Object*
                   {
                       // InvokeCore makes the same check, but method is dereferenced here before
                       // that call.
                       if (!method)
                           RaiseArgumentNullException("method");
                       Ready(method->klass);
                       const int expected = static_cast<int>(method->params.size());
                       // The loop below indexes both args and params up to count, so the two must
                       // agree before it starts.
                       if (count != expected)
                           RaiseManagedException("System.Reflection", "TargetParameterCountException",
                                                 "Parameter count mismatch: %d given, %d expected.", count,
                                                 expected);
                       if (!convert)
                           return InvokeCore(method, obj, args);
                       size_t storageSize = 0;
                       // Every parameter gets a slot rounded up to a multiple of 16 bytes: a size
                       // of 4 takes 16, a size of 24 takes 32. References are counted too,
                       // although their slots stay unused. The sum must use the same rounding as
                       // the cursor in the loop, or the slots would run past the storage.
                       for (const Type* t : method->params)
                           storageSize += (static_cast<size_t>(t->klass->valueSize) + 15) & ~size_t(15);
                       // Converted values and the argument array stay on the stack for the usual
                       // short lists.
                       constexpr size_t kInlineArgs = 8;
                       // Enough for sixteen values of up to 16 bytes each, so eight inline
                       // arguments overflow it only when some are larger structs.
                       constexpr size_t kInlineStorage = 256;
                       void* inlineArgs[kInlineArgs];
                       alignas(16) unsigned char inlineStorage[kInlineStorage];
                       std::vector<void*> heapArgs;
                       std::vector<unsigned char> heapStorage;
                       void** converted = inlineArgs;
                       unsigned char* cursor = inlineStorage;
                       // The two limits are tested separately: nine small values need the heap for
                       // the pointer array only, while one 300-byte struct needs it for the
                       // storage only.
                       if (static_cast<size_t>(count) > kInlineArgs)
                       {
                           heapArgs.resize(static_cast<size_t>(count));
                           converted = heapArgs.data();
                       }
                       if (storageSize > kInlineStorage)
                       {
                           // The vector's start need not lie on a 16-byte boundary. Rounding it up
                           // skips at most 15 bytes, which the extra 16 cover.
                           heapStorage.resize(storageSize + 16);
                           cursor = reinterpret_cast<unsigned char*>(
                               (reinterpret_cast<uintptr_t>(heapStorage.data()) + 15) & ~uintptr_t(15));
                       }
                       for (int i = 0; i < count; ++i)
                       {
                           const Type* pt = method->params[i];
                           Class* pk = pt->klass;
                           Object* arg = static_cast<Object*>(args[i]);
                           unsigned char* slot = cursor;
                           cursor += (static_cast<size_t>(pk->valueSize) + 15) & ~size_t(15);
                           // For a byref the method gets the address of something it may write to,
                           // so the cases differ in where that write lands.
                           if (pt->byref)
                           {
                               if (IsReferenceClass(pk))
                               {
                                   if (arg && !ObjectIsInstance(arg, pk))
                                       CannotConvert(arg->m_class, pk);
                                   converted[i] = &args[i]; // the method writes the new reference back
                               }
                               else if (arg && arg->m_class == pk)
                                   converted[i] = Unbox(arg); // the method writes into the boxed value
                               else
                               {
                                   ConvertOrDefault(arg, pk, slot);
                                   converted[i] = slot;
                               }
                           }
                           else if (IsReferenceClass(pk))
                           {
                               // References are never converted, only checked against the
                               // parameter's class. Null fits every reference parameter.
                               if (arg && !ObjectIsInstance(arg, pk))
                                   CannotConvert(arg->m_class, pk);
                               converted[i] = arg;
                           }
                           else
                           {
                               ConvertOrDefault(arg, pk, slot);
                               converted[i] = slot;
                           }
                       }
                       return InvokeCore(method, obj, converted);
                   });
}

// Runs at most one constructor, found by walking from the object's class towards the root. A null
// obj returns at once and leaves *exc untouched.
void ObjectRunConstructor(Object* obj, Object** exc)
{
    if (!obj)
        return;
    // A class without its own parameterless constructor runs the nearest base's, as an
    // implicit default constructor would.
    for (Class* k = obj->m_class; k; k = ClassGetParent(k))
    {
        // NoParents keeps each lookup to class k, so this loop alone decides the order and the
        // nearest class wins.
        Method* ctor =
            ClassGetMethodFromName(k, ".ctor", 0, MethodLookup::Instance | MethodLookup::NoParents);
        if (ctor)
        {
            RuntimeInvoke(ctor, obj, nullptr, exc);
            return;
        }
    }
    // No constructor was found, which counts as success. *exc is cleared as RuntimeInvoke would
    // have done.
    if (exc)
        *exc = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Arrays
// ---------------------------------------------------------------------------------------------

namespace
{
// The common path behind the array creation functions. clearElements set to false is only a
// permission: an array whose class is not pointerFree is still cleared, because the collector
// would take stale bytes for references.
ArrayBase* AllocateArray(Class* arrayClass, int32_t length, bool clearElements)
{
    if (!arrayClass || arrayClass->kind != ClassKind::Array)
        RaiseArgumentException("arrayClass", "Not an array class.");
    if (length < 0)
        RaiseOverflowException("Arithmetic operation resulted in an overflow.");
    Ready(arrayClass);
    const size_t elementSize = static_cast<size_t>(arrayClass->elementClass->valueSize);
    // The product is formed in size_t, as it can exceed the int32_t range: 500,000,000 elements of
    // 8 bytes take 4,000,000,000 bytes plus the header.
    const size_t bytes = kArrayHeaderSize + elementSize * static_cast<size_t>(length);
    // Only a block the collector never scans may keep stale bytes. Small cleared arrays (the empty
    // and few-element arrays code makes per call) come from the thread's small-block lists, as boxes do.
    ArrayBase* a;
    if (!clearElements && arrayClass->pointerFree)
        a = static_cast<ArrayBase*>(AllocRawUncleared(arrayClass, bytes, kArrayHeaderSize));
    else if (bytes <= kSmallBlockBytes)
        a = static_cast<ArrayBase*>(AllocBox(arrayClass, static_cast<int32_t>(bytes)));
    else
        a = static_cast<ArrayBase*>(AllocRaw(arrayClass, bytes, arrayClass->pointerFree));
    // The length is stored only after allocation, since none of the allocators is given it, just
    // the byte count.
    a->m_length = static_cast<uintptr_t>(length);
    return a;
}
} // namespace

ArrayBase* ArrayNewOfClass(Class* arrayClass, int32_t length)
{
    return AllocateArray(arrayClass, length, true);
}

ArrayBase* ArrayNew(Class* elementClass, int32_t length)
{
    if (!elementClass)
        RaiseArgumentNullException("elementClass");
    return ArrayNewOfClass(ArrayClassOf(elementClass), length);
}

// The elements may hold arbitrary bytes when the element type has no pointers, so the caller must
// write each one before reading it.
ArrayBase* ArrayNewUninitialized(Class* elementClass, int32_t length)
{
    if (!elementClass)
        RaiseArgumentNullException("elementClass");
    return AllocateArray(ArrayClassOf(elementClass), length, false);
}

// A null array reports length 0, so this can't be used to tell null from empty.
int32_t ArrayGetLength(const ArrayBase* array)
{
    return array ? array->Length() : 0;
}

Class* ArrayGetElementClass(const ArrayBase* array)
{
    return array ? array->m_class->elementClass : nullptr;
}

// Stores value after the checks a managed element store needs, in the order null array, index,
// element kind, value type. Nothing is written if one of them raises.
void ArraySetReferenceChecked(ArrayBase* array, int32_t index, Object* value)
{
    NullCheck(array);
    // The unsigned cast covers negative indexes with one comparison: -1 becomes 4294967295, above
    // the largest length an int32_t can give.
    if (static_cast<uint32_t>(index) >= array->m_length)
        RaiseIndexOutOfRangeException();
    Class* elem = array->m_class->elementClass;
    // Elements of a value-type array are stored inline, so writing a pointer there would corrupt
    // them.
    if (!IsReferenceClass(elem))
        RaiseArgumentException("array", "Not an array of references.");
    // The test uses the array's actual element class, not the type the caller knows it by. Null
    // may go into any reference array.
    if (value && !ObjectIsInstance(value, elem))
        RaiseManagedException("System", "ArrayTypeMismatchException",
                              "Attempted to access an element as a type incompatible with the array.");
    ArraySetPointer(array, index, value);
}

} // namespace rt
