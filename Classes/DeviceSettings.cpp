/*
 * Answers questions about the device from the platform layer and keeps the answers, so that the
 * returned C strings point into storage that outlives the call. Text answers are null until the
 * platform gives a non-empty one. The machine name feeds a chain: DeviceGeneration maps it to a
 * generation number, and DeviceDotsPerInch maps that number to a density, each step keeping its
 * result.
 */
#include "Classes/DeviceSettings.h"

#include "platform/appkit/AdSupport.h"
#include "platform/appkit/Foundation.h"
#include "platform/appkit/UIKit.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace
{
// A kept text answer: filled from the first non-empty platform answer on.
struct TextCache
{
    bool set = false;
    std::string text;
    const char* Get() const { return set ? text.c_str() : nullptr; }
    // The first non-empty value wins and later ones are ignored, so pointers already handed out
    // stay valid. An empty value leaves the cache unset and the next call tries again.
    const char* Fill(const std::string& value)
    {
        if (!set && !value.empty())
        {
            text = value;
            set = true;
        }
        return Get();
    }
};

TextCache g_AdvertisingIdentifier, g_Vendor, g_Unique, g_Name, g_SystemName, g_SystemVersion, g_Machine,
    g_Language;
// The start values mean "not known yet". The density uses a negative one because 0 is a real
// answer of its table.
int g_ProcessorCount = 0;
int g_Generation = 0;
float g_Dpi = -1.0f;

ak::ASIdentifierManager* AdvertisingManager()
{
    return ak::SharedAdvertisingManager();
}

// The decimal number after the first comma (leading digits; 0 when none).
int NumberAfterComma(const char* m)
{
    const char* comma = std::strchr(m, ',');
    if (comma == nullptr)
        return 0;
    int v = 0;
    // "iPhone5,3" gives 3. The bound stops the loop once v has six digits, so v is at most 999999
    // and cannot overflow. The cast keeps isdigit defined for negative chars.
    for (const char* p = comma + 1; std::isdigit((unsigned char)*p) && v < 100000; ++p)
        v = v * 10 + (*p - '0');
    return v;
}

bool StartsWith(const char* s, const char* prefix)
{
    return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}
} // namespace

const char* DeviceAdvertisingIdentifier()
{
    if (ak::ASIdentifierManager* manager = AdvertisingManager())
    {
        const std::string id = manager->AdvertisingIdentifier();
        // Unlike Fill, this follows a changed identifier, and the assignment may invalidate a
        // pointer returned earlier. With an empty answer or no manager the last known identifier
        // is returned.
        if (!id.empty() && (!g_AdvertisingIdentifier.set || id != g_AdvertisingIdentifier.text))
        {
            g_AdvertisingIdentifier.text = id;
            g_AdvertisingIdentifier.set = true;
        }
    }
    return g_AdvertisingIdentifier.Get();
}

int DeviceAdvertisingTrackingEnabled()
{
    ak::ASIdentifierManager* manager = AdvertisingManager();
    return manager && manager->IsAdvertisingTrackingEnabled() ? 1 : 0;
}

const char* DeviceVendorIdentifier()
{
    return g_Vendor.Fill(ak::Device::Current().Profile().identifierForVendor);
}

const char* DeviceUniqueIdentifier()
{
    // The vendor identifier is copied into its own cache; while that one is null, this stays null
    // and is tried again on the next call.
    if (!g_Unique.set)
        if (const char* vendor = DeviceVendorIdentifier())
            g_Unique.Fill(vendor);
    return g_Unique.Get();
}

const char* DeviceName()
{
    return g_Name.Fill(ak::Device::Current().Profile().name);
}

const char* DeviceSystemName()
{
    return g_SystemName.Fill(ak::Device::Current().Profile().systemName);
}

const char* DeviceSystemVersion()
{
    return g_SystemVersion.Fill(ak::Device::Current().Profile().systemVersion);
}

const char* DeviceMachine()
{
    return g_Machine.Fill(ak::Device::Current().Profile().machine);
}

int DeviceGetProcessorCount()
{
    // A count of zero or less is not taken as an answer, so the platform is asked again next time.
    if (g_ProcessorCount <= 0)
        g_ProcessorCount = ak::Device::Current().ProcessorCount();
    return g_ProcessorCount;
}

const char* DeviceLanguage()
{
    if (g_Language.set)
        return g_Language.Get();
    ak::Device::Current(); // registers the profile's languages
    const ak::Value languages = ak::UserDefaults::Standard().ObjectForKey(ak::kAppleLanguagesKey);
    // The kind, the size and the first item's type are checked before the item is read. Otherwise
    // null is returned and nothing is kept, so a later call looks again.
    if (languages.GetKind() == ak::Value::Kind::Array && !languages.Items().empty() &&
        languages.Items()[0].IsString())
        return g_Language.Fill(languages.Items()[0].AsString());
    return nullptr;
}

