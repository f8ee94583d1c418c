/*
 * Turns raw key, mouse and joystick state into named axis values that callers query by name. The
 * setters record state as it arrives, ProcessInput then updates each axis from it once per frame,
 * and InputEndFrame drops what is valid for one frame only. Axes store key codes but are saved
 * with key names, so a two-way table between codes and names backs both the defaults and
 * serialization. Several axes may share a name, and a query merges them into one answer.
 */
#include "engine/interfaces/InputManager.h"

#include <atomic>
#include <cmath>
#include <map>

#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Hash.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/player/MousePresence.h"
#include "engine/interfaces/TimeManager.h"

TORVO_IMPLEMENT_CLASS(InputManager, "InputManager")

namespace
{
// Names of all key codes; empty for codes that stand for no key.
const std::vector<std::string>& KeyNames()
{
    // Built once on first use and kept for the life of the program, so the returned reference
    // stays valid. The highest index written is 350 + 10 * 20 + 19 = 569, so kKeyCodeCount must be
    // at least 570.
    static const std::vector<std::string> names = []
    {
        std::vector<std::string> n(kKeyCodeCount);
        n[8] = "backspace";
        n[9] = "tab";
        n[12] = "clear";
        n[13] = "return";
        n[19] = "pause";
        n[27] = "escape";
        n[32] = "space";
        // Printable codes are their own character. Code 37 is left out, and so are 65 to 90,
        // because letters are named by their lower-case codes 97 to 122.
        for (int32_t c = 33; c <= 64; ++c)
            if (c != 37)
                n[c] = std::string(1, static_cast<char>(c));
        for (int32_t c = 91; c <= 122; ++c)
            n[c] = std::string(1, static_cast<char>(c));
        n[127] = "delete";
        for (int32_t c = 160; c <= 255; ++c)
            n[c] = Format("world %d", c - 160);
        for (int32_t c = 256; c <= 265; ++c)
            n[c] = Format("[%d]", c - 256);
        const char* keypad[] = {"[.]", "[/]", "[*]", "[-]", "[+]"};
        for (int32_t i = 0; i < 5; ++i)
            n[266 + i] = keypad[i];
        const char* navigation[] = {"enter",  "equals", "up",  "down",    "right",    "left",
                                    "insert", "home",   "end", "page up", "page down"};
        for (int32_t i = 0; i < 11; ++i)
            n[271 + i] = navigation[i];
        for (int32_t i = 0; i < 15; ++i)
            n[282 + i] = Format("f%d", i + 1);
        const char* modifiers[] = {"numlock",    "caps lock",    "scroll lock", "right shift", "left shift",
                                   "right ctrl", "left ctrl",    "right alt",   "left alt",    "right cmd",
                                   "left cmd",   "left super",   "right super", "alt gr",      "compose",
                                   "help",       "print screen", "sys req",     "break",       "menu",
                                   "power",      "euro",         "undo"};
        for (int32_t i = 0; i < 23; ++i)
            n[300 + i] = modifiers[i];
        for (int32_t i = 0; i < 7; ++i)
            n[kFirstMouseButtonKey + i] = Format("mouse %d", i);
        for (int32_t i = 0; i < 20; ++i)
            n[330 + i] = Format("joystick button %d", i);
        // Each numbered joystick owns 20 consecutive codes: joystick 2 button 3 is 350 + 20 + 3 =
        // 373. Codes 330 to 349 above carry no joystick number.
        for (int32_t j = 1; j <= 11; ++j)
            for (int32_t b = 0; b < 20; ++b)
                n[350 + (j - 1) * 20 + b] = Format("joystick %d button %d", j, b);
        return n;
    }();
    return names;
}

std::map<std::string, int32_t>* g_KeyNameMap = nullptr;

// Does nothing once the map exists, so both the class initializer and StringToKey can call it.
// That way key names resolve even if an axis is made before the class is initialized.
void BuildKeyNameMap()
{
    if (g_KeyNameMap != nullptr)
        return;
    g_KeyNameMap = new std::map<std::string, int32_t>();
    const std::vector<std::string>& names = KeyNames();
    // All unnamed codes share the empty string as their map key, each overwriting the one before.
    // StringToKey therefore answers the empty name itself and never looks it up.
    for (int32_t i = 0; i < kKeyCodeCount; ++i)
        (*g_KeyNameMap)[names[i]] = i;
}

void InitializeInputManagerClass()
{
    BuildKeyNameMap();
}

void CleanupInputManagerClass()
{
    delete g_KeyNameMap;
    // Back to null so that a later StringToKey builds a new map instead of using the deleted one.
    g_KeyNameMap = nullptr;
}

// One row of the default axis table, with keys given by name. A type of 0 reads keys, 1 reads
// mouse movement and 2 reads a joystick axis.
struct DefaultAxis
{
    const char* name;
    int32_t type;
    const char* positive;
    const char* negative;
    const char* altPositive;
    const char* altNegative;
    float gravity;
    float dead;
    float sensitivity;
    bool snap;
    bool invert;
    int32_t axis;
};

// Repeated names are deliberate: "Horizontal" exists once for keys and once for the joystick, and
// GetAxis picks the stronger one. A sensitivity and gravity of 1000 make a key axis act like a
// button: at a 0.02 s frame the step is 20, which is clamped to the full 1 at once.
const DefaultAxis kDefaultAxes[] = {
    {"Horizontal", 0, "right", "left", "d", "a", 3, 0.001f, 3, true, false, 0},
    {"Vertical", 0, "up", "down", "w", "s", 3, 0.001f, 3, true, false, 0},
    {"Fire1", 0, "left ctrl", "", "mouse 0", "", 1000, 0.001f, 1000, false, false, 0},
    {"Fire2", 0, "left alt", "", "mouse 1", "", 1000, 0.001f, 1000, false, false, 0},
    {"Fire3", 0, "left shift", "", "mouse 2", "", 1000, 0.001f, 1000, false, false, 0},
    {"Jump", 0, "space", "", "", "", 1000, 0.001f, 1000, false, false, 0},
    {"Mouse X", 1, "", "", "", "", 0, 0, 0.1f, false, false, 0},
    {"Mouse Y", 1, "", "", "", "", 0, 0, 0.1f, false, false, 1},
    {"Mouse ScrollWheel", 1, "", "", "", "", 0, 0, 0.1f, false, false, 2},
    {"Horizontal", 2, "", "", "", "", 0, 0.19f, 1, false, false, 0},
    {"Vertical", 2, "", "", "", "", 0, 0.19f, 1, false, true, 1},
    {"Fire1", 0, "joystick button 0", "", "", "", 1000, 0.001f, 1000, false, false, 0},
    {"Fire2", 0, "joystick button 1", "", "", "", 1000, 0.001f, 1000, false, false, 0},
    {"Fire3", 0, "joystick button 2", "", "", "", 1000, 0.001f, 1000, false, false, 0},
    {"Jump", 0, "joystick button 3", "", "", "", 1000, 0.001f, 1000, false, false, 0},
    // The Submit and Cancel axes.
    {"Submit", 0, "return", "", "joystick button 0", "", 1000, 0.001f, 1000, false, false, 0},
    {"Submit", 0, "enter", "", "space", "", 1000, 0.001f, 1000, false, false, 0},
    {"Cancel", 0, "escape", "", "joystick button 1", "", 1000, 0.001f, 1000, false, false, 0},
};
// Index of the first "Submit" row: 15 rows come before it. Adding or removing a row above that
// point means changing this number too, since AppendSubmitAndCancelAxes starts here.
const size_t kFirstSubmitAxis = 15;

// Fields without a table column, such as joyNum and the descriptive names, keep the values the
// InputAxis constructor leaves in them.
InputAxis MakeAxis(const DefaultAxis& d)
{
    InputAxis a(d.name);
    a.type = d.type;
    a.m_PositiveKey = StringToKey(d.positive);
    a.m_NegativeKey = StringToKey(d.negative);
    a.m_AltPositiveKey = StringToKey(d.altPositive);
    a.m_AltNegativeKey = StringToKey(d.altNegative);
    a.gravity = d.gravity;
    a.dead = d.dead;
    a.sensitivity = d.sensitivity;
    a.snap = d.snap;
    a.invert = d.invert;
    a.axis = d.axis;
    return a;
}

// Reads or writes one button field as its key name.
template <class TransferFunction> void TransferKey(TransferFunction& transfer, int32_t& key, const char* name)
{
    std::string text;
    if constexpr (!TransferFunction::IsReading())
        text = KeyToString(key);
    transfer.Transfer(text, name, kMetaFlagSetting);
    if constexpr (TransferFunction::IsReading())
    {
        bool read = true;
        // A reader that can tell whether the field was present leaves the key as it was when the
        // field is missing. Readers without that query count as having read it, and an empty or
        // unknown name then turns the key into 0.
        if constexpr (requires { transfer.DidReadLastProperty(); })
            read = transfer.DidReadLastProperty();
        if (read)
            key = StringToKey(text);
    }
}
} // namespace

