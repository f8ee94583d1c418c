// Native bodies of the immediate-mode GUI's internal calls: the event record of TorvoEngine.Event, the
// current display's GUI state (colour, changed flag, control IDs, hot and keyboard control, depth), the
// windows, the clip stack, and the style and style-state records with their fields. Every call works on
// the GUI state of the current display. An instance call on a null object or a record address of 0
// raises the null-reference error "GetRef"; a state or offset index outside the record raises the
// argument error instead of reaching past it.
#include <cstring>
#include <string>
#include <utility>

#include "engine/core/memory/LabeledNew.h"
#include "engine/core/utilities/CommandLine.h"
#include "engine/core/utilities/Logging.h"
#include "engine/imgui/GUIDrawing.h"
#include "engine/imgui/GUIManager.h"
#include "engine/imgui/GUIState.h"
#include "engine/imgui/GUIStyleDrawing.h"
#include "engine/imgui/GUIWindows.h"
#include "engine/interfaces/GUIEventManager.h"
#include "engine/interfaces/InputManager.h"
#include "engine/scripting/BindingSupport.h"
#include "engine/scripting/api/math/Color.h"
#include "engine/scripting/api/math/Vector2.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "engine/scripting/api/text/Text.h"
#include "engine/imgui/script/IMGUIScript.h"
#include "engine/shaders/Material.h"

