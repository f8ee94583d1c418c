// The build options of this run: read once, when the manager wakes, from the build-configuration
// text asset of the built-in resources, and fixed from then on.
#pragma once

#include "game/core/Singleton.h"
#include "game/flow/BuildConfigData.h"

namespace TorvoEngine
{
struct GameObject;
}

struct BuildConfig : Singleton<BuildConfig>
{
    TorvoEngine::GameObject* m_startupPrefab;
    BuildConfigData* m_data;

    void Ctor() { Singleton<BuildConfig>::Ctor(); }
    // Becomes the persistent instance, reads the asset, logs the decorated build label,
    // replaces the start-up prefab by an active instance of it and marks the game's start-up done.
    void Awake();
    // Reads the configuration text into m_data; a text that gives no record leaves m_data absent
    // and raises the null-reference error the engine logs.
    void ApplyConfigText(rt::String* text);

    BuildConfigData* Data();
    bool get_AdsEnabled() { return Data()->m_adsEnabled; }
    bool get_IsAnalyticsEnabled() { return Data()->m_analyticsEnabled; }
    bool get_Option04() { return Data()->m_option04; }
    bool get_Option05() { return Data()->m_option05; }
    bool get_Option06() { return Data()->m_option06; }
    bool get_Option07() { return Data()->m_option07; }
    rt::String* get_Text1() { return Data()->m_text1; }
    rt::String* get_ServicesProfile() { return Data()->m_servicesProfile; }
    rt::String* get_BuildLabel() { return Data()->m_buildLabel; }
    rt::String* get_AppVersion() { return Data()->m_appVersion; }
    rt::String* get_Text3() { return Data()->m_text3; }
    bool get_Option08() { return Data()->m_option08; }
    bool get_Option09() { return Data()->m_option09; }
    bool get_Option10() { return Data()->m_option10; }
    bool get_Option11() { return Data()->m_option11; }
    bool get_Option12() { return Data()->m_option12; }
    bool get_Option13() { return Data()->m_option13; }
    bool get_Option02() { return Data()->m_option02; }
    // Switches options 2 and 11 off in the loaded record (in memory only).
    void DisableOptions2And11()
    {
        Data()->m_option02 = false;
        Data()->m_option11 = false;
    }
    bool IsText1Matching();
    bool IsText2Matching();
    bool IsText3Matching();
    static bool IsDefaultPlatformVariant();

    static void RegisterClass(rt::Image* image);
};
