// guisystem.Button: the selectable that raises its click event on a left click or a submit; after a
// submit it shows the pressed look for the length of the colour fade, then its current state again.
#pragma once

#include "engine/scripting/api/events/EngineEvents.h"
#include "engine/ui/guisystem/controls/Selectable.h"
#include "platform/runtime/Coroutine.h"

namespace guisystem
{
struct ButtonClickEvent : TorvoEngine::EngineEvent
{
};

struct Button : Selectable
{
    ButtonClickEvent* clickEvent;

    void Ctor();

    ButtonClickEvent* get_clickEvent() { return clickEvent; }
    void set_clickEvent(ButtonClickEvent* value) { clickEvent = value; }

    // Raises the click event when the button is operational and can interact.
    void Press();
    void HandlePointerClick(PointerEventRecord* record);
    void HandleSubmit(UIEventRecord* record);
    // The flash after a submit: the pressed look for the fade's length of unscaled time, then the
    // current state.
    rt::IEnumerator* SubmitFlash();
};

void RegisterButtonClasses(rt::Image* image);
} // namespace guisystem
