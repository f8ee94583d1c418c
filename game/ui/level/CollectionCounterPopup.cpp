/*
 * Fills in a collectible counter and plays its show as a coroutine written out by hand as a state
 * machine. Start picks the figures for the popup's kind, puts the panel below its resting place
 * and hands the rest to the routine that Animate makes and ties to the popup. Each resume moves
 * one phase by one step, using the slider and material Start stored on the popup, so Start looks
 * both up before it starts the coroutine. A child the scene lacks leaves out its own part, and the
 * routine still runs to its end.
 */
#include "game/ui/level/CollectionCounterPopup.h"

#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/vehicle/parts/PartRoutine.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace counter_popup
{
bool Live(TE::Object* o)
{
    return TE::Object::op_Implicit(o);
}
TE::Transform* Child(TE::Transform* t, const char* name)
{
    return t->Find(rt::StringNew(name));
}
} // namespace counter_popup

void CollectionCounterPopup::Ctor()
{
    MonoBehaviour::Ctor();
    // Stands until Start reads the real total; a CounterText call before then ends in "/45".
    m_total = 45;
}

rt::String* CollectionCounterPopup::CounterText(int32_t count)
{
    // Only the count is padded: 7 of 45 gives "07/45", 12 gives "12/45", and a total below ten
    // stays one digit.
    std::string text = count < 10 ? std::string(kShortPrefix) : std::string();
    text += std::to_string(count) + kSeparator + std::to_string(m_total);
    return rt::StringNew(text.c_str());
}

void CollectionCounterPopup::Start()
{
    // Set before CounterText, which prints it. Kinds other than 1 take the A total, but the count
    // below is 0 for kinds other than 0 and 1, so kind 2 would read "00/" and the A total.
    m_total = m_kind == 1 ? GameProgress::get_CollectibleTotalB() : GameProgress::get_CollectibleTotalA();
    TE::Transform* t = get_transform();
    m_slider = counter_popup::Child(t, kSliderName);
    if (counter_popup::Live(m_slider))
        m_slider->set_localPosition(TE::Vector3{0.0f, -kTravel, 0.0f});
    if (TE::Transform* fade = counter_popup::Child(t, kFadeName); counter_popup::Live(fade))
        if (auto* renderer = fade->GetComponent<TE::Renderer>(); counter_popup::Live(renderer))
            m_fadeMaterial = renderer->get_material();
    const int32_t count = m_kind == 1   ? GameProgress::GetCollectedCountB()
                          : m_kind == 0 ? GameProgress::GetCollectedCountA()
                                        : 0;
    if (TE::Transform* label = counter_popup::Child(t, kLabelName); counter_popup::Live(label))
        if (auto* mesh = label->GetComponent<TE::TextMesh>(); counter_popup::Live(mesh))
            mesh->set_text(CounterText(count));
    StartCoroutine(Animate());
}

rt::IEnumerator* CollectionCounterPopup::Animate()
{
    auto* routine = rt::New<CounterPopupRoutine>();
    routine->m_owner = this;
    return static_cast<rt::IEnumerator*>(static_cast<rt::Object*>(routine));
}

