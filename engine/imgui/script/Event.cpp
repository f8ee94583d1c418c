// TorvoEngine.Event: the script-side view of one native input event record.
#include "engine/imgui/script/IMGUIScript.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "engine/scripting/api/core/Logging.h"

namespace TorvoEngine
{
namespace
{
using icall::Call;
using icall::Id;

constexpr int32_t kShift = 1, kControl = 2, kAlt = 4, kCommand = 8, kCapsLock = 32, kFunctionKey = 64;

enum class KeyFlag
{
    Unchanged,
    Function,
    ClearFunction,
};

struct KeyName
{
    std::u16string_view name;
    int32_t keyCode;
    char16_t character;
    KeyFlag flag;
};

// The key names of ParseKeyEvent, lower-case, one row each: keypad keys carry their character, the
// navigation and function keys set the function-key flag, return and space clear it.
constexpr KeyName kKeyNameCodes[] = {
    {u"[0]", 256, u'0', KeyFlag::Unchanged},
    {u"[1]", 257, u'1', KeyFlag::Unchanged},
    {u"[2]", 258, u'2', KeyFlag::Unchanged},
    {u"[3]", 259, u'3', KeyFlag::Unchanged},
    {u"[4]", 260, u'4', KeyFlag::Unchanged},
    {u"[5]", 261, u'5', KeyFlag::Unchanged},
    {u"[6]", 262, u'6', KeyFlag::Unchanged},
    {u"[7]", 263, u'7', KeyFlag::Unchanged},
    {u"[8]", 264, u'8', KeyFlag::Unchanged},
    {u"[9]", 265, u'9', KeyFlag::Unchanged},
    {u"[.]", 266, u'.', KeyFlag::Unchanged},
    {u"[/]", 267, u'/', KeyFlag::Unchanged},
    {u"[-]", 269, u'-', KeyFlag::Unchanged},
    {u"[+]", 270, u'+', KeyFlag::Unchanged},
    {u"[=]", 272, u'=', KeyFlag::Unchanged},
    {u"[equals]", 272, u'=', KeyFlag::Unchanged},
    {u"[enter]", 271, u'\n', KeyFlag::Unchanged},
    {u"up", 273, 0, KeyFlag::Function},
    {u"down", 274, 0, KeyFlag::Function},
    {u"left", 276, 0, KeyFlag::Function},
    {u"right", 275, 0, KeyFlag::Function},
    {u"insert", 277, 0, KeyFlag::Function},
    {u"home", 278, 0, KeyFlag::Function},
    {u"end", 279, 0, KeyFlag::Function},
    {u"pgdown", 281, 0, KeyFlag::Function},
    {u"page up", 280, 0, KeyFlag::Function},
    {u"pgup", 280, 0, KeyFlag::Function},
    {u"page down", 281, 0, KeyFlag::Function},
    {u"backspace", 8, 0, KeyFlag::Function},
    {u"delete", 127, 0, KeyFlag::Function},
    {u"tab", 9, 0, KeyFlag::Unchanged},
    {u"f1", 282, 0, KeyFlag::Function},
    {u"f2", 283, 0, KeyFlag::Function},
    {u"f3", 284, 0, KeyFlag::Function},
    {u"f4", 285, 0, KeyFlag::Function},
    {u"f5", 286, 0, KeyFlag::Function},
    {u"f6", 287, 0, KeyFlag::Function},
    {u"f7", 288, 0, KeyFlag::Function},
    {u"f8", 289, 0, KeyFlag::Function},
    {u"f9", 290, 0, KeyFlag::Function},
    {u"f10", 291, 0, KeyFlag::Function},
    {u"f11", 292, 0, KeyFlag::Function},
    {u"f12", 293, 0, KeyFlag::Function},
    {u"f13", 294, 0, KeyFlag::Function},
    {u"f14", 295, 0, KeyFlag::Function},
    {u"f15", 296, 0, KeyFlag::Function},
    {u"escape", 27, 0, KeyFlag::Unchanged},
    {u"return", 13, u'\n', KeyFlag::ClearFunction},
    {u"space", 32, u' ', KeyFlag::ClearFunction},
};
static_assert(std::size(kKeyNameCodes) == 49);

struct KeyCodeName
{
    const char* name;
    int32_t code;
};

// The KeyCode enumerators a key string may name when it is not one of the key names above.
constexpr KeyCodeName kKeyCodeNames[] = {
    {"None", 0}, {"Backspace", 8}, {"Tab", 9}, {"Clear", 12}, {"Return", 13}, {"Pause", 19},
    {"Escape", 27}, {"Space", 32}, {"Exclaim", 33}, {"DoubleQuote", 34}, {"Hash", 35}, {"Dollar", 36},
    {"Ampersand", 38}, {"Quote", 39}, {"LeftParen", 40}, {"RightParen", 41}, {"Asterisk", 42},
    {"Plus", 43}, {"Comma", 44}, {"Minus", 45}, {"Period", 46}, {"Slash", 47}, {"Alpha0", 48},
    {"Alpha1", 49}, {"Alpha2", 50}, {"Alpha3", 51}, {"Alpha4", 52}, {"Alpha5", 53}, {"Alpha6", 54},
    {"Alpha7", 55}, {"Alpha8", 56}, {"Alpha9", 57}, {"Colon", 58}, {"Semicolon", 59}, {"Less", 60},
    {"Equals", 61}, {"Greater", 62}, {"Question", 63}, {"At", 64}, {"LeftBracket", 91},
    {"Backslash", 92}, {"RightBracket", 93}, {"Caret", 94}, {"Underscore", 95}, {"BackQuote", 96},
    {"A", 97}, {"B", 98}, {"C", 99}, {"D", 100}, {"E", 101}, {"F", 102}, {"G", 103}, {"H", 104},
    {"I", 105}, {"J", 106}, {"K", 107}, {"L", 108}, {"M", 109}, {"N", 110}, {"O", 111}, {"P", 112},
    {"Q", 113}, {"R", 114}, {"S", 115}, {"T", 116}, {"U", 117}, {"V", 118}, {"W", 119}, {"X", 120},
    {"Y", 121}, {"Z", 122}, {"Delete", 127}, {"Keypad0", 256}, {"Keypad1", 257}, {"Keypad2", 258},
    {"Keypad3", 259}, {"Keypad4", 260}, {"Keypad5", 261}, {"Keypad6", 262}, {"Keypad7", 263},
    {"Keypad8", 264}, {"Keypad9", 265}, {"KeypadPeriod", 266}, {"KeypadDivide", 267},
    {"KeypadMultiply", 268}, {"KeypadMinus", 269}, {"KeypadPlus", 270}, {"KeypadEnter", 271},
    {"KeypadEquals", 272}, {"UpArrow", 273}, {"DownArrow", 274}, {"RightArrow", 275},
    {"LeftArrow", 276}, {"Insert", 277}, {"Home", 278}, {"End", 279}, {"PageUp", 280},
    {"PageDown", 281}, {"F1", 282}, {"F2", 283}, {"F3", 284}, {"F4", 285}, {"F5", 286}, {"F6", 287},
    {"F7", 288}, {"F8", 289}, {"F9", 290}, {"F10", 291}, {"F11", 292}, {"F12", 293}, {"F13", 294},
    {"F14", 295}, {"F15", 296}, {"Numlock", 300}, {"CapsLock", 301}, {"ScrollLock", 302},
    {"RightShift", 303}, {"LeftShift", 304}, {"RightControl", 305}, {"LeftControl", 306},
    {"RightAlt", 307}, {"LeftAlt", 308}, {"Mouse0", 323}, {"Mouse1", 324}, {"Mouse2", 325},
    {"Mouse3", 326}, {"Mouse4", 327}, {"Mouse5", 328}, {"Mouse6", 329},
};

char16_t Lower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
}

// The KeyCode of an enumerator name, ignoring case; false when the name is none.
bool ParseKeyCodeName(std::u16string_view lowered, int32_t& code)
{
    for (const KeyCodeName& entry : kKeyCodeNames)
    {
        const std::string_view name(entry.name);
        if (name.size() != lowered.size())
            continue;
        bool same = true;
        for (size_t i = 0; i < name.size() && same; ++i)
            same = Lower(char16_t(name[i])) == lowered[i];
        if (same)
        {
            code = entry.code;
            return true;
        }
    }
    return false;
}

std::string Utf8(std::u16string_view text)
{
    rt::String* s = rt::StringNewUtf16(text.data(), (int32_t)text.size());
    return rt::StringToUtf8(s);
}

const char* EventTypeName(int32_t type)
{
    static constexpr const char* kNames[] = {
        "MouseDown", "MouseUp", "MouseMove", "MouseDrag", "KeyDown", "KeyUp", "ScrollWheel", "Repaint",
        "Layout", "DragUpdated", "DragPerform", "Ignore", "Used", "ValidateCommand", "ExecuteCommand",
        "DragExited", "ContextClick",
    };
    return type >= 0 && type < (int32_t)std::size(kNames) ? kNames[type] : "Unknown";
}

std::string ModifierNames(int32_t modifiers)
{
    static constexpr const char* kNames[] = {"Shift", "Control", "Alt", "Command", "Numeric", "CapsLock",
                                             "FunctionKey"};
    std::string out;
    for (int32_t bit = 0; bit < (int32_t)std::size(kNames); ++bit)
    {
        if ((modifiers & (1 << bit)) == 0)
            continue;
        if (!out.empty())
            out += ", ";
        out += kNames[bit];
    }
    return out.empty() ? "None" : out;
}
} // namespace

