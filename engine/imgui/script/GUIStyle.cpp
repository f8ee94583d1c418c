// TorvoEngine.GUIStyle and TorvoEngine.GUIStyleState: script views of a native style record and of one of
// its states. Everything a style holds lives in the record; drawing and measuring happen natively.
#include "engine/imgui/script/IMGUIScript.h"

#include <cmath>
#include <cstdio>

#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/rendering/Drawing.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "engine/scripting/api/text/Text.h"

namespace TorvoEngine
{
namespace
{
using icall::Call;
using icall::Id;

GUIStyleState* GUIStyle::*const kStateFields[GUIStyle::kStateCount] = {
    &GUIStyle::m_Normal,   &GUIStyle::m_Hover,   &GUIStyle::m_Active,   &GUIStyle::m_Focused,
    &GUIStyle::m_OnNormal, &GUIStyle::m_OnHover, &GUIStyle::m_OnActive, &GUIStyle::m_OnFocused,
};
// By native offset index: border 0, margin 1, padding 2, overflow 3.
RectOffset* GUIStyle::*const kOffsetFields[4] = {&GUIStyle::m_Border, &GUIStyle::m_Margin, &GUIStyle::m_Padding,
                                                 &GUIStyle::m_Overflow};

void* StatePtr(GUIStyle* style, int32_t index)
{
    void* address = nullptr;
    Call<Id::GUIStyle_INTERNAL_CALL_GetStyleStatePtr>(style, index, &address);
    return address;
}
} // namespace

// --- GUIStyleState ------------------------------------------------------------------------------------------

void GUIStyleState::Ctor()
{
    m_SourceStyle = nullptr;
    Call<Id::GUIStyleState_Init>(this);
}

void GUIStyleState::CtorForStyle(GUIStyle* sourceStyle, void* source)
{
    m_SourceStyle = sourceStyle;
    m_Ptr = source;
}

void GUIStyleState::Finalize()
{
    // A state inside a style's record is the style's to free.
    if (m_SourceStyle == nullptr)
        Call<Id::GUIStyleState_Cleanup>(this);
}

GUIStyleState* GUIStyleState::CreateForStyle(GUIStyle* sourceStyle, void* source)
{
    auto* state = rt::New<GUIStyleState>();
    state->CtorForStyle(sourceStyle, source);
    state->m_Background = Call<Id::GUIStyleState_GetBackgroundInternal>(state);
    return state;
}

GUIStyleState* GUIStyleState::CreateForStyleDuringLoad(GUIStyle* sourceStyle, void* source)
{
    auto* state = rt::New<GUIStyleState>();
    state->CtorForStyle(sourceStyle, source);
    state->m_Background = Call<Id::GUIStyleState_GetBackgroundInternalFromDeserialization>(state);
    return state;
}

Texture2D* GUIStyleState::get_background()
{
    return m_Background;
}

void GUIStyleState::set_background(Texture2D* texture)
{
    Call<Id::GUIStyleState_SetBackgroundInternal>(this, texture);
    m_Background = texture;
}

void GUIStyleState::set_textColor(Color colour)
{
    Call<Id::GUIStyleState_INTERNAL_set_textColor>(this, &colour);
}

// --- GUIStyle -----------------------------------------------------------------------------------------------

void GUIStyle::Ctor()
{
    Call<Id::GUIStyle_Init>(this);
}

void GUIStyle::CtorCopy(GUIStyle* other)
{
    Call<Id::GUIStyle_InitCopy>(this, other);
}

void GUIStyle::Finalize()
{
    Call<Id::GUIStyle_Cleanup>(this);
}

void GUIStyle::InternalOnAfterDeserialize()
{
    m_CachedFont = Call<Id::GUIStyle_GetFontInternalDuringLoadingThread>(this);
    for (int32_t i = 0; i < kStateCount; ++i)
        this->*kStateFields[i] = GUIStyleState::CreateForStyleDuringLoad(this, StatePtr(this, i));
}

rt::String* GUIStyle::get_name()
{
    return Call<Id::GUIStyle_get_name>(this);
}
void GUIStyle::set_name(rt::String* name)
{
    Call<Id::GUIStyle_set_name>(this, name);
}
int32_t GUIStyle::get_imagePosition()
{
    return Call<Id::GUIStyle_get_imagePosition>(this);
}
void GUIStyle::set_imagePosition(int32_t value)
{
    Call<Id::GUIStyle_set_imagePosition>(this, value);
}
int32_t GUIStyle::get_alignment()
{
    return Call<Id::GUIStyle_get_alignment>(this);
}
void GUIStyle::set_alignment(int32_t value)
{
    Call<Id::GUIStyle_set_alignment>(this, value);
}
bool GUIStyle::get_wordWrap()
{
    return Call<Id::GUIStyle_get_wordWrap>(this);
}
void GUIStyle::set_wordWrap(bool value)
{
    Call<Id::GUIStyle_set_wordWrap>(this, value);
}
int32_t GUIStyle::get_clipping()
{
    return Call<Id::GUIStyle_get_clipping>(this);
}
void GUIStyle::set_clipping(int32_t value)
{
    Call<Id::GUIStyle_set_clipping>(this, value);
}
Vector2 GUIStyle::get_contentOffset()
{
    Vector2 value{};
    Call<Id::GUIStyle_INTERNAL_get_contentOffset>(this, &value);
    return value;
}
void GUIStyle::set_contentOffset(Vector2 value)
{
    Call<Id::GUIStyle_INTERNAL_set_contentOffset>(this, &value);
}
Vector2 GUIStyle::get_clipOffset()
{
    Vector2 value{};
    Call<Id::GUIStyle_INTERNAL_get_Internal_clipOffset>(this, &value);
    return value;
}
void GUIStyle::set_clipOffset(Vector2 value)
{
    Call<Id::GUIStyle_INTERNAL_set_Internal_clipOffset>(this, &value);
}
float GUIStyle::get_fixedWidth()
{
    return Call<Id::GUIStyle_get_fixedWidth>(this);
}
void GUIStyle::set_fixedWidth(float value)
{
    Call<Id::GUIStyle_set_fixedWidth>(this, value);
}
float GUIStyle::get_fixedHeight()
{
    return Call<Id::GUIStyle_get_fixedHeight>(this);
}
void GUIStyle::set_fixedHeight(float value)
{
    Call<Id::GUIStyle_set_fixedHeight>(this, value);
}
bool GUIStyle::get_stretchWidth()
{
    return Call<Id::GUIStyle_get_stretchWidth>(this);
}
void GUIStyle::set_stretchWidth(bool value)
{
    Call<Id::GUIStyle_set_stretchWidth>(this, value);
}
bool GUIStyle::get_stretchHeight()
{
    return Call<Id::GUIStyle_get_stretchHeight>(this);
}
void GUIStyle::set_stretchHeight(bool value)
{
    Call<Id::GUIStyle_set_stretchHeight>(this, value);
}
int32_t GUIStyle::get_fontSize()
{
    return Call<Id::GUIStyle_get_fontSize>(this);
}
void GUIStyle::set_fontSize(int32_t value)
{
    Call<Id::GUIStyle_set_fontSize>(this, value);
}
int32_t GUIStyle::get_fontStyle()
{
    return Call<Id::GUIStyle_get_fontStyle>(this);
}
void GUIStyle::set_fontStyle(int32_t value)
{
    Call<Id::GUIStyle_set_fontStyle>(this, value);
}
bool GUIStyle::get_richText()
{
    return Call<Id::GUIStyle_get_richText>(this);
}
void GUIStyle::set_richText(bool value)
{
    Call<Id::GUIStyle_set_richText>(this, value);
}

Font* GUIStyle::get_font()
{
    return Call<Id::GUIStyle_GetFontInternal>(this);
}

void GUIStyle::set_font(Font* font)
{
    Call<Id::GUIStyle_SetFontInternal>(this, font);
    m_CachedFont = font;
}

float GUIStyle::get_lineHeight()
{
    // Halves go to the even neighbour (the process keeps the default rounding mode).
    return std::nearbyint(Call<Id::GUIStyle_Internal_GetLineHeight>(m_Ptr));
}

bool GUIStyle::get_heightDependsOnWidth()
{
    return get_fixedHeight() == 0.0f && get_wordWrap() && get_imagePosition() != 2;
}

GUIStyleState* GUIStyle::GetState(int32_t index)
{
    GUIStyleState*& view = this->*kStateFields[index];
    if (view == nullptr)
        view = GUIStyleState::CreateForStyle(this, StatePtr(this, index));
    return view;
}

void GUIStyle::SetState(int32_t index, GUIStyleState* state)
{
    if (state == nullptr)
        rt::RaiseNullReferenceException();
    Call<Id::GUIStyle_AssignStyleState>(this, index, state->m_Ptr);
}

RectOffset* GUIStyle::GetOffset(int32_t index)
{
    RectOffset*& view = this->*kOffsetFields[index];
    if (view == nullptr)
    {
        void* address = nullptr;
        Call<Id::GUIStyle_INTERNAL_CALL_GetRectOffsetPtr>(this, index, &address);
        auto* offset = rt::New<RectOffset>();
        offset->m_Ptr = address;
        offset->m_SourceStyle = this;
        view = offset;
    }
    return view;
}

void GUIStyle::SetOffset(int32_t index, RectOffset* offset)
{
    if (offset == nullptr)
        rt::RaiseNullReferenceException();
    Call<Id::GUIStyle_AssignRectOffset>(this, index, offset->m_Ptr);
}

GUIStyle* GUIStyle::get_none()
{
    if (s_None == nullptr)
    {
        auto* style = rt::New<GUIStyle>();
        style->Ctor();
        s_None = style;
    }
    return s_None;
}

void GUIStyle::ResetNone()
{
    s_None = nullptr;
}

void GUIStyle::Draw(Rect position, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
{
    rt::ClassRunStaticConstructor(rt::ClassOf<GUIContent>());
    Internal_Draw(m_Ptr, GUIContent::get_none(), position, isHover, isActive, on, hasKeyboardFocus);
}

void GUIStyle::DrawText(Rect position, rt::String* text, bool isHover, bool isActive, bool on,
                        bool hasKeyboardFocus)
{
    Internal_Draw(m_Ptr, GUIContent::TempContentText(text), position, isHover, isActive, on, hasKeyboardFocus);
}

void GUIStyle::DrawImage(Rect position, Texture* image, bool isHover, bool isActive, bool on,
                         bool hasKeyboardFocus)
{
    Internal_Draw(m_Ptr, GUIContent::TempContentImage(image), position, isHover, isActive, on,
                  hasKeyboardFocus);
}

void GUIStyle::DrawContent(Rect position, GUIContent* content, bool isHover, bool isActive, bool on,
                           bool hasKeyboardFocus)
{
    Internal_Draw(m_Ptr, content, position, isHover, isActive, on, hasKeyboardFocus);
}

void GUIStyle::DrawForControl(Rect position, GUIContent* content, int32_t controlID)
{
    DrawForControlOn(position, content, controlID, false);
}

void GUIStyle::DrawForControlOn(Rect position, GUIContent* content, int32_t controlID, bool on)
{
    if (content == nullptr)
    {
        Debug::LogError(rt::StringNew("Style.Draw may not be called with GUIContent that is null."));
        return;
    }
    Call<Id::GUIStyle_INTERNAL_CALL_Internal_Draw2>(m_Ptr, &position, content, controlID, on);
}

void GUIStyle::Internal_Draw(void* target, GUIContent* content, Rect position, bool isHover, bool isActive,
                             bool on, bool hasKeyboardFocus)
{
    Internal_DrawArguments arguments{target, position, isHover ? 1 : 0, isActive ? 1 : 0, on ? 1 : 0,
                                     hasKeyboardFocus ? 1 : 0};
    Call<Id::GUIStyle_Internal_Draw>(target, content, &arguments);
}

void GUIStyle::Internal_DrawPrefixLabel(void* target, Rect position, GUIContent* content, int32_t controlID,
                                        bool on)
{
    Call<Id::GUIStyle_INTERNAL_CALL_Internal_DrawPrefixLabel>(target, &position, content, controlID, on);
}

Vector2 GUIStyle::CalcSize(GUIContent* content)
{
    Vector2 size{};
    Call<Id::GUIStyle_Internal_CalcSize>(m_Ptr, content, &size);
    return size;
}

Vector2 GUIStyle::CalcSizeWithConstraints(GUIContent* content, Vector2 constraints)
{
    Vector2 size{};
    Call<Id::GUIStyle_INTERNAL_CALL_Internal_CalcSizeWithConstraints>(m_Ptr, content, &constraints, &size);
    return size;
}

float GUIStyle::CalcHeight(GUIContent* content, float width)
{
    return Call<Id::GUIStyle_Internal_CalcHeight>(m_Ptr, content, width);
}

void GUIStyle::CalcMinMaxWidth(GUIContent* content, float* minWidth, float* maxWidth)
{
    Call<Id::GUIStyle_Internal_CalcMinMaxWidth>(m_Ptr, content, minWidth, maxWidth);
}

Vector2 GUIStyle::CalcPaddedSize(Vector2 contentSize)
{
    RectOffset* padding = get_padding();
    const float fixedWidth = get_fixedWidth();
    const float fixedHeight = get_fixedHeight();
    Vector2 size{};
    size.x = fixedWidth != 0.0f
                 ? fixedWidth
                 : std::ceil(contentSize.x + (float)padding->get_left() + (float)padding->get_right());
    size.y = fixedHeight != 0.0f
                 ? fixedHeight
                 : std::ceil(contentSize.y + (float)padding->get_top() + (float)padding->get_bottom());
    return size;
}

Vector2 GUIStyle::GetCursorPixelPosition(Rect position, GUIContent* content, int32_t cursorStringIndex)
{
    Vector2 out{};
    Call<Id::GUIStyle_INTERNAL_CALL_Internal_GetCursorPixelPosition>(m_Ptr, &position, content,
                                                                      cursorStringIndex, &out);
    return out;
}

int32_t GUIStyle::GetCursorStringIndex(Rect position, GUIContent* content, Vector2 cursorPixelPosition)
{
    return Call<Id::GUIStyle_INTERNAL_CALL_Internal_GetCursorStringIndex>(m_Ptr, &position, content,
                                                                           &cursorPixelPosition);
}

int32_t GUIStyle::GetNumCharactersThatFitWithinWidth(rt::String* text, float width)
{
    return Call<Id::GUIStyle_Internal_GetNumCharactersThatFitWithinWidth>(m_Ptr, text, width);
}

void GUIStyle::SetDefaultFont(Font* font)
{
    Call<Id::GUIStyle_SetDefaultFont>(font);
}

Color GUIStyle::CaretColour()
{
    GUISkin* skin = GUI::currentSkin;
    GUISettings* settings = skin != nullptr ? skin->get_settings() : nullptr;
    if (settings == nullptr)
        return Color{0, 0, 0, 0};
    const float speed = settings->get_cursorFlashSpeed();
    const float t = Time::get_realtimeSinceStartup() - Internal_GetCursorFlashOffset();
    if (speed == 0 || std::fmod(t, speed) / speed < 0.5f)
        return settings->get_cursorColor();
    return Color{0, 0, 0, 0};
}

void GUIStyle::DrawCursor(Rect position, GUIContent* content, int32_t, int32_t character)
{
    Event* current = Event::get_current();
    if (current == nullptr || current->get_type() != (int32_t)EventType::Repaint)
        return;
    Color colour = CaretColour();
    Call<Id::GUIStyle_INTERNAL_CALL_Internal_DrawCursor>(m_Ptr, &position, content, character, &colour);
}

void GUIStyle::DrawWithTextSelection(Rect position, GUIContent* content, int32_t controlID, int32_t first,
                                     int32_t last, bool drawSelectionAsComposition)
{
    Event* current = Event::get_current();
    GUISkin* skin = GUI::currentSkin;
    GUISettings* settings = skin != nullptr ? skin->get_settings() : nullptr;
    Internal_DrawWithTextSelectionArguments arguments{};
    arguments.target = m_Ptr;
    arguments.position = position;
    arguments.firstPos = first;
    arguments.lastPos = last;
    arguments.cursorColor = CaretColour();
    arguments.selectionColor = settings != nullptr ? settings->get_selectionColor() : Color{0.5f, 0.5f, 1, 1};
    arguments.isHover = current != nullptr && GUIRectContains(position, current->get_mousePosition()) ? 1 : 0;
    arguments.isActive = controlID == GUIUtility::get_hotControl() ? 1 : 0;
    arguments.on = 0;
    arguments.hasKeyboardFocus = controlID == GUIUtility::get_keyboardControl() && drawKeyboardFocus ? 1 : 0;
    arguments.drawSelectionAsComposition = drawSelectionAsComposition ? 1 : 0;
    Call<Id::GUIStyle_Internal_DrawWithTextSelection>(content, &arguments);
}

float GUIStyle::Internal_GetCursorFlashOffset()
{
    return Call<Id::GUIStyle_Internal_GetCursorFlashOffset>();
}

rt::String* GUIStyle::ToString()
{
    char text[512];
    std::snprintf(text, sizeof(text), "GUIStyle '%s'", rt::StringToUtf8(get_name()).c_str());
    return rt::StringNew(text);
}
} // namespace TorvoEngine
