/*
 * Lets animation curves set a renderer's material slots, single components of shader properties
 * and the receive-shadows flag. An attribute string is first packed into 32 bits, then BindValue
 * stores a slot, a property index with flag bits, or a table index in the curve's target pointer,
 * and the getters and setters unpack it. Three static pointers own the binding objects:
 * registration creates them, the providers hand them out and the clean-up frees them. Property
 * writes go to the renderer's own sheet, and an animated emission colour is passed on to global
 * illumination.
 */
#include "engine/animation/bindings/RendererAnimationBindings.h"

#include "engine/animation/bindings/GenericPropertyBinding.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/interfaces/IEnlighten.h"
#include "engine/interfaces/ModuleInterfaces.h"
#include "engine/meshes/Renderer.h"
#include "engine/shaders/FastPropertyName.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/ShaderPropertySheet.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace
{
constexpr char kMaterialSlotPrefix[] = "m_Materials.Array.data[";
constexpr char kMaterialPropertyPrefix[] = "material.";
constexpr int32_t kMaterialClassID = 21;
// Dynamic lightmap indices from this value up mean the renderer has no real-time lightmap.
constexpr uint16_t kFirstNonLightmappedIndex = 0xFFFE;
// Values from -0.001 to 0.001 count as off: a curve at 0.0005 clears the flag, while 0.5 or -1
// sets it.
constexpr float kReceiveShadowsThreshold = 0.001f;

// The GI module's own update of the renderer's system, when a GI module runs.
void UpdateEmissionInGI(Renderer& renderer, const float color[4])
{
    IEnlighten* gi = GetEnlightenModule();
    if (gi == nullptr)
        return;
    const float colour[4] = {color[0], color[1], color[2], color[3]};
    gi->UpdateRendererEmission(renderer, colour);
}

// Never null, since SetRealtimeEmissionUpdate swaps null for the default; SetFloatValue therefore
// calls it untested.
RealtimeEmissionUpdate s_EmissionUpdate = &UpdateEmissionInGI;
RendererAnimationBinding* s_SlotBinding = nullptr;
RendererMaterialAnimationBinding* s_PropertyBinding = nullptr;
GenericPropertyBinding* s_GenericBinding = nullptr;

// The registry binds these bindings only to components of class 25 and its derived classes.
Renderer* BoundRenderer(const BoundCurve& bound)
{
    return static_cast<Renderer*>(bound.targetObject);
}

FastPropertyName BoundName(uint32_t value)
{
    FastPropertyName name;
    name.index = static_cast<int32_t>(value & kMaterialPropertyNameMask);
    return name;
}

int32_t BoundComponent(uint32_t value)
{
    return static_cast<int32_t>((value >> kMaterialPropertyComponentShift) & 3u);
}

bool IsVectorValue(uint32_t value)
{
    return (value & kMaterialPropertyFloatBit) == 0;
}

bool IsFloatValue(uint32_t value)
{
    // A set float bit together with the colour bit is neither a vector nor a float; such a value
    // reads as 0 and writes no property.
    return (value & kMaterialPropertyFloatBit) != 0 && (value & kMaterialPropertyColorBit) == 0;
}

// The component of a property suffix letter, with whether it names a colour channel; -1 for others.
int32_t ComponentOfLetter(char letter, bool& color)
{
    static const char kVectorLetters[] = "xyzw";
    static const char kColorLetters[] = "rgba";
    for (int32_t i = 0; i < 4; ++i)
    {
        if (letter == kColorLetters[i])
        {
            color = true;
            return i;
        }
        if (letter == kVectorLetters[i])
        {
            color = false;
            return i;
        }
    }
    return -1;
}

float ReceiveShadowsValue(Object& target)
{
    return static_cast<Renderer&>(target).GetReceiveShadows() ? 1.0f : 0.0f;
}

void SetReceiveShadowsValue(Object& target, float value)
{
    static_cast<Renderer&>(target).SetReceiveShadows(value > kReceiveShadowsThreshold ||
                                                     value < -kReceiveShadowsThreshold);
}

// The registered binding of one of the three, for the animation system's providers.
template <class T, T*& binding> IAnimationBinding* ProvideBinding()
{
    // The template takes the static pointer by reference, so the provider reads it at each call
    // and answers null once the binding is freed.
    return binding;
}

template <class T> T* MakeBinding()
{
    void* memory =
        LabeledAllocate(sizeof(T), alignof(T), kMemAnimation, kAllocateOptionNone, __FILE__, __LINE__);
    return new (memory) T();
}

template <class T> void FreeBinding(int32_t customType, T*& binding)
{
    UnregisterIAnimationBinding(customType, binding);
    if (binding == nullptr)
        return;
    binding->~T();
    LabeledFree(binding, kMemAnimation);
    binding = nullptr;
}

void RegisterRendererBindings()
{
    // The slot binding stands for all three: they are made and freed together, so without this
    // test a second call would overwrite live pointers and register again.
    if (s_SlotBinding != nullptr)
        return;
    s_SlotBinding = MakeBinding<RendererAnimationBinding>();
    s_PropertyBinding = MakeBinding<RendererMaterialAnimationBinding>();
    s_GenericBinding = MakeBinding<GenericPropertyBinding>();
    s_GenericBinding->AddProperty("m_ReceiveShadows", kBoundBoolValue, &ReceiveShadowsValue,
                                  &SetReceiveShadowsValue);
    RegisterIAnimationBindingProvider(kRendererClassID, RendererAnimationBinding::kCustomType,
                                      &ProvideBinding<RendererAnimationBinding, s_SlotBinding>);
    RegisterIAnimationBindingProvider(kRendererClassID, RendererMaterialAnimationBinding::kCustomType,
                                      &ProvideBinding<RendererMaterialAnimationBinding, s_PropertyBinding>);
    RegisterIAnimationBindingProvider(kRendererClassID, kRendererGenericPropertyCustomType,
                                      &ProvideBinding<GenericPropertyBinding, s_GenericBinding>);
}

void FreeRendererBindings()
{
    FreeBinding(RendererAnimationBinding::kCustomType, s_SlotBinding);
    FreeBinding(RendererMaterialAnimationBinding::kCustomType, s_PropertyBinding);
    FreeBinding(kRendererGenericPropertyCustomType, s_GenericBinding);
}
} // namespace