// Returns 0, the code for no key, for an empty or unknown name. The match is exact, so "Space" is
// not found while "space" gives 32.
int32_t StringToKey(const std::string& name)
{
    if (name.empty())
        return 0;
    BuildKeyNameMap();
    auto it = g_KeyNameMap->find(name);
    return it != g_KeyNameMap->end() ? it->second : 0;
}

std::string KeyToString(int32_t key)
{
    if (key < 0 || key >= kKeyCodeCount)
        return std::string();
    return KeyNames()[key];
}

InputAxis::InputAxis(const std::string& name) : m_Name(name)
{
    MakeNameHash();
}

void InputAxis::SetName(const std::string& name)
{
    m_Name = name;
    MakeNameHash();
}

// Has to run after each change of m_Name, because ForEachNamed compares hashes first and would
// skip an axis whose hash is stale.
void InputAxis::MakeNameHash()
{
    m_NameHash = HashString32(m_Name.c_str());
}

template <class TransferFunction> void InputAxis::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(descriptiveName, "descriptiveName");
    transfer.Transfer(descriptiveNegativeName, "descriptiveNegativeName");
    TransferKey(transfer, m_NegativeKey, "negativeButton");
    TransferKey(transfer, m_PositiveKey, "positiveButton");
    TransferKey(transfer, m_AltNegativeKey, "altNegativeButton");
    TransferKey(transfer, m_AltPositiveKey, "altPositiveButton");
    transfer.Transfer(gravity, "gravity");
    transfer.Transfer(dead, "dead");
    transfer.Transfer(sensitivity, "sensitivity", kMetaFlagSetting);
    transfer.Transfer(snap, "snap");
    transfer.Transfer(invert, "invert");
    // The field order and this alignment after the two bools are part of the saved layout, so
    // moving either changes how existing data is read.
    transfer.Align();
    transfer.Transfer(type, "type", kMetaFlagSetting);
    transfer.Transfer(axis, "axis");
    transfer.Transfer(joyNum, "joyNum");
    // The transfer writes m_Name directly instead of going through SetName, so the hash is rebuilt
    // here.
    if constexpr (TransferFunction::IsReading() || TransferFunction::IsRemapPPtrTransfer())
        MakeNameHash();
}

