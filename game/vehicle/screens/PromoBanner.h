// A menu's promo banner and option panel. The banner shows the promotional image of its placement (0
// or 1): hidden until the image is there, then sized to the image's aspect (the height stays), its
// display reported to the ads service once, and a press handed to the ads service. The option panel
// fits a menu panel to the build and the language: some entries hidden, one enlarged, two shifted left
// when the optional entry is absent; and it offers a link, an animation and hiding itself.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/GameObject.h"

struct PromoBanner : TorvoEngine::MonoBehaviour
{
    int32_t m_placementKind;
    TorvoEngine::GameObject* m_imageObject;
    bool m_reportDisplay;
    bool m_displayReported;

    void Ctor();
    void Start();
    void Subscribe();
    void Press();
    void ShowImage(bool loaded);
    void ReportDisplay();
    // The banner's scale for an image of width x height at the banner's current y scale.
    static TorvoEngine::Vector3 ScaleFor(int32_t width, int32_t height, float yScale);

    static void RegisterClass(rt::Image* image);
};

struct MenuOptionPanel : TorvoEngine::MonoBehaviour
{
    static constexpr const char* kEntryA = "EntryA";
    static constexpr const char* kEntryB = "EntryB";
    static constexpr const char* kOptionalEntry = "OptionalEntry";
    static constexpr const char* kEnlargedEntry = "FeaturedEntry";
    static constexpr const char* kHiddenEntries[5] = {"Entry1", "Entry2", "Entry3", "Entry4", "Entry5"};
    // With this language the optional entry is left out.
    static constexpr const char* kLanguage = "ja";
    static constexpr const char* kClip = "PanelShow";
    static constexpr float kShift = 3.74f;

    TorvoEngine::Vector3 m_entryAPosition;
    TorvoEngine::Vector3 m_entryBPosition;

    void Ctor() { MonoBehaviour::Ctor(); }
    void Awake();
    void EnlargeEntry();
    void Start();
    void Hide();
    static void OpenLink(int32_t number);
    void PlayAnimation();

    static void RegisterClass(rt::Image* image);
};