uint32_t GetRendererBoundValue(const BoundCurve& bound)
{
    // The pointer field carries a plain 32-bit number here and is not followed as an address;
    // SetBoundValue is the matching writer.
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(bound.targetPtr));
}

namespace
{
void SetBoundValue(BoundCurve& bound, uint32_t value)
{
    bound.targetPtr = reinterpret_cast<void*>(static_cast<uintptr_t>(value));
}
} // namespace

// --- material slots ---------------------------------------------------------------------------------------

bool RendererAnimationBinding::GenerateBinding(const char* attribute, bool pptrCurve,
                                               GenericBinding& binding) const
{
    const size_t prefixLength = sizeof(kMaterialSlotPrefix) - 1;
    if (!pptrCurve || std::strncmp(attribute, kMaterialSlotPrefix, prefixLength) != 0 ||
        std::strchr(attribute, ']') == nullptr)
        return false;
    // The prefix ends in the string's first bracket, so the digits start right after it: for
    // m_Materials.Array.data[3] the number read is 3, and parsing stops at the closing bracket.
    const char* digits = std::strchr(attribute, '[') + 1;
    // strtol sets errno on overflow but never clears it, so an older error would otherwise look
    // like a range failure here.
    errno = 0;
    const long slot = std::strtol(digits, nullptr, 10);
    // No negative slot exists (-1 is how clips say "none"), nor one past the 32-bit range.
    if (errno == ERANGE || slot < 0 || slot > INT32_MAX)
        return false;
    binding.attribute = static_cast<uint32_t>(slot);
    return true;
}

int32_t RendererAnimationBinding::BindValue(Object&, const GenericBinding& binding, BoundCurve& bound) const
{
    // The slot is stored without looking at the renderer's slot count; GetPPtrValue and
    // SetPPtrValue compare the two at each call.
    SetBoundValue(bound, binding.attribute);
    return kMaterialClassID;
}

int32_t RendererAnimationBinding::GetPPtrValue(const BoundCurve& bound) const
{
    Renderer* renderer = BoundRenderer(bound);
    const uint32_t slot = GetRendererBoundValue(bound);
    if (renderer == nullptr || slot >= static_cast<uint32_t>(renderer->GetMaterialCount()))
        return 0;
    return renderer->GetMaterialID(static_cast<int32_t>(slot));
}

void RendererAnimationBinding::SetPPtrValue(const BoundCurve& bound, int32_t instanceID) const
{
    Renderer* renderer = BoundRenderer(bound);
    // A slot read from a file is compared unsigned: one that reads negative is past every renderer's slots.
    const uint32_t slot = GetRendererBoundValue(bound);
    if (renderer == nullptr || slot >= static_cast<uint32_t>(renderer->GetMaterialCount()))
        return;
    renderer->SetMaterial(instanceID, static_cast<int32_t>(slot));
}

// --- material properties ----------------------------------------------------------------------------------

