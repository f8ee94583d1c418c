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
    return Call<Id::Input_GetKeyDownInt>(key);
}

bool Input::GetKeyUpInt(int32_t key)
{
    return Call<Id::Input_GetKeyUpInt>(key);
}

bool Input::GetKeyUpString(rt::String* name)
{
    return Call<Id::Input_GetKeyUpString>(name);
}

float Input::GetAxis(rt::String* axisName)
{
    return Call<Id::Input_GetAxis>(axisName);
}

float Input::GetAxisRaw(rt::String* axisName)
{
    return Call<Id::Input_GetAxisRaw>(axisName);
}

bool Input::GetButtonDown(rt::String* buttonName)
{
    return Call<Id::Input_GetButtonDown>(buttonName);
}

bool Input::GetMouseButton(int32_t button)
{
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
    Vector3 out{};
    Call<Id::Input_INTERNAL_get_mousePosition>(&out);
    return out;
}

Vector2 Input::get_mouseScrollDelta()
{
    Vector2 out{};
    Call<Id::Input_INTERNAL_get_mouseScrollDelta>(&out);
    return out;
}

bool Input::get_mousePresent()
{
    return Call<Id::Input_get_mousePresent>();
}

int32_t Input::get_touchCount()
{
    return Call<Id::Input_get_touchCount>();
}

Touch Input::GetTouch(int32_t index)
{
    Touch out{};
    Call<Id::Input_INTERNAL_CALL_GetTouch>(index, &out);
    return out;
}

rt::Array<Touch>* Input::get_touches()
{
    const int32_t count = get_touchCount();
    // A negative count cannot be allocated: the runtime raises its overflow error.
    auto* touches = rt::NewArray<Touch>(count);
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
    Call<Id::Input_set_imeCompositionMode>(mode);
}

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
    return rt::StringFormat(RT_STR(literals::kResolutionFormat),
                            {rt::BoxValue<int32_t>(m_Width), rt::BoxValue<int32_t>(m_Height),
                             rt::BoxValue<int32_t>(m_RefreshRate)});
}

rt::Array<Resolution>* Screen::get_resolutions()
{
    return Call<Id::Screen_get_resolutions>();
}

Resolution Screen::get_currentResolution()
{
    return Call<Id::Screen_get_currentResolution>();
}

void Screen::SetResolution(int32_t width, int32_t height, bool fullscreen, int32_t preferredRefreshRate)
{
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
    Call<Id::Screen_set_fullScreen>(value);
}

void Screen::set_sleepTimeout(int32_t value)
{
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
    TouchScreenKeyboard_InternalConstructorHelperArguments arguments{};
    arguments.keyboardType = static_cast<uint32_t>(keyboardType);
    arguments.autocorrection = autocorrection ? 1u : 0u;
    arguments.multiline = multiline ? 1u : 0u;
    arguments.secure = secure ? 1u : 0u;
    arguments.alert = alert ? 1u : 0u;
    TouchScreenKeyboard_InternalConstructorHelper(&arguments, text, textPlaceholder);
}

void TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper(
    TouchScreenKeyboard_InternalConstructorHelperArguments* arguments, rt::String* text,
    rt::String* textPlaceholder)
{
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
    return rt::NewObject<TouchScreenKeyboard>(text, keyboardType, autocorrection, multiline, secure, alert,
                                              textPlaceholder);
}

