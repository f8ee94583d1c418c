/*
 * Routes each frame either to real touches or to one touch faked from the left mouse button,
 * asking the input class about touch support on each call and keeping no answer. TickOverride
 * keeps the last two mouse positions, and WantsActivationOverride compares them, so mouse movement
 * is noticed only from one tick to the next. Both routes use the inherited pointer records, which
 * DeactivateOverride clears and ToString prints.
 */
#include "engine/ui/guisystem/events/TouchInputModule.h"

#include <string>

#include "engine/scripting/api/core/Attributes.h"
#include "engine/scripting/api/input/Input.h"
#include "engine/ui/guisystem/GuiSystem.h"
#include "engine/ui/guisystem/events/ObjectText.h"

namespace guisystem
{
namespace TE = TorvoEngine;

bool TouchInputModule::UsesFakeTouch()
{
    return !TE::Input::get_touchSupported();
}

void TouchInputModule::TickOverride()
{
    // The old position has to be saved before the new one is read. In the reverse order both
    // fields would hold the same point and the movement test in WantsActivationOverride would
    // never pass.
    previousMousePosition = currentMousePosition;
    currentMousePosition = MousePosition();
}

bool TouchInputModule::IsSupportedOverride()
{
    return forceModuleActive || TE::Input::get_touchSupported();
}

// The inherited check comes first and can refuse even when forceModuleActive is set. The flag then
// skips the input tests, which look at the mouse or at the touch count, depending on the device.
bool TouchInputModule::WantsActivationOverride()
{
    if (!WantsActivationBody())
        return false;
    if (forceModuleActive)
        return true;
    if (UsesFakeTouch())
    {
        const bool pressed = TE::Input::GetMouseButtonDown(0);
        // Moving from (100, 50) to (103, 54) gives (3, 4) and a squared length of 25, which is
        // above 0. The sign is all that matters, so no square root is taken.
        const TE::Vector2 moved{currentMousePosition.x - previousMousePosition.x,
                                currentMousePosition.y - previousMousePosition.y};
        const bool movedAny = moved.x * moved.x + moved.y * moved.y > 0.0f;
        return pressed || movedAny;
    }
    return TE::Input::get_touchCount() > 0;
}

void TouchInputModule::ProcessFrame()
{
    if (UsesFakeTouch())
        FakeTouch();
    else
        ProcessTouches();
}

void TouchInputModule::FakeTouch()
{
    MouseSnapshot* snapshot = MouseFrame(0);
    ButtonFrameRecord* frame = snapshot->SlotFor(PointerButton::Left)->frame;
    // The delta is cleared before TouchPress gets the record, so movement made before the button
    // went down does not count as part of the new touch.
    if (frame->PressedThisFrame())
        frame->record->frameDelta = TE::Vector2{0.0f, 0.0f};
    TouchPress(frame->record, frame->PressedThisFrame(), frame->ReleasedThisFrame());
    // Hover follows a faked touch only while the button is held.
    if (TE::Input::GetMouseButton(0))
    {
        PointerMove(frame->record);
        PointerDrag(frame->record);
    }
}

// With a faked touch the record is added only if LastRecord finds one for the left pointer;
// otherwise the text ends after the heading line.
rt::String* TouchInputModule::ToString()
{
    std::string text = UsesFakeTouch() ? kFakedLine : kTouchLine;
    text += "\n";
    if (UsesFakeTouch())
    {
        if (PointerEventRecord* record = LastRecord(kLeftPointer))
            text += TextOf(record) + "\n";
    }
    else
        for (auto entry : *pointerRecords)
            text += "<B>Pointer:</b> " + std::to_string(entry.Key) + "\n" + TextOf(entry.Value) + "\n";
    return rt::StringNew(text.c_str());
}

void RegisterTouchInputModuleClasses(rt::Image* image)
{
    using namespace rt;
    constexpr uint32_t V = MethodAttr::Public | MethodAttr::Virtual;
    using M = TouchInputModule;
    // Methods with the Override suffix are registered under the plain operation names, such as
    // Tick, and it is those strings that must match the base class.
    ClassBuilder<M, PointerInputBase>(image, kNamespace, "TouchInputModule")
        .attribute(Attr<ObsoleteAttribute>(&ObsoleteWith<M::kObsolete>))
        .attribute(Attr<TE::ComponentMenuAttribute>(
            []() -> Object* { return NewObject<TE::ComponentMenuAttribute>(StringNew(M::kComponentMenu)); }))
        .TORVO_RT_FIELD(M, previousMousePosition,
               FieldAttr::Private | FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(M, currentMousePosition,
               FieldAttr::Private | FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(M, forceModuleActive, FieldAttr::Private, {Attr<TE::SerializeField>()})
        .constructor<&M::Ctor>()
        .TORVO_RT_METHOD(M, get_forceModuleActive)
        .TORVO_RT_METHOD(M, set_forceModuleActive)
        .TORVO_RT_METHOD(M, get_allowActivationOnStandalone, MethodAttr::Public,
            {Attr<ObsoleteAttribute>(&ObsoleteWith<M::kStandaloneObsolete>)})
        .TORVO_RT_METHOD(M, set_allowActivationOnStandalone, MethodAttr::Public,
            {Attr<ObsoleteAttribute>(&ObsoleteWith<M::kStandaloneObsolete>)})
        .method<&M::UsesFakeTouch>("UseFakeInput", MethodAttr::Private | MethodAttr::Static)
        .method<&M::TickOverride>("Tick", V)
        .method<&M::IsSupportedOverride>("IsSupported", V)
        .method<&M::WantsActivationOverride>("WantsActivation", V)
        .method<&M::DeactivateOverride>("Deactivate", V)
        .TORVO_RT_METHOD(M, ProcessFrame, V)
        .TORVO_RT_METHOD(M, FakeTouch, MethodAttr::Private)
        .TORVO_RT_METHOD(M, ProcessTouches, MethodAttr::Private)
        .TORVO_RT_METHOD(M, TouchPress, MethodAttr::Family)
        .TORVO_RT_METHOD(M, ToString, V);
}
} // namespace guisystem
