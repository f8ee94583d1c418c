#include "engine/player/web/HardwareStatistics.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <cstring>
#include <openssl/evp.h>
#include <sys/utsname.h>
#include <thread>

#include "engine/core/utilities/ApplicationFolders.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/core/utilities/CommandLine.h"
#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Preferences.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/core/utilities/VersionString.h"
#include "engine/files/FileOperations.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/interfaces/WWW.h"
#include "engine/textures/screen/ScreenManager.h"
#include "engine/interfaces/BuildSettings.h"
#include "engine/player/PlatformInfo.h"
#include "engine/interfaces/PlayerSettings.h"
#include "engine/player/web/WWWBindings.h"

namespace HardwareStatistics
{
std::string EscapeQueryValue(const std::string& text)
{
    static const char kHex[] = "0123456789abcdef";
    static const char kReserved[] = "@&;:<>=?\"'/\\!#%+";
    std::string out;
    out.reserve(text.size());
    for (const char c : text)
    {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte == ' ')
            out += '+';
        else if (byte < 0x20 || byte > 0x7E || std::strchr(kReserved, c) != nullptr)
        {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        }
        else
            out += c;
    }
    return out;
}

std::string RemoveDriverFromVersion(const std::string& version, const std::string& driver)
{
    if (driver.empty() || driver.size() > version.size())
        return version;
    const size_t at = version.find(driver);
    if (at == std::string::npos || at < 2)
        return version;
    std::string out = version;
    out.erase(at - 1, driver.size() + 1);
    return out;
}

std::string ReportDigest(const std::string& vendorId, const std::string& os, const std::string& cpu,
                         const std::string& gfxName, const std::string& gfxVendor,
                         const std::string& gfxVersion)
{
    const std::string text =
        std::string(kReportDigestText) + vendorId + os + cpu + gfxName + gfxVendor + gfxVersion;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr) != 1)
        return std::string();
    return BytesToHex(digest, length);
}

std::string BuildReportQuery(const ReportValues& v)
{
    const auto esc = &EscapeQueryValue;
    const auto dec = [](int32_t n) { return Format("%i", n); };
    const auto udec = [](uint32_t n) { return Format("%u", n); };
    const std::string version = RemoveDriverFromVersion(v.gfxVersion, v.gfxDriver);
    std::string q = "os=" + esc(v.os) + "&cpu=" + esc(v.cpu) + "&gfxname=" + esc(v.gfxName) +
                    "&gfxvendor=" + esc(v.gfxVendor) + "&gfxversion=" + esc(version) +
                    "&gfxdriver=" + esc(v.gfxDriver) + "&gfxshader=" + dec(v.gfxShader);
    if (v.hasGfxDevice)
        q += "&gfxapi=" + dec(v.gfxApi);
    q += "&gfxtex=" + udec(v.gfxTex) + "&gfxrt=" + udec(v.gfxRt) + "&gfxflags=" + udec(v.gfxFlags) +
         "&cpucount=" + dec(v.cpuCount) + "&cpufreq=" + dec(v.cpuFreq) + "&ram=" + dec(v.ramMB) +
         "&vram=" + dec(v.vramMB) + "&screen=" + esc(Format("%u x %u", v.screenWidth, v.screenHeight)) +
         "&dpi=" + dec(v.dpi) + "&platform=" + dec(8) + "&lang=" + esc(v.lang) +
         "&sensors=" + udec(v.sensors) + "&flags=" + udec(v.flags) +
         "&hash=" + ReportDigest(v.uuid, v.os, v.cpu, v.gfxName, v.gfxVendor, version) +
         "&appId=" + esc(v.appId) + "&debug=" + dec(v.debug) + "&uuid=" + v.uuid + "&model=" + v.model +
         "&torvo=" + v.engineVersion + "&build=" + v.build;
    if (!v.projectId.empty())
        q += "&projectId=" + v.projectId;
    q += "&localProjectId=" + v.localProjectId;
    if (v.hasConnectSettings)
        q += Format("&torvoId=%s", v.cloudUserId.c_str());
    if (v.vrActive)
        q += "&vrDeviceName=" + v.vrDeviceName + "&vrDeviceModel=" + v.vrDeviceModel;
    return q;
}

uint32_t GraphicsFeatureFlags(const GraphicsCaps& caps)
{
    const bool bits[16] = {true,
                           caps.hasNonPowerOfTwoTextures,
                           caps.hasComputeShaders,
                           caps.hasInstancing,
                           caps.hasSRGBReadWrite,
                           caps.hasNativeShadowMap,
                           false, // sparse textures
                           caps.hasFloat16VertexChannels,
                           caps.hasRenderTargetCube,
                           caps.hasRenderTarget3D,
                           caps.hasMultisampleTexture,
                           caps.has2DArrayTextures,
                           false, // timer queries
                           caps.has3DTextures,
                           true,
                           false}; // a render thread of its own
    uint32_t flags = 0;
    for (uint32_t bit = 0; bit < 16; ++bit)
        flags |= bits[bit] ? 1u << bit : 0u;
    return flags;
}

