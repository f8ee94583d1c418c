/*
 * Shows one dialog on demand in front of the tagged anchor, from a host that Awake makes the
 * persistent instance. ShowPanel places the dialog first, then sets its active state from the
 * host's enabled flag, and opens it only if that flag is on.
 */
#include "game/level/results/PromoPanelHost.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "game/core/GameConstants.h"
#include "game/ui/DialogWindow.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

void PromoPanelHost::Ctor()
{
    Singleton<PromoPanelHost>::Ctor();
    m_panel = nullptr;
}

void PromoPanelHost::Awake()
{
    SetAsPersistentInstance();
}

void PromoPanelHost::ShowPanel()
{
    if (!TE::Object::op_Implicit(m_panel))
        return;
    TE::Transform* panel = m_panel->get_transform();
    if (TE::GameObject* anchor = TE::GameObject::FindGameObjectWithTag(rt::StringNew(kAnchorTag));
        TE::Object::op_Implicit(anchor))
    {
        TE::Transform* at = anchor->get_transform();
        // Only the position is set here, not the rotation. An anchor at (0, 1, 0) facing (0, 0, 1)
        // puts the panel at (0, 1, 5).
        panel->set_position(at->get_position() + at->get_forward() * kPanelDistance);
    }
    // A disabled host leaves its panel hidden (opening the dialog would show it).
    const bool enabled = get_enabled();
    m_panel->get_gameObject()->SetActive(enabled);
    if (enabled)
        m_panel->Open();
}

void PromoPanelHost::RegisterClass(rt::Image* image)
{
    using P = PromoPanelHost;
    // The base class is asked for first, as the builder below names it as the parent.
    rt::ClassOf<Singleton<PromoPanelHost>>();
    rt::ClassBuilder<P, Singleton<PromoPanelHost>>(image, game::kGameNamespace, "PromoPanelHost",
                                                   rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(P, m_panel, rt::FieldAttr::Public)
        .constructor<&P::Ctor>()
        .TORVO_RT_METHOD(P, Awake)
        .TORVO_RT_METHOD(P, ShowPanel);
}
