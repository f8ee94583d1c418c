// The game's web pages opened in the device's browser. Every link is one address prefix (the site, the
// platform and device variant, the build kind, the build's version and store text and the device's
// identity as path segments), the links path and a per-number suffix; a few suffixes carry the store
// text on the desktop variant. Each number names one fixed page of the game (never one that comes from
// outside); a number without a page of its own opens the links path alone. The component lives across
// scenes and builds both strings at its start; a link opened before that (or without the component)
// builds them on the spot, so it never opens a bare path. With analytics on, each opening is reported.
#pragma once

#include <string>

#include "game/core/Singleton.h"

struct ExternalLinks : Singleton<ExternalLinks>
{
    static constexpr const char* kSite = "https://www.torvo.example/";
    static constexpr const char* kLinksPath = "/links/";
    static constexpr const char* kDefaultStore = "default";
    static constexpr const char* kOpenedEvent = "external_link_opened";
    static constexpr const char* kStoreKey = "store";
    static constexpr const char* kPathKey = "path";

    rt::String* m_address;
    rt::String* m_deviceText;

    static inline ExternalLinks* s_live = nullptr;
    // The last address opened (null before the first), for whoever shows or checks it.
    static inline rt::String* s_lastOpened = nullptr;

    void Ctor();
    void Awake();
    void Start() { BuildAddresses(); }
    void BuildAddresses();
    rt::String* get_DeviceText() { return m_deviceText; }
    void OpenLink(int32_t number);
    static rt::String* LocalizeAddress(rt::String* text);
    static void ReportLinkOpened(rt::String* path);

    // The links path with the number's suffix.
    static std::string PathOf(int32_t number);
    // The whole address a number opens (the live component's prefix, or one built now).
    static std::string AddressOf(int32_t number);
    // Opens the number's page through the live component, or with a prefix built now.
    static void Open(int32_t number);

    static void RegisterClass(rt::Image* image);

private:
    static void Build(std::string* address, std::string* deviceText);
};
