#include "tools/player/ControlProbe.h"

#include <cstdio>
#include <string>

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/ui/Canvas.h"
#include "engine/ui/guisystem/controls/Button.h"
#include "engine/ui/guisystem/core/Graphic.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Delegate.h"
#include "platform/runtime/Runtime.h"

namespace
{
namespace TE = TorvoEngine;

const char* StateName(guisystem::VisualState state)
{
    switch (state)
    {
    case guisystem::VisualState::Normal:
        return "Normal";
    case guisystem::VisualState::Highlighted:
        return "Highlighted";
    case guisystem::VisualState::Pressed:
        return "Pressed";
    case guisystem::VisualState::Disabled:
        return "Disabled";
    }
    return "?";
}

struct ControlProbe : TE::MonoBehaviour
{
    guisystem::Button* button;
    int32_t clicks;
    int32_t shownState;
    int32_t shownByte;

    void Ctor()
    {
        MonoBehaviour::Ctor();
        shownState = -1;
        shownByte = -1;
    }

    std::string Name() { return rt::StringToUtf8(get_name()); }

    void Start()
    {
        button = GetComponent<guisystem::Button>();
        if (button == nullptr)
        {
            std::printf("ControlProbe: %s has no button\n", Name().c_str());
            return;
        }
        button->get_clickEvent()->AddListener(rt::NewDelegate<TE::EngineAction, &ControlProbe::OnClick>(this));
    }

    void OnClick()
    {
        ++clicks;
        std::printf("ControlProbe: %s clicked (%d so far)\n", Name().c_str(), clicks);
    }

    // The state and the red channel the renderer shows, as a byte, when either changed this frame.
    void Update()
    {
        if (button == nullptr || button->get_stateGraphic() == nullptr)
            return;
        const int32_t state = static_cast<int32_t>(button->get_currentState());
        const float red = button->get_stateGraphic()->get_CachedCanvasRenderer()->GetColor().r;
        const int32_t byte = static_cast<int32_t>(red * 255.0f + 0.5f);
        if (state == shownState && byte == shownByte)
            return;
        shownState = state;
        shownByte = byte;
        std::printf("ControlProbe: %s %s, colour %d/255\n", Name().c_str(),
                    StateName(button->get_currentState()), byte);
    }
};
} // namespace

void RegisterControlProbe(rt::Image* image)
{
    using P = ControlProbe;
    rt::ClassBuilder<P, TE::MonoBehaviour>(image, "Demo", "ControlProbe", rt::TypeAttr::Serializable)
        .field("button", &P::button, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .field("clicks", &P::clicks, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .field("shownState", &P::shownState, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .field("shownByte", &P::shownByte, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&P::Ctor>()
        .method<&P::Start>("Start")
        .method<&P::OnClick>("OnClick")
        .method<&P::Update>("Update");
}
