// Loads a screen's heavy content only while the screen exists: at start the content of the level's mode
// (the alternative content in cake-race levels, else the normal one) is made under the loader, and when
// the loader goes it is destroyed; unused assets are released both times.
#pragma once

#include "game/core/GameBehaviour.h"

struct ModeContentLoader : GameBehaviour
{
    TorvoEngine::GameObject* m_normalContent;
    TorvoEngine::GameObject* m_alternativeContent;
    TorvoEngine::GameObject* m_content;

    // The local progress flag stored when a level's one-shot content has been shown.
    static constexpr const char* kSeenKey = "mode_content_seen";
    static constexpr int32_t kLocalStore = 1;

    void Start();
    void OnDestroy();

    static void RegisterClass(rt::Image* image);
};