namespace
{
namespace icall = TorvoEngine::icall;
using icall::Id;
using ScriptEvent = TorvoEngine::Event;
using ScriptStyle = TorvoEngine::GUIStyle;
using ScriptStyleState = TorvoEngine::GUIStyleState;
using ScriptContent = TorvoEngine::GUIContent;
using TorvoEngine::Color;
using TorvoEngine::Rect;
using TorvoEngine::Vector2;

// The upper bound CheckedIndex applies before style.states is indexed, both when a state's address
// is given out and when one is assigned. It has to agree with the number of states a GUIStyle
// holds: a larger value here would let an index run past them.
constexpr int32_t kStyleStateCount = 8;
// Sizes the pointer table in OffsetOf and bounds the index into it, so a new offset field needs
// this number and the table changed together.
constexpr int32_t kStyleOffsetCount = 4;

// Turns a script object into a reference to the native record it owns. The cast is unchecked, so T
// has to be the type MakeRecord stored for this class; the wrappers below fix that pairing once
// per class. The reference is borrowed and ends with the object's Cleanup.
template <class T, class S> T& Record(S* self)
{
    if (self == nullptr || self->m_Ptr == nullptr) [[unlikely]]
        Scripting::RaiseNullException("GetRef");
    return *static_cast<T*>(self->m_Ptr);
}

// The record an Init makes: the object owns it from then on.
template <class T, class S, class... A> void MakeRecord(S* self, MemoryLabel label, A&&... arguments)
{
    // Tested before the allocation, so a null receiver raises without leaving a record that nobody
    // owns.
    if (self == nullptr) [[unlikely]]
        Scripting::RaiseNullException("GetRef");
    // The label given here has to be the one FreeRecord gets for the same class: kMemInput for
    // events, kMemManager for styles and style states.
    self->m_Ptr = LabeledNew<T>(label, std::forward<A>(arguments)...);
}

// What a Cleanup frees: the object's record, once.
template <class T, class S> void FreeRecord(S* self, MemoryLabel label)
{
    // Unlike Record, a missing object or record is accepted quietly here, which makes a repeated
    // Cleanup, or one without an Init before it, do nothing.
    if (self == nullptr || self->m_Ptr == nullptr)
        return;
    LabeledDelete(static_cast<T*>(self->m_Ptr), label);
    // Clearing the address is what makes the free happen once: a second Cleanup returns at the
    // test above, and any later instance call that goes through Record raises "GetRef" instead of
    // reading freed memory.
    self->m_Ptr = nullptr;
}

NativeEvent& EventOf(ScriptEvent* self)
{
    return Record<NativeEvent>(self);
}
GUIStyle& StyleOf(ScriptStyle* self)
{
    return Record<GUIStyle>(self);
}
// A style record by the address the script side holds.
GUIStyle& StyleAt(void* record)
{
    // There is no script object to look at here, so zero is the one bad value that can be
    // recognised. Any other address must belong to a GUIStyle that is still alive.
    if (record == nullptr) [[unlikely]]
        Scripting::RaiseNullException("GetRef");
    return *static_cast<GUIStyle*>(record);
}
GUIStyleState& StateOf(ScriptStyleState* self)
{
    return Record<GUIStyleState>(self);
}

// Rectangles cross the boundary by value in both directions, so native code works on its own copy
// and a script's rectangle changes just where a body writes to an out parameter. The pointer is
// read without a null test.
GUIRect In(const Rect* r)
{
    return {r->x, r->y, r->width, r->height};
}
Rect Out(const GUIRect& r)
{
    return {r.x, r.y, r.width, r.height};
}

// The length is passed explicitly, so a zero character inside the text does not cut it short. A
// null string gives an empty text, the same as a string of length 0.
std::u16string Text(rt::String* text)
{
    return text != nullptr ? std::u16string(text->Chars(), (size_t)text->Length()) : std::u16string();
}

// The script content as the native record; a null content becomes an empty one with a warning.
GUIContent ContentOf(ScriptContent* content)
{
    GUIContent native;
    if (content == nullptr)
    {
        TORVO_WARNING("GUIContent is null. Use GUIContent.none.");
        return native;
    }
    // Both texts are copied and the image is reduced to its instance ID, so the native content
    // holds no pointer into script memory and stays usable after the call.
    native.text = Text(content->m_Text);
    native.tooltip = Text(content->m_Tooltip);
    native.image = Scripting::GetInstanceIdFromScriptingObject(bindings::AsScripting(content->m_Image));
    return native;
}

// Null maps to ID 0, and Resolve maps 0 back to null. A style field set to null from script
// therefore reads back as null without any lookup.
int32_t InstanceIDOf(const void* wrapper)
{
    return wrapper != nullptr ? Scripting::GetInstanceIdFromScriptingObject(bindings::AsScripting(wrapper))
                              : 0;
}

// The wrapper of an object by instance ID: loading it when needed, or (during loading) only when it is
// already there.
template <class R> R* Resolve(int32_t instanceID, bool load)
{
    if (instanceID == 0)
        return nullptr;
    // The ordinary getters pass true. The deserialization getter of the background and the
    // loading-thread getter of the font pass false and take the plain lookup below, which does not
    // trigger a load.
    if (load)
        return reinterpret_cast<R*>(Scripting::GetScriptingObjectForInstanceId(instanceID));
    return bindings::Result<R>(Object::IDToPointer(instanceID));
}

// Hands the index back so the check can sit inside the subscript itself. With a count of 8, index
// 7 passes, while 8 raises "GUIStyleState index 8 is outside 0 to 7"; -1 is caught by the first
// comparison.
int32_t CheckedIndex(int32_t index, int32_t count, const char* what)
{
    if (index < 0 || index >= count) [[unlikely]]
        Scripting::RaiseArgumentException("%s index %d is outside 0 to %d", what, index, count - 1);
    return index;
}

RectOffset& OffsetOf(GUIStyle& style, int32_t index)
{
    // The order of this table is the script's numbering: 0 border, 1 margin, 2 padding, 3
    // overflow. Reordering it would make both the address getter and the assignment reach another
    // field without any error. The entries point into the style, so the returned reference
    // outlives this local table.
    RectOffset* const offsets[kStyleOffsetCount] = {&style.border, &style.margin, &style.padding,
                                                    &style.overflow};
    return *offsets[CheckedIndex(index, kStyleOffsetCount, "RectOffset")];
}

// Makes a garbage collector handle, so a declaration can refer to a script object by number after
// the call has returned; 0 stands for no object. The handles leave with the declaration that
// DeclareScriptWindow moves into DeclareWindow and are not released here.
uint32_t Hold(const void* object)
{
    return object != nullptr ? Scripting::GCHandleNew(bindings::AsScripting(object)) : 0;
}

// Looked up again at each use and not kept in a static, because which display is current can
// change between two script calls.
DisplayGUIState& Current()
{
    return GetCurrentGUIState();
}

// A window call from script: modal windows always take the size they ask for; other windows only when the
// caller forces the rectangle.
Rect DeclareScriptWindow(int32_t id, Rect* clientRect, rt::Object* function, ScriptContent* title,
                         ScriptStyle* style, TorvoEngine::GUISkin* skin, bool forceSize, bool modal)
{
    WindowDeclaration declaration;
    declaration.function = Hold(function);
    declaration.skin = Hold(skin);
    declaration.style = Hold(style);
    declaration.title = ContentOf(title);
    declaration.forceSize = forceSize;
    declaration.modal = modal;
    // The answer is the rectangle DeclareWindow returns, not the one passed in. Both window bodies
    // write it to their out parameter, and the caller's clientRect is left as it was.
    return Out(DeclareWindow(Current(), id, In(clientRect), std::move(declaration)));
}

// The lambdas in this and the following registration functions capture nothing, so no body keeps
// state of its own between calls: all they work on comes from the arguments, the records or the
// engine's GUI state.
void RegisterEventBodies()
{
    icall::Register<Id::Event_Init>([](ScriptEvent* self, int32_t displayIndex)
                                    { MakeRecord<NativeEvent>(self, kMemInput, displayIndex); });
    icall::Register<Id::Event_Cleanup>([](ScriptEvent* self) { FreeRecord<NativeEvent>(self, kMemInput); });
    // Gives the stored type with no filtering, so it answers what set_type last wrote, whatever
    // clip or control is active.
    icall::Register<Id::Event_get_rawType>([](ScriptEvent* self) { return (int32_t)EventOf(self).type; });
    // The answer depends on the clip stack at the moment of the call, since it takes into account
    // whether the pointer is inside the current clip. The same event can therefore report another
    // type after a GUIClip push or pop.
    icall::Register<Id::Event_get_type>(
        [](ScriptEvent* self)
        { return (int32_t)EventOf(self).GetFilteredType(Current().clip.IsPointerInside()); });
    icall::Register<Id::Event_set_type>([](ScriptEvent* self, int32_t type) { EventOf(self).type = type; });
    // Goes further than get_type by judging the event for one control, using the filter state of
    // the current display. An event has to be asked while its own display is current for that
    // state to match it.
    icall::Register<Id::Event_GetTypeForControl>(
        [](ScriptEvent* self, int32_t controlID)
        { return (int32_t)EventOf(self).GetTypeForControl(controlID, Current().GetFilterState()); });
    icall::Register<Id::Event_Internal_GetMousePosition>(
        [](ScriptEvent* self, Vector2* out)
        {
            const NativeEvent& e = EventOf(self);
            *out = Vector2{e.mousePosition[0], e.mousePosition[1]};
        });
    icall::Register<Id::Event_Internal_GetMouseDelta>(
        [](ScriptEvent* self, Vector2* out)
        {
            const NativeEvent& e = EventOf(self);
            *out = Vector2{e.mouseDelta[0], e.mouseDelta[1]};
        });
    icall::Register<Id::Event_get_modifiers>([](ScriptEvent* self)
                                             { return (int32_t)EventOf(self).modifiers; });
    icall::Register<Id::Event_set_modifiers>([](ScriptEvent* self, int32_t modifiers)
                                             { EventOf(self).modifiers = (uint32_t)modifiers; });
    icall::Register<Id::Event_get_clickCount>([](ScriptEvent* self) { return EventOf(self).clickCount; });
    icall::Register<Id::Event_get_character>([](ScriptEvent* self)
                                             { return (char16_t)EventOf(self).character; });
    icall::Register<Id::Event_set_character>([](ScriptEvent* self, char16_t character)
                                             { EventOf(self).character = (uint16_t)character; });
    icall::Register<Id::Event_get_commandName>(
        [](ScriptEvent* self) { return bindings::ToScript(EventOf(self).GetCommandName()); });
    icall::Register<Id::Event_get_keyCode>([](ScriptEvent* self) { return (int32_t)EventOf(self).keyCode; });
    // The record keeps key codes in 16 bits, so a larger value loses its upper half: 65537 would
    // be stored as 1.
    icall::Register<Id::Event_set_keyCode>([](ScriptEvent* self, int32_t keyCode)
                                           { EventOf(self).keyCode = (uint16_t)keyCode; });
    icall::Register<Id::Event_Internal_SetNativeEvent>(
        [](void* record)
        {
            if (record == nullptr)
                Scripting::RaiseNullException("GetRef");
            NativeEvent* event = static_cast<NativeEvent*>(record);
            // The state is chosen by the display index inside the event, not by Current(): an
            // event with index 1 becomes the current event of display 1 even while display 0 is
            // current. The record's address is passed, not a copy of it.
            GetDisplayGUIState(event->displayIndex).MakeCurrentEvent(event);
        });
    icall::Register<Id::Event_set_displayIndex>([](ScriptEvent* self, int32_t displayIndex)
                                                { EventOf(self).displayIndex = displayIndex; });
    icall::Register<Id::Event_Use>([](ScriptEvent* self) { EventOf(self).Use(); });
    // The event is written into the caller's own record. EventOf is evaluated before GetNextEvent
    // is entered, so an object without a record raises "GetRef" before the queue is asked for
    // anything.
    icall::Register<Id::Event_PopEvent>([](ScriptEvent* into)
                                        { return GetGUIEventManager().GetNextEvent(EventOf(into)); });
}

void RegisterGUIBodies()
{
    // A byte copy, which relies on the script Color and the state's colour array having the same
    // layout of four floats. The setter below and the text colour of a style state rest on the
    // same agreement.
    icall::Register<Id::GUI_INTERNAL_get_color>([](Color* out)
                                                { std::memcpy(out, Current().color, sizeof(Color)); });
    icall::Register<Id::GUI_INTERNAL_set_color>([](Color* value)
                                                { std::memcpy(Current().color, value, sizeof(Color)); });
    icall::Register<Id::GUI_set_changed>([](bool changed) { Current().changed = changed ? 1 : 0; });
    // The style arrives as a record address and not as a script object, hence StyleAt instead of
    // StyleOf. All conversions finish before DoButton starts, so a zero style address raises with
    // nothing drawn.
    icall::Register<Id::GUI_INTERNAL_CALL_DoButton>(
        [](Rect* position, ScriptContent* content, void* style)
        { return DoButton(Current(), In(position), ContentOf(content), StyleAt(style)); });
    icall::Register<Id::GUI_INTERNAL_CALL_DoLabel>(
        [](Rect* position, ScriptContent* content, void* style)
        { DoLabel(Current(), In(position), ContentOf(content), StyleAt(style)); });
    icall::Register<Id::GUI_get_blendMaterial>(
        [] { return bindings::Result<TorvoEngine::Material>(GetGUIClipMaterial()); });
    icall::Register<Id::GUI_get_blitMaterial>(
        [] { return bindings::Result<TorvoEngine::Material>(GetGUIBlitMaterial()); });
    icall::Register<Id::GUI_get_usePageScrollbars>([] { return true; });
    icall::Register<Id::GUI_InternalRepaintEditorWindow>([] {});
    icall::Register<Id::GUI_INTERNAL_CALL_DoModalWindow>(
        [](int32_t id, Rect* clientRect, rt::Object* function, ScriptContent* title, ScriptStyle* style,
           TorvoEngine::GUISkin* skin, Rect* out)
        { *out = DeclareScriptWindow(id, clientRect, function, title, style, skin, true, true); });
    // Here forceRect decides whether the given rectangle is imposed, while the modal body above
    // passes true for both flags.
    icall::Register<Id::GUI_INTERNAL_CALL_DoWindow>(
        [](int32_t id, Rect* clientRect, rt::Object* function, ScriptContent* title, ScriptStyle* style,
           TorvoEngine::GUISkin* skin, bool forceRect, Rect* out)
        { *out = DeclareScriptWindow(id, clientRect, function, title, style, skin, forceRect, false); });
    icall::Register<Id::GUILayoutUtility_INTERNAL_CALL_Internal_GetWindowRect>(
        [](int32_t id, Rect* out) { *out = Out(GetWindowRect(Current(), id)); });
    icall::Register<Id::GUILayoutUtility_INTERNAL_CALL_Internal_MoveWindow>(
        [](int32_t id, Rect* r) { MoveWindow(Current(), id, In(r)); });
    icall::Register<Id::GUISettings_Internal_GetCursorFlashSpeed>([] { return 2.0f; });
}

void RegisterStyleStateBodies()
{
    icall::Register<Id::GUIStyleState_Init>([](ScriptStyleState* self)
                                            { MakeRecord<GUIStyleState>(self, kMemManager); });
    icall::Register<Id::GUIStyleState_Cleanup>([](ScriptStyleState* self)
                                               { FreeRecord<GUIStyleState>(self, kMemManager); });
    // The record keeps the texture's instance ID and no reference to the script object, so setting
    // a background does not keep that object from being collected; the getters find or make the
    // wrapper again from the ID.
    icall::Register<Id::GUIStyleState_SetBackgroundInternal>(
        [](ScriptStyleState* self, TorvoEngine::Texture2D* texture)
        { StateOf(self).background = InstanceIDOf(texture); });
    icall::Register<Id::GUIStyleState_GetBackgroundInternal>(
        [](ScriptStyleState* self)
        { return Resolve<TorvoEngine::Texture2D>(StateOf(self).background, true); });
    icall::Register<Id::GUIStyleState_GetBackgroundInternalFromDeserialization>(
        [](ScriptStyleState* self)
        { return Resolve<TorvoEngine::Texture2D>(StateOf(self).background, false); });
    icall::Register<Id::GUIStyleState_INTERNAL_set_textColor>(
        [](ScriptStyleState* self, Color* colour)
        { std::memcpy(StateOf(self).textColor, colour, sizeof(Color)); });
}

void RegisterStyleRecordBodies()
{
    icall::Register<Id::GUIStyle_Init>([](ScriptStyle* self) { MakeRecord<GUIStyle>(self, kMemManager); });
    // StyleOf(other) is an argument, so it runs before MakeRecord: a source that is null or has no
    // record raises before anything is allocated. The new record is copy-constructed, so each
    // style owns and frees its own.
    icall::Register<Id::GUIStyle_InitCopy>([](ScriptStyle* self, ScriptStyle* other)
                                           { MakeRecord<GUIStyle>(self, kMemManager, StyleOf(other)); });
    icall::Register<Id::GUIStyle_Cleanup>([](ScriptStyle* self) { FreeRecord<GUIStyle>(self, kMemManager); });
    icall::Register<Id::GUIStyle_get_name>([](ScriptStyle* self)
                                           { return bindings::ToScript(StyleOf(self).name.c_str()); });
    icall::Register<Id::GUIStyle_set_name>([](ScriptStyle* self, rt::String* name)
                                           { StyleOf(self).name = bindings::ToEngine(name); });
    // What goes out is an address inside the style's own record, not a new object. It must not be
    // freed separately, and it stops being valid once the style's Cleanup has run.
    icall::Register<Id::GUIStyle_INTERNAL_CALL_GetStyleStatePtr>(
        [](ScriptStyle* self, int32_t index, void** out)
        {
            GUIStyle& style = StyleOf(self);
            *out = &style.states[CheckedIndex(index, kStyleStateCount, "GUIStyleState")];
        });
    icall::Register<Id::GUIStyle_AssignStyleState>(
        [](ScriptStyle* self, int32_t index, void* state)
        {
            GUIStyle& style = StyleOf(self);
            GUIStyleState& target = style.states[CheckedIndex(index, kStyleStateCount, "GUIStyleState")];
            // The receiver and the index have been checked by now, and this is the last test
            // before the assignment, so a call that raises leaves the style unchanged. The state
            // is then copied in by value: the source remains its owner's.
            if (state == nullptr)
                Scripting::RaiseNullException("GetRef");
            target = *static_cast<const GUIStyleState*>(state);
        });
    icall::Register<Id::GUIStyle_INTERNAL_CALL_GetRectOffsetPtr>(
        [](ScriptStyle* self, int32_t index, void** out) { *out = &OffsetOf(StyleOf(self), index); });
    icall::Register<Id::GUIStyle_AssignRectOffset>(
        [](ScriptStyle* self, int32_t index, void* offsets)
        {
            // The same order as for a style state: receiver, index, source, and then a copy over
            // the four offsets. Index 2, for instance, replaces the padding.
            RectOffset& target = OffsetOf(StyleOf(self), index);
            if (offsets == nullptr)
                Scripting::RaiseNullException("GetRef");
            target = *static_cast<const RectOffset*>(offsets);
        });
    icall::Register<Id::GUIStyle_SetFontInternal>([](ScriptStyle* self, TorvoEngine::Font* font)
                                                  { StyleOf(self).font = InstanceIDOf(font); });
    icall::Register<Id::GUIStyle_GetFontInternal>(
        [](ScriptStyle* self) { return Resolve<TorvoEngine::Font>(StyleOf(self).font, true); });
    icall::Register<Id::GUIStyle_GetFontInternalDuringLoadingThread>(
        [](ScriptStyle* self) { return Resolve<TorvoEngine::Font>(StyleOf(self).font, false); });
    // The last input time of the current display: the caret's blinking restarts with each input.
    icall::Register<Id::GUIStyle_Internal_GetCursorFlashOffset>(
        []
        {
            // Without a GUI manager the offset is 0, so the call also works when the manager does
            // not exist.
            const GUIManager* manager = GetGUIManager();
            return manager != nullptr ? manager->GetLastInputTime(GetCurrentGUIDisplay()) : 0.0f;
        });
    icall::Register<Id::GUIStyle_SetDefaultFont>([](TorvoEngine::Font* font)
                                                 { SetGUIStyleDefaultFont(InstanceIDOf(font)); });
}

// A getter and a setter of one style field.
#define TORVO_GUISTYLE_FIELD(property, field, type)                                                          \
    icall::Register<Id::GUIStyle_get_##property>([](ScriptStyle* self)                                       \
                                                 { return (type)StyleOf(self).field; });                     \
    icall::Register<Id::GUIStyle_set_##property>([](ScriptStyle* self, type value)                           \
                                                 { StyleOf(self).field = value; })

