#pragma once
// The transfer kinds that read fields in declaration order from a cached
// reader: StreamedBinaryReader, and StreamedBinaryReaderSwapped, which
// reverses the bytes of every value it reads (data of the other byte order).
#include <cstdint>
#include <type_traits>
#include <utility>

#include "engine/serialize/CachedReader.h"
#include "engine/serialize/SerializeTraits.h"
#include "engine/serialize/TransferBase.h"

// Tests a stored element count against the bytes left in the reader's range
// (each element needs at least elementBytes). A count that cannot fit is
// reported as corrupt data, fails the reader and must be treated as 0, so a
// damaged count never makes the reader allocate for data that is not there.
bool CheckStoredCount(CachedReader& reader, int64_t count, size_t elementBytes);

template <bool kSwapBytes> class StreamedBinaryReaderT : public TransferBase
{
public:
    explicit StreamedBinaryReaderT(TransferInstructionFlags flags = kNoTransferInstructionFlags,
                                   MemoryLabel label = kMemDefault)
        : TransferBase(flags, label)
    {
    }

    static constexpr bool IsReading() { return true; }
    static constexpr bool IsStreamedBinaryReader() { return true; }
    static constexpr bool IsSwappingBytes() { return kSwapBytes; }

    CachedReader& GetCachedReader() { return m_Cache; }

    template <class T> void Transfer(T& data, const char*, TransferMetaFlags = kNoTransferFlags)
    {
        SerializeTraits<T>::Transfer(data, *this);
    }
    template <class T>
    void TransferWithTypeString(T& data, const char*, const char*, TransferMetaFlags = kNoTransferFlags)
    {
        SerializeTraits<T>::Transfer(data, *this);
    }

    template <class T> void TransferBasicData(T& data)
    {
        m_Cache.Read(data);
        if constexpr (kSwapBytes)
            SwapEndianBytes(data);
    }
    // Any non-zero byte reads as true.
    void TransferBasicData(bool& data)
    {
        uint8_t byte;
        m_Cache.Read(byte);
        data = byte != 0;
    }

    // Reads a raw 32-bit value in the stream's byte order.
    template <class T> void ReadValue(T& value)
    {
        m_Cache.Read(value);
        if constexpr (kSwapBytes)
            SwapEndianBytes(value);
    }
    // Reads n bytes as they stand.
    void ReadDirect(void* destination, size_t n) { m_Cache.Read(destination, n); }

    template <class Container>
    void TransferSTLStyleArray(Container& data, TransferMetaFlags = kNoTransferFlags)
    {
        typedef typename Container::value_type Element;
        int32_t size = 0;
        ReadValue(size);
        if constexpr (std::is_same_v<Element, char> && requires(Container & c, const char* p, size_t n) {
                          c.c_str();
                          c.assign(p, n);
                      })
        {
            // Text whose bytes lie in the current block is copied once, without zero-filling the
            // string first; a negative count never fits and takes the checked path below.
            if (const uint8_t* bytes = m_Cache.TakeInBlock((size_t)(int64_t)size))
            {
                data.assign(reinterpret_cast<const char*>(bytes), (size_t)size);
                return;
            }
        }
        ReadElements(data, size);
    }
    // A text field and the padding to 4 behind it (TransferSTLStyleArray, then Align). Text whose bytes
    // lie in the current block is copied once, the cursor already past the padding.
    template <class Text> void TransferAlignedText(Text& data)
    {
        int32_t size = 0;
        ReadValue(size);
        // A negative count never fits and takes the checked path.
        if (const uint8_t* bytes = m_Cache.TakeInBlockAligned((size_t)(int64_t)size))
        {
            data.assign(reinterpret_cast<const char*>(bytes), (size_t)size);
            return;
        }
        ReadElements(data, size);
        m_Cache.Align();
    }
    // The elements of a container whose stored count was just read.
    template <class Container> void ReadElements(Container& data, int32_t size)
    {
        typedef typename Container::value_type Element;
        const size_t elementBytes = SerializeTraits<Element>::IsBasicType() ? sizeof(Element) : 1;
        if (!CheckStoredCount(m_Cache, size, elementBytes))
            size = 0;
        ResizeSerializedContainer(data, (size_t)size);
        if constexpr (IsBlockCopyableSerializeType<Element>() && (!kSwapBytes || sizeof(Element) == 1))
        {
            if (size != 0)
                m_Cache.Read(data.data(), (size_t)size * sizeof(Element));
        }
        else
        {
            for (auto& element : data)
                SerializeTraits<Element>::Transfer(element, *this);
        }
    }

    template <class Map> void TransferSTLStyleMap(Map& data, TransferMetaFlags = kNoTransferFlags)
    {
        typedef std::pair<typename Map::key_type, typename Map::mapped_type> Element;
        int32_t size = 0;
        ReadValue(size);
        if (!CheckStoredCount(m_Cache, size, 1))
            size = 0;
        data.clear();
        for (int32_t i = 0; i < size; ++i)
        {
            Element element;
            SerializeTraits<Element>::Transfer(element, *this);
            data.emplace_hint(data.end(), std::move(element));
        }
    }

    void Align() { m_Cache.Align(); }

    // The 32-bit byte count of a typeless block (0 when the count cannot fit the data).
    void TransferTypeless(uint32_t* byteSize, const char*, TransferMetaFlags = kNoTransferFlags)
    {
        uint32_t size = 0;
        ReadValue(size);
        if (!CheckStoredCount(m_Cache, size, 1))
            size = 0;
        *byteSize = size;
    }
    // Reads the block's bytes (skips them without a destination), then aligns.
    void TransferTypelessData(uint32_t byteSize, void* data)
    {
        if (data != nullptr)
            m_Cache.Read(data, byteSize);
        else
            m_Cache.Skip(byteSize);
        m_Cache.Align();
    }
    void TransferStreamingInfo(const char*, StreamingInfo& info)
    {
        ReadValue(info.offset);
        ReadValue(info.size);
        SerializeTraits<EngineString>::Transfer(info.path, *this);
        m_Cache.Align();
    }

private:
    CachedReader m_Cache;
};

typedef StreamedBinaryReaderT<false> StreamedBinaryReader;
typedef StreamedBinaryReaderT<true> StreamedBinaryReaderSwapped;
