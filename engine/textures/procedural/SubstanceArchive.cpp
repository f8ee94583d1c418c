/*
 * Ties a package's byte record to its asset: it allocates the record on construction, fills the
 * bytes on load and drops one reference on destruction.
 */
#include "engine/textures/procedural/SubstanceArchive.h"

#include <new>

#include "engine/objects/ObjectTransfer.h"

TORVO_IMPLEMENT_CLASS(SubstanceArchive, "SubstanceArchive")

SubstanceArchive::SubstanceArchive(MemoryLabel label, CreationRegistration mode) : NamedObject(label, mode)
{
    void* memory = LabeledAllocate(sizeof(SubstancePackageData), 16, kMemSubstance, 0, "", __LINE__);
    m_Data = new (memory) SubstancePackageData();
}

SubstanceArchive::~SubstanceArchive()
{
    // Only the archive's own reference goes; materials still holding the record keep it alive.
    m_Data->Drop();
}

template <class TransferFunction> void SubstanceArchive::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Data->assembly, "m_PackageData");
    transfer.Align();
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(SubstanceArchive)
