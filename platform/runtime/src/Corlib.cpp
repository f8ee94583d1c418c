// Registration of the core library (mscorlib) and the bodies of its basic methods.
#include "Internal.h"

#include "platform/runtime/Coroutine.h"
#include "platform/runtime/Delegate.h"
#include "platform/runtime/List.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace rt
{

namespace
{
// Null until RegisterCorlib fills them while it registers Object and the core interfaces. The
// dispatching functions further down pass them on as the declared method to look up, so those
// functions depend on registration having run.
Method* s_objectToString = nullptr;
Method* s_objectEquals = nullptr;
Method* s_objectGetHashCode = nullptr;
Method* s_moveNext = nullptr;
Method* s_getCurrent = nullptr;
Method* s_reset = nullptr;
Method* s_dispose = nullptr;
Method* s_getEnumerator = nullptr;

// --- number text (invariant; the class library's formatting refines this) --------------------

std::string FloatText(double v, int digits)
{
    // Handled before formatting because printf with an upper-case G writes NAN and INF, not these
    // spellings.
    if (std::isnan(v))
        return "NaN";
    if (std::isinf(v))
        return v > 0 ? "Infinity" : "-Infinity";
    char buf[64];
    // G counts significant digits and drops trailing zeros. The float 0.1 widens to about
    // 0.10000000149, yet prints as 0.1 with 7 digits. A value whose exponent reaches the digit
    // count switches to scientific form: 10000000 with 7 digits gives 1E+07.
    std::snprintf(buf, sizeof buf, "%.*G", digits, v);
    return buf;
}

// Compares the class pointer itself, so only the listed core classes get text; an enum or a struct
// falls through to the empty string. The caller must pass a boxed value, as the object is read
// without a null test.
std::string BoxedText(Object* obj)
{
    Class* k = obj->m_class;
    const void* p = Unbox(obj);
    // Ample for the longest integer, a 64-bit value of 20 characters.
    char buf[64];
    const detail::CoreClasses& c = detail::g_core;
    if (k == c.boolean)
        return *static_cast<const bool*>(p) ? "True" : "False";
    if (k == c.int32)
        std::snprintf(buf, sizeof buf, "%d", *static_cast<const int32_t*>(p));
    else if (k == c.uint32)
        std::snprintf(buf, sizeof buf, "%u", *static_cast<const uint32_t*>(p));
    else if (k == c.int64)
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(*static_cast<const int64_t*>(p)));
    else if (k == c.uint64)
        std::snprintf(buf, sizeof buf, "%llu",
                      static_cast<unsigned long long>(*static_cast<const uint64_t*>(p)));
    else if (k == c.int16)
        std::snprintf(buf, sizeof buf, "%d", *static_cast<const int16_t*>(p));
    else if (k == c.uint16)
        std::snprintf(buf, sizeof buf, "%u", *static_cast<const uint16_t*>(p));
    else if (k == c.sbyte)
        std::snprintf(buf, sizeof buf, "%d", *static_cast<const int8_t*>(p));
    else if (k == c.byte)
        std::snprintf(buf, sizeof buf, "%u", *static_cast<const uint8_t*>(p));
    else if (k == c.single)
        return FloatText(*static_cast<const float*>(p), 7);
    else if (k == c.doubleClass)
        return FloatText(*static_cast<const double*>(p), 15);
    else if (k == c.charClass)
    {
        // A Char is one UTF-16 unit, so the conversion is given a length of 1.
        std::string s;
        detail::AppendUtf8(s, static_cast<const char16_t*>(p), 1);
        return s;
    }
    else if (k == c.intPtr || k == c.uintPtr)
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(*static_cast<const intptr_t*>(p)));
    else
        return std::string();
    return buf;
}

// Widens the stored value to 64 bits so that EnumText can compare a boxed instance with the
// storage of a literal field. Both sides go through this function with the same class, so equal
// bits give equal results.
int64_t EnumValue(Class* k, const void* p)
{
    switch (k->valueSize)
    {
    // Both branches promote to int before widening, which keeps the sign where there is one: the
    // byte 0xFF becomes -1 for an enum based on SByte and 255 otherwise.
    case 1:
        return ClassGetElementType(k) == detail::g_core.sbyte ? *static_cast<const int8_t*>(p)
                                                              : *static_cast<const uint8_t*>(p);
    case 2:
        return ClassGetElementType(k) == detail::g_core.int16 ? *static_cast<const int16_t*>(p)
                                                              : *static_cast<const uint16_t*>(p);
    case 4:
        return ClassGetElementType(k) == detail::g_core.uint32 ? *static_cast<const uint32_t*>(p)
                                                               : *static_cast<const int32_t*>(p);
    default:
        return *static_cast<const int64_t*>(p);
    }
}

std::string EnumText(Object* obj)
{
    Class* k = obj->m_class;
    const int64_t v = EnumValue(k, Unbox(obj));
    // Fields are tried in list order, so when two names share a value the first one wins. The
    // address test protects the read of a literal without storage. A value that no literal has is
    // written as a number: with names for 1 and 2 only, the combination 3 gives "3", not a list of
    // names.
    for (Field* f : k->fields)
        if ((f->flags & FieldAttr::Literal) && f->staticAddress && EnumValue(k, f->staticAddress) == v)
            return f->name;
    return std::to_string(v);
}

bool IsPrimitive(Class* k)
{
    // A range test, which relies on the type codes from Boolean to R8 being contiguous. ToString
    // tests IntPtr and UIntPtr separately.
    const int code = k->byval.code;
    return code >= static_cast<int>(TypeCode::Boolean) && code <= static_cast<int>(TypeCode::R8);
}

