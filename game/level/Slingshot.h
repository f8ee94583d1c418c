// The slingshot a bird launches from: two bands and a pouch, found by its tag, free until a bird
// occupies it. Moving the pouch moves the far ends of both bands with it and turns the pouch along
// the pull.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"

namespace TorvoEngine
{
struct LineRenderer;
}

struct Slingshot : TorvoEngine::MonoBehaviour
{
    TorvoEngine::LineRenderer* m_frontBand;
    TorvoEngine::LineRenderer* m_backBand;
    TorvoEngine::Transform* m_pouch;
    TorvoEngine::GameObject* m_occupySound;
    bool m_occupied;

    // The depth of the front and the back band's moving end.
    static constexpr float kFrontBandZ = -0.012f;
    static constexpr float kBackBandZ = -0.38f;

    bool get_IsFree() { return !m_occupied; }
    // Marks it occupied and plays the occupy sound at the slingshot.
    void Occupy();
    void Release() { m_occupied = false; }
    // Moves both bands' moving ends and the pouch to the position relative to the slingshot's base
    // point, and turns the pouch about z along the pull.
    void SetPouchPosition(TorvoEngine::Vector3 relative);

    static void RegisterClass(rt::Image* image);
};
