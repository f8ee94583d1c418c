#pragma once
// SubstanceArchive (class 184): a procedural package as an asset. Its bytes live in a reference-counted
// shared record that materials hold while they use the package, with what linking keeps per package.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/utilities/ThreadSharedObject.h"
#include "engine/objects/NamedObject.h"
#include "engine/objects/ObjectTransferDeclarations.h"

struct SubstancePackageData : public ThreadSharedObject
{
    std::vector<uint8_t> assembly; // the package bytes
    // Set once the package was pushed to the linker, with the prototype names of the current link.
    bool pushed = false;
    std::set<std::string> pushedPrototypes;
    // Linked data saved in the package, by prototype name.
    std::map<std::string, std::vector<uint8_t>> savedLinkedData;

    void Acquire() { AddRef(); }
    void Drop() { Release(kMemSubstance); }
};

class SubstanceArchive : public NamedObject
{
    TORVO_DECLARE_CLASS(SubstanceArchive, NamedObject, 184)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    SubstanceArchive(MemoryLabel label, CreationRegistration mode);
    ~SubstanceArchive() override;

    // The shared record; the archive keeps one reference of its own.
    SubstancePackageData& GetPackageData() { return *m_Data; }
    void SetAssembly(const std::vector<uint8_t>& bytes) { m_Data->assembly = bytes; }

private:
    SubstancePackageData* m_Data;
};
