// The row of part buttons, centred on the bar's object: the enabled buttons sit one button width plus
// the spacing apart; a row wider than the screen first tries a quarter of the spacing, then squeezes
// the bar horizontally (and with it the spacing) until it fits. It lays out again whenever the screen
// size changes and whenever it is sorted.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/math/Vector3.h"
#include "platform/runtime/List.h"

struct PartButton;

// Compares two part buttons by their order, ascending; a button that is gone counts with the default.
struct ButtonOrderComparer : rt::Object
{
    float m_defaultOrder;

    void Ctor(float defaultOrder) { m_defaultOrder = defaultOrder; }
    int32_t Compare(PartButton* a, PartButton* b);
};

// The row's geometry for n enabled buttons: the step between centres (before the squeeze), the
// horizontal scale of the bar and the first button's offset from the centre (after the squeeze).
struct PartBarLayout
{
    float step;
    float scale;
    float firstOffset;
};

struct PartButtonBar : TorvoEngine::MonoBehaviour
{
    float m_spacing;
    rt::List<PartButton*>* m_buttons;
    float m_buttonWidth;
    float m_buttonHeight;
    float m_lastScreenWidth;
    float m_lastScreenHeight;

    void Ctor();
    void Start();
    void Update();
    rt::List<PartButton*>* get_Buttons() { return m_buttons; }
    void SortButtons(ButtonOrderComparer* comparer);
    // Places the enabled buttons for a screen of width x height pixels.
    void Layout(float screenWidth, float screenHeight);

    static PartBarLayout ComputeLayout(int32_t count, float buttonWidth, float spacing, float screenWidth,
                                       float screenHeight);
    // The world positions of `count` enabled buttons around the bar's centre along its right vector.
    static void ComputePositions(const PartBarLayout& layout, int32_t count, TorvoEngine::Vector3 centre,
                                 TorvoEngine::Vector3 right, TorvoEngine::Vector3* positions);

    static void RegisterClass(rt::Image* image);
};
