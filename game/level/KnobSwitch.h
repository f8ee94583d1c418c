// The HUD's two-position slide switch: a knob the player drags sideways or taps, two labels that grow on
// their active side, and a click when the state changes (at most one per 0.3 clip lengths while dragging).
// The state lives in a setting toggle the switch reads and drives; without one the switch stays off.
#pragma once

#include <cstdint>

#include "engine/scripting/api/math/Vector3.h"
#include "game/ui/UIElement.h"

namespace TorvoEngine
{
struct Camera;
}
struct SettingToggle;

struct KnobSwitch : HudElement
{
    static constexpr const char* kOffLabelName = "OffLabel";
    static constexpr const char* kOnLabelName = "OnLabel";
    static constexpr const char* kKnobName = "Knob";
    static constexpr int32_t kPress = 0, kRelease = 1, kMove = 5;
    static constexpr int32_t kSettleFrames = 4;
    static constexpr float kActiveLabelScale = 1.2f;
    static constexpr float kGlideRate = 20.0f;
    static constexpr float kClickSpacing = 0.3f; // clip lengths between clicks while dragging

    SettingToggle* m_toggle;
    float m_tapTimeLimit;
    TorvoEngine::GameObject* m_clickSound;
    TorvoEngine::Camera* m_hudCamera;
    TorvoEngine::Transform* m_offLabel;
    TorvoEngine::Transform* m_onLabel;
    TorvoEngine::Transform* m_knob;
    TorvoEngine::Vector3 m_lastTouch;
    TorvoEngine::Vector3 m_offPosition;
    TorvoEngine::Vector3 m_onPosition;
    float m_pressTime;
    bool m_stateAtPress;
    bool m_dragging;
    int32_t m_settleFrames;
    bool m_lastState;
    float m_lastClickTime;
    int32_t m_clicks; // clicks sounded so far

    void Ctor()
    {
        HudElement::Ctor();
        m_tapTimeLimit = 1.0f;
        m_lastClickTime = -1000.0f;
    }
    void Start();
    bool IsOn();
    void SnapKnob();
    void OnInputBody(int32_t code, rt::Object* data);
    void Input(int32_t code, TorvoEngine::Vector3 position);
    void Press(TorvoEngine::Vector3 position);
    void Drag(TorvoEngine::Vector3 position);
    void Release(TorvoEngine::Vector3 position);
    void Update();
    // The click sound's clip length (0 without one).
    float ClickLength();
    void Click();

    static void RegisterClass(rt::Image* image);
};
