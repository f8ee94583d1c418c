// The app shell started headless around the player for tests that drive it with touches: the headless
// back end delivers the touches its script schedules to the key window's view, the player's game view,
// which hands them to the shell's touch table.
#pragma once

#include <memory>

#include "Classes/ScreenManagerIPhone.h"
#include "Classes/TorvoView.h"
#include "Classes/TouchInput.h"
#include "engine/textures/screen/ScreenManager.h"
#include "platform/appkit/Backend.h"

struct HeadlessTouchShell
{
    ak::HeadlessBackend* backend = nullptr;
    std::shared_ptr<ak::Window> window;
    std::shared_ptr<TorvoView> view;
    float width = 0, height = 0;
};

// Starts the shell after the player's graphics stages: the headless back end launched, the shell's
// screen manager registered as the shell's graphics start-up registers it, with a `width` x `height`
// screen, a key window of the same size holding the game view (one view point per screen pixel), and
// the touch input.
inline HeadlessTouchShell* StartHeadlessTouchShell(int width, int height)
{
    auto* shell = new HeadlessTouchShell();
    ak::Application::Shared().ResetForTests();
    shell->backend = new ak::HeadlessBackend();
    ak::InstallBackend(std::unique_ptr<ak::Backend>(shell->backend));
    shell->backend->Launch(std::make_shared<ak::ApplicationDelegate>());
    CreateScreenManagerIPhone();
    GetScreenManager().SetSystemScreenSize(width, height, 1);
    shell->width = float(width);
    shell->height = float(height);
    const ak::Rect frame{ak::Point{}, ak::Size{shell->width, shell->height}};
    shell->window = std::make_shared<ak::Window>(frame);
    shell->view = std::make_shared<TorvoView>(frame, 1.0);
    shell->window->AddSubview(shell->view);
    shell->window->MakeKeyAndVisible();
    InitTouchInput();
    return shell;
}

// Stops the shell (when it started) before the player stops: the touch table emptied, the window and
// view released and the back end removed.
inline void StopHeadlessTouchShell(HeadlessTouchShell*& shell)
{
    if (shell == nullptr)
        return;
    ResetTouchTable();
    shell->window.reset();
    shell->view.reset();
    ak::Application::Shared().ResetForTests();
    ak::RemoveBackend();
    delete shell;
    shell = nullptr;
}
