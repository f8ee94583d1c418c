/*
 * Collects the instance IDs reachable through owning references. CollectStrongReferences seeds an
 * IDCollectorFunctor, which runs a PPtrRemapper without write-back over each queued object, and
 * the remapper calls the same functor for the references it meets. The RemapObjectPPtrs function
 * must be set beforehand; without it the starting ID is erased again.
 */
#include "engine/serialize/PPtrRemapper.h"

#include "engine/serialize/IDCollector.h"

PPtrRemapper::PPtrRemapper(TransferInstructionFlags flags, bool writeBack, GenerateIDFunctor* functor)
    : TransferBase(flags, kMemDefault), m_Functor(functor), m_MetaFlagStack(kMemSerialization),
      m_MetaFlags(0), m_WriteBack(writeBack)
{
    m_MetaFlagStack.push_back(0);
}

void PPtrRemapper::PushMetaFlag(TransferMetaFlags flags)
{
    m_MetaFlags = flags | m_MetaFlagStack.back();
    m_MetaFlagStack.push_back(m_MetaFlags);
}

void PPtrRemapper::PopMetaFlag()
{
    // The bottom 0 entry is never removed, so back() stays valid after an unmatched pop.
    if (m_MetaFlagStack.size() > 1)
        m_MetaFlagStack.pop_back();
    m_MetaFlags = m_MetaFlagStack.back();
}

namespace
{
RemapObjectPPtrsFunction s_RemapObjectPPtrs = nullptr;
}

void SetRemapObjectPPtrsFunction(RemapObjectPPtrsFunction function)
{
    s_RemapObjectPPtrs = function;
}

RemapObjectPPtrsFunction GetRemapObjectPPtrsFunction()
{
    return s_RemapObjectPPtrs;
}

IDCollectorFunctor::IDCollectorFunctor(std::set<int32_t>& ids)
    : m_IDs(ids), m_Pending(kMemSerialization), m_Draining(false)
{
}

int32_t IDCollectorFunctor::GenerateInstanceID(int32_t instanceID, TransferMetaFlags metaFlags)
{
    if ((metaFlags & kMetaFlagOwningReference) == 0 || instanceID == 0)
        return instanceID;
    // An ID already in the set is not queued again, which ends cycles such as two objects owning
    // each other.
    if (!m_IDs.insert(instanceID).second)
        return instanceID;
    m_Pending.push_back(instanceID);
    // Calls made from within the walk below only queue their ID, so long ownership chains do not
    // deepen the stack.
    if (m_Draining)
        return instanceID;

    // The outermost call walks every object queued meanwhile.
    m_Draining = true;
    while (!m_Pending.empty())
    {
        const int32_t id = m_Pending.back();
        m_Pending.pop_back();
        PPtrRemapper remapper(kNoTransferInstructionFlags, false, this);
        if (s_RemapObjectPPtrs == nullptr || !s_RemapObjectPPtrs(id, remapper))
            m_IDs.erase(id); // no such object: it does not belong in the set
    }
    m_Draining = false;
    return instanceID;
}

void CollectStrongReferences(int32_t instanceID, std::set<int32_t>& ids)
{
    IDCollectorFunctor collector(ids);
    collector.GenerateInstanceID(instanceID, kMetaFlagOwningReference);
}
