// The build configuration record: the options of this build, filled once from the JSON object of
// the build-configuration asset by a typed reader that matches members to fields by name.
#pragma once

#include "platform/runtime/Corlib.h"

namespace rt
{
struct Hashtable;
}

struct BuildConfigData : rt::Object
{
    bool m_adsEnabled;
    bool m_analyticsEnabled;
    bool m_option04;
    bool m_option05;
    bool m_option06;
    bool m_option07;
    rt::String* m_text1;
    rt::String* m_servicesProfile;
    rt::String* m_text2;
    rt::String* m_buildLabel;
    rt::String* m_appVersion;
    rt::String* m_text3;
    bool m_option08;
    bool m_option09;
    bool m_option10;
    bool m_option11;
    bool m_option12;
    bool m_option13;
    bool m_option02;

    bool get_AdsEnabled() { return m_adsEnabled; }
    bool get_IsAnalyticsEnabled() { return m_analyticsEnabled; }
    rt::String* get_BuildLabel() { return m_buildLabel; }
    rt::String* get_AppVersion() { return m_appVersion; }

    // A record from JSON text; null when the text is no object or a member has the wrong type.
    static BuildConfigData* FromJson(rt::String* text);

    static void RegisterClass(rt::Image* image);
};

namespace game
{
// Fills the instance fields of `record` from the members of `table`: the member named as the field
// without its "m_" prefix. Booleans, 32-bit ints, floats, doubles and strings; absent members leave
// the field as it is. False when a member's value does not fit its field (a JSON null fits only a
// string).
bool FillRecordFromJson(rt::Object* record, rt::Hashtable* table);
} // namespace game