// Compares two unboxed values of the same class. For an enum the caller passes the underlying
// type, so that the class tests below see the real number type.
bool ValueEquals(Class* k, const void* a, const void* b)
{
    const detail::CoreClasses& c = detail::g_core;
    if (k == c.single)
    {
        float x = *static_cast<const float*>(a), y = *static_cast<const float*>(b);
        // Only NaN differs from itself, so the second half makes two NaN values equal. The first
        // half makes +0 and -0 equal although their bits differ; a byte comparison would get both
        // cases wrong.
        return x == y || (x != x && y != y);
    }
    if (k == c.doubleClass)
    {
        double x = *static_cast<const double*>(a), y = *static_cast<const double*>(b);
        return x == y || (x != x && y != y);
    }
    // Compares truth, not bits: any nonzero byte counts as true. Reading through uint8_t also
    // avoids loading a bool whose byte is neither 0 nor 1.
    if (k == c.boolean)
        return (*static_cast<const uint8_t*>(a) != 0) == (*static_cast<const uint8_t*>(b) != 0);
    // Everything else, structs included, is compared byte by byte over the full value size.
    return std::memcmp(a, b, static_cast<size_t>(k->valueSize)) == 0;
}

// Takes the same kind of class argument as ValueEquals, the underlying type for an enum.
// Floating-point classes are tested before the switch because they share their sizes with Int32
// and Int64 and need their zeros made alike first.
int32_t ValueHash(Class* k, const void* p)
{
    const detail::CoreClasses& c = detail::g_core;
    uint32_t bits32;
    uint64_t bits64;
    if (k == c.single)
    {
        float f = *static_cast<const float*>(p);
        if (f == 0.0f)
            f = 0.0f; // +0 and -0 hash alike, as they compare equal
        // Copying the bytes is the defined way to get at the bits of a float; reading it through
        // an integer pointer would break the aliasing rules.
        std::memcpy(&bits32, &f, 4);
        return static_cast<int32_t>(bits32);
    }
    if (k == c.doubleClass)
    {
        double d = *static_cast<const double*>(p);
        if (d == 0.0)
            d = 0.0;
        std::memcpy(&bits64, &d, 8);
        // Folds the high half into the low one. The low half alone would be useless for many
        // doubles: 1.0 is 0x3FF0000000000000, whose low 32 bits are zero, and the fold gives
        // 0x3FF00000.
        return static_cast<int32_t>(bits64 ^ (bits64 >> 32));
    }
    switch (k->valueSize)
    {
    case 1:
        return k == c.sbyte ? *static_cast<const int8_t*>(p) : *static_cast<const uint8_t*>(p);
    case 2:
        if (k == c.charClass)
        {
            // The unit is repeated in both halves: 'A', 0x0041, hashes to 0x00410041. The unsigned
            // type keeps the shift defined for units from 0x8000 up.
            const uint32_t ch = *static_cast<const char16_t*>(p);
            return static_cast<int32_t>(ch | (ch << 16));
        }
        // Signed and unsigned keep their own value: the bits 0xFFFF hash to -1 for Int16 and to
        // 65535 for the others.
        return k == c.int16 ? *static_cast<const int16_t*>(p) : *static_cast<const uint16_t*>(p);
    case 4:
        return *static_cast<const int32_t*>(p);
    case 8:
        // The same fold as for doubles, so a small non-negative Int64 hashes to itself, while -1
        // hashes to 0 since its two halves are equal and cancel out. Eight-byte structs come here
        // too.
        std::memcpy(&bits64, p, 8);
        return static_cast<int32_t>(bits64 ^ (bits64 >> 32));
    default:
    {
        // Values of any other size are mixed one byte at a time, xor first and then multiply, so
        // the position of a byte matters as well as its value. The arithmetic is unsigned because
        // it is meant to wrap. A value of size zero returns the starting constant.
        uint32_t h = 2166136261u;
        const unsigned char* b = static_cast<const unsigned char*>(p);
        for (int32_t i = 0; i < k->valueSize; ++i)
            h = (h ^ b[i]) * 16777619u;
        return static_cast<int32_t>(h);
    }
    }
}

// Drops the low four address bits, multiplies with wraparound and keeps the top half, where the
// product is mixed best. Null gives 0. The result holds only while the object keeps its address.
int32_t IdentityHash(const void* p)
{
    uint64_t v = reinterpret_cast<uintptr_t>(p) >> 4;
    v *= 0x9E3779B97F4A7C15ull;
    return static_cast<int32_t>(v >> 32);
}

// --- bodies of System.Object ----------------------------------------------------------------

struct ObjectImpl : Object
{
    // These bodies serve objects of every kind, so they branch on m_class, the object's actual
    // class. String registers no ToString, Equals(Object) or GetHashCode of its own and depends on
    // the string branches here, as boxed values and delegates depend on theirs.
    String* ToString()
    {
        Class* k = m_class;
        // The cast goes through Object because ObjectImpl and String are unrelated to each other,
        // and a direct static_cast between them would not compile.
        if (k == detail::g_core.string)
            return static_cast<String*>(static_cast<Object*>(this));
        // Must be caught here: BoxedText matches exact classes and would return an empty string
        // for an enum.
        if (k->kind == ClassKind::Enum)
            return StringNew(EnumText(this).c_str());
        if (IsPrimitive(k) || k == detail::g_core.intPtr || k == detail::g_core.uintPtr)
            return StringNew(BoxedText(this).c_str());
        // Structs and ordinary objects without an override give their full class name.
        return StringNew(ClassGetFullName(k).c_str());
    }
    // Identity and null are settled first, so the branches below always have two distinct objects.
    // Anything that is not a string, a value, an enum or a delegate is equal only to itself.
    bool Equals(Object* other)
    {
        if (other == this)
            return true;
        if (!other)
            return false;
        Class* k = m_class;
        if (k == detail::g_core.string)
            return other->m_class == k && StringEquals(static_cast<String*>(static_cast<Object*>(this)),
                                                       static_cast<String*>(other));
        // The classes must match exactly before the bytes are compared, so a boxed Int32 1 never
        // equals a boxed Int64 1, nor an enum with that value. The check also ensures that both
        // sides have the size ValueEquals will read.
        if (k->kind == ClassKind::Value || k->kind == ClassKind::Enum)
            return other->m_class == k && ValueEquals(k->kind == ClassKind::Enum ? ClassGetElementType(k) : k,
                                                      Unbox(this), Unbox(other));
        // The other object only has to be some delegate, not one of the same class; the rest is
        // left to DelegateEquals.
        if (k->isDelegate)
            return ObjectIsInstance(other, detail::g_core.delegate) &&
                   DelegateEquals(static_cast<Delegate*>(static_cast<Object*>(this)),
                                  static_cast<Delegate*>(other));
        return false;
    }
    // Branches on the same kinds as Equals. A kind that gains value equality there needs a
    // matching branch here, otherwise equal objects would be hashed by address and hash tables
    // would miss them.
    int32_t GetHashCode()
    {
        Class* k = m_class;
        if (k == detail::g_core.string)
            return StringHash(static_cast<String*>(static_cast<Object*>(this)));
        if (k->kind == ClassKind::Value || k->kind == ClassKind::Enum)
            return ValueHash(k->kind == ClassKind::Enum ? ClassGetElementType(k) : k, Unbox(this));
        if (k->isDelegate)
        {
            Delegate* d = static_cast<Delegate*>(static_cast<Object*>(this));
            // Built from the target and the method pointer, not from the delegate's address, so
            // two delegate objects made for the same target and method hash alike. A null target
            // adds nothing, as IdentityHash gives 0 for it.
            return IdentityHash(d->m_target) ^ IdentityHash(d->m_methodPtr);
        }
        return IdentityHash(this);
    }
    Object* GetType() { return ClassGetTypeObject(m_class); }
    Object* MemberwiseClone() { return ObjectClone(this); }
    static bool ReferenceEquals(Object* a, Object* b) { return a == b; }
    void Ctor() {}
};

