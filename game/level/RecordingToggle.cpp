/*
 * Shows the stored recording choice through two child objects and flips it on request. Start finds
 * the children and shows the current choice; Toggle writes the new one to GameProgress and then
 * updates the visuals, which are never read back.
 */
#include "game/level/RecordingToggle.h"

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/services/ReplayRecording.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace
{
TE::GameObject* ChildObject(TE::Transform* parent, const char* name)
{
    TE::Transform* child = parent->Find(rt::StringNew(name));
    return TE::Object::op_Implicit(child) ? child->get_gameObject() : nullptr;
}

// A missing child is skipped, so the toggle also works with one visual or none.
void SetActiveIfAny(TE::GameObject* object, bool active)
{
    if (TE::Object::op_Implicit(object))
        object->SetActive(active);
}
} // namespace

void RecordingToggle::Start()
{
    m_onVisual = ChildObject(get_transform(), kOnVisualName);
    m_offVisual = ChildObject(get_transform(), kOffVisualName);
    // The children are looked up before this test because HideBoth needs them. The editor passes
    // even without recording support.
    if (!ReplayRecording::get_IsSupported() && !TE::Application::get_isEditor())
    {
        HideBoth();
        return;
    }
    SetState(GameProgress::GetRecordingEnabled());
}

void RecordingToggle::Toggle()
{
    const bool on = !GameProgress::GetRecordingEnabled();
    GameProgress::SetRecordingEnabled(on);
    SetState(on);
}

// Changes the display only; storing the choice is left to Toggle.
void RecordingToggle::SetState(bool on)
{
    SetActiveIfAny(m_onVisual, on);
    SetActiveIfAny(m_offVisual, !on);
}

void RecordingToggle::HideBoth()
{
    SetActiveIfAny(m_onVisual, false);
    SetActiveIfAny(m_offVisual, false);
}

void RecordingToggle::RegisterClass(rt::Image* image)
{
    using T = RecordingToggle;
    constexpr uint32_t P = rt::FieldAttr::Private;
    rt::ClassBuilder<T, GameBehaviour>(image, game::kGameNamespace, "RecordingToggle", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(T, m_onVisual, P)
        .TORVO_RT_FIELD(T, m_offVisual, P)
        .constructor<&T::Ctor>()
        .TORVO_RT_METHOD(T, Start)
        .TORVO_RT_METHOD(T, Toggle)
        .TORVO_RT_METHOD(T, SetState)
        .TORVO_RT_METHOD(T, HideBoth);
}
