#pragma once
// The stored form of an animation clip's rotation curve: key times as hundredths of a second (each the
// difference to the one before), key rotations as 32-bit packed quaternions and slopes as 6-bit floats,
// with the curve's wrap modes and path copied as they are. The slopes hold the in-slopes only (4 floats
// a key) when every key's in-slope equals its out-slope, else all in-slopes followed by all out-slopes.
// Times come back to 0.01 s; a curve whose keys start before 0 comes back shifted to start at 0.
#include <cstdint>
#include <string>

#include "engine/core/math/AnimationCurve.h"
#include "engine/core/math/Quaternion.h"
#include "engine/meshes/PackedBitVector.h"
#include "engine/serialize/SerializeTraits.h"

// A rotation curve of a clip: the transform it animates, by its path below the animated root, and the
// curve of its rotations.
struct QuaternionCurve
{
    std::string path;
    AnimationCurveQuat curve;
    // The legacy animation component's key hash of this curve, kept from its first binding (0 until
    // then); not stored, and cleared when a read replaces the path.
    uint32_t hash = 0;

    DECLARE_SERIALIZE(QuaternionCurve)
};

template <class TransferFunction> void QuaternionCurve::Transfer(TransferFunction& transfer)
{
    TRANSFER(curve);
    TRANSFER(path);
    if constexpr (TransferFunction::IsReading())
        hash = 0;
}

class CompressedAnimationCurve
{
public:
    std::string m_Path;
    PackedBitVector m_Times;  // integer form
    PackedBitVector m_Values; // quaternion form
    PackedBitVector m_Slopes; // float form
    int32_t m_PreInfinity = 0;
    int32_t m_PostInfinity = 0;

    void Compress(const QuaternionCurve& rotation);
    // Replaces the curve's keys, wrap modes and path (the rotation order returns to its default) and
    // drops its evaluation caches. A record whose parts disagree (time and rotation counts differ, the
    // slopes are not 4 or 8 a key) or whose vectors cannot hold their items answers false and leaves the
    // curve as it was.
    bool Decompress(QuaternionCurve& rotation) const;

    static const char* GetTypeString() { return "CompressedAnimationCurve"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

private:
    // The three stored forms of a packed vector: integers carry their bit size, floats their range and
    // start as well, quaternions neither.
    enum class PackedForm
    {
        kInteger,
        kQuaternion,
        kFloat,
    };
    struct PackedField
    {
        PackedBitVector& v;
        PackedForm form;
        static const char* GetTypeString() { return "PackedBitVector"; }
        static constexpr bool MightContainPPtr() { return false; }
        template <class TransferFunction> void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(v.m_NumItems, "m_NumItems");
            if (form == PackedForm::kFloat)
            {
                transfer.Transfer(v.m_Range, "m_Range");
                transfer.Transfer(v.m_Start, "m_Start");
            }
            transfer.Transfer(v.m_Data, "m_Data");
            transfer.Align();
            if (form != PackedForm::kQuaternion)
            {
                transfer.Transfer(v.m_BitSize, "m_BitSize");
                transfer.Align();
            }
        }
    };
};

template <class TransferFunction> void CompressedAnimationCurve::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Path, "m_Path");
    PackedField times{m_Times, PackedForm::kInteger};
    PackedField values{m_Values, PackedForm::kQuaternion};
    PackedField slopes{m_Slopes, PackedForm::kFloat};
    transfer.Transfer(times, "m_Times");
    transfer.Transfer(values, "m_Values");
    transfer.Transfer(slopes, "m_Slopes");
    transfer.Transfer(m_PreInfinity, "m_PreInfinity");
    transfer.Transfer(m_PostInfinity, "m_PostInfinity");
}
