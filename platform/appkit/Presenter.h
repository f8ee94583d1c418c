#pragma once
// The headless presenter: the application's windows with their levels, and a controller stack whose
// appearance calls follow the animation time on the platform clock. A presented controller gets its
// will-appear call at once and its did-appear call when the animation time has run (at once without
// animation); a dismissed one likewise gets will-disappear and, after the animation, did-disappear.
// The key window is the application's; the device's idiom and simulator flag come from its profile.
#include "platform/appkit/UIKit.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ak
{

constexpr double kWindowLevelNormal = 0.0;
constexpr double kWindowLevelAlert = 2000.0;
// The time a presenting or dismissing animation takes.
constexpr double kPresentationAnimationSeconds = 0.3;

class Presenter
{
public:
    static Presenter& Shared();

    // The application's windows, in the order they were added; the first is the application's first
    // window. A window that has gone is left out.
    void AddWindow(const std::shared_ptr<Window>& window, double level = kWindowLevelNormal);
    void SetWindowLevel(const Window* window, double level);
    // The level of a window (normal for a window that was never added).
    double WindowLevel(const Window* window) const;
    Window* FirstWindow() const;

    // `presenting` presents `controller`, which stays alive while it is presented.
    void Present(ViewController& presenting, std::shared_ptr<ViewController> controller, bool animated);
    // `presenting` dismisses the controller it presents; nothing when it presents none.
    void DismissPresented(ViewController& presenting, bool animated);
    // The controller that presents `controller`, or none.
    ViewController* PresentingViewController(const ViewController* controller) const;
    // A presenting or dismissing animation is under way for `controller`.
    bool IsTransitioning(const ViewController* controller) const;

    // Forgets the windows and the stack (tests).
    void ResetForTests();

private:
    struct WindowEntry
    {
        std::weak_ptr<Window> window;
        double level;
    };
    struct Link
    {
        ViewController* presenting;
        std::weak_ptr<ViewController> presented;
    };
    void Prune();
    std::vector<WindowEntry> m_Windows;
    std::vector<Link> m_Links;
    std::vector<const ViewController*> m_Transitioning;
    uint64_t m_Generation = 0;
};

// The general pasteboard: the text last put on it (tests read it).
class Pasteboard
{
public:
    static Pasteboard& General();
    void SetString(std::string text) { m_String = std::move(text); }
    const std::string& String() const { return m_String; }

private:
    std::string m_String;
};

// The device's interface idiom is the pad idiom (the profile's model names an iPad).
bool DeviceIsPad();
// The profile's model is one of the simulator's ("iPhone Simulator", "iPad Simulator").
bool DeviceIsSimulator();

} // namespace ak
