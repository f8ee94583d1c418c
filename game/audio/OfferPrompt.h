// The prompt that offers a reward: set up with its text, then shown (its object activated).
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "platform/runtime/ClassBuilder.h"

struct OfferPrompt : TorvoEngine::MonoBehaviour
{
    rt::String* m_text;

    void Ctor();
    void Setup(rt::String* text) { m_text = text; }
    // Shows the prompt through the script class's virtual slot (a subclass may show it differently).
    void Show() { rt::Virtual<&OfferPrompt::ShowBody>(this); }
    void ShowBody();

    static void RegisterClass(rt::Image* image);
};
