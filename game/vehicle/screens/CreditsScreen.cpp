/*
 * Builds a column of text labels and moves it frame by frame. Awake has each section instantiate
 * its labels, unless some are already there; Start then measures them to find the y at which the
 * column wraps, so the labels must exist before it runs. From then on Update gathers the movement
 * of the drag, the scroll axis, the glide and the automatic scroll into one y, wraps it and
 * applies it through MoveTo. Drag samples feed the velocity that the glide later uses up. The
 * version display, the links and the button actions do not touch this scroll state.
 */
#include "game/vehicle/screens/CreditsScreen.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/scripting/api/animation/Animation.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Input.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/GameBehaviour.h"
#include "game/core/GameConstants.h"
#include "game/core/GameTags.h"
#include "game/flow/BuildConfig.h"
#include "game/liveops/LiveEventPopup.h"
#include "game/services/InputLockRegistry.h"
#include "game/ui/AchievementManager.h"
#include "game/ui/ExternalLinks.h"
#include "game/ui/MainMenuScreen.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

// A new section has an empty line array, so Build places just its title. The label prefab and the
// shadow material are not set here; they have to be assigned before Build can make complete
// labels.
void CreditsSection::Ctor()
{
    m_title = rt::StringNew(kDefaultTitle);
    m_lines = rt::NewArray<rt::String*>(0);
    m_titleCharacterSize = 0.1f;
    m_shadowOffset = TE::Vector3{0.1f, -0.1f, 0.0f};
    MonoBehaviour::Ctor();
}

// Only the object's name is shortened, never the text shown. The limits count bytes of the UTF-8
// text: "Programming" has 11, so it becomes "Programmi".
std::string CreditsSection::LabelName(const std::string& text)
{
    return text.size() >= static_cast<size_t>(kLongName) ? text.substr(0, kCutName) : text;
}

// Makes two objects from the same prefab for one text, first the label and then its shadow. If the
// prefab cannot be instantiated the whole call ends, and the section simply lacks that label.
void CreditsSection::CreateLabel(rt::String* text, bool isTitle, float x, float y, float z)
{
    const std::string name = LabelName(rt::StringToUtf8(text));
    for (bool shadow : {false, true})
    {
        auto* label = rt::As<TE::GameObject>(TE::Object::Instantiate(m_labelPrefab));
        if (!TE::Object::op_Implicit(label))
            return;
        // The label sits in the section's space: parented without keeping its world position, then
        // moved by the offset.
        TE::Transform* transform = label->get_transform();
        transform->SetParent(get_transform(), false);
        // The shadow is placed relative to the label: with the default shadow offset, a label at
        // (0, -3, 0) gets its shadow at (0.1, -3.1, 0).
        TE::Vector3 offset{x, y, z};
        if (shadow)
            offset = offset + m_shadowOffset;
        transform->Translate(offset);
        TE::TextMesh* mesh = label->GetComponent<TE::TextMesh>();
        if (TE::Object::op_Implicit(mesh))
        {
            mesh->set_text(text);
            if (shadow)
                mesh->set_offsetZ(0.1f);
            if (isTitle)
                mesh->set_characterSize(m_titleCharacterSize);
        }
        if (shadow)
            if (TE::Renderer* renderer = label->GetComponent<TE::Renderer>();
                TE::Object::op_Implicit(renderer))
                renderer->set_material(m_shadowMaterial);
        // This runs in both passes, so a title's shadow carries the marker as well.
        if (isTitle)
            label->AddComponent<CreditsTitle>();
        label->set_name(rt::StringNew((shadow ? name + kShadowSuffix : name).c_str()));
    }
}

// The returned y already includes a gap of half a unit. A section with three lines that starts at
// y 0 has its title at 0 and its lines at -1, -2 and -3, and returns -3.5.
float CreditsSection::Build(float x, float y, float z)
{
    CreateLabel(m_title, true, x, y, z);
    for (int32_t i = 0; m_lines != nullptr && i < m_lines->Length(); ++i)
    {
        y -= 1.0f;
        CreateLabel((*m_lines)[i], false, 0.0f, y, 0.0f);
    }
    return y - 0.5f;
}

bool CreditsSection::Validate()
{
    return TE::Object::op_Implicit(m_labelPrefab) && TE::Object::op_Implicit(m_shadowMaterial);
}

void CreditsScroller::Ctor()
{
    m_samples = rt::NewObject<rt::List<CreditsSample*>>();
    // Start takes the largest of this value and the label depths, so any label at or below its
    // section's origin replaces it.
    m_endY = -1.0f;
    MonoBehaviour::Ctor();
}