void InputAxis::Update(const InputManager& input, float dt)
{
    // The stored value is already inverted from the last frame. Flipping it back lets the key
    // smoothing below work on the plain direction, and the flip at the end restores the inversion.
    if (invert)
        m_Value = -m_Value;

    switch (type)
    {
    case 2:
    {
        m_RawValue = input.GetJoystickPosition(joyNum, axis);
        // Sensitivity is applied before the dead zone, so dead is measured on the scaled value.
        // What lies outside the dead zone is stretched to start at 0: with dead 0.19, an input of
        // 0.595 gives (0.595 - 0.19) / 0.81 = 0.5, and 1 still gives 1.
        const float v = m_RawValue * sensitivity;
        if (v > 1.0f)
            m_Value = 1.0f;
        else if (v < -1.0f)
            m_Value = -1.0f;
        else if (v > -dead && v < dead)
            m_Value = 0.0f;
        else if (v > 0.0f)
            m_Value = (v - dead) / (1.0f - dead);
        else
            m_Value = -((-v - dead) / (1.0f - dead));
        break;
    }
    case 1:
    {
        switch (axis)
        {
        case 0:
            m_RawValue = input.m_MouseDeltaX;
            break;
        case 1:
            m_RawValue = input.m_MouseDeltaY;
            break;
        case 3:
            m_RawValue = input.m_MouseScrollDeltaX;
            break;
        // Takes axis 2, the default scroll wheel axis, and any other number not handled above.
        default:
            m_RawValue = input.m_MouseScrollDeltaY;
            break;
        }
        // Neither clamped nor scaled by dt, since the deltas already hold one frame's movement.
        m_Value = m_RawValue * sensitivity;
        break;
    }
    case 0:
    {
        // The key-down check catches a key pressed and released within one frame, which GetKey
        // alone would report as up.
        auto pressed = [&](int32_t key) { return input.GetKey(key) || input.GetKeyDown(key); };
        const bool positive = pressed(m_PositiveKey) || pressed(m_AltPositiveKey);
        const bool negative = pressed(m_NegativeKey) || pressed(m_AltNegativeKey);
        m_RawValue = 0.0f;
        // Opposite keys held together freeze the smoothed value where it is, while the raw value
        // reads 0.
        if (positive && negative)
        {
        }
        else if (positive)
        {
            // With snap, a reversal spends this frame going to 0 and climbs from the next one.
            // Without it the value moves back gradually, with gravity added while it is still on
            // the far side. At sensitivity 3 and a 0.02 s frame each step is 0.06, so 0 to 1 takes
            // 17 frames.
            if (snap && m_Value < 0.0f)
                m_Value = 0.0f;
            else
            {
                m_Value += dt * sensitivity;
                if (m_Value < 0.0f)
                    m_Value += dt * gravity;
            }
            m_Value = std::min(m_Value, 1.0f);
            m_RawValue = 1.0f;
        }
        else if (negative)
        {
            if (snap && m_Value > 0.0f)
                m_Value = 0.0f;
            else
            {
                m_Value -= dt * sensitivity;
                if (m_Value > 0.0f)
                    m_Value -= dt * gravity;
            }
            m_Value = std::max(m_Value, -1.0f);
            m_RawValue = -1.0f;
        }
        else if (gravity != 0.0f)
        {
            // With no key held the value falls back towards 0, and the max and min stop it from
            // overshooting. A gravity of 0 skips this branch, so the axis then keeps its last
            // value.
            const float g = dt * gravity;
            if (m_Value > 0.0f)
                m_Value = std::max(m_Value - g, 0.0f);
            else if (m_Value < 0.0f)
                m_Value = std::min(m_Value + g, 0.0f);
        }
        break;
    }
    default:
        break;
    }

    if (invert)
    {
        m_Value = -m_Value;
        m_RawValue = -m_RawValue;
    }
}

