/*
 * Sorts a list of part buttons and spreads the enabled ones along the bar's right vector. Start
 * measures the first button, and that size stands for the whole row. Both Update, on a changed
 * screen size, and SortButtons end in Layout, which counts the enabled buttons, gets the geometry
 * from ComputeLayout and the points from ComputePositions, and moves the buttons. A button that is
 * switched on or off does not cause a layout by itself, so callers set the enabled state first and
 * sort afterwards.
 */
#include "game/ui/level/PartButtonBar.h"

#include <vector>

#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Screen.h"
#include "game/core/GameConstants.h"
#include "game/sprites/ScreenRelativeSprite.h"
#include "game/ui/level/PartButton.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;
using TE::Vector3;

// A default of 2 places a missing button between orders 1 and 3; two missing buttons compare as
// equal.
int32_t ButtonOrderComparer::Compare(PartButton* a, PartButton* b)
{
    const float x = TE::Object::op_Implicit(a) ? a->get_Order() : m_defaultOrder;
    const float y = TE::Object::op_Implicit(b) ? b->get_Order() : m_defaultOrder;
    return x < y ? -1 : (x > y ? 1 : 0);
}

void PartButtonBar::Ctor()
{
    MonoBehaviour::Ctor();
    m_spacing = 1.0f;
    m_buttons = rt::NewObject<rt::List<PartButton*>>();
}

void PartButtonBar::Start()
{
    rt::Frame frame;
    if (m_buttons == nullptr || m_buttons->get_Count() == 0)
        return;
    PartButton* first = m_buttons->get_Item(0);
    ScreenRelativeSprite* sprite =
        TE::Object::op_Implicit(first) ? first->GetComponent<ScreenRelativeSprite>() : nullptr;
    // Without a live sprite on the first button, the stored width and height are left unchanged.
    if (!TE::Object::op_Implicit(sprite))
        return;
    const TE::Vector2 size = sprite->GetWorldSize();
    m_buttonWidth = size.x;
    m_buttonHeight = size.y;
}

void PartButtonBar::Update()
{
    const float width = static_cast<float>(TE::Screen::get_width());
    const float height = static_cast<float>(TE::Screen::get_height());
    // SortButtons lays out without recording the size, so a sort before the first Update does not
    // suppress that Update's own comparison.
    if (width == m_lastScreenWidth && height == m_lastScreenHeight)
        return;
    rt::Frame frame;
    Layout(width, height);
    m_lastScreenWidth = width;
    m_lastScreenHeight = height;
}

// Reorders the list in place, so whoever holds the list from get_Buttons sees the new order. The
// strict > 0 test is what keeps equal orders stable.
void PartButtonBar::SortButtons(ButtonOrderComparer* comparer)
{
    rt::Frame frame;
    // Insertion sort: the bar holds a handful of buttons, and equal orders keep their list order.
    for (int32_t i = 1; i < m_buttons->get_Count(); ++i)
    {
        PartButton* moving = m_buttons->get_Item(i);
        int32_t j = i - 1;
        while (j >= 0 && comparer->Compare(m_buttons->get_Item(j), moving) > 0)
        {
            m_buttons->set_Item(j + 1, m_buttons->get_Item(j));
            --j;
        }
        m_buttons->set_Item(j + 1, moving);
    }
    Layout(static_cast<float>(TE::Screen::get_width()), static_cast<float>(TE::Screen::get_height()));
}

