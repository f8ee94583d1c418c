#pragma once
// The transfer kind that lays a tree of plain structures into one contiguous byte array. References
// between the structures are stored as offsets relative to the referring field, so the array can be
// moved or stored whole. Each structure's own Transfer decides what is written; a structure written
// while a new block is due (the start, or the target of an offset pointer) gets its own block, any
// other one is written in place at the current block's cursor, with the natural alignment of its
// fields.
#include <cstdint>
#include <deque>
#include <type_traits>

#include "engine/core/utilities/DynamicArray.h"
#include "engine/serialize/SerializeTraits.h"
#include "engine/serialize/SwapEndian.h"
#include "engine/serialize/TransferBase.h"

// Where an offset pointer was written and where its target starts; all three are 0xFFFFF for a null
// pointer.
struct BlobOffsetPtrRecord
{
    int64_t pointerPosition;
    int64_t targetPosition;
    int64_t lengthBefore;
};

struct BlobBlock
{
    int64_t start;
    int64_t cursor;
    const void* data;
    int64_t size;
};

// The target platform value that stands for the running system.
constexpr int32_t kBlobTargetRunningSystem = -2;

class BlobWriter : public TransferBase
{
public:
    BlobWriter(dynamic_array<uint8_t>& output, TransferInstructionFlags flags, int32_t targetPlatform);

    static constexpr bool IsWriting() { return true; }

    bool Uses64BitOffsets() const { return m_Use64BitOffsets; }
    bool IsSwappingOffsets() const { return m_SwapBytes; }
    bool StartsNewBlock() const { return m_StartNewBlock; }
    size_t GetBlockDepth() const { return m_Blocks.size(); }
    const BlobBlock& GetTopBlock() const { return m_Blocks.back(); }

    // Opens a block for a structure of `size` bytes at the output's length rounded up to `alignment`
    // (a power of two), growing the output with zero bytes.
    void PushBlock(int64_t size, const void* data, int64_t alignment);
    void PopBlock() { m_Blocks.pop_back(); }

    // Writes one offset pointer at the top block's cursor: the distance from the pointer to where the
    // next block (aligned) will start, or 0 without a target. A pointer with a target makes the next
    // structure start its own block.
    void WriteOffsetPtr(bool hasTarget, BlobOffsetPtrRecord* record, int64_t alignment);
    // Stores an offset of the configured width at `position`, byte-swapped when asked to.
    void WriteOffset(int64_t position, int64_t value);

    template <class T> void Transfer(T& data, const char*, TransferMetaFlags = kNoTransferFlags)
    {
        TransferValue(data);
    }
    template <class T>
    void TransferWithTypeString(T& data, const char*, const char*, TransferMetaFlags = kNoTransferFlags)
    {
        TransferValue(data);
    }

    template <class T> void TransferBasicData(T& data)
    {
        static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>, "basic data is a number");
        T value = data;
        if (m_SwapBytes && sizeof(T) > 1)
            SwapEndianBytes(value);
        WriteInPlace(&value, sizeof(T), alignof(T));
    }
    void TransferBasicData(bool& data)
    {
        const uint8_t byte = data ? 1 : 0;
        WriteInPlace(&byte, 1, 1);
    }

    // An offset pointer to one structure (null when `target` is null), then the structure in its own
    // block.
    template <class T> void TransferOffsetPtr(T* target, const char* name)
    {
        WriteOffsetPtr(target != nullptr, nullptr, kPointerAlignment(alignof(T)));
        if (target != nullptr)
            Transfer(*target, name);
    }
    // A 32-bit element count, an offset pointer, then the elements side by side in one block.
    template <class T> void TransferOffsetArray(T* elements, uint32_t count, const char* name)
    {
        TransferBasicData(count);
        const bool hasTarget = elements != nullptr && count != 0;
        WriteOffsetPtr(hasTarget, nullptr, kPointerAlignment(alignof(T)));
        if (!hasTarget)
            return;
        PushBlock((int64_t)sizeof(T) * count, elements, kPointerAlignment(alignof(T)));
        for (uint32_t i = 0; i != count; ++i)
        {
            if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>)
                TransferBasicData(elements[i]);
            else
                SerializeTraits<T>::Transfer(elements[i], *this);
            AlignCursor(alignof(T));
        }
        PopBlock();
        (void)name;
    }

    void Align() {}

private:
    static constexpr int64_t kPointerAlignment(size_t a) { return a < 4 ? 4 : (int64_t)a; }

    template <class T> void TransferValue(T& data)
    {
        if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>)
            TransferBasicData(data);
        else if (m_StartNewBlock || m_Blocks.empty())
        {
            // Constant roots get 16-byte alignment, members their natural one.
            PushBlock((int64_t)sizeof(T), &data, m_Blocks.empty() ? 16 : kPointerAlignment(alignof(T)));
            SerializeTraits<T>::Transfer(data, *this);
            PopBlock();
        }
        else
        {
            AlignCursor(alignof(T));
            SerializeTraits<T>::Transfer(data, *this);
            AlignCursor(alignof(T));
        }
    }

    void AlignCursor(size_t alignment);
    void WriteInPlace(const void* bytes, size_t size, size_t alignment);

    dynamic_array<uint8_t>* m_Output;
    int32_t m_TargetPlatform;
    bool m_StartNewBlock;
    bool m_ReduceCopy;
    bool m_Use64BitOffsets;
    bool m_SwapBytes;
    std::deque<BlobBlock> m_Blocks;
};
