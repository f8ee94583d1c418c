#include "engine/objects/NamedObject.h"

#include <cstring>
#include <string>

#include "engine/objects/ClassRegistry.h"
#include "engine/objects/ObjectTransfer.h"

TORVO_IMPLEMENT_ABSTRACT_CLASS(NamedObject, "NamedObject")

NamedObject::NamedObject(MemoryLabel label, CreationRegistration mode) : EditorExtension(label, mode)
{
    m_Name.Reset();
}

void NamedObject::SetName(const char* name)
{
    if (name == nullptr)
        name = "";
    if (std::strcmp(name, m_Name.c_str()) == 0)
        return;
    m_Name.Assign(name, GetMemoryLabel());
}

template <class TransferFunction> void NamedObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        // A name holds no reference.
    }
    else if constexpr (TransferFunction::IsReading())
    {
        // A stored object without "m_Name" keeps the current name.
        std::string name = m_Name.c_str();
        transfer.Transfer(name, "m_Name", kMetaFlagHidden);
        if (name != m_Name.c_str())
            m_Name.Assign(name.c_str(), kMemString);
    }
    else
    {
        std::string name = m_Name.c_str();
        transfer.Transfer(name, "m_Name", kMetaFlagHidden);
    }
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(NamedObject)

void RegisterNamedObjectClassCallbacks()
{
    RegisterClassCallbacks(NamedObject::kClassID, &NamedObject::RegisterClassInfoStatic, nullptr, nullptr,
                           nullptr);
}
