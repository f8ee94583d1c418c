/*
 * Reports the prop yard's state as printed lines and drives one label through the activation
 * manager. The pilot polls the strip, the pointer and the panel in every update and compares the
 * panel with what it last saw, so the panel's line appears only on a change. At three set updates
 * it sends notification codes through the event manager. The label works the other way round: it
 * registers itself at start and then waits for the manager to call it back. The two classes share
 * no state, and the runtime knows them only after the registration function at the end has run.
 */
#include "tools/player/PropYardPilot.h"

#include <cstdio>
#include <string>

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/input/Input.h"
#include "game/core/EventManager.h"
#include "game/scenery/PagedItemStrip.h"
#include "game/services/InputLockRegistry.h"
#include "game/ui/screens/ConditionalActivationManager.h"
#include "game/ui/screens/ModalPanel.h"
#include "platform/runtime/ClassBuilder.h"

namespace
{
namespace TE = TorvoEngine;

// An object that fails the engine's liveness test gives "(none)", so get_name is not called on it.
std::string NameOf(TE::Object* object)
{
    return TE::Object::op_Implicit(object) ? rt::StringToUtf8(object->get_name()) : std::string("(none)");
}

// A label the activation manager shows while condition 20 is set: its target object follows the state.
struct ConditionLabel : TE::MonoBehaviour
{
    TE::GameObject* target;
    rt::List<ActivationCondition>* m_enabling;
    rt::List<ActivationCondition>* m_disabling;

    void Ctor() { MonoBehaviour::Ctor(); }
    void Start()
    {
        // Both lists are filled before Register hands this object over, so the getters have real
        // lists to return by the time the manager can ask for them.
        m_enabling = rt::NewList<ActivationCondition>();
        m_enabling->Add(ActivationCondition::Condition20);
        m_disabling = rt::NewList<ActivationCondition>();
        if (TE::Object::op_Implicit(target))
            target->SetActive(false);
        // The target is hidden before this point, so a state that the manager sets, even from
        // within Register, is not overwritten. The cast goes through rt::Object because the struct
        // does not derive from the interface in C++; the link is declared by implements<> at
        // registration.
        if (ConditionalActivationManager* manager = ConditionalActivationManager::get_Instance();
            TE::Object::op_Implicit(manager))
            manager->Register(static_cast<IConditionalActivation*>(static_cast<rt::Object*>(this)), false);
    }
    void OnDestroy()
    {
        // Asked first so that tearing the scene down does not call get_Instance when there is no
        // manager left to unregister from.
        if (ConditionalActivationManager::IsInstantiated())
            ConditionalActivationManager::get_Instance()->Unregister(
                static_cast<IConditionalActivation*>(static_cast<rt::Object*>(this)));
    }
    rt::List<ActivationCondition>* GetEnablingConditions() { return m_enabling; }
    rt::List<ActivationCondition>* GetDisablingConditions() { return m_disabling; }
    void SetActiveState(bool active)
    {
        std::printf("ConditionLabel: %s %s\n", NameOf(target).c_str(), active ? "shown" : "hidden");
        if (TE::Object::op_Implicit(target))
            target->SetActive(active);
    }
};

struct PropYardPilot : TE::MonoBehaviour
{
    PagedItemStrip* strip;
    ModalPanel* panel;
    // The update that sends the first code; the other two follow 10 and 20 updates later. With 30
    // the codes go out at updates 30, 40 and 50. Counting starts at 1, so with 0 the first code is
    // not sent and the others go out at 10 and 20.
    int32_t firstCodeUpdate;
    int32_t m_updates;
    int32_t m_page;
    bool m_panelOpen;

