/*
 * Drives a reward icon that swaps between a closed and a revealed look and can fill itself with
 * prizes. Start finds the revealed child and hides it; Pop merely arms a timer, and Update then
 * carries the icon through growing, the swap and shrinking, one frame at a time. Prizes are placed
 * as child copies of their prefabs. A time text goes to all text meshes found below the icon, so
 * prizes have to be placed before it is written.
 */
#include "game/scenery/PrizeRevealIcon.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/GameConstants.h"
#include "game/level/ResourceIndexer.h"
#include "game/scenery/PrizeSets.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace
{
// Does nothing for a missing object or one without a renderer, so an icon without a revealed child
// still works.
void SetRendererOf(TE::GameObject* object, bool enabled)
{
    if (!TE::Object::op_Implicit(object))
        return;
    if (auto* renderer = object->GetComponent<TE::Renderer>(); TE::Object::op_Implicit(renderer))
        renderer->set_enabled(enabled);
}

// One tick is 100 nanoseconds.
constexpr int64_t kTicksPerSecond = 10000000;
} // namespace

// Clears both phases, so a Pop made before Start is lost.
void PrizeRevealIcon::Start()
{
    TE::Transform* child = get_transform()->Find(rt::StringNew(kRevealedName));
    m_revealed = TE::Object::op_Implicit(child) ? child->get_gameObject() : nullptr;
    SetRendererOf(m_revealed, false);
    m_popping = false;
    m_shrinking = false;
}

// Growth begins at the current scale; just the timer is reset.
void PrizeRevealIcon::Pop()
{
    m_popping = true;
    m_timer = kPhaseSeconds;
}

// Exactly one of the two looks is enabled. Renderers are switched, not game objects, so the icon
// stays active and its children are unaffected.
void PrizeRevealIcon::SetLook(bool revealed)
{
    SetRendererOf(get_gameObject(), !revealed);
    SetRendererOf(m_revealed, revealed);
}

void PrizeRevealIcon::ShowRevealed()
{
    SetLook(true);
}

void PrizeRevealIcon::ShowStars(bool show, int32_t count, bool lift)
{
    TE::Transform* stars = get_transform()->Find(rt::StringNew(kStarsName));
    if (TE::Object::op_Implicit(stars))
    {
        stars->get_gameObject()->SetActive(show);
        // With count 3, stars 1 to 3 are on and 4 and 5 off; 0 or less turns all off, and more
        // than 5 acts like 5. Hiding the row leaves the single stars as they were.
        for (int32_t k = 1; show && k <= 5; ++k)
        {
            TE::Transform* star = stars->Find(rt::StringNew((kStarPrefix + std::to_string(k)).c_str()));
            if (TE::Object::op_Implicit(star))
                star->get_gameObject()->SetActive(k <= count);
        }
    }
    // Lifting needs both the row and its parent to exist. A row directly under the icon becomes
    // its sibling and no longer scales with the pop.
    if (lift)
    {
        TE::Transform* row = TE::Deref(stars);
        row->set_parent(TE::Deref(row->get_parent())->get_parent());
    }
}

void PrizeRevealIcon::Update()
{
    const float dt = TE::Time::get_deltaTime();
    TE::Transform* t = get_transform();
    if (m_popping)
    {
        // Whole frames are added, so the growth can pass 0.2: at 0.0625 s a frame, four frames
        // take the scale from 1 to 1.25, the fifth swaps the looks, and four more bring it back to
        // 1.
        if (m_timer > 0.0f)
        {
            t->set_localScale(t->get_localScale() + TE::Vector3{dt, dt, dt});
            m_timer -= dt;
            return;
        }
        m_popping = false;
        m_shrinking = true;
        m_timer = kPhaseSeconds;
        SetLook(true);
        return;
    }
    if (m_shrinking)
    {
        if (m_timer > 0.0f)
        {
            const TE::Vector3 scale = t->get_localScale();
            // A step that would end below 1 is skipped, not shortened: at 1.03 with a step of 0.05
            // the scale stays 1.03. Only x is tested, as all axes change by the same amount.
            if (scale.x - dt >= 1.0f)
                t->set_localScale(scale - TE::Vector3{dt, dt, dt});
            m_timer -= dt;
            return;
        }
        m_shrinking = false;
        m_timer = 0.0f;
    }
}

