/*
 * Keeps one banner source per promo placement and connects it to the ads service and to the
 * listeners waiting for its image. Awake puts the source into its slot, then Start registers the
 * placement with the ads service and loads the shipped image. Images delivered later come in
 * through the registered callback, which looks the source up by placement and passes the bytes to
 * TakeCreative. The slot array s_sources is the shared state: the callback finds its source there,
 * and OnDestroy empties the slot again.
 */
#include "game/services/PromoBannerRegistry.h"

#include <string>
#include <vector>

#include "engine/scripting/api/core/ApiEnums.h"
#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/core/Resources.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "game/core/GameConstants.h"
#include "game/services/Ads.h"
#include "game/services/OnlineServicesManager.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace
{
void PromoLog(const std::string& line)
{
    TE::Debug::Log(rt::StringNew(("PromoBanner: " + line).c_str()));
}
} // namespace

// The range test comes first because s_sources has only kPlacements entries: kind 2 or -1 answers
// null without touching the array.
PromoBannerSource* PromoBannerRegistry::GetSource(int32_t kind)
{
    if (!IsKind(kind) || TE::Object::RtIsNull(s_sources[kind]))
        return nullptr;
    return s_sources[kind];
}

// The last source to register for a placement takes the slot; an out-of-range kind is ignored.
void PromoBannerRegistry::SetSource(int32_t kind, PromoBannerSource* source)
{
    if (IsKind(kind))
        s_sources[kind] = source;
}

// Start registers a placement and Press reports a click under the name given here, so both must
// keep using this one mapping.
const char* PromoBannerRegistry::PlacementName(int32_t kind)
{
    return kind == 0 ? "promo_banner_a" : kind == 1 ? "promo_banner_b" : "";
}

// True says only that the click was handed to the ads service. No banner source is needed, since
// the slot is not consulted.
bool PromoBannerRegistry::Press(int32_t kind)
{
    game::Ads* ads = OnlineServicesManager::get_Ads();
    if (!IsKind(kind) || ads == nullptr)
        return false;
    ads->handleClick(PlacementName(kind));
    return true;
}

void PromoBannerSource::Awake()
{
    PromoBannerRegistry::SetSource(m_placementKind, this);
}

// The two halves are independent: without an ads service or with an unknown placement kind, the
// shipped image is still loaded.
void PromoBannerSource::Start()
{
    if (game::Ads* ads = OnlineServicesManager::get_Ads();
        ads != nullptr && PromoBannerRegistry::IsKind(m_placementKind))
    {
        // The callback captures the number and not the source, because the ads service may call it
        // after this source is gone. Looking the source up on each delivery finds the current one,
        // or refuses the image when there is none.
        const int32_t kind = m_placementKind;
        ads->addPlacementWithRenderer(
            PromoBannerRegistry::PlacementName(kind),
            [kind](const std::string&, const std::string& type, const std::vector<uint8_t>& bytes)
            {
                rt::Frame frame;
                PromoBannerSource* source = PromoBannerRegistry::GetSource(kind);
                if (source == nullptr)
                    return false;
                // TakeCreative works on a runtime array, so the delivered vector is copied byte by
                // byte.
                auto* data = rt::NewArray<uint8_t>(static_cast<int32_t>(bytes.size()));
                for (size_t i = 0; i < bytes.size(); ++i)
                    data->Data()[i] = bytes[i];
                return source->TakeCreative(rt::StringNew(type.c_str()), data);
            });
    }
    // A texture that is already present, such as a network image taken before this point, is not
    // replaced by the shipped one.
    if (m_imageResource == nullptr || m_texture != nullptr)
        return;
    TE::TextAsset* asset = TE::Resources::Load<TE::TextAsset>(m_imageResource);
    // Without the asset, LoadImage is not reached and the listeners get no call.
    if (!TE::Object::op_Implicit(asset))
    {
        PromoLog("no image '" + rt::StringToUtf8(m_imageResource) + "'");
        return;
    }
    LoadImage(asset->get_bytes());
}