const char* GetEventTypeName(int32_t type)
{
    return EventTypeName(type);
}

void Event::Ctor()
{
    CtorForDisplay(0);
}

void Event::CtorForDisplay(int32_t displayIndex)
{
    Call<Id::Event_Init>(this, displayIndex);
}

void Event::Finalize()
{
    Call<Id::Event_Cleanup>(this);
}

int32_t Event::get_rawType()
{
    return Call<Id::Event_get_rawType>(this);
}

int32_t Event::get_type()
{
    return Call<Id::Event_get_type>(this);
}

void Event::set_type(int32_t type)
{
    Call<Id::Event_set_type>(this, type);
}

int32_t Event::GetTypeForControl(int32_t controlID)
{
    return Call<Id::Event_GetTypeForControl>(this, controlID);
}

Vector2 Event::get_mousePosition()
{
    Vector2 position{};
    Call<Id::Event_Internal_GetMousePosition>(this, &position);
    return position;
}

Vector2 Event::get_mouseDelta()
{
    Vector2 delta{};
    Call<Id::Event_Internal_GetMouseDelta>(this, &delta);
    return delta;
}

int32_t Event::get_modifiers()
{
    return Call<Id::Event_get_modifiers>(this);
}

void Event::set_modifiers(int32_t modifiers)
{
    Call<Id::Event_set_modifiers>(this, modifiers);
}

