/*
 * Forwards script-facing calls for keys, axes, mouse, touches, screen, cursor and the on-screen
 * keyboard to the engine through typed internal calls, each chosen by an Id. The wrappers check no
 * arguments and cache no results, so a query asks the engine again every time. Some work is done
 * here: building the touch array, formatting a resolution, packing keyboard options and testing
 * the platform number. RegisterInputClasses then describes these types to the runtime, and its
 * tables have to stay in step with the declarations in the headers.
 */
#include "engine/scripting/api/input/Input.h"

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/input/InputLiterals.h"
#include "engine/scripting/api/input/Screen.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/input/TouchScreenKeyboard.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Format.h"

namespace TorvoEngine
{
using icall::Call;
using icall::Id;

// --- Input ---------------------------------------------------------------------------------------------

bool Input::GetKeyDownInt(int32_t key)
{
    // The key travels as a plain number with no range check. GetKeyDown in the header is the
    // public way in; this method is registered as private.
    return Call<Id::Input_GetKeyDownInt>(key);
}

// Backs the integer overload of GetKeyUp, while the overload taking a name goes to GetKeyUpString,
// so the two forms reach the engine through different Ids.
bool Input::GetKeyUpInt(int32_t key)
{
    return Call<Id::Input_GetKeyUpInt>(key);
}

bool Input::GetKeyUpString(rt::String* name)
{
    // The name is handed over as it is: a null, empty or unknown name is not filtered out before
    // the call.
    return Call<Id::Input_GetKeyUpString>(name);
}

float Input::GetAxis(rt::String* axisName)
{
    // The axis is looked up by name on the engine side, and the result is returned without
    // clamping or scaling.
    return Call<Id::Input_GetAxis>(axisName);
}

float Input::GetAxisRaw(rt::String* axisName)
{
    // Uses its own Id, so the raw value is a separate engine query and not something computed from
    // GetAxis.
    return Call<Id::Input_GetAxisRaw>(axisName);
}

bool Input::GetButtonDown(rt::String* buttonName)
{
    return Call<Id::Input_GetButtonDown>(buttonName);
}

bool Input::GetMouseButton(int32_t button)
{
    // SendMouseEvents::SendSlotEvents reads button 0 through this method and GetMouseButtonDown
    // together, and takes the case where both are false as the button being up.
    return Call<Id::Input_GetMouseButton>(button);
}

bool Input::GetMouseButtonDown(int32_t button)
{
    return Call<Id::Input_GetMouseButtonDown>(button);
}

bool Input::GetMouseButtonUp(int32_t button)
{
    return Call<Id::Input_GetMouseButtonUp>(button);
}

Vector3 Input::get_mousePosition()
{
    // The vector comes back through a pointer, so the local must exist before the call.
    // Zero-filling it gives the caller defined values even if the call writes nothing.
    Vector3 out{};
    Call<Id::Input_INTERNAL_get_mousePosition>(&out);
    return out;
}

Vector2 Input::get_mouseScrollDelta()
{
    Vector2 out{};
    // The engine writes straight into this frame's local; the pointer must not be kept after the
    // call, because the local ends when the method returns.
    Call<Id::Input_INTERNAL_get_mouseScrollDelta>(&out);
    return out;
}

bool Input::get_mousePresent()
{
    return Call<Id::Input_get_mousePresent>();
}

int32_t Input::get_touchCount()
{
    // get_touches uses this value as its array length and as the upper bound for the indexes it
    // passes to GetTouch.
    return Call<Id::Input_get_touchCount>();
}

// Fetches one touch record by position in the current list, not by finger id. The index is not
// checked here; get_touches stays within 0 to count - 1.
Touch Input::GetTouch(int32_t index)
{
    Touch out{};
    Call<Id::Input_INTERNAL_CALL_GetTouch>(index, &out);
    return out;
}

// Builds a new array on every call, so a caller that reads touches repeatedly in one frame saves
// allocations by keeping the result or by using get_touchCount with GetTouch.
rt::Array<Touch>* Input::get_touches()
{
    // The count is read once and used for both the allocation and the loop, so the two cannot
    // disagree. With a count of 3 the loop fills elements 0, 1 and 2.
    const int32_t count = get_touchCount();
    // A negative count cannot be allocated: the runtime raises its overflow error.
    auto* touches = rt::NewArray<Touch>(count);
    // With a count of 0 the body never runs and the caller gets an empty array, not null.
    for (int32_t i = 0; i < count; ++i)
        (*touches)[i] = GetTouch(i);
    return touches;
}

bool Input::get_touchSupported()
{
    return Call<Id::Input_get_touchSupported>();
}

void Input::set_imeCompositionMode(IMECompositionMode mode)
{
    // The enum has int32_t as its underlying type and is passed without conversion, so its numeric
    // values are part of the contract with the engine.
    Call<Id::Input_set_imeCompositionMode>(mode);
}

// The parameter is a by-value copy, which is why its address can be passed on: the engine sees
// this copy and not the caller's variable.
void Input::set_compositionCursorPos(Vector2 position)
{
    Call<Id::Input_INTERNAL_set_compositionCursorPos>(&position);
}

rt::String* Input::get_compositionString()
{
    return Call<Id::Input_get_compositionString>();
}

// --- Screen, Resolution, Cursor ------------------------------------------------------------------------

rt::String* Resolution::ToString() const
{
    // Each integer is boxed because the formatter takes objects. The arguments fill {0}, {1} and
    // {2} in this order, so 1920, 1080 and 60 give "1920 x 1080 @ 60Hz". Changing the order here
    // means changing the literal too.
    return rt::StringFormat(RT_STR(literals::kResolutionFormat),
                            {rt::BoxValue<int32_t>(m_Width), rt::BoxValue<int32_t>(m_Height),
                             rt::BoxValue<int32_t>(m_RefreshRate)});
}

rt::Array<Resolution>* Screen::get_resolutions()
{
    // The array is returned as the call delivers it, without a copy or a null check.
    return Call<Id::Screen_get_resolutions>();
}

Resolution Screen::get_currentResolution()
{
    // The struct is the direct return value here, unlike the vectors and touches above, which are
    // written through a pointer. The function behind this Id must have the matching signature.
    return Call<Id::Screen_get_currentResolution>();
}

void Screen::SetResolution(int32_t width, int32_t height, bool fullscreen, int32_t preferredRefreshRate)
{
    // Sizes and rate are not validated. The three-argument overload in the header also ends up
    // here, with a refresh rate of 0.
    Call<Id::Screen_SetResolution>(width, height, fullscreen, preferredRefreshRate);
}

int32_t Screen::get_width()
{
    return Call<Id::Screen_get_width>();
}

int32_t Screen::get_height()
{
    return Call<Id::Screen_get_height>();
}

float Screen::get_dpi()
{
    return Call<Id::Screen_get_dpi>();
}

bool Screen::get_fullScreen()
{
    return Call<Id::Screen_get_fullScreen>();
}

void Screen::set_fullScreen(bool value)
{
    // A request only: nothing is stored on this side, and get_fullScreen asks the engine again.
    Call<Id::Screen_set_fullScreen>(value);
}

void Screen::set_sleepTimeout(int32_t value)
{
    // The integer is passed through untouched, negative values included.
    Call<Id::Screen_set_sleepTimeout>(value);
}

CursorLockMode Cursor::get_lockState()
{
    return Call<Id::Cursor_get_lockState>();
}

// --- TouchScreenKeyboard -------------------------------------------------------------------------------

void TouchScreenKeyboard::Ctor(rt::String* text, TouchScreenKeyboardType keyboardType, bool autocorrection,
                               bool multiline, bool secure, bool alert, rt::String* textPlaceholder)
{
    // Value-initialised so that every field starts at zero before the options are filled in.
    TouchScreenKeyboard_InternalConstructorHelperArguments arguments{};
    // The options cross as unsigned integers. Each bool is turned into exactly 1 or 0, so
    // autocorrection = true with multiline = false gives 1 and 0.
    arguments.keyboardType = static_cast<uint32_t>(keyboardType);
    arguments.autocorrection = autocorrection ? 1u : 0u;
    arguments.multiline = multiline ? 1u : 0u;
    arguments.secure = secure ? 1u : 0u;
    arguments.alert = alert ? 1u : 0u;
    // The block lives on this stack frame and is only valid during the helper call. The two
    // strings are not part of it and travel as separate arguments.
    TouchScreenKeyboard_InternalConstructorHelper(&arguments, text, textPlaceholder);
}

void TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper(
    TouchScreenKeyboard_InternalConstructorHelperArguments* arguments, rt::String* text,
    rt::String* textPlaceholder)
{
    // Passes `this` first so that the engine can tie the keyboard it creates to this object;
    // m_NativeKeyboard is the registered field on it.
    Call<Id::TouchScreenKeyboard_TouchScreenKeyboard_InternalConstructorHelper>(this, arguments, text,
                                                                                textPlaceholder);
}

void TouchScreenKeyboard::Destroy()
{
    Call<Id::TouchScreenKeyboard_Destroy>(this);
}

TouchScreenKeyboard* TouchScreenKeyboard::Open(rt::String* text, TouchScreenKeyboardType keyboardType,
                                               bool autocorrection, bool multiline, bool secure, bool alert,
                                               rt::String* textPlaceholder)
{
    // The arguments follow the parameter order of Ctor, which is registered as the constructor.
    // The four bools in a row are easy to swap without a compile error, so keep this order the
    // same as in Ctor.
    return rt::NewObject<TouchScreenKeyboard>(text, keyboardType, autocorrection, multiline, secure, alert,
                                              textPlaceholder);
}

// Decides from the platform number alone, without asking the engine about a keyboard. A number
// that is not listed counts as unsupported: 8 gives true, 9 gives false.
bool TouchScreenKeyboard::get_isSupported()
{
    switch (static_cast<int32_t>(Application::get_platform()))
    {
    // These cases share one return by falling through, so supporting another platform takes one
    // more case label above it.
    case 8:
    case 11:
    case 21:
    case 23:
    case 26:
    case 30:
    case 31:
        return true;
    default:
        return false;
    }
}

rt::String* TouchScreenKeyboard::get_text()
{
    return Call<Id::TouchScreenKeyboard_get_text>(this);
}

void TouchScreenKeyboard::set_text(rt::String* value)
{
    Call<Id::TouchScreenKeyboard_set_text>(this, value);
}

// Has no `this` to pass: the method is static and the setting belongs to no single keyboard
// object, unlike the text and active setters.
void TouchScreenKeyboard::set_hideInput(bool value)
{
    Call<Id::TouchScreenKeyboard_set_hideInput>(value);
}

bool TouchScreenKeyboard::get_active()
{
    return Call<Id::TouchScreenKeyboard_get_active>(this);
}

void TouchScreenKeyboard::set_active(bool value)
{
    Call<Id::TouchScreenKeyboard_set_active>(this, value);
}

bool TouchScreenKeyboard::get_done()
{
    // Finished and cancelled are separate queries with their own Ids; neither result is derived
    // from the other here.
    return Call<Id::TouchScreenKeyboard_get_done>(this);
}

bool TouchScreenKeyboard::get_wasCanceled()
{
    return Call<Id::TouchScreenKeyboard_get_wasCanceled>(this);
}

// --- registration --------------------------------------------------------------------------------------

void RegisterInputClasses(rt::Image* image)
{
    using namespace rt;
    // Shorthand for the flag sets used below. Static methods must carry the Static flag so that
    // the runtime's description agrees with the C++ signature.
    constexpr uint32_t S = MethodAttr::Public | MethodAttr::Static;
    constexpr uint32_t PS = MethodAttr::Private | MethodAttr::Static;
    constexpr uint32_t V = MethodAttr::Public | MethodAttr::Virtual;
    constexpr uint32_t Sealed = TypeAttr::Public | TypeAttr::Sealed;
    // Names and values are listed by hand. An enumerator added to the header stays unknown to the
    // runtime until it gets a line here.
    ClassBuilder<TouchPhase>(image, "TorvoEngine", "TouchPhase")
        .value("Began", TouchPhase::Began)
        .value("Moved", TouchPhase::Moved)
        .value("Stationary", TouchPhase::Stationary)
        .value("Ended", TouchPhase::Ended)
        .value("Canceled", TouchPhase::Canceled);
    ClassBuilder<TouchType>(image, "TorvoEngine", "TouchType")
        .value("Direct", TouchType::Direct)
        .value("Indirect", TouchType::Indirect)
        .value("Stylus", TouchType::Stylus);
    ClassBuilder<IMECompositionMode>(image, "TorvoEngine", "IMECompositionMode")
        .value("Auto", IMECompositionMode::Auto)
        .value("On", IMECompositionMode::On)
        .value("Off", IMECompositionMode::Off);
    // All fourteen fields are listed in declaration order, including those without a getter, so
    // that the described layout covers the whole 68-byte record.
    ClassBuilder<Touch>(image, "TorvoEngine", "Touch")
        .TORVO_RT_FIELD(Touch, m_FingerId, FieldAttr::Private)
        .TORVO_RT_FIELD(Touch, m_Position, FieldAttr::Private)
        .TORVO_RT_FIELD(Touch, m_LocationInView, FieldAttr::Private)
        .TORVO_RT_FIELD(Touch, m_DeltaPosition, FieldAttr::Private)
        .TORVO_RT_FIELD(Touch, m_DeltaTime, FieldAttr::Private)
        .TORVO_RT_FIELD(Touch, m_TapCount, FieldAttr::Private)
        .TORVO_RT_FIELD(Touch, m_Phase, FieldAttr::Private)
        .TORVO_RT_FIELD(Touch, m_Type, FieldAttr::Private)
        .TORVO_RT_FIELD(Touch, m_Force, FieldAttr::Private)
        .TORVO_RT_FIELD(Touch, m_MaximumPossibleForce, FieldAttr::Private)
        .TORVO_RT_FIELD(Touch, m_MajorRadius, FieldAttr::Private)
        .TORVO_RT_FIELD(Touch, m_MajorRadiusTolerance, FieldAttr::Private)
        .TORVO_RT_FIELD(Touch, m_AltitudeAngle, FieldAttr::Private)
        .TORVO_RT_FIELD(Touch, m_AzimuthAngle, FieldAttr::Private)
        .TORVO_RT_METHOD(Touch, get_fingerId)
        .TORVO_RT_METHOD(Touch, get_position)
        .TORVO_RT_METHOD(Touch, get_deltaPosition)
        .TORVO_RT_METHOD(Touch, get_phase)
        .TORVO_RT_METHOD(Touch, get_type);
    // The parenthesised signature selects one overload; GetKeyUp needs it because a bare name
    // could mean either the integer or the string form. The helpers ending in Int and String are
    // registered as private.
    ClassBuilder<Input>(image, "TorvoEngine", "Input", Sealed)
        .TORVO_RT_OVERLOAD(Input, GetKeyDown, (bool (*)(int32_t)), S)
        .TORVO_RT_OVERLOAD(Input, GetKeyUp, (bool (*)(int32_t)), S)
        .TORVO_RT_OVERLOAD(Input, GetKeyUp, (bool (*)(String*)), S)
        .TORVO_RT_METHOD(Input, GetKeyDownInt, PS)
        .TORVO_RT_METHOD(Input, GetKeyUpInt, PS)
        .TORVO_RT_METHOD(Input, GetKeyUpString, PS)
        .TORVO_RT_METHOD(Input, GetAxis, S)
        .TORVO_RT_METHOD(Input, GetAxisRaw, S)
        .TORVO_RT_METHOD(Input, GetButtonDown, S)
        .TORVO_RT_METHOD(Input, GetMouseButton, S)
        .TORVO_RT_METHOD(Input, GetMouseButtonDown, S)
        .TORVO_RT_METHOD(Input, GetMouseButtonUp, S)
        .TORVO_RT_METHOD(Input, get_mousePosition, S)
        .TORVO_RT_METHOD(Input, get_mouseScrollDelta, S)
        .TORVO_RT_METHOD(Input, get_mousePresent, S)
        .TORVO_RT_METHOD(Input, get_touchCount, S)
        .TORVO_RT_METHOD(Input, GetTouch, S)
        .TORVO_RT_METHOD(Input, get_touches, S)
        .TORVO_RT_METHOD(Input, get_touchSupported, S)
        .TORVO_RT_METHOD(Input, set_imeCompositionMode, S)
        .TORVO_RT_METHOD(Input, set_compositionCursorPos, S)
        .TORVO_RT_METHOD(Input, get_compositionString, S);
    ClassBuilder<Time>(image, "TorvoEngine", "Time", Sealed)
        .TORVO_RT_METHOD(Time, get_time, S)
        .TORVO_RT_METHOD(Time, get_deltaTime, S)
        .TORVO_RT_METHOD(Time, get_unscaledTime, S)
        .TORVO_RT_METHOD(Time, get_unscaledDeltaTime, S)
        .TORVO_RT_METHOD(Time, get_fixedDeltaTime, S)
        .TORVO_RT_METHOD(Time, get_smoothDeltaTime, S)
        .TORVO_RT_METHOD(Time, get_timeScale, S)
        .TORVO_RT_METHOD(Time, set_timeScale, S)
        .TORVO_RT_METHOD(Time, get_frameCount, S)
        .TORVO_RT_METHOD(Time, get_realtimeSinceStartup, S);
    // The refresh rate has no getter but is still registered as a field, and ToString reads it.
    // ToString carries the Virtual flag, unlike the two getters.
    ClassBuilder<Resolution>(image, "TorvoEngine", "Resolution")
        .TORVO_RT_FIELD(Resolution, m_Width, FieldAttr::Private)
        .TORVO_RT_FIELD(Resolution, m_Height, FieldAttr::Private)
        .TORVO_RT_FIELD(Resolution, m_RefreshRate, FieldAttr::Private)
        .TORVO_RT_METHOD(Resolution, get_width)
        .TORVO_RT_METHOD(Resolution, get_height)
        .TORVO_RT_METHOD(Resolution, ToString, V);
    ClassBuilder<CursorLockMode>(image, "TorvoEngine", "CursorLockMode")
        .value("None", CursorLockMode::None)
        .value("Locked", CursorLockMode::Locked)
        .value("Confined", CursorLockMode::Confined);
    // Both forms of SetResolution are registered, so each can be looked up by its own parameter
    // list.
    ClassBuilder<Screen>(image, "TorvoEngine", "Screen", Sealed)
        .TORVO_RT_METHOD(Screen, get_resolutions, S)
        .TORVO_RT_METHOD(Screen, get_currentResolution, S)
        .TORVO_RT_OVERLOAD(Screen, SetResolution, (void (*)(int32_t, int32_t, bool, int32_t)), S)
        .TORVO_RT_OVERLOAD(Screen, SetResolution, (void (*)(int32_t, int32_t, bool)), S)
        .TORVO_RT_METHOD(Screen, get_width, S)
        .TORVO_RT_METHOD(Screen, get_height, S)
        .TORVO_RT_METHOD(Screen, get_dpi, S)
        .TORVO_RT_METHOD(Screen, get_fullScreen, S)
        .TORVO_RT_METHOD(Screen, set_fullScreen, S)
        .TORVO_RT_METHOD(Screen, set_sleepTimeout, S);
    ClassBuilder<Cursor>(image, "TorvoEngine", "Cursor", Sealed)
        .TORVO_RT_METHOD(Cursor, get_lockState, S);

    using KA = TouchScreenKeyboard_InternalConstructorHelperArguments;
    using TSK = TouchScreenKeyboard;
    using KT = TouchScreenKeyboardType;
    ClassBuilder<KT>(image, "TorvoEngine", "TouchScreenKeyboardType")
        .value("Default", KT::Default)
        .value("ASCIICapable", KT::ASCIICapable)
        .value("NumbersAndPunctuation", KT::NumbersAndPunctuation)
        .value("URL", KT::URL)
        .value("NumberPad", KT::NumberPad)
        .value("PhonePad", KT::PhonePad)
        .value("NamePhonePad", KT::NamePhonePad)
        .value("EmailAddress", KT::EmailAddress);
    // These fields are the option block that Ctor fills. A new option needs the field, an
    // assignment in Ctor and a line here.
    ClassBuilder<KA>(image, "TorvoEngine", "TouchScreenKeyboard_InternalConstructorHelperArguments")
        .TORVO_RT_FIELD(KA, keyboardType)
        .TORVO_RT_FIELD(KA, autocorrection)
        .TORVO_RT_FIELD(KA, multiline)
        .TORVO_RT_FIELD(KA, secure)
        .TORVO_RT_FIELD(KA, alert);
    // Ctor and Finalize are attached through their own builder calls, not as named methods. Three
    // Open overloads are listed, told apart by how many bools they take.
    ClassBuilder<TSK>(image, "TorvoEngine", "TouchScreenKeyboard", Sealed)
        .TORVO_RT_FIELD(TSK, m_NativeKeyboard, FieldAttr::Private)
        .constructor<&TSK::Ctor>()
        .finalizer<&TSK::Finalize>()
        .TORVO_RT_METHOD(TSK, Destroy)
        .TORVO_RT_METHOD(TSK, TouchScreenKeyboard_InternalConstructorHelper, MethodAttr::Private)
        .TORVO_RT_OVERLOAD(TSK, Open, (TSK* (*)(String*, KT, bool, bool, bool, bool, String*)), S)
        .TORVO_RT_OVERLOAD(TSK, Open, (TSK* (*)(String*, KT, bool, bool, bool)), S)
        .TORVO_RT_OVERLOAD(TSK, Open, (TSK* (*)(String*, KT, bool, bool)), S)
        .TORVO_RT_METHOD(TSK, get_isSupported, S)
        .TORVO_RT_METHOD(TSK, get_text)
        .TORVO_RT_METHOD(TSK, set_text)
        .TORVO_RT_METHOD(TSK, set_hideInput, S)
        .TORVO_RT_METHOD(TSK, get_active)
        .TORVO_RT_METHOD(TSK, set_active)
        .TORVO_RT_METHOD(TSK, get_done)
        .TORVO_RT_METHOD(TSK, get_wasCanceled);
}
} // namespace TorvoEngine