std::string PrizeRevealIcon::FormatRemaining(float seconds)
{
    // The time span's ticks: NaN is no time, and the span saturates at its largest and smallest values
    // (an unchecked conversion of a huge float would overflow).
    int64_t ticks = 0;
    if (!std::isnan(seconds))
    {
        const double wanted = static_cast<double>(seconds) * static_cast<double>(kTicksPerSecond);
        // The largest int64 rounds up to 2^63 as a double, which no longer fits, hence the
        // inclusive comparison.
        constexpr double kMax = static_cast<double>(std::numeric_limits<int64_t>::max());
        if (wanted >= kMax)
            ticks = std::numeric_limits<int64_t>::max();
        else if (wanted <= -kMax)
            ticks = std::numeric_limits<int64_t>::min();
        else
            ticks = static_cast<int64_t>(wanted);
    }
    // 3725 seconds is 1 h 2 min 5 s and gives "2:05".
    const int64_t minutes = (ticks / (60 * kTicksPerSecond)) % 60;
    const int64_t secs = (ticks / kTicksPerSecond) % 60;
    char text[32];
    // The minutes carry the sign, so it is taken off the seconds: -65 gives "-1:05".
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(minutes),
                  static_cast<long long>(secs < 0 ? -secs : secs));
    return text;
}

// The icon keeps no list of its copies; they live on as its children. Without a renderer or a
// resource indexer the copy keeps the prefab's material.
TE::GameObject* PrizeRevealIcon::PlaceEntry(PrizeEntry* entry)
{
    TE::Deref(entry);
    auto* copy = rt::As<TE::GameObject>(TE::Object::Instantiate(entry->m_prefab));
    TE::Transform* t = TE::Deref(copy)->get_transform();
    t->set_parent(get_transform());
    t->set_localPosition(TE::Vector3{entry->m_x, entry->m_y, entry->m_z});
    if (auto* renderer = copy->GetComponent<TE::Renderer>(); TE::Object::op_Implicit(renderer))
        if (ResourceIndexer* indexer = ResourceIndexer::get_Instance(); TE::Object::op_Implicit(indexer))
            renderer->set_sharedMaterial(
                indexer->GetMaterialVariant(renderer->get_sharedMaterial(), kPrizeLook));
    t->set_localScale(TE::Vector3{entry->m_scale, entry->m_scale, 1.0f});
    return copy;
}

// A set without a list places nothing. The time comes last so that text meshes inside the new
// copies receive it as well.
void PrizeRevealIcon::ShowPrizeSet(PrizeSet* set)
{
    rt::List<PrizeEntry*>* entries = TE::Deref(set)->m_entries;
    for (int32_t i = 0; entries != nullptr && i < entries->get_Count(); ++i)
        PlaceEntry(entries->get_Item(i));
    if (auto* timed = rt::As<TimedPrizeSet>(set); timed != nullptr)
        ShowRemainingTime(timed->GetRemainingSeconds());
}

void PrizeRevealIcon::ShowPrize(SinglePrizeHolder* holder)
{
    PlaceEntry(TE::Deref(holder)->m_entry);
}

// Writes the text once; Update does not count it down, so a running clock needs repeated calls.
void PrizeRevealIcon::ShowRemainingTime(float seconds)
{
    rt::String* text = rt::StringNew(FormatRemaining(seconds).c_str());
    rt::Array<TE::TextMesh*>* meshes = get_gameObject()->GetComponentsInChildren<TE::TextMesh>();
    for (int32_t i = 0; meshes != nullptr && i < meshes->Length(); ++i)
        if (TE::Object::op_Implicit((*meshes)[i]))
            (*meshes)[i]->set_text(text);
}

void PrizeRevealIcon::RegisterClass(rt::Image* image)
{
    using P = PrizeRevealIcon;
    constexpr uint32_t H = rt::FieldAttr::Private;
    rt::ClassBuilder<P, TE::MonoBehaviour>(image, game::kGameNamespace, "PrizeRevealIcon",
                                           rt::TypeAttr::Public)
        .TORVO_RT_FIELD(P, m_revealed, H)
        .TORVO_RT_FIELD(P, m_shrinking, H)
        .TORVO_RT_FIELD(P, m_popping, H)
        .TORVO_RT_FIELD(P, m_timer, H)
        .constructor<&P::Ctor>()
        .TORVO_RT_METHOD(P, Start)
        .TORVO_RT_METHOD(P, Pop)
        .TORVO_RT_METHOD(P, ShowRevealed)
        .TORVO_RT_METHOD(P, ShowStars)
        .TORVO_RT_METHOD(P, Update)
        .TORVO_RT_METHOD(P, ShowRemainingTime)
        .TORVO_RT_METHOD(P, ShowPrizeSet)
        .TORVO_RT_METHOD(P, ShowPrize)
        .TORVO_RT_METHOD(P, PlaceEntry);
}