// Orders missing sections before existing ones, then by name, byte by byte, so "Part10" comes
// before "Part2". Two missing sections give 1 in either order; the sort in Layout asks only for
// results below zero and therefore treats them as equal.
int32_t CreditsScroller::CompareByName(CreditsSection* a, CreditsSection* b)
{
    if (!TE::Object::op_Implicit(b))
        return 1;
    if (!TE::Object::op_Implicit(a))
        return -1;
    const std::string left = rt::StringToUtf8(a->get_gameObject()->get_name());
    const std::string right = rt::StringToUtf8(b->get_gameObject()->get_name());
    return left < right ? -1 : (left == right ? 0 : 1);
}

// Stacks the sections downward in name order, whatever their order in the hierarchy, with two more
// units between them: if one section returns -3.5, the next title lies at -5.5. Existing labels
// are not removed here, so call ClearLabels first when laying out again, or the column gets a
// second set.
void CreditsScroller::Layout()
{
    rt::Array<CreditsSection*>* found = GetComponentsInChildren<CreditsSection>();
    std::vector<CreditsSection*> sections(found->begin(), found->end());
    // The stable sort keeps sections of equal name in the order in which they were found.
    std::stable_sort(sections.begin(), sections.end(),
                     [](CreditsSection* a, CreditsSection* b) { return CompareByName(a, b) < 0; });
    float y = 0.0f;
    for (CreditsSection* section : sections)
        y = section->Build(0.0f, y, 0.0f) - 2.0f;
}

// Destroys every child of each section, whether or not it is a label, and leaves the sections
// themselves in place for another Layout.
void CreditsScroller::ClearLabels()
{
    rt::Array<CreditsSection*>* sections = GetComponentsInChildren<CreditsSection>();
    for (CreditsSection* section : *sections)
    {
        TE::Transform* transform = section->get_transform();
        // Counting down matters because immediate destruction takes the child out of the list at
        // once; counting up would skip the child that moves into the freed place.
        for (int32_t i = transform->get_childCount() - 1; i >= 0; --i)
            TE::Object::DestroyImmediate(transform->GetChild(i)->get_gameObject());
    }
}

void CreditsScroller::MoveTo(float y)
{
    TE::Transform* transform = get_transform();
    const TE::Vector3 at = transform->get_position();
    m_position = TE::Vector3{at.x, y, at.z};
    transform->set_position(m_position);
}

void CreditsScroller::Awake()
{
    // A column that comes up without labels lays out its sections now.
    if (GetComponentsInChildren<TE::TextMesh>()->Length() == 0)
        Layout();
}

// Places the column at its top position and works out the wrap point from the lowest label. A
// deepest local y of -60 gives an end of 60, plus the margin of 12, so the column wraps at 72. A
// static column returns first and is neither moved nor measured.
void CreditsScroller::Start()
{
    if (m_isStatic)
        return;
    MoveTo(kTop);
    float end = m_endY;
    rt::Array<TE::TextMesh*>* labels = GetComponentsInChildren<TE::TextMesh>();
    for (TE::TextMesh* label : *labels)
        end = std::max(end, -label->get_transform()->get_localPosition().y);
    m_endY = end + kEndMargin;
    TE::Debug::Log(rt::StringNew(("CreditsScroller: " + std::to_string(labels->Length()) +
                                  " labels, the column wraps at " + std::to_string(static_cast<int>(m_endY)))
                                     .c_str()));
}

// The movement uses the velocity from before the decay. With a velocity of 10 and a frame of 1/30
// second, the column moves 0.33 and the factor is 0.925 squared, about 0.856, which leaves 8.56.
float CreditsScroller::Glide(TE::Vector3& velocity, float dt)
{
    const float moved = dt * velocity.y;
    velocity = velocity * std::pow(kDecayPerFrame, dt / (1.0f / 60.0f));
    return moved;
}

