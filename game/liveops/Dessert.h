// A dessert of the level, as far as the level keeps it between visits: its name and the spot it was
// put on.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"

struct Dessert : TorvoEngine::MonoBehaviour
{
    rt::String* m_dessertName;
    TorvoEngine::Transform* m_spot;
    // The model shown for this kind in the dessert screen's inventory.
    TorvoEngine::GameObject* m_icon;

    rt::String* get_DessertName() { return m_dessertName; }
    TorvoEngine::Transform* get_Spot() { return m_spot; }
    void set_Spot(TorvoEngine::Transform* spot) { m_spot = spot; }
    static void RegisterClass(rt::Image* image);
};
