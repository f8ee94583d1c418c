/*
 * Keeps a small table of named float properties and drives them from animation curves.
 * GenerateBinding hashes an attribute name, BindValue turns the hash into a table index kept in
 * the curve, and the two float accessors go straight from that index to the property's function,
 * with no name lookup during playback. Entries are appended and never moved, so a bound index
 * keeps its meaning.
 */
#include "engine/animation/bindings/GenericPropertyBinding.h"

#include "engine/core/utilities/Hash.h"

#include <cstring>

namespace
{
// The bound curve keeps the property index in its target pointer's place.
int32_t BoundIndex(const BoundCurve& bound)
{
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(bound.targetPtr));
}
} // namespace

bool GenericPropertyBinding::AddProperty(const char* name, int32_t valueType, Getter getter, Setter setter)
{
    if (m_Count >= kMaxProperties)
        return false;
    m_Properties[m_Count++] = Property{CRC32(name, std::strlen(name)), valueType, getter, setter};
    return true;
}

int32_t GenericPropertyBinding::Find(uint32_t nameHash) const
{
    // The scan stops at the first match, so a second property with the same name takes a slot but
    // is never reached.
    for (uint32_t i = 0; i < m_Count; ++i)
        if (m_Properties[i].nameHash == nameHash)
            return static_cast<int32_t>(i);
    return -1;
}

float GenericPropertyBinding::GetFloatValue(const BoundCurve& bound) const
{
    const int32_t index = BoundIndex(bound);
    // Slots from m_Count up hold null functions, hence the check against the count and not the
    // table size.
    if (index < 0 || static_cast<uint32_t>(index) >= m_Count || bound.targetObject == nullptr)
        return 0.0f;
    return m_Properties[index].getter(*bound.targetObject);
}

void GenericPropertyBinding::SetFloatValue(const BoundCurve& bound, float value) const
{
    const int32_t index = BoundIndex(bound);
    if (index < 0 || static_cast<uint32_t>(index) >= m_Count || bound.targetObject == nullptr)
        return;
    m_Properties[index].setter(*bound.targetObject, value);
}

bool GenericPropertyBinding::GenerateBinding(const char* attribute, bool pptrCurve,
                                             GenericBinding& binding) const
{
    if (pptrCurve)
        return false;
    const uint32_t hash = CRC32(attribute, std::strlen(attribute));
    if (Find(hash) < 0)
        return false;
    binding.attribute = hash;
    return true;
}

int32_t GenericPropertyBinding::BindValue(Object&, const GenericBinding& binding, BoundCurve& bound) const
{
    const int32_t index = Find(binding.attribute);
    if (index < 0 || binding.isPPtrCurve != 0)
        return kBindingMissed;
    bound.targetPtr = reinterpret_cast<void*>(static_cast<intptr_t>(index));
    return m_Properties[index].valueType;
}
