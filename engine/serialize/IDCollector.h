#pragma once
// Collection of the objects reachable through owning references.
#include <cstdint>
#include <set>

#include "engine/core/utilities/DynamicArray.h"
#include "engine/serialize/GenerateIDFunctor.h"

class PPtrRemapper;

// The object model's half of reference walks: resolves an instance ID
// (loading the object on demand) and runs the object's TransferRemapPPtrs
// with the given remapper. Answers false when no such object exists.
typedef bool (*RemapObjectPPtrsFunction)(int32_t instanceID, PPtrRemapper& remapper);
void SetRemapObjectPPtrsFunction(RemapObjectPPtrsFunction function);
RemapObjectPPtrsFunction GetRemapObjectPPtrsFunction();

// Follows only references whose current meta flags hold kMetaFlagOwningReference;
// every existing object reached is added to the set once and its own
// references are walked in turn (with a work list, so deep chains cannot
// exhaust the stack). IDs are answered unchanged.
class IDCollectorFunctor : public GenerateIDFunctor
{
public:
    explicit IDCollectorFunctor(std::set<int32_t>& ids);
    int32_t GenerateInstanceID(int32_t instanceID, TransferMetaFlags metaFlags) override;

private:
    std::set<int32_t>& m_IDs;
    dynamic_array<int32_t> m_Pending;
    bool m_Draining;
};

// Adds the object and everything reachable from it through owning references.
void CollectStrongReferences(int32_t instanceID, std::set<int32_t>& ids);