    void Ctor() { MonoBehaviour::Ctor(); }
    void Start()
    {
        // A negative page means that the strip has not been reported yet; Update prints its
        // figures once and stores the page.
        m_page = -1;
        // The panel is open exactly while its object is active: the yard starts with it closed.
        if (TE::Object::op_Implicit(panel))
            panel->Close();
        // Matches the panel just closed, so the first line about it comes from a real opening.
        m_panelOpen = false;
        std::printf("PropYardPilot: yard ready, panel closed, input locks %d\n", InputLockRegistry::s_lockCount);
    }
    void Update()
    {
        ++m_updates;
        if (TE::Object::op_Implicit(strip) && m_page < 0)
        {
            m_page = strip->m_currentPage;
            std::printf("PropYardPilot: strip of %d items, %d per page, %d pages, on page %d\n",
                        strip->m_items->get_Count(), strip->m_perPage, strip->m_pageCount, m_page);
        }
        // The arrow keys turn pages only while the strip's arrows show, which a device never does.
        for (int32_t key : {PagedItemStrip::kRightArrowKey, PagedItemStrip::kLeftArrowKey})
            if (TE::Input::GetKeyDown(key) && TE::Object::op_Implicit(strip))
                std::printf("PropYardPilot: key %s, strip on page %d\n",
                            key == PagedItemStrip::kRightArrowKey ? "right" : "left", strip->m_currentPage);
        InputLockRegistry* input = Singleton<InputLockRegistry>::get_Instance();
        if (!TE::Object::RtIsNull(input))
        {
            PointerRecord* pointer = input->GetActiveTarget();
            if (pointer->released && TE::Object::op_Implicit(strip))
                std::printf("PropYardPilot: released, strip on page %d\n", strip->m_currentPage);
        }
        if (TE::Object::op_Implicit(panel))
        {
            const bool open = panel->get_gameObject()->get_activeSelf();
            // Only a difference from the last state seen prints, so a panel that opens and closes
            // between two updates leaves no line.
            if (open != m_panelOpen)
            {
                m_panelOpen = open;
                std::printf("PropYardPilot: panel %s, input locks %d\n", open ? "open" : "closed",
                            InputLockRegistry::s_lockCount);
            }
        }
        // Sent in this order, with 63 twice, one code in an update.
        const int32_t codes[] = {62, 63, 63};
        for (int32_t i = 0; i < 3; ++i)
            if (m_updates == firstCodeUpdate + 10 * i)
            {
                std::printf("PropYardPilot: code %d\n", codes[i]);
                EventManager::Send<ObjectCodeEvent>(ObjectCodeEvent{codes[i], 0});
            }
    }
};
} // namespace

void RegisterPropYardPilot(rt::Image* image)
{
    // Flags for the methods that the manager reaches through the interface; Start and OnDestroy
    // are registered without them.
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual | rt::MethodAttr::Final;
    // The target stays open to the scene's data, while the two lists are kept out of it because
    // Start builds them anew.
    rt::ClassBuilder<ConditionLabel, TE::MonoBehaviour>(image, "Demo", "ConditionLabel",
                                                        rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .implements<IConditionalActivation>()
        .TORVO_RT_FIELD(ConditionLabel, target)
        .TORVO_RT_FIELD(ConditionLabel, m_enabling, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(ConditionLabel, m_disabling, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&ConditionLabel::Ctor>()
        .TORVO_RT_METHOD(ConditionLabel, Start)
        .TORVO_RT_METHOD(ConditionLabel, OnDestroy)
        .TORVO_RT_METHOD(ConditionLabel, GetEnablingConditions, V)
        .TORVO_RT_METHOD(ConditionLabel, GetDisablingConditions, V)
        .TORVO_RT_METHOD(ConditionLabel, SetActiveState, V);
    // The scene supplies strip, panel and firstCodeUpdate; the counters and the last seen states
    // belong to the run and are not serialized.
    rt::ClassBuilder<PropYardPilot, TE::MonoBehaviour>(image, "Demo", "PropYardPilot",
                                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(PropYardPilot, strip)
        .TORVO_RT_FIELD(PropYardPilot, panel)
        .TORVO_RT_FIELD(PropYardPilot, firstCodeUpdate)
        .TORVO_RT_FIELD(PropYardPilot, m_updates, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(PropYardPilot, m_page, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(PropYardPilot, m_panelOpen, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&PropYardPilot::Ctor>()
        .TORVO_RT_METHOD(PropYardPilot, Start)
        .TORVO_RT_METHOD(PropYardPilot, Update);
}
