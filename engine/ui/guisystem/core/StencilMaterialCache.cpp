/*
 * Hands out material copies that carry given stencil settings and shares them between equal
 * requests. Acquire either returns the base material untouched, raises the count of a matching
 * entry, or builds and records a new copy; Return lowers the count and destroys the copy at zero.
 * All of this works on one static list that is searched linearly and created on first use. Each
 * successful Acquire therefore needs one matching Return, while ReleaseAll drops everything
 * regardless of counts.
 */
#include "engine/ui/guisystem/core/StencilMaterialCache.h"

#include "engine/scripting/api/core/Logging.h"
#include "engine/ui/guisystem/GuiSystem.h"
#include "engine/ui/guisystem/core/PropertyAssign.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Format.h"

namespace guisystem
{
namespace TE = TorvoEngine;

namespace
{
rt::String* S(const char* text)
{
    return rt::StringNew(text);
}

// The first of the six stencil properties the material's shader lacks, or null.
const char* MissingStencilProperty(TE::Material* material)
{
    using C = StencilMaterialCache;
    // The alpha clip property is not in this list: a shader may lack it, and Acquire tests for it
    // separately.
    for (const char* property : {C::kStencilProperty, C::kOperationProperty, C::kCompareProperty,
                                 C::kReadMaskProperty, C::kWriteMaskProperty, C::kColorMaskProperty})
        if (!material->HasProperty(S(property)))
            return property;
    return nullptr;
}

// Reads the entry's fields, so they must all be filled in first. The arguments follow the
// placeholders of the format, where the write mask comes before the read mask.
rt::String* CopyName(const StencilMaterialEntry* e)
{
    return rt::StringFormat(S(StencilMaterialCache::kCopyNameFormat),
                            {rt::BoxValue(e->stencilId), rt::BoxValue(e->operation), rt::BoxValue(e->compareFunction),
                             rt::BoxValue(e->writeMask), rt::BoxValue(e->readMask), rt::BoxValue(e->colorMask),
                             rt::BoxValue(e->useAlphaClip), e->baseMaterial->get_name()});
}
} // namespace

rt::List<StencilMaterialEntry*>* StencilMaterialCache::Entries()
{
    if (s_entries == nullptr)
        s_entries = rt::NewList<StencilMaterialEntry*>();
    return s_entries;
}

// The early exits return the base material itself, which has no entry. A caller may still pass
// that result to Return, which then finds no match and does nothing.
TE::Material* StencilMaterialCache::Acquire(TE::Material* baseMaterial, int32_t stencilId, StencilOp operation,
                                            CompareFunction compareFunction, ColorWriteMask colorWriteMask,
                                            int32_t readMask, int32_t writeMask)
{
    // Without a stencil id and with all channels written there is nothing to change. An id of 0
    // with a narrower colour mask still gets a copy.
    if (stencilId <= 0 && colorWriteMask == ColorWriteMask::All)
        return baseMaterial;
    if (TE::Object::op_Equality(baseMaterial, nullptr))
        return baseMaterial;
    // A shader lacking any of the six properties cannot take the settings, so the graphic keeps
    // its base material and a warning names the first missing one.
    if (const char* missing = MissingStencilProperty(baseMaterial))
    {
        rt::Array<rt::Object*>* args = rt::NewArray<rt::Object*>(2);
        (*args)[0] = baseMaterial->get_name();
        (*args)[1] = S(missing);
        TE::Debug::LogWarningFormat(baseMaterial, S(kMissingPropertyFormat), args);
        return baseMaterial;
    }
    rt::List<StencilMaterialEntry*>* entries = Entries();
    for (int32_t i = 0; i < entries->get_Count(); ++i)
    {
        StencilMaterialEntry* e = entries->get_Item(i);
        // useAlphaClip is not compared because it follows from operation and writeMask, which are.
        // Two equal requests thus share one copy with a count of 2, and the second Return destroys
        // it.
        if (TE::Object::op_Equality(e->baseMaterial, baseMaterial) && e->stencilId == stencilId &&
            e->operation == operation && e->compareFunction == compareFunction && e->readMask == readMask &&
            e->writeMask == writeMask && e->colorMask == colorWriteMask)
        {
            ++e->count;
            return e->customMaterial;
        }
    }
    auto* e = rt::NewObject<StencilMaterialEntry>();
    e->count = 1;
    e->baseMaterial = baseMaterial;
    e->customMaterial = rt::NewObject<TE::Material>(baseMaterial);
    e->stencilId = stencilId;
    e->operation = operation;
    e->compareFunction = compareFunction;
    e->readMask = readMask;
    e->writeMask = writeMask;
    e->colorMask = colorWriteMask;
    // Alpha clipping matters only when the draw writes the stencil buffer: transparent pixels must
    // then be discarded, or the whole quad would be marked instead of the visible shape. Replace
    // with write mask 255 gives true; Keep, or a write mask of 0, gives false.
    e->useAlphaClip = operation != StencilOp::Keep && writeMask > 0;

    TE::Material* copy = e->customMaterial;
    // These flags keep the copy loaded, so its lifetime is governed by Return and ReleaseAll.
    copy->set_hideFlags(static_cast<TE::HideFlags>(kCopyHideFlags));
    copy->set_name(CopyName(e));
    copy->SetInt(S(kStencilProperty), stencilId);
    copy->SetInt(S(kOperationProperty), static_cast<int32_t>(operation));
    copy->SetInt(S(kCompareProperty), static_cast<int32_t>(compareFunction));
    copy->SetInt(S(kReadMaskProperty), readMask);
    copy->SetInt(S(kWriteMaskProperty), writeMask);
    copy->SetInt(S(kColorMaskProperty), static_cast<int32_t>(colorWriteMask));
    if (copy->HasProperty(S(kAlphaClipProperty)))
        copy->SetInt(S(kAlphaClipProperty), e->useAlphaClip ? 1 : 0);
    // The keyword is set either way, since the copy starts with the keywords of its base material,
    // which may already have it enabled.
    if (e->useAlphaClip)
        copy->EnableKeyword(S(kAlphaClipKeyword));
    else
        copy->DisableKeyword(S(kAlphaClipKeyword));
    entries->Add(e);
    return copy;
}

void StencilMaterialCache::Return(TE::Material* material)
{
    if (TE::Object::op_Equality(material, nullptr))
        return;
    rt::List<StencilMaterialEntry*>* entries = Entries();
    for (int32_t i = 0; i < entries->get_Count(); ++i)
    {
        StencilMaterialEntry* e = entries->get_Item(i);
        // Compares plain pointers, so only the very copy that Acquire gave out matches.
        if (e->customMaterial != material)
            continue;
        if (--e->count == 0)
        {
            ObjectDestroyer::Destroy(e->customMaterial);
            e->baseMaterial = nullptr;
            // Removing during the forward loop is fine because the method returns straight after
            // and never uses the shifted indices.
            entries->RemoveAt(i);
        }
        return;
    }
}

void StencilMaterialCache::ReleaseAll()
{
    rt::List<StencilMaterialEntry*>* entries = Entries();
    // Counts are ignored here, so users may still hold pointers to destroyed copies. Their later
    // Return finds no entry and does nothing. Copies that are already destroyed are skipped.
    for (int32_t i = 0; i < entries->get_Count(); ++i)
        if (TE::Material* copy = entries->get_Item(i)->customMaterial; !TE::Object::op_Equality(copy, nullptr))
            TE::Object::DestroyImmediate(copy);
    entries->Clear();
}

void RegisterStencilMaterialClasses(rt::Image* image)
{
    using namespace rt;
    ClassBuilder<StencilOp>(image, kNamespace, "StencilOp")
        .value("Keep", StencilOp::Keep)
        .value("Zero", StencilOp::Zero)
        .value("Replace", StencilOp::Replace)
        .value("IncrementSaturate", StencilOp::IncrementSaturate)
        .value("DecrementSaturate", StencilOp::DecrementSaturate)
        .value("Invert", StencilOp::Invert)
        .value("IncrementWrap", StencilOp::IncrementWrap)
        .value("DecrementWrap", StencilOp::DecrementWrap);
    ClassBuilder<CompareFunction>(image, kNamespace, "CompareFunction")
        .value("Disabled", CompareFunction::Disabled)
        .value("Never", CompareFunction::Never)
        .value("Less", CompareFunction::Less)
        .value("Equal", CompareFunction::Equal)
        .value("LessEqual", CompareFunction::LessEqual)
        .value("Greater", CompareFunction::Greater)
        .value("NotEqual", CompareFunction::NotEqual)
        .value("GreaterEqual", CompareFunction::GreaterEqual)
        .value("Always", CompareFunction::Always);
    ClassBuilder<ColorWriteMask>(image, kNamespace, "ColorWriteMask")
        .value("Alpha", ColorWriteMask::Alpha)
        .value("Blue", ColorWriteMask::Blue)
        .value("Green", ColorWriteMask::Green)
        .value("Red", ColorWriteMask::Red)
        .value("All", ColorWriteMask::All);
    using E = StencilMaterialEntry;
    ClassBuilder<E>(image, kNamespace, "StencilMaterialEntry", 0)
        .TORVO_RT_FIELD(E, baseMaterial)
        .TORVO_RT_FIELD(E, customMaterial)
        .TORVO_RT_FIELD(E, count)
        .TORVO_RT_FIELD(E, stencilId)
        .TORVO_RT_FIELD(E, operation)
        .TORVO_RT_FIELD(E, compareFunction)
        .TORVO_RT_FIELD(E, readMask)
        .TORVO_RT_FIELD(E, writeMask)
        .TORVO_RT_FIELD(E, useAlphaClip)
        .TORVO_RT_FIELD(E, colorMask)
        .constructor<&E::Ctor>();
    // This constant hides the string helper S for the rest of the function, so a runtime string
    // here has to be made with StringNew.
    constexpr uint32_t S = MethodAttr::Public | MethodAttr::Static;
    using C = StencilMaterialCache;
    // Abstract together with sealed is how the runtime's metadata expresses a static class. Both
    // Acquire overloads share a name, so each needs its full signature cast to be told apart.
    ClassBuilder<C>(image, kNamespace, "StencilMaterialCache",
                    TypeAttr::Public | TypeAttr::Abstract | TypeAttr::Sealed)
        .TORVO_RT_STATIC_FIELD(C, s_entries, FieldAttr::Private)
        .TORVO_RT_OVERLOAD(C, Acquire,
            (TE::Material* (*)(TE::Material*, int32_t, StencilOp, CompareFunction, ColorWriteMask, int32_t, int32_t)),
            S)
        .TORVO_RT_OVERLOAD(C, Acquire,
            (TE::Material* (*)(TE::Material*, int32_t, StencilOp, CompareFunction, ColorWriteMask)), S)
        .TORVO_RT_METHOD(C, Return, S);
}
} // namespace guisystem
