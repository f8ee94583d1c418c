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
    previousMousePosition = currentMousePosition;
    currentMousePosition = MousePosition();
}

bool TouchInputModule::IsSupportedOverride()
{
    return forceModuleActive || TE::Input::get_touchSupported();
}

bool TouchInputModule::WantsActivationOverride()
{
    if (!WantsActivationBody())
        return false;
    if (forceModuleActive)
        return true;
    if (UsesFakeTouch())
    {
        const bool pressed = TE::Input::GetMouseButtonDown(0);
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
    ClassBuilder<M, PointerInputBase>(image, kNamespace, "TouchInputModule")
        .attribute(Attr<ObsoleteAttribute>(&ObsoleteWith<M::kObsolete>))
        .attribute(Attr<TE::ComponentMenuAttribute>(
            []() -> Object* { return NewObject<TE::ComponentMenuAttribute>(StringNew(M::kComponentMenu)); }))
        .field("previousMousePosition", &M::previousMousePosition,
               FieldAttr::Private | FieldAttr::NotSerialized)
        .field("currentMousePosition", &M::currentMousePosition,
               FieldAttr::Private | FieldAttr::NotSerialized)
        .field("forceModuleActive", &M::forceModuleActive, FieldAttr::Private, {Attr<TE::SerializeField>()})
        .constructor<&M::Ctor>()
        .method<&M::get_forceModuleActive>("get_forceModuleActive")
        .method<&M::set_forceModuleActive>("set_forceModuleActive")
        .method<&M::get_allowActivationOnStandalone>(
            "get_allowActivationOnStandalone", MethodAttr::Public,
            {Attr<ObsoleteAttribute>(&ObsoleteWith<M::kStandaloneObsolete>)})
        .method<&M::set_allowActivationOnStandalone>(
            "set_allowActivationOnStandalone", MethodAttr::Public,
            {Attr<ObsoleteAttribute>(&ObsoleteWith<M::kStandaloneObsolete>)})
        .method<&M::UsesFakeTouch>("UseFakeInput", MethodAttr::Private | MethodAttr::Static)
        .method<&M::TickOverride>("Tick", V)
        .method<&M::IsSupportedOverride>("IsSupported", V)
        .method<&M::WantsActivationOverride>("WantsActivation", V)
        .method<&M::DeactivateOverride>("Deactivate", V)
        .method<&M::ProcessFrame>("ProcessFrame", V)
        .method<&M::FakeTouch>("FakeTouch", MethodAttr::Private)
        .method<&M::ProcessTouches>("ProcessTouches", MethodAttr::Private)
        .method<&M::TouchPress>("TouchPress", MethodAttr::Family)
        .method<&M::ToString>("ToString", V);
}
} // namespace guisystem
