/*
 * Does its work on being enabled: it hooks the input, hides the offer displays and then either
 * asks to close or gives an item, sets the picture and reports the impression. The item is given
 * at that moment, not on a click or on closing, so enabling the screen again can give another.
 * Update then only rescales the picture that SetPromoTexture found. OnDisable undoes the input
 * hooks, also after an enabling that ended in an immediate close request.
 */
#include "game/ui/PromoRewardScreen.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Resources.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Screen.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/level/AdState.h"
#include "game/level/LevelManager.h"
#include "game/services/Ads.h"
#include "game/services/AnalyticsReporter.h"
#include "game/services/OnlineServicesManager.h"
#include "game/vehicle/InputListenerHub.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace promo_reward
{
bool PromoLive(TE::Object* o)
{
    return TE::Object::op_Implicit(o);
}
// Searches the scene on each call and turns a level that is not live into a real null, so callers
// can use a plain null test.
LevelManager* Level()
{
    LevelManager* level = TE::Object::FindObjectOfType<LevelManager>();
    return PromoLive(level) ? level : nullptr;
}
} // namespace promo_reward

using namespace promo_reward;

void PromoRewardScreen::Ctor()
{
    GameBehaviour::Ctor();
    m_picture = nullptr;
    m_promoTexture = nullptr;
    // Any value but 0 would do: the generator in NextDraw can never leave a state of 0.
    m_random = 1;
    m_offerB = m_offerD = m_offerC = nullptr;
}

void PromoRewardScreen::Awake()
{
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    // Keeps the low 32 bits of the clock and sets the lowest bit, so the seed is never 0: 6
    // becomes 7, and 0 becomes 1.
    m_random = static_cast<int32_t>(static_cast<uint32_t>(ticks) | 1u);
}

// Advances the state and reduces it to 0 up to count - 1; count must be above 0. The work is done
// unsigned so that the shifts bring in zeros and drop overflowing bits. From a state of 1 the
// steps give 8193, 8193 and 270369, and with a count of 3 the draw is 0.
int32_t PromoRewardScreen::NextDraw(int32_t count)
{
    uint32_t x = static_cast<uint32_t>(m_random);
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    m_random = static_cast<int32_t>(x);
    return static_cast<int32_t>(x % static_cast<uint32_t>(count));
}

// Only sends the command; the screen stays enabled until a receiver acts on it, so callers must
// return by themselves.
void PromoRewardScreen::SendClose()
{
    EventManager::Send<UICommandEvent>(UICommandEvent{kCloseCommand});
}

void PromoRewardScreen::OnKey(int32_t key)
{
    if (key == kEscapeKey)
        SendClose();
}

void PromoRewardScreen::OnPromoClicked()
{
    AdState::ClickPromo();
}

void PromoRewardScreen::OnEnable()
{
    // Hooked before the early return below, so that OnDisable has a matching pair to undo on
    // either path.
    InputListenerHub::Push(this);
    InputListenerHub::add_Event2(rt::NewDelegate<KeyCodeHandler, &PromoRewardScreen::OnKey>(this));
    // A display shown by an earlier enabling would otherwise stay visible beside the new one.
    for (TE::GameObject* offer : {m_offerB, m_offerD, m_offerC})
        if (PromoLive(offer))
            offer->SetActive(false);
    TE::Texture2D* texture = AdState::GetPromoTexture();
    LevelManager* level = Level();
    const bool anyOffer =
        level != nullptr &&
        (level->m_glueOfferAllowed || level->m_coreComponentOfferAllowed || level->m_boostOfferAllowed);
    // Both conditions are settled before anything is given, so a missing picture costs no item and
    // no report.
    if (!anyOffer || !PromoLive(rt::As<TE::Object>(texture)))
    {
        SendClose();
        return;
    }
    GiveRandomOffer();
    SetPromoTexture(texture);
    // Only the impression report depends on the ads service and a placement; the item has been
    // given by now either way.
    if (game::Ads* ads = OnlineServicesManager::get_Ads();
        ads != nullptr && AdState::GetPromoPlacement() != nullptr)
        ads->trackEvent(rt::StringToUtf8(AdState::GetPromoPlacement()), 0, "");
}

int32_t PromoRewardScreen::GiveRandomOffer()
{
    LevelManager* level = Level();
    // This guard also keeps the loop below from running forever: with no flag set, every draw
    // would be rejected.
    if (level == nullptr ||
        !(level->m_glueOfferAllowed || level->m_coreComponentOfferAllowed || level->m_boostOfferAllowed))
        return -1;
    // Redrawing on a refused offer leaves the allowed ones equally likely. If only the boost offer
    // is allowed, draws of 0 and 2 are thrown away until a 1 comes, which adds one to counter D,
    // reports item 46 and returns 1.
    for (;;)
    {
        const int32_t r = NextDraw(3);
        TE::GameObject* display = nullptr;
        int32_t item = 0;
        if (r == 0 && level->m_glueOfferAllowed)
        {
            display = m_offerB;
            GameProgress::AddToCounterB(1);
            item = 44;
        }
        else if (r == 1 && level->m_boostOfferAllowed)
        {
            display = m_offerD;
            GameProgress::AddToCounterD(1);
            item = 46;
        }
        else if (r == 2 && level->m_coreComponentOfferAllowed)
        {
            display = m_offerC;
            GameProgress::AddToCounterC(1);
            item = 45;
        }
        else
            continue;
        // The counter has already been raised, so a missing display hides the gift but does not
        // cancel it.
        if (PromoLive(display))
            display->SetActive(true);
        AnalyticsReporter::ReportItemGained(rt::StringNew(std::to_string(item).c_str()),
                                            rt::StringNew("promo"), 1);
        return r;
    }
}

