// A pop-up text that fades out over 1.2 seconds of game time while it rises, then hides and returns
// to where it started.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"

namespace TorvoEngine
{
struct TextMesh;
}

struct FadingPopText : TorvoEngine::MonoBehaviour
{
    static constexpr float kShowSeconds = 1.2f;
    static constexpr float kRiseSpeed = 0.5f; // units per second

    bool m_active;
    TorvoEngine::TextMesh* m_text;
    float m_timeLeft;
    TorvoEngine::Vector3 m_startPosition;
    bool m_rise;

    void Ctor();
    // Without a text mesh the object hides itself; otherwise it shows at full alpha.
    void Start();
    void Update();

    static void RegisterClass(rt::Image* image);
};
