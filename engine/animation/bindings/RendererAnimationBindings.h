#pragma once
// Animation of any renderer (class 25): which material sits in a slot ("m_Materials.Array.data[n]",
// object-reference curves), single shader properties of its materials ("material._Name" for a float,
// "material._Name.x" or ".r" for one component of a vector or colour), and its receive-shadows flag.
// Animated properties never touch the materials: they go into the renderer's own property sheet, which
// draws over the materials' values.
#include "engine/animation/bindings/AnimationBinding.h"

#include <cstdint>

class Renderer;

// The attribute of a material property: the name's 28-bit hash in a generic binding, the registered
// name's index in a bound curve; the component of a vector, whether it was named as a colour channel,
// and whether the property is a float.
constexpr uint32_t kMaterialPropertyNameMask = 0x0FFFFFFFu;
constexpr int32_t kMaterialPropertyComponentShift = 28;
constexpr uint32_t kMaterialPropertyColorBit = 1u << 30;
constexpr uint32_t kMaterialPropertyFloatBit = 1u << 31;

class RendererAnimationBinding : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve&) const override { return 0.0f; }
    void SetFloatValue(const BoundCurve&, float) const override {}
    // The slot's material, 0 past the slots.
    int32_t GetPPtrValue(const BoundCurve& bound) const override;
    // Sets an existing slot; a slot past the renderer's slots is left alone.
    void SetPPtrValue(const BoundCurve& bound, int32_t instanceID) const override;
    // Object-reference curves of "m_Materials.Array.data[n]": the attribute becomes the slot n.
    bool GenerateBinding(const char* attribute, bool pptrCurve, GenericBinding& binding) const override;
    // The bound curve keeps the slot; answers the material class.
    int32_t BindValue(Object& target, const GenericBinding& binding, BoundCurve& bound) const override;

    static constexpr int32_t kCustomType = 21;
};

class RendererMaterialAnimationBinding : public IAnimationBinding
{
public:
    // The renderer's own sheet first, then the first material slot whose material has the property;
    // 0 without either.
    float GetFloatValue(const BoundCurve& bound) const override;
    // Into the renderer's own sheet (made when it has none), then its hashes again.
    void SetFloatValue(const BoundCurve& bound, float value) const override;
    void SetPPtrValue(const BoundCurve&, int32_t) const override {}
    int32_t GetPPtrValue(const BoundCurve&) const override { return 0; }
    // Float curves of "material.<name>" and "material.<name>.<x|y|z|w|r|g|b|a>"; the name is registered
    // as a shader property name.
    bool GenerateBinding(const char* attribute, bool pptrCurve, GenericBinding& binding) const override;
    // The bound curve keeps the registered name's index with the component and kind bits; a float value.
    int32_t BindValue(Object& target, const GenericBinding& binding, BoundCurve& bound) const override;

    static constexpr int32_t kCustomType = 22;
};

constexpr int32_t kRendererGenericPropertyCustomType = 26;
constexpr int32_t kRendererClassID = 25;
// The rect transform registers its local z position ("m_LocalPosition.z") through the animation module.
constexpr int32_t kRectTransformClassID = 224;
constexpr int32_t kRectTransformCustomType = 28;

// The bound value a binding of either class keeps in its curve.
uint32_t GetRendererBoundValue(const BoundCurve& bound);

// The real-time global illumination runtime's emission update: after an animated blue (third) component
// of "_EmissionColor" on a renderer with a dynamic lightmap, it gets the renderer and the sheet's full
// colour. By default it goes to the engine's GI module (GetEnlightenModule) when one is running;
// setting null restores that default.
using RealtimeEmissionUpdate = void (*)(Renderer& renderer, const float color[4]);
void SetRealtimeEmissionUpdate(RealtimeEmissionUpdate update);

// Installs the renderer class's binding steps (the module's class registration calls it): its
// initialise step makes the three bindings and registers them for class 25 under custom types 21, 22
// and 26, with the rect transform's for class 224 under type 28; its clean-up unregisters and frees them.
void InstallRendererAnimationBindings();
