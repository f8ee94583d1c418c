// A screen box that opens and closes with two legacy animations played together (its own and its
// partner's), hiding a list of objects while it is open. The first opening in a level, unless the
// player has seen the hint before, raises the level's box-hint flag, sends UICommandEvent 26 and, on the
// next frame, collapses its children and reports itself closed again.
// TextListBehaviour is the base: a script component with a list of texts and a text dictionary.
#pragma once

#include "engine/scripting/api/animation/Animation.h"
#include "game/core/GameBehaviour.h"
#include "platform/runtime/List.h"
#include "platform/runtime/lib/Collections.h"

struct TextListBehaviour : GameBehaviour
{
    rt::List<rt::String*>* m_texts;
    rt::Dictionary<rt::String*, rt::String*>* m_textsByKey;

    void Ctor();
    static void RegisterClass(rt::Image* image);
};

struct ToggleBox : TextListBehaviour
{
    static constexpr const char* kBoxState = "BoxOpen";
    static constexpr const char* kPartnerState = "PartnerOpen";
    static constexpr const char* kPartnerChild = "Pivot";
    static constexpr const char* kHintSeenKey = "ToggleBoxHintSeen";
    static constexpr int32_t kHintCode = 26;

    rt::List<TorvoEngine::GameObject*>* m_hiddenWhileOpen;
    TorvoEngine::GameObject* m_partner;
    bool m_isOpen;
    bool m_wasPlaying;
    bool m_hintSeen;
    bool m_collapsePending;

    void Ctor();
    bool get_IsOpen() { return m_isOpen; }
    void Start();
    void Toggle();
    void ShowHidden();
    void Update();
    void SetAnimationDirection(TorvoEngine::AnimationState* box, TorvoEngine::AnimationState* partner);
    static void SetRenderersAndColliders(TorvoEngine::GameObject* object, bool enabled);
    void CollapseChildren();

    static void RegisterClass(rt::Image* image);

private:
    TorvoEngine::Animation* BoxAnimation();
    TorvoEngine::Animation* PartnerAnimation();
    void SetHiddenActive(bool active);
};

void RegisterToggleBoxClasses(rt::Image* image);