int32_t Event::get_clickCount()
{
    return Call<Id::Event_get_clickCount>(this);
}

char16_t Event::get_character()
{
    return Call<Id::Event_get_character>(this);
}

void Event::set_character(char16_t character)
{
    Call<Id::Event_set_character>(this, character);
}

rt::String* Event::get_commandName()
{
    return Call<Id::Event_get_commandName>(this);
}

int32_t Event::get_keyCode()
{
    return Call<Id::Event_get_keyCode>(this);
}

void Event::set_keyCode(int32_t keyCode)
{
    Call<Id::Event_set_keyCode>(this, keyCode);
}

void Event::set_displayIndex(int32_t displayIndex)
{
    Call<Id::Event_set_displayIndex>(this, displayIndex);
}

void Event::Use()
{
    Call<Id::Event_Use>(this);
}

bool Event::get_shift()
{
    return (get_modifiers() & kShift) != 0;
}

bool Event::get_alt()
{
    return (get_modifiers() & kAlt) != 0;
}

bool Event::get_isKey()
{
    return (get_type() >> 1) == 2;
}

bool Event::get_isMouse()
{
    return (uint32_t)get_type() < 4u;
}

bool Event::PopEvent(Event* outEvent)
{
    return Call<Id::Event_PopEvent>(outEvent);
}

void Event::Internal_SetNativeEvent(void* record)
{
    Call<Id::Event_Internal_SetNativeEvent>(record);
}

Event* Event::get_current()
{
    return s_Current;
}

void Event::Internal_MakeMasterEventCurrent(int32_t displayIndex)
{
    if (s_SharedEvent == nullptr)
    {
        auto* shared = rt::New<Event>();
        shared->CtorForDisplay(displayIndex);
        s_SharedEvent = shared;
    }
    s_SharedEvent->set_displayIndex(displayIndex);
    s_Current = s_SharedEvent;
    Internal_SetNativeEvent(s_SharedEvent->m_Ptr);
}

