/*
 * Fills a dialog with a price, a message and an icon that depend on its mode and numbers. Starting
 * and opening both refresh the icon and the texts from the current fields. For the icon, the mode
 * picks a set of names, the current language picks one name from it, and the shared table turns
 * that name into a sprite. For the texts, the numbers go into format strings, the result is
 * written to the labels, and each label is then shrunk to its limits. The fitter stays on the
 * label's object and remembers the original size between refreshes.
 */
#include "game/ui/PriceDialog.h"

#include <algorithm>
#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/GameConstants.h"
#include "game/services/SharedLookupTable.h"
#include "game/sprites/ScreenRelativeSprite.h"
#include "game/ui/LocalizationManager.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace
{
// The search resumes behind the inserted value, so a value that itself contains the slot is not
// expanded again: "{0}{0}" with "a{0}" gives "a{0}a{0}". The slot must not be empty, since an
// empty one matches at every position.
std::string Replace(std::string text, const std::string& slot, const std::string& value)
{
    for (size_t at = text.find(slot); at != std::string::npos; at = text.find(slot, at + value.size()))
        text.replace(at, slot.size(), value);
    return text;
}
} // namespace

void LocalizedName::Ctor()
{
    m_default = nullptr;
    m_entries = nullptr;
}

// The first entry that matches the language and has text wins; a match with an empty value is
// passed over and the search goes on. A null language, no entries or no match gives the default,
// which may itself be null.
rt::String* LocalizedName::Resolve(rt::String* language)
{
    for (int32_t i = 0; m_entries != nullptr && language != nullptr && i < m_entries->get_Count(); ++i)
        if (LanguageEntry* entry = m_entries->get_Item(i); entry != nullptr &&
                                                           rt::StringEquals(entry->m_language, language) &&
                                                           rt::StringLength(entry->m_value) > 0)
            return entry->m_value;
    return m_default;
}