void CreditsScroller::Update()
{
    if (m_isStatic)
        return;
    // The tagged credits camera is preferred and the main camera is the fallback. With neither,
    // worldOf returns the screen coordinates unchanged.
    TE::GameObject* cameraObject = game::FindTagged(kCameraTag);
    TE::Camera* camera = TE::Object::op_Implicit(cameraObject) ? cameraObject->GetComponent<TE::Camera>()
                                                               : GameBehaviour::get_MainCamera();
    InputLockRegistry* input = InputLockRegistry::get_Instance();
    PointerRecord* pointer = TE::Object::op_Implicit(input) ? input->GetActiveTarget() : nullptr;
    auto worldOf = [&](TE::Vector2 p)
    {
        const TE::Vector3 screen{p.x, p.y, 0.0f};
        return TE::Object::op_Implicit(camera) ? camera->ScreenToWorldPoint(screen) : screen;
    };
    const float dt = TE::Time::get_deltaTime();
    float y = get_transform()->get_position().y;
    const bool ended = pointer != nullptr && pointer->released;
    const bool began = pointer != nullptr && pointer->wentDown;
    const bool held = pointer != nullptr && pointer->held;
    // Release is handled before the press, so if both arrive in one frame the press wins and
    // automatic scrolling stays off.
    if (ended)
        m_autoScroll = true;
    // While a live-event popup shows, the column scrolls by itself and ignores the finger.
    const bool popupShown = LiveEventPopup::get_IsShown();
    if (began)
    {
        m_autoScroll = false;
        m_lastTouchWorld = worldOf(pointer->position);
    }
    else if (!held || popupShown)
    {
        // The axis takes precedence over the glide: while it moves, the stored velocity is neither
        // used nor reduced. Below a magnitude of 0.01 the glide stops.
        const float axis = TE::Input::GetAxis(rt::StringNew(kScrollAxis));
        if (axis != 0.0f)
            y += axis * kAxisSpeed;
        else if (m_velocity.get_magnitude() > 0.01f)
            y += Glide(m_velocity, dt);
    }
    else
    {
        // Held (the press frame only takes the touch point above): the column follows the finger.
        const TE::Vector3 world = worldOf(pointer->position);
        const TE::Vector3 delta = world - m_lastTouchWorld;
        // A finger held still keeps adding zero movements, so the velocity sinks to zero once the
        // earlier ones leave the time window, and a release after such a pause does not glide.
        AddVelocitySample(delta);
        m_lastTouchWorld = world;
        y += delta.y;
    }
    if (m_autoScroll || popupShown)
        y += dt * kAutoSpeed;
    // Leaving the range at one end continues at the other. A y set to the end here does not
    // trigger the next test, which needs a value strictly above it.
    if (y < kTop)
        y = m_endY;
    if (y > m_endY)
        y = kTop;
    MoveTo(y);
}

void CreditsScroller::AddVelocitySample(TE::Vector3 delta)
{
    const float now = TE::Time::get_time();
    while (m_samples->get_Count() > 0 && m_samples->get_Item(0)->m_time < now - kSampleWindow)
        m_samples->RemoveAt(0);
    auto* sample = rt::NewObject<CreditsSample>();
    sample->m_time = now;
    sample->m_delta = delta;
    m_samples->Add(sample);
    TE::Vector3 sum{};
    for (int32_t i = 0; i < m_samples->get_Count(); ++i)
        sum = sum + m_samples->get_Item(i)->m_delta;
    // A single sample, or several with the same time, has no span; the plain sum then serves as
    // the velocity, which avoids a division by zero.
    const float span =
        m_samples->get_Item(m_samples->get_Count() - 1)->m_time - m_samples->get_Item(0)->m_time;
    m_velocity = span > 0.0f ? sum / span : sum;
}

void CreditsScroller::ResetToStart()
{
    if (m_isStatic)
        return;
    m_autoScroll = true;
    MoveTo(kTop);
}

// At exactly the end position the column does not wrap yet; the next frame that scrolls further up
// passes it and starts again at the top.
void CreditsScroller::JumpToEnd()
{
    if (!m_isStatic)
        MoveTo(m_endY);
}

// Falls back piece by piece: version "1.4.0" with label "rc2" gives "v1.4.0 (rc2)", an empty or
// null label drops the brackets, and without loaded build data the result is "v?".
rt::String* CreditsScroller::VersionText()
{
    BuildConfig* config = Singleton<BuildConfig>::get_Instance();
    const bool live = !TE::Object::RtIsNull(config) && config->m_data != nullptr;
    rt::String* version = live ? config->get_AppVersion() : nullptr;
    rt::String* label = live ? config->get_BuildLabel() : nullptr;
    const std::string v = version != nullptr ? rt::StringToUtf8(version) : std::string("?");
    const std::string l = label != nullptr ? rt::StringToUtf8(label) : std::string();
    return rt::StringNew(("v" + v + (l.empty() ? std::string() : " (" + l + ")")).c_str());
}

// Each object is looked up by name and skipped when it or its component is absent, so a scene may
// hold just some of the four.
void CreditsScroller::ShowVersion()
{
    for (const char* name : {kVersionAnimA, kVersionAnimB})
    {
        TE::GameObject* holder = TE::GameObject::Find(rt::StringNew(name));
        TE::Animation* animation =
            TE::Object::op_Implicit(holder) ? holder->GetComponent<TE::Animation>() : nullptr;
        if (!TE::Object::op_Implicit(animation))
            continue;
        animation->set_wrapMode(static_cast<TE::WrapMode>(2));
        animation->Play(rt::StringNew(kVersionClip));
    }
    rt::String* text = VersionText();
    for (const char* name : {kVersionText, kVersionShadow})
    {
        TE::GameObject* holder = TE::GameObject::Find(rt::StringNew(name));
        TE::TextMesh* mesh = TE::Object::op_Implicit(holder) ? holder->GetComponent<TE::TextMesh>() : nullptr;
        if (TE::Object::op_Implicit(mesh))
            mesh->set_text(text);
    }
}

