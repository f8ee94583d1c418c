#include "engine/objects/PreloadData.h"

#include "engine/objects/ClassRegistry.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/PPtrTransfer.h"

TORVO_IMPLEMENT_CLASS(PreloadData, "PreloadData")
TORVO_IMPLEMENT_OBJECT_SERIALIZE(PreloadData)

PreloadData::PreloadData(MemoryLabel label, CreationRegistration mode) : NamedObject(label, mode) {}

PreloadData::~PreloadData() {}

namespace
{
// The type-tree-matching read takes both arrays whatever type name they were stored under.
template <class TransferFunction, class Container>
void TransferAnyVector(TransferFunction& transfer, Container& data, const char* name)
{
    if constexpr (TransferFunction::IsSafeBinaryReader())
    {
        SafeBinaryConversion conversion = nullptr;
        if (transfer.BeginTransfer(name, "vector", &conversion, true) == 0)
            return;
        SerializeTraits<Container>::Transfer(data, transfer);
        transfer.EndTransfer();
    }
    else
        transfer.Transfer(data, name);
}
} // namespace

template <class TransferFunction> void PreloadData::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        // The asset list is visited without the owning-reference flag, so owning-reference collectors
        // do not follow it; the dependency names hold no references.
        transfer.Transfer(m_Assets, "m_Assets");
    }
    else
    {
        TransferAnyVector(transfer, m_Assets, "m_Assets");
        TransferAnyVector(transfer, m_Dependencies, "m_Dependencies");
    }
}

void RegisterPreloadDataClassCallbacks()
{
    RegisterNamedObjectClassCallbacks();
    RegisterClassCallbacks(PreloadData::kClassID, &PreloadData::RegisterClassInfoStatic, nullptr, nullptr,
                           nullptr);
}