// --- System.String basics -----------------------------------------------------------------

struct StringImpl : String
{
    int32_t get_Length() { return m_length; }
    char16_t get_Chars(int32_t index)
    {
        // One unsigned comparison covers both ends: -1 becomes 4294967295, which is not below any
        // length.
        if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(m_length))
            RaiseIndexOutOfRangeException();
        return Chars()[index];
    }
    bool EqualsString(String* other) { return StringEquals(this, other); }
    static bool StaticEquals(String* a, String* b) { return StringEquals(a, b); }
    static bool OpInequality(String* a, String* b) { return !StringEquals(a, b); }
    static bool IsNullOrEmpty(String* s) { return !s || s->m_length == 0; }
    // Allocates only when both sides have characters. Otherwise the other operand itself is
    // returned, not a copy, and two null operands give the empty string, so the result is never
    // null. ConcatObjects and Concat3 rely on this handling of null.
    static String* Concat(String* a, String* b)
    {
        const int32_t la = StringLength(a), lb = StringLength(b);
        if (la == 0)
            return b ? b : StringEmpty();
        if (lb == 0)
            return a;
        String* s = StringNewUninitialized(la + lb);
        // Lengths count UTF-16 units, hence the factor 2, and the cast makes the multiplication
        // run in size_t. For "ab" and "c" this copies 4 bytes, then 2 bytes starting at unit 2.
        std::memcpy(s->Chars(), a->Chars(), 2 * static_cast<size_t>(la));
        std::memcpy(s->Chars() + la, b->Chars(), 2 * static_cast<size_t>(lb));
        return s;
    }
    static String* Concat3(String* a, String* b, String* c) { return Concat(Concat(a, b), c); }
    static String* ConcatObjects(Object* a, Object* b)
    {
        // ObjectToString raises on null, so a null operand is passed on as a null string instead,
        // which Concat treats as empty.
        return Concat(a ? ObjectToString(a) : nullptr, b ? ObjectToString(b) : nullptr);
    }
};

// --- System.Exception -----------------------------------------------------------------------

struct ExceptionImpl : Exception
{
    void Ctor() {}
    void CtorMessage(String* message) { m_message = message; }
    void CtorInner(String* message, Exception* inner)
    {
        m_message = message;
        m_innerException = inner;
    }
    // Registered as get_Message; it ends in the same function as Exception::get_Message, so
    // lookups through the metadata and direct C++ calls read the message in one way.
    String* GetMessage() { return ExceptionGetMessage(this); }
    String* ToStringBody() { return StringNew(ExceptionToStringUtf8(this).c_str()); }
};

struct ArgumentExceptionImpl : ArgumentException
{
    void CtorParam(String* message, String* paramName)
    {
        m_message = message;
        m_paramName = paramName;
    }
};

// --- System.Type ------------------------------------------------------------------------------

struct TypeImpl : ReflectionType
{
    // m_impl is an untyped pointer to the described Class. The cast is unchecked, and every answer
    // below is taken from that Class, so a type object is useful only once the field is set.
    Class* K() { return static_cast<Class*>(m_impl); }
    String* get_Name() { return StringNew(K()->name.c_str()); }
    String* get_Namespace() { return StringNew(K()->nameSpace.c_str()); }
    String* get_FullName() { return StringNew(ClassGetFullName(K()).c_str()); }
    Object* get_BaseType() { return ClassGetTypeObject(ClassGetParent(K())); }
    bool get_IsValueType() { return ClassIsValueType(K()); }
    bool get_IsEnum() { return ClassIsEnum(K()); }
    bool get_IsInterface() { return ClassIsInterface(K()); }
    bool get_IsAbstract() { return ClassIsAbstract(K()); }
    bool get_IsArray() { return ClassIsArray(K()); }
    // Asks the question from the other side: whether the other type derives from this one. A null
    // argument answers false, while IsSubclassOf raises on it.
    bool IsAssignableFrom(Object* other)
    {
        return other && ClassIsSubclassOf(ClassFromTypeObject(other), K());
    }
    bool IsSubclassOf(Object* other)
    {
        Class* o = ClassFromTypeObject(NullCheck(other));
        // Strict: the class itself is ruled out first, so a type is not a subclass of itself.
        return o != K() && ClassHasParent(K(), o);
    }
    String* ToStringBody() { return get_FullName(); }
};

