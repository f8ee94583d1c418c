// Three small pieces of the screens around the levels: the label of the player's total stars; the screen
// that moves on to the fixed next scene with the first tap made more than a second after it appeared (a
// touch already down in that first second is ignored to its end); a plain record of four ints.
#pragma once

#include <cstdint>

#include "engine/scripting/api/core/Behaviour.h"
#include "platform/runtime/Runtime.h"

namespace TorvoEngine
{
struct TextMesh;
}

struct TotalStarsLabel : TorvoEngine::MonoBehaviour
{
    TorvoEngine::TextMesh* m_textMesh;

    void Ctor() { MonoBehaviour::Ctor(); }
    // Without a text mesh set, the first one among its children; then the text.
    void Start();
    // The total stars of the progress store (0 while it is not ready) in the counters' format.
    void Refresh();

    static void RegisterClass(rt::Image* image);
};

struct TapToContinue : TorvoEngine::MonoBehaviour
{
    static constexpr float kIgnoredSeconds = 1.0f;

    bool m_tapped;
    bool m_continued;
    float m_age;
    // A touch that was down within the ignored first second: its release is not a tap.
    bool m_ignoringTouch;

    void Ctor() { MonoBehaviour::Ctor(); }
    void Update();
    // Once only: the game session loads the fixed next scene.
    void Continue();
    // The game data's first theme sound (its audio source's clip) through the audio manager.
    void PlaySound();

    static void RegisterClass(rt::Image* image);
};

struct IntQuad : rt::Object
{
    int32_t m_a;
    int32_t m_b;
    int32_t m_c;
    int32_t m_d;

    void Ctor(int32_t a, int32_t b, int32_t c, int32_t d)
    {
        m_a = a;
        m_b = b;
        m_c = c;
        m_d = d;
    }

    static void RegisterClass(rt::Image* image);
};
