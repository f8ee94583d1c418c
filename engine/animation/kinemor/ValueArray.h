#pragma once
// The one typed store of every animated or parameter value of an evaluation: a `ValueArray` of six typed
// slots, described by a `ValueArrayConstant` (one `ValueConstant` per value: its ID, kind and slot index),
// with the parallel `ValueArrayMask` (was the value written) and `ValueArrayWeight` (its blend weight).
// All are created and freed through a caller's allocator; their arrays are offset arrays.
#include "engine/animation/kinemor/BlobTransfer.h"
#include "engine/animation/kinemor/Memory.h"
#include "engine/animation/kinemor/OffsetPtr.h"

#include <cstdint>

namespace kinemor
{
struct float3
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    DECLARE_SERIALIZE_NO_PPTR(float3)
};

struct alignas(16) float4
{
    float x, y, z, w;

    DECLARE_SERIALIZE_NO_PPTR(float4)
};

template <class TransferFunction> void float3::Transfer(TransferFunction& transfer)
{
    TRANSFER(x);
    TRANSFER(y);
    TRANSFER(z);
}

template <class TransferFunction> void float4::Transfer(TransferFunction& transfer)
{
    TRANSFER(x);
    TRANSFER(y);
    TRANSFER(z);
    TRANSFER(w);
}

enum ValueType : uint32_t
{
    kFloatValue = 1,
    kIntValue = 3,
    kBoolValue = 4,
    kPositionValue = 6,
    kQuaternionValue = 7,
    kScaleValue = 8,
    kTriggerValue = 9,
    kNoValueType = 10,
};

struct ValueConstant
{
    uint32_t m_ID = 0;
    uint32_t m_TypeID = 0;
    uint32_t m_Type = kNoValueType;
    uint32_t m_Index = 0;

    DECLARE_SERIALIZE_NO_PPTR(ValueConstant)
};

struct ValueArrayConstant
{
    OffsetArray<ValueConstant> m_ValueArray;

    DECLARE_SERIALIZE_NO_PPTR(ValueArrayConstant)
};

template <class TransferFunction> void ValueConstant::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_ID);
    TRANSFER(m_TypeID);
    TRANSFER(m_Type);
    TRANSFER(m_Index);
}

template <class TransferFunction> void ValueArrayConstant::Transfer(TransferFunction& transfer)
{
    TransferBlobArray(transfer, m_ValueArray, "m_ValueArray");
}

// The six slots in their stored order; the element types differ between values, masks and weights.
template <class BoolT, class IntT, class FloatT, class VectorT> struct ValueSlots
{
    OffsetArray<BoolT> m_BoolValues;
    OffsetArray<IntT> m_IntValues;
    OffsetArray<FloatT> m_FloatValues;
    OffsetArray<VectorT> m_PositionValues;
    OffsetArray<VectorT> m_QuaternionValues;
    OffsetArray<VectorT> m_ScaleValues;
};

// Positions and scales use x, y and z of their float4. Stored, they are float3 (12 bytes); the bools are
// followed by padding to 4 bytes.
struct ValueArray : ValueSlots<bool, int32_t, float, float4>
{
    DECLARE_SERIALIZE_NO_PPTR(ValueArray)
};

// Positions and scales held as float4 with a fourth lane of 0, stored as float3.
struct Float4AsFloat3
{
    static float3 ToStored(const float4& v) { return {v.x, v.y, v.z}; }
    static float4 ToHeld(const float3& v) { return {v.x, v.y, v.z, 0.0f}; }
};

template <class TransferFunction> void ValueArray::Transfer(TransferFunction& transfer)
{
    TransferBlobArray(transfer, m_BoolValues, "m_BoolValues");
    transfer.Align();
    TransferBlobArray(transfer, m_IntValues, "m_IntValues");
    TransferBlobArray(transfer, m_FloatValues, "m_FloatValues");
    TransferConvertedBlobArray<float3, Float4AsFloat3>(transfer, m_PositionValues, "m_PositionValues");
    TransferBlobArray(transfer, m_QuaternionValues, "m_QuaternionValues");
    TransferConvertedBlobArray<float3, Float4AsFloat3>(transfer, m_ScaleValues, "m_ScaleValues");
}
// One byte (0 or 1) per value; the bool slot is always empty, booleans are never masked.
struct ValueArrayMask : ValueSlots<uint8_t, uint8_t, uint8_t, uint8_t>
{
};
// One accumulated weight per value; the bool slot is always empty.
struct ValueArrayWeight : ValueSlots<float, float, float, float>
{
};

ValueArrayConstant* CreateValueArrayConstant(uint32_t type, uint32_t count, memory::Allocator& allocator);
// Entries get ID 0, type ID 0, the given type and their position as index.
void InitValueArrayConstant(ValueArrayConstant* constant, uint32_t type, uint32_t count,
                            memory::Allocator& allocator);
// A new constant holding a byte copy of the first `count` entries of `constant`.
ValueArrayConstant* CopyValueArrayConstant(const ValueArrayConstant* constant, uint32_t count,
                                           memory::Allocator& allocator);
void DestroyValueArrayConstant(ValueArrayConstant* constant, memory::Allocator& allocator);
// The position of the first entry with `id`; -1 when the constant is null, empty or lacks it.
int32_t FindValueIndex(const ValueArrayConstant* constant, uint32_t id);

ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant* constant, memory::Allocator& allocator);
void DestroyValueArrayMask(ValueArrayMask* mask, memory::Allocator& allocator);
void SetValueArrayMask(ValueArrayMask* mask, bool value);
void ClearValueArrayMask(ValueArrayMask* mask);
void CopyValueArrayMask(ValueArrayMask* destination, const ValueArrayMask* source);
void AndValueArrayMask(ValueArrayMask* destination, const ValueArrayMask* source);
void InvertValueArrayMask(ValueArrayMask* mask);

ValueArrayWeight* CreateValueArrayWeight(const ValueArrayConstant* constant, memory::Allocator& allocator);
void DestroyValueArrayWeight(ValueArrayWeight* weights, memory::Allocator& allocator);
void SetValueArrayWeight(ValueArrayWeight* weights, float value);

// Every element at its default: false, 0, 0, (0, 0, 0, 0), (0, 0, 0, 1), (1, 1, 1, 1).
ValueArray* CreateValueArray(const ValueArrayConstant* constant, memory::Allocator& allocator);
void DestroyValueArray(ValueArray* values, memory::Allocator& allocator);
// Copies, slot by slot, the elements both arrays have.
void ValueArrayCopy(const ValueArray* source, ValueArray* destination);
// Walks the destination constant; mapping[i] names the source entry of destination entry i (-1: none).
void ValueArrayCopyByDestination(const ValueArrayConstant* sourceConstant, const ValueArray* source,
                                 const ValueArrayConstant* destinationConstant, ValueArray* destination,
                                 const int32_t* mapping);
// Walks the source constant; mapping[i] names the destination entry of source entry i (-1: none).
void ValueArrayCopyBySource(const ValueArrayConstant* sourceConstant, const ValueArray* source,
                            const ValueArrayConstant* destinationConstant, ValueArray* destination,
                            const int32_t* mapping);
// Copies the masked elements of the five masked slots; booleans, which masks do not carry, are left.
void ValueArrayCopyMasked(const ValueArray* source, ValueArray* destination, const ValueArrayMask* mask);
} // namespace kinemor