bool TouchScreenKeyboard::get_isSupported()
{
    switch (static_cast<int32_t>(Application::get_platform()))
    {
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
    constexpr uint32_t S = MethodAttr::Public | MethodAttr::Static;
    constexpr uint32_t PS = MethodAttr::Private | MethodAttr::Static;
    constexpr uint32_t V = MethodAttr::Public | MethodAttr::Virtual;
    constexpr uint32_t Sealed = TypeAttr::Public | TypeAttr::Sealed;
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
    ClassBuilder<Touch>(image, "TorvoEngine", "Touch")
        .field("m_FingerId", &Touch::m_FingerId, FieldAttr::Private)
        .field("m_Position", &Touch::m_Position, FieldAttr::Private)
        .field("m_LocationInView", &Touch::m_LocationInView, FieldAttr::Private)
        .field("m_DeltaPosition", &Touch::m_DeltaPosition, FieldAttr::Private)
        .field("m_DeltaTime", &Touch::m_DeltaTime, FieldAttr::Private)
        .field("m_TapCount", &Touch::m_TapCount, FieldAttr::Private)
        .field("m_Phase", &Touch::m_Phase, FieldAttr::Private)
        .field("m_Type", &Touch::m_Type, FieldAttr::Private)
        .field("m_Force", &Touch::m_Force, FieldAttr::Private)
        .field("m_MaximumPossibleForce", &Touch::m_MaximumPossibleForce, FieldAttr::Private)
        .field("m_MajorRadius", &Touch::m_MajorRadius, FieldAttr::Private)
        .field("m_MajorRadiusTolerance", &Touch::m_MajorRadiusTolerance, FieldAttr::Private)
        .field("m_AltitudeAngle", &Touch::m_AltitudeAngle, FieldAttr::Private)
        .field("m_AzimuthAngle", &Touch::m_AzimuthAngle, FieldAttr::Private)
        .method<&Touch::get_fingerId>("get_fingerId")
        .method<&Touch::get_position>("get_position")
        .method<&Touch::get_deltaPosition>("get_deltaPosition")
        .method<&Touch::get_phase>("get_phase")
        .method<&Touch::get_type>("get_type");
    ClassBuilder<Input>(image, "TorvoEngine", "Input", Sealed)
        .method<static_cast<bool (*)(int32_t)>(&Input::GetKeyDown)>("GetKeyDown", S)
        .method<static_cast<bool (*)(int32_t)>(&Input::GetKeyUp)>("GetKeyUp", S)
        .method<static_cast<bool (*)(String*)>(&Input::GetKeyUp)>("GetKeyUp", S)
        .method<&Input::GetKeyDownInt>("GetKeyDownInt", PS)
        .method<&Input::GetKeyUpInt>("GetKeyUpInt", PS)
        .method<&Input::GetKeyUpString>("GetKeyUpString", PS)
        .method<&Input::GetAxis>("GetAxis", S)
        .method<&Input::GetAxisRaw>("GetAxisRaw", S)
        .method<&Input::GetButtonDown>("GetButtonDown", S)
        .method<&Input::GetMouseButton>("GetMouseButton", S)
        .method<&Input::GetMouseButtonDown>("GetMouseButtonDown", S)
        .method<&Input::GetMouseButtonUp>("GetMouseButtonUp", S)
        .method<&Input::get_mousePosition>("get_mousePosition", S)
        .method<&Input::get_mouseScrollDelta>("get_mouseScrollDelta", S)
        .method<&Input::get_mousePresent>("get_mousePresent", S)
        .method<&Input::get_touchCount>("get_touchCount", S)
        .method<&Input::GetTouch>("GetTouch", S)
        .method<&Input::get_touches>("get_touches", S)
        .method<&Input::get_touchSupported>("get_touchSupported", S)
        .method<&Input::set_imeCompositionMode>("set_imeCompositionMode", S)
        .method<&Input::set_compositionCursorPos>("set_compositionCursorPos", S)
        .method<&Input::get_compositionString>("get_compositionString", S);
    ClassBuilder<Time>(image, "TorvoEngine", "Time", Sealed)
        .method<&Time::get_time>("get_time", S)
        .method<&Time::get_deltaTime>("get_deltaTime", S)
        .method<&Time::get_unscaledTime>("get_unscaledTime", S)
        .method<&Time::get_unscaledDeltaTime>("get_unscaledDeltaTime", S)
        .method<&Time::get_fixedDeltaTime>("get_fixedDeltaTime", S)
        .method<&Time::get_smoothDeltaTime>("get_smoothDeltaTime", S)
        .method<&Time::get_timeScale>("get_timeScale", S)
        .method<&Time::set_timeScale>("set_timeScale", S)
        .method<&Time::get_frameCount>("get_frameCount", S)
        .method<&Time::get_realtimeSinceStartup>("get_realtimeSinceStartup", S);
    ClassBuilder<Resolution>(image, "TorvoEngine", "Resolution")
        .field("m_Width", &Resolution::m_Width, FieldAttr::Private)
        .field("m_Height", &Resolution::m_Height, FieldAttr::Private)
        .field("m_RefreshRate", &Resolution::m_RefreshRate, FieldAttr::Private)
        .method<&Resolution::get_width>("get_width")
        .method<&Resolution::get_height>("get_height")
        .method<&Resolution::ToString>("ToString", V);
    ClassBuilder<CursorLockMode>(image, "TorvoEngine", "CursorLockMode")
        .value("None", CursorLockMode::None)
        .value("Locked", CursorLockMode::Locked)
        .value("Confined", CursorLockMode::Confined);
    ClassBuilder<Screen>(image, "TorvoEngine", "Screen", Sealed)
        .method<&Screen::get_resolutions>("get_resolutions", S)
        .method<&Screen::get_currentResolution>("get_currentResolution", S)
        .method<static_cast<void (*)(int32_t, int32_t, bool, int32_t)>(&Screen::SetResolution)>(
            "SetResolution", S)
        .method<static_cast<void (*)(int32_t, int32_t, bool)>(&Screen::SetResolution)>("SetResolution", S)
        .method<&Screen::get_width>("get_width", S)
        .method<&Screen::get_height>("get_height", S)
        .method<&Screen::get_dpi>("get_dpi", S)
        .method<&Screen::get_fullScreen>("get_fullScreen", S)
        .method<&Screen::set_fullScreen>("set_fullScreen", S)
        .method<&Screen::set_sleepTimeout>("set_sleepTimeout", S);
    ClassBuilder<Cursor>(image, "TorvoEngine", "Cursor", Sealed)
        .method<&Cursor::get_lockState>("get_lockState", S);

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
    ClassBuilder<KA>(image, "TorvoEngine", "TouchScreenKeyboard_InternalConstructorHelperArguments")
        .field("keyboardType", &KA::keyboardType)
        .field("autocorrection", &KA::autocorrection)
        .field("multiline", &KA::multiline)
        .field("secure", &KA::secure)
        .field("alert", &KA::alert);
    ClassBuilder<TSK>(image, "TorvoEngine", "TouchScreenKeyboard", Sealed)
        .field("m_NativeKeyboard", &TSK::m_NativeKeyboard, FieldAttr::Private)
        .constructor<&TSK::Ctor>()
        .finalizer<&TSK::Finalize>()
        .method<&TSK::Destroy>("Destroy")
        .method<&TSK::TouchScreenKeyboard_InternalConstructorHelper>(
            "TouchScreenKeyboard_InternalConstructorHelper", MethodAttr::Private)
        .method<static_cast<TSK* (*)(String*, KT, bool, bool, bool, bool, String*)>(&TSK::Open)>("Open", S)
        .method<static_cast<TSK* (*)(String*, KT, bool, bool, bool)>(&TSK::Open)>("Open", S)
        .method<static_cast<TSK* (*)(String*, KT, bool, bool)>(&TSK::Open)>("Open", S)
        .method<&TSK::get_isSupported>("get_isSupported", S)
        .method<&TSK::get_text>("get_text")
        .method<&TSK::set_text>("set_text")
        .method<&TSK::set_hideInput>("set_hideInput", S)
        .method<&TSK::get_active>("get_active")
        .method<&TSK::set_active>("set_active")
        .method<&TSK::get_done>("get_done")
        .method<&TSK::get_wasCanceled>("get_wasCanceled");
}
} // namespace TorvoEngine
