#pragma once
// Serializing a live object into a byte array and back, and copying the
// persistent state of one live object into another.
//
// The object type needs the transfer operations of Object
// (TransferStreamWrite, TransferStreamRead, TransferTypeTree) and, for
// CopySerializedState, GetClassID, HasPerObjectTypeTree, CheckConsistency and
// AfterLoad(int).
#include <cstdint>

#include "engine/core/memory/MemoryLabels.h"
#include "engine/core/utilities/DynamicArray.h"
#include "engine/serialize/TransferFlags.h"
#include "engine/serialize/TransferForward.h"

typedef void (*StreamWriteFunction)(StreamedBinaryWriter& writer, void* userData);
typedef void (*StreamReadFunction)(StreamedBinaryReader& reader, void* userData);
typedef void (*TypeTreeFunction)(TypeTreeWriter& writer, void* userData);

// Empties the array (freeing its storage) and fills it with what write
// produces through a StreamedBinaryWriter with the flags. Reports "Error while
// writing serialized data." and answers false when the result is inconsistent.
bool WriteSerializedBytes(dynamic_array<uint8_t>& bytes, TransferInstructionFlags flags,
                          StreamWriteFunction write, void* userData);
// Runs read over the array through a StreamedBinaryReader with the flags and
// label. Reports "Error while reading serialized data." and answers false when
// the read passed the array's end.
bool ReadSerializedBytes(const dynamic_array<uint8_t>& bytes, TransferInstructionFlags flags,
                         MemoryLabel label, StreamReadFunction read, void* userData);
// Builds two trees with the flags and answers whether they are equal.
bool AreTypeTreesEqual(TypeTreeFunction first, void* firstData, TypeTreeFunction second, void* secondData,
                       TransferInstructionFlags flags);
void ReportSerializedTypesMismatch();

template <class ObjectT>
bool SerializeObjectToBytes(ObjectT& object, dynamic_array<uint8_t>& bytes, TransferInstructionFlags flags)
{
    return WriteSerializedBytes(
        bytes, flags,
        [](StreamedBinaryWriter& w, void* o) { static_cast<ObjectT*>(o)->TransferStreamWrite(w); }, &object);
}

template <class ObjectT>
bool DeserializeObjectFromBytes(ObjectT& object, const dynamic_array<uint8_t>& bytes,
                                TransferInstructionFlags flags, MemoryLabel label = kMemBaseObject)
{
    return ReadSerializedBytes(
        bytes, flags, label,
        [](StreamedBinaryReader& r, void* o) { static_cast<ObjectT*>(o)->TransferStreamRead(r); }, &object);
}

// Copies the persistent state of source into destination (same class; for
// classes with per-object type trees, equal trees), then runs the
// destination's CheckConsistency and AfterLoad(0). Answers false, changing
// nothing, when the types do not match.
template <class ObjectT>
bool CopySerializedState(ObjectT& source, ObjectT& destination, MemoryLabel destinationLabel = kMemBaseObject)
{
    if (source.GetClassID() != destination.GetClassID())
    {
        ReportSerializedTypesMismatch();
        return false;
    }
    if (source.HasPerObjectTypeTree())
    {
        const TypeTreeFunction tree = [](TypeTreeWriter& w, void* o)
        { static_cast<ObjectT*>(o)->TransferTypeTree(w); };
        if (!AreTypeTreesEqual(tree, &source, tree, &destination, TransferCopyLiveObject))
        {
            ReportSerializedTypesMismatch();
            return false;
        }
    }
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    SerializeObjectToBytes(source, bytes, TransferCopyLiveObject);
    DeserializeObjectFromBytes(destination, bytes, TransferCopyLiveObject, destinationLabel);
    destination.CheckConsistency();
    destination.AfterLoad(0);
    return true;
}
