#pragma once
// The transfer of object references, one behaviour per transfer kind. On disk a reference is
// (m_FileID "int", m_PathID "SInt64"); in memory an instance ID (PPtr) or an address (DirectRef).
// With TransferFileReferences the pair is converted through the persistent manager; without it the
// instance ID itself is stored as the file ID and the path ID is 0.
#include <cstdint>
#include <string>

#include "engine/objects/Object.h"
#include "engine/objects/PPtr.h"
#include "engine/objects/PersistentManagerInterface.h"
#include "engine/serialize/SerializeTraits.h"
#include "engine/serialize/TransferFlags.h"

namespace pptr_transfer_detail
{
// Reads or writes the (file ID, path ID) pair of a reference whose instance ID is `instanceID`.
// Readers leave the read instance ID in `instanceID`. The remapper is handled by the callers.
template <class TransferFunction> void TransferInstanceID(int32_t& instanceID, TransferFunction& transfer)
{
    const bool fileReferences = transfer.NeedsInstanceIDRemapping();
    if constexpr (TransferFunction::IsTypeTreeWriter())
    {
        int32_t fileID = 0;
        int64_t pathID = 0;
        transfer.Transfer(fileID, "m_FileID", kMetaFlagHidden);
        transfer.Transfer(pathID, "m_PathID", kMetaFlagHidden);
    }
    else if constexpr (TransferFunction::IsWriting())
    {
        int32_t fileID = instanceID;
        int64_t pathID = 0;
        if (fileReferences)
        {
            const LocalFileAndPathId local =
                GetPersistentObjectProvider().InstanceIdToFileAndPathId(instanceID);
            fileID = local.fileID;
            pathID = local.pathID;
        }
        transfer.Transfer(fileID, "m_FileID", kMetaFlagHidden);
        transfer.Transfer(pathID, "m_PathID", kMetaFlagHidden);
    }
    else if constexpr (TransferFunction::IsReading())
    {
        // With file references an absent pair reads as null; without them an absent file ID (only the
        // type-tree-matching reader can miss one) leaves the instance ID unchanged.
        int32_t fileID = fileReferences ? 0 : instanceID;
        int64_t pathID = 0;
        transfer.Transfer(fileID, "m_FileID", kMetaFlagHidden);
        transfer.Transfer(pathID, "m_PathID", kMetaFlagHidden);
        if (fileReferences)
            instanceID = GetPersistentObjectProvider().FileAndPathIdToInstanceId(fileID, pathID);
        else
            instanceID = fileID;
    }
}

// The object a reference read resolves to: through the persistent manager's locked lookup while it
// reads an object from a file, else the plain dereference. Null unless of the class (or derived).
template <class TransferFunction>
Object* ResolveRead(int32_t instanceID, int32_t classID, TransferFunction& transfer)
{
    Object* object = nullptr;
    if (transfer.NeedsInstanceIDRemapping() && transfer.IsLockedReferenceLookup())
        object = instanceID != 0 ? Object::FindOrReadThreaded(instanceID, true) : nullptr;
    else
        object = DereferencePPtr(instanceID);
    // The virtual class ID: an object made for reading may not carry its class ID in its flag word yet.
    if (object != nullptr && !IsClassDerivedFrom(object->GetClassID(), classID))
        return nullptr;
    return object;
}
} // namespace pptr_transfer_detail

template <class T> const char* PPtr<T>::GetTypeString()
{
    static const std::string s_TypeString = std::string("PPtr<") + T::GetClassStringStatic() + ">";
    return s_TypeString.c_str();
}

template <class T> template <class TransferFunction> void PPtr<T>::Transfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        const int32_t remapped = transfer.GenerateInstanceID(m_InstanceID);
        if (transfer.IsWriteBack())
            m_InstanceID = remapped;
    }
    else
    {
        pptr_transfer_detail::TransferInstanceID(m_InstanceID, transfer);
    }
}

template <class T> template <class TransferFunction> void DirectRef<T>::Transfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        const int32_t remapped = transfer.GenerateInstanceID(GetInstanceID());
        if (transfer.IsWriteBack())
            m_Ptr = static_cast<T*>(DereferencePPtrOfClass(remapped, T::kClassID));
    }
    else if constexpr (TransferFunction::IsReading())
    {
        int32_t instanceID = GetInstanceID();
        pptr_transfer_detail::TransferInstanceID(instanceID, transfer);
        m_Ptr = static_cast<T*>(pptr_transfer_detail::ResolveRead(instanceID, T::kClassID, transfer));
    }
    else
    {
        int32_t instanceID = GetInstanceID();
        pptr_transfer_detail::TransferInstanceID(instanceID, transfer);
    }
}

template <class T> struct SerializeTraits<PPtr<T>>
{
    typedef PPtr<T> value_type;
    static const char* GetTypeString() { return PPtr<T>::GetTypeString(); }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool AllowTypeMismatch() { return false; }
    template <class TransferFunction> static void Transfer(value_type& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

// A DirectRef uses the type name of the PPtr of its class.
template <class T> struct SerializeTraits<DirectRef<T>>
{
    typedef DirectRef<T> value_type;
    static const char* GetTypeString() { return PPtr<T>::GetTypeString(); }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool AllowTypeMismatch() { return false; }
    template <class TransferFunction> static void Transfer(value_type& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};