Event* Event::ParseKeyEvent(rt::String* key)
{
    auto* event = rt::New<Event>();
    event->CtorForDisplay(0);
    event->set_type((int32_t)EventType::KeyDown);
    if (key == nullptr || key->Length() == 0)
        return event;

    const std::u16string_view text(key->Chars(), (size_t)key->Length());
    size_t at = 0;
    int32_t modifiers = 0;
    for (; at < text.size(); ++at)
    {
        const char16_t c = text[at];
        if (c == u'#')
            modifiers |= kShift;
        else if (c == u'^')
            modifiers |= kControl;
        else if (c == u'&')
            modifiers |= kAlt;
        else if (c == u'%')
            modifiers |= kCommand;
        else
            break;
    }
    event->set_modifiers(modifiers);
    std::u16string part(text.substr(at));
    for (char16_t& c : part)
        c = Lower(c);

    for (const KeyName& row : kKeyNameCodes)
    {
        if (row.name != part)
            continue;
        event->set_character(row.character);
        event->set_keyCode(row.keyCode);
        if (row.flag == KeyFlag::Function)
            event->set_modifiers(event->get_modifiers() | kFunctionKey);
        else if (row.flag == KeyFlag::ClearFunction)
            event->set_modifiers(event->get_modifiers() & ~kFunctionKey);
        return event;
    }

    if (part.size() == 1)
    {
        event->set_character(part[0]);
        event->set_keyCode((int32_t)part[0]);
        if (modifiers != 0)
            event->set_character(0);
        return event;
    }
    int32_t code = 0;
    if (ParseKeyCodeName(part, code))
    {
        event->set_keyCode(code);
        return event;
    }
    const std::string message = "Unable to find key name that matches '" + Utf8(part) + "'";
    Debug::LogError(rt::StringNew(message.c_str()));
    return event;
}

bool Event::Equals(rt::Object* other)
{
    if (other == nullptr)
        return false;
    if (other == this)
        return true;
    if (rt::ObjectGetClass(other) != rt::ObjectGetClass(this))
        return false;
    auto* b = static_cast<Event*>(other);
    if (get_type() != b->get_type())
        return false;
    if (((get_modifiers() ^ b->get_modifiers()) & ~kCapsLock) != 0)
        return false;
    if (get_isKey())
        return get_keyCode() == b->get_keyCode();
    if (get_isMouse())
        return Vector2::op_Equality(get_mousePosition(), b->get_mousePosition());
    return false;
}

int32_t Event::GetHashCode()
{
    int32_t value = 1;
    if (get_isKey())
        value = get_keyCode() & 0xFFFF;
    if (get_isMouse())
        value = get_mousePosition().GetHashCode();
    return (int32_t)((uint32_t)value * 37u) | get_modifiers();
}

rt::String* Event::ToString()
{
    const int32_t type = get_type();
    const char* typeName = EventTypeName(type);
    char text[512];
    if (get_isKey())
    {
        const char16_t character = get_character();
        if (character == 0)
            std::snprintf(text, sizeof(text), "Event:%s   Modifiers:%s   KeyCode:%d", typeName,
                          ModifierNames(get_modifiers()).c_str(), get_keyCode());
        else
            std::snprintf(text, sizeof(text), "Event:%s   Character:\\%d   Modifiers:%s   KeyCode:%d", typeName,
                          (int)character, ModifierNames(get_modifiers()).c_str(), get_keyCode());
    }
    else if (get_isMouse())
    {
        const Vector2 p = get_mousePosition();
        std::snprintf(text, sizeof(text), "Event: %s   Position: (%.1f, %.1f) Modifiers: %s", typeName, p.x, p.y,
                      ModifierNames(get_modifiers()).c_str());
    }
    else if (type == (int32_t)EventType::ValidateCommand || type == (int32_t)EventType::ExecuteCommand)
    {
        rt::String* name = get_commandName();
        std::snprintf(text, sizeof(text), "Event: %s  \"%s\"", typeName,
                      name != nullptr ? rt::StringToUtf8(name).c_str() : "");
    }
    else
        std::snprintf(text, sizeof(text), "%s", typeName);
    return rt::StringNew(text);
}
} // namespace TorvoEngine
