/*
 * Replaces icon keywords in a text mesh with tags that draw sprites inside the text, and gives the
 * renderer the materials those tags refer to. ApplyIcons does the work with keywords and icons
 * from IconRegistry and sprite rectangles from SharedLookupTable; the static EnsureAndApply and
 * ApplyToAll add the component where it is missing and then run it. TextShaderOverride is
 * separate: it puts its own shader and the text's colour on the material when its object's text
 * changes.
 */
#include "game/ui/InlineIconText.h"

#include <cmath>
#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/GameConstants.h"
#include "game/services/SharedLookupTable.h"
#include "game/sprites/IconRegistry.h"
#include "game/sprites/SpriteAtlasData.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Format.h"
#include "platform/runtime/lib/Text.h"

namespace TE = TorvoEngine;

namespace
{
// A mesh without a font takes icons of this size.
constexpr int32_t kFallbackFontSize = 32;
} // namespace

void InlineIconText::Init()
{
    // Runs once, so the mesh is looked up a single time however many callers come through here.
    if (m_initialised)
        return;
    m_textMesh = GetComponent<TE::TextMesh>();
    m_sourceText = TE::Object::op_Implicit(m_textMesh) ? m_textMesh->get_text() : nullptr;
    m_initialised = true;
}

bool InlineIconText::ContainsIconKeyword()
{
    // Tested first because an empty text can hold no keyword, which spares the registry lookup.
    if (rt::StringLength(m_sourceText) == 0)
        return false;
    IconRegistry* registry = IconRegistry::get_Instance();
    if (registry == nullptr)
        return false;
    rt::List<rt::String*>* keywords = registry->GetKeywords();
    for (int32_t i = 0; i < keywords->get_Count(); ++i)
        if (rt::StringContains(m_sourceText, keywords->get_Item(i)))
            return true;
    return false;
}

void InlineIconText::ApplyIcons()
{
    // Makes the method usable on a component that was added a moment ago and has not been
    // initialised yet.
    Init();
    if (!TE::Object::op_Implicit(m_textMesh) || rt::StringLength(m_sourceText) == 0)
        return;
    // The text may have changed since Init, so the current one is read again; text without a
    // keyword is left exactly as it is.
    m_sourceText = m_textMesh->get_text();
    if (rt::StringLength(m_sourceText) == 0 || !ContainsIconKeyword())
        return;
    auto* renderer = TE::Deref(GetComponent<TE::Renderer>());
    // The text is emptied and the renderer switched off while text and materials do not match.
    // From here on there must be no early return, or the mesh would stay blank and hidden.
    m_textMesh->set_text(rt::StringEmpty());
    const bool wasEnabled = renderer->get_enabled();
    renderer->set_enabled(false);

    rt::String* working = m_sourceText;
    auto* materials = rt::NewObject<rt::List<TE::Material*>>();
    IconRegistry* registry = IconRegistry::get_Instance();
    SharedLookupTable* sprites = SharedLookupTable::get_Instance();
    TE::Font* font = m_textMesh->get_font();
    const int32_t fontSize = TE::Object::op_Implicit(font) ? font->get_fontSize() : kFallbackFontSize;
    // The registry is not null here, because ContainsIconKeyword returns false without one.
    rt::List<rt::String*>* keywords = registry->GetKeywords();
    for (int32_t k = 0; k < keywords->get_Count(); ++k)
    {
        rt::String* keyword = keywords->get_Item(k);
        // The search runs on the text as already changed by earlier keywords, so their order
        // matters: if one keyword is part of a longer one and comes first, it breaks up the longer
        // one, which then no longer matches.
        if (!rt::StringContains(working, keyword))
            continue;
        InlineIcon* icon = registry->FindIcon(keyword);
        SpriteAtlasData* sprite =
            icon != nullptr && !TE::Object::RtIsNull(sprites) ? sprites->TryGet(icon->m_spriteName) : nullptr;
        // Without a sprite or a material the keyword stays in the text as plain letters and the
        // loop goes on.
        if (sprite == nullptr || !TE::Object::op_Implicit(icon->m_material))
            continue;
        // Slot 0 is kept for the text's own material, so icons count from 1. A material not yet in
        // the list gives -1 + 1 = 0; it is added and the new count is its slot. Icons sharing a
        // material share a slot, so the first two materials get 1 and 2 however many icons use
        // them.
        int32_t slot = materials->IndexOf(icon->m_material) + 1;
        if (slot == 0)
        {
            materials->Add(icon->m_material);
            slot = materials->get_Count();
        }
        // Rounded down to whole units: scale 1.2 at font size 32 gives 38.4, so 38.
        const int32_t size = static_cast<int32_t>(std::floor(icon->m_scale * static_cast<float>(fontSize)));
        const TE::Rect r = sprite->m_uvRect;
        icon->m_tag = rt::StringFormat(rt::StringNew(game::kIconTagFormat),
                                       {rt::BoxValue<int32_t>(size), rt::BoxValue<float>(r.x),
                                        rt::BoxValue<float>(r.y), rt::BoxValue<float>(r.width),
                                        rt::BoxValue<float>(r.height), rt::BoxValue<int32_t>(slot)},
                                       true);
        // All occurrences of the keyword are replaced at once by the same tag.
        working = rt::StringReplace(working, keyword, icon->m_tag);
    }
    if (materials->get_Count() > 0)
    {
        rt::Array<TE::Material*>* current = renderer->get_sharedMaterials();
        // One place more than there are icon materials: the renderer's first material stays at 0,
        // and list entry i goes to i + 1, matching the slots written into the tags. Further
        // materials the renderer had are dropped, so repeated runs do not make the array grow.
        auto* installed = rt::NewArray<TE::Material*>(materials->get_Count() + 1);
        (*installed)[0] = current != nullptr && current->Length() > 0 ? (*current)[0] : nullptr;
        for (int32_t i = 0; i < materials->get_Count(); ++i)
            (*installed)[i + 1] = materials->get_Item(i);
        renderer->set_sharedMaterials(installed);
    }
    // Puts back the earlier state instead of switching on, so a text that was hidden on purpose
    // stays hidden.
    renderer->set_enabled(wasEnabled);
    rt::String* separator = rt::StringNewUtf16(game::kIconSeparator, 1);
    // The separators frame the text even when every keyword was skipped. The replacement that
    // follows turns each two-unit kIconCollapsed sequence into a single separator.
    rt::String* framed = rt::StringConcat(rt::StringConcat(separator, working), separator);
    framed = rt::StringReplace(framed, rt::StringNewUtf16(game::kIconCollapsed, 2), separator);
    m_textMesh->set_text(framed);
}

