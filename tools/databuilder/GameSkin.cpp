/*
 * Turns a table of looks into the styles of a GUI skin script object. FillGameSkin walks the table
 * and the skin's slots by the same index, Apply writes one row into one style, SetState fetches
 * each background through the caller's lookup and SetOffset fills the four sides. The style map is
 * rebuilt before the slots are read and again after the last style and the font are set. A picture
 * that is not found does not stop the fill.
 */
#include "tools/databuilder/GameSkin.h"

#include <string>

#include "engine/imgui/script/IMGUIScript.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/api/rendering/Drawing.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "engine/text/Font.h"
#include "engine/textures/Texture2D.h"

namespace
{
namespace TE = TorvoEngine;

using Picture = std::function<Texture2D*(const char* name)>;

// A state with the picture named under "GameSkin/" (none when the name is empty) and a text colour.
void SetState(TE::GUIStyleState* state, const Picture& picture, const char* name, TE::Color text)
{
    // An empty or null name, like a picture the lookup does not find, leaves the background as it
    // was; the text colour is set either way.
    if (name != nullptr && name[0] != '\0')
    {
        // Table names carry neither folder nor extension: "button hover" is looked up as
        // "GameSkin/button hover.png".
        const std::string path = std::string("GameSkin/") + name + ".png";
        // The state takes the script-side texture, so the engine texture is exchanged for its
        // scripting object through its instance id.
        if (Texture2D* texture = picture(path.c_str()))
            state->set_background(reinterpret_cast<TE::Texture2D*>(
                Scripting::GetScriptingObjectForInstanceId(texture->GetInstanceID())));
    }
    state->set_textColor(text);
}

void SetOffset(TE::RectOffset* offset, int32_t left, int32_t right, int32_t top, int32_t bottom)
{
    offset->set_left(left);
    offset->set_right(right);
    offset->set_top(top);
    offset->set_bottom(bottom);
}

// One table row, filled by position. The six picture names share a type, so reordering these
// fields would still compile but put pictures on the wrong states.
struct StyleLook
{
    const char* normal;
    const char* hover;
    const char* active;
    const char* focused;
    const char* onNormal;
    const char* onHover;
    int32_t border;
    int32_t padding;
    int32_t margin;
    int32_t alignment; // 0 upper left, 1 upper centre, 4 middle centre
    // The scroll bar button rows use 0.001 instead of 0 along the bar, such as 0.001 wide by 15
    // high for the horizontal ones, which gives them a set size of almost nothing.
    float fixedWidth;
    float fixedHeight;
    bool wordWrap;
};

void Apply(TE::GUIStyle* style, const StyleLook& look, const Picture& picture)
{
    // Only the normal state gets the slightly dimmer text; the other seven turn it fully white,
    // even where their row names no picture.
    const TE::Color text{0.9f, 0.9f, 0.9f, 1.0f};
    const TE::Color bright{1.0f, 1.0f, 1.0f, 1.0f};
    SetState(style->get_normal(), picture, look.normal, text);
    SetState(style->get_hover(), picture, look.hover, bright);
    SetState(style->get_active(), picture, look.active, bright);
    SetState(style->get_focused(), picture, look.focused, bright);
    SetState(style->get_onNormal(), picture, look.onNormal, bright);
    SetState(style->get_onHover(), picture, look.onHover, bright);
    // The table has no columns for these last two states, so they borrow: a toggle that is on
    // shows "toggle active" while pressed and "toggle on" while focused.
    SetState(style->get_onActive(), picture, look.active, bright);
    SetState(style->get_onFocused(), picture, look.onNormal, bright);
    SetOffset(style->get_border(), look.border, look.border, look.border, look.border);
    SetOffset(style->get_padding(), look.padding, look.padding, look.padding, look.padding);
    SetOffset(style->get_margin(), look.margin, look.margin, look.margin, look.margin);
    style->set_alignment(look.alignment);
    style->set_fixedWidth(look.fixedWidth);
    style->set_fixedHeight(look.fixedHeight);
    style->set_wordWrap(look.wordWrap);
}
} // namespace

bool FillGameSkin(MonoBehaviour& behaviour, const Picture& picture, TextRenderingPrivate::Font* font)
{
    auto* skin = rt::As<TE::GUISkin>(reinterpret_cast<rt::Object*>(behaviour.GetInstance()));
    if (skin == nullptr)
        return false;
    skin->RebuildStyleMap();
    // By slot index: box 0, button 1, toggle 2, label 3, text field 4, text area 5, window 6, the sliders
    // and their thumbs 7 to 10, the scroll bars with their thumbs and buttons 11 to 18, the scroll view 19.
    const StyleLook looks[TE::GUISkin::kSlotCount] = {
        {"box", "", "", "", "", "", 4, 4, 4, 1, 0, 0, false},
        {"button", "button hover", "button active", "", "button on", "button on hover", 4, 4, 4, 4, 0, 0, false},
        {"toggle", "toggle hover", "toggle active", "", "toggle on", "toggle on hover", 4, 4, 4, 0, 0, 0, false},
        {"", "", "", "", "", "", 0, 3, 4, 0, 0, 0, true},
        {"textfield", "textfield hover", "", "textfield on", "", "", 3, 3, 4, 0, 0, 0, false},
        {"textfield", "textfield hover", "", "textfield on", "", "", 3, 3, 4, 0, 0, 0, true},
        {"window", "", "", "", "window on", "", 6, 6, 0, 1, 0, 0, false},
        {"horizontalslider", "", "", "", "", "", 3, 0, 4, 0, 0, 12, false},
        {"slider thumb", "slidert humb hover", "slider thumb active", "", "", "", 4, 0, 0, 0, 10, 12, false},
        {"verticalslider", "", "", "", "", "", 3, 0, 4, 0, 12, 0, false},
        {"slider thumb", "slidert humb hover", "slider thumb active", "", "", "", 4, 0, 0, 0, 12, 10, false},
        {"horizontal scrollbar", "", "", "", "", "", 4, 0, 1, 0, 0, 15, false},
        {"horizontal scrollbar thumb", "", "", "", "", "", 4, 0, 0, 0, 0, 13, false},
        {"", "", "", "", "", "", 0, 0, 0, 0, 0.001f, 15, false},
        {"", "", "", "", "", "", 0, 0, 0, 0, 0.001f, 15, false},
        {"vertical scrollbar", "", "", "", "", "", 4, 0, 1, 0, 15, 0, false},
        {"vertical scrollbar thumb", "", "", "", "", "", 4, 0, 0, 0, 13, 0, false},
        {"", "", "", "", "", "", 0, 0, 0, 0, 15, 0.001f, false},
        {"", "", "", "", "", "", 0, 0, 0, 0, 15, 0.001f, false},
        {"", "", "", "", "", "", 0, 0, 0, 0, 0, 0, false},
    };
    // Row and slot are matched by index alone, so a row must stay at its slot's position. A row
    // left out at the end would be zero-filled, and SetState accepts its null names.
    for (int32_t i = 0; i < TE::GUISkin::kSlotCount; ++i)
        Apply(skin->GetSlot(i), looks[i], picture);
    // Without a font no text field of the skin would take a typed character.
    if (font != nullptr)
        skin->set_font(
            reinterpret_cast<TE::Font*>(Scripting::GetScriptingObjectForInstanceId(font->GetInstanceID())));
    skin->RebuildStyleMap();
    return true;
}
