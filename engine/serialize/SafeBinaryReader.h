#pragma once
// The transfer kind that reads bytes a stored type tree describes: each field
// the transfer function asks for is found by name in the stored tree, read
// from its byte position, and converted when its basic type changed. Fields
// that are not stored keep their values.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/utilities/DynamicArray.h"
#include "engine/serialize/CachedReader.h"
#include "engine/serialize/SerializeTraits.h"
#include "engine/serialize/TransferBase.h"
#include "engine/serialize/TypeTree.h"

class SafeBinaryReader;

// Reads the stored value at the reader's current field into data (of the
// requested type); answers true.
typedef bool (*SafeBinaryConversion)(void* data, SafeBinaryReader& reader);

class SafeBinaryReader : public TransferBase
{
public:
    // Results of BeginTransfer.
    enum : int32_t
    {
        kNeedsConversion = -1,    // stored under another type name
        kNotFound = 0,            // not stored: leave the value, do not call EndTransfer
        kMatchesType = 1,         // found: transfer field by field
        kFastPathMatchesType = 2, // found with the same type, fixed size, no alignment
    };

    SafeBinaryReader(TransferInstructionFlags flags, MemoryLabel label, const TypeTreeIterator& storedRoot,
                     size_t basePosition, int32_t byteSize, CacheReaderBase* cache);
    ~SafeBinaryReader();
    SafeBinaryReader(const SafeBinaryReader&) = delete;
    SafeBinaryReader& operator=(const SafeBinaryReader&) = delete;

    static constexpr bool IsReading() { return true; }
    static constexpr bool IsSafeBinaryReader() { return true; }
    bool IsSwappingBytes() const { return (m_Flags & TransferSwapBytes) != 0; }

    template <class T> void Transfer(T& data, const char* name, TransferMetaFlags = kNoTransferFlags)
    {
        TransferWithTypeString(data, name, SerializeTraits<T>::GetTypeString());
    }
    template <class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName,
                                TransferMetaFlags = kNoTransferFlags)
    {
        SafeBinaryConversion conversion = nullptr;
        const int32_t result =
            BeginTransfer(name, typeName, &conversion, SerializeTraits<T>::AllowTypeMismatch());
        if (result == kNotFound)
            return;
        if (result > 0)
            SerializeTraits<T>::Transfer(data, *this);
        else if (conversion != nullptr)
            conversion(&data, *this);
        EndTransfer();
    }

    // The value at the current field's byte position.
    template <class T> void TransferBasicData(T& data)
    {
        ReadStoredBytes(&data, sizeof(T));
        if (IsSwappingBytes())
            SwapEndianBytes(data);
    }
    void TransferBasicData(bool& data)
    {
        uint8_t byte = 0;
        ReadStoredBytes(&byte, 1);
        data = byte != 0;
    }

    template <class Container>
    void TransferSTLStyleArray(Container& data, TransferMetaFlags = kNoTransferFlags)
    {
        int32_t size = 0;
        if (BeginArrayTransfer("Array", "Array", size) == kNotFound)
            return;
        ResizeSerializedContainer(data, (size_t)size);
        ReadArrayElements(data);
        EndArrayTransfer();
    }
    template <class Map> void TransferSTLStyleMap(Map& data, TransferMetaFlags = kNoTransferFlags)
    {
        typedef std::pair<typename Map::key_type, typename Map::mapped_type> Element;
        int32_t size = 0;
        if (BeginArrayTransfer("Array", "Array", size) == kNotFound)
            return;
        std::vector<Element> elements((size_t)size);
        ReadArrayElements(elements);
        EndArrayTransfer();
        data.clear();
        for (auto& element : elements)
            data.emplace_hint(data.end(), std::move(element));
    }

    // Enters the stored field `name`; see the result values above. On
    // kNeedsConversion *conversion is the registered conversion or null.
    int32_t BeginTransfer(const char* name, const char* typeName, SafeBinaryConversion* conversion,
                          bool acceptAnyType);
    void EndTransfer();
    // Enters an array and reads its element count (kNotFound when not stored).
    int32_t BeginArrayTransfer(const char* name, const char* typeName, int32_t& size);
    void EndArrayTransfer();

    void SetVersion(int32_t version);
    bool IsCurrentVersion() const;
    bool IsVersion(int32_t version) const;
    bool IsVersionAtMost(int32_t version) const;
    bool DidReadLastProperty() const { return m_DidReadLastProperty; }

    // Typeless blocks and streaming records.
    void TransferTypeless(uint32_t* byteSize, const char* name, TransferMetaFlags = kNoTransferFlags);
    void TransferTypelessData(uint32_t byteSize, void* data);
    void TransferStreamingInfo(const char* name, StreamingInfo& info);

    // Ends reading the object; answers the cached reader's final position.
    size_t EndReading();

    // For conversions: the current field's stored node and raw bytes.
    TypeTreeIterator GetCurrentStoredNode() const;
    void ReadStoredBytes(void* destination, size_t n);
    int64_t GetCurrentFieldPosition() const;
    int32_t GetCurrentFieldByteSize() const;
    CachedReader& GetCachedReader() { return m_Cache; }

    void Align() {}

