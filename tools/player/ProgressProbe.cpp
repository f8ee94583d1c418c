/*
 * Subscribes to the game's profile-change event on wake-up, prints the profile id each event
 * carries and prints the total on quit. The subscription goes to a static handler, so the handler
 * and the quit message share one static count.
 */
#include "tools/player/ProgressProbe.h"

#include <cstdio>
#include <string>

#include "engine/scripting/api/core/Behaviour.h"
#include "game/core/EventManager.h"
#include "game/core/Events.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Runtime.h"

namespace
{
// Wakes before the scene's game progress (it is the scene root's component), so the profile event of the
// progress's wake-up reaches it.
struct ProgressProbe : TorvoEngine::MonoBehaviour
{
    // Static because the handler has no probe instance to count on.
    static inline int32_t s_events = 0;

    static void OnProfileChanged(PlayerProfileChangedEvent* event)
    {
        ++s_events;
        // A present id is quoted and a missing one printed bare, so an empty id shows as '' and
        // stays distinct from null.
        const std::string id =
            event->profileId != nullptr ? "'" + rt::StringToUtf8(event->profileId) + "'" : "null";
        std::printf("ProgressProbe: profile changed, profileId %s\n", id.c_str());
    }
    void Awake()
    {
        EventManager::AddListener<PlayerProfileChangedEvent>(
            rt::NewDelegate<EventManager::EventHandler<PlayerProfileChangedEvent>,
                            &ProgressProbe::OnProfileChanged>());
    }
    void OnApplicationQuit() { std::printf("ProgressProbe: %d profile events\n", s_events); }
};
} // namespace

void RegisterProgressProbe(rt::Image* image)
{
    rt::ClassBuilder<ProgressProbe, TorvoEngine::MonoBehaviour>(image, "Demo", "ProgressProbe",
                                                                rt::TypeAttr::Serializable)
        .TORVO_RT_METHOD(ProgressProbe, Awake)
        .TORVO_RT_METHOD(ProgressProbe, OnApplicationQuit);
}
