/*
 * Stores, restores and collapses the poses of named children, and builds a row of menu buttons on
 * top of that. Apply looks each listed name up below the transform and keeps its pose in
 * m_savedPoses. LanguageButtonRow builds its buttons in Start and then listens for language
 * changes. When a change calls for the other set, it destroys the old buttons, builds new ones,
 * applies the poses and messages the layout object, in that order. m_alternativeSet remembers
 * which set was built last.
 */
#include "game/ui/ChildPoseResetter.h"

#include <string>

#include "engine/scripting/api/core/ApiEnums.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Resources.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/PressButton.h"
#include "game/level/MethodReference.h"
#include "game/ui/LocalizationManager.h"
#include "game/ui/TransformUtil.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace child_pose
{
bool Alive(TE::Object* object)
{
    return TE::Object::op_Implicit(object);
}

bool IsAlternativeLanguage(rt::String* code)
{
    // A null code counts as not alternative, so a missing language leads to the normal set.
    return code != nullptr && rt::StringToUtf8(code) == LanguageButtonRow::kAlternativeLanguage;
}

BuildConfig* Config()
{
    BuildConfig* config = Singleton<BuildConfig>::get_Instance();
    // A config without its data is reported as null as well, so callers need to test just one
    // pointer.
    return TE::Object::RtIsNull(config) || config->m_data == nullptr ? nullptr : config;
}
} // namespace child_pose

void ChildPoseResetter::Apply()
{
    if (m_childNames == nullptr)
        return;
    for (int32_t i = 0; i < m_childNames->get_Count(); ++i)
    {
        rt::String* name = m_childNames->get_Item(i);
        TE::Transform* child = TransformUtil::FindChildRecursive(get_transform(), name);
        if (!child_pose::Alive(child))
            continue;
        // Comes before the pose lookup, so a child skipped here gets no record either; its pose is
        // first saved on a later call that finds the collider enabled.
        if (auto* collider = child->GetComponent<TE::Collider>(); child_pose::Alive(collider) && !collider->get_enabled())
            continue;
        PoseRecord* saved = nullptr;
        // Poses are saved by name, not by object. A button that is destroyed and built again under
        // a listed name therefore gets the pose recorded for its predecessor. Restoring before the
        // turn below also keeps repeated calls from adding up half turns.
        if (m_savedPoses->TryGetValue(name, &saved))
        {
            child->set_localPosition(saved->m_localPosition);
            child->set_localRotation(saved->m_localRotation);
            child->set_localScale(saved->m_localScale);
        }
        else
        {
            // Recorded before the child is turned and shrunk; otherwise the collapsed pose would
            // become the one restored later.
            auto* record = rt::NewObject<PoseRecord>();
            record->m_localPosition = child->get_localPosition();
            record->m_localRotation = child->get_localRotation();
            record->m_localScale = child->get_localScale();
            m_savedPoses->Add(name, record);
        }
        // Read after the position is restored, and in world space. At x = 2 the angle is -180, at
        // x = -2 it is 180. Both give the same orientation, but the quaternions have opposite
        // signs.
        const float angle = Side(child->get_position().x) * -180.0f;
        child->set_localRotation(child->get_localRotation() *
                                 TE::Quaternion::AngleAxis(angle, TE::Vector3{0.0f, 0.0f, -1.0f}));
        // An absolute local scale, not a factor: a child saved at scale 2 goes to 0.1, not 0.2.
        child->set_localScale(TE::Vector3{kCollapsedScale, kCollapsedScale, kCollapsedScale});
    }
}

void LanguageButtonRow::Start()
{
    BuildConfig* config = child_pose::Config();
    if (config != nullptr && (config->get_Option09() || config->IsText2Matching()))
    {
        // Returns before the subscription, so a hidden row builds no buttons and does not react to
        // language changes.
        get_gameObject()->SetActive(false);
        return;
    }
    BuildButtons();
    EventManager::AddListener<LanguageChangedEvent>(
        EventManager::Handler<LanguageChangedEvent, &LanguageButtonRow::OnLanguageChanged>(this));
}

void LanguageButtonRow::OnDestroy()
{
    // Builds the handler from the same object and method as Start did. This also runs for a row
    // that was hidden and never subscribed.
    EventManager::RemoveListener<LanguageChangedEvent>(
        EventManager::Handler<LanguageChangedEvent, &LanguageButtonRow::OnLanguageChanged>(this));
}