bool CounterPopupRoutine::MoveNext()
{
    CollectionCounterPopup* p = m_owner;
    const float dt = TE::Time::get_deltaTime();
    auto wait = [this]
    {
        m_current = rt::NewObject<TE::WaitForEndOfFrame>();
        return true;
    };
    auto colour = [p](float a)
    {
        if (counter_popup::Live(p->m_fadeMaterial))
            p->m_fadeMaterial->SetColor(rt::StringNew(CollectionCounterPopup::kColourProperty),
                                        TE::Color{1, 1, 1, a});
    };
    TE::Transform* slider = p->m_slider;
    switch (m_state)
    {
    case 0: // fade in
        if (m_alpha < 1.0f)
        {
            // At 4 per second the fade lasts about a quarter second. Alpha is not clamped: 0.1 s
            // frames give 0.4, 0.8, 1.2, and the fade-out counts down from there.
            m_alpha += dt * CollectionCounterPopup::kFadeRate;
            colour(m_alpha);
            return wait();
        }
        // Falling through starts the next phase in the same call, so no frame is lost between
        // phases.
        m_state = 1;
        [[fallthrough]];
    case 1: // slide in
        // Each step is a share of the distance left, so small steps would never quite reach 0;
        // hence the -0.01 cut-off. From -17, a 0.02 s frame moves the panel 1.36 up to -15.64.
        if (counter_popup::Live(slider) && slider->get_localPosition().y < -0.01f)
        {
            const TE::Vector3 at = slider->get_localPosition();
            slider->set_localPosition(
                at - TE::Vector3{0.0f, at.y * dt * CollectionCounterPopup::kSlideRate, 0.0f});
            return wait();
        }
        // Arrival.
        if (counter_popup::Live(slider))
        {
            // The small positive height seeds the fly-out, whose step is a share of the present
            // height: from exactly 0 the panel would never leave.
            slider->set_localPosition(TE::Vector3{0.0f, 0.05f, 0.0f});
            if (counter_popup::Live(p->m_effectPrefab))
            {
                auto* effect = rt::As<TE::GameObject>(TE::Object::Instantiate(
                    p->m_effectPrefab, slider->get_position() + TE::Vector3{0.0f, 0.0f, -1.0f},
                    TE::Quaternion::get_identity()));
                if (counter_popup::Live(effect))
                {
                    effect->set_layer(slider->get_gameObject()->get_layer());
                    m_effect = effect;
                }
            }
        }
        m_state = 2;
        [[fallthrough]];
    case 2: // fly out
        if (counter_popup::Live(slider) && slider->get_localPosition().y < CollectionCounterPopup::kTravel)
        {
            const TE::Vector3 at = slider->get_localPosition();
            // The growth compounds: a 0.02 s frame multiplies the height by 1.24, so 0.05 becomes
            // 0.062, then about 0.077, until it reaches kTravel.
            slider->set_localPosition(at +
                                      TE::Vector3{0.0f, at.y * dt * CollectionCounterPopup::kFlyRate, 0.0f});
            return wait();
        }
        m_state = 3;
        [[fallthrough]];
    case 3: // fade out
        if (m_alpha > 0.0f)
        {
            m_alpha -= dt * CollectionCounterPopup::kFadeRate;
            colour(m_alpha);
            return wait();
        }
        // Marks the routine finished before the popup goes off; a further MoveNext ends in the
        // default branch.
        m_state = -1;
        m_current = nullptr;
        p->get_gameObject()->SetActive(false);
        return false;
    default:
        return false;
    }
}

void CounterPopupRoutine::Reset()
{
    part_routine::RefuseReset();
}

void CollectionCounterPopup::RegisterClass(rt::Image* image)
{
    using C = CollectionCounterPopup;
    constexpr uint32_t F = rt::FieldAttr::Public;
    rt::ClassBuilder<C, TE::MonoBehaviour>(image, game::kGameNamespace, "CollectionCounterPopup",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(C, m_kind, F)
        .TORVO_RT_FIELD(C, m_total, F)
        .TORVO_RT_FIELD(C, m_effectPrefab, F)
        .TORVO_RT_FIELD(C, m_slider, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(C, m_fadeMaterial, rt::FieldAttr::Private)
        .constructor<&C::Ctor>()
        .TORVO_RT_METHOD(C, Start)
        .TORVO_RT_METHOD(C, Animate)
        .TORVO_RT_METHOD(C, CounterText);
    part_routine::RegisterClass<CounterPopupRoutine>(
        image, "CounterPopupRoutine",
        [](auto& b)
        {
            b.TORVO_RT_FIELD(CounterPopupRoutine, m_owner, rt::FieldAttr::Private)
                .TORVO_RT_FIELD(CounterPopupRoutine, m_alpha, rt::FieldAttr::Private)
                .TORVO_RT_FIELD(CounterPopupRoutine, m_effect, rt::FieldAttr::Private);
        });
}

void RegisterCollectionCounterClasses(rt::Image* image)
{
    CollectionCounterPopup::RegisterClass(image);
}
