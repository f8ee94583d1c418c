/*
 * Turns a page number into a web address and hands it to the platform's URL opener. Build makes
 * the prefix from build configuration and device data, PathOf adds the links path and a suffix,
 * and OpenLink and Open join the two. The prefix is cached in the component that Awake publishes
 * through s_live; without a component, AddressOf builds one for the single call. Both opening
 * routes record the address in s_lastOpened before opening it, and report only the path when
 * analytics is on.
 */
#include "game/ui/ExternalLinks.h"

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/input/Screen.h"
#include "engine/scripting/api/platform/Notifications.h"
#include "game/core/GameConstants.h"
#include "game/flow/BuildConfig.h"
#include "game/liveops/DeviceInfo.h"
#include "game/services/AnalyticsEvents.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Text.h"

namespace TE = TorvoEngine;

namespace external_links
{
// A null string becomes an empty one, so callers can concatenate the result without a check.
std::string Utf8(rt::String* s)
{
    return s != nullptr ? rt::StringToUtf8(s) : std::string();
}

// Null when there is no live BuildConfig; the readers below turn that into false or empty text, so
// links can still be built.
BuildConfigData* Config()
{
    BuildConfig* config = Singleton<BuildConfig>::get_Instance();
    return TE::Object::RtIsNull(config) ? nullptr : config->Data();
}

bool Option10()
{
    BuildConfigData* d = Config();
    return d != nullptr && d->m_option10;
}
bool Option11()
{
    BuildConfigData* d = Config();
    return d != nullptr && d->m_option11;
}
bool Option02()
{
    BuildConfigData* d = Config();
    return d != nullptr && d->m_option02;
}
// Without configuration this is empty, which counts as different from kDefaultStore in the
// comparisons further down.
std::string Store()
{
    BuildConfigData* d = Config();
    return d != nullptr ? Utf8(d->m_text3) : std::string();
}
std::string Version()
{
    BuildConfigData* d = Config();
    return d != nullptr ? Utf8(d->m_appVersion) : std::string();
}
bool AnalyticsOn()
{
    BuildConfigData* d = Config();
    return d != nullptr && d->m_analyticsEnabled;
}
} // namespace external_links

// Empty text marks both strings as not built yet; OpenLink and AddressOf test m_address for
// exactly that.
void ExternalLinks::Ctor()
{
    Singleton<ExternalLinks>::Ctor();
    m_address = rt::StringEmpty();
    m_deviceText = rt::StringEmpty();
}

// Publishes the component before Start has built the strings, so for a while s_live can be set
// while m_address is still empty.
void ExternalLinks::Awake()
{
    TE::Object::DontDestroyOnLoad(get_gameObject());
    s_live = this;
}

// Writes both texts in step, segment by segment. Platform 3 with neither option, version 1.2,
// store "default" and id "abc" gives kSite followed by "android/full/v1.2/r/sdefault/dabc", and
// for a 1920 by 1080 screen the device text "device:android/full/v1.2/sdefault/dabc/w1920/h1080".
void ExternalLinks::Build(std::string* address, std::string* deviceText)
{
    using namespace external_links;
    *deviceText = "device:";
    *address = kSite;
    std::string platform;
    switch (DeviceInfo::get_ActivePlatform())
    {
    case 0:
    {
        const int32_t generation = TE::iOS::Device::get_generation();
        // Option10 picks the family before the generation picks the model: generation 12 gives
        // "ipad-pro" with the option on, but plain "iphone" with it off.
        if (Option10())
            platform = generation == 12 ? "ipad-pro" : "ipad";
        else
            platform = generation == 8 || generation == 11 ? "iphone-x" : "iphone";
        break;
    }
    case 1: platform = "mac"; break;
    case 2: platform = "desktop"; break;
    case 3: platform = "android"; break;
    case 4: platform = "tv"; break;
    case 5: platform = "web"; break;
    // An unlisted platform leaves its segment empty, though the slash after it is still appended.
    default: break;
    }
    *deviceText += platform + "/";
    *address += platform + "/";
    // Option11 is tested first, so a build with both options set is "lite".
    const char* kind = Option11() ? "lite" : Option10() ? "hd" : "full";
    *deviceText += kind;
    *address += kind;
    // The screen size goes into the device text alone. The cached address therefore does not
    // depend on the window, while the device text keeps the size it had when built.
    const std::string id = Utf8(TE::SystemInfo::get_deviceUniqueIdentifier());
    *deviceText += "/v" + Version() + "/s" + Store() + "/d" + id + "/w" + std::to_string(TE::Screen::get_width()) +
                   "/h" + std::to_string(TE::Screen::get_height());
    *address += "/v" + Version() + "/r" + "/s" + Store() + "/d" + id;
}

void ExternalLinks::BuildAddresses()
{
    std::string address, deviceText;
    Build(&address, &deviceText);
    m_address = rt::StringNew(address.c_str());
    m_deviceText = rt::StringNew(deviceText.c_str());
}

// Appends the store text only on platform 1 and only for a store other than the default: "help"
// with store "abc" becomes "help_abc". Otherwise the very object passed in is returned.
rt::String* ExternalLinks::LocalizeAddress(rt::String* text)
{
    const std::string store = external_links::Store();
    if (store != kDefaultStore && DeviceInfo::get_ActivePlatform() == 1)
        return rt::StringNew((external_links::Utf8(text) + "_" + store).c_str());
    return text;
}

