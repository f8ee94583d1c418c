#pragma once
// A push button of the application platform, and the status bar's visibility. The button keeps a title
// per control state and calls its targets for the control events they asked for; tests tap it.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/appkit/UIKit.h"

namespace ak
{
enum ButtonType : int
{
    kButtonTypeCustom = 0,
    kButtonTypeRoundedRect = 1
};

// Control events (bit masks).
constexpr uint32_t kControlEventTouchDown = 1u << 0;
constexpr uint32_t kControlEventTouchUpInside = 1u << 6;
constexpr uint32_t kControlEventTouchUpOutside = 1u << 7;

class PushButton : public View
{
public:
    PushButton(ButtonType type, Rect frame) : View(frame), m_Type(type) {}
    ButtonType Type() const { return m_Type; }
    void SetTitle(const std::string& title, int state) { m_Titles[state] = title; }
    // The title of the state, else the normal state's (0).
    std::string Title(int state = 0) const;
    bool clearBackground = false;

    void AddTarget(std::function<void()> action, uint32_t events);
    // Calls every target that asked for one of the events.
    void SendActions(uint32_t events);
    // Test hook: a finger goes down and up inside the button (only while it is in a window and visible).
    bool Tap();

private:
    ButtonType m_Type;
    std::map<int, std::string> m_Titles;
    std::vector<std::pair<uint32_t, std::function<void()>>> m_Targets;
};

// The status bar: shown unless hidden.
void SetStatusBarHidden(bool hidden);
bool IsStatusBarHidden();
} // namespace ak