void CreditsScroller::OpenLink6()
{
    ExternalLinks::Open(6);
}

void CreditsScroller::OpenLink7()
{
    ExternalLinks::Open(7);
}

void CreditsActions::ActivateMenu()
{
    MainMenuScreen::ShowNamedMenu();
}

void CreditsActions::ReportCompletion()
{
    // Progress is reported only if the manager already exists; otherwise the call does nothing.
    if (AchievementManager::IsInstantiated())
        AchievementManager::get_Instance()->ReportProgress(rt::StringNew(kAchievementId), 100.0f);
}

void CreditsActions::RegisterClass(rt::Image* image)
{
    using A = CreditsActions;
    rt::ClassBuilder<A, TE::MonoBehaviour>(image, game::kGameNamespace, "CreditsActions",
                                           rt::TypeAttr::Public)
        .TORVO_RT_METHOD(A, ActivateMenu)
        .TORVO_RT_METHOD(A, ReportCompletion, rt::MethodAttr::Public | rt::MethodAttr::Static);
}

void CreditsSection::RegisterClass(rt::Image* image)
{
    using C = CreditsSection;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    rt::ClassBuilder<C, TE::MonoBehaviour>(image, game::kGameNamespace, "CreditsSection",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(C, m_title, Pub)
        .TORVO_RT_FIELD(C, m_lines, Pub)
        .TORVO_RT_FIELD(C, m_labelPrefab, Pub)
        .TORVO_RT_FIELD(C, m_shadowMaterial, Pub)
        .TORVO_RT_FIELD(C, m_titleCharacterSize, Pub)
        .TORVO_RT_FIELD(C, m_shadowOffset, Pub)
        .constructor<&C::Ctor>()
        .TORVO_RT_METHOD(C, Build)
        .TORVO_RT_METHOD(C, CreateLabel)
        .TORVO_RT_METHOD(C, Validate);
}

void CreditsTitle::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<CreditsTitle, TE::MonoBehaviour>(image, game::kGameNamespace, "CreditsTitle",
                                                      rt::TypeAttr::Public);
}

void CreditsScroller::RegisterClass(rt::Image* image)
{
    using S = CreditsScroller;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    constexpr uint32_t P = rt::FieldAttr::Private;
    // The sample type has no registration method of its own, so it is registered here, ahead of
    // the scroller whose list holds it.
    rt::ClassBuilder<CreditsSample>(image, game::kGameNamespace, "CreditsSample", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(CreditsSample, m_time, P)
        .TORVO_RT_FIELD(CreditsSample, m_delta, P);
    rt::ClassBuilder<S, TE::MonoBehaviour>(image, game::kGameNamespace, "CreditsScroller",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(S, m_isStatic, Pub)
        .TORVO_RT_FIELD(S, m_autoScroll, Pub)
        .TORVO_RT_FIELD(S, m_lastTouchWorld, P)
        .TORVO_RT_FIELD(S, m_samples, P)
        .TORVO_RT_FIELD(S, m_velocity, P)
        .TORVO_RT_FIELD(S, m_position, P)
        .TORVO_RT_FIELD(S, m_endY, P)
        .constructor<&S::Ctor>()
        .TORVO_RT_METHOD(S, Layout)
        .TORVO_RT_METHOD(S, ClearLabels)
        .TORVO_RT_METHOD(S, Awake)
        .TORVO_RT_METHOD(S, Start)
        .TORVO_RT_METHOD(S, Update)
        .TORVO_RT_METHOD(S, ResetToStart)
        .TORVO_RT_METHOD(S, JumpToEnd)
        .TORVO_RT_METHOD(S, AddVelocitySample)
        .TORVO_RT_METHOD(S, CompareByName, rt::MethodAttr::Public | rt::MethodAttr::Static)
        .TORVO_RT_METHOD(S, ShowVersion, rt::MethodAttr::Public | rt::MethodAttr::Static)
        .TORVO_RT_METHOD(S, OpenLink6, rt::MethodAttr::Public | rt::MethodAttr::Static)
        .TORVO_RT_METHOD(S, OpenLink7, rt::MethodAttr::Public | rt::MethodAttr::Static);
}
