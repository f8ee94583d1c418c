#pragma once
// The common head of every transfer kind and the defaults a kind inherits.
//
// Kinds (each a class with the same member operations, so one transfer
// function compiles against all of them):
//   TypeTreeWriter               records one type-tree node per field
//   SafeBinaryReader             reads bytes a stored type tree describes
//   StreamedBinaryReader         reads fields in declaration order
//   StreamedBinaryReaderSwapped  the same, swapping every value read
//   StreamedBinaryWriter         writes fields in declaration order
//   PPtrRemapper                 visits every object reference
// The member operations every kind offers:
//   Transfer(data, name, metaFlags), TransferWithTypeString(data, name, type, metaFlags),
//   TransferBasicData(value), TransferSTLStyleArray(container, metaFlags),
//   TransferSTLStyleMap(map, metaFlags), Align(), SetVersion(v), IsCurrentVersion(),
//   IsVersion(v), IsVersionAtMost(v), DidReadLastProperty(),
//   TransferTypeless(&byteSize, name, metaFlags), TransferTypelessData(byteSize, data),
//   TransferStreamingInfo(name, record), and the compile-time questions below.
#include <cstdint>

#include "engine/core/memory/MemoryLabels.h"
#include "engine/serialize/TransferFlags.h"

class TransferBase
{
public:
    explicit TransferBase(TransferInstructionFlags flags = kNoTransferInstructionFlags,
                          MemoryLabel label = kMemDefault)
        : m_Flags(flags), m_UserData(nullptr), m_MemoryLabel(label)
    {
    }

    TransferInstructionFlags GetFlags() const { return m_Flags; }
    void SetFlags(TransferInstructionFlags flags) { m_Flags = flags; }
    bool HasFlag(TransferInstructionFlags flag) const { return (m_Flags & flag) != 0; }

    void* GetUserData() const { return m_UserData; }
    void SetUserData(void* userData) { m_UserData = userData; }

    // The label for allocations made while reading (the label of the object read).
    MemoryLabel GetMemoryLabel() const { return m_MemoryLabel; }
    void SetMemoryLabel(MemoryLabel label) { m_MemoryLabel = label; }

    // References convert between (file ID, path ID) and instance IDs.
    bool NeedsInstanceIDRemapping() const { return (m_Flags & TransferFileReferences) != 0; }
    bool IsCopyingLiveObject() const { return (m_Flags & TransferCopyLiveObject) != 0; }
    bool IsLockedReferenceLookup() const { return (m_Flags & TransferLockedReferenceLookup) != 0; }

    // Which kind this is; each kind answers its own question with true.
    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return false; }
    static constexpr bool IsRemapPPtrTransfer() { return false; }
    static constexpr bool IsTypeTreeWriter() { return false; }
    static constexpr bool IsSafeBinaryReader() { return false; }
    static constexpr bool IsStreamedBinaryReader() { return false; }
    // True for the kinds that byte-swap what they read.
    static constexpr bool IsSwappingBytes() { return false; }

    // Versions matter only to the type-tree kinds; elsewhere the data is current.
    void SetVersion(int32_t) {}
    bool IsCurrentVersion() const { return true; }
    bool IsVersion(int32_t) const { return false; }
    bool IsVersionAtMost(int32_t) const { return false; }

    // Only the type-tree-matching reader can miss a field.
    bool DidReadLastProperty() const { return true; }

protected:
    TransferInstructionFlags m_Flags;
    void* m_UserData;
    MemoryLabel m_MemoryLabel;
};
