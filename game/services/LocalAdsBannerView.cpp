/*
 * Draws the pictures held by the local ad service over the game: banners in their rectangles, then
 * a playing video across the whole screen. The service calls Ensure to have the view exist, and
 * from then on OnGUI fetches the current banners and video from the service at each repaint.
 * TextureFor keeps one texture per placement and decodes again only when the picture's version
 * changes.
 */
#include "game/services/LocalAdsBannerView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/imgui/script/IMGUIScript.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/input/Screen.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "game/core/GameConstants.h"
#include "game/services/Ads.h"
#include "game/services/OnlineServicesManager.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

void LocalAdsBannerView::Awake()
{
    m_textures = rt::NewObject<rt::Dictionary<rt::String*, TE::Texture2D*>>();
    m_versions = rt::NewObject<rt::Dictionary<rt::String*, int32_t>>();
    m_logged = rt::NewObject<rt::Dictionary<rt::String*, int32_t>>();
    s_instance = this;
    // The view outlives scene changes, and with it the decoded textures and the record of what was
    // logged.
    TE::Object::DontDestroyOnLoad(get_gameObject());
}

void LocalAdsBannerView::OnDestroy()
{
    // Awake overwrites the instance unconditionally, so an older view that goes away must not
    // clear a newer one's entry.
    if (s_instance == this)
        s_instance = nullptr;
}

void LocalAdsBannerView::Ensure()
{
    // Does nothing while a view lives, so the service can call it at every showing and every video
    // picture.
    if (TE::Object::op_Implicit(s_instance))
        return;
    rt::Frame frame;
    auto* object = rt::NewObject<TE::GameObject>(rt::StringNew(kObjectName));
    object->AddComponent<LocalAdsBannerView>();
}

TE::Texture2D* LocalAdsBannerView::TextureFor(rt::String* placement, const std::vector<uint8_t>* creative,
                                              int32_t version)
{
    TE::Texture2D* texture = nullptr;
    // Zero stands for never decoded, so a picture must carry a version other than 0 to be decoded
    // at all.
    int32_t made = 0;
    m_textures->TryGetValue(placement, &texture);
    m_versions->TryGetValue(placement, &made);
    // For example, version 1 against a stored 0 is decoded below, and the following repaints find
    // 1 and return the kept texture. Without a creative the last texture, if there is one, is
    // still returned.
    if (creative == nullptr || made == version)
        return TE::Object::op_Implicit(texture) ? texture : nullptr;
    // Noted before decoding, so a picture that does not decode is tried and logged once, not at
    // every repaint.
    m_versions->set_Item(placement, version);
    if (TE::Object::op_Implicit(texture))
        TE::Object::Destroy(texture);
    auto* bytes = rt::NewArray<uint8_t>(static_cast<int32_t>(creative->size()));
    std::copy(creative->begin(), creative->end(), bytes->Data());
    texture = rt::NewObject<TE::Texture2D>(1, 1);
    if (!texture->LoadImage(bytes))
    {
        TE::Object::Destroy(texture);
        texture = nullptr;
        TE::Debug::Log(rt::StringNew(("Ads: the creative of banner " + rt::StringToUtf8(placement) +
                                      " does not decode: the view stays empty")
                                         .c_str()));
    }
    // Null is stored after a failure too, replacing the reference to the texture destroyed above.
    m_textures->set_Item(placement, texture);
    return texture;
}