std::string ExternalLinks::PathOf(int32_t number)
{
    // Indexed directly by the page number, so the order of the entries is part of the numbering: 5
    // is "news".
    static const char* const kPlain[] = {"games", "home",     "support", "privacy", "terms",
                                         "news",  "credits", "licenses", "faq"};
    std::string suffix;
    auto localized = [](const char* s) { return external_links::Utf8(LocalizeAddress(rt::StringNew(s))); };
    const bool lite = external_links::Option11();
    const bool ownStore = external_links::Store() != kDefaultStore;
    switch (number)
    {
    // These labels are also the bounds check for kPlain; the nine of them match its nine entries,
    // and both have to grow together.
    case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8: suffix = kPlain[number]; break;
    case 13: suffix = "community"; break;
    case 17: suffix = "contact"; break;
    case 9: suffix = localized("help"); break;
    case 10: suffix = localized("tips"); break;
    case 11: suffix = localized("videos"); break;
    case 12: suffix = localized("blog"); break;
    case 15: suffix = localized("events"); break;
    case 18: suffix = localized("shop"); break;
    case 19: suffix = localized("forum"); break;
    case 20: suffix = localized("wiki"); break;
    case 21: suffix = localized("press"); break;
    case 22: suffix = localized("jobs"); break;
    case 14: break;
    case 16:
        // The lite build wins over the store, and the store over the options. For a default store
        // the two options are compared with each other: both on or both off gives "update", just
        // one on gives "update-hd".
        suffix = lite       ? "store-lite"
                 : ownStore ? "store"
                 : external_links::Option10() == external_links::Option02() ? "update" : "update-hd";
        break;
    // Unlike 16, this page looks only at the lite option; the store text plays no part.
    case 23: suffix = lite ? "store-lite" : "store"; break;
    default: break;
    }
    return std::string(kLinksPath) + suffix;
}

// Opens and caches nothing. When the live component has not built its prefix yet, one is built for
// this result and m_address stays empty.
std::string ExternalLinks::AddressOf(int32_t number)
{
    std::string prefix;
    if (!TE::Object::RtIsNull(s_live) && !rt::StringIsNullOrEmpty(s_live->m_address))
        prefix = external_links::Utf8(s_live->m_address);
    else
    {
        std::string deviceText;
        Build(&prefix, &deviceText);
    }
    return prefix + PathOf(number);
}

void ExternalLinks::OpenLink(int32_t number)
{
    // Covers a link opened between Awake and Start; the strings built here are kept for later
    // links.
    if (rt::StringIsNullOrEmpty(m_address))
        BuildAddresses();
    const std::string path = PathOf(number);
    const int32_t platform = DeviceInfo::get_ActivePlatform();
    // Full screen is left before the page opens and is not restored here afterwards.
    if ((platform == 2 || platform == 3) && TE::Screen::get_fullScreen())
        TE::Screen::set_fullScreen(false);
    s_lastOpened = rt::StringNew((external_links::Utf8(m_address) + path).c_str());
    TE::Debug::Log(rt::StringNew(("ExternalLinks: open " + external_links::Utf8(s_lastOpened)).c_str()));
    TE::Application::OpenURL(s_lastOpened);
    // The report gets the path, not the whole address, so the device identifier in the prefix does
    // not go into its parameters.
    if (external_links::AnalyticsOn())
        ReportLinkOpened(rt::StringNew(path.c_str()));
}

// Does not test the analytics setting itself; OpenLink and Open do so before calling.
void ExternalLinks::ReportLinkOpened(rt::String* path)
{
    auto* parameters = rt::NewObject<AnalyticsParameters>();
    parameters->Add(rt::StringNew(kStoreKey), rt::StringNew(external_links::Store().c_str()));
    parameters->Add(rt::StringNew(kPathKey), path);
    AnalyticsEvents::LogEvent(rt::StringNew(kOpenedEvent), parameters);
}

void ExternalLinks::Open(int32_t number)
{
    if (!TE::Object::RtIsNull(s_live))
    {
        s_live->OpenLink(number);
        return;
    }
    // No component in the scene: the same opening with a prefix built for this call.
    const std::string path = PathOf(number);
    const int32_t platform = DeviceInfo::get_ActivePlatform();
    if ((platform == 2 || platform == 3) && TE::Screen::get_fullScreen())
        TE::Screen::set_fullScreen(false);
    // s_live is null on this route, so AddressOf builds a fresh prefix on each such call. The path
    // computed above serves the report only.
    s_lastOpened = rt::StringNew(AddressOf(number).c_str());
    TE::Debug::Log(rt::StringNew(("ExternalLinks: open " + external_links::Utf8(s_lastOpened)).c_str()));
    TE::Application::OpenURL(s_lastOpened);
    if (external_links::AnalyticsOn())
        ReportLinkOpened(rt::StringNew(path.c_str()));
}

void ExternalLinks::RegisterClass(rt::Image* image)
{
    using E = ExternalLinks;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    // The singleton base is resolved before the builder below names it as the parent class.
    rt::ClassOf<Singleton<E>>();
    rt::ClassBuilder<E, Singleton<ExternalLinks>>(image, game::kGameNamespace, "ExternalLinks", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(E, m_address, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(E, m_deviceText, rt::FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(E, s_live, rt::FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(E, s_lastOpened, rt::FieldAttr::Private)
        .constructor<&E::Ctor>()
        .TORVO_RT_METHOD(E, Awake)
        .TORVO_RT_METHOD(E, Start)
        .TORVO_RT_METHOD(E, BuildAddresses)
        .TORVO_RT_METHOD(E, get_DeviceText)
        .TORVO_RT_METHOD(E, OpenLink)
        .TORVO_RT_METHOD(E, LocalizeAddress, S)
        .TORVO_RT_METHOD(E, ReportLinkOpened, S);
}
