// Registration of script classes: one compact description per class (namespace, name,
// parent, flags, fields, methods, interfaces, attributes), checked at start-up against the C++
// declaration. Include it where classes are registered and where typed dispatch is used.
//
//   rt::ClassBuilder<Player, TorvoEngine::MonoBehaviour>(image, "Game", "Player", rt::TypeAttr::Serializable)
//       .field("health", &Player::health)
//       .field("m_secret", &Player::m_secret, rt::FieldAttr::Private, {rt::Attr<SerializeField>()})
//       .method<&Player::Update>("Update")
//       .method<&Player::TakeDamage>("TakeDamage");
//
// The description is committed when the builder goes out of scope.
#pragma once

#include "platform/runtime/Runtime.h"

#include <bit>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace rt
{

namespace detail
{
using TypeFn = const Type* (*)();
using Invoker = void (*)(const Method* method, void* self, void** args, void* ret);
using FinalizerFn = void (*)(Object*);
using StaticCtorFn = void (*)();

struct AttributeDesc
{
    ClassSlot* klass = nullptr;
    Object* (*create)() = nullptr; // makes the attribute object; null: a plain instance
};

struct FieldDesc
{
    const char* name = nullptr;
    uint32_t flags = 0;
    TypeFn type = nullptr;
    int32_t offset = 0;
    void* staticAddress = nullptr;
    std::vector<AttributeDesc> attributes;
    std::vector<uint8_t> literal;
};

struct MethodDesc
{
    const char* name = nullptr;
    uint32_t flags = 0;
    TypeFn returnType = nullptr;
    const TypeFn* params = nullptr;
    int paramCount = 0;
    Invoker invoker = nullptr;
    void* nativeFn = nullptr;
    void* delegateFn = nullptr;
    std::atomic<Method*>* slot = nullptr; // MethodOf<MP> slot
    Method** out = nullptr;               // caller's variable that receives the method
    std::vector<AttributeDesc> attributes;
    std::vector<const char*> paramNames;
    bool genericDefinition = false;
};

enum class DescKind : uint8_t
{
    Reference,
    Value,
    Enum,
    Interface,
};

struct ClassDesc
{
    Image* image = nullptr;
    const char* nameSpace = "";
    const char* name = "";
    ClassSlot* self = nullptr;
    ClassSlot* parent = nullptr;
    ClassSlot* declaring = nullptr;
    uint32_t flags = 0;
    DescKind kind = DescKind::Reference;
    int32_t cppSize = 0;
    uint32_t cppAlign = 0;
    int typeCode = 0; // 0: derived from the kind
    bool isDelegate = false;
    bool isCoroutineIterator = false;
    bool skipLayoutCheck = false;
    int cppFieldCount = -1; // members of the C++ aggregate (its base counts as one), -1: unknown
    std::vector<FieldDesc> fields;
    std::vector<MethodDesc> methods;
    std::vector<ClassSlot*> interfaces;
    std::vector<AttributeDesc> attributes;
    FinalizerFn finalizer = nullptr;
    StaticCtorFn staticCtor = nullptr;
    TypeFn enumUnderlying = nullptr;
    Class* genericDefinition = nullptr;
    std::vector<TypeFn> genericArgs;
    int genericParamCount = 0;

    ~ClassDesc(); // out of line: every registration would otherwise expand the vectors' destructors
};

Class* CommitClass(ClassDesc& desc);
// The builder's steps that do not depend on the class being registered. Out of line, a registration
// instantiates one call for each field and method instead of the descriptions' vector code for each:
// that code was most of the compile time of a translation unit that registers classes.
void AddField(ClassDesc& desc, const char* name, uint32_t flags, TypeFn type, int32_t offset,
              void* staticAddress, std::initializer_list<AttributeDesc> attrs, const void* literal = nullptr,
              size_t literalSize = 0);
void AddMethod(ClassDesc& desc, const char* name, uint32_t flags, TypeFn returnType, const TypeFn* params,
               int paramCount, Invoker invoker, void* nativeFn, void* delegateFn, std::atomic<Method*>* slot,
               std::initializer_list<AttributeDesc> attrs);
void AddAbstractMethod(ClassDesc& desc, const char* name, uint32_t flags, TypeFn returnType,
                       const TypeFn* params, int paramCount, Method** out);
void AddGenericMethodDefinition(ClassDesc& desc, const char* name, int paramCount, uint32_t flags);
void SetParamNames(ClassDesc& desc, std::initializer_list<const char*> names);
void SetMethodOut(ClassDesc& desc, Method** out);
void AddInterface(ClassDesc& desc, ClassSlot* slot);
void AddAttribute(ClassDesc& desc, AttributeDesc a);
void SetGenericArguments(ClassDesc& desc, std::initializer_list<TypeFn> args);
Class* RegisterGenericDefinition(Image* image, const char* nameSpace, const char* name, int paramCount,
                                 uint32_t flags, ClassSlot* parent, ClassSlot* self);
void* VirtualEntry(Object* self, Method* declared); // native entry of the override
[[noreturn]] void MethodNotRegistered(const char* cppName);

// --- C++ type to runtime type ---------------------------------------------------------------

template <class T> Object* ToObject(const T& v)
{
    if constexpr (std::is_pointer_v<T>)
        return const_cast<Object*>(static_cast<const Object*>(v));
    else
    {
        static_assert(sizeof(T) == sizeof(void*) && std::is_trivially_copyable_v<T>);
        return std::bit_cast<Object*>(v);
    }
}
template <class T> T FromObject(Object* o)
{
    if constexpr (std::is_pointer_v<T>)
        return static_cast<T>(o);
    else
        return std::bit_cast<T>(o);
}

template <class T> const Type* TypeOf();

template <class T> const Type* TypeOfImpl()
{
    using D = std::remove_cv_t<T>;
    if constexpr (std::is_void_v<D>)
        return ClassGetType(ClassOf<void>());
    else if constexpr (RefTraits<D>::value)
        return ClassGetType(ClassOf<typename RefTraits<D>::Pointee>());
    else if constexpr (std::is_same_v<D, void*> || std::is_same_v<D, const void*>)
        return ClassGetType(ClassOf<void*>());
    else if constexpr (std::is_pointer_v<D>)
    {
        using P = std::remove_cv_t<std::remove_pointer_t<D>>;
        if constexpr (RefTraits<P>::value)
            return ClassGetByRefType(ClassOf<typename RefTraits<P>::Pointee>());
        else
            return ClassGetByRefType(ClassOf<P>());
    }
    else
        return ClassGetType(ClassOf<D>());
}

// The runtime type of a C++ parameter, field or return type: references to managed objects
// (X*, Ref<X>), numbers, bool, char16_t, void* (IntPtr), registered structs and enums, and
// by-reference forms (V*, V&; a const V& is by value).
template <class T> const Type* TypeOf()
{
    if constexpr (std::is_lvalue_reference_v<T>)
    {
        using V = std::remove_reference_t<T>;
        if constexpr (std::is_const_v<V>)
            return TypeOfImpl<std::remove_cv_t<V>>();
        else
            return TypeOfImpl<V*>();
    }
    else
        return TypeOfImpl<T>();
}

template <class... A> struct TypeList
{
};
template <class... A> inline constexpr TypeFn kParamTypes[sizeof...(A) + 1] = {&TypeOf<A>..., nullptr};

// --- argument passing through void* arrays ---------------------------------------------------

template <class A> decltype(auto) ArgFrom(void* p)
{
    using D = std::remove_cvref_t<A>;
    if constexpr (std::is_lvalue_reference_v<A>)
        return *static_cast<std::remove_reference_t<A>*>(p);
    else if constexpr (RefTraits<D>::value)
        return FromObject<D>(static_cast<Object*>(p));
    else if constexpr (std::is_same_v<D, void*> || std::is_same_v<D, const void*>)
        return D(*static_cast<void**>(p));
    else if constexpr (std::is_pointer_v<D>)
        return static_cast<D>(p);
    else
        return D(*static_cast<D*>(p));
}

template <class R, class V> void RetTo(void* ret, V&& value)
{
    using D = std::remove_cvref_t<R>;
    if constexpr (RefTraits<D>::value)
        *static_cast<Object**>(ret) = ToObject<D>(value);
    else
    {
        static_assert(!std::is_pointer_v<D> || std::is_same_v<D, void*>,
                      "script methods return references to managed objects, values or void*");
        static_assert(std::is_trivially_copyable_v<D>);
        D tmp = static_cast<D>(value);
        std::memcpy(ret, &tmp, sizeof(D));
    }
}

template <size_t I, class... A> struct TypeAt;
template <class H, class... A> struct TypeAt<0, H, A...>
{
    using type = H;
};
template <size_t I, class H, class... A> struct TypeAt<I, H, A...>
{
    using type = typename TypeAt<I - 1, A...>::type;
};

template <class F> struct FnTraits;
template <class C, class R, class... A> struct FnTraits<R (C::*)(A...)>
{
    using Class = C;
    using Ret = R;
    using Args = TypeList<A...>;
    static constexpr bool isMember = true;
    static constexpr size_t arity = sizeof...(A);
};
template <class C, class R, class... A> struct FnTraits<R (C::*)(A...) const> : FnTraits<R (C::*)(A...)>
{
};
template <class C, class R, class... A> struct FnTraits<R (C::*)(A...) noexcept> : FnTraits<R (C::*)(A...)>
{
};
template <class R, class... A> struct FnTraits<R (*)(A...)>
{
    using Class = void;
    using Ret = R;
    using Args = TypeList<A...>;
    static constexpr bool isMember = false;
    static constexpr size_t arity = sizeof...(A);
};
template <class R, class... A> struct FnTraits<R (*)(A...) noexcept> : FnTraits<R (*)(A...)>
{
};
template <class R, class... A> struct FnTraits<R(A...)> : FnTraits<R (*)(A...)>
{
};

template <class C> C* SelfOf(void* self)
{
    if (!self) [[unlikely]]
        RaiseNullReferenceException();
    if constexpr (ManagedClassType<C>)
        return static_cast<C*>(static_cast<Object*>(self));
    else
        return reinterpret_cast<C*>(reinterpret_cast<uintptr_t>(self) + kObjectHeaderSize);
}

template <auto MP, class R, class... A> struct Thunks;
template <auto MP, class R, class... A> struct Thunks<MP, R, TypeList<A...>>
{
    using Tr = FnTraits<decltype(MP)>;
    using C = typename Tr::Class;

    static void Invoke(const Method*, void* self, void** args, void* ret)
    {
        Call(self, args, ret, std::index_sequence_for<A...>());
    }
    template <size_t... I> static void Call(void* self, void** args, void* ret, std::index_sequence<I...>)
    {
        (void)args;
        (void)ret;
        if constexpr (Tr::isMember)
        {
            C* target = SelfOf<C>(self);
            if constexpr (std::is_void_v<R>)
                (target->*MP)(ArgFrom<A>(args[I])...);
            else
                RetTo<R>(ret, (target->*MP)(ArgFrom<A>(args[I])...));
        }
        else
        {
            (void)self;
            if constexpr (std::is_void_v<R>)
                MP(ArgFrom<A>(args[I])...);
            else
                RetTo<R>(ret, MP(ArgFrom<A>(args[I])...));
        }
    }
    // Native entry with the object as first parameter (value types: the value's address less 16).
    static R Native(void* self, A... a) { return (SelfOf<C>(self)->*MP)(static_cast<A>(a)...); }
    // Delegate entry: target first, for instance and static methods alike.
    static R Delegate(Object* target, A... a)
    {
        if constexpr (Tr::isMember)
            return (SelfOf<C>(target)->*MP)(static_cast<A>(a)...);
        else
        {
            (void)target;
            return MP(static_cast<A>(a)...);
        }
    }
};

template <auto MP> inline constinit std::atomic<Method*> g_methodSlot{nullptr};

template <class Sig> struct AbstractSig;
template <class R, class... A> struct AbstractSig<R(A...)>
{
    using Ret = R;
    using Args = TypeList<A...>;
};

// Counts the members of an aggregate by trying brace initializers of growing length.
struct AnyInit
{
    template <class U> operator U() const noexcept;
};
template <class T, size_t... I>
concept BraceInitializable = requires
{
    T{((void)I, AnyInit{})...};
};
template <class T, size_t N> constexpr int AggregateCount()
{
    if constexpr (N > 64)
        return -1;
    else if constexpr ([]<size_t... I>(std::index_sequence<I...>) {
                           return BraceInitializable<T, I...>;
                       }(std::make_index_sequence<N + 1>()))
        return AggregateCount<T, N + 1>();
    else
        return static_cast<int>(N);
}
template <class T> constexpr int CppFieldCount()
{
    if constexpr (std::is_aggregate_v<T>)
        return AggregateCount<T, 0>();
    else
        return -1;
}

template <class T, class = void> struct DefaultParent
{
    using type = Object;
};
template <class T> struct DefaultParent<T, std::void_t<typename T::RtBase>>
{
    using type = typename T::RtBase;
};
} // namespace detail

// The method registered for a member or static function (null until registered).
template <auto MP> Method* MethodOf()
{
    return detail::g_methodSlot<MP>.load(std::memory_order_acquire);
}

// A custom attribute on a class, field or method; `create` may build the attribute object
// with its arguments (a plain instance of the class otherwise).
template <class A> detail::AttributeDesc Attr(Object* (*create)() = nullptr)
{
    return detail::AttributeDesc{&detail::g_classSlot<A>, create};
}
detail::AttributeDesc AttrByName(detail::ClassSlot* slot);

// Calls the override of a virtual method, registered with `.method<MP>(name, MethodAttr::Virtual)`,
// that the object's class uses: `float Shape::Area() { return rt::Virtual<&Shape::AreaBody>(this); }`.
namespace detail
{
template <class R, class L> struct EntryCaller;
template <class R, class... A> struct EntryCaller<R, TypeList<A...>>
{
    template <class... P> static R Call(void* entry, Object* self, P&&... args)
    {
        using Fn = R (*)(void*, A...);
        return reinterpret_cast<Fn>(entry)(self, std::forward<P>(args)...);
    }
};
} // namespace detail

template <auto MP, class... P> typename detail::FnTraits<decltype(MP)>::Ret Virtual(Object* self, P&&... args)
{
    using Tr = detail::FnTraits<decltype(MP)>;
    Method* declared = MethodOf<MP>();
    if (!declared) [[unlikely]]
        detail::MethodNotRegistered(__PRETTY_FUNCTION__);
    return detail::EntryCaller<typename Tr::Ret, typename Tr::Args>::Call(
        detail::VirtualEntry(self, declared), self, std::forward<P>(args)...);
}

// Calls the implementation of an interface or virtual method given by its Method record, for
// the signature Sig: `rt::Dispatch<bool()>(iterator, moveNext)`.
template <class Sig, class... P>
typename detail::AbstractSig<Sig>::Ret Dispatch(Object* self, Method* declared, P&&... args)
{
    using S = detail::AbstractSig<Sig>;
    return detail::EntryCaller<typename S::Ret, typename S::Args>::Call(detail::VirtualEntry(self, declared),
                                                                        self, std::forward<P>(args)...);
}

// Allocates a T and runs its C++ constructor body `Ctor(args...)` when it has one.
template <class T, class... A> T* NewObject(A&&... args)
{
    T* obj = New<T>();
    if constexpr (requires { obj->Ctor(std::forward<A>(args)...); })
        obj->Ctor(std::forward<A>(args)...);
    else
        static_assert(sizeof...(A) == 0, "the class has no Ctor taking these arguments");
    return obj;
}

struct GenericInstanceTag
{
};

template <class T, class Parent = typename detail::DefaultParent<T>::type> class ClassBuilder
{
    static_assert(std::is_trivially_default_constructible_v<T>,
                  "script classes are created with zeroed fields: no default member initializers or C++ "
                  "constructors (put initial values into Ctor())");
    static_assert(std::is_trivially_destructible_v<T>,
                  "script classes hold only managed-typed fields (no std:: containers or strings)");

public:
    ClassBuilder(Image* image, const char* nameSpace, const char* name, uint32_t flags = TypeAttr::Public)
    {
        Init(flags);
        m_desc.image = image;
        m_desc.nameSpace = nameSpace;
        m_desc.name = name;
    }
    // An instance of a generic definition (used by RtInstantiate of generic classes).
    ClassBuilder(GenericInstanceTag, Class* definition)
    {
        Init(ClassGetFlags(definition));
        m_desc.genericDefinition = definition;
        m_desc.image = ClassGetImage(definition);
        m_desc.nameSpace = ClassGetNamespace(definition);
        m_desc.name = ClassGetName(definition);
    }
    ClassBuilder(const ClassBuilder&) = delete;
    ClassBuilder& operator=(const ClassBuilder&) = delete;
    ~ClassBuilder()
    {
        if (!m_committed)
            Commit();
    }

    Class* Commit()
    {
        m_committed = true;
        return detail::CommitClass(m_desc);
    }

    template <class M, class C>
    ClassBuilder& field(const char* name, M C::*member, uint32_t flags = FieldAttr::Public,
                        std::initializer_list<detail::AttributeDesc> attrs = {})
    {
        static_assert(std::is_base_of_v<C, T> || std::is_same_v<C, T>);
        detail::AddField(m_desc, name, flags & ~FieldAttr::Static, &detail::TypeOf<M>,
                         OffsetOf(member) +
                             (m_desc.kind == detail::DescKind::Reference ? 0 : kObjectHeaderSize),
                         nullptr, attrs);
        return *this;
    }
    template <class M>
    ClassBuilder& staticField(const char* name, M* address, uint32_t flags = FieldAttr::Public,
                              std::initializer_list<detail::AttributeDesc> attrs = {})
    {
        detail::AddField(m_desc, name, flags | FieldAttr::Static, &detail::TypeOf<M>, 0,
                         const_cast<void*>(static_cast<const void*>(address)), attrs);
        return *this;
    }
    // A constant (static literal field); for enums use value().
    template <class V> ClassBuilder& constant(const char* name, V value, uint32_t flags = FieldAttr::Public)
    {
        static_assert(std::is_trivially_copyable_v<V> && !std::is_pointer_v<V>);
        detail::AddField(m_desc, name, flags | FieldAttr::Static | FieldAttr::Literal, &detail::TypeOf<V>, 0,
                         nullptr, {}, &value, sizeof(V));
        return *this;
    }
    // A named value of an enum being registered.
    ClassBuilder& value(const char* name, T v)
    {
        static_assert(std::is_enum_v<T>);
        detail::AddField(m_desc, name, FieldAttr::Public | FieldAttr::Static | FieldAttr::Literal,
                         &detail::TypeOf<T>, 0, nullptr, {}, &v, sizeof(T));
        return *this;
    }

    // A method: a member function gives an instance method, a static function a static one.
    template <auto MP>
    ClassBuilder& method(const char* name, uint32_t flags = MethodAttr::Public,
                         std::initializer_list<detail::AttributeDesc> attrs = {})
    {
        using Tr = detail::FnTraits<decltype(MP)>;
        using Th = detail::Thunks<MP, typename Tr::Ret, typename Tr::Args>;
        void* nativeFn;
        if constexpr (Tr::isMember)
            nativeFn = reinterpret_cast<void*>(&Th::Native);
        else
            nativeFn = reinterpret_cast<void*>(MP);
        detail::AddMethod(
            m_desc, name, Tr::isMember ? (flags & ~MethodAttr::Static) : (flags | MethodAttr::Static),
            &detail::TypeOf<typename Tr::Ret>, ParamTypes(typename Tr::Args{}), static_cast<int>(Tr::arity),
            &Th::Invoke, nativeFn, reinterpret_cast<void*>(&Th::Delegate), &detail::g_methodSlot<MP>, attrs);
        return *this;
    }
    // The constructor ".ctor" (a member function, usually named Ctor).
    template <auto MP> ClassBuilder& constructor(uint32_t flags = MethodAttr::Public)
    {
        return method<MP>(".ctor", flags | MethodAttr::SpecialName);
    }
    // An abstract or interface method with signature Sig; `out` receives its record.
    template <class Sig>
    ClassBuilder& abstractMethod(const char* name, Method** out = nullptr,
                                 uint32_t flags = MethodAttr::Public | MethodAttr::Virtual |
                                                  MethodAttr::Abstract)
    {
        using S = detail::AbstractSig<Sig>;
        detail::AddAbstractMethod(m_desc, name, flags | MethodAttr::Virtual | MethodAttr::Abstract,
                                  &detail::TypeOf<typename S::Ret>, ParamTypes(typename S::Args{}),
                                  ParamCount(typename S::Args{}), out);
        return *this;
    }
    // An uninstantiated generic method (listed, never found by ClassGetMethodFromName).
    ClassBuilder& genericMethodDefinition(const char* name, int paramCount,
                                          uint32_t flags = MethodAttr::Public)
    {
        detail::AddGenericMethodDefinition(m_desc, name, paramCount, flags);
        return *this;
    }
    // Parameter names of the method added last.
    ClassBuilder& paramNames(std::initializer_list<const char*> names)
    {
        detail::SetParamNames(m_desc, names);
        return *this;
    }
    // Receives the record of the method added last.
    ClassBuilder& out(Method** out)
    {
        detail::SetMethodOut(m_desc, out);
        return *this;
    }
    template <class I> ClassBuilder& implements()
    {
        detail::AddInterface(m_desc, &detail::g_classSlot<I>);
        return *this;
    }
    ClassBuilder& implements(detail::ClassSlot* slot)
    {
        detail::AddInterface(m_desc, slot);
        return *this;
    }
    template <class Outer> ClassBuilder& nestedIn()
    {
        m_desc.declaring = &detail::g_classSlot<Outer>;
        return *this;
    }
    ClassBuilder& attribute(detail::AttributeDesc a)
    {
        detail::AddAttribute(m_desc, a);
        return *this;
    }
    // The finalizer (~T in script terms); the base classes' finalizers run after it.
    template <auto MP> ClassBuilder& finalizer()
    {
        m_desc.finalizer = [](Object* obj) { (static_cast<T*>(obj)->*MP)(); };
        return *this;
    }
    // Runs once before the first instance is made or the first static method is invoked.
    ClassBuilder& staticConstructor(detail::StaticCtorFn fn)
    {
        m_desc.staticCtor = fn;
        return *this;
    }
    template <class... A> ClassBuilder& genericArguments()
    {
        detail::SetGenericArguments(m_desc, {&detail::TypeOf<A>...});
        return *this;
    }
    ClassBuilder& typeCode(TypeCode code)
    {
        m_desc.typeCode = static_cast<int>(code);
        return *this;
    }
    ClassBuilder& delegateClass()
    {
        m_desc.isDelegate = true;
        return *this;
    }
    ClassBuilder& coroutineIterator()
    {
        m_desc.isCoroutineIterator = true;
        return *this;
    }
    ClassBuilder& skipLayoutCheck()
    {
        m_desc.skipLayoutCheck = true;
        return *this;
    }
    ClassBuilder& withoutParent()
    {
        m_desc.parent = nullptr;
        return *this;
    }
    detail::ClassDesc& Desc() { return m_desc; }

private:
    void Init(uint32_t flags)
    {
        m_desc.self = &detail::g_classSlot<T>;
        m_desc.flags = flags;
        m_desc.cppSize = static_cast<int32_t>(sizeof(T));
        m_desc.cppAlign = static_cast<uint32_t>(alignof(T));
        if constexpr (!std::is_enum_v<T> && !std::is_scalar_v<T>)
            m_desc.cppFieldCount = detail::CppFieldCount<T>();
        if constexpr (std::is_enum_v<T>)
        {
            m_desc.kind = detail::DescKind::Enum;
            m_desc.enumUnderlying = &detail::TypeOf<std::underlying_type_t<T>>;
            m_desc.flags |= TypeAttr::Sealed;
        }
        else if constexpr (detail::ManagedClassType<T>)
        {
            if (flags & TypeAttr::Interface)
            {
                m_desc.kind = detail::DescKind::Interface;
                m_desc.flags |= TypeAttr::Abstract;
            }
            else
            {
                static_assert(std::is_base_of_v<Parent, T>, "the parent must be a C++ base of the class");
                m_desc.kind = detail::DescKind::Reference;
                if constexpr (!std::is_same_v<T, Object>)
                    m_desc.parent = &detail::g_classSlot<Parent>;
            }
        }
        else
        {
            static_assert(std::is_trivially_copyable_v<T>,
                          "value types are plain trivially copyable structs");
            m_desc.kind = detail::DescKind::Value;
            m_desc.flags |= TypeAttr::Sealed;
        }
    }
    template <class M, class C> static int32_t OffsetOf(M C::*member)
    {
        alignas(C) unsigned char storage[sizeof(C)];
        C* p = ::new (static_cast<void*>(storage)) C;
        return static_cast<int32_t>(reinterpret_cast<unsigned char*>(&(p->*member)) - storage);
    }
    template <class... A> static const detail::TypeFn* ParamTypes(detail::TypeList<A...>)
    {
        return detail::kParamTypes<A...>;
    }
    template <class... A> static int ParamCount(detail::TypeList<A...>)
    {
        return static_cast<int>(sizeof...(A));
    }

    detail::ClassDesc m_desc;
    bool m_committed = false;
};

} // namespace rt

