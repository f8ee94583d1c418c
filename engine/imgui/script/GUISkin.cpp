// TorvoEngine.GUISkin (the styles of every control, by slot and by name), TorvoEngine.GUISettings and the
// skin in force of TorvoEngine.GUI.
#include "engine/imgui/script/GUILayoutItems.h"
#include "engine/imgui/script/IMGUIScript.h"

#include <string>

#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/text/Text.h"

namespace TorvoEngine
{
namespace
{
using icall::Call;
using icall::Id;

GUIStyle* GUISkin::*const kSlots[GUISkin::kSlotCount] = {
    &GUISkin::m_box,
    &GUISkin::m_button,
    &GUISkin::m_toggle,
    &GUISkin::m_label,
    &GUISkin::m_textField,
    &GUISkin::m_textArea,
    &GUISkin::m_window,
    &GUISkin::m_horizontalSlider,
    &GUISkin::m_horizontalSliderThumb,
    &GUISkin::m_verticalSlider,
    &GUISkin::m_verticalSliderThumb,
    &GUISkin::m_horizontalScrollbar,
    &GUISkin::m_horizontalScrollbarThumb,
    &GUISkin::m_horizontalScrollbarLeftButton,
    &GUISkin::m_horizontalScrollbarRightButton,
    &GUISkin::m_verticalScrollbar,
    &GUISkin::m_verticalScrollbarThumb,
    &GUISkin::m_verticalScrollbarUpButton,
    &GUISkin::m_verticalScrollbarDownButton,
    &GUISkin::m_ScrollView,
};

// The order in which a rebuild visits the slots (by index, slot 1 at 0): the window's slot comes before
// the text field's and the text area's.
constexpr int32_t kRebuildOrder[GUISkin::kSlotCount] = {0, 1, 2, 3, 6, 4, 5, 7, 8, 9,
                                                        10, 11, 12, 13, 14, 15, 16, 17, 18, 19};

GUIStyle* NewStyle()
{
    auto* style = rt::New<GUIStyle>();
    style->Ctor();
    return style;
}
} // namespace

const char* const GUISkin::kSlotKeys[GUISkin::kSlotCount] = {
    "box",
    "button",
    "toggle",
    "label",
    "textfield",
    "textarea",
    "window",
    "horizontalslider",
    "horizontalsliderthumb",
    "verticalslider",
    "verticalsliderthumb",
    "horizontalscrollbar",
    "horizontalscrollbarthumb",
    "horizontalscrollbarleftbutton",
    "horizontalscrollbarrightbutton",
    "verticalscrollbar",
    "verticalscrollbarthumb",
    "verticalscrollbarupbutton",
    "verticalscrollbardownbutton",
    "scrollview",
};

// --- GUISettings --------------------------------------------------------------------------------------------

void GUISettings::Ctor()
{
    m_SelectWordOnDoubleClick = true;
    m_SelectLineOnTripleClick = true;
    m_CursorColor = Color{1, 1, 1, 1};
    m_CursorFlashSpeed = -1.0f;
    m_SelectionColor = Color{0.5f, 0.5f, 1.0f, 1.0f};
}

float GUISettings::get_cursorFlashSpeed()
{
    return m_CursorFlashSpeed >= 0.0f ? m_CursorFlashSpeed : Internal_GetCursorFlashSpeed();
}

float GUISettings::Internal_GetCursorFlashSpeed()
{
    return Call<Id::GUISettings_Internal_GetCursorFlashSpeed>();
}

// --- GUISkin ------------------------------------------------------------------------------------------------

void GUISkin::Ctor()
{
    m_Settings = rt::New<GUISettings>();
    m_Settings->Ctor();
    ScriptableObject::Ctor();
    m_CustomStyles = rt::NewArray<GUIStyle*>(1);
}

void GUISkin::OnEnable()
{
    Refresh();
}

void GUISkin::set_font(Font* font)
{
    m_Font = font;
    if (s_ActiveSkin == this)
        GUIStyle::SetDefaultFont(m_Font);
    Refresh();
}

GUIStyle* GUISkin::GetSlot(int32_t index)
{
    return this->*kSlots[index];
}

void GUISkin::SetSlot(int32_t index, GUIStyle* style)
{
    this->*kSlots[index] = style;
    Refresh();
}

void GUISkin::set_customStyles(rt::Array<GUIStyle*>* styles)
{
    m_CustomStyles = styles;
    Refresh();
}

GUIStyle* GUISkin::get_fallbackStyle()
{
    if (s_FallbackStyle == nullptr)
        s_FallbackStyle = NewStyle();
    return s_FallbackStyle;
}

void GUISkin::ResetStatics()
{
    s_ActiveSkin = nullptr;
    s_FallbackStyle = nullptr;
}

void GUISkin::Refresh()
{
    if (m_CustomStyles == nullptr)
        Debug::Log(rt::StringNew("The GUISkin has no custom styles list"));
    RebuildStyleMap();
}

void GUISkin::RebuildStyleMap()
{
    for (int32_t index : kRebuildOrder)
    {
        if (this->*kSlots[index] == nullptr)
            this->*kSlots[index] = NewStyle();
    }
    auto* map = rt::New<rt::Dictionary<rt::String*, GUIStyle*>>();
    map->CtorComparer(rt::StringComparer::get_OrdinalIgnoreCase());
    m_StyleMap = map;
    for (int32_t index : kRebuildOrder)
    {
        rt::String* key = rt::StringNew(kSlotKeys[index]);
        GUIStyle* style = this->*kSlots[index];
        map->set_Item(key, style);
        style->set_name(key);
    }
    if (m_CustomStyles != nullptr)
    {
        for (int32_t i = 0; i < m_CustomStyles->Length(); ++i)
        {
            GUIStyle* style = m_CustomStyles->Data()[i];
            if (style != nullptr)
                map->set_Item(style->get_name(), style);
        }
    }
    GUIStyle* fallback = get_fallbackStyle();
    fallback->set_stretchHeight(true);
    fallback->get_normal()->set_textColor(Color{1, 0, 0, 1});
}

GUIStyle* GUISkin::FindStyle(rt::String* name)
{
    if (!Object::op_Implicit(this))
    {
        Debug::LogError(rt::StringNew("The GUISkin is gone: it was destroyed"));
        return nullptr;
    }
    if (m_StyleMap == nullptr)
        RebuildStyleMap();
    GUIStyle* style = nullptr;
    return m_StyleMap->TryGetValue(name, &style) ? style : nullptr;
}

GUIStyle* GUISkin::GetStyleOrFallback(rt::String* name)
{
    if (GUIStyle* style = FindStyle(name))
        return style;
    Event* current = Event::get_current();
    const std::string message = "Unable to find style '" + rt::StringToUtf8(name) + "' in skin '" +
                                rt::StringToUtf8(get_name()) + "' " +
                                (current != nullptr ? GetEventTypeName(current->get_type()) : "Used");
    Debug::LogWarning(rt::StringNew(message.c_str()));
    return get_fallbackStyle();
}

rt::IEnumerator* GUISkin::GetEnumerator()
{
    if (m_StyleMap == nullptr)
        RebuildStyleMap();
    return m_StyleMap->ValuesToList()->GetEnumerator();
}

void GUISkin::SetActive()
{
    s_ActiveSkin = this;
    GUIStyle::SetDefaultFont(m_Font);
    if (GUISkinChanged* changed = skinChanged)
        changed->Invoke();
}

// --- GUI ----------------------------------------------------------------------------------------------------

GUISkin* GUI::get_skin()
{
    GUIUtility::RequireGUIPass();
    return currentSkin;
}

void GUI::set_skin(GUISkin* skin)
{
    GUIUtility::RequireGUIPass();
    if (!TorvoEngine::Object::op_Implicit(skin))
        skin = GUIUtility::get_DefaultSkin();
    currentSkin = skin;
    if (skin != nullptr)
        skin->SetActive();
}

void GUI::CallWindowDelegate(rt::Object* function, int32_t id, GUISkin* skin, int32_t forceRect, float width,
                             float height, GUIStyle* style)
{
    // The window's own layout tree, begun on Layout with the forced size when the window has one.
    GUILayoutUtility::SelectTree(id, true);
    GUISkin* remembered = currentSkin;
    Event* current = Event::get_current();
    if (current != nullptr && current->get_type() == (int32_t)EventType::Layout)
    {
        rt::Array<GUILayoutHint*>* hints = nullptr;
        if (forceRect != 0)
        {
            hints = rt::NewArray<GUILayoutHint*>(2);
            hints->Data()[0] = GUILayoutHint::Make(GUILayoutHintKind::WidthFixed, width);
            hints->Data()[1] = GUILayoutHint::Make(GUILayoutHintKind::HeightFixed, height);
        }
        // A window declared without a style lays its contents out as with the empty one.
        GUILayoutUtility::BeginWindowLayout(id, style != nullptr ? style : GUIStyle::get_none(), hints);
    }
    set_skin(skin);
    struct Restore
    {
        GUISkin* skin;
        int32_t windowId;
        ~Restore()
        {
            currentSkin = skin;
            currentWindowId = windowId;
        }
    } restore{remembered, currentWindowId};
    currentWindowId = id;
    if (function != nullptr)
        static_cast<WindowFunction*>(function)->Invoke(id);
    current = Event::get_current();
    if (current != nullptr && current->get_type() == (int32_t)EventType::Layout)
        GUILayoutUtility::RunLayout();
    if (remembered != nullptr)
        remembered->SetActive();
}
} // namespace TorvoEngine
