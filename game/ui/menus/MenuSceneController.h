// The menu scene's controller as far as the dialogs over the menu use it: the hand-over to a target
// object (activated, the character moved in front of it, the character's intro replayed) and the intro
// replay on its own (a flag records that the intro is being shown).
#pragma once

#include "game/core/GameBehaviour.h"
#include "platform/runtime/ClassBuilder.h"

struct SkeletonAnimation;

struct MenuSceneController : GameBehaviour
{
    TorvoEngine::GameObject* m_target;
    SkeletonAnimation* m_character;
    rt::String* m_introAnimation;
    bool m_introShowing;
    int32_t m_handOvers;

    // How far in front of the target (towards the camera) the character stands.
    static constexpr float kCharacterDepth = -1.0f;

    void Ctor();
    // The one controller of the scene (null without one).
    static MenuSceneController* Find();
    void HandOver();
    void ReplayIntro();

    static void RegisterClass(rt::Image* image);
};
