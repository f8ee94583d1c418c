/*
 * Drives a part button bar from its per-frame update: it enables buttons by index, has the bar
 * place itself for the current screen, then reads the placed transforms back for a printed line.
 * The layout has to run before that reading, or the line would give the previous size's positions
 * and scale. The printing depends on the remembered screen size, while the enabling and the layout
 * run whenever the bar and its button list exist.
 */
#include "tools/player/PartBarPilot.h"

#include <cstdio>
#include <string>

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Screen.h"
#include "game/ui/level/PartButton.h"
#include "game/ui/level/PartButtonBar.h"
#include "platform/runtime/ClassBuilder.h"

namespace part_bar_pilot
{
namespace TE = TorvoEngine;

struct PartBarPilot : TE::MonoBehaviour
{
    int32_t count;
    PartButtonBar* bar;
    // Size at the last printed line. Registered below as private and not serialized, so it is
    // run-time state and not part of the authored data.
    int32_t m_lastWidth;
    int32_t m_lastHeight;

    void Ctor() { MonoBehaviour::Ctor(); }

    void Update()
    {
        // The order of the two tests matters: the button list is asked for only once the bar
        // itself has passed.
        if (!TE::Object::op_Implicit(bar) || bar->get_Buttons() == nullptr)
            return;
        rt::List<PartButton*>* buttons = bar->get_Buttons();
        // An empty slot is skipped but still uses up its index: with count 3 and slot 1 empty,
        // slots 0 and 2 are enabled and slot 3 onwards disabled.
        for (int32_t i = 0; i < buttons->get_Count(); ++i)
            if (PartButton* button = buttons->get_Item(i); TE::Object::op_Implicit(button))
                button->SetPartsEnabled(i < count);
        const int32_t width = TE::Screen::get_width(), height = TE::Screen::get_height();
        bar->Layout(static_cast<float>(width), static_cast<float>(height));
        // A change in either dimension is enough for a new line, so turning 1024 x 768 into 768 x
        // 1024 prints again.
        if (width == m_lastWidth && height == m_lastHeight)
            return;
        m_lastWidth = width;
        m_lastHeight = height;
        std::string places;
        for (int32_t i = 0; i < buttons->get_Count() && i < count; ++i)
        {
            char text[32];
            std::snprintf(text, sizeof text, "%s%.3f", i > 0 ? " " : "",
                          static_cast<double>(buttons->get_Item(i)->get_transform()->get_position().x));
            places += text;
        }
        std::printf("PartBarPilot: %d x %d, %d buttons, bar scale %.4f, at x %s\n", width, height, count,
                    static_cast<double>(bar->get_transform()->get_localScale().x), places.c_str());
    }
};
} // namespace part_bar_pilot

void RegisterPartBarPilot(rt::Image* image)
{
    using part_bar_pilot::PartBarPilot;
    namespace TE = TorvoEngine;
    constexpr uint32_t P = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<PartBarPilot, TE::MonoBehaviour>(image, "Demo", "PartBarPilot",
                                                      rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(PartBarPilot, count)
        .TORVO_RT_FIELD(PartBarPilot, bar)
        .TORVO_RT_FIELD(PartBarPilot, m_lastWidth, P)
        .TORVO_RT_FIELD(PartBarPilot, m_lastHeight, P)
        .constructor<&PartBarPilot::Ctor>()
        .TORVO_RT_METHOD(PartBarPilot, Update);
}
