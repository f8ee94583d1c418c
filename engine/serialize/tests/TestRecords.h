#pragma once
// Records with transfer functions used across the serialization tests.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/core/utilities/DynamicArray.h"
#include "engine/core/utilities/EngineString.h"
#include "engine/serialize/SerializeTraits.h"
#include "engine/serialize/SerializeTraitsMap.h"
#include "engine/serialize/TransferFunctions.h"

// A reference field as the object model writes one: an instance ID in memory,
// (file ID, path ID) in every serialized form.
struct TestRef
{
    int32_t m_InstanceID = 0;

    static const char* GetTypeString() { return "PPtr<Object>"; }
    static constexpr bool MightContainPPtr() { return true; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        if constexpr (TransferFunction::IsRemapPPtrTransfer())
        {
            const int32_t replacement = transfer.GenerateInstanceID(m_InstanceID);
            if (transfer.IsWriteBack())
                m_InstanceID = replacement;
        }
        else
        {
            int32_t fileID = m_InstanceID;
            int64_t pathID = 0;
            transfer.Transfer(fileID, "m_FileID", kMetaFlagHidden);
            transfer.Transfer(pathID, "m_PathID", kMetaFlagHidden);
            if (transfer.IsReading())
                m_InstanceID = fileID;
        }
    }
    bool operator==(const TestRef& o) const { return m_InstanceID == o.m_InstanceID; }
    bool operator<(const TestRef& o) const { return m_InstanceID < o.m_InstanceID; }
};

struct Inner
{
    int32_t a = 0;
    float b = 0;
    EngineString name;

    DECLARE_SERIALIZE_NO_PPTR(Inner)
    bool operator==(const Inner& o) const
    {
        return a == o.a && std::memcmp(&b, &o.b, 4) == 0 && name == o.name;
    }
};
template <class TransferFunction> void Inner::Transfer(TransferFunction& transfer)
{
    TRANSFER(a);
    TRANSFER(b);
    TRANSFER(name);
}

// One field of every supported type.
struct AllFields
{
    bool flag = false;
    char c = 0;
    int8_t s8 = 0;
    uint8_t u8 = 0;
    int16_t s16 = 0;
    uint16_t u16 = 0;
    int32_t s32 = 0;
    uint32_t u32 = 0;
    int64_t s64 = 0;
    uint64_t u64 = 0;
    float f = 0;
    double d = 0;
    EngineString str;
    std::string stdstr;
    TempString tempstr;
    dynamic_array<int32_t> ints;
    dynamic_array<uint8_t> bytes;
    dynamic_array<bool> bools;
    std::vector<float> floats;
    std::vector<double> doubles;
    std::vector<int16_t> shorts;
    std::vector<EngineString> strings;
    std::vector<Inner> inners;
    std::pair<int32_t, EngineString> pair;
    std::map<EngineString, int32_t> map;
    std::map<int32_t, Inner> innerMap;
    TestRef ref;
    std::vector<TestRef> refs;
    StreamingInfo streaming;
    dynamic_array<uint8_t> typeless;

    DECLARE_SERIALIZE(AllFields)
};
template <class TransferFunction> void AllFields::Transfer(TransferFunction& transfer)
{
    TRANSFER(flag);
    TRANSFER(c);
    TRANSFER(s8);
    TRANSFER(u8);
    transfer.Align();
    TRANSFER(s16);
    TRANSFER(u16);
    TRANSFER(s32);
    TRANSFER(u32);
    TRANSFER(s64);
    TRANSFER(u64);
    TRANSFER(f);
    TRANSFER(d);
    TRANSFER(str);
    TRANSFER(stdstr);
    TRANSFER(tempstr);
    TRANSFER(ints);
    TRANSFER(bytes);
    transfer.Align();
    TRANSFER(bools);
    transfer.Align();
    TRANSFER(floats);
    TRANSFER(doubles);
    TRANSFER(shorts);
    transfer.Align();
    TRANSFER(strings);
    TRANSFER(inners);
    TRANSFER(pair);
    TRANSFER(map);
    TRANSFER(innerMap);
    TRANSFER(ref);
    transfer.Transfer(refs, "refs", kMetaFlagOwningReference);
    transfer.TransferStreamingInfo("streaming", streaming);
    uint32_t size = (uint32_t)typeless.size();
    transfer.TransferTypeless(&size, "typeless");
    if (transfer.IsReading())
        typeless.resize_initialized(size);
    transfer.TransferTypelessData(size, typeless.data());
}

// Values that exercise every byte of every field.
AllFields MakeFilledRecord();
void ExpectRecordsEqual(const AllFields& a, const AllFields& b);