bool RendererMaterialAnimationBinding::GenerateBinding(const char* attribute, bool pptrCurve,
                                                       GenericBinding& binding) const
{
    const size_t prefixLength = sizeof(kMaterialPropertyPrefix) - 1;
    if (pptrCurve || std::strncmp(attribute, kMaterialPropertyPrefix, prefixLength) != 0)
        return false;
    const char* rest = attribute + prefixLength;
    // Without a further dot the whole rest is the name of a float; with one, the text before it is
    // the name and a single letter must follow.
    const char* dot = std::strchr(rest, '.');
    if (dot == nullptr)
    {
        binding.attribute = ShaderLab::HashPropertyName(rest) | kMaterialPropertyFloatBit;
        // Only the hash goes into the binding, so the name is also registered; BindValue looks it
        // up by that hash.
        ShaderLab::GetPropertyIndex(rest);
        return true;
    }
    // The first test guards the second: dot[2] is read only when dot[1] is not the end. A trailing
    // dot and a double suffix such as _Color.rg are both refused.
    if (dot[1] == '\0' || dot[2] != '\0')
        return false;
    bool color = false;
    const int32_t component = ComponentOfLetter(dot[1], color);
    if (component < 0)
        return false;
    const std::string name(rest, dot);
    // Component and kind sit above the 28-bit hash: .g is component 1 with the colour bit, adding
    // 0x50000000, while .y adds 0x10000000 and .a adds 0x70000000.
    binding.attribute = ShaderLab::HashPropertyName(name.c_str()) |
                        (static_cast<uint32_t>(component) << kMaterialPropertyComponentShift) |
                        (color ? kMaterialPropertyColorBit : 0u);
    ShaderLab::GetPropertyIndex(name.c_str());
    return true;
}

int32_t RendererMaterialAnimationBinding::BindValue(Object&, const GenericBinding& binding,
                                                    BoundCurve& bound) const
{
    // Swaps the low 28 bits from hash to property index and keeps the top four, so playback needs
    // no hash lookup.
    const int32_t index = ShaderLab::FindPropertyByHash(binding.attribute & kMaterialPropertyNameMask);
    SetBoundValue(bound, (static_cast<uint32_t>(index) & kMaterialPropertyNameMask) |
                             (binding.attribute & ~kMaterialPropertyNameMask));
    return kBoundFloatValue;
}

float RendererMaterialAnimationBinding::GetFloatValue(const BoundCurve& bound) const
{
    Renderer* renderer = BoundRenderer(bound);
    if (renderer == nullptr)
        return 0.0f;
    const uint32_t value = GetRendererBoundValue(bound);
    const FastPropertyName name = BoundName(value);
    const int32_t component = BoundComponent(value);
    // The sheet wins because it overrides the materials when drawing; a property it lacks falls
    // through to the materials.
    if (const ShaderPropertySheet* sheet = renderer->GetCustomProperties())
    {
        float vector[4] = {};
        float scalar = 0.0f;
        if (IsVectorValue(value) && sheet->GetVector(name, vector))
            return vector[component];
        if (IsFloatValue(value) && sheet->GetFloat(name, scalar))
            return scalar;
    }
    if (!IsVectorValue(value) && !IsFloatValue(value))
        return 0.0f;
    for (int32_t i = 0; i < renderer->GetMaterialCount(); ++i)
    {
        // A slot may yield no material, or one without this property; both are passed over and the
        // next slot is tried.
        Material* material =
            dynamic_instanceID_cast<Material>(Object::IDToPointer(renderer->GetMaterialID(i)));
        if (material == nullptr || !material->HasProperty(name))
            continue;
        if (IsFloatValue(value))
            return material->GetFloat(name);
        float color[4] = {};
        material->GetColor(name, color);
        return color[component];
    }
    return 0.0f;
}

void RendererMaterialAnimationBinding::SetFloatValue(const BoundCurve& bound, float value) const
{
    Renderer* renderer = BoundRenderer(bound);
    if (renderer == nullptr)
        return;
    const uint32_t bits = GetRendererBoundValue(bound);
    const FastPropertyName name = BoundName(bits);
    const int32_t component = BoundComponent(bits);
    ShaderPropertySheet& sheet = renderer->GetUniqueCustomProperties();
    if (IsVectorValue(bits))
    {
        const float initial[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        sheet.SetVectorComponent(name, component, initial, 0, value);
    }
    else if (IsFloatValue(bits))
        sheet.SetFloat(name, value);
    sheet.ComputeHashes();

    // A colour is animated one component at a time, so only the third one triggers the update,
    // giving one call instead of three when r, g and b are written in turn. Float properties are
    // generated with component 0 and stop here. The name comparison comes last, after the cheap
    // tests, and needs a valid name.
    if (component != 2 || renderer->m_LightmapIndexDynamic >= kFirstNonLightmappedIndex ||
        !name.IsValid() || std::strcmp(name.GetName(), "_EmissionColor") != 0)
        return;
    float color[4] = {};
    if (sheet.GetVector(name, color))
        s_EmissionUpdate(*renderer, color);
}

void SetRealtimeEmissionUpdate(RealtimeEmissionUpdate update)
{
    s_EmissionUpdate = update != nullptr ? update : &UpdateEmissionInGI;
}

void InstallRendererAnimationBindings()
{
    // Nothing is created here; the bindings come into being when the registration hook runs.
    RendererAnimationBindingHooks hooks;
    hooks.registerBindings = &RegisterRendererBindings;
    hooks.freeBindings = &FreeRendererBindings;
    SetRendererAnimationBindingHooks(hooks);
}