// --- System.AppDomain -----------------------------------------------------------------------

struct AppDomainImpl : AppDomain
{
    static Object* get_CurrentDomain() { return DomainGetObject(DomainGet()); }
    void add_UnhandledException(UnhandledExceptionEventHandler* handler)
    {
        // Reading the old handler, combining and storing must be one step; two threads adding at
        // once could otherwise both start from the same value, and one handler would be lost. The
        // removal below takes the same lock for the same reason. The mutex is recursive, so a
        // thread already holding it may enter.
        std::lock_guard<std::recursive_mutex> lock(detail::MetadataLock());
        m_unhandledException =
            Combine(static_cast<UnhandledExceptionEventHandler*>(m_unhandledException), handler);
    }
    void remove_UnhandledException(UnhandledExceptionEventHandler* handler)
    {
        std::lock_guard<std::recursive_mutex> lock(detail::MetadataLock());
        m_unhandledException =
            Remove(static_cast<UnhandledExceptionEventHandler*>(m_unhandledException), handler);
    }
    String* get_FriendlyName() { return m_friendlyName; }
};

struct UnhandledArgsImpl : UnhandledExceptionEventArgs
{
    void Ctor(Object* exception, bool isTerminating)
    {
        m_exception = exception;
        m_isTerminating = isTerminating;
    }
};

struct DelegateImpl : Delegate
{
    static Delegate* Combine(Delegate* a, Delegate* b) { return DelegateCombine(a, b); }
    static Delegate* Remove(Delegate* a, Delegate* b) { return DelegateRemove(a, b); }
    static Delegate* RemoveAll(Delegate* a, Delegate* b) { return DelegateRemoveAll(a, b); }
    // Accepts null on either side: two nulls are equal, one null is not, and DelegateEquals only
    // ever sees two real delegates.
    static bool OpEquality(Delegate* a, Delegate* b) { return a == b || (a && b && DelegateEquals(a, b)); }
    static bool OpInequality(Delegate* a, Delegate* b) { return !OpEquality(a, b); }
};

struct AttributeImpl : Attribute
{
    void Ctor() {}
};

// Set near the end of RegisterCorlib and handed out by ListDefinition; null before that.
Class* g_listDefinition = nullptr;

// Makes a further C++ type resolve to a class that is already registered. The release store
// publishes the finished class: a thread that reads the pointer with acquire also sees what was
// written to the class before.
template <class T> void Alias(Class* c)
{
    detail::g_classSlot<T>.ptr.store(c, std::memory_order_release);
}

// For exception classes in the core image that add no member of their own; those with an extra
// field, such as ArgumentException, use ClassBuilder directly.
template <class E, class P> void RegisterException(Image* img, const char* ns, const char* name)
{
    ClassBuilder<E, P>(img, ns, name, TypeAttr::Public | TypeAttr::Serializable);
}

// Fills in by hand the description of a built-in value type, which has no C++ struct with members
// to describe. self is the slot through which the matching C++ type finds its class, and may be
// null when there is no such type.
Class* RegisterPrimitive(Image* img, const char* name, TypeCode code, detail::ClassSlot* self, int32_t size)
{
    detail::ClassDesc d;
    d.image = img;
    d.nameSpace = "System";
    d.name = name;
    d.self = self;
    d.flags = TypeAttr::Public | TypeAttr::Sealed | TypeAttr::Serializable;
    d.kind = detail::DescKind::Value;
    d.cppSize = size;
    // The core number types are aligned to their own size; the fallback keeps the alignment at 1
    // or more.
    d.cppAlign = static_cast<uint32_t>(size > 0 ? size : 1);
    d.typeCode = static_cast<int>(code);
    d.parent = &detail::g_classSlot<ValueType>;
    return detail::CommitClass(d);
}
} // namespace

// The s_ pointers are private to this file, so these accessors are how other code reaches the core
// interface methods. They return null until RegisterCorlib has run.
Method* CoreMethodIEnumeratorMoveNext()
{
    return s_moveNext;
}
Method* CoreMethodIEnumeratorGetCurrent()
{
    return s_getCurrent;
}
Method* CoreMethodIEnumeratorReset()
{
    return s_reset;
}
Method* CoreMethodIDisposableDispose()
{
    return s_dispose;
}
Method* CoreMethodIEnumerableGetEnumerator()
{
    return s_getEnumerator;
}

ObsoleteAttribute* NewObsoleteAttribute(const char* message, bool error)
{
    // A missing message stays null and is not turned into an empty string, so a reader of the
    // attribute can tell the two apart.
    String* text = message != nullptr ? StringNew(message) : nullptr;
    auto* attribute = New<ObsoleteAttribute>();
    attribute->Ctor(text, error);
    return attribute;
}