void PromoRewardScreen::SetPromoTexture(TE::Texture2D* texture)
{
    m_promoTexture = texture;
    TE::Transform* child = get_transform()->Find(rt::StringNew(kPictureChild));
    // Stays null when the child is absent, and Update then leaves the scale alone.
    m_picture = PromoLive(child) ? child->get_gameObject() : nullptr;
    if (m_picture == nullptr)
        return;
    if (TE::Renderer* renderer = m_picture->GetComponent<TE::Renderer>(); PromoLive(renderer))
        if (TE::Material* material = renderer->get_sharedMaterial(); PromoLive(material))
            material->set_mainTexture(rt::As<TE::Texture>(texture));
}

// Takes the larger of the width and height fits. A 1024 by 768 screen with aspect 4/3 and a 512 by
// 256 picture gives 0.8625 and 1.0125, so the scale is 1.0125; at 2048 by 1536 both fits double
// and the last factor halves, so the result is the same. A zero or negative divisor gives 1.
float PromoRewardScreen::PictureScale(float aspect, float width, float height, float pictureWidth,
                                      float pictureHeight)
{
    if (aspect <= 0.0f || height <= 0.0f || pictureWidth <= 0.0f || pictureHeight <= 0.0f)
        return 1.0f;
    return std::max(11.5f / (aspect * 20.0f) * width / pictureWidth, 0.3375f * height / pictureHeight) *
           768.0f / height;
}

void PromoRewardScreen::Update()
{
    if (!PromoLive(m_picture) || !PromoLive(rt::As<TE::Object>(m_promoTexture)))
        return;
    TE::Camera* camera = TE::Camera::get_main();
    if (!PromoLive(camera))
        return;
    const float scale = PictureScale(camera->get_aspect(), static_cast<float>(TE::Screen::get_width()),
                                     static_cast<float>(TE::Screen::get_height()),
                                     static_cast<float>(m_promoTexture->get_width()),
                                     static_cast<float>(m_promoTexture->get_height()));
    m_picture->get_transform()->set_localScale(TE::Vector3{scale, scale, 1.0f});
}

void PromoRewardScreen::OnDisable()
{
    // A new delegate serves here because delegates compare by target and method, so it matches the
    // one added in OnEnable.
    InputListenerHub::remove_Event2(rt::NewDelegate<KeyCodeHandler, &PromoRewardScreen::OnKey>(this));
    InputListenerHub::Remove(this);
    AdState::HidePlacement(AdState::GetPromoPlacement());
}

void PromoRewardScreen::OnDestroy()
{
    // Dropped before the unload, so that this field no longer counts as a use of the texture.
    m_promoTexture = nullptr;
    TE::Resources::UnloadUnusedAssets();
}

void PromoRewardScreen::RegisterClass(rt::Image* image)
{
    using P = PromoRewardScreen;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    // NextDraw and PictureScale are left out of the registration, so a lookup by name through the
    // runtime does not find them.
    rt::ClassBuilder<P, GameBehaviour>(image, game::kGameNamespace, "PromoRewardScreen", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(P, m_picture, H)
        .TORVO_RT_FIELD(P, m_promoTexture, H)
        .TORVO_RT_FIELD(P, m_random, H)
        .TORVO_RT_FIELD(P, m_offerB, Pub)
        .TORVO_RT_FIELD(P, m_offerD, Pub)
        .TORVO_RT_FIELD(P, m_offerC, Pub)
        .constructor<&P::Ctor>()
        .TORVO_RT_METHOD(P, Awake)
        .TORVO_RT_METHOD(P, OnEnable)
        .TORVO_RT_METHOD(P, OnDisable)
        .TORVO_RT_METHOD(P, OnDestroy)
        .TORVO_RT_METHOD(P, SendClose, rt::MethodAttr::Public | rt::MethodAttr::Static)
        .TORVO_RT_METHOD(P, OnKey)
        .TORVO_RT_METHOD(P, OnPromoClicked, rt::MethodAttr::Public | rt::MethodAttr::Static)
        .TORVO_RT_METHOD(P, SetPromoTexture)
        .TORVO_RT_METHOD(P, GiveRandomOffer)
        .TORVO_RT_METHOD(P, Update);
}
