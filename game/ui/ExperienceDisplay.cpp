/*
 * Plays bursts of pick-ups by polling: BurstPickups records a burst, and Update then moves its
 * pick-ups, launches those that are due and reports the end. Launch times are kept on m_clock, the
 * sum of unscaled frame times, and several bursts can run side by side in one list. The same
 * Update refreshes the level and experience text, which is rewritten when a value has changed.
 */
#include "game/ui/ExperienceDisplay.h"

#include <cmath>
#include <cstdio>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Random.h"
#include "engine/scripting/api/text/Text.h"
#include "game/audio/ExperienceSystem.h"
#include "game/core/GameConstants.h"
#include "game/flow/AssetBundleRecords.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace
{
bool DisplayLive(TE::Object* object)
{
    return TE::Object::op_Implicit(object);
}

void ShowLook(TE::GameObject* object, bool shown)
{
    // Either look may be missing from the scene; the other still follows the flag.
    if (DisplayLive(object))
        object->SetActive(shown);
}
} // namespace

void ExperienceDisplay::Ctor()
{
    Singleton<ExperienceDisplay>::Ctor();
    m_enabled = true;
    m_spreadRadius = 0.75f;
    m_flightSeconds = 0.6f;
    m_bursts = rt::NewObject<rt::List<ExperienceBurst*>>();
    // With -1 in both, the first ShowValue sees a change even at level 0 with 0 experience, and so
    // writes the text.
    m_shownLevel = -1;
    m_shownExperience = -1;
}

void ExperienceDisplay::ShowValue()
{
    // The persistent system remembers itself as it wakes; no frame looks it up.
    if (!ExperienceSystem::IsInstantiated())
        return;
    ExperienceSystem* experience = ExperienceSystem::get_Instance();
    const int32_t level = experience->get_Level();
    const int32_t points = experience->get_Experience();
    if (level == m_shownLevel && points == m_shownExperience)
        return;
    // Remembered before the texts are written, so a look without a text mesh is not tried again
    // until a value changes.
    m_shownLevel = level;
    m_shownExperience = points;
    char text[48];
    // Two full-width negative numbers make 30 characters plus the terminator, well inside the 48
    // bytes.
    std::snprintf(text, sizeof text, kValueFormat, level, points);
    rt::String* value = rt::StringNew(text);
    // The inactive look is written too, so it is up to date when SetEnabled brings it up.
    for (TE::GameObject* look : {m_shownObject, m_hiddenObject})
        if (DisplayLive(look))
            if (auto* mesh = look->GetComponent<TE::TextMesh>(); DisplayLive(mesh))
                mesh->set_text(value);
}

void ExperienceDisplay::SetEnabled(bool enabled)
{
    // Affects the looks alone: neither BurstPickups nor Update reads this flag, so bursts go on
    // while the display is off.
    m_enabled = enabled;
    ShowLook(m_shownObject, enabled);
    ShowLook(m_hiddenObject, !enabled);
}

void ExperienceDisplay::BurstPickups(TE::GameObject* around, int32_t count, GameAction* done, float delay,
                                     float rate)
{
    // Done before the early return, so a burst with nothing to launch uses up the arming as well.
    m_armed = false;
    if (count <= 0 || !DisplayLive(around))
    {
        // The callback runs inside this call, before the caller gets control back.
        if (done != nullptr)
            done->Invoke();
        return;
    }
    auto* burst = rt::NewObject<ExperienceBurst>();
    // The position is taken once; the source may move or disappear afterwards without affecting
    // the burst.
    burst->m_origin = around->get_transform()->get_position();
    burst->m_left = count;
    burst->m_nextTime = m_clock + std::max(0.0f, delay);
    // With the clock at 10, a delay of 0.5 and a rate of 5, the interval is 0.2 and three pick-ups
    // set out at 10.5, 10.7 and 10.9. An interval of 0 lets one Update launch them all.
    burst->m_interval = rate > 0.0f ? 1.0f / rate : 0.0f;
    burst->m_done = done;
    burst->m_flying = rt::NewObject<rt::List<ExperiencePickup*>>();
    m_bursts->Add(burst);
}