uint32_t BuildAndGraphicsFlags(const GraphicsCaps& caps)
{
    return (1u << 6) | (1u << 11) | (caps.hasNativeDepthTexture ? 1u << 24 : 0u) |
           (caps.hasShadowSamplers ? 1u << 25 : 0u) | (1u << 30) | (1u << 31);
}

uint32_t TextureFormatFlags(const GraphicsCaps& caps)
{
    static const int32_t kTextureFormats[] = {12, 33, 34, 36, 47, 57, 20, 17, 18};
    uint32_t flags = 1;
    for (size_t i = 0; i < std::size(kTextureFormats); ++i)
        if ((caps.textureFormatMask >> kTextureFormats[i]) & 1u)
            flags |= 1u << (i + 1);
    return flags;
}

uint32_t RenderTextureFormatFlags(const GraphicsCaps& caps)
{
    static const int32_t kRenderTextureFormats[] = {1, 3, 2, 11, 8, 14, 13};
    uint32_t flags = 1;
    for (size_t i = 0; i < std::size(kRenderTextureFormats); ++i)
        if ((caps.renderTextureFormatMask >> kRenderTextureFormats[i]) & 1u)
            flags |= 1u << (i + 1);
    return flags;
}

uint32_t SensorFlags(const std::string& model, const SensorAnswers& answers)
{
    return (answers.gyroscope ? 1u : 0u) | (SupportsAccelerometer() ? 1u << 1 : 0u) |
           (SupportsLocationService() ? 1u << 2 : 0u) | (answers.heading ? 1u << 3 : 0u) |
           (answers.multipleTouch ? 1u << 4 : 0u) | (model.rfind("iPhone", 0) == 0 ? 1u << 5 : 0u) |
           (answers.pressure ? 1u << 6 : 0u);
}

namespace
{
DeviceFacts s_DeviceFacts;

// The answer of a device fact, or fallback when the shell gave none.
std::string Fact(const char* (*fact)(), const std::string& fallback)
{
    const char* answer = fact != nullptr ? fact() : nullptr;
    return answer != nullptr ? std::string(answer) : fallback;
}
} // namespace

void SetDeviceFacts(const DeviceFacts& facts)
{
    s_DeviceFacts = facts;
}

ReportValues GatherReportValues()
{
    ReportValues v;
    struct utsname names = {};
    if (uname(&names) == 0)
    {
        v.os = std::string(names.sysname) + " " + names.release;
        v.cpu = names.machine;
        v.model = names.machine;
    }
    else
        v.cpu = "UNKNOWN";
    if (s_DeviceFacts.systemName != nullptr || s_DeviceFacts.systemVersion != nullptr)
        v.os = Fact(s_DeviceFacts.systemName, "") + " " + Fact(s_DeviceFacts.systemVersion, "");
    v.model = Fact(s_DeviceFacts.machine, v.model);
    v.uuid = Fact(s_DeviceFacts.vendorIdentifier, "");
    const GraphicsCaps& caps = GetGraphicsCaps();
    v.gfxName = caps.rendererString;
    v.gfxVendor = caps.vendorString;
    v.gfxVersion = caps.driverVersionString;
    v.gfxShader = caps.shaderLevel;
    v.vramMB = caps.videoMemoryMB;
    if (IsGfxDevice())
    {
        v.hasGfxDevice = true;
        v.gfxApi = GetRealGfxDevice().GetRenderer();
    }
    v.gfxTex = TextureFormatFlags(caps);
    v.gfxRt = RenderTextureFormatFlags(caps);
    v.gfxFlags = GraphicsFeatureFlags(caps);
    v.flags = BuildAndGraphicsFlags(caps);
    if (const ScreenManager* screen = GetScreenManagerPtr())
    {
        v.screenWidth = uint32_t(screen->GetWidth());
        v.screenHeight = uint32_t(screen->GetHeight());
        v.dpi = int32_t(screen->GetDPI());
    }
    v.lang = GetSystemLanguageISOCode(GetSystemLanguage());
    auto ask = [](bool (*answer)()) { return answer != nullptr && answer(); };
    SensorAnswers sensors;
    sensors.gyroscope = ask(s_DeviceFacts.gyroscopeAvailable);
    sensors.heading = ask(s_DeviceFacts.headingAvailable);
    sensors.multipleTouch = ask(s_DeviceFacts.multipleTouchEnabled);
    sensors.pressure = ask(s_DeviceFacts.pressureTouchAvailable);
    v.sensors = SensorFlags(v.model, sensors);
    v.cpuCount = int32_t(std::max(1u, std::thread::hardware_concurrency()));
    v.ramMB = GetPhysicalMemoryMB();
    v.engineVersion = kEngineVersionString;
    if (const PlayerSettings* player = GetPlayerSettingsPtr())
    {
        v.appId = player->bundleIdentifier;
        v.projectId = player->cloudProjectId;
        v.localProjectId = BytesToHex(player->productGUID.data, sizeof player->productGUID.data);
    }
    if (const BuildSettings* build = GetBuildSettingsPtr())
    {
        v.debug = build->isDebugBuild ? 1 : 0;
        v.build = build->m_Version;
    }
    return v;
}

