#pragma once
// A table-driven custom binding for a handful of float-valued engine properties: a module adds each
// property once by name with a getter and a setter; curves bind by the CRC-32 of their attribute name
// and read and write through the added functions.
#include "engine/animation/bindings/AnimationBinding.h"

#include <cstdint>

class GenericPropertyBinding : public IAnimationBinding
{
public:
    typedef float (*Getter)(Object& target);
    typedef void (*Setter)(Object& target, float value);
    static constexpr uint32_t kMaxProperties = 16;

    // Appends a property answering `valueType` when bound; false (and nothing added) once the table is
    // full.
    bool AddProperty(const char* name, int32_t valueType, Getter getter, Setter setter);
    uint32_t GetPropertyCount() const { return m_Count; }

    float GetFloatValue(const BoundCurve& bound) const override;
    void SetFloatValue(const BoundCurve& bound, float value) const override;
    void SetPPtrValue(const BoundCurve&, int32_t) const override {}
    int32_t GetPPtrValue(const BoundCurve&) const override { return 0; }
    // Float curves only; the attribute becomes the name's CRC-32.
    bool GenerateBinding(const char* attribute, bool pptrCurve, GenericBinding& binding) const override;
    // The property's value type (the bound curve keeps its index), -1 for none and for object-reference
    // curves; the target is not examined.
    int32_t BindValue(Object& target, const GenericBinding& binding, BoundCurve& bound) const override;

private:
    struct Property
    {
        uint32_t nameHash;
        int32_t valueType;
        Getter getter;
        Setter setter;
    };
    // The index of the first property of that hash, or -1.
    int32_t Find(uint32_t nameHash) const;

    Property m_Properties[kMaxProperties] = {};
    uint32_t m_Count = 0;
};
