/*
 * Places nine frame pieces and two side decorations around a box, all from one half width and one
 * half height. Start and UpdateLayout both run the same Layout pass, which reads the current
 * fields afresh. Positions use a clamped size while the extra edge stretch uses the raw one, and
 * null or short arrays simply leave their pieces untouched.
 */
#include "game/liveops/StretchFrame.h"

#include "engine/scripting/api/math/Mathf.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

void StretchFrame::Ctor()
{
    MonoBehaviour::Ctor();
    m_width = 2.0f;
    m_height = 2.0f;
    m_autoLayout = true;
}

// The clamp comes before 1 is taken off, so the result stays between 2 and 99: the default width
// of 2 counts as 3 and gives 2, hence a half width of 1.
float StretchFrame::InnerWidth()
{
    return TE::Mathf::Clamp(m_width, 3.0f, 100.0f) - 1.0f;
}

float StretchFrame::InnerHeight()
{
    return TE::Mathf::Clamp(m_height, 3.0f, 100.0f) - 1.0f;
}

void StretchFrame::Layout()
{
    if (!m_autoLayout || m_pieces == nullptr || m_offsets == nullptr)
        return;
    const float hw = HalfInnerWidth();
    const float hh = HalfInnerHeight();
    // The edges stretch further on large boxes (from the unclamped size).
    const float ex = m_width < 10.0f ? 0.0f : (m_width - 10.0f) * 0.15f;
    const float ey = m_height < 10.0f ? 0.0f : (m_height - 10.0f) * 0.15f;
    struct Place
    {
        float x, y;
        bool scaled;
        TE::Vector3 scale;
    };
    // The left and right edges carry the height in x because they stretch along their own x axis.
    // With a width of 20, hw is 9.5 and ex is 1.5, so the top and bottom edges scale to 11 and the
    // centre to 11.2.
    const Place places[9] = {
        {-hw, hh, false, {}},
        {0, hh, true, {hw + ex, 1, 0}},
        {hw, hh, false, {}},
        {hw, 0, true, {hh + ey, 1, 0}},
        {hw, -hh, false, {}},
        {0, -hh, true, {hw + ex, 1, 0}},
        {-hw, -hh, false, {}},
        {-hw, 0, true, {hh + ey, 1, 0}},
        {0, 0, true, {hw + ex + 0.2f, hh + ey + 0.2f, 0}},
    };
    for (int32_t i = 0; i < 9; ++i)
    {
        if (i >= m_pieces->Length())
            break;
        TE::Transform* piece = m_pieces->Data()[i];
        if (TE::Object::RtIsNull(piece))
            continue;
        // A piece without an offset keeps its position but can still be scaled below.
        if (i < m_offsets->Length())
        {
            const TE::Vector3 offset = m_offsets->Data()[i];
            piece->set_localPosition(TE::Vector3{places[i].x + offset.x, places[i].y + offset.y, offset.z});
        }
        if (places[i].scaled)
            piece->set_localScale(places[i].scale);
    }
    if (m_sides == nullptr)
        return;
    const float sideX = hw + 8.2f;
    if (m_sides->Length() > 0 && !TE::Object::RtIsNull(m_sides->Data()[0]))
        m_sides->Data()[0]->set_localPosition(TE::Vector3{sideX, 0, -5});
    if (m_sides->Length() > 1 && !TE::Object::RtIsNull(m_sides->Data()[1]))
        m_sides->Data()[1]->set_localPosition(TE::Vector3{-sideX, 0, -5});
}

void StretchFrame::RegisterClass(rt::Image* image)
{
    using F = StretchFrame;
    constexpr uint32_t P = rt::FieldAttr::Public;
    rt::ClassBuilder<F, TE::MonoBehaviour>(image, game::kGameNamespace, "StretchFrame", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(F, m_pieces, P)
        .TORVO_RT_FIELD(F, m_offsets, P)
        .TORVO_RT_FIELD(F, m_sides, P)
        .TORVO_RT_FIELD(F, m_width, P)
        .TORVO_RT_FIELD(F, m_height, P)
        .TORVO_RT_FIELD(F, m_autoLayout, P)
        .constructor<&F::Ctor>()
        .TORVO_RT_METHOD(F, Start)
        .TORVO_RT_METHOD(F, UpdateLayout)
        .TORVO_RT_METHOD(F, Layout);
}
