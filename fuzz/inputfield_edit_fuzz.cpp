// Edits an input field with outside bytes. The first bytes pick the field's content kind, line mode and
// character limit (0 to 15); each step after them is an action byte and its arguments: a typed UTF-16
// unit, a key event of the editing table with modifier bits, a composition string, a paste of the
// following units through the copy buffer, a whole string assigned, a caret or selection move by value,
// or the field's own moves and deletes. After each step both raw ends of the selection lie in 0 to the
// text's length, and with a limit the text is no longer than it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "bench/UIBenchEngine.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/interfaces/InputManager.h"
#include "engine/player/PlatformInfo.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/text/Font.h"
#include "engine/text/tests/SyntheticFont.h"
#include "engine/ui/canvas/Canvas.h"
#include "engine/ui/canvas/CanvasRenderer.h"
#include "engine/ui/guisystem/controls/InputField.h"
#include "engine/ui/guisystem/core/Text.h"
#include "engine/ui/guisystem/events/EventSystem.h"
#include "fuzz/LeakCheckPause.h"
#include "fuzz/QuietLog.h"
#include "platform/runtime/Runtime.h"
#include "platform/runtime/lib/Text.h"

namespace
{
namespace TE = TorvoEngine;
using guisystem::InputField;
constexpr size_t kMaxInput = 64 * 1024;
// The editing keys: return, keypad enter, the arrows, home, end, a, c, v, x, backspace, delete, escape,
// tab and a plain letter key.
constexpr int32_t kKeys[] = {13, 271, 273, 274, 275, 276, 278, 279, 97, 99, 118, 120, 8, 127, 27, 9, 100};

InputManager* g_input = nullptr;
InputField* g_field = nullptr;

void RegisterNoClasses() {}
void RegisterFieldEngineClasses()
{
    uibench::RegisterTextEngineClasses();
    RegisterInputManagerClassCallbacks();
}

struct Reader
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool More() const { return at < size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    char16_t Unit() { return (char16_t)(Byte() | (Byte() << 8)); }
    std::u16string Units(int32_t most)
    {
        std::u16string s;
        const int32_t count = Byte() % (most + 1);
        for (int32_t i = 0; i < count; ++i)
            s.push_back(Unit());
        return s;
    }
};

std::string Utf8(const std::u16string& s)
{
    return rt::StringToUtf8(rt::StringFromUtf16(s));
}

void Check(InputField* field)
{
    const int32_t length = field->TextLength();
    if (field->anchorIndex < 0 || field->anchorIndex > length || field->focusIndex < 0 || field->focusIndex > length)
        std::abort();
    if (field->characterLimit > 0 && length > field->characterLimit)
        std::abort();
}

// One key-down through the field; the event's record is freed at once rather than by the collector.
void Key(InputField* field, int32_t code, char16_t character, int32_t modifiers)
{
    auto* e = rt::NewObject<TE::Event>();
    e->set_type(4);
    e->set_keyCode(code);
    e->set_character(character);
    e->set_modifiers(modifiers);
    if (field->HandleKey(e) == guisystem::EditOutcome::Finish)
    {
        field->EndEditing();
        field->BeginEditing();
        field->LateTick();
    }
    e->Finalize();
}

void MakeField()
{
    static const char* const kRect[] = {"RectTransform", nullptr};
    auto* font = CreateObjectOfClass<TextRenderingPrivate::Font>();
    font->Reset();
    text_test::MakeSyntheticFont(*font);
    ::GameObject* canvas = CreateGameObject("Canvas", kRect);
    AddComponent(*canvas, UI::Canvas::kClassID);
    ::GameObject* system = CreateGameObject("EventSystem", kRect);
    guisystem::EventSystem::set_current(
        reinterpret_cast<TE::GameObject*>(Scripting::GetOrCreateScriptingObject(system))
            ->AddComponent<guisystem::EventSystem>());
    ::GameObject* fieldObject = CreateGameObject("Field", kRect);
    fieldObject->GetTransform()->SetParent(canvas->GetTransform(), kKeepLocalPose);
    ::GameObject* label = CreateGameObject("Label", kRect);
    label->GetTransform()->SetParent(fieldObject->GetTransform(), kKeepLocalPose);
    AddComponent(*label, UI::CanvasRenderer::kClassID);
    auto* text = reinterpret_cast<TE::GameObject*>(Scripting::GetOrCreateScriptingObject(label))
                     ->AddComponent<guisystem::Text>();
    text->set_font(reinterpret_cast<TE::Font*>(Scripting::GetOrCreateScriptingObject(font)));
    text->set_fontSize(10);
    text->get_CachedRectTransform()->set_sizeDelta(TE::Vector2{60, 30});
    g_field = reinterpret_cast<TE::GameObject*>(Scripting::GetOrCreateScriptingObject(fieldObject))
                  ->AddComponent<InputField>();
    g_field->set_textGraphic(text);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    uibench::StartEngine("InputFieldFuzz", &RegisterNoClasses, &RegisterFieldEngineClasses);
    fuzz::QuietEngineLog();
    g_input = CreateObjectOfClass<InputManager>();
    SetManagerPtrInContext(kInputManager, g_input);
    // A platform without an on-screen keyboard: keys and pastes edit in place.
    SetRuntimePlatformOverride(2);
    // The field's label generator and the text's own generators are made on first use and kept for the
    // process: make them here, so the leak check after each input does not count them. Their records are
    // held only by script objects, which the leak checker does not look into.
    static const uint8_t kWarmUp[] = {0, 2, 0, 7, 0, 'a', 0};
    {
        fuzz::LeakCheckPause made_once;
        MakeField();
        LLVMFuzzerTestOneInput(kWarmUp, sizeof kWarmUp);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3 || size > kMaxInput)
        return 0;
    rt::Frame frame;
    Reader in{data, size};
    InputField* field = g_field;
    field->EndEditing();
    g_input->SetCompositionString("");
    // A lowered limit does not cut the string already there: start from the empty string.
    field->set_text(rt::StringEmpty());
    field->set_contentKind(static_cast<guisystem::InputContentKind>(in.Byte() % 10));
    field->set_lineMode(static_cast<guisystem::LineMode>(in.Byte() % 3));
    field->set_characterLimit(in.Byte() % 16);
    field->set_text(rt::StringNew("edit me"));
    field->BeginEditing();
    field->LateTick();
    Check(field);
    while (in.More())
    {
        const uint8_t action = in.Byte();
        switch (action % 8)
        {
        case 0:
        {
            const char16_t c = in.Unit();
            Key(field, 0, c, 0);
            break;
        }
        case 1:
        {
            const int32_t code = kKeys[in.Byte() % std::size(kKeys)];
            const int32_t modifiers = in.Byte() & 0xF;
            Key(field, code, static_cast<char16_t>(code < 128 ? code : 0), modifiers);
            break;
        }
        case 2:
            g_input->SetCompositionString(Utf8(in.Units(8)));
            field->RefreshLabel();
            break;
        case 3:
        {
            const std::u16string pasted = in.Units(32);
            InputField::set_Clipboard(rt::StringFromUtf16(pasted));
            Key(field, 118, u'v', 2);
            break;
        }
        case 4:
            field->set_text(rt::StringFromUtf16(in.Units(24)));
            break;
        case 5:
        {
            const int32_t which = in.Byte() % 3;
            const int32_t value = (int32_t)(int16_t)in.Unit();
            if (which == 0)
                field->set_caretIndex(value);
            else if (which == 1)
                field->set_selectionAnchorIndex(value);
            else
                field->set_selectionFocusIndex(value);
            break;
        }
        case 6:
        {
            const uint8_t op = in.Byte();
            const bool shift = (op & 0x10) != 0;
            switch (op % 10)
            {
            case 0: field->DeleteSelection(); break;
            case 1: field->DeleteBackward(); break;
            case 2: field->DeleteForward(); break;
            case 3: field->MoveLeft(shift, (op & 0x20) != 0); break;
            case 4: field->MoveRight(shift, (op & 0x20) != 0); break;
            case 5: field->MoveLineUp(shift, (op & 0x20) != 0); break;
            case 6: field->MoveLineDown(shift, (op & 0x20) != 0); break;
            case 7: field->SelectAllText(); break;
            case 8: field->InsertCharacter(in.Unit()); break;
            default: InputField::set_Clipboard(field->SelectedText()); break;
            }
            break;
        }
        default:
            field->RefreshLabel();
            TE::Canvas::SendWillRenderCanvases();
            break;
        }
        Check(field);
    }
    g_input->SetCompositionString("");
    field->EndEditing();
    static int s_inputs = 0;
    if (++s_inputs % 64 == 0)
        rt::GCWaitForPendingFinalizers();
    return 0;
}
