// The controls of TorvoEngine.GUI: labels, boxes, buttons, repeat buttons and texture drawing. Every one
// runs only inside an OnGUI pass; labels and buttons are handled natively.
#include "engine/imgui/script/IMGUIScript.h"

#include <string>
#include <vector>

#include "engine/scripting/api/rendering/Drawing.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "platform/runtime/MethodAttributes.h"

namespace TorvoEngine
{
namespace
{
using icall::Call;
using icall::Id;

constexpr int32_t kNeverFocused = (int32_t)FocusType::NeverFocused;

// The runtime's string hash (h = h * 31 + c, wrapping) of a control kind's name.
int32_t Hint(const char* name)
{
    uint32_t h = 0;
    for (const char* c = name; *c != '\0'; ++c)
        h = h * 31u + (uint8_t)*c;
    return (int32_t)h;
}

struct Hints
{
    Hints()
    {
        GUI::boxHint = Hint("GUIBoxControl");
        GUI::repeatButtonHint = Hint("GUIRepeatButtonControl");
        GUI::sliderHint = Hint("GUISliderControl");
        GUI::scrollAreaHint = Hint("GUIScrollAreaControl");
    }
};

int32_t CurrentType()
{
    Event* current = Event::get_current();
    return current != nullptr ? current->get_type() : (int32_t)EventType::Used;
}


GUISkin* Skin()
{
    if (GUI::currentSkin == nullptr)
        rt::RaiseNullReferenceException();
    return GUI::currentSkin;
}
} // namespace

void GUI::EnsureHints()
{
    static const Hints s_Hints;
    (void)s_Hints;
}

void GUI::Label(Rect position, rt::String* text)
{
    GUIUtility::RequireGUIPass();
    LabelWithStyle(position, GUIContent::TempContentText(text), Skin()->get_labelStyle());
}

void GUI::LabelWithStyle(Rect position, GUIContent* content, GUIStyle* style)
{
    GUIUtility::RequireGUIPass();
    if (style == nullptr)
        rt::RaiseNullReferenceException();
    DoLabel(position, content, style->m_Ptr);
}

void GUI::DoLabel(Rect position, GUIContent* content, void* style)
{
    Call<Id::GUI_INTERNAL_CALL_DoLabel>(&position, content, style);
}

void GUI::Box(Rect position, GUIContent* content, GUIStyle* style)
{
    GUIUtility::RequireGUIPass();
    EnsureHints();
    const int32_t id = GUIUtility::GetControlID(boxHint, kNeverFocused);
    if (CurrentType() == (int32_t)EventType::Repaint)
    {
        if (style == nullptr)
            rt::RaiseNullReferenceException();
        style->DrawForControl(position, content, id);
    }
}

bool GUI::Button(Rect position, rt::String* text)
{
    GUIUtility::RequireGUIPass();
    return ButtonWithStyle(position, GUIContent::TempContentText(text), Skin()->get_buttonStyle());
}

bool GUI::ButtonWithContent(Rect position, GUIContent* content)
{
    GUIUtility::RequireGUIPass();
    return ButtonWithStyle(position, content, Skin()->get_buttonStyle());
}

bool GUI::ButtonWithStyle(Rect position, GUIContent* content, GUIStyle* style)
{
    GUIUtility::RequireGUIPass();
    if (style == nullptr)
        rt::RaiseNullReferenceException();
    return DoButton(position, content, style->m_Ptr);
}

bool GUI::DoButton(Rect position, GUIContent* content, void* style)
{
    return Call<Id::GUI_INTERNAL_CALL_DoButton>(&position, content, style);
}

bool GUI::RepeatButton(Rect position, GUIContent* content, GUIStyle* style, int32_t focus)
{
    GUIUtility::RequireGUIPass();
    EnsureHints();
    const int32_t id = GUIUtility::GetControlIDInRect(repeatButtonHint, focus, position);
    Event* current = Event::get_current();
    if (current == nullptr)
        return false;
    switch ((EventType)current->GetTypeForControl(id))
    {
    case EventType::MouseDown:
        if (GUIRectContains(position, current->get_mousePosition()))
        {
            GUIUtility::set_hotControl(id);
            current->Use();
        }
        return false;
    case EventType::MouseUp:
        if (GUIUtility::get_hotControl() != id)
            return false;
        GUIUtility::set_hotControl(0);
        current->Use();
        return GUIRectContains(position, current->get_mousePosition());
    case EventType::Repaint:
        if (style == nullptr)
            rt::RaiseNullReferenceException();
        style->DrawForControl(position, content, id);
        return GUIUtility::get_hotControl() == id && GUIRectContains(position, current->get_mousePosition());
    default:
        return false;
    }
}

void GUI::DrawTextureRegion(Rect position, Texture* texture, Rect texCoords)
{
    DrawTextureRegionBlended(position, texture, texCoords, true);
}

void GUI::DrawTextureRegionBlended(Rect position, Texture* texture, Rect texCoords, bool alphaBlend)
{
    GUIUtility::RequireGUIPass();
    if (CurrentType() != (int32_t)EventType::Repaint)
        return;
    InternalDrawTextureArguments arguments{};
    arguments.destRect = position;
    arguments.texture = texture;
    arguments.uvRect = texCoords;
    arguments.tint = Color::ToColor32(get_color());
    arguments.material = alphaBlend ? get_blendMaterial() : get_blitMaterial();
    Call<Id::Graphics_DrawTexture>(&arguments);
}

Color GUI::get_color()
{
    Color colour{};
    Call<Id::GUI_INTERNAL_get_color>(&colour);
    return colour;
}

void GUI::set_color(Color colour)
{
    Call<Id::GUI_INTERNAL_set_color>(&colour);
}

void GUI::set_changed(bool value)
{
    Call<Id::GUI_set_changed>(value);
}

Material* GUI::get_blendMaterial()
{
    return Call<Id::GUI_get_blendMaterial>();
}

Material* GUI::get_blitMaterial()
{
    return Call<Id::GUI_get_blitMaterial>();
}

bool GUI::get_usePageScrollbars()
{
    return Call<Id::GUI_get_usePageScrollbars>();
}

void GUI::InternalRepaintEditorWindow()
{
    Call<Id::GUI_InternalRepaintEditorWindow>();
}

int32_t GUITargetAttribute::GetGUITargetAttrValue(rt::Object* type, rt::String* methodName)
{
    rt::Class* klass = rt::ClassFromTypeObject(type);
    if (klass == nullptr || methodName == nullptr)
        return -1;
    const std::string name = rt::StringToUtf8(methodName);
    rt::Method* method = nullptr;
    for (rt::Class* k = klass; k != nullptr && method == nullptr; k = rt::ClassGetParent(k))
    {
        std::vector<rt::Method*> declared;
        rt::ClassGetMethods(k, declared);
        for (rt::Method* candidate : declared)
            if (rt::MethodIsInstance(candidate) && name == rt::MethodGetName(candidate))
            {
                method = candidate;
                break;
            }
    }
    if (method == nullptr)
        return -1;
    std::vector<rt::Object*> attributes;
    rt::MethodGetAttributes(method, nullptr, attributes, true);
    for (rt::Object* attribute : attributes)
        if (attribute != nullptr && rt::ObjectGetClass(attribute) == rt::ClassOf<GUITargetAttribute>())
            return static_cast<GUITargetAttribute*>(attribute)->displayMask;
    return -1;
}
} // namespace TorvoEngine
