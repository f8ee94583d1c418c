/*
 * Answers whether a rewarded offer may show, from the ad placement, the running level and a
 * class-wide block; nothing is stored or changed by asking.
 */
#include "game/ui/OfferButton.h"

#include "game/core/GameConstants.h"
#include "game/level/LevelManager.h"
#include "game/level/PropStateSwitch.h"
#include "game/level/RewardedVideoRequest.h"
#include "platform/runtime/ClassBuilder.h"

bool OfferButton::IsOfferAvailable()
{
    if (!PropStateSwitch::IsOfferAvailable(rt::StringNew(RewardedVideoRequest::kRewardPlacement)))
        return false;
    // The cast gives null when the controller is not a LevelManager, and the test below then
    // answers false, so the level's fields are read only on a live level.
    auto* level = rt::As<LevelManager>(GameBehaviour::get_LevelController());
    if (!TorvoEngine::Object::op_Implicit(level))
        return false;
    return level->m_offerCount > 0 && !level->m_showTime && !s_blocked && !LevelManager::IsOfferCoolingDown();
}

void OfferButton::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<OfferButton, GameBehaviour>(image, game::kGameNamespace, "OfferButton",
                                                 rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_STATIC_FIELD(OfferButton, s_blocked, rt::FieldAttr::Public)
        .constructor<&OfferButton::Ctor>()
        .TORVO_RT_METHOD(OfferButton, IsOfferAvailable,
                                                rt::MethodAttr::Public | rt::MethodAttr::Static);
}