template <class TransferFunction> void InputManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Axes, "m_Axes", kMetaFlagSetting);
    // Data saved before the Submit and Cancel axes existed gets them appended; only the
    // type-tree-matching read knows the saved version.
    if constexpr (requires { transfer.IsVersionAtMost(1); })
    {
        // Has to follow the transfer of m_Axes, so that the added axes land behind the ones that
        // came from the data.
        if constexpr (TransferFunction::IsReading())
            if (transfer.IsVersionAtMost(1))
                AppendSubmitAndCancelAxes();
    }
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(InputManager)

InputManager::InputManager(MemoryLabel label, CreationRegistration mode) : GlobalGameManager(label, mode)
{
    MakeDefaultAxes();
}

void InputManager::Reset()
{
    Super::Reset();
    // MakeDefaultAxes only appends, so without this clear a reset would leave each default axis in
    // the list twice. Held keys and joystick values are not touched here; ResetInputAxes clears
    // those.
    m_Axes.clear();
    m_CompositionString.clear();
    MakeDefaultAxes();
}

void InputManager::MakeDefaultAxes()
{
    for (size_t i = 0; i < kFirstSubmitAxis; ++i)
        m_Axes.push_back(MakeAxis(kDefaultAxes[i]));
    AppendSubmitAndCancelAxes();
}