void ExperienceDisplay::Update()
{
    ShowValue();
    const float dt = TE::Time::get_unscaledDeltaTime();
    m_clock += dt;
    // Read anew each frame, so pick-ups in flight follow a display that moves.
    const TE::Vector3 home = get_transform()->get_position();
    // The index moves on just for bursts that stay: removing one shifts the next into its place.
    for (int32_t b = 0; b < m_bursts->get_Count();)
    {
        ExperienceBurst* burst = m_bursts->get_Item(b);
        // The pick-ups on their way move first: one set out this frame starts its flight next frame.
        for (int32_t i = 0; i < burst->m_flying->get_Count();)
        {
            ExperiencePickup* pickup = burst->m_flying->get_Item(i);
            pickup->m_age += dt;
            // An age of 0.3 with a flight of 0.6 gives 0.5, halfway home. A flight time of 0 or
            // less means arrival at the first move, without a division by zero.
            const float t = m_flightSeconds > 0.0f ? std::min(1.0f, pickup->m_age / m_flightSeconds) : 1.0f;
            if (t >= 1.0f)
            {
                if (DisplayLive(pickup->m_object))
                    TE::Object::Destroy(pickup->m_object);
                burst->m_flying->RemoveAt(i);
                // Counted whether or not the pick-up has an object, so a missing figure does not
                // hold up the completion.
                ++m_arrived;
                continue;
            }
            if (DisplayLive(pickup->m_object))
                pickup->m_object->get_transform()->set_position(TE::Vector3::Lerp(pickup->m_from, home, t));
            ++i;
        }
        // A loop, because a long frame can make several launches due: at an interval of 0.05, a
        // frame of 0.2 seconds covers about four.
        while (burst->m_left > 0 && m_clock >= burst->m_nextTime)
        {
            // A random angle over the full circle, in radians; the start point lies m_spreadRadius
            // away in the x-y plane, at the source's depth.
            const float angle = TE::Random::Range(0.0f, 6.2831853f);
            auto* pickup = rt::NewObject<ExperiencePickup>();
            pickup->m_from =
                TE::Vector3{burst->m_origin.x + m_spreadRadius * std::cos(angle),
                            burst->m_origin.y + m_spreadRadius * std::sin(angle), burst->m_origin.z};
            if (DisplayLive(m_pickupPrefab))
                pickup->m_object = rt::As<TE::GameObject>(
                    TE::Object::Instantiate(m_pickupPrefab, pickup->m_from, TE::Quaternion::get_identity()));
            if (DisplayLive(pickup->m_object))
            {
                pickup->m_object->get_transform()->set_position(pickup->m_from);
                // Switched on explicitly, so the figure itself may be kept inactive.
                pickup->m_object->SetActive(true);
            }
            burst->m_flying->Add(pickup);
            --burst->m_left;
            // Advances from the planned time and not from the clock, so late frames do not stretch
            // the burst.
            burst->m_nextTime += burst->m_interval;
        }
        if (burst->m_left == 0 && burst->m_flying->get_Count() == 0)
        {
            // Removed before the callback, so get_PendingCount no longer includes it there. With
            // bursts A and B, if A ends and its callback adds C, the list is B, C and the loop
            // goes on at B, reaching C in the same frame.
            m_bursts->RemoveAt(b);
            if (burst->m_done != nullptr)
                burst->m_done->Invoke();
            continue;
        }
        ++b;
    }
}

int32_t ExperienceDisplay::get_PendingCount()
{
    int32_t pending = 0;
    // A burst of 10 with 5 launched, 2 of them arrived, adds 5 still to launch and 3 flying, so 8.
    for (int32_t b = 0; b < m_bursts->get_Count(); ++b)
        pending += m_bursts->get_Item(b)->m_left + m_bursts->get_Item(b)->m_flying->get_Count();
    return pending;
}

void ExperienceDisplay::RegisterClass(rt::Image* image)
{
    using D = ExperienceDisplay;
    constexpr uint32_t P = rt::FieldAttr::Private;
    // For values rebuilt at run time: the burst list, the clock, the arrival count and the last
    // shown numbers.
    constexpr uint32_t N = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<ExperiencePickup>(image, game::kGameNamespace, "ExperiencePickup", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(ExperiencePickup, m_object, P)
        .TORVO_RT_FIELD(ExperiencePickup, m_from, P)
        .TORVO_RT_FIELD(ExperiencePickup, m_age, P)
        .constructor<&ExperiencePickup::Ctor>();
    rt::ClassBuilder<ExperienceBurst>(image, game::kGameNamespace, "ExperienceBurst", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(ExperienceBurst, m_origin, P)
        .TORVO_RT_FIELD(ExperienceBurst, m_left, P)
        .TORVO_RT_FIELD(ExperienceBurst, m_nextTime, P)
        .TORVO_RT_FIELD(ExperienceBurst, m_interval, P)
        .TORVO_RT_FIELD(ExperienceBurst, m_done, P)
        .TORVO_RT_FIELD(ExperienceBurst, m_flying, P)
        .constructor<&ExperienceBurst::Ctor>();
    // The result is unused; the call is made for its effect on the base class, ahead of the
    // builder that names that class as parent.
    rt::ClassOf<Singleton<ExperienceDisplay>>();
    rt::ClassBuilder<D, Singleton<ExperienceDisplay>>(image, game::kGameNamespace, "ExperienceDisplay",
                                                      rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(D, m_enabled, P)
        .TORVO_RT_FIELD(D, m_armed, P)
        .TORVO_RT_FIELD(D, m_shownObject, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(D, m_hiddenObject, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(D, m_pickupPrefab, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(D, m_spreadRadius, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(D, m_flightSeconds, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(D, m_bursts, N)
        .TORVO_RT_FIELD(D, m_clock, N)
        .TORVO_RT_FIELD(D, m_arrived, N)
        .TORVO_RT_FIELD(D, m_shownLevel, N)
        .TORVO_RT_FIELD(D, m_shownExperience, N)
        .constructor<&D::Ctor>()
        .TORVO_RT_METHOD(D, Awake)
        .TORVO_RT_METHOD(D, SetEnabled)
        .TORVO_RT_METHOD(D, Arm)
        .TORVO_RT_METHOD(D, get_IsArmed)
        .TORVO_RT_METHOD(D, BurstPickups)
        .TORVO_RT_METHOD(D, Update)
        .TORVO_RT_METHOD(D, get_ArrivedCount)
        .TORVO_RT_METHOD(D, get_PendingCount);
}
