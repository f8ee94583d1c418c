#pragma once
// InputManager: the project's virtual input axes and the per-frame key, mouse and joystick state; a
// global manager in context slot 1. The platform side writes raw state through SetKeyState,
// SetJoystickPosition and the mouse fields; the player loop calls ProcessInput once per frame and
// InputEndFrame at the end of it.
#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/objects/GameManager.h"

enum : int32_t
{
    kKeyCodeCount = 570,
    kJoystickRowCount = 12,
    kJoystickAxisCount = 28,
    // Mouse buttons 0 to 6 are the key codes from 323 on.
    kFirstMouseButtonKey = 323,
    kMouseButtonCount = 7,
};

// Key name -> key code; 0 for the empty name or a name that is not a key.
int32_t StringToKey(const std::string& name);
// Key code -> key name; the empty name for codes outside 0 to 569 and codes without a name.
std::string KeyToString(int32_t key);

class InputAxis
{
public:
    InputAxis() = default;
    explicit InputAxis(const std::string& name);

    static const char* GetTypeString() { return "InputAxis"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // Advances the value by one frame from the manager's raw state and the frame's delta time.
    void Update(const class InputManager& input, float deltaTime);

    const std::string& GetName() const { return m_Name; }
    void SetName(const std::string& name);
    uint32_t GetNameHash() const { return m_NameHash; }
    void MakeNameHash();

    float GetValue() const { return m_Value; }
    float GetValueRaw() const { return m_RawValue; }
    void SetValue(float value) { m_Value = value; }
    void ResetValue()
    {
        m_Value = 0.0f;
        m_RawValue = 0.0f;
    }

    std::string m_Name;
    uint32_t m_NameHash = 0;
    std::string descriptiveName;
    std::string descriptiveNegativeName;
    int32_t m_PositiveKey = 0;
    int32_t m_NegativeKey = 0;
    int32_t m_AltPositiveKey = 0;
    int32_t m_AltNegativeKey = 0;
    int32_t joyNum = 0;
    int32_t type = 0;
    float m_Value = 0.0f;
    float m_RawValue = 0.0f;
    int32_t axis = 0;
    float gravity = 0.0f;
    float dead = 0.001f;
    float sensitivity = 0.1f;
    bool snap = false;
    bool invert = false;
};

class InputManager : public GlobalGameManager
{
    TORVO_DECLARE_CLASS(InputManager, GlobalGameManager, 13)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    InputManager(MemoryLabel label, CreationRegistration mode);
    ~InputManager() override {}

    void CheckConsistency() override { ResetInputAxes(); }
    void Reset() override;

    // Raw state from the platform side.
    void SetKeyState(int32_t key, bool down);
    // Mouse button 0 to 6 (its key code); others are ignored.
    void SetMouseButton(int32_t button, bool down);
    bool GetKey(int32_t key) const;
    bool GetKeyDown(int32_t key) const;
    bool GetKeyUp(int32_t key) const;
    void SetJoystickPosition(int32_t row, int32_t column, float value);
    float GetJoystickPosition(int32_t row, int32_t column) const;

    // Per-frame operations.
    void ProcessInput();
    void InputEndFrame();
    void ResetInputAxes();

    // Axis queries by name.
    float GetAxis(const std::string& name) const;
    float GetAxisRaw(const std::string& name) const;
    bool GetButtonDown(const std::string& name) const;

    std::vector<InputAxis>& GetAxes() { return m_Axes; }
    const std::vector<InputAxis>& GetAxes() const { return m_Axes; }
    // Appends the Submit and Cancel axes at the end, whatever the array holds.
    void AppendSubmitAndCancelAxes();

    bool GetTextFieldInput() const { return m_TextFieldInput; }
    void SetTextFieldInput(bool value) { m_TextFieldInput = value; }
    bool ShouldQuit() const { return m_ShouldQuit; }
    void QuitApplication() { m_ShouldQuit = true; }
    // Script code clears the request to cancel a quit.
    void SetShouldQuit(bool value) { m_ShouldQuit = value; }
    int32_t GetIMECompositionMode() const { return m_IMECompositionMode; }
    void SetIMECompositionMode(int32_t mode) { m_IMECompositionMode = mode; }
    const std::string& GetCompositionString() const { return m_CompositionString; }
    void SetCompositionString(const std::string& text) { m_CompositionString = text; }
    bool GetSimulateMouseWithTouches() const { return m_SimulateMouseWithTouches; }
    void SetSimulateMouseWithTouches(bool value) { m_SimulateMouseWithTouches = value; }

    // Mouse state, written directly by the mouse emulation and the device's mouse (TouchInput.h).
    float m_MouseDeltaX = 0.0f;
    float m_MouseDeltaY = 0.0f;
    float m_MouseScrollDeltaX = 0.0f;
    float m_MouseScrollDeltaY = 0.0f;
    float m_MousePositionX = 0.0f;
    float m_MousePositionY = 0.0f;
    int32_t m_CompositionCursorPosX = 0;
    int32_t m_CompositionCursorPosY = 0;

private:
    void MakeDefaultAxes();
    template <class Function> void ForEachNamed(const std::string& name, Function&& function) const;

    std::vector<InputAxis> m_Axes;
    std::bitset<kKeyCodeCount> m_CurrentKeyState;
    std::bitset<kKeyCodeCount> m_ThisFrameKeyDown;
    std::bitset<kKeyCodeCount> m_ThisFrameKeyUp;
    float m_Joysticks[kJoystickRowCount][kJoystickAxisCount] = {};
    // Bit r set once row r got a non-zero value since the last reset: rows without it are all
    // zero, so the per-frame combination skips them (no joystick connected there).
    uint32_t m_JoystickRowsInUse = 0;
    std::string m_CompositionString;
    bool m_TextFieldInput = false;
    int32_t m_IMECompositionMode = 0;
    bool m_ShouldQuit = false;
    bool m_SimulateMouseWithTouches = true;
};

// Always true on this platform.
inline bool IsTouchSupported()
{
    return true;
}

InputManager* GetInputManagerPtr();

void RegisterInputManagerClassCallbacks();