void InputManager::AppendSubmitAndCancelAxes()
{
    for (size_t i = kFirstSubmitAxis; i < std::size(kDefaultAxes); ++i)
        m_Axes.push_back(MakeAxis(kDefaultAxes[i]));
}

void InputManager::SetMouseButton(int32_t button, bool down)
{
    // Checked against the button count, because a larger number would still be a valid key code
    // and would press some other key.
    if (button >= 0 && button < kMouseButtonCount)
        SetKeyState(kFirstMouseButtonKey + button, down);
}

void InputManager::SetKeyState(int32_t key, bool down)
{
    if (key < 0 || key >= kKeyCodeCount)
        return;
    // The down and up flags are set only on a real change, so repeated down reports for a held key
    // give one key-down. A press and release in the same frame leaves both flags set and the key
    // itself up.
    if (down && !m_CurrentKeyState[key])
        m_ThisFrameKeyDown[key] = true;
    if (!down && m_CurrentKeyState[key])
        m_ThisFrameKeyUp[key] = true;
    m_CurrentKeyState[key] = down;
}

bool InputManager::GetKey(int32_t key) const
{
    return key >= 0 && key < kKeyCodeCount && m_CurrentKeyState[key];
}

bool InputManager::GetKeyDown(int32_t key) const
{
    return key >= 0 && key < kKeyCodeCount && m_ThisFrameKeyDown[key];
}

bool InputManager::GetKeyUp(int32_t key) const
{
    return key >= 0 && key < kKeyCodeCount && m_ThisFrameKeyUp[key];
}

void InputManager::SetJoystickPosition(int32_t row, int32_t column, float value)
{
    if (row < 0 || row >= kJoystickRowCount || column < 0 || column >= kJoystickAxisCount)
        return;
    m_Joysticks[row][column] = value;
    // The bit stays set after the stick returns to 0 and is cleared only by ResetInputAxes. The
    // shift requires kJoystickRowCount to be no more than 32.
    if (value != 0.0f)
        m_JoystickRowsInUse |= 1u << row;
}

float InputManager::GetJoystickPosition(int32_t row, int32_t column) const
{
    if (row < 0 || row >= kJoystickRowCount || column < 0 || column >= kJoystickAxisCount)
        return 0.0f;
    return m_Joysticks[row][column];
}

void InputManager::ProcessInput()
{
    // Row 0 stands for all joysticks together and is rebuilt each time, so a value set there
    // directly does not last. Each column takes the reading of greatest magnitude with its sign:
    // -0.8 on row 1 and 0.5 on row 2 give -0.8.
    for (float& v : m_Joysticks[0])
        v = 0.0f;
    for (int32_t row = 1; row < kJoystickRowCount; ++row)
    {
        if ((m_JoystickRowsInUse & (1u << row)) == 0)
            continue;
        for (int32_t column = 0; column < kJoystickAxisCount; ++column)
            if (std::fabs(m_Joysticks[row][column]) > std::fabs(m_Joysticks[0][column]))
                m_Joysticks[0][column] = m_Joysticks[row][column];
    }

    const TimeManager* time = GetTimeManagerPtr();
    // Without a time manager dt is 0, so key axes stop ramping, while mouse and joystick axes
    // still follow their input.
    const float dt = time != nullptr ? time->GetDeltaTime() : 0.0f;
    for (InputAxis& a : m_Axes)
        a.Update(*this, dt);
}