namespace
{
// The entry of a core interface method for the receiver's class, from the dispatch lookup (which raises
// the null-reference and missing-method errors); kept on the class once both classes are set up, as the
// lookup's own table keeps its answers.
[[gnu::noinline]] void* LookUpCoreEntry(Object* self, Method* declared, CoreEntry which)
{
    // Taken before the lookup, so an entry is kept only if both classes were ready when it began.
    // The null tests come first because self->m_class is read here, ahead of the lookup that
    // raises for a null receiver. The acquire loads make the set-up data visible along with the
    // flag.
    const bool setUp = self != nullptr && declared != nullptr &&
                       self->m_class->ready.load(std::memory_order_acquire) &&
                       declared->klass->ready.load(std::memory_order_acquire);
    void* entry = detail::VirtualEntry(self, declared);
    // Relaxed order is enough: threads racing here looked up the same method for the same class,
    // and a reader that still sees null simply repeats the lookup.
    if (setUp)
        self->m_class->coreEntries[static_cast<int>(which)].store(entry, std::memory_order_relaxed);
    return entry;
}

// A call of a core interface method: the receiver's class's kept entry, else the lookup. Every enumerator
// step (a coroutine's among them) comes here, so a kept entry costs two loads and a test.
template <class Sig, class... P>
typename detail::AbstractSig<Sig>::Ret CoreDispatch(Object* receiver, Method* declared, CoreEntry which,
                                                    P&&... args)
{
    // `this` of the wrappers below may be null (a call through a null reference raises, as every
    // dispatch does): the compiler must not take it as set.
    Object* self = receiver;
    // Emits no instruction, but tells the compiler that self may have been changed. Without it the
    // compiler could assume that a `this` pointer is never null and drop the test below.
    asm("" : "+r"(self));
    void* entry = nullptr;
    if (self != nullptr) [[likely]]
        entry = self->m_class->coreEntries[static_cast<int>(which)].load(std::memory_order_relaxed);
    // Reached in two cases: the class has no kept entry yet, or the receiver is null. In the
    // second the lookup raises, so the call below never runs with a null entry.
    if (entry == nullptr) [[unlikely]]
        entry = LookUpCoreEntry(self, declared, which);
    using S = detail::AbstractSig<Sig>;
    // The entry is an untyped code pointer, called with the types derived from Sig. Nothing checks
    // that they fit, so each wrapper must give the signature under which the method was
    // registered.
    return detail::EntryCaller<typename S::Ret, typename S::Args>::Call(entry, self,
                                                                        std::forward<P>(args)...);
}
} // namespace

bool IEnumerator::MoveNext()
{
    // The method and the CoreEntry value must belong together. LookUpCoreEntry stores whatever the
    // method resolves to under that index, so two methods sharing one value would send later calls
    // to the wrong body.
    return CoreDispatch<bool()>(this, s_moveNext, CoreEntry::MoveNext);
}
Object* IEnumerator::get_Current()
{
    return CoreDispatch<Object*()>(this, s_getCurrent, CoreEntry::Current);
}
void IEnumerator::Reset()
{
    // Takes the general dispatch on each call; there is no kept entry for Reset, unlike the other
    // enumerator methods.
    Dispatch<void()>(this, s_reset);
}
void IDisposable::Dispose()
{
    CoreDispatch<void()>(this, s_dispose, CoreEntry::Dispose);
}
IEnumerator* IEnumerable::GetEnumerator()
{
    return CoreDispatch<IEnumerator*()>(this, s_getEnumerator, CoreEntry::GetEnumerator);
}

// Calls the shared body directly and does not go through dispatch, unlike ObjectToString below.
String* Exception::get_Message()
{
    return ExceptionGetMessage(this);
}
String* Exception::ToString()
{
    return StringNew(ExceptionToStringUtf8(this).c_str());
}

// Raises on null, whereas ObjectEquals and ObjectGetHashCode below accept it.
String* ObjectToString(Object* obj)
{
    NullCheck(obj);
    return Dispatch<String*()>(obj, s_objectToString);
}

bool ObjectEquals(Object* a, Object* b)
{
    // Null equals only null. With a null b and a real a the call still dispatches, so an override
    // of Equals has to cope with a null argument, as ObjectImpl::Equals does.
    if (!a)
        return b == nullptr;
    return Dispatch<bool(Object*)>(a, s_objectEquals, b);
}

int32_t ObjectGetHashCode(Object* obj)
{
    // Gives null a fixed hash, in step with ObjectEquals, which treats two nulls as equal.
    if (!obj)
        return 0;
    return CoreDispatch<int32_t()>(obj, s_objectGetHashCode, CoreEntry::HashCode);
}