std::string ReportUrl()
{
    const char* url = std::getenv("TORVO_HWSTATS_URL");
    if (url != nullptr && url[0] != '\0')
        return url;
    const char* server = std::getenv("TORVO_SERVICES_SERVER");
    if (server == nullptr || server[0] == '\0')
        return std::string();
    std::string base = server;
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base + "/HWStats.cgi";
}

namespace
{
WWW** s_Holder = nullptr;
} // namespace

WWW** GetReportHolder()
{
    return s_Holder;
}

void SendReport(void* holder)
{
    if (!IsInteractive())
        return;
    if (const PlayerSettings* player = GetPlayerSettingsPtr(); player != nullptr && !player->GetSubmitAnalytics())
        return;
    if (GetStringPreference("StatsDone", "") == "yes")
        return;
    const std::string url = ReportUrl();
    if (url.empty())
        return;
    SetStringPreference("StatsDone", "yes");
    const std::string query = BuildReportQuery(GatherReportValues());
    WWWHeaderMap headers;
    headers["Content-Type"] = "application/x-www-form-urlencoded";
    WWW* www = CreateWWW(url, query.data(), int32_t(query.size()), headers);
    WWW** cell = static_cast<WWW**>(holder);
    if (cell == nullptr)
    {
        if (www != nullptr)
            www->Release();
        return;
    }
    if (*cell != nullptr)
        (*cell)->Release();
    *cell = www;
}

void Install(void*)
{
    if (s_Holder != nullptr)
        return;
    s_Holder = new WWW*(nullptr);
    GetGlobalCallbacks().afterEngineInitGraphics.Register(&SendReport, s_Holder);
}

void Shutdown(void*)
{
    GetGlobalCallbacks().afterEngineInitGraphics.Unregister(&SendReport);
    if (s_Holder == nullptr)
        return;
    if (*s_Holder != nullptr)
        (*s_Holder)->Release();
    delete s_Holder;
    s_Holder = nullptr;
}

void RegisterReport()
{
    static bool s_Registered = false;
    if (s_Registered)
        return;
    s_Registered = true;
    GetStaticCallbackList().Add(&Install, &Shutdown, 0, nullptr);
}

namespace
{
// The registration happens during static initialisation, before the start-up pass runs the list.
const bool s_ReportRegistered = (RegisterReport(), true);
} // namespace
} // namespace HardwareStatistics

namespace Analytics
{
std::string ParseUserIdFromValues(const std::string& text)
{
    static const char kMarker[] = "\"userid\":\"";
    const size_t marker = text.find(kMarker);
    if (marker == std::string::npos)
        return std::string();
    const size_t begin = marker + sizeof kMarker - 1;
    const size_t end = text.find('"', begin);
    if (end == std::string::npos)
        return std::string();
    return text.substr(begin, end - begin);
}

std::string ReadUserIdFromDataFolder(const std::string& base, const std::string& project)
{
    const std::string folders[] = {base + "/Torvo/" + project + "/Analytics",
                                   base + "/Torvo/" + project + "/Cloud/Analytics"};
    for (const std::string& folder : folders)
    {
        std::string text;
        if (ReadWholeFile(text, (folder + "/values").c_str()))
            return ParseUserIdFromValues(text);
    }
    return std::string();
}

std::string GetCloudUserId(std::string& cache, const std::string& base, const std::string& project)
{
    static const char kKey[] = "torvo.cloud_userid";
    if (!cache.empty())
        return cache;
    cache = GetStringPreference(kKey, "");
    if (!cache.empty())
        return cache;
    cache = ReadUserIdFromDataFolder(base, project);
    if (!cache.empty())
    {
        SetStringPreference(kKey, cache.c_str());
        return cache;
    }
    uint8_t bytes[16];
    GenerateRandomIdentifier(bytes);
    cache = BytesToHex(bytes, sizeof bytes);
    // Every change of the preference store is saved at once, which is the flush.
    SetStringPreference(kKey, cache.c_str());
    return cache;
}
} // namespace Analytics
