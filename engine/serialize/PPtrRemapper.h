#pragma once
// The transfer kind that visits every object reference and hands its instance
// ID to a GenerateIDFunctor, which may answer a replacement.
//
// A reference's own transfer, in this kind: take the instance ID (0 for null),
// call remapper.GenerateInstanceID(id), and store the answer only when
// remapper.IsWriteBack(). The meta flags of the field holding the reference
// are pushed around it by Transfer (once around a whole array), so the functor
// sees them through the current meta flags.
#include <cstdint>
#include <utility>

#include "engine/core/utilities/DynamicArray.h"
#include "engine/serialize/GenerateIDFunctor.h"
#include "engine/serialize/SerializeTraits.h"
#include "engine/serialize/TransferBase.h"

class PPtrRemapper : public TransferBase
{
public:
    PPtrRemapper(TransferInstructionFlags flags, bool writeBack, GenerateIDFunctor* functor);

    static constexpr bool IsRemapPPtrTransfer() { return true; }

    GenerateIDFunctor* GetGenerateIDFunctor() const { return m_Functor; }
    // Whether references take the IDs the functor answers.
    bool IsWriteBack() const { return m_WriteBack; }
    TransferMetaFlags GetMetaFlags() const { return m_MetaFlags; }

    // Pushes (flags OR the current flags) and makes them current.
    void PushMetaFlag(TransferMetaFlags flags);
    void PopMetaFlag();

    // The functor's answer for an ID under the current meta flags.
    int32_t GenerateInstanceID(int32_t instanceID)
    {
        return m_Functor->GenerateInstanceID(instanceID, m_MetaFlags);
    }

    template <class T> void Transfer(T& data, const char*, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        if constexpr (SerializeTraits<T>::MightContainPPtr())
        {
            if (metaFlags != 0)
                PushMetaFlag(metaFlags);
            SerializeTraits<T>::Transfer(data, *this);
            if (metaFlags != 0)
                PopMetaFlag();
        }
        else
        {
            (void)data;
            (void)metaFlags;
        }
    }
    template <class T>
    void TransferWithTypeString(T& data, const char* name, const char*,
                                TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        Transfer(data, name, metaFlags);
    }

    template <class T> void TransferBasicData(T&) {}

    template <class Container> void TransferSTLStyleArray(Container& data, TransferMetaFlags metaFlags = 0)
    {
        typedef typename Container::value_type Element;
        if constexpr (SerializeTraits<Element>::MightContainPPtr())
        {
            if (metaFlags != 0)
                PushMetaFlag(metaFlags);
            for (auto& element : data)
                SerializeTraits<Element>::Transfer(element, *this);
            if (metaFlags != 0)
                PopMetaFlag();
        }
        else
        {
            (void)data;
            (void)metaFlags;
        }
    }
    // Keys that may hold references are remapped by rebuilding the map, so
    // its order stays valid; values are remapped in place.
    template <class Map> void TransferSTLStyleMap(Map& data, TransferMetaFlags metaFlags = 0)
    {
        typedef typename Map::key_type Key;
        typedef typename Map::mapped_type Value;
        constexpr bool kKeys = SerializeTraits<Key>::MightContainPPtr();
        constexpr bool kValues = SerializeTraits<Value>::MightContainPPtr();
        if constexpr (kKeys || kValues)
        {
            if (metaFlags != 0)
                PushMetaFlag(metaFlags);
            if constexpr (kKeys)
            {
                Map rebuilt;
                for (auto& entry : data)
                {
                    std::pair<Key, Value> element(entry.first, entry.second);
                    SerializeTraits<std::pair<Key, Value>>::Transfer(element, *this);
                    rebuilt.emplace(std::move(element));
                }
                if (m_WriteBack)
                    data.swap(rebuilt);
            }
            else
            {
                for (auto& entry : data)
                    SerializeTraits<Value>::Transfer(entry.second, *this);
            }
            if (metaFlags != 0)
                PopMetaFlag();
        }
        else
        {
            (void)data;
            (void)metaFlags;
        }
    }

    void Align() {}
    void TransferTypeless(uint32_t*, const char*, TransferMetaFlags = kNoTransferFlags) {}
    void TransferTypelessData(uint32_t, void*) {}
    void TransferStreamingInfo(const char*, StreamingInfo&) {}

private:
    GenerateIDFunctor* m_Functor;
    dynamic_array<TransferMetaFlags> m_MetaFlagStack;
    TransferMetaFlags m_MetaFlags;
    bool m_WriteBack;
};
