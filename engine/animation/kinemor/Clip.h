#pragma once
// The curves of a muscle clip in their three encodings, as one relocatable record: streamed cubic segments
// (frames of keys packed in 32-bit words), densely sampled frames, and constants, with the value-array
// binding of older clips. One index space covers them: the streamed curves first, then the dense ones,
// then the constants.
#include "engine/animation/kinemor/BlobTransfer.h"
#include "engine/animation/kinemor/ValueArray.h"

#include <cstdint>

namespace kinemor
{
// One key of a streamed frame: the streamed curve it starts a segment of, and the segment's cubic
// coefficients: value = ((a x + b) x + c) x + d with x the time since the frame.
struct StreamedKey
{
    uint32_t curveIndex;
    float coefficients[4];
};
static_assert(sizeof(StreamedKey) == 20, "a streamed key is five 32-bit words");

// A frame's head; its `keyCount` keys follow it directly.
struct StreamedFrameHead
{
    float time;
    uint32_t keyCount;
};
static_assert(sizeof(StreamedFrameHead) == 8, "a frame head is two 32-bit words");

struct StreamedClip
{
    OffsetArray<uint32_t> data;
    uint32_t curveCount = 0;

    DECLARE_SERIALIZE_NO_PPTR(StreamedClip)
};

struct DenseClip
{
    int32_t m_FrameCount = 0;
    uint32_t m_CurveCount = 0;
    float m_SampleRate = 0.0f;
    float m_BeginTime = 0.0f;
    OffsetArray<float> m_SampleArray;

    DECLARE_SERIALIZE_NO_PPTR(DenseClip)
};

struct ConstantClip
{
    OffsetArray<float> data;

    DECLARE_SERIALIZE_NO_PPTR(ConstantClip)
};

struct Clip
{
    StreamedClip m_StreamedClip;
    DenseClip m_DenseClip;
    ConstantClip m_ConstantClip;
    OffsetPtr<ValueArrayConstant> m_Binding;

    DECLARE_SERIALIZE_NO_PPTR(Clip)
};

// The total of the three curve counts (64-bit, so stored counts cannot wrap).
inline uint64_t ClipTotalCurveCount(const Clip& clip)
{
    return uint64_t(clip.m_StreamedClip.curveCount) + clip.m_DenseClip.m_CurveCount +
           clip.m_ConstantClip.data.count;
}

template <class TransferFunction> void StreamedClip::Transfer(TransferFunction& transfer)
{
    TransferBlobArray(transfer, data, "data");
    TRANSFER(curveCount);
}

template <class TransferFunction> void DenseClip::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_FrameCount);
    TRANSFER(m_CurveCount);
    TRANSFER(m_SampleRate);
    TRANSFER(m_BeginTime);
    TransferBlobArray(transfer, m_SampleArray, "m_SampleArray");
}

template <class TransferFunction> void ConstantClip::Transfer(TransferFunction& transfer)
{
    TransferBlobArray(transfer, data, "data");
}

template <class TransferFunction> void Clip::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_StreamedClip);
    TRANSFER(m_DenseClip);
    TRANSFER(m_ConstantClip);
    TransferOffsetPtr<8>(transfer, m_Binding, "m_Binding");
}
} // namespace kinemor