void LocalizedName::RegisterClass(rt::Image* image)
{
    using L = LocalizedName;
    rt::ClassBuilder<L>(image, game::kGameNamespace, "LocalizedName",
                        rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(L, m_default, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(L, m_entries, rt::FieldAttr::Public)
        .constructor<&L::Ctor>()
        .TORVO_RT_METHOD(L, Resolve);
}

void TextFitter::Fit(TE::TextMesh* text)
{
    if (!TE::Object::op_Implicit(text))
        return;
    TE::GameObject* object = text->get_gameObject();
    // The fitter is looked up before one is added, so a text keeps the same fitter, and with it
    // the base size, from call to call.
    TextFitter* fitter = object->GetComponent<TextFitter>();
    if (!TE::Object::op_Implicit(fitter))
        fitter = object->AddComponent<TextFitter>();
    if (TE::Object::op_Implicit(fitter))
        fitter->FitText(text);
}

// The size seen on the first call becomes the base, and every later fit is worked out from it.
// Shrinking therefore never compounds, and a shorter text gets its full size back.
void TextFitter::FitText(TE::TextMesh* text)
{
    if (!TE::Object::op_Implicit(text))
        return;
    const float size = text->get_characterSize();
    if (!m_hasBaseSize)
    {
        m_baseSize = size;
        m_hasBaseSize = true;
    }
    TE::Renderer* renderer = text->get_gameObject()->GetComponent<TE::Renderer>();
    float share = 1.0f;
    // Guards the division below. With no renderer or a size of zero the share stays 1, and the
    // base size is used.
    if (TE::Object::op_Implicit(renderer) && size > 0.0f)
    {
        const TE::Vector3 measured = renderer->get_bounds().get_size();
        // Scales the measured bounds back to what they would be at base size. With base 1, size
        // 0.5, a measured width of 3 and a limit of 4, the width at base is 6, so the share is 4 /
        // 6 and the new size about 0.67.
        const float toBase = m_baseSize / size;
        if (m_maxWidth > 0.0f && measured.x * toBase > m_maxWidth)
            share = std::min(share, m_maxWidth / (measured.x * toBase));
        // The smaller share wins, so both limits hold: 0.67 for width and 0.5 for height give 0.5.
        // A limit of zero or less is ignored, and the share never exceeds 1.
        if (m_maxHeight > 0.0f && measured.y * toBase > m_maxHeight)
            share = std::min(share, m_maxHeight / (measured.y * toBase));
    }
    if (m_baseSize * share != size)
        text->set_characterSize(m_baseSize * share);
}

void TextFitter::RegisterClass(rt::Image* image)
{
    using F = TextFitter;
    // The base size and its flag are not serialized, so a loaded fitter takes its base from the
    // text anew.
    rt::ClassBuilder<F, TE::MonoBehaviour>(image, game::kGameNamespace, "TextFitter",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(F, m_maxWidth, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(F, m_maxHeight, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(F, m_baseSize, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(F, m_hasBaseSize, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&F::Ctor>()
        .TORVO_RT_METHOD(F, Fit, rt::MethodAttr::Public | rt::MethodAttr::Static)
        .TORVO_RT_METHOD(F, FitText);
}

void PriceDialog::Ctor()
{
    DialogWindow::Ctor();
    m_iconNames0 = m_iconNames1 = nullptr;
    m_mode = m_first = m_second = m_price = 0;
    m_priceText = m_priceTextShadow = nullptr;
    m_messageTexts = nullptr;
    m_icon = nullptr;
    m_started = false;
}

void PriceDialog::Start()
{
    if (m_started)
        return;
    // Set before the base class starts, so a nested call would return at once.
    m_started = true;
    DialogWindow::Start();
    UpdateIcon();
    UpdateTexts();
}

// Refreshes before the base class opens the dialog, so fields changed since the last refresh are
// on the labels by then. It does not depend on Start having run.
void PriceDialog::OpenBody()
{
    UpdateIcon();
    UpdateTexts();
    DialogWindow::OpenBody();
}

void PriceDialog::UpdateIcon()
{
    SharedLookupTable* table = SharedLookupTable::get_Instance();
    // Any mode other than 0 and 1 has no names, and the icon keeps the sprite it has.
    if (!TE::Object::op_Implicit(table) || (m_mode != 0 && m_mode != 1))
        return;
    LocalizedName* names = m_mode == 0 ? m_iconNames0 : m_iconNames1;
    if (names == nullptr)
        return;
    LocalizationManager* localization = LocalizationManager::get_Instance();
    // Without a localization manager the language is null, which makes Resolve fall back to the
    // default name.
    rt::String* name =
        names->Resolve(TE::Object::op_Implicit(localization) ? localization->get_CurrentLanguage() : nullptr);
    // An empty name or one the table does not know also leaves the current sprite in place.
    if (TE::Object::op_Implicit(m_icon) && rt::StringLength(name) > 0)
        if (SpriteAtlasData* sprite = table->TryGet(name); sprite != nullptr)
            m_icon->SetSprite(sprite, false);
}

rt::String* PriceDialog::Message(int32_t mode, int32_t first, int32_t second)
{
    // The range test protects the array index; other modes put an empty string in the slot.
    const std::string modeText = mode == 0 || mode == 1 ? kModeTexts[mode] : "";
    // The mode's text goes in first, so a "{1}" or "{2}" inside it is filled by the next two steps
    // as well.
    std::string text = Replace(kMessageFormat, "{0}", modeText);
    text = Replace(text, "{1}", std::to_string(first));
    text = Replace(text, "{2}", std::to_string(second));
    return rt::StringNew(text.c_str());
}

void PriceDialog::UpdateTexts()
{
    rt::String* price = rt::StringNew(Replace(kPriceFormat, "{0}", std::to_string(m_price)).c_str());
    rt::String* message = Message(m_mode, m_first, m_second);
    for (int32_t i = 0; m_messageTexts != nullptr && i < m_messageTexts->Length(); ++i)
        if (TE::TextMesh* text = (*m_messageTexts)[i]; TE::Object::op_Implicit(text))
        {
            text->set_text(message);
            // Must follow set_text, because the fitter measures the bounds of the text being
            // shown.
            TextFitter::Fit(text);
        }
    // The price and its shadow get the same string, but each is fitted by its own fitter; either
    // label may be absent.
    for (TE::TextMesh* text : {m_priceText, m_priceTextShadow})
        if (TE::Object::op_Implicit(text))
        {
            text->set_text(price);
            TextFitter::Fit(text);
        }
}

void PriceDialog::RegisterClass(rt::Image* image)
{
    // The two helper classes have no other registration call here, so registering the dialog
    // brings them along.
    LocalizedName::RegisterClass(image);
    TextFitter::RegisterClass(image);
    using D = PriceDialog;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    // Used for the started flag: as it is not stored, a loaded dialog still goes through Start
    // once.
    constexpr uint32_t Priv = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    // Given to OpenBody and CloseBody, which are registered under the names Open and Close; a
    // lookup has to use those names.
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<D, DialogWindow>(image, game::kGameNamespace, "PriceDialog",
                                      rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(D, m_iconNames0, Pub)
        .TORVO_RT_FIELD(D, m_iconNames1, Pub)
        .TORVO_RT_FIELD(D, m_mode, Pub)
        .TORVO_RT_FIELD(D, m_first, Pub)
        .TORVO_RT_FIELD(D, m_second, Pub)
        .TORVO_RT_FIELD(D, m_price, Pub)
        .TORVO_RT_FIELD(D, m_priceText, Pub)
        .TORVO_RT_FIELD(D, m_priceTextShadow, Pub)
        .TORVO_RT_FIELD(D, m_messageTexts, Pub)
        .TORVO_RT_FIELD(D, m_icon, Pub)
        .TORVO_RT_FIELD(D, m_started, Priv)
        .constructor<&D::Ctor>()
        .TORVO_RT_METHOD(D, get_Mode)
        .TORVO_RT_METHOD(D, set_Mode)
        .TORVO_RT_METHOD(D, get_First)
        .TORVO_RT_METHOD(D, set_First)
        .TORVO_RT_METHOD(D, get_Second)
        .TORVO_RT_METHOD(D, set_Second)
        .TORVO_RT_METHOD(D, get_Price)
        .TORVO_RT_METHOD(D, set_Price)
        .TORVO_RT_METHOD(D, Awake)
        .TORVO_RT_METHOD(D, Start)
        .method<&D::OpenBody>("Open", V)
        .method<&D::CloseBody>("Close", V)
        .TORVO_RT_METHOD(D, UpdateIcon)
        .TORVO_RT_METHOD(D, UpdateTexts)
        .TORVO_RT_METHOD(D, Message, rt::MethodAttr::Public | rt::MethodAttr::Static);
}
