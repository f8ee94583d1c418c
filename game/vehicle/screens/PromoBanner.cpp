/*
 * Fills a menu's promo banner and fits an option panel to the build. Banner work starts in Start,
 * which looks up the source for the placement and either goes straight to ShowImage or hides the
 * object and leaves ShowImage to the source's image-ready event. ShowImage puts the texture on the
 * material, scales the object, then calls ReportDisplay, which makes the object active again and
 * records that the display was counted. The panel depends on Awake having stored the two entry
 * positions before Start moves those entries.
 */
#include "game/vehicle/screens/PromoBanner.h"

#include <string>

#include "engine/scripting/api/animation/Animation.h"
#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "game/core/GameConstants.h"
#include "game/flow/BuildConfig.h"
#include "game/services/Ads.h"
#include "game/services/OnlineServicesManager.h"
#include "game/services/PromoBannerRegistry.h"
#include "game/ui/ExternalLinks.h"
#include "game/ui/LocalizationManager.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace
{
// Ordinary progress messages go out at warning level too, so a log filtered to warnings still
// shows the banner's whole course.
void BannerWarning(const std::string& line)
{
    TE::Debug::LogWarning(rt::StringNew(("PromoBanner: " + line).c_str()));
}

PromoImageReady* ReadyHandler(PromoBanner* banner)
{
    return rt::NewDelegate<PromoImageReady, &PromoBanner::ShowImage>(banner);
}

// Returns the build configuration once both the object and its m_data exist, otherwise null.
// Callers read null as no option set and no text match.
BuildConfig* LiveConfig()
{
    BuildConfig* config = Singleton<BuildConfig>::get_Instance();
    return !TE::Object::RtIsNull(config) && config->m_data != nullptr ? config : nullptr;
}

// Turns a child that fails the engine's own object test into a plain null pointer, so callers can
// use an ordinary pointer check.
TE::Transform* PanelChild(TE::Component* owner, const char* name)
{
    TE::Transform* child = owner->get_transform()->Find(rt::StringNew(name));
    return TE::Object::op_Implicit(child) ? child : nullptr;
}

void ShowPanelChild(TE::Component* owner, const char* name, bool on)
{
    if (TE::Transform* child = PanelChild(owner, name))
        child->get_gameObject()->SetActive(on);
}
} // namespace

void PromoBanner::Ctor()
{
    m_reportDisplay = true;
    MonoBehaviour::Ctor();
}

// A placement without a source ends here with the object left as it was. With a source, the image
// is either shown at once or awaited.
void PromoBanner::Start()
{
    BannerWarning("start, placement " + std::to_string(m_placementKind));
    PromoBannerSource* source = PromoBannerRegistry::GetSource(m_placementKind);
    if (source == nullptr)
        return;
    if (source->get_Texture() != nullptr)
    {
        BannerWarning("image ready");
        ShowImage(true);
        return;
    }
    BannerWarning("waiting for the image");
    // The handler is attached before the object is hidden. ShowImage then runs from the event, and
    // ReportDisplay is the step that brings the object back.
    source->add_ImageReady(ReadyHandler(this));
    get_gameObject()->SetActive(false);
}

void PromoBanner::Subscribe()
{
    if (PromoBannerSource* source = PromoBannerRegistry::GetSource(m_placementKind))
        source->add_ImageReady(ReadyHandler(this));
}

// Multiplies by the width as a float before dividing, so no fraction is lost to integer division.
// An image of 512 x 256 at y scale 2 gives 2 * 512 / 256 = 4, hence (4, 2, 0). A height of 0 or
// less falls back to equal x and y, which avoids the division.
TE::Vector3 PromoBanner::ScaleFor(int32_t width, int32_t height, float yScale)
{
    if (height <= 0)
        return TE::Vector3{yScale, yScale, 0.0f};
    return TE::Vector3{yScale * static_cast<float>(width) / static_cast<float>(height), yScale, 0.0f};
}

// Serves both as a direct call from Start and as the image-ready handler. A failed load (loaded
// false) or a call outside play mode changes nothing. A missing renderer, material or texture is
// logged, and the display is still reported.
void PromoBanner::ShowImage(bool loaded)
{
    if (!TE::Application::get_isPlaying() || !loaded)
        return;
    PromoBannerSource* source = PromoBannerRegistry::GetSource(m_placementKind);
    if (source == nullptr)
        return;
    BannerWarning(std::string("showing the image") +
                  (TE::Object::op_Implicit(source->get_Texture()) ? "" : " (the source's texture is gone)"));
    TE::Renderer* renderer =
        TE::Object::op_Implicit(m_imageObject) ? m_imageObject->GetComponent<TE::Renderer>() : nullptr;
    TE::Material* material = TE::Object::op_Implicit(renderer) ? renderer->get_material() : nullptr;
    if (!TE::Object::op_Implicit(material))
        BannerWarning("the image object has no renderer with a material");
    else
    {
        material->set_mainTexture(source->get_Texture());
        // The height stays; the width follows the image's aspect.
        TE::Texture* texture = material->get_mainTexture();
        // The size comes from the texture read back from the material, so an image that did not
        // arrive leaves the old scale in place.
        if (!TE::Object::op_Implicit(texture))
            BannerWarning("the material shows no main texture, the size stays");
        else
        {
            TE::Transform* transform = renderer->get_transform();
            transform->set_localScale(
                ScaleFor(texture->get_width(), texture->get_height(), transform->get_localScale().y));
        }
    }
    ReportDisplay();
}

