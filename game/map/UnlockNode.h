// A node of a selection map with two looks: the group of child objects shown before its unlock and the
// group shown after it. The unlock sequences switch between the groups and start the reveal of a newly
// unlocked vehicle part inside the after group; the node then runs the reveal's timed steps itself: the
// three decoration copies and the part's picture appear at once, after 2.8 s the reveal sound and
// animation play and the cover piece hides, after 3.8 s the particle burst plays. A node deactivated
// during the reveal animation takes it up again where it stood.
#pragma once

#include <cstdint>

#include "game/core/GameBehaviour.h"

namespace TorvoEngine
{
struct Animation;
struct AnimationState;
struct GameObject;
struct Material;
struct Renderer;
} // namespace TorvoEngine
struct GameData;

struct UnlockNode : GameBehaviour
{
    // The two groups, direct children of the node.
    static constexpr const char* kBeforeGroupName = "Locked";
    static constexpr const char* kAfterGroupName = "Unlocked";
    // Under the after group: the holder of the reveal, and under it its three named pieces.
    static constexpr const char* kRevealHolderName = "Reveal";
    static constexpr const char* kRevealRootName = "Stage";
    static constexpr const char* kHiddenPieceName = "Cover";
    static constexpr const char* kBurstName = "Burst";
    // Reveal objects whose material is named with this take the second of the resource indexer's
    // alternate materials, all others the first.
    static constexpr const char* kAlternateMaterialPrefix = "Reveal";
    static constexpr float kStepOneSeconds = 2.8f;
    static constexpr float kStepTwoSeconds = 3.8f;
    static constexpr int32_t kDecorationCopies = 3;
    static constexpr float kDecorationScale = 3.0f;
    static constexpr float kDecorationDepth = 0.1f;
    static constexpr float kPictureScale = 2.75f;

    GameData* m_gameData;
    TorvoEngine::GameObject* m_decorationPrefab;
    TorvoEngine::GameObject* m_beforeGroup;
    TorvoEngine::GameObject* m_afterGroup;
    TorvoEngine::GameObject* m_revealRoot;
    TorvoEngine::GameObject* m_hiddenPiece;
    TorvoEngine::GameObject* m_burst;
    bool m_stepOneRunning;
    float m_stepOneTime;
    bool m_stepTwoRunning;
    float m_stepTwoTime;
    TorvoEngine::Animation* m_playingAnimation;
    float m_animationTime;

    void Ctor() { GameBehaviour::Ctor(); }
    void Awake();
    // The renderer and collider of the object (each where present) and of every object below it,
    // inactive ones included, switched on or off.
    static void SetGroupEnabled(TorvoEngine::GameObject* group, bool enabled);
    bool HasBeforeGroup();
    void ShowBefore();
    void ShowAfter();
    void HideAll();
    void RevealPart(int32_t partType);
    void Update();
    void OnEnable();
    // The material a reveal object's renderer is given (see kAlternateMaterialPrefix).
    static TorvoEngine::Material* RevealMaterial(TorvoEngine::Renderer* renderer);

private:
    // The game data the part prefabs and the reveal sound come from: the node's own, else the game's.
    GameData* Data();
    // The state of the playing animation's default clip, or null.
    TorvoEngine::AnimationState* PlayingState();

public:
    static void RegisterClass(rt::Image* image);
};