// For fields stored as an array of floats, which cannot be returned or assigned directly. The
// field must be exactly as large as Vector2, since that size sets the number of bytes copied both
// ways.
#define TORVO_GUISTYLE_VECTOR(property, field)                                                               \
    icall::Register<Id::GUIStyle_INTERNAL_get_##property>(                                                   \
        [](ScriptStyle* self, Vector2* out) { std::memcpy(out, StyleOf(self).field, sizeof(Vector2)); });    \
    icall::Register<Id::GUIStyle_INTERNAL_set_##property>(                                                   \
        [](ScriptStyle* self, Vector2* value) { std::memcpy(StyleOf(self).field, value, sizeof(Vector2)); })

// Each line below makes two registrations, a getter and a setter. The first argument forms the Id
// and the second names the record's member, so the two may differ, as with clipping and
// textClipping. The type is the script side's: the getter casts to it, and the setter accepts it.
void RegisterStyleFieldBodies()
{
    TORVO_GUISTYLE_FIELD(imagePosition, imagePosition, int32_t);
    TORVO_GUISTYLE_FIELD(alignment, alignment, int32_t);
    TORVO_GUISTYLE_FIELD(wordWrap, wordWrap, bool);
    TORVO_GUISTYLE_FIELD(clipping, textClipping, int32_t);
    TORVO_GUISTYLE_VECTOR(contentOffset, contentOffset);
    TORVO_GUISTYLE_VECTOR(Internal_clipOffset, clipOffset);
    TORVO_GUISTYLE_FIELD(fixedWidth, fixedWidth, float);
    TORVO_GUISTYLE_FIELD(fixedHeight, fixedHeight, float);
    TORVO_GUISTYLE_FIELD(stretchWidth, stretchWidth, bool);
    TORVO_GUISTYLE_FIELD(stretchHeight, stretchHeight, bool);
    TORVO_GUISTYLE_FIELD(fontSize, fontSize, int32_t);
    TORVO_GUISTYLE_FIELD(fontStyle, fontStyle, int32_t);
    TORVO_GUISTYLE_FIELD(richText, richText, bool);
}
#undef TORVO_GUISTYLE_FIELD
#undef TORVO_GUISTYLE_VECTOR

