// TorvoEngine.TouchScreenKeyboard: the system keyboard opened from scripts. The object keeps the
// native keyboard's address in m_NativeKeyboard (0 when there is none); every call on a keyboard
// without one is a harmless no-op answered by the native side.
#pragma once

#include "platform/runtime/Runtime.h"

namespace TorvoEngine
{
enum class TouchScreenKeyboardType : int32_t
{
    Default = 0,
    ASCIICapable = 1,
    NumbersAndPunctuation = 2,
    URL = 3,
    NumberPad = 4,
    PhonePad = 5,
    NamePhonePad = 6,
    EmailAddress = 7,
};

// The constructor's argument record: the type and four flags (1 or 0), 20 bytes unchanged.
struct TouchScreenKeyboard_InternalConstructorHelperArguments
{
    uint32_t keyboardType;
    uint32_t autocorrection;
    uint32_t multiline;
    uint32_t secure;
    uint32_t alert;
};
static_assert(sizeof(TouchScreenKeyboard_InternalConstructorHelperArguments) == 20);

struct TouchScreenKeyboard : rt::Object
{
    void* m_NativeKeyboard;

    void Ctor(rt::String* text, TouchScreenKeyboardType keyboardType, bool autocorrection, bool multiline,
              bool secure, bool alert, rt::String* textPlaceholder);
    void Finalize() { Destroy(); }
    void Destroy();
    void TouchScreenKeyboard_InternalConstructorHelper(
        TouchScreenKeyboard_InternalConstructorHelperArguments* arguments, rt::String* text,
        rt::String* textPlaceholder);

    static TouchScreenKeyboard* Open(rt::String* text, TouchScreenKeyboardType keyboardType,
                                     bool autocorrection, bool multiline, bool secure, bool alert,
                                     rt::String* textPlaceholder);
    static TouchScreenKeyboard* Open(rt::String* text, TouchScreenKeyboardType keyboardType,
                                     bool autocorrection, bool multiline, bool secure)
    {
        return Open(text, keyboardType, autocorrection, multiline, secure, false, rt::StringEmpty());
    }
    static TouchScreenKeyboard* Open(rt::String* text, TouchScreenKeyboardType keyboardType,
                                     bool autocorrection, bool multiline)
    {
        return Open(text, keyboardType, autocorrection, multiline, false, false, rt::StringEmpty());
    }

    static bool get_isSupported();
    rt::String* get_text();
    void set_text(rt::String* value);
    static void set_hideInput(bool value);
    bool get_active();
    void set_active(bool value);
    bool get_done();
    bool get_wasCanceled();
};
} // namespace TorvoEngine
