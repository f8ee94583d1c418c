#pragma once
// The animation binding of blend-shape weights: clips address a skinned renderer's weights by
// "blendShape." and the channel name, bound by the name's CRC-32 to whichever channel carries it now, so
// that clips stay valid when a mesh's channels are reordered.
#include <cstdint>
#include <string>

#include "engine/objects/transform/RectTransform.h"

class BlendshapePropertyBinding : public Kinemor::IAnimationBinding
{
public:
    float GetFloatValue(const Kinemor::BoundValue& bound) const override;
    void SetFloatValue(const Kinemor::BoundValue& bound, float value) const override;
    void SetReferenceValue(const Kinemor::BoundValue&, int32_t) const override {}
    int32_t GetReferenceValue(const Kinemor::BoundValue&) const override { return 0; }
    // "blendShape." followed by a channel name (CRC-32 of the name as the attribute); object-reference
    // curves and other attributes are refused.
    bool GenerateBinding(const char* attribute, bool isReference,
                         Kinemor::BindingRecord& binding) const override;
    int32_t GetValueType(const Kinemor::BindingRecord&) const override { return kBoundFloatValueType; }
    // The channel of the target's mesh whose name hash is the attribute: its index, and the float value
    // type; -1 without mesh or channel.
    int32_t BindToTarget(Object* target, const Kinemor::BindingRecord& binding,
                         Kinemor::BoundValue& out) const override;
    // "m_BlendShapeWeights.Array.data[i]" of a skinned renderer, i below its mesh's channel count, gives
    // "blendShape." and the channel's name; anything else the empty string.
    std::string GetAttributeName(Object* target, const char* propertyPath) const override;
    // The property path of a bound index.
    std::string GetPropertyPath(const Kinemor::BindingRecord& binding) const override;
    static std::string AttributeToSerializedPath(int32_t boundIndex);

    static constexpr int32_t kBoundFloatValueType = 100002;
    static constexpr int32_t kBindingKind = 20;
};

// The CRC-32 of a channel name, as mesh channels and attributes carry it.
uint32_t BlendShapeNameHash(const char* name);

// Creates and registers the binding with the animation module when one is present; frees it again.
void RegisterBlendShapeBinding();
void UnregisterBlendShapeBinding();
