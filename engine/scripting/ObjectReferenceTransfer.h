#pragma once
// One object reference, kept as a bare instance ID, in every transfer kind: in files it is the pair
// (m_FileID "int", m_PathID "SInt64"), 12 bytes without padding, relative to the file being read or
// written. With TransferFileReferences the pair is converted through the persistent manager (a path
// ID of 0 always reads as null); without it the instance ID itself is the file ID and the path ID is 0.
// The caller declares the reference's own node ("PPtr<" + class name + ">"); these transfer its two
// children.
#include <cstdint>

#include "engine/objects/PersistentManagerInterface.h"
#include "engine/serialize/TransferFlags.h"

class Object;

namespace ObjectReference
{
template <class TransferFunction> void Transfer(int32_t& instanceID, TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        const int32_t remapped = transfer.GenerateInstanceID(instanceID);
        if (transfer.IsWriteBack())
            instanceID = remapped;
        return;
    }
    else
    {
        const bool fileReferences = transfer.NeedsInstanceIDRemapping();
        int32_t fileID = 0;
        int64_t pathID = 0;
        if constexpr (TransferFunction::IsWriting())
        {
            fileID = instanceID;
            if (fileReferences)
            {
                const LocalFileAndPathId local =
                    instanceID != 0 ? GetPersistentObjectProvider().InstanceIdToFileAndPathId(instanceID)
                                    : LocalFileAndPathId{};
                fileID = local.fileID;
                pathID = local.pathID;
            }
        }
        else if constexpr (TransferFunction::IsReading())
        {
            // Without file references an absent file ID (only the type-tree-matching read can miss one)
            // leaves the reference as it was.
            fileID = fileReferences ? 0 : instanceID;
        }
        transfer.Transfer(fileID, "m_FileID", kMetaFlagHidden);
        transfer.Transfer(pathID, "m_PathID", kMetaFlagHidden);
        if constexpr (TransferFunction::IsReading())
        {
            if (!fileReferences)
                instanceID = fileID;
            else
                instanceID =
                    pathID == 0 ? 0 : GetPersistentObjectProvider().FileAndPathIdToInstanceId(fileID, pathID);
        }
    }
}

template <class TypeTreeWriterT> void TransferTypeTree(TypeTreeWriterT& transfer)
{
    int32_t unused = 0;
    Transfer(unused, transfer);
}
template <class Reader> void TransferSafeRead(int32_t& instanceID, Reader& transfer)
{
    Transfer(instanceID, transfer);
}
template <class Reader> void TransferStreamRead(int32_t& instanceID, Reader& transfer)
{
    Transfer(instanceID, transfer);
}
template <class Reader> void TransferStreamReadSwapped(int32_t& instanceID, Reader& transfer)
{
    Transfer(instanceID, transfer);
}
template <class Writer> void TransferStreamWrite(int32_t instanceID, Writer& transfer)
{
    Transfer(instanceID, transfer);
}
template <class Remapper> void TransferRemapPPtrs(int32_t& instanceID, Remapper& transfer)
{
    Transfer(instanceID, transfer);
}

// The live object of the reference, loading it from its file when necessary; null for 0 and for a
// run-time ID (below 1) without a live object, which never touches a file.
Object* Dereference(int32_t instanceID);
// The same, null unless the object's class is the class or derives from it.
Object* DereferenceOfClass(int32_t instanceID, int32_t classID);
} // namespace ObjectReference
