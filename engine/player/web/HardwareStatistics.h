#pragma once
// The once-per-installation hardware-statistics report: the escaping of query values, the graphics version
// without its driver text, the report digest, the query, its post after graphics initialisation and the
// cloud user identifier kept in the preferences and the analytics folders.
#include <cstdint>
#include <string>

class WWW;
struct GraphicsCaps;

namespace HardwareStatistics
{
// The 28-character text mixed into the digest; the receiving service knows it too.
inline constexpr const char* kReportDigestText = "TorvoHWStats-7c2e9a41-5b08d3";
static_assert(std::char_traits<char>::length(kReportDigestText) == 28);

// A query value for application/x-www-form-urlencoded: a space becomes "+"; control bytes, bytes above
// 0x7E and the sixteen characters @ & ; : < > = ? " ' / \ ! # % + become "%" and two lowercase hex digits.
std::string EscapeQueryValue(const std::string& text);
// The version text without the driver text and the one character before it, when the driver text is not
// empty, not longer than the version and first occurs at position 2 or later; otherwise the version.
std::string RemoveDriverFromVersion(const std::string& version, const std::string& driver);
// MD5 over the digest text and the six values concatenated unescaped, as 32 lowercase hex digits.
std::string ReportDigest(const std::string& vendorId, const std::string& os, const std::string& cpu,
                         const std::string& gfxName, const std::string& gfxVendor,
                         const std::string& gfxVersion);

// The report's values before escaping, in the order of the query.
struct ReportValues
{
    std::string os, cpu, gfxName, gfxVendor, gfxVersion, gfxDriver;
    int32_t gfxShader = 0;
    bool hasGfxDevice = false;
    int32_t gfxApi = 0;
    uint32_t gfxTex = 1, gfxRt = 1, gfxFlags = 0x4001;
    int32_t cpuCount = 1, cpuFreq = 0, ramMB = 0, vramMB = 0;
    uint32_t screenWidth = 0, screenHeight = 0;
    int32_t dpi = 0;
    std::string lang;
    uint32_t sensors = 6;
    uint32_t flags = 0xC0000840u;
    std::string appId;
    int32_t debug = 0;
    std::string uuid, model, engineVersion, build, projectId, localProjectId;
    bool hasConnectSettings = false;
    std::string cloudUserId;
    bool vrActive = false;
    std::string vrDeviceName, vrDeviceModel;
};

// The flag words of the report from the graphics capability record. Graphics features: bits 0 and 14
// always; 1 non-power-of-two textures, 2 compute shaders, 3 instanced drawing, 4 sRGB reads and writes,
// 5 native shadow-map sampling, 7 half-precision vertex attributes, 8 cube render targets, 9 3D render
// targets, 10 multisampled textures, 11 2D array textures, 13 3D textures (sparse textures, timer queries
// and a render thread of their own, bits 6, 12 and 15, this engine does not have). Build and graphics:
// bits 6, 11, 30 and 31 always; 24 depth textures; 25 shadow samplers (the second native-shadow flag).
uint32_t GraphicsFeatureFlags(const GraphicsCaps& caps);
uint32_t BuildAndGraphicsFlags(const GraphicsCaps& caps);
// The texture formats 12, 33, 34, 36, 47, 57, 20, 17 and 18 that the record marks as bits 1 to 9; bit 0
// always.
uint32_t TextureFormatFlags(const GraphicsCaps& caps);
// The render-texture formats 1, 3, 2, 11, 8, 14 and 13 that the record marks as bits 1 to 7; bit 0 always.
uint32_t RenderTextureFormatFlags(const GraphicsCaps& caps);
// The shell's answers of the sensor word's device bits: gyroscope (bit 0), compass heading (bit 3), a view
// that accepts multiple touches (bit 4) and pressure-sensitive touch (bit 6).
struct SensorAnswers
{
    bool gyroscope = false;
    bool heading = false;
    bool multipleTouch = false;
    bool pressure = false;
};
// Sensors: bits 1 and 2 accelerometer and location service as the platform has them; bit 5 a device
// model text that begins with "iPhone"; bits 0, 3, 4 and 6 the shell's answers.
uint32_t SensorFlags(const std::string& model, const SensorAnswers& answers = SensorAnswers());

// The application/x-www-form-urlencoded query of the report, with its digest, in the service's field order.
std::string BuildReportQuery(const ReportValues& values);
// The shell's answers about the device; a null function or answer leaves the engine's own value.
struct DeviceFacts
{
    const char* (*vendorIdentifier)() = nullptr;
    const char* (*systemName)() = nullptr;
    const char* (*systemVersion)() = nullptr;
    const char* (*machine)() = nullptr;
    // The sensor word's device answers; a null function answers no.
    bool (*gyroscopeAvailable)() = nullptr;
    bool (*headingAvailable)() = nullptr;
    bool (*multipleTouchEnabled)() = nullptr;
    bool (*pressureTouchAvailable)() = nullptr;
};
void SetDeviceFacts(const DeviceFacts& facts);
// The values of this device and build as the engine and the shell's device facts know them.
ReportValues GatherReportValues();

// The receiver of the report, among the hosts the run is configured with: the setting TORVO_HWSTATS_URL,
// else the services server's "/HWStats.cgi" when TORVO_SERVICES_SERVER names one; empty (no report is
// sent, and none counts as sent) when neither is set. No run reports to a host it was not given.
std::string ReportUrl();

// The holder of the report's download object; null until Install.
WWW** GetReportHolder();
// Posts the report once per installation: not with "-batchmode" or "-automated", not when the player
// settings turn analytics off, not when the "StatsDone" preference is "yes", not without a receiver
// (ReportUrl). Stores "yes" first, so a failed post is not retried. holder is the cell that keeps the
// download object.
void SendReport(void* holder);
// Creates the holder and registers SendReport on the graphics-initialised callbacks.
void Install(void* userData);
// Unregisters SendReport and releases the download object and the holder.
void Shutdown(void* userData);
// Adds Install and Shutdown to the engine's start-up and shut-down list (once).
void RegisterReport();
} // namespace HardwareStatistics

namespace Analytics
{
// The identifier after the first "\"userid\":\"" up to the next double quote; empty without either.
std::string ParseUserIdFromValues(const std::string& text);
// The identifier in the "values" file of "<base>/Torvo/<project>/Analytics", else of
// "<base>/Torvo/<project>/Cloud/Analytics"; empty when neither can be read or holds one.
std::string ReadUserIdFromDataFolder(const std::string& base, const std::string& project);
// The cloud user identifier: the cache when set; else the preference "torvo.cloud_userid"; else the
// analytics folders' identifier (stored in the preference); else a new 32-digit identifier, stored and
// flushed. The cache is the connect-settings manager's field.
std::string GetCloudUserId(std::string& cache, const std::string& base, const std::string& project);
} // namespace Analytics