int DeviceGenerationFromMachine(const char* m)
{
    if (m == nullptr)
        return 0;
    const int n = NumberAfterComma(m);
    // A whole-string match: "iPhone2,2" would fall through to the general iPhone answer, 10001.
    if (std::strcmp(m, "iPhone2,1") == 0)
        return 3;
    if (StartsWith(m, "iPhone3,"))
        return 8;
    if (StartsWith(m, "iPhone4,"))
        return 11;
    // "iPhone5,2" gives 13 and "iPhone5,3" gives 17.
    if (StartsWith(m, "iPhone5,"))
        return n > 2 ? 17 : 13;
    if (StartsWith(m, "iPhone6,"))
        return 18;
    if (StartsWith(m, "iPhone7,2"))
        return 21;
    if (StartsWith(m, "iPhone7,1"))
        return 22;
    if (StartsWith(m, "iPhone8,1"))
        return 25;
    if (StartsWith(m, "iPhone8,2"))
        return 26;
    if (StartsWith(m, "iPhone8,4"))
        return 29;
    if (StartsWith(m, "iPhone9,1") || StartsWith(m, "iPhone9,3"))
        return 31;
    if (StartsWith(m, "iPhone9,2") || StartsWith(m, "iPhone9,4"))
        return 32;
    if (std::strcmp(m, "iPod4,1") == 0)
        return 9;
    if (StartsWith(m, "iPod5,"))
        return 14;
    if (StartsWith(m, "iPad2,"))
        return n > 4 ? 15 : 10;
    if (StartsWith(m, "iPad3,"))
        return n > 3 ? 16 : 12;
    // "iPad4,3" gives 19, "iPad4,4" to "iPad4,6" give 20, and from "iPad4,7" on it is 23.
    if (StartsWith(m, "iPad4,"))
        return n >= 7 ? 23 : n >= 4 ? 20 : 19;
    // The lower bound sends "iPad5," without a number to the general iPad answer instead of 28.
    if (StartsWith(m, "iPad5,") && n >= 1)
        return n <= 2 ? 28 : 24;
    // This row and the next take only the listed numbers: "iPad6,11" matches neither and ends as
    // 10002.
    if (StartsWith(m, "iPad6,") && (n == 7 || n == 8))
        return 27;
    if (StartsWith(m, "iPad6,") && (n == 3 || n == 4))
        return 30;
    // The general family answers must stay below the specific rows, since these short prefixes
    // match those names too.
    if (StartsWith(m, "iPhone"))
        return 10001;
    if (StartsWith(m, "iPad"))
        return 10002;
    if (StartsWith(m, "iPod"))
        return 10003;
    return 0;
}

float DotsPerInchForGeneration(int g)
{
    // The general answers 10001, 10002 and 10003 have densities as well, so an unlisted model of a
    // known family still gets a usable number; other unlisted generations give 0.
    switch (g)
    {
    case 3:
    case 15:
        return 163.0f;
    case 8:
    case 9:
    case 11:
    case 13:
    case 14:
    case 17:
    case 18:
    case 20:
    case 21:
    case 23:
    case 25:
    case 28:
    case 29:
    case 31:
    case 10001:
    case 10003:
        return 326.0f;
    case 10:
        return 132.0f;
    case 12:
    case 16:
    case 19:
    case 24:
    case 27:
    case 30:
    case 10002:
        return 264.0f;
    case 22:
    case 26:
    case 32:
        return 401.0f;
    default:
        return 0.0f;
    }
}

int DeviceGeneration()
{
    // 0 is both "not computed" and "unknown machine", so an unknown machine is looked up again on
    // each call.
    if (g_Generation == 0)
        g_Generation = DeviceGenerationFromMachine(DeviceMachine());
    return g_Generation;
}

int DeviceIsGeneration27Or30()
{
    const int g = DeviceGeneration();
    return g == 27 || g == 30 ? 1 : 0;
}

float DeviceDotsPerInch()
{
    // A density of 0 is not negative, so it is kept like any other result and not worked out
    // again.
    if (g_Dpi < 0.0f)
        g_Dpi = DotsPerInchForGeneration(DeviceGeneration());
    return g_Dpi;
}

void ResetDeviceSettingsForTests()
{
    // Replacing the caches invalidates the text pointers returned before.
    for (TextCache* c : {&g_AdvertisingIdentifier, &g_Vendor, &g_Unique, &g_Name, &g_SystemName,
                         &g_SystemVersion, &g_Machine, &g_Language})
        *c = TextCache();
    g_ProcessorCount = 0;
    g_Generation = 0;
    g_Dpi = -1.0f;
}