// A member registered under its own name, the name written once:
//   .TORVO_RT_FIELD(C, m_speed, flags)   is  .field("m_speed", &C::m_speed, flags)
//   .TORVO_RT_STATIC_FIELD(C, s_count)   is  .staticField("s_count", &C::s_count)
//   .TORVO_RT_METHOD(C, Update, flags)   is  .method<&C::Update>("Update", flags)
//   .TORVO_RT_OVERLOAD(C, Play, (bool (C::*)(int32_t)), flags)
//                                        is  .method<static_cast<bool (C::*)(int32_t)>(&C::Play)>("Play", flags)
// (the flags and attributes after the member or the overload's signature, in parentheses, are optional, as
// in the long forms). The long forms stay for a member registered under another name.
#define TORVO_RT_FIELD(C, member, ...) field(#member, &C::member __VA_OPT__(, ) __VA_ARGS__)
#define TORVO_RT_STATIC_FIELD(C, member, ...) staticField(#member, &C::member __VA_OPT__(, ) __VA_ARGS__)
#define TORVO_RT_METHOD(C, member, ...) method<&C::member>(#member __VA_OPT__(, ) __VA_ARGS__)
#define TORVO_RT_OVERLOAD(C, member, signature, ...)                                                           \
    method<static_cast<TORVO_RT_UNPARENTHESIZE signature>(&C::member)>(#member __VA_OPT__(, ) __VA_ARGS__)
#define TORVO_RT_UNPARENTHESIZE(...) __VA_ARGS__
