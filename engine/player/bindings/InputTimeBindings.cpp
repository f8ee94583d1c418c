// Native bodies of TorvoEngine.Input (keys, virtual axes and buttons, the mouse, text composition) on
// the input manager, its touches over the frame's published touches (TouchInput.cpp), and of
// TorvoEngine.Time on the time manager. Without its manager a body answers the neutral value (nothing
// pressed, no time).
#include <cstring>
#include <string>

#include "engine/interfaces/InputManager.h"
#include "engine/player/MousePresence.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/scripting/BindingSupport.h"
#include "engine/player/bindings/TouchInput.h"
#include "engine/scripting/api/input/Input.h"
#include "engine/scripting/api/input/Time.h"

namespace
{
using TorvoEngine::IMECompositionMode;
using TorvoEngine::Vector2;
using TorvoEngine::Vector3;
namespace icall = TorvoEngine::icall;
using icall::Id;

// 0 is no key (never pressed); 1 to 569 are keys; anything else is refused.
bool CheckKey(int32_t key)
{
    // Key 0 ends here without raising, so the && in the callers stops and the input manager is not
    // asked.
    if (key == 0)
        return false;
    // The upper bound is exclusive: 569 passes, 570 and -1 raise.
    if (key < 0 || key >= kKeyCodeCount)
        Scripting::RaiseArgumentException("Invalid KeyCode enum.");
    // Nothing returns after the raise above, so this line relies on the raise not coming back.
    return true;
}

// Mouse buttons share the key table with the keyboard: button 0 becomes kFirstMouseButtonKey,
// button 2 that value plus 2. Callers can then use the ordinary key queries.
int32_t MouseKey(int32_t button)
{
    // Checked before the addition, because an index outside the range would otherwise land on a
    // key that is no mouse button.
    if (button < 0 || button >= kMouseButtonCount)
        Scripting::RaiseArgumentException("Invalid mouse button index.");
    return kFirstMouseButtonKey + button;
}

// Does no range check of its own. The key has to come from CheckKey or MouseKey first.
bool KeyDown(int32_t key)
{
    const InputManager* input = GetInputManagerPtr();
    return input != nullptr && input->GetKeyDown(key);
}

// The release counterpart of KeyDown, with the same precondition; the by-name body below also
// feeds it keys found by StringToKey.
bool KeyUp(int32_t key)
{
    const InputManager* input = GetInputManagerPtr();
    return input != nullptr && input->GetKeyUp(key);
}

void RegisterInputBodies()
{
    // CheckKey has to stand on the left of &&: it filters key 0 and raises on a bad key before the
    // manager is touched.
    icall::Register<Id::Input_GetKeyDownInt>([](int32_t key) { return CheckKey(key) && KeyDown(key); });
    icall::Register<Id::Input_GetKeyUpInt>([](int32_t key) { return CheckKey(key) && KeyUp(key); });
    icall::Register<Id::Input_GetKeyUpString>(
        [](rt::String* name)
        {
            // Held in a local because the error message below still needs its characters through
            // c_str().
            const std::string text = bindings::ToEngine(name);
            const int32_t key = StringToKey(text);
            // Here 0 means that the name matched no key, so it raises, whereas the integer
            // variants quietly answer false for key 0.
            if (key == 0)
                Scripting::RaiseArgumentException("Input Key named: %s is unknown", text.c_str());
            return KeyUp(key);
        });
    icall::Register<Id::Input_GetAxis>(
        [](rt::String* name)
        {
            const InputManager* input = GetInputManagerPtr();
            // The name is converted only when there is a manager to ask; otherwise the axis rests
            // at 0.
            return input != nullptr ? input->GetAxis(bindings::ToEngine(name)) : 0.0f;
        });
    icall::Register<Id::Input_GetAxisRaw>(
        [](rt::String* name)
        {
            const InputManager* input = GetInputManagerPtr();
            return input != nullptr ? input->GetAxisRaw(bindings::ToEngine(name)) : 0.0f;
        });
    icall::Register<Id::Input_GetButtonDown>(
        [](rt::String* name)
        {
            const InputManager* input = GetInputManagerPtr();
            return input != nullptr && input->GetButtonDown(bindings::ToEngine(name));
        });
    icall::Register<Id::Input_GetMouseButton>(
        [](int32_t button)
        {
            // Mapped before the manager is fetched, so a bad index raises even when no manager
            // exists.
            const int32_t key = MouseKey(button);
            const InputManager* input = GetInputManagerPtr();
            // Either state is enough: a button whose press is reported by GetKeyDown counts as
            // held even if GetKey answers false.
            return input != nullptr && (input->GetKey(key) || input->GetKeyDown(key));
        });
    icall::Register<Id::Input_GetMouseButtonDown>([](int32_t button) { return KeyDown(MouseKey(button)); });
    icall::Register<Id::Input_GetMouseButtonUp>([](int32_t button) { return KeyUp(MouseKey(button)); });
    // The vector goes back through the out pointer, which is written on both paths. Its z is 0 in
    // either case, as the mouse only has x and y.
    icall::Register<Id::Input_INTERNAL_get_mousePosition>(
        [](Vector3* out)
        {
            const InputManager* input = GetInputManagerPtr();
            *out = input != nullptr ? Vector3{input->m_MousePositionX, input->m_MousePositionY, 0.0f}
                                    : Vector3{0.0f, 0.0f, 0.0f};
        });
    icall::Register<Id::Input_INTERNAL_get_mouseScrollDelta>(
        [](Vector2* out)
        {
            const InputManager* input = GetInputManagerPtr();
            *out = input != nullptr ? Vector2{input->m_MouseScrollDeltaX, input->m_MouseScrollDeltaY}
                                    : Vector2{0.0f, 0.0f};
        });
    // This query and the touch one below do not go through the input manager, so its absence does
    // not force them to false.
    icall::Register<Id::Input_get_mousePresent>([] { return IsShellMousePresent(); });
    icall::Register<Id::Input_get_touchSupported>([] { return IsTouchSupported(); });
    icall::Register<Id::Input_set_imeCompositionMode>(
        [](IMECompositionMode mode)
        {
            // Without a manager the new mode is dropped, not kept for later.
            if (InputManager* input = GetInputManagerPtr())
                input->SetIMECompositionMode(static_cast<int32_t>(mode));
        });
    icall::Register<Id::Input_get_compositionString>(
        []
        {
            const InputManager* input = GetInputManagerPtr();
            // The local string keeps the characters alive until the script string has been built
            // from them.
            const std::string text = input != nullptr ? input->GetCompositionString() : std::string();
            // The length is passed along, so the text does not depend on a terminating zero.
            return rt::StringNewWithLength(text.data(), text.size());
        });
    icall::Register<Id::Input_INTERNAL_set_compositionCursorPos>(
        [](Vector2* position)
        {
            if (InputManager* input = GetInputManagerPtr())
            {
                // The cursor position is stored in whole units. The cast cuts toward zero, so 10.9
                // becomes 10 and -0.5 becomes 0.
                input->m_CompositionCursorPosX = static_cast<int32_t>(position->x);
                input->m_CompositionCursorPosY = static_cast<int32_t>(position->y);
            }
        });
}

// Runs a reader on the time manager and returns whatever type the reader returns. The dereference
// inside decltype is never evaluated, so a null manager does no harm there.
template <class F> auto WithTime(F&& read) -> decltype(read(*GetTimeManagerPtr()))
{
    TimeManager* time = GetTimeManagerPtr();
    // The empty braces give the zero of the reader's type: 0.0f for the times, 0 for the frame
    // count.
    if (time == nullptr)
        return {};
    return read(*time);
}

void RegisterTimeBodies()
{
    // The cast decides the type the script receives, since WithTime passes the reader's type
    // straight through.
    icall::Register<Id::Time_get_time>(
        [] { return WithTime([](TimeManager& t) { return static_cast<float>(t.GetCurTime()); }); });
    icall::Register<Id::Time_get_deltaTime>(
        [] { return WithTime([](TimeManager& t) { return t.GetDeltaTime(); }); });
    icall::Register<Id::Time_get_unscaledTime>(
        [] { return WithTime([](TimeManager& t) { return static_cast<float>(t.GetUnscaledTime()); }); });
    icall::Register<Id::Time_get_unscaledDeltaTime>(
        [] { return WithTime([](TimeManager& t) { return static_cast<float>(t.GetUnscaledDeltaTime()); }); });
    icall::Register<Id::Time_get_fixedDeltaTime>(
        [] { return WithTime([](TimeManager& t) { return t.GetFixedDeltaTime(); }); });
    icall::Register<Id::Time_get_smoothDeltaTime>(
        [] { return WithTime([](TimeManager& t) { return t.GetSmoothDeltaTime(); }); });
    icall::Register<Id::Time_get_timeScale>(
        [] { return WithTime([](TimeManager& t) { return t.GetTimeScale(); }); });
    // Written out by hand because WithTime cannot wrap a reader that returns void: its empty-brace
    // return needs a value type. Without a manager the new scale is lost.
    icall::Register<Id::Time_set_timeScale>(
        [](float value)
        {
            if (TimeManager* time = GetTimeManagerPtr())
                time->SetTimeScale(value);
        });
    icall::Register<Id::Time_get_frameCount>(
        [] { return WithTime([](TimeManager& t) { return t.GetFrameCount(); }); });
    icall::Register<Id::Time_get_realtimeSinceStartup>(
        [] { return WithTime([](TimeManager& t) { return static_cast<float>(t.GetRealtime()); }); });
}
} // namespace

// The input and time bodies fetch their manager on each call, so neither manager has to exist yet
// when this runs.
void RegisterInputTimeBindings()
{
    RegisterInputBodies();
    RegisterTouchBindings();
    RegisterTimeBodies();
}
