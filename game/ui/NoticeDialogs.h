// Two simple message dialogs over the dialog base.
// NoticeDialog shows one text in a text mesh and its shadow. It takes no input lock: while shown it sits
// on the input hub's listener stack with the base's key handler on the hub's second event, and it tells
// the game through the event bus that a notice is up (UICommandEvent 66) or gone (67); showing and
// hiding always come in pairs, so the stack and the shared modal flag return to where they were.
// InfoDialog opens modally (the base's input locks) and tells the bus 56 when shown and 57 when hidden;
// its text goes to every active text mesh below its text root.
#pragma once

#include "engine/scripting/api/text/Text.h"
#include "game/ui/DialogWindow.h"

struct NoticeDialog : DialogWindow
{
    static constexpr int32_t kShownCode = 66;
    static constexpr int32_t kHiddenCode = 67;

    TorvoEngine::TextMesh* m_text;
    TorvoEngine::TextMesh* m_textShadow;

    void Ctor() { DialogWindow::Ctor(); }
    void SetText(rt::String* text);
    // The show and hide of the dialog's object (its enable and disable messages).
    void OnShown();
    void OnHidden();
    void OnEnable() { OnShown(); }
    void OnDisable() { OnHidden(); }
    void Confirm() { NotifyConfirmed(); }
    void NotEnough() { OpenHostPanel(); }

    static void RegisterClass(rt::Image* image);
};

struct InfoDialog : DialogWindow
{
    static constexpr int32_t kShownCode = 56;
    static constexpr int32_t kHiddenCode = 57;

    TorvoEngine::GameObject* m_textRoot;

    void Ctor() { DialogWindow::Ctor(); }
    void Show();
    void Hide();
    void SetText(rt::String* text);

    static void RegisterClass(rt::Image* image);
};

void RegisterNoticeDialogClasses(rt::Image* image);