PartBarLayout PartButtonBar::ComputeLayout(int32_t count, float buttonWidth, float spacing, float screenWidth,
                                           float screenHeight)
{
    // The half width follows the aspect ratio: 1920 x 1080 gives 17.78. The room below is half a
    // step less, which keeps the outermost centres away from the screen edge.
    const float halfWidth = 10.0f * screenWidth / screenHeight;
    const float gaps = static_cast<float>(count > 0 ? count - 1 : 0);
    float step = buttonWidth + spacing;
    float room = halfWidth - step / 2.0f;
    float offset = -gaps * step / 2.0f;
    // With width 2 and spacing 1 at 1920 x 1080, 13 buttons start at -18, beyond the room of
    // 16.28. The step drops from 3 to 2.25, the start becomes -13.5 and fits, so the scale stays
    // 1.
    if (offset < -room)
    {
        step = buttonWidth + spacing / 4.0f;
        room = halfWidth - step / 2.0f;
        offset = -gaps * step / 2.0f;
    }
    float scale = 1.0f;
    // With 20 buttons of that size even the smaller step starts at -21.375 against a room of
    // 16.65. The scale becomes 0.779 and the first offset -16.65, exactly at the limit.
    if (offset < -room)
        scale = room / (gaps * step / 2.0f);
    return PartBarLayout{step, scale, offset * scale};
}

// The points are world positions, which the bar's scale does not alter, so the squeeze has to be
// multiplied into the step here. The caller provides space for `count` entries.
void PartButtonBar::ComputePositions(const PartBarLayout& layout, int32_t count, Vector3 centre, Vector3 right,
                                     Vector3* positions)
{
    float offset = layout.firstOffset;
    for (int32_t i = 0; i < count; ++i)
    {
        positions[i] = centre + right * offset;
        offset += layout.step * layout.scale;
    }
}

void PartButtonBar::Layout(float screenWidth, float screenHeight)
{
    rt::Frame frame;
    int32_t count = 0;
    for (int32_t i = 0; i < m_buttons->get_Count(); ++i)
    {
        PartButton* button = m_buttons->get_Item(i);
        if (TE::Object::op_Implicit(button) && button->get_PartsEnabled())
            ++count;
    }
    const PartBarLayout layout = ComputeLayout(count, m_buttonWidth, m_spacing, screenWidth, screenHeight);
    TE::Transform* bar = get_transform();
    // Scaled before the buttons are placed: a later change of scale would shift those that are
    // children of the bar.
    bar->set_localScale(Vector3{layout.scale, 1.0f, 1.0f});
    std::vector<Vector3> positions(static_cast<size_t>(count));
    ComputePositions(layout, count, bar->get_position(), bar->get_right(), positions.data());
    size_t next = 0;
    for (int32_t i = 0; i < m_buttons->get_Count() && next < positions.size(); ++i)
    {
        PartButton* button = m_buttons->get_Item(i);
        // Has to be the same test as in the counting loop above, or points and buttons would no
        // longer pair up. Disabled buttons keep their old position.
        if (!TE::Object::op_Implicit(button) || !button->get_PartsEnabled())
            continue;
        button->get_transform()->set_position(positions[next++]);
    }
}

void PartButtonBar::RegisterClass(rt::Image* image)
{
    using B = PartButtonBar;
    constexpr uint32_t Stored = rt::FieldAttr::Public;
    constexpr uint32_t P = rt::FieldAttr::Private;
    rt::ClassBuilder<ButtonOrderComparer>(image, game::kGameNamespace, "ButtonOrderComparer", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(ButtonOrderComparer, m_defaultOrder, P)
        .constructor<&ButtonOrderComparer::Ctor>()
        .TORVO_RT_METHOD(ButtonOrderComparer, Compare);
    rt::ClassBuilder<B, TE::MonoBehaviour>(image, game::kGameNamespace, "PartButtonBar",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(B, m_spacing, Stored)
        .TORVO_RT_FIELD(B, m_buttons, Stored)
        .TORVO_RT_FIELD(B, m_buttonWidth, P)
        .TORVO_RT_FIELD(B, m_buttonHeight, P)
        .TORVO_RT_FIELD(B, m_lastScreenWidth, P)
        .TORVO_RT_FIELD(B, m_lastScreenHeight, P)
        .constructor<&B::Ctor>()
        .TORVO_RT_METHOD(B, Start)
        .TORVO_RT_METHOD(B, Update)
        .TORVO_RT_METHOD(B, get_Buttons)
        .TORVO_RT_METHOD(B, SortButtons);
}