// Clears only what belongs to one frame. Held keys, joystick positions and axis values carry over,
// so this must run after the last reader of key edges and mouse deltas.
void InputManager::InputEndFrame()
{
    m_ThisFrameKeyDown.reset();
    m_ThisFrameKeyUp.reset();
    m_MouseDeltaX = m_MouseDeltaY = 0.0f;
    m_MouseScrollDeltaX = m_MouseScrollDeltaY = 0.0f;
}

// Drops held keys without setting key-up flags. If a key is still reported as down afterwards,
// SetKeyState sees a fresh press and raises key-down again.
void InputManager::ResetInputAxes()
{
    for (InputAxis& a : m_Axes)
        a.ResetValue();
    m_CurrentKeyState.reset();
    m_ThisFrameKeyDown.reset();
    m_ThisFrameKeyUp.reset();
    for (auto& row : m_Joysticks)
        for (float& v : row)
            v = 0.0f;
    m_JoystickRowsInUse = 0;
    m_MouseDeltaX = m_MouseDeltaY = 0.0f;
    m_MouseScrollDeltaX = m_MouseScrollDeltaY = 0.0f;
}

template <class Function> void InputManager::ForEachNamed(const std::string& name, Function&& function) const
{
    const uint32_t hash = HashString32(name.c_str());
    // The hash is a quick filter, and the string comparison then rules out names that merely share
    // a hash.
    for (const InputAxis& a : m_Axes)
        if (a.GetNameHash() == hash && a.GetName() == name)
            function(a);
}

// The value furthest from 0 wins with its sign: 0.3 from the keys and -0.7 from the stick give
// -0.7. An unknown name gives 0, and on a tie the earlier axis is kept.
float InputManager::GetAxis(const std::string& name) const
{
    float best = 0.0f;
    ForEachNamed(name,
                 [&](const InputAxis& a)
                 {
                     if (std::fabs(a.GetValue()) > std::fabs(best))
                         best = a.GetValue();
                 });
    return best;
}

float InputManager::GetAxisRaw(const std::string& name) const
{
    float best = 0.0f;
    ForEachNamed(name,
                 [&](const InputAxis& a)
                 {
                     // Only key axes answer with their unsmoothed -1, 0 or 1. Mouse and joystick
                     // axes return the processed value, with sensitivity and, for joysticks, the
                     // dead zone applied.
                     const float v = a.type == 0 ? a.GetValueRaw() : a.GetValue();
                     if (std::fabs(v) > std::fabs(best))
                         best = v;
                 });
    return best;
}

// Reads the key-down flags rather than axis values, so it is true from the press until
// InputEndFrame, whether or not ProcessInput has run since. Mouse movement and joystick axes never
// count as buttons.
bool InputManager::GetButtonDown(const std::string& name) const
{
    bool down = false;
    ForEachNamed(name,
                 [&](const InputAxis& a)
                 {
                     if (a.type == 0 && (GetKeyDown(a.m_PositiveKey) || GetKeyDown(a.m_NegativeKey) ||
                                         GetKeyDown(a.m_AltPositiveKey) || GetKeyDown(a.m_AltNegativeKey)))
                         down = true;
                 });
    return down;
}

InputManager* GetInputManagerPtr()
{
    return dynamic_instanceID_cast<InputManager>(GetManagerFromContext(kInputManager));
}

void RegisterInputManagerClassCallbacks()
{
    RegisterClassCallbacks(InputManager::kClassID, &InputManager::RegisterClassInfoStatic,
                           &InitializeInputManagerClass, nullptr, &CleanupInputManagerClass);
}

namespace
{
std::atomic<bool> s_MousePresent{false};
} // namespace

void SetShellMousePresent(bool present)
{
    // Relaxed order is enough because the flag stands alone: no other data is published with it.
    s_MousePresent.store(present, std::memory_order_relaxed);
}

bool IsShellMousePresent()
{
    return s_MousePresent.load(std::memory_order_relaxed);
}
