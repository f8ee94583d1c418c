// Drives the GUI's text editor with outside bytes. The first byte picks a single- or multi-line editor;
// each step after it is an action byte and its arguments: a key string of the binding table, a typed
// UTF-16 unit (lone surrogate halves included), a selection, a paste of the following bytes as UTF-16
// units through the copy buffer, a mouse selection, or an operation by value. After each step the caret
// and the anchor must lie in 0 to the length and the text must be valid UTF-16.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/imgui/script/TextEditState.h"
#include "engine/player/startup/EngineStartup.h"
#include "fuzz/EngineObjects.h"
#include "fuzz/LeakCheckPause.h"
#include "fuzz/QuietLog.h"
#include "platform/runtime/Runtime.h"

namespace
{
namespace TE = TorvoEngine;
constexpr size_t kMaxInput = 64 * 1024;
constexpr int32_t kControlID = 4242;

bool ValidUtf16(const char16_t* text, int32_t length)
{
    for (int32_t i = 0; i < length; ++i)
    {
        const char16_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF)
        {
            if (i + 1 >= length || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
                return false;
            ++i;
        }
        else if (c >= 0xDC00 && c <= 0xDFFF)
            return false;
    }
    return true;
}

void Check(TE::TextEditState* editor)
{
    rt::String* text = editor->get_text();
    const int32_t length = rt::StringLength(text);
    if (editor->get_caretIndex() < 0 || editor->get_caretIndex() > length || editor->get_anchorIndex() < 0 ||
        editor->get_anchorIndex() > length)
        std::abort();
    if (!ValidUtf16(rt::StringChars(text), length))
        std::abort();
}

struct Reader
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool More() const { return at < size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    char16_t Unit() { return (char16_t)(Byte() | (Byte() << 8)); }
};
// One key string through the editor; the event's record is freed at once rather than by the collector,
// so the leak check after the input does not count it.
void HandleKey(TE::TextEditState* editor, const char* key)
{
    TE::Event* event = TE::Event::ParseKeyEvent(rt::StringNew(key));
    editor->HandleKeyEvent(event);
    event->Finalize();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartEngineObjects({});
    if (!StartEngineScriptRuntime("Data/Managed"))
        std::abort();
    fuzz::QuietEngineLog();
    // The editor's key table and the empty style are made once for the process on first use: make them
    // here, so the leak check after each input does not count them.
    // Their records are held only by script objects, which the leak checker does not look into.
    static const uint8_t kWarmUp[] = {1, 0, 0};
    {
        fuzz::LeakCheckPause made_once;
        LLVMFuzzerTestOneInput(kWarmUp, sizeof kWarmUp);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > kMaxInput)
        return 0;
    Reader in{data, size};
    auto* editor = rt::New<TE::TextEditState>();
    editor->Ctor();
    editor->multiline = (in.Byte() & 1) != 0;
    editor->controlID = kControlID;
    editor->set_text(rt::StringNew("a text\nto edit"));
    TE::GUIUtility::set_keyboardControl(kControlID);
    editor->CheckFocus();
    while (in.More())
    {
        const uint8_t action = in.Byte();
        switch (action % 8)
        {
        case 0:
        {
            const char* key = TE::kTextEditKeyStrings[in.Byte() % 52];
            HandleKey(editor, key);
            break;
        }
        case 1:
        {
            const TE::TextEditKeyBinding& binding =
                TE::kTextEditCommonBindings[in.Byte() % std::size(TE::kTextEditCommonBindings)];
            HandleKey(editor, TE::TextEditKeyString(binding));
            break;
        }
        case 2:
            editor->InsertChar(in.Unit());
            break;
        case 3:
            editor->set_caretIndex((int32_t)(int16_t)in.Unit());
            editor->set_anchorIndex((int32_t)(int16_t)in.Unit());
            break;
        case 4:
        {
            const int32_t count = in.Byte() % 16;
            std::u16string pasted;
            for (int32_t i = 0; i < count; ++i)
                pasted.push_back(in.Unit());
            TE::GUIUtility::set_systemCopyBuffer(rt::StringNewUtf16(pasted.data(), (int32_t)pasted.size()));
            editor->PerformOperation((int32_t)TE::TextEditOperation::Paste);
            break;
        }
        case 5:
        {
            const uint8_t which = in.Byte();
            if (which & 1)
                editor->SelectWordAtCaret();
            else
                editor->SelectLineAtCaret();
            editor->SetDragUnit(which & 1 ? 0 : 1);
            editor->SetWholeUnitDrag((which & 2) != 0);
            editor->DragSelectToPoint({(float)(int8_t)in.Byte(), (float)(int8_t)in.Byte()});
            break;
        }
        case 6:
            editor->PerformOperation(in.Byte() % 46);
            break;
        default:
        {
            // A composition the input method would show: drawn with the edited text, then taken back.
            const int32_t count = in.Byte() % 8;
            std::u16string composed;
            for (int32_t i = 0; i < count; ++i)
                composed.push_back(in.Unit());
            editor->ReplaceSelection(rt::StringNewUtf16(composed.data(), (int32_t)composed.size()));
            break;
        }
        }
        Check(editor);
    }
    TE::GUIUtility::set_keyboardControl(0);
    static int s_inputs = 0;
    if (++s_inputs % 64 == 0)
        rt::GCWaitForPendingFinalizers();
    return 0;
}