void LanguageButtonRow::AddButton(rt::String* buttonName, rt::String* handlerName)
{
    const std::string path = std::string(kPrefabPrefix) + rt::StringToUtf8(buttonName);
    auto* prefab = rt::As<TE::GameObject>(TE::Resources::Load(rt::StringNew(path.c_str())));
    // The cast gives null for an asset of another type, so a missing prefab and a wrong one both
    // raise here, with the path in the message.
    if (!child_pose::Alive(prefab))
        rt::RaiseInvalidOperationException("the button prefab %s is no game object", path.c_str());
    auto* button = rt::As<TE::GameObject>(TE::Object::Instantiate(prefab));
    button->get_transform()->set_parent(get_transform());
    // The name matters later: Apply finds children by name, and OnLanguageChanged picks out the
    // buttons to destroy by the marker in it.
    button->set_name(buttonName);
    // Set after the parent, because a local position is relative to the parent at that time.
    button->get_transform()->set_localPosition(TE::Vector3{0.0f, 0.0f, 3.0f});
    auto* link = button->GetComponent<PressButton>();
    TE::GameObject* handlers = TE::GameObject::Find(rt::StringNew(kHandlerObject));
    // Without a PressButton or the handler object the button stays in the row but is not bound to
    // a handler.
    if (!child_pose::Alive(link) || !child_pose::Alive(handlers))
        return;
    TE::Component* receiver = handlers->GetComponent(rt::StringNew(kHandlerComponent));
    if (MethodReference* target = link->get_Target(); target != nullptr && child_pose::Alive(receiver))
        target->Bind(receiver, handlerName);
}

void LanguageButtonRow::BuildButtons()
{
    LocalizationManager* localization = LocalizationManager::get_Instance();
    // The language comes from the manager, not from the event that may have led here, so the
    // manager must already hold the new language when OnLanguageChanged runs.
    rt::String* language = child_pose::Alive(localization) ? localization->get_CurrentLanguage() : nullptr;
    BuildConfig* config = child_pose::Config();
    if (child_pose::IsAlternativeLanguage(language) || (config != nullptr && config->get_Option08()))
    {
        AddButton(rt::StringNew("ButtonLine"), rt::StringNew("OnLine"));
        AddButton(rt::StringNew("ButtonMore"), rt::StringNew("OnMoreLocal"));
        m_alternativeSet = true;
    }
    else
    {
        AddButton(rt::StringNew("ButtonFacebook"), rt::StringNew("OnFacebook"));
        AddButton(rt::StringNew("ButtonTwitter"), rt::StringNew("OnTwitter"));
        AddButton(rt::StringNew("ButtonMore"), rt::StringNew("OnMore"));
        m_alternativeSet = false;
    }
}

void LanguageButtonRow::OnLanguageChanged(LanguageChangedEvent event)
{
    const bool alternative = child_pose::IsAlternativeLanguage(event.language);
    // A change between two languages that use the normal set, such as from English to French,
    // keeps the existing buttons.
    if (alternative == m_alternativeSet)
        return;
    TE::Transform* own = get_transform();
    // Runs backwards because DestroyImmediate removes the child at once and moves later ones down:
    // going forwards, destroying child 0 would make the loop miss the old child 1.
    for (int32_t i = own->get_childCount() - 1; i >= 0; --i)
    {
        TE::GameObject* child = own->GetChild(i)->get_gameObject();
        // Matches the marker anywhere in the name; children without it stay.
        if (rt::StringToUtf8(child->get_name()).find(kButtonMarker) != std::string::npos)
            TE::Object::DestroyImmediate(child);
    }
    // The old buttons must be gone by now. ButtonMore is in both sets, and a leftover one could be
    // found by name in Apply instead of the new one.
    BuildButtons();
    Apply();
    // Sent last, when the new buttons exist and have their poses. A scene without the layout
    // object is accepted, as is one where nothing receives the message.
    if (TE::GameObject* layout = TE::GameObject::Find(rt::StringNew(kLayoutObject)); child_pose::Alive(layout))
        layout->SendMessage(rt::StringNew(kLayoutMessage), nullptr, TE::SendMessageOptions::DontRequireReceiver);
}

void PoseRecord::RegisterClass(rt::Image* image)
{
    using P = PoseRecord;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    rt::ClassBuilder<P>(image, game::kGameNamespace, "PoseRecord", rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(P, m_localPosition, Pub)
        .TORVO_RT_FIELD(P, m_localRotation, Pub)
        .TORVO_RT_FIELD(P, m_localScale, Pub)
        .constructor<&P::Ctor>();
}

void ChildPoseResetter::RegisterClass(rt::Image* image)
{
    using C = ChildPoseResetter;
    rt::ClassBuilder<C, GameBehaviour>(image, game::kGameNamespace, "ChildPoseResetter",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(C, m_childNames, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(C, m_savedPoses, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&C::Ctor>()
        .TORVO_RT_METHOD(C, Apply)
        .TORVO_RT_METHOD(C, ResetChildPoses);
}

void LanguageButtonRow::RegisterClass(rt::Image* image)
{
    using L = LanguageButtonRow;
    rt::ClassBuilder<L, ChildPoseResetter>(image, game::kGameNamespace, "LanguageButtonRow",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(L, m_alternativeSet, rt::FieldAttr::Private)
        .constructor<&L::Ctor>()
        .TORVO_RT_METHOD(L, Start)
        .TORVO_RT_METHOD(L, OnDestroy)
        .TORVO_RT_METHOD(L, AddButton)
        .TORVO_RT_METHOD(L, BuildButtons)
        .TORVO_RT_METHOD(L, OnLanguageChanged);
}