bool PromoBannerSource::TakeCreative(rt::String* contentType, rt::Array<uint8_t>* bytes)
{
    // The type must begin with "image/" in exactly this case: "image/png" passes, "text/html" and
    // "Image/png" are refused.
    if (contentType == nullptr || rt::StringToUtf8(contentType).rfind("image/", 0) != 0 || bytes == nullptr ||
        bytes->Length() == 0)
        return false;
    // Decoding goes into a new texture, so a delivery that fails to decode leaves the current
    // image untouched.
    auto* texture = rt::NewObject<TE::Texture2D>(2, 2);
    if (!texture->LoadImage(bytes))
    {
        if (TE::Object::op_Implicit(texture))
            TE::Object::Destroy(texture);
        PromoLog("the network's image of placement " + std::to_string(m_placementKind) + " does not decode");
        return false;
    }
    texture->set_hideFlags(TE::HideFlags::DontUnloadUnusedAsset);
    // The old texture goes only once its replacement has decoded, and m_texture is switched before
    // the listeners are called, so get_Texture already gives them the new image.
    if (TE::Object::op_Implicit(m_texture))
        TE::Object::Destroy(m_texture);
    m_texture = texture;
    PromoLog("the network's image of placement " + std::to_string(m_placementKind) + ": " +
             std::to_string(texture->get_width()) + " x " + std::to_string(texture->get_height()));
    if (m_imageReady != nullptr)
        m_imageReady->Invoke(true);
    return true;
}

// The slot is emptied only if it still holds this source. If A and then B woke for placement 0,
// destroying A leaves B registered.
void PromoBannerSource::OnDestroy()
{
    if (PromoBannerRegistry::IsKind(m_placementKind) &&
        PromoBannerRegistry::s_sources[m_placementKind] == this)
        PromoBannerRegistry::s_sources[m_placementKind] = nullptr;
}

// Start calls this only while m_texture is null, so there is no earlier texture to destroy here,
// unlike in TakeCreative.
bool PromoBannerSource::LoadImage(rt::Array<uint8_t>* bytes)
{
    auto* texture = rt::NewObject<TE::Texture2D>(2, 2);
    // Null or empty bytes never reach the decoder and count as a damaged image.
    const bool loaded = bytes != nullptr && bytes->Length() > 0 && texture->LoadImage(bytes);
    if (loaded)
    {
        // The source outlives scene loads, and so must its image: the unload of unused assets after a
        // load would otherwise take the texture that only this source refers to.
        texture->set_hideFlags(TE::HideFlags::DontUnloadUnusedAsset);
        m_texture = texture;
        PromoLog("image of placement " + std::to_string(m_placementKind) + ": " +
                 std::to_string(texture->get_width()) + " x " + std::to_string(texture->get_height()));
    }
    else
    {
        if (TE::Object::op_Implicit(texture))
            TE::Object::Destroy(texture);
        PromoLog("the image of placement " + std::to_string(m_placementKind) +
                 " is damaged, banner stays hidden");
    }
    // Listeners are called on failure too; false is what tells a banner to stay hidden.
    if (m_imageReady != nullptr)
        m_imageReady->Invoke(loaded);
    return loaded;
}

void PromoBannerSource::RegisterClass(rt::Image* image)
{
    using P = PromoBannerSource;
    // The delegate type is registered ahead of the class that has a field of it.
    rt::RegisterDelegate<PromoImageReady>(image, game::kGameNamespace, "PromoImageReady");
    rt::ClassBuilder<P, TE::MonoBehaviour>(image, game::kGameNamespace, "PromoBannerSource",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(P, m_placementKind, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(P, m_imageResource, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(P, m_texture, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(P, m_imageReady, rt::FieldAttr::Private)
        .constructor<&P::Ctor>()
        .TORVO_RT_METHOD(P, Awake)
        .TORVO_RT_METHOD(P, Start)
        .TORVO_RT_METHOD(P, OnDestroy);
}