// Runs its body once per banner: m_displayReported blocks later image events from counting the
// same display again. The flag is also set when there is no ads service, so the event is not sent
// later.
void PromoBanner::ReportDisplay()
{
    if (m_displayReported || !m_reportDisplay)
        return;
    BannerWarning("display of placement " + std::to_string(m_placementKind));
    BannerWarning("reporting the display");
    if (game::Ads* ads = OnlineServicesManager::get_Ads())
        ads->trackEvent(PromoBannerRegistry::PlacementName(m_placementKind), 0, std::string());
    get_gameObject()->SetActive(true);
    m_displayReported = true;
}

void PromoBanner::Press()
{
    // A press counts while the banner and its parents are active, so a banner still waiting for
    // its image passes nothing on.
    if (get_gameObject()->get_activeInHierarchy())
        PromoBannerRegistry::Press(m_placementKind);
}

// Stores the untouched layout positions. Start places the entries relative to these and not to
// their current place, so the shift cannot add up. An absent entry is skipped here and again in
// Start.
void MenuOptionPanel::Awake()
{
    if (TE::Transform* a = PanelChild(this, kEntryA))
        m_entryAPosition = a->get_localPosition();
    if (TE::Transform* b = PanelChild(this, kEntryB))
        m_entryBPosition = b->get_localPosition();
}

// Applies to builds whose text 1 matches, the same test that makes Start hide its list of entries.
// The entry grows to one and a half times unit scale and moves to the panel's local origin.
void MenuOptionPanel::EnlargeEntry()
{
    BuildConfig* config = LiveConfig();
    if (config == nullptr || !config->IsText1Matching())
        return;
    if (TE::Transform* entry = PanelChild(this, kEnlargedEntry))
    {
        entry->set_localScale(TE::Vector3{1.5f, 1.5f, 1.5f});
        entry->set_localPosition(TE::Vector3{0.0f, 0.0f, 0.0f});
    }
}

void MenuOptionPanel::Start()
{
    BuildConfig* config = LiveConfig();
    if (config != nullptr && config->IsText1Matching())
    {
        for (const char* name : kHiddenEntries)
            ShowPanelChild(this, name, false);
        // Leaves before the language step, so in such a build the optional entry and both stored
        // positions are not touched.
        return;
    }
    LocalizationManager* localization = LocalizationManager::get_Instance();
    rt::String* language =
        TE::Object::op_Implicit(localization) ? localization->get_CurrentLanguage() : rt::StringNew("en");
    // Without a configuration option 8 counts as off, and without a localization manager the
    // language counts as "en", so the optional entry is then shown.
    const bool option8 = config != nullptr && config->get_Option08();
    const bool withOptional = !rt::StringEquals(language, rt::StringNew(kLanguage)) && !option8;
    ShowPanelChild(this, kOptionalEntry, withOptional);
    // The gap left by the optional entry is closed by moving both entries left by kShift: one
    // stored at x = 5 lands at 5 - 3.74 = 1.26. When the entry is shown the shift is zero, which
    // puts both back at their stored places.
    const TE::Vector3 shift = withOptional ? TE::Vector3{} : TE::Vector3{-kShift, 0.0f, 0.0f};
    if (TE::Transform* a = PanelChild(this, kEntryA))
        a->set_localPosition(m_entryAPosition + shift);
    if (TE::Transform* b = PanelChild(this, kEntryB))
        b->set_localPosition(m_entryBPosition + shift);
}

void MenuOptionPanel::Hide()
{
    get_gameObject()->SetActive(false);
}

void MenuOptionPanel::OpenLink(int32_t number)
{
    ExternalLinks::Open(number);
}

void MenuOptionPanel::PlayAnimation()
{
    TE::Animation* animation = GetComponent<TE::Animation>();
    if (TE::Object::op_Implicit(animation))
        animation->Play(rt::StringNew(kClip));
}

// Registers both classes of this pair with the script runtime. A field or method added to either
// class has to be listed here to be known to the runtime by name.
void PromoBanner::RegisterClass(rt::Image* image)
{
    using B = PromoBanner;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    rt::ClassBuilder<B, TE::MonoBehaviour>(image, game::kGameNamespace, "PromoBanner",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(B, m_placementKind, Pub)
        .TORVO_RT_FIELD(B, m_imageObject, Pub)
        .TORVO_RT_FIELD(B, m_reportDisplay, Pub)
        .TORVO_RT_FIELD(B, m_displayReported, rt::FieldAttr::Private)
        .constructor<&B::Ctor>()
        .TORVO_RT_METHOD(B, Start)
        .TORVO_RT_METHOD(B, Subscribe)
        .TORVO_RT_METHOD(B, Press)
        .TORVO_RT_METHOD(B, ShowImage)
        .TORVO_RT_METHOD(B, ReportDisplay);
    using M = MenuOptionPanel;
    rt::ClassBuilder<M, TE::MonoBehaviour>(image, game::kGameNamespace, "MenuOptionPanel",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(M, m_entryAPosition, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(M, m_entryBPosition, rt::FieldAttr::Private)
        .constructor<&M::Ctor>()
        .TORVO_RT_METHOD(M, Awake)
        .TORVO_RT_METHOD(M, EnlargeEntry)
        .TORVO_RT_METHOD(M, Start)
        .TORVO_RT_METHOD(M, Hide)
        .TORVO_RT_METHOD(M, OpenLink, rt::MethodAttr::Public | rt::MethodAttr::Static)
        .TORVO_RT_METHOD(M, PlayAnimation);
}