private:
    struct FieldEntry
    {
        TypeTreeIterator node;
        const char* requestedType;
        int64_t position;
        int32_t version;
        int64_t cachedChildPosition;
        TypeTreeIterator cachedChild;
    };
    struct ArrayEntry
    {
        int32_t index;
        int64_t cachedPosition;
        int32_t cachedIndex;
    };

    // Reads the elements of the array just entered (the container already has its size): plain
    // fixed-size elements are addressed by multiplication, others are found one by one.
    template <class Container> void ReadArrayElements(Container& data)
    {
        typedef typename Container::value_type Element;
        if (data.size() == 0)
            return;
        SafeBinaryConversion conversion = nullptr;
        const int32_t probe = BeginTransfer("data", SerializeTraits<Element>::GetTypeString(), &conversion,
                                            SerializeTraits<Element>::AllowTypeMismatch());
        ResetArrayElementIndex();
        if (probe == kFastPathMatchesType)
        {
            const int64_t start = GetCurrentFieldPosition();
            const int64_t stride = GetCurrentFieldByteSize();
            int64_t index = 0;
            for (auto& element : data)
            {
                SetDirectElementPosition(start + index * stride);
                SerializeTraits<Element>::Transfer(element, *this);
                ++index;
            }
            EndTransfer();
            return;
        }
        if (probe != kNotFound)
            EndTransfer();
        for (auto& element : data)
            Transfer(element, "data");
    }
    void ResetArrayElementIndex();
    void SetDirectElementPosition(int64_t position);
    int64_t SkipField(const TypeTreeIterator& node, int64_t position);
    void PushField(const TypeTreeIterator& node, const char* requestedType, int64_t position);

    CachedReader m_Cache;
    size_t m_BasePosition;
    [[maybe_unused]] int32_t m_ByteSize;
    TypeTreeIterator m_OldBaseType;
    dynamic_array<FieldEntry> m_FieldStack;
    dynamic_array<ArrayEntry> m_ArrayStack;
    bool m_DidReadLastProperty;
};

// Reads an object under its "Base" root, accepting any stored root type name.
template <class T> void TransferRootSafeRead(T& object, const char* className, SafeBinaryReader& reader)
{
    if (reader.BeginTransfer("Base", className, nullptr, true) == SafeBinaryReader::kNotFound)
        return;
    object.Transfer(reader);
    reader.EndTransfer();
}

// The conversion registry: (stored type, requested type) -> conversion.
void RegisterSafeBinaryConversion(const char* storedType, const char* requestedType,
                                  SafeBinaryConversion conversion);
SafeBinaryConversion FindSafeBinaryConversion(const char* storedType, const char* requestedType);
// The engine's conversions between "float", "double" and the integer types.
void RegisterDefaultSafeBinaryConversions();
void ClearSafeBinaryConversions();

// The former-name registry: (type name, current field name) -> former names.
void RegisterRenamedField(const char* typeName, const char* oldName, const char* newName);
bool IsFormerFieldName(const char* typeName, const char* currentName, const char* storedName);
void ClearRenamedFields();
