#include "game/map/DailyChallengeDialog.h"

#include <string>

#include "engine/scripting/api/core/Logging.h"
#include "game/core/EventManager.h"
#include "game/core/Events.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

void DailyChallengeDialog::OnEnable()
{
    EventManager::Send<ObjectCodeEvent>(ObjectCodeEvent{kOpenedCode, 0});
    s_isOpen = true;
}

void DailyChallengeDialog::OnDisable()
{
    EventManager::Send<ObjectCodeEvent>(ObjectCodeEvent{kClosedCode, 0});
    s_isOpen = false;
}

rt::String* DailyChallengeDialog::EpisodeSceneName(int32_t episode)
{
    if (episode < 0 || episode >= 6)
    {
        TE::Debug::LogWarning(rt::StringNew(
            ("Daily challenge: no episode scene for episode index " + std::to_string(episode)).c_str()));
        return nullptr;
    }
    return rt::StringNew(kEpisodeScenes[episode]);
}

void DailyChallengeDialog::RegisterClass(rt::Image* image)
{
    using D = DailyChallengeDialog;
    rt::ClassBuilder<D, TE::MonoBehaviour>(image, game::kGameNamespace, "DailyChallengeDialog",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .constructor<&D::Ctor>()
        .method<&D::get_IsOpen>("get_IsOpen", rt::MethodAttr::Public | rt::MethodAttr::Static)
        .method<&D::PageOfLevel>("PageOfLevel", rt::MethodAttr::Public | rt::MethodAttr::Static)
        .method<&D::EpisodeSceneName>("EpisodeSceneName", rt::MethodAttr::Public | rt::MethodAttr::Static)
        .method<&D::OnEnable>("OnEnable")
        .method<&D::OnDisable>("OnDisable");
}
