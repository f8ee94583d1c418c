#pragma once
// How each field type is transferred: its type name in type trees, whether it
// is a basic value, whether it may hold object references, and the transfer
// itself, written once against any transfer kind.
//
// A class or structure declares its fields with one member template
//     template <class TransferFunction> void Transfer(TransferFunction& transfer);
// and names itself with DECLARE_SERIALIZE (or DECLARE_SERIALIZE_NO_PPTR when it
// can never hold a reference). Basic values, strings, dynamic_array,
// std::vector and std::pair are known here; std::map is in SerializeTraitsMap.h.
//
// Alignment: the stream is aligned to 4 bytes only where a transfer function
// asks (transfer.Align()). A string aligns after its bytes by itself, and so
// does a typeless byte block; after any other array of 1- or 2-byte elements,
// and after a run of bools or bytes, the owner calls Align itself.
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/utilities/DynamicArray.h"
#include "engine/core/utilities/EngineString.h"
#include "engine/serialize/TransferFlags.h"

// Default: a class or structure with a Transfer member and DECLARE_SERIALIZE.
template <class T> struct SerializeTraits
{
    typedef T value_type;
    static const char* GetTypeString() { return T::GetTypeString(); }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool MightContainPPtr() { return T::MightContainPPtr(); }
    // True where a type-tree-matching read accepts any stored type name.
    static constexpr bool AllowTypeMismatch() { return false; }
    template <class TransferFunction> static void Transfer(value_type& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

#define TORVO_BASIC_SERIALIZE_TRAITS(CppType, TypeName)                                                      \
    template <> struct SerializeTraits<CppType>                                                              \
    {                                                                                                        \
        typedef CppType value_type;                                                                          \
        static const char* GetTypeString() { return TypeName; }                                              \
        static constexpr bool IsBasicType() { return true; }                                                 \
        static constexpr bool MightContainPPtr() { return false; }                                           \
        static constexpr bool AllowTypeMismatch() { return false; }                                          \
        template <class TransferFunction> static void Transfer(value_type& data, TransferFunction& transfer) \
        {                                                                                                    \
            transfer.TransferBasicData(data);                                                                \
        }                                                                                                    \
    };

TORVO_BASIC_SERIALIZE_TRAITS(bool, "bool")
TORVO_BASIC_SERIALIZE_TRAITS(char, "char")
TORVO_BASIC_SERIALIZE_TRAITS(signed char, "SInt8")
TORVO_BASIC_SERIALIZE_TRAITS(unsigned char, "UInt8")
TORVO_BASIC_SERIALIZE_TRAITS(short, "SInt16")
TORVO_BASIC_SERIALIZE_TRAITS(unsigned short, "UInt16")
TORVO_BASIC_SERIALIZE_TRAITS(int, "int")
TORVO_BASIC_SERIALIZE_TRAITS(unsigned int, "unsigned int")
TORVO_BASIC_SERIALIZE_TRAITS(long, "SInt64")
TORVO_BASIC_SERIALIZE_TRAITS(unsigned long, "UInt64")
TORVO_BASIC_SERIALIZE_TRAITS(long long, "SInt64")
TORVO_BASIC_SERIALIZE_TRAITS(unsigned long long, "UInt64")
TORVO_BASIC_SERIALIZE_TRAITS(float, "float")
TORVO_BASIC_SERIALIZE_TRAITS(double, "double")
#undef TORVO_BASIC_SERIALIZE_TRAITS

static_assert(sizeof(long) == 8 && sizeof(int) == 4 && sizeof(short) == 2, "LP64 data model expected");

// Basic values that arrays may copy as one block of bytes (not bool: a stored
// byte other than 0 or 1 must not become a bool unchecked).
template <class T> constexpr bool IsBlockCopyableSerializeType()
{
    return SerializeTraits<T>::IsBasicType() && !std::is_same_v<T, bool>;
}

// Container resizing used by the reading kinds.
template <class T, class A> inline void ResizeSerializedContainer(std::vector<T, A>& c, size_t n)
{
    c.resize(n);
}
template <class T, size_t kAlign> inline void ResizeSerializedContainer(dynamic_array<T, kAlign>& c, size_t n)
{
    c.resize_initialized(n);
}
template <MemoryLabel kLabel> inline void ResizeSerializedContainer(BasicEngineString<kLabel>& c, size_t n)
{
    c.resize(n);
}
inline void ResizeSerializedContainer(std::string& c, size_t n)
{
    c.resize(n);
}

// Arrays: a node of type "vector" holding the array ("Array": "size", "data").
template <class T, class A> struct SerializeTraits<std::vector<T, A>>
{
    static_assert(!std::is_same_v<T, bool>, "std::vector<bool> has no addressable elements");
    typedef std::vector<T, A> value_type;
    static const char* GetTypeString() { return "vector"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool MightContainPPtr() { return SerializeTraits<T>::MightContainPPtr(); }
    static constexpr bool AllowTypeMismatch() { return false; }
    template <class TransferFunction> static void Transfer(value_type& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data);
    }
};

template <class T, size_t kAlign> struct SerializeTraits<dynamic_array<T, kAlign>>
{
    typedef dynamic_array<T, kAlign> value_type;
    static const char* GetTypeString() { return "vector"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool MightContainPPtr() { return SerializeTraits<T>::MightContainPPtr(); }
    static constexpr bool AllowTypeMismatch() { return false; }
    template <class TransferFunction> static void Transfer(value_type& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data);
    }
};

// Strings: a node of type "string" holding the array of "char" (meta flag
// kMetaFlagHidden), aligned after the bytes.
template <MemoryLabel kLabel> struct SerializeTraits<BasicEngineString<kLabel>>
{
    typedef BasicEngineString<kLabel> value_type;
    static const char* GetTypeString() { return "string"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTypeMismatch() { return false; }
    template <class TransferFunction> static void Transfer(value_type& data, TransferFunction& transfer)
    {
        if constexpr (requires { transfer.TransferAlignedText(data); })
            transfer.TransferAlignedText(data);
        else
        {
            transfer.TransferSTLStyleArray(data, kMetaFlagHidden);
            transfer.Align();
        }
    }
};

template <> struct SerializeTraits<std::string>
{
    typedef std::string value_type;
    static const char* GetTypeString() { return "string"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTypeMismatch() { return false; }
    template <class TransferFunction> static void Transfer(value_type& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data, kMetaFlagHidden);
        transfer.Align();
    }
};

// Pairs: a node of type "pair" with "first" and "second".
template <class A, class B> struct SerializeTraits<std::pair<A, B>>
{
    typedef std::pair<A, B> value_type;
    static const char* GetTypeString() { return "pair"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool MightContainPPtr()
    {
        return SerializeTraits<A>::MightContainPPtr() || SerializeTraits<B>::MightContainPPtr();
    }
    static constexpr bool AllowTypeMismatch() { return false; }
    template <class TransferFunction> static void Transfer(value_type& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.first, "first");
        transfer.Transfer(data.second, "second");
    }
};

// A reference to bytes kept outside the object: "offset", "size", "path".
// Owners transfer it with transfer.TransferStreamingInfo(name, record), which
// opens the record's node itself (type "StreamingInfo").
struct StreamingInfo
{
    uint32_t offset = 0;
    uint32_t size = 0;
    EngineString path;
};

// Names a serializable class or structure for its type-tree node.
#define DECLARE_SERIALIZE(TypeName)                                                                          \
    static const char* GetTypeString()                                                                       \
    {                                                                                                        \
        return #TypeName;                                                                                    \
    }                                                                                                        \
    static constexpr bool MightContainPPtr()                                                                 \
    {                                                                                                        \
        return true;                                                                                         \
    }                                                                                                        \
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

#define DECLARE_SERIALIZE_NO_PPTR(TypeName)                                                                  \
    static const char* GetTypeString()                                                                       \
    {                                                                                                        \
        return #TypeName;                                                                                    \
    }                                                                                                        \
    static constexpr bool MightContainPPtr()                                                                 \
    {                                                                                                        \
        return false;                                                                                        \
    }                                                                                                        \
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

// Transfers a member under its own name.
#define TRANSFER(x) transfer.Transfer(x, #x)
