/*
 * Keeps a fixed table of float properties keyed by the CRC-32 of their names and sends animation
 * reads and writes through the registered functions. ResolveAttribute turns an attribute name into
 * its hash, BindCurve turns that hash into a table index, and GetFloat and SetFloat call through
 * that index, so entries must keep their positions while curves are bound to them.
 */
#include "engine/scripting/serialization/GenericPropertyBinding.h"

#include <cstring>

#include "engine/core/utilities/Hash.h"

bool GenericPropertyBinding::RegisterProperty(const char* name, Getter getter, Setter setter,
                                              uint32_t valueKind)
{
    if (m_Count >= kMaxProperties)
        return false;
    m_Properties[m_Count++] = Property{CRC32(name, std::strlen(name)), getter, setter, valueKind};
    return true;
}

float GenericPropertyBinding::GetFloat(const BoundAnimationCurve& bound) const
{
    // An unbound curve has index -1 and reads as 0; testing the sign first keeps the unsigned cast
    // from seeing a negative index.
    if (bound.propertyIndex < 0 || (uint32_t)bound.propertyIndex >= m_Count)
        return 0.0f;
    return m_Properties[bound.propertyIndex].getter(bound.targetObject);
}

void GenericPropertyBinding::SetFloat(const BoundAnimationCurve& bound, float value) const
{
    if (bound.propertyIndex < 0 || (uint32_t)bound.propertyIndex >= m_Count)
        return;
    m_Properties[bound.propertyIndex].setter(bound.targetObject, value);
}

bool GenericPropertyBinding::ResolveAttribute(const char* attribute, bool isReferenceCurve,
                                              AnimationBindingRecord& binding) const
{
    const uint32_t hash = CRC32(attribute, std::strlen(attribute));
    if (isReferenceCurve)
        return false;
    for (uint32_t i = 0; i < m_Count; ++i)
    {
        if (m_Properties[i].nameHash == hash)
        {
            binding.attribute = hash;
            return true;
        }
    }
    return false;
}

int32_t GenericPropertyBinding::BindCurve(Object*, const AnimationBindingRecord& binding,
                                          int32_t& boundIndex) const
{
    if (m_Count == 0)
        return -1;
    for (uint32_t i = 0; i < m_Count; ++i)
    {
        if (m_Properties[i].nameHash != binding.attribute)
            continue;
        if (binding.isReferenceCurve)
            return -1;
        // The first match wins, so a name registered twice binds to its earlier entry.
        boundIndex = (int32_t)i;
        return (int32_t)m_Properties[i].valueKind;
    }
    return -1;
}