namespace detail
{
Class* ListDefinition()
{
    return g_listDefinition;
}

// Builds the core classes and fills g_core, the s_ method pointers and g_listDefinition, which the
// functions above read. It starts with Object, ValueType and Enum, goes on to the built-in types,
// and registers bases ahead of the classes that derive from them. The metadata lock is held from
// start to end, so other threads that take it see either none or all of this; being recursive, it
// may be taken again by the calls made here.
void RegisterCorlib()
{
    std::lock_guard<std::recursive_mutex> lock(MetadataLock());
    Image* img = ImageGetOrCreate("mscorlib");
    constexpr uint32_t PS = TypeAttr::Public | TypeAttr::Serializable;
    // V and VO have the same value; the second name only marks an entry that overrides an
    // inherited method.
    constexpr uint32_t V = MethodAttr::Public | MethodAttr::Virtual;
    constexpr uint32_t VO = MethodAttr::Public | MethodAttr::Virtual; // overrides

    // Each out call stores the method registered just before it, so it has to stay directly behind
    // its method. If they were swapped, ObjectToString would dispatch on the wrong method.
    g_core.object = ClassBuilder<Object>(img, "System", "Object", PS)
                        .typeCode(TypeCode::Object)
                        .constructor<&ObjectImpl::Ctor>()
                        .TORVO_RT_METHOD(ObjectImpl, ToString, V)
                        .out(&s_objectToString)
                        .TORVO_RT_METHOD(ObjectImpl, Equals, V)
                        .out(&s_objectEquals)
                        .TORVO_RT_METHOD(ObjectImpl, GetHashCode, V)
                        .out(&s_objectGetHashCode)
                        .TORVO_RT_METHOD(ObjectImpl, GetType)
                        .TORVO_RT_METHOD(ObjectImpl, MemberwiseClone, MethodAttr::Family)
                        .TORVO_RT_METHOD(ObjectImpl, ReferenceEquals)
                        .Commit();
    g_core.valueType = ClassBuilder<ValueType>(img, "System", "ValueType", PS | TypeAttr::Abstract).Commit();
    g_core.enumClass = ClassBuilder<Enum, ValueType>(img, "System", "Enum", PS | TypeAttr::Abstract).Commit();

    {
        // Like the result of RegisterPrimitive but without the Serializable flag. The size is 0,
        // as no value of this type exists, and the alignment is 1.
        detail::ClassDesc d;
        d.image = img;
        d.nameSpace = "System";
        d.name = "Void";
        d.self = &g_classSlot<void>;
        d.flags = TypeAttr::Public | TypeAttr::Sealed;
        d.kind = DescKind::Value;
        d.cppSize = 0;
        d.cppAlign = 1;
        d.typeCode = static_cast<int>(TypeCode::Void);
        d.parent = &g_classSlot<ValueType>;
        g_core.voidClass = CommitClass(d);
    }
    // The size is written out next to the slot of its C++ type, and the two must agree: BoxedText
    // and ValueEquals read the value through a pointer to that type, while ValueHash and the byte
    // comparison go by the registered size.
    g_core.boolean = RegisterPrimitive(img, "Boolean", TypeCode::Boolean, &g_classSlot<bool>, 1);
    g_core.charClass = RegisterPrimitive(img, "Char", TypeCode::Char, &g_classSlot<char16_t>, 2);
    g_core.sbyte = RegisterPrimitive(img, "SByte", TypeCode::I1, &g_classSlot<int8_t>, 1);
    g_core.byte = RegisterPrimitive(img, "Byte", TypeCode::U1, &g_classSlot<uint8_t>, 1);
    g_core.int16 = RegisterPrimitive(img, "Int16", TypeCode::I2, &g_classSlot<int16_t>, 2);
    g_core.uint16 = RegisterPrimitive(img, "UInt16", TypeCode::U2, &g_classSlot<uint16_t>, 2);
    g_core.int32 = RegisterPrimitive(img, "Int32", TypeCode::I4, &g_classSlot<int32_t>, 4);
    g_core.uint32 = RegisterPrimitive(img, "UInt32", TypeCode::U4, &g_classSlot<uint32_t>, 4);
    g_core.int64 = RegisterPrimitive(img, "Int64", TypeCode::I8, &g_classSlot<int64_t>, 8);
    g_core.uint64 = RegisterPrimitive(img, "UInt64", TypeCode::U8, &g_classSlot<uint64_t>, 8);
    g_core.single = RegisterPrimitive(img, "Single", TypeCode::R4, &g_classSlot<float>, 4);
    g_core.doubleClass = RegisterPrimitive(img, "Double", TypeCode::R8, &g_classSlot<double>, 8);
    // The fixed size of 8 goes with 64-bit pointers. void* is the C++ type for IntPtr; UIntPtr has
    // no slot, so its class is reached through g_core or the image.
    g_core.intPtr = RegisterPrimitive(img, "IntPtr", TypeCode::I, &g_classSlot<void*>, 8);
    g_core.uintPtr = RegisterPrimitive(img, "UIntPtr", TypeCode::U, nullptr, 8);
    // int64_t is long on some platforms and long long on others, and C++ treats these as different
    // types even at equal size. The aliases let either spelling find the class. Where the types
    // coincide, the same class is just stored in the same slot again.
    Alias<long long>(g_core.int64);
    Alias<unsigned long long>(g_core.uint64);
    Alias<const void*>(g_core.intPtr);

    // Overloads share a registered name, two for Equals and three for Concat, while the C++
    // functions have different names so that each can be given to the method template without a
    // cast. op_Equality reuses the body of the static Equals.
    g_core.string = ClassBuilder<String>(img, "System", "String", PS | TypeAttr::Sealed)
                        .typeCode(TypeCode::String)
                        .skipLayoutCheck()
                        .field("m_stringLength", &String::m_length, FieldAttr::Private)
                        .TORVO_RT_FIELD(String, m_firstChar, FieldAttr::Private)
                        .TORVO_RT_METHOD(StringImpl, get_Length)
                        .TORVO_RT_METHOD(StringImpl, get_Chars)
                        .method<&StringImpl::EqualsString>("Equals")
                        .method<&StringImpl::StaticEquals>("Equals")
                        .method<&StringImpl::StaticEquals>("op_Equality")
                        .method<&StringImpl::OpInequality>("op_Inequality")
                        .TORVO_RT_METHOD(StringImpl, IsNullOrEmpty)
                        .TORVO_RT_METHOD(StringImpl, Concat)
                        .method<&StringImpl::Concat3>("Concat")
                        .method<&StringImpl::ConcatObjects>("Concat")
                        .Commit();
    g_core.array =
        ClassBuilder<ArrayBase>(img, "System", "Array", PS | TypeAttr::Abstract).skipLayoutCheck().Commit();

    // Interfaces.
    g_core.idisposable =
        ClassBuilder<IDisposable>(img, "System", "IDisposable", TypeAttr::Public | TypeAttr::Interface)
            .abstractMethod<void()>("Dispose", &s_dispose)
            .Commit();
    // The pointers written here are what the C++ wrappers dispatch on, so the signatures must
    // match theirs: bool() for MoveNext here and in CoreDispatch<bool()> above.
    g_core.ienumerator = ClassBuilder<IEnumerator>(img, "System.Collections", "IEnumerator",
                                                   TypeAttr::Public | TypeAttr::Interface)
                             .abstractMethod<bool()>("MoveNext", &s_moveNext)
                             .abstractMethod<Object*()>("get_Current", &s_getCurrent)
                             .abstractMethod<void()>("Reset", &s_reset)
                             .Commit();
    ClassBuilder<IEnumerable>(img, "System.Collections", "IEnumerable",
                              TypeAttr::Public | TypeAttr::Interface)
        .abstractMethod<IEnumerator*()>("GetEnumerator", &s_getEnumerator);

    // Reflection.
    g_core.type = ClassBuilder<ReflectionType>(img, "System", "Type", PS | TypeAttr::Abstract)
                      .field("_impl", &ReflectionType::m_impl, FieldAttr::Family)
                      .TORVO_RT_METHOD(TypeImpl, get_Name)
                      .TORVO_RT_METHOD(TypeImpl, get_Namespace)
                      .TORVO_RT_METHOD(TypeImpl, get_FullName)
                      .TORVO_RT_METHOD(TypeImpl, get_BaseType)
                      .TORVO_RT_METHOD(TypeImpl, get_IsValueType)
                      .TORVO_RT_METHOD(TypeImpl, get_IsEnum)
                      .TORVO_RT_METHOD(TypeImpl, get_IsInterface)
                      .TORVO_RT_METHOD(TypeImpl, get_IsAbstract)
                      .TORVO_RT_METHOD(TypeImpl, get_IsArray)
                      .TORVO_RT_METHOD(TypeImpl, IsAssignableFrom, V)
                      .TORVO_RT_METHOD(TypeImpl, IsSubclassOf, V)
                      .method<&TypeImpl::ToStringBody>("ToString", VO)
                      .Commit();
    // Adds no member: the methods registered on Type with the TypeImpl bodies are inherited.
    // Unlike Type it is not public.
    g_core.runtimeType = ClassBuilder<RuntimeTypeObject, ReflectionType>(
                             img, "System", "RuntimeType", TypeAttr::Sealed | TypeAttr::Serializable)
                             .Commit();

    // Attributes.
    g_core.attribute = ClassBuilder<Attribute>(img, "System", "Attribute", PS | TypeAttr::Abstract)
                           .constructor<&AttributeImpl::Ctor>(MethodAttr::Family)
                           .Commit();
    ClassBuilder<SerializableAttribute, Attribute>(img, "System", "SerializableAttribute",
                                                   PS | TypeAttr::Sealed);
    ClassBuilder<NonSerializedAttribute, Attribute>(img, "System", "NonSerializedAttribute",
                                                    PS | TypeAttr::Sealed);
    // Ctor has three overloads here, so each one needs the cast to pick a single function; a bare
    // &ObsoleteAttribute::Ctor would be ambiguous as a template argument.
    ClassBuilder<ObsoleteAttribute, Attribute>(img, "System", "ObsoleteAttribute", PS | TypeAttr::Sealed)
        .field("_message", &ObsoleteAttribute::m_message, FieldAttr::Private)
        .field("_error", &ObsoleteAttribute::m_error, FieldAttr::Private)
        .constructor<static_cast<void (ObsoleteAttribute::*)()>(&ObsoleteAttribute::Ctor)>()
        .constructor<static_cast<void (ObsoleteAttribute::*)(String*)>(&ObsoleteAttribute::Ctor)>()
        .constructor<static_cast<void (ObsoleteAttribute::*)(String*, bool)>(&ObsoleteAttribute::Ctor)>()
        .TORVO_RT_METHOD(ObsoleteAttribute, get_Message)
        .TORVO_RT_METHOD(ObsoleteAttribute, get_IsError);
    ClassBuilder<FlagsAttribute, Attribute>(img, "System", "FlagsAttribute", PS);

    // Exceptions.
    g_core.exception = ClassBuilder<Exception>(img, "System", "Exception", PS)
                           .field("_message", &Exception::m_message, FieldAttr::Family)
                           .field("_innerException", &Exception::m_innerException, FieldAttr::Private)
                           .field("_stackTraceString", &Exception::m_stackTrace, FieldAttr::Private)
                           .field("_source", &Exception::m_source, FieldAttr::Private)
                           .field("_data", &Exception::m_data, FieldAttr::Private)
                           .field("_HResult", &Exception::m_hresult, FieldAttr::Private)
                           .constructor<&ExceptionImpl::Ctor>()
                           .constructor<&ExceptionImpl::CtorMessage>()
                           .constructor<&ExceptionImpl::CtorInner>()
                           .method<&ExceptionImpl::GetMessage>("get_Message", V)
                           .TORVO_RT_METHOD(Exception, get_InnerException)
                           .TORVO_RT_METHOD(Exception, get_StackTrace, V)
                           .TORVO_RT_METHOD(Exception, get_Source, V)
                           .method<&ExceptionImpl::ToStringBody>("ToString", VO)
                           .Commit();
    // From here on each base comes before its derived classes, for example SystemException,
    // ArithmeticException and then OverflowException. A new class belongs below its base.
    RegisterException<SystemException, Exception>(img, "System", "SystemException");
    ClassBuilder<ArgumentException, SystemException>(img, "System", "ArgumentException", PS)
        .field("_paramName", &ArgumentException::m_paramName, FieldAttr::Private)
        .constructor<&ArgumentExceptionImpl::CtorParam>()
        .TORVO_RT_METHOD(ArgumentException, get_ParamName, V);
    RegisterException<ArgumentNullException, ArgumentException>(img, "System", "ArgumentNullException");
    ClassBuilder<ArgumentOutOfRangeException, ArgumentException>(img, "System", "ArgumentOutOfRangeException",
                                                                 PS)
        .field("_actualValue", &ArgumentOutOfRangeException::m_actualValue, FieldAttr::Private);
    RegisterException<ArithmeticException, SystemException>(img, "System", "ArithmeticException");
    RegisterException<OverflowException, ArithmeticException>(img, "System", "OverflowException");
    RegisterException<DivideByZeroException, ArithmeticException>(img, "System", "DivideByZeroException");
    RegisterException<NullReferenceException, SystemException>(img, "System", "NullReferenceException");
    RegisterException<IndexOutOfRangeException, SystemException>(img, "System", "IndexOutOfRangeException");
    RegisterException<InvalidOperationException, SystemException>(img, "System", "InvalidOperationException");
    ClassBuilder<ObjectDisposedException, InvalidOperationException>(img, "System", "ObjectDisposedException",
                                                                     PS)
        .field("_objectName", &ObjectDisposedException::m_objectName, FieldAttr::Private);
    RegisterException<InvalidCastException, SystemException>(img, "System", "InvalidCastException");
    RegisterException<NotSupportedException, SystemException>(img, "System", "NotSupportedException");
    RegisterException<NotImplementedException, SystemException>(img, "System", "NotImplementedException");
    RegisterException<FormatException, SystemException>(img, "System", "FormatException");
    RegisterException<KeyNotFoundException, SystemException>(img, "System.Collections.Generic",
                                                             "KeyNotFoundException");
    RegisterException<MemberAccessException, SystemException>(img, "System", "MemberAccessException");
    RegisterException<MissingMemberException, MemberAccessException>(img, "System", "MissingMemberException");
    RegisterException<MissingMethodException, MissingMemberException>(img, "System",
                                                                      "MissingMethodException");
    RegisterException<MarshalDirectiveException, SystemException>(img, "System.Runtime.InteropServices",
                                                                  "MarshalDirectiveException");
    RegisterException<SecurityException, SystemException>(img, "System.Security", "SecurityException");
    RegisterException<OutOfMemoryException, SystemException>(img, "System", "OutOfMemoryException");
    RegisterException<ArrayTypeMismatchException, SystemException>(img, "System",
                                                                   "ArrayTypeMismatchException");
    // This class and the next derive from Exception directly, so code that catches SystemException
    // does not catch them.
    RegisterException<TargetInvocationException, Exception>(img, "System.Reflection",
                                                            "TargetInvocationException");
    RegisterException<TargetParameterCountException, Exception>(img, "System.Reflection",
                                                                "TargetParameterCountException");

    // Delegates and events.
    g_core.delegate = ClassBuilder<Delegate>(img, "System", "Delegate", PS | TypeAttr::Abstract)
                          .delegateClass()
                          .field("_target", &Delegate::m_target, FieldAttr::Private)
                          .field("_methodPtr", &Delegate::m_methodPtr, FieldAttr::Private)
                          .field("_methodBase", &Delegate::m_method, FieldAttr::Private)
                          .TORVO_RT_METHOD(Delegate, get_Target)
                          .TORVO_RT_METHOD(DelegateImpl, Combine)
                          .TORVO_RT_METHOD(DelegateImpl, Remove)
                          .TORVO_RT_METHOD(DelegateImpl, RemoveAll)
                          .method<&DelegateImpl::OpEquality>("op_Equality")
                          .method<&DelegateImpl::OpInequality>("op_Inequality")
                          .Commit();
    g_core.multicastDelegate =
        ClassBuilder<MulticastDelegate, Delegate>(img, "System", "MulticastDelegate", PS | TypeAttr::Abstract)
            .field("_invocationList", &MulticastDelegate::m_invocationList, FieldAttr::Private)
            .Commit();
    // The add and remove methods bear the name of the event and of the field behind it, as for an
    // event in C#. Their bodies change that field under the metadata lock.
    g_core.appDomain =
        ClassBuilder<AppDomain>(img, "System", "AppDomain", TypeAttr::Public | TypeAttr::Sealed)
            .field("UnhandledException", &AppDomain::m_unhandledException, FieldAttr::Private)
            .field("_friendlyName", &AppDomain::m_friendlyName, FieldAttr::Private)
            .TORVO_RT_METHOD(AppDomainImpl, get_CurrentDomain)
            .TORVO_RT_METHOD(AppDomainImpl, add_UnhandledException)
            .TORVO_RT_METHOD(AppDomainImpl, remove_UnhandledException)
            .TORVO_RT_METHOD(AppDomainImpl, get_FriendlyName)
            .Commit();
    ClassBuilder<EventArgs>(img, "System", "EventArgs", PS);
    g_core.unhandledArgs =
        ClassBuilder<UnhandledExceptionEventArgs, EventArgs>(img, "System", "UnhandledExceptionEventArgs", PS)
            .field("_exception", &UnhandledExceptionEventArgs::m_exception, FieldAttr::Private)
            .field("_isTerminating", &UnhandledExceptionEventArgs::m_isTerminating, FieldAttr::Private)
            .constructor<&UnhandledArgsImpl::Ctor>()
            .TORVO_RT_METHOD(UnhandledExceptionEventArgs, get_ExceptionObject)
            .TORVO_RT_METHOD(UnhandledExceptionEventArgs, get_IsTerminating)
            .Commit();
    g_core.unhandledHandler =
        RegisterDelegate<UnhandledExceptionEventHandler>(img, "System", "UnhandledExceptionEventHandler");

    // Coroutine iterators.
    g_core.coroutineIterator =
        ClassBuilder<CoroutineIterator>(img, "System.Runtime.CompilerServices", "CoroutineIterator",
                                        TypeAttr::Public | TypeAttr::Sealed)
            .coroutineIterator()
            .implements<IEnumerator>()
            .implements<IDisposable>()
            .field("current", &CoroutineIterator::m_current, FieldAttr::Private)
            .field("frame", &CoroutineIterator::m_frame, FieldAttr::Private)
            .field("state", &CoroutineIterator::m_state, FieldAttr::Private)
            .TORVO_RT_METHOD(CoroutineIterator, MoveNext, V | MethodAttr::Final)
            .TORVO_RT_METHOD(CoroutineIterator, get_Current, V | MethodAttr::Final)
            .TORVO_RT_METHOD(CoroutineIterator, Reset, V | MethodAttr::Final)
            .TORVO_RT_METHOD(CoroutineIterator, Dispose, V | MethodAttr::Final)
            .Commit();

    // Generic collections.
    g_listDefinition = RegisterGenericDefinition(img, "System.Collections.Generic", "List`1", 1, PS,
                                                 &g_classSlot<Object>, nullptr);
    // The same pointer as the file's own g_listDefinition, for code that reads the core table
    // instead of calling ListDefinition.
    g_core.listDefinition = g_listDefinition;

    // The engine assembly's own exception, in the first script assembly.
    Image* engine = ImageGetOrCreate("TorvoEngine.dll");
    ClassBuilder<TorvoException, Exception>(engine, "TorvoEngine", "TorvoException", PS);

    // Runs after all classes of both images are registered, so set-up can follow references
    // between them in either direction. The core image goes first because TorvoException in the
    // engine image derives from its Exception class.
    ImageSetupAll(img);
    ImageSetupAll(engine);
}
} // namespace detail

// Explicit instantiation compiles every member of List for these element types in this file,
// including members that nothing here calls, so an error in a rarely used member shows up at build
// time.
template struct List<String*>;
template struct List<Object*>;
template struct List<int32_t>;
template struct List<float>;
template struct List<bool>;

} // namespace rt
