// A small dialog with one localised message that contains a number and the number itself in a second
// set of texts; the screen that opens it fills it with SetCount.
#pragma once

#include <cstdint>

#include "engine/scripting/api/text/Text.h"
#include "game/ui/DialogWindow.h"

struct CountNoticeDialog : DialogWindow
{
    static constexpr const char* kPlaceholder = "{0}";
    static constexpr int32_t kLineLength = 16;
    static constexpr int32_t kLineLengthSpecial = 8;

    rt::Array<TorvoEngine::TextMesh*>* m_countTexts;
    rt::Array<TorvoEngine::TextMesh*>* m_messageTexts;
    rt::String* m_messageKey;

    void Ctor() { DialogWindow::Ctor(); }
    void CloseDialog() { Close(); }
    // The message (the key's text, with the value in place of the placeholder when it has one) and the
    // value in decimal.
    void SetCount(int32_t value);

    static void RegisterClass(rt::Image* image);
};