void RegisterUtilityBodies()
{
    icall::Register<Id::GUIUtility_Internal_GetPixelsPerPoint>([] { return Current().pixelsPerPoint; });
    icall::Register<Id::GUIUtility_GetControlID>([](int32_t hint, int32_t focus)
                                                 { return Current().GetControlID(hint, focus); });
    icall::Register<Id::GUIUtility_INTERNAL_CALL_Internal_GetNextControlID2>(
        [](int32_t hint, int32_t focus, Rect* r) { return Current().GetControlID(hint, focus, In(r)); });
    // The hot control lives in a state shared across displays, while the keyboard control below
    // belongs to the current display. Changing the current display therefore changes which
    // keyboard control is answered but not which hot control.
    icall::Register<Id::GUIUtility_Internal_GetHotControl>([] { return GetSharedControlState().hotControl; });
    icall::Register<Id::GUIUtility_Internal_SetHotControl>([](int32_t id)
                                                           { GetSharedControlState().hotControl = id; });
    icall::Register<Id::GUIUtility_get_keyboardControl>([] { return Current().keyboardControl; });
    icall::Register<Id::GUIUtility_set_keyboardControl>([](int32_t id) { Current().keyboardControl = id; });
    icall::Register<Id::GUIUtility_get_systemCopyBuffer>(
        [] { return bindings::ToScript(GetSystemCopyBuffer()); });
    icall::Register<Id::GUIUtility_set_systemCopyBuffer>([](rt::String* text)
                                                         { SetSystemCopyBuffer(bindings::ToEngine(text)); });
    icall::Register<Id::GUIUtility_Internal_ExitGUI>([] {});
    icall::Register<Id::GUIUtility_Internal_GetGUIDepth>([] { return Current().onGUIDepth; });
    icall::Register<Id::GUIUtility_set_textFieldInput>(
        [](bool value)
        {
            // The input manager may be absent; the request is then dropped rather than remembered
            // for later.
            if (InputManager* input = GetInputManagerPtr())
                input->SetTextFieldInput(value);
        });
    icall::Register<Id::GUIClip_INTERNAL_CALL_Push>(
        [](Rect* screenRect, Vector2* scrollOffset, Vector2* renderOffset, bool resetOffset)
        {
            // The scroll offset is the call's own copy: what the push changes does not reach the caller.
            Vector2f scroll(scrollOffset->x, scrollOffset->y);
            // Fetched once, so that the clip stack and the event handed to it come from the same
            // display.
            DisplayGUIState& state = Current();
            state.clip.Push(state.GetCurrentEvent(), In(screenRect), scroll,
                            Vector2f(renderOffset->x, renderOffset->y), resetOffset);
        });
    icall::Register<Id::GUIClip_Pop>(
        []
        {
            // Acts on the clip stack of whichever display is current now. A Pop has to run while
            // the display of its Push is current, or it would take an entry from another display's
            // stack.
            DisplayGUIState& state = Current();
            state.clip.Pop(state.GetCurrentEvent());
        });
}
// Drawing and measuring with a style record.
void RegisterStyleDrawingBodies()
{
    icall::Register<Id::GUIStyle_Internal_GetLineHeight>([](void* style)
                                                         { return GetStyleLineHeight(StyleAt(style)); });
    icall::Register<Id::GUIStyle_Internal_Draw>(
        [](void* style, ScriptContent* content, TorvoEngine::Internal_DrawArguments* arguments)
        {
            // The flags are integers in the script's argument record, and any value other than 0
            // counts as set. The record carries the position too, so its address is passed
            // straight to In.
            DrawStyle(Current(), StyleAt(style), In(&arguments->position), ContentOf(content),
                      arguments->isHover != 0, arguments->isActive != 0, arguments->on != 0,
                      arguments->hasKeyboardFocus != 0);
        });
    // One body serves both Ids registered below, so a change here alters the drawing of prefix
    // labels as well as that of ordinary controls.
    const auto drawWithControlID =
        [](void* style, Rect* position, ScriptContent* content, int32_t controlID, bool on)
    { DrawStyleWithControlID(Current(), StyleAt(style), In(position), ContentOf(content), controlID, on); };
    icall::Register<Id::GUIStyle_INTERNAL_CALL_Internal_Draw2>(drawWithControlID);
    icall::Register<Id::GUIStyle_INTERNAL_CALL_Internal_DrawPrefixLabel>(drawWithControlID);
    icall::Register<Id::GUIStyle_Internal_CalcSize>(
        [](void* style, ScriptContent* content, Vector2* out)
        {
            const Vector2f size = CalcSize(Current(), StyleAt(style), ContentOf(content));
            *out = Vector2{size.x, size.y};
        });
    icall::Register<Id::GUIStyle_INTERNAL_CALL_Internal_CalcSizeWithConstraints>(
        [](void* style, ScriptContent* content, Vector2* constraints, Vector2* out)
        {
            const Vector2f size = CalcSizeWithConstraints(Current(), StyleAt(style), ContentOf(content),
                                                          Vector2f(constraints->x, constraints->y));
            *out = Vector2{size.x, size.y};
        });
    icall::Register<Id::GUIStyle_Internal_CalcHeight>(
        [](void* style, ScriptContent* content, float width)
        { return CalcHeight(Current(), StyleAt(style), ContentOf(content), width); });
    icall::Register<Id::GUIStyle_Internal_CalcMinMaxWidth>(
        [](void* style, ScriptContent* content, float* minWidth, float* maxWidth)
        {
            const GUIMinMaxWidth widths = CalcMinMaxWidth(Current(), StyleAt(style), ContentOf(content));
            *minWidth = widths.minWidth;
            *maxWidth = widths.maxWidth;
        });
    icall::Register<Id::GUIStyle_INTERNAL_CALL_Internal_GetCursorPixelPosition>(
        [](void* style, Rect* position, ScriptContent* content, int32_t index, Vector2* out)
        {
            const Vector2f p =
                GetCursorPixelPosition(Current(), StyleAt(style), In(position), ContentOf(content), index);
            *out = Vector2{p.x, p.y};
        });
    icall::Register<Id::GUIStyle_INTERNAL_CALL_Internal_GetCursorStringIndex>(
        [](void* style, Rect* position, ScriptContent* content, Vector2* point)
        {
            return GetCursorStringIndex(Current(), StyleAt(style), In(position), ContentOf(content),
                                        Vector2f(point->x, point->y));
        });
    // Takes a plain string instead of a content, so a null text is measured as empty without the
    // warning ContentOf would give. It needs the style and no display state.
    icall::Register<Id::GUIStyle_Internal_GetNumCharactersThatFitWithinWidth>(
        [](void* style, rt::String* text, float width)
        { return GetNumCharactersThatFitWithinWidth(StyleAt(style), Text(text), width); });
    icall::Register<Id::GUIStyle_INTERNAL_CALL_Internal_DrawCursor>(
        [](void* style, Rect* position, ScriptContent* content, int32_t index, Color* cursorColor)
        {
            float color[4];
            std::memcpy(color, cursorColor, sizeof(color));
            DrawCursor(Current(), StyleAt(style), In(position), ContentOf(content), index, color);
        });
    icall::Register<Id::GUIStyle_Internal_DrawWithTextSelection>(
        [](ScriptContent* content, TorvoEngine::Internal_DrawWithTextSelectionArguments* arguments)
        {
            // The values are matched to members by position, and the first five are all bool, so
            // two swapped lines would still compile. The two empty braces at the end zero the
            // colours until the copies below fill them.
            GUITextSelectionDraw selection{arguments->isHover != 0,
                                           arguments->isActive != 0,
                                           arguments->on != 0,
                                           arguments->hasKeyboardFocus != 0,
                                           arguments->drawSelectionAsComposition != 0,
                                           arguments->firstPos,
                                           arguments->lastPos,
                                           {},
                                           {}};
            std::memcpy(selection.cursorColor, &arguments->cursorColor, sizeof(selection.cursorColor));
            std::memcpy(selection.selectionColor, &arguments->selectionColor,
                        sizeof(selection.selectionColor));
            // The style comes from the argument record's target field and not from a parameter of
            // its own; an address of 0 there raises "GetRef" like any other.
            DrawWithTextSelection(Current(), StyleAt(arguments->target), In(&arguments->position),
                                  ContentOf(content), selection);
        });
    icall::Register<Id::GUIUtility_Internal_GetDefaultSkin>(
        [](int32_t skinMode) { return bindings::Result<TorvoEngine::GUISkin>(GetGUIDefaultSkin(skinMode)); });
}
} // namespace

// The seven groups register different Ids, so none depends on another having run first. A script
// call can reach a body here only after its group has been registered.
void RegisterGUIBindings()
{
    RegisterEventBodies();
    RegisterGUIBodies();
    RegisterStyleStateBodies();
    RegisterStyleRecordBodies();
    RegisterStyleFieldBodies();
    RegisterUtilityBodies();
    RegisterStyleDrawingBodies();
}
