/*
 * Registers a self-drawn placement with the ads service, keeps the last creative delivered for it
 * as a texture and draws that over the frame. Update moves the mode on, TakeCreative fills or
 * empties the texture when the service delivers, and OnGUI draws in the showing mode alone.
 * SetDisplayAllowed just changes the flag and the mode, so a return to the screen takes effect at
 * the next Update, which also reports the showing. The file-level receiver pointer links the
 * service's callback to the overlay that registered last.
 */
#include "game/services/AdOverlayController.h"

#include <cmath>
#include <string>

#include "engine/imgui/script/IMGUIScript.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/input/Screen.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "game/core/GameConstants.h"
#include "game/services/Ads.h"
#include "game/services/OnlineServicesManager.h"
#include "game/ui/ScreenServices.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace
{
// The overlay the placement's creatives go to: the ads service keeps the registration for the run, and
// a later overlay (a later holder's) takes it over when it registers.
AdOverlayController* s_receiver = nullptr;

void Log(const std::string& text)
{
    TE::Debug::Log(rt::StringNew(("AdOverlayController: " + text).c_str()));
}
} // namespace

void AdOverlayController::Update()
{
    if (!m_displayAllowed)
    {
        // Ready and refused are left as they are, since they have no picture to hold back. The
        // return below also puts off registration while the display is off.
        if (m_mode == kLoaded || m_mode == kShowing || m_mode == kShowingAgain)
        {
            m_mode = kHeld;
            Log("held");
        }
        m_allowedAtUpdate = false;
        return;
    }
    m_allowedAtUpdate = true;
    switch (m_mode)
    {
    case kNoService:
    {
        // Without a service the mode stays at 0, so the next update asks again.
        game::Ads* ads = OnlineServicesManager::get_Ads();
        if (ads == nullptr)
            return;
        // The callback captures nothing and reads this pointer at each delivery. The service
        // ignores an id it already has, so a later overlay receives creatives through the first
        // callback by replacing the pointer.
        s_receiver = this;
        ads->addPlacementWithRenderer(
            kPlacement,
            [](const std::string&, const std::string& contentType, const std::vector<uint8_t>& content)
            {
                rt::Frame frame;
                return TE::Object::op_Implicit(s_receiver) && s_receiver->TakeCreative(contentType, content);
            });
        m_mode = kReady;
        Log("ready");
        if (GameStateAccess* holder = GameStateAccess::get_Instance())
            holder->SetOverlay(this);
        return;
    }
    case kLoaded:
    case kShowingAgain:
    {
        // SetDisplayAllowed asks for a new showing without looking for a picture. After a refused
        // creative, for example, the mode goes 4, 6 and then back to 1 here, with no showing
        // reported.
        if (!TE::Object::op_Implicit(m_texture))
        {
            m_mode = kReady;
            return;
        }
        m_mode = kShowing;
        ++m_showings;
        if (game::Ads* ads = OnlineServicesManager::get_Ads())
            ads->trackEvent(kPlacement, 0, std::string());
        Log("showing " + std::to_string(m_showings));
        return;
    }
    default:
        return;
    }
}

void AdOverlayController::SetDisplayAllowed(bool allowed)
{
    // An off and on between two updates leaves m_allowedAtUpdate true, so the showing simply goes
    // on and is not counted again. If an update ran in between, the mode goes 3, 5, 6, 3 and
    // m_showings rises by one.
    m_displayAllowed = allowed;
    if (allowed && m_mode != kNoService && !m_allowedAtUpdate)
        m_mode = kShowingAgain;
}

bool AdOverlayController::TakeCreative(const std::string& contentType, const std::vector<uint8_t>& content)
{
    TE::Texture2D* texture = nullptr;
    // A case-sensitive prefix test: "image/png" passes, "video/mp4" is refused without a decoding
    // attempt.
    if (contentType.rfind("image/", 0) == 0)
    {
        auto* bytes = rt::NewArray<uint8_t>(static_cast<int32_t>(content.size()));
        for (size_t i = 0; i < content.size(); ++i)
            bytes->Data()[i] = content[i];
        texture = rt::NewObject<TE::Texture2D>(1, 1);
        if (!texture->LoadImage(bytes))
        {
            TE::Object::Destroy(texture);
            texture = nullptr;
        }
    }
    // The previous picture goes even when the new creative is refused, so a bad delivery leaves
    // nothing to show.
    if (TE::Object::op_Implicit(m_texture))
        TE::Object::Destroy(m_texture);
    m_texture = texture;
    if (texture == nullptr)
    {
        m_mode = kRefused;
        Log("creative refused (" + contentType + ")");
        return false;
    }
    // Held stays held: the creative shows once the display is allowed again.
    if (m_mode != kHeld)
        m_mode = kLoaded;
    Log("creative kept (" + contentType + ", " + std::to_string(content.size()) + " bytes)");
    return true;
}

void AdOverlayController::OnGUI()
{
    // The flag is tested besides the mode because the mode stays at showing until the next Update;
    // this stops the drawing at once.
    if (!m_displayAllowed || m_mode != kShowing || !TE::Object::op_Implicit(m_texture))
        return;
    // OnGUI can run several times a frame for different events; drawing belongs to the repaint.
    TE::Event* current = TE::Event::get_current();
    if (current == nullptr || current->get_type() != static_cast<int32_t>(TE::EventType::Repaint))
        return;
    const float w = static_cast<float>(TE::Screen::get_width());
    const float h = static_cast<float>(TE::Screen::get_height());
    // On a 1920 by 1080 screen this gives x 576, y 929 (from 928.8), width 768 and height 130
    // (from 129.6).
    const TE::Rect rect{std::round(kRect[0] * w), std::round(kRect[1] * h), std::round(kRect[2] * w),
                        std::round(kRect[3] * h)};
    TE::GUI::DrawTextureRegion(rect, m_texture, TE::Rect{0.0f, 0.0f, 1.0f, 1.0f});
}

void AdOverlayController::OnDestroy()
{
    // Cleared only by its current owner, so an old overlay destroyed late does not cut off the one
    // that took over.
    if (s_receiver == this)
        s_receiver = nullptr;
    if (TE::Object::op_Implicit(m_texture))
        TE::Object::Destroy(m_texture);
    m_texture = nullptr;
}

void AdOverlayController::RegisterClass(rt::Image* image)
{
    using A = AdOverlayController;
    // The fields are private to the runtime though C++ code can reach them. TakeCreative is not
    // registered; the callback in Update calls it directly.
    constexpr auto P = rt::FieldAttr::Private;
    rt::ClassBuilder<A, TE::MonoBehaviour>(image, game::kGameNamespace, "AdOverlayController",
                                           rt::TypeAttr::Public)
        .TORVO_RT_FIELD(A, m_mode, P)
        .TORVO_RT_FIELD(A, m_displayAllowed, P)
        .TORVO_RT_FIELD(A, m_allowedAtUpdate, P)
        .TORVO_RT_FIELD(A, m_texture, P)
        .TORVO_RT_FIELD(A, m_showings, P)
        .constructor<&A::Ctor>()
        .TORVO_RT_METHOD(A, Update)
        .TORVO_RT_METHOD(A, OnGUI)
        .TORVO_RT_METHOD(A, OnDestroy)
        .TORVO_RT_METHOD(A, get_Mode)
        .TORVO_RT_METHOD(A, get_DisplayAllowed)
        .TORVO_RT_METHOD(A, SetDisplayAllowed);
}