void LocalAdsBannerView::OnGUI()
{
    // With no service, or one of another kind, the cast gives null and nothing is drawn.
    auto* ads = dynamic_cast<game::LocalAds*>(OnlineServicesManager::get_Ads());
    if (ads == nullptr)
        return;
    // OnGUI also runs for layout and input events; drawing, decoding and logging belong to the
    // repaint alone.
    const bool repaint = TE::Event::get_current() != nullptr &&
                         TE::Event::get_current()->get_type() == static_cast<int32_t>(TE::EventType::Repaint);
    if (!repaint)
        return;
    const float w = static_cast<float>(TE::Screen::get_width());
    const float h = static_cast<float>(TE::Screen::get_height());
    // Rectangles are fractions of the screen: on 1920 x 1080, 0.25 0.9 0.5 0.1 becomes 480 972 960
    // 108 in whole pixels.
    for (const game::LocalAds::ShownBanner& banner : ads->shownBanners())
    {
        rt::String* placement = rt::StringNew(banner.placement.c_str());
        // The rectangle's origin is the screen's top-left corner, as the GUI pass measures.
        const TE::Rect rect{std::round(banner.rect[0] * w), std::round(banner.rect[1] * h),
                            std::round(banner.rect[2] * w), std::round(banner.rect[3] * h)};
        // A banner whose creative has not come (or does not decode) shows nothing, as a view that loaded no
        // ad.
        TE::Texture2D* texture = TextureFor(placement, banner.creative, banner.creativeVersion);
        if (texture == nullptr)
            continue;
        TE::GUI::DrawTextureRegion(rect, texture, TE::Rect{0.0f, 0.0f, 1.0f, 1.0f});
        int32_t logged = 0;
        m_logged->TryGetValue(placement, &logged);
        // One line per showing: the first draw of showing 1 logs, its later repaints do not, and
        // showing 2 logs again. A banner still waiting for its picture has not got this far, so
        // its line comes with the first real draw.
        if (logged == banner.showing)
            continue;
        m_logged->set_Item(placement, banner.showing);
        char line[256];
        std::snprintf(
            line, sizeof line,
            "Ads: banner view of %s drawn at %.0f %.0f %.0f x %.0f px of %.0f x %.0f, creative %d x %d",
            banner.placement.c_str(), static_cast<double>(rect.x), static_cast<double>(rect.y),
            static_cast<double>(rect.width), static_cast<double>(rect.height), static_cast<double>(w),
            static_cast<double>(h), texture->get_width(), texture->get_height());
        TE::Debug::Log(rt::StringNew(line));
    }
    // A video playing now covers the whole screen with its picture until it ends.
    const game::LocalAds::PlayingVideo video = ads->playingVideo();
    if (video.placement.empty())
        return;
    rt::String* placement = rt::StringNew(video.placement.c_str());
    // Picture versions count across all videos, so one placement may go from 1 to 3; TextureFor
    // tests for a difference, not for the next number.
    TE::Texture2D* texture = TextureFor(placement, video.picture, video.pictureVersion);
    if (texture == nullptr)
        return;
    // Drawn after the banners, so the video's picture lies on top of them.
    TE::GUI::DrawTextureRegion(TE::Rect{0.0f, 0.0f, w, h}, texture, TE::Rect{0.0f, 0.0f, 1.0f, 1.0f});
    int32_t logged = 0;
    m_logged->TryGetValue(placement, &logged);
    // For a video the entry holds the picture's version instead of a showing number, which gives
    // one line per picture.
    if (logged == video.pictureVersion)
        return;
    m_logged->set_Item(placement, video.pictureVersion);
    char line[192];
    std::snprintf(line, sizeof line, "Ads: video view of %s drawn over %.0f x %.0f px, picture %d x %d",
                  video.placement.c_str(), static_cast<double>(w), static_cast<double>(h),
                  texture->get_width(), texture->get_height());
    TE::Debug::Log(rt::StringNew(line));
}

void LocalAdsBannerView::RegisterClass(rt::Image* image)
{
    using V = LocalAdsBannerView;
    constexpr auto P = rt::FieldAttr::Private;
    // Members are listed by hand, so a new field or engine method is bound to the runtime class
    // only once it is added here.
    rt::ClassBuilder<V, TE::MonoBehaviour>(image, game::kGameNamespace, "LocalAdsBannerView",
                                           rt::TypeAttr::Public)
        .TORVO_RT_FIELD(V, m_textures, P)
        .TORVO_RT_FIELD(V, m_versions, P)
        .TORVO_RT_FIELD(V, m_logged, P)
        .TORVO_RT_STATIC_FIELD(V, s_instance, P)
        .constructor<&V::Ctor>()
        .TORVO_RT_METHOD(V, Awake)
        .TORVO_RT_METHOD(V, OnGUI)
        .TORVO_RT_METHOD(V, OnDestroy);
}
