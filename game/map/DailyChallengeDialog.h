// The daily challenges' modal dialog: open exactly while its object is active (the map carousel reads
// the flag to ignore drags meanwhile); opening sends UI code 62, closing 63.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "platform/runtime/Runtime.h"

struct DailyChallengeDialog : TorvoEngine::MonoBehaviour
{
    static inline bool s_isOpen = false;
    static constexpr int32_t kOpenedCode = 62;
    static constexpr int32_t kClosedCode = 63;

    void Ctor() { MonoBehaviour::Ctor(); }
    static bool get_IsOpen() { return s_isOpen; }
    // The six episodes' scene names by episode index.
    static constexpr const char* kEpisodeScenes[6] = {"Episode1", "Episode2", "Episode3",
                                                      "Episode4", "Episode5", "Episode6"};
    // The level selection's page of a level: 1 below level 15, 3 from level 30 on, else 2.
    static int32_t PageOfLevel(int32_t level) { return level < 15 ? 1 : (level >= 30 ? 3 : 2); }
    // The scene of an episode index from the live events' data; an index outside the table logs one
    // warning and gives null (the selection then does nothing).
    static rt::String* EpisodeSceneName(int32_t episode);
    void OnEnable();
    void OnDisable();

    static void RegisterClass(rt::Image* image);
};