void InlineIconText::EnsureAndApply(TE::Component* component)
{
    if (!TE::Object::op_Implicit(component))
        return;
    TE::GameObject* object = component->get_gameObject();
    auto* icons = object->GetComponent<InlineIconText>();
    if (!TE::Object::op_Implicit(icons))
        icons = object->AddComponent<InlineIconText>();
    icons->ApplyIcons();
}

// A null array is accepted and does nothing; null entries are skipped by EnsureAndApply.
void InlineIconText::ApplyToAll(rt::Array<TE::Component*>* components)
{
    for (int32_t i = 0; components != nullptr && i < components->Length(); ++i)
        EnsureAndApply((*components)[i]);
}

void TextShaderOverride::Ctor()
{
    MonoBehaviour::Ctor();
    m_color = TE::Color{1.0f, 1.0f, 1.0f, 1.0f};
}

void TextShaderOverride::OnTextChanged(TE::GameObject* changed)
{
    // The change may concern another object, so only a notice about this component's own object is
    // acted on.
    if (!TE::Object::op_Implicit(changed) || changed != get_gameObject())
        return;
    // The colour is taken from the mesh along with the first renderer lookup, so later changes of
    // the mesh colour are not picked up. While no renderer is found, the lookup is repeated at the
    // next change.
    if (m_renderer == nullptr)
    {
        m_renderer = GetComponent<TE::Renderer>();
        if (auto* mesh = GetComponent<TE::TextMesh>(); TE::Object::op_Implicit(mesh))
            m_color = mesh->get_color();
    }
    if (!TE::Object::op_Implicit(m_renderer))
        return;
    TE::Material* material = TE::Deref(m_renderer->get_material());
    material->set_shader(m_shader);
    material->set_color(m_color);
}

void RegisterInlineIconClasses(rt::Image* image)
{
    using I = InlineIconText;
    constexpr uint32_t P = rt::FieldAttr::Private;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    IconRegistry::RegisterClass(image);
    rt::ClassBuilder<I, TE::MonoBehaviour>(image, game::kGameNamespace, "InlineIconText",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(I, m_textMesh, P)
        .TORVO_RT_FIELD(I, m_sourceText, P)
        .TORVO_RT_FIELD(I, m_initialised, P)
        .constructor<&I::Ctor>()
        .TORVO_RT_METHOD(I, Awake)
        .TORVO_RT_METHOD(I, Start)
        .TORVO_RT_METHOD(I, Init)
        .TORVO_RT_METHOD(I, ApplyIcons)
        .TORVO_RT_METHOD(I, ContainsIconKeyword)
        .TORVO_RT_METHOD(I, EnsureAndApply, S)
        .TORVO_RT_METHOD(I, ApplyToAll, S);
    using T = TextShaderOverride;
    rt::ClassBuilder<T, TE::MonoBehaviour>(image, game::kGameNamespace, "TextShaderOverride",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(T, m_shader, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(T, m_renderer, P | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(T, m_color, P | rt::FieldAttr::NotSerialized)
        .constructor<&T::Ctor>()
        .TORVO_RT_METHOD(T, OnTextChanged);
}
