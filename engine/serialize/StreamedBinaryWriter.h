/*
 * Turns fields into a plain run of bytes in the order they are transferred; the names and meta
 * flags passed along are ignored. Transfer hands each value to its SerializeTraits, while the
 * basic, array and map methods append to the one cached writer. No value is swapped here, and
 * nothing is padded unless Align is called, so a reader must make the same calls in the same
 * order.
 */
#pragma once
// The transfer kind that writes fields in declaration order to a cached writer.
#include <cstdint>

#include "engine/serialize/CachedReader.h"
#include "engine/serialize/SerializeTraits.h"
#include "engine/serialize/TransferBase.h"

class StreamedBinaryWriter : public TransferBase
{
public:
    explicit StreamedBinaryWriter(TransferInstructionFlags flags = kNoTransferInstructionFlags)
        : TransferBase(flags, kMemDefault)
    {
    }

    static constexpr bool IsWriting() { return true; }

    CachedWriter& GetCachedWriter() { return m_Cache; }

    template <class T> void Transfer(T& data, const char*, TransferMetaFlags = kNoTransferFlags)
    {
        SerializeTraits<T>::Transfer(data, *this);
    }
    template <class T>
    void TransferWithTypeString(T& data, const char*, const char*, TransferMetaFlags = kNoTransferFlags)
    {
        SerializeTraits<T>::Transfer(data, *this);
    }

    template <class T> void TransferBasicData(T& data) { m_Cache.Write(data); }
    void TransferBasicData(bool& data)
    {
        // Stored as exactly one byte, 0 or 1, whatever the size of bool.
        const uint8_t byte = data ? 1 : 0;
        m_Cache.Write(byte);
    }

    // A 32-bit element count, then the elements.
    template <class Container>
    void TransferSTLStyleArray(Container& data, TransferMetaFlags = kNoTransferFlags)
    {
        typedef typename Container::value_type Element;
        const int32_t size = (int32_t)data.size();
        m_Cache.Write(size);
        if constexpr (IsBlockCopyableSerializeType<Element>())
        {
            // An empty container leaves just its count, and its data pointer, possibly null, is
            // not used. Three 4-byte elements give 4 + 12 = 16 bytes, with no alignment
            // afterwards.
            if (size != 0)
                m_Cache.Write(data.data(), (size_t)size * sizeof(Element));
        }
        else
        {
            for (auto& element : data)
                SerializeTraits<Element>::Transfer(element, *this);
        }
    }
    // A 32-bit count, then each (key, value) pair in the map's order.
    template <class Map> void TransferSTLStyleMap(Map& data, TransferMetaFlags = kNoTransferFlags)
    {
        typedef typename Map::key_type Key;
        typedef typename Map::mapped_type Value;
        const int32_t size = (int32_t)data.size();
        m_Cache.Write(size);
        for (auto& entry : data)
        {
            // Map keys are const but Transfer takes a mutable reference; the key must not change
            // here, or the map's order would break.
            SerializeTraits<Key>::Transfer(const_cast<Key&>(entry.first), *this);
            SerializeTraits<Value>::Transfer(entry.second, *this);
        }
    }

    void Align() { m_Cache.Align(); }

    // The 32-bit byte count of a typeless block; its bytes follow with TransferTypelessData.
    void TransferTypeless(uint32_t* byteSize, const char*, TransferMetaFlags = kNoTransferFlags)
    {
        // Pass the same size to TransferTypelessData next, since the reader takes the block's
        // length from this count.
        m_Cache.Write(*byteSize);
    }
    void TransferTypelessData(uint32_t byteSize, void* data);
    void TransferStreamingInfo(const char* name, StreamingInfo& info);

private:
    CachedWriter m_Cache;
};
