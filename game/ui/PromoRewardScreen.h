// The screen of game state 18: it gives the player one free item, drawn among the offers the level
// allows, shows the promo picture the ad placements hold and reports the native promo placement's
// impression, click and hiding to the ads service. Without an allowed offer or a picture it asks to
// close (UI command 29) at once; Escape does the same.
#pragma once

#include "game/core/GameBehaviour.h"
#include "game/core/GameConstants.h"

namespace TorvoEngine
{
struct Texture2D;
}

struct PromoRewardScreen : GameBehaviour
{
    static constexpr int32_t kCloseCommand = 29;
    static constexpr int32_t kEscapeKey = game::kEscapeKey;
    static constexpr const char* kPictureChild = "Picture";

    TorvoEngine::GameObject* m_picture;
    TorvoEngine::Texture2D* m_promoTexture;
    // The screen's own generator (xorshift), seeded from the clock when the screen wakes.
    int32_t m_random;
    TorvoEngine::GameObject* m_offerB;
    TorvoEngine::GameObject* m_offerD;
    TorvoEngine::GameObject* m_offerC;

    void Ctor();
    void Awake();
    void OnEnable();
    void OnDisable();
    void OnDestroy();
    static void SendClose();
    void OnKey(int32_t key);
    static void OnPromoClicked();
    void SetPromoTexture(TorvoEngine::Texture2D* texture);
    // Draws 0 to 2 until the drawn offer is allowed; gives it (its display shown, its stock one more).
    // Answers the drawn offer (0 B, 1 D, 2 C), -1 when the level allows none.
    int32_t GiveRandomOffer();
    int32_t NextDraw(int32_t count);
    // Fits the picture to the screen each frame.
    void Update();
    // The picture's scale for a camera aspect, a screen of width x height pixels and a picture of
    // pictureWidth x pictureHeight pixels: the larger of the two fits, for a 768-pixel-high reference.
    static float PictureScale(float aspect, float width, float height, float pictureWidth,
                              float pictureHeight);
    static void RegisterClass(rt::Image* image);
};
