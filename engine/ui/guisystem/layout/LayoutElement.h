// guisystem.LayoutElement: sizes a designer sets on a rect to override the ones its other components
// give (priority 1 beats their 0; a negative size, the default, leaves them in force), and the flag
// that takes the rect out of its parent group.
#pragma once

#include "engine/ui/guisystem/events/UIComponent.h"
#include "engine/ui/guisystem/layout/LayoutInterfaces.h"

namespace guisystem
{
struct LayoutElement : UIComponent
{
    static constexpr const char* kComponentMenu = "Layout/Layout Element";
    static constexpr int32_t kComponentMenuOrder = 140;

    bool m_IgnoreLayout;
    float m_MinWidth;
    float m_MinHeight;
    float m_PreferredWidth;
    float m_PreferredHeight;
    float m_FlexibleWidth;
    float m_FlexibleHeight;

    void Ctor();

    bool get_ignoreLayout() { return m_IgnoreLayout; }
    void set_ignoreLayout(bool value);
    float get_minWidth() { return m_MinWidth; }
    void set_minWidth(float value) { Assign(m_MinWidth, value); }
    float get_minHeight() { return m_MinHeight; }
    void set_minHeight(float value) { Assign(m_MinHeight, value); }
    float get_preferredWidth() { return m_PreferredWidth; }
    void set_preferredWidth(float value) { Assign(m_PreferredWidth, value); }
    float get_preferredHeight() { return m_PreferredHeight; }
    void set_preferredHeight(float value) { Assign(m_PreferredHeight, value); }
    float get_flexibleWidth() { return m_FlexibleWidth; }
    void set_flexibleWidth(float value) { Assign(m_FlexibleWidth, value); }
    float get_flexibleHeight() { return m_FlexibleHeight; }
    void set_flexibleHeight(float value) { Assign(m_FlexibleHeight, value); }

    // The stored values are the sizes; nothing is computed.
    void ComputeSizes() {}
    int32_t get_LayoutPriority() { return 1; }

    void MarkDirty();
    void Assign(float& field, float value);
};

void RegisterLayoutElementClasses(rt::Image* image);
} // namespace guisystem
