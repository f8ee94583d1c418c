/*
 * Turns a left click or a submit into one call of clickEvent. Both go through Press, which ignores
 * input while the button is not operational or cannot interact. A submit also shows the pressed
 * look and starts a coroutine that brings the current state back after the fade time.
 */
#include "engine/ui/guisystem/controls/Button.h"

#include "engine/scripting/api/input/Time.h"
#include "engine/ui/guisystem/GuiSystem.h"

namespace guisystem
{
namespace TE = TorvoEngine;

namespace
{
// The submit flash's steps: the fade time is read when the routine first runs; with a fade of 0 or less
// the current state comes back in that very step.
rt::Iterator ButtonSubmitFlashRoutine(Button* owner)
{
    const float fadeTime = owner->colors.fadeDuration;
    float elapsed = 0.0f;
    while (elapsed < fadeTime)
    {
        // Unscaled time keeps the flash running while the game's time scale is 0. With a fade of
        // 0.1 and frames of 0.05 the routine yields twice and restores the state on its third
        // step.
        elapsed += TE::Time::get_unscaledDeltaTime();
        co_yield nullptr;
    }
    // The state is read now and not at the start, so a change made during the flash is respected.
    owner->ShowState(owner->currentState, false);
}
} // namespace

void Button::Ctor()
{
    clickEvent = rt::NewObject<ButtonClickEvent>();
    Selectable::Ctor();
}

void Button::Press()
{
    if (!IsOperational() || !CanInteract())
        return;
    clickEvent->Invoke();
}

void Button::HandlePointerClick(PointerEventRecord* record)
{
    // Other mouse buttons are ignored.
    if (record->whichButton != PointerButton::Left)
        return;
    Press();
}

void Button::HandleSubmit(UIEventRecord*)
{
    Press();
    // A listener may have turned the button off.
    if (!IsOperational() || !CanInteract())
        return;
    ShowState(VisualState::Pressed, false);
    StartCoroutine(SubmitFlash());
}

rt::IEnumerator* Button::SubmitFlash()
{
    return ButtonSubmitFlashRoutine(this);
}

void RegisterButtonClasses(rt::Image* image)
{
    using namespace rt;
    constexpr uint32_t V = MethodAttr::Public | MethodAttr::Virtual;
    ClassBuilder<ButtonClickEvent, TE::EngineEvent>(image, kNamespace, "ButtonClickEvent",
                                                    TypeAttr::Public | TypeAttr::Serializable);
    using B = Button;
    ClassBuilder<B, Selectable>(image, kNamespace, "Button", TypeAttr::Public)
        .implements<IPointerClickReceiver>()
        .implements<ISubmitReceiver>()
        .TORVO_RT_FIELD(B, clickEvent, FieldAttr::Private, {Attr<TE::SerializeField>()})
        .constructor<&B::Ctor>()
        .TORVO_RT_METHOD(B, get_clickEvent)
        .TORVO_RT_METHOD(B, set_clickEvent)
        .TORVO_RT_METHOD(B, Press, MethodAttr::Private)
        .TORVO_RT_METHOD(B, HandlePointerClick, V)
        .TORVO_RT_METHOD(B, HandleSubmit, V)
        .TORVO_RT_METHOD(B, SubmitFlash, MethodAttr::Private);
}
} // namespace guisystem
