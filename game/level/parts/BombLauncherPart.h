// A vehicle part that fires one bomb along its own right axis when pressed, and fires again only once
// that bomb has exploded. It turns in eight orientations and shows, for its orientation, small
// attachment pieces toward the neighbours it connects to.
#pragma once

#include "game/vehicle/parts/BasePart.h"

namespace TorvoEngine
{
struct ParticleSystem;
}
struct Bomb;

struct BombLauncherPart : BasePart
{
    TorvoEngine::GameObject* m_bombPrefab;
    TorvoEngine::ParticleSystem* m_launchEffect;
    rt::Array<TorvoEngine::GameObject*>* m_pieces;
    bool m_fired;
    Bomb* m_currentBomb;

    // The attachment pieces' child names, in this order: straight left, right, up, down (also the
    // default piece), diagonal left, down, up, right.
    static constexpr int32_t kPieceCount = 8;
    static constexpr const char* kPieceNames[kPieceCount] = {"StraightLeft", "StraightRight", "StraightUp",
                                                             "StraightDown", "DiagonalLeft",  "DiagonalDown",
                                                             "DiagonalUp",   "DiagonalRight"};
    // The bomb starts this far in front of the part (along its local forward axis).
    static constexpr float kBombDepth = 0.1f;

    void Ctor() { BasePart::Ctor(); }

    // --- overrides of the part base ---
    // The base set-up, every piece found and hidden, eight orientations.
    void InitializeComponentBody();
    // Ready exactly while no bomb of this part is alive.
    bool CanBeActivatedBody();
    int32_t IsToggleBody() { return 0; }
    bool IsActiveBody() { return m_fired; }
    int32_t GetFacingDirectionBody() { return m_rotation % 8; }
    // The pieces toward the connected neighbours for the orientation.
    void OnConnectionChangedBody();
    // Which of the eight attachment pieces show for the rotation index, given whether the part connects
    // toward each grid direction (0 +x, 1 +y, 2 -x, 3 -y); bit i of the answer is piece i.
    static uint32_t PiecesShown(const bool (&connects)[4], int32_t rotation);
    // A press fires when the part has not fired and is ready.
    void OnPressBody();

    void Fire();
    void OnBombExploded() { m_fired = false; }
    // Whether the part connects to its neighbour in grid direction d (0 +x, 1 +y, 2 -x, 3 -y): both
    // accept the joint.
    bool ConnectsToward(int32_t direction);

    static void RegisterClass(rt::Image* image);
};
