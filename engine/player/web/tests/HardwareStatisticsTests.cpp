// The hardware-statistics report: query-value escaping, the graphics version without its driver text, the
// digest, the query in the field order, the once-per-install post and the cloud user identifier.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "engine/core/utilities/Preferences.h"
#include "engine/files/tests/FilesTestSupport.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/interfaces/WWW.h"
#include "engine/player/web/HardwareStatistics.h"
#include "engine/player/web/WWWBindings.h"
#include "tools/testserver/TestServer.h"

namespace webtest
{
// The server's report list carries over from one test to the next, so the tests below take its
// size before they post and compare against that, not against zero.
testserver::TestServer& Server();
}

namespace
{
TEST(HardwareStatistics, EscapesQueryValues)
{
    // A space becomes '+', so a literal plus has to become %2b or the two could not be told apart
    // after decoding. Hex digits are lowercase. The byte 0xE9 checks that a char with its high bit
    // set gives two digits, not a sign-extended value.
    const std::pair<std::string, std::string> cases[] = {
        {"a b+c/d", "a+b%2bc%2fd"},
        {"-_.~", "-_.~"},
        {"\xE9", "%e9"},
        {"@&;:<>=?\"'/\\!#%+", "%40%26%3b%3a%3c%3e%3d%3f%22%27%2f%5c%21%23%25%2b"},
        {std::string("\x01\x1f\x7f", 3), "%01%1f%7f"},
        {"Abc 123", "Abc+123"},
    };
    for (const auto& [text, escaped] : cases)
        EXPECT_EQ(HardwareStatistics::EscapeQueryValue(text), escaped) << text;
}

TEST(HardwareStatistics, TheGraphicsVersionLosesItsDriverText)
{
    struct Case
    {
        std::string version, driver, result;
    };
    // The driver text goes together with the character before it. In "a drv b drv" the first match
    // is at index 2, so four characters from index 1 are dropped and "a b drv" is left. A match at
    // index 0 or 1 leaves the version whole.
    const Case cases[] = {
        {"OpenGL ES 3.0 drv", "drv", "OpenGL ES 3.0"},
        {"drv OpenGL", "drv", "drv OpenGL"},    // at position 0
        {"Xdrv OpenGL", "drv", "Xdrv OpenGL"},  // at position 1
        {"OpenGL ES 3.0", "", "OpenGL ES 3.0"}, // no driver text
        {"a drv b drv", "drv", "a b drv"},      // the first occurrence only
        {"ab", "abc", "ab"},                    // longer than the version
        {"OpenGL", "Metal", "OpenGL"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HardwareStatistics::RemoveDriverFromVersion(c.version, c.driver), c.result) << c.version;
}

TEST(HardwareStatistics, TheDigestIsTheLowercaseMd5OfTheTextAndTheValues)
{
    // Checking the length of the fixed text on its own tells an edit of that text apart from a
    // change in the order or choice of the hashed values, which would also alter the digest below.
    EXPECT_EQ(std::string(HardwareStatistics::kReportDigestText).size(), 28u);
    // The version is passed here without driver text. The query test expects this same digest from
    // values whose version still ends in " drv", so the query builder has to strip the version
    // before hashing it.
    EXPECT_EQ(HardwareStatistics::ReportDigest("VID", "iOS 9.3", "arm64", "Apple A9 GPU", "Apple Inc.",
                                               "OpenGL ES 3.0"),
              "60103a5a2ed5860755508d6256426f3c");
}

// The values files are read through the engine's file system, which the fixture creates.
class AnalyticsFolders : public filestest::FileSystemTest
{
};

TEST_F(AnalyticsFolders, TheUserIdComesFromTheFirstValuesFileThatOpens)
{
    // The whole key has to match, so "user" finds nothing, and a value without its closing quote
    // gives an empty identifier instead of the rest of the text.
    const std::pair<std::string, std::string> parses[] = {
        {"{\"a\":1,\"userid\":\"abc123\",\"b\":\"x\"}", "abc123"},
        {"{\"userid\":\"\"}", ""},
        {"{\"userid\":\"unterminated", ""},
        {"{\"user\":\"abc\"}", ""},
        {"", ""},
    };
    for (const auto& [text, id] : parses)
        EXPECT_EQ(Analytics::ParseUserIdFromValues(text), id) << text;

    namespace fs = std::filesystem;
    // The process id keeps test runs that overlap on one machine out of each other's folders. The
    // removal that follows clears what an earlier process with the same id may have left.
    const fs::path base = fs::temp_directory_path() / ("analytics-" + std::to_string(::getpid()));
    fs::remove_all(base);
    // A missing folder gives an empty identifier and is not an error.
    EXPECT_EQ(Analytics::ReadUserIdFromDataFolder(base.string(), "proj"), "");
    fs::create_directories(base / "Torvo/proj/Cloud/Analytics");
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the next line reads it.
    std::ofstream(base / "Torvo/proj/Cloud/Analytics/values") << "{\"userid\":\"cloud-id\"}";
    EXPECT_EQ(Analytics::ReadUserIdFromDataFolder(base.string(), "proj"), "cloud-id");
    // The first folder wins once its file opens, even without an identifier in it.
    fs::create_directories(base / "Torvo/proj/Analytics");
    // Both files exist from here on, so getting "first-id" shows that the project's own Analytics
    // folder is tried before the one under Cloud.
    std::ofstream(base / "Torvo/proj/Analytics/values") << "{\"userid\":\"first-id\"}";
    EXPECT_EQ(Analytics::ReadUserIdFromDataFolder(base.string(), "proj"), "first-id");
    // Truncating leaves a file that opens but is empty. The result must then be empty, although
    // the Cloud file still holds "cloud-id": the search stops at the first file that opens, not at
    // the first identifier.
    std::ofstream(base / "Torvo/proj/Analytics/values", std::ios::trunc);
    EXPECT_EQ(Analytics::ReadUserIdFromDataFolder(base.string(), "proj"), "");
    EXPECT_EQ(Analytics::ReadUserIdFromDataFolder(base.string(), "other"), "");
    fs::remove_all(base);
}
} // namespace

namespace
{
// Runs the player loop's web step until the download is done (20 s at most).
void RunUntilDone(WWW& www)
{
    // A steady clock keeps the limit right if the system time is changed. Running out of time is
    // not reported here; the callers' checks on the received reports show it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!www.IsDone() && std::chrono::steady_clock::now() < end)
    {
        // A finished transfer becomes done in this step, so waiting without calling it would run
        // into the time limit.
        GetPlayerLoopServices().completeWebRequests();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// A report in the field order, escaped as the engine escapes it, through a download object.
std::vector<testserver::TestServer::HardwareReport> Post(const std::string& hash,
                                                         const std::string& contentType)
{
    using HardwareStatistics::EscapeQueryValue;
    testserver::TestServer& server = webtest::Server();
    server.addWebRoutes();
    // Posts of earlier tests are still in the list; this count marks where the report of this call
    // begins.
    const size_t before = server.hardwareReports().size();
    // The system, processor, graphics and uuid values repeat those the caller hashes, so changing
    // one here without the other makes the valid post fail. The hash goes in as given, which lets
    // a caller send a wrong one. The gfxflags and flags numbers are 0x4001 and 0xC0000840 in
    // decimal, the fixed bits checked in the flag test below.
    const std::string query =
        "os=" + EscapeQueryValue("iOS 9.3") + "&cpu=arm64&gfxname=" + EscapeQueryValue("Apple A9 GPU") +
        "&gfxvendor=" + EscapeQueryValue("Apple Inc.") + "&gfxversion=" + EscapeQueryValue("OpenGL ES 3.0") +
        "&gfxdriver=drv&gfxshader=30&gfxapi=11&gfxtex=1&gfxrt=1&gfxflags=16385&cpucount=2"
        "&cpufreq=0&ram=2048&vram=512&screen=" +
        EscapeQueryValue("750 x 1334") +
        "&dpi=326&platform=8&lang=en&sensors=7&flags=3221227584&hash=" + hash +
        "&appId=com.x&debug=0&uuid=VID&model=iPhone8,1&torvo=1&build=1.0&localProjectId=0";
    WWWHeaderMap headers;
    headers["Content-Type"] = contentType;
    // Passing post data makes the request a POST. The query string stays in scope until after
    // Release, so the pointer is valid for as long as the download is used.
    WWW* www = CreateWWW(server.httpUrl("/HWStats.cgi"), query.data(), int32_t(query.size()), headers);
    RunUntilDone(*www);
    www->Release();
    std::vector<testserver::TestServer::HardwareReport> reports = server.hardwareReports();
    // Drops the older reports: with three before the post and four after it, the one left is this
    // call's.
    reports.erase(reports.begin(), reports.begin() + long(before));
    return reports;
}

TEST(HardwareStatistics, TheReceiverChecksTheDigestAndTheContentType)
{
    const std::string hash = HardwareStatistics::ReportDigest("VID", "iOS 9.3", "arm64", "Apple A9 GPU",
                                                              "Apple Inc.", "OpenGL ES 3.0");
    // The accepted post comes first as the reference; each of the two posts after it changes one
    // thing, so the reported problem can be tied to that change.
    auto reports = Post(hash, "application/x-www-form-urlencoded");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].problem, "");
    reports = Post(std::string(32, '0'), "application/x-www-form-urlencoded");
    // A report the receiver objects to is still recorded, with the reason in its problem text, so
    // the count is one here as well.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].problem.find("does not match"), std::string::npos) << reports[0].problem;
    // The valid hash is used again, which leaves the content type as the only difference from the
    // accepted post.
    reports = Post(hash, "text/plain");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].problem.find("Content-Type"), std::string::npos) << reports[0].problem;
}
} // namespace

namespace
{
HardwareStatistics::ReportValues SampleValues()
{
    // Fields not set here keep their defaults, and the query test relies on that: the screen reads
    // "0 x 0" and the optional fields stay out until the test sets their values.
    HardwareStatistics::ReportValues v;
    v.os = "iOS 9.3";
    v.cpu = "arm64";
    v.gfxName = "Apple A9 GPU";
    v.gfxVendor = "Apple Inc.";
    // The driver text is left in on purpose, so that the builder has to remove it for both the
    // gfxversion field and the hash.
    v.gfxVersion = "OpenGL ES 3.0 drv";
    v.gfxDriver = "drv";
    v.uuid = "VID";
    v.localProjectId = "0";
    return v;
}

// Field names of a query, in order.
std::vector<std::string> FieldNames(const std::string& query)
{
    std::vector<std::string> names;
    size_t at = 0;
    // The last field has no '&' after it, so its end is the query's size and the next start is one
    // past that, which ends the loop. For "a=1&b=2" the starts are 0, 4 and then 8, beyond the
    // size of 7. Using <= also makes a trailing '&' show up as an empty name.
    while (at <= query.size())
    {
        const size_t end = std::min(query.find('&', at), query.size());
        // Each field needs its '=', even with an empty value, because the search for it is not
        // limited to the current field.
        names.push_back(query.substr(at, query.find('=', at) - at));
        at = end + 1;
    }
    return names;
}

TEST(HardwareStatistics, TheQueryKeepsTheFieldOrderAndLeavesOutAbsentFields)
{
    HardwareStatistics::ReportValues v = SampleValues();
    const std::string plain = HardwareStatistics::BuildReportQuery(v);
    // These names are expected even when their values are empty or zero. A new unconditional field
    // belongs here at its place in the query, and the insert position used for gfxapi below may
    // then have to move.
    const std::vector<std::string> always = {
        "os",       "cpu",    "gfxname", "gfxvendor", "gfxversion", "gfxdriver", "gfxshader", "gfxtex",
        "gfxrt",    "gfxflags", "cpucount", "cpufreq", "ram",       "vram",      "screen",    "dpi",
        "platform", "lang",   "sensors", "flags",     "hash",       "appId",     "debug",     "uuid",
        "model",    "torvo",  "build",   "localProjectId"};
    EXPECT_EQ(FieldNames(plain), always);
    EXPECT_NE(plain.find("&gfxversion=OpenGL+ES+3.0&"), std::string::npos) << plain;
    EXPECT_NE(plain.find("&platform=8&"), std::string::npos);
    EXPECT_NE(plain.find("&screen=0+x+0&"), std::string::npos);
    EXPECT_NE(plain.find("&hash=60103a5a2ed5860755508d6256426f3c&"), std::string::npos) << plain;

    // These values together bring in the optional fields, whose places in the order are checked
    // next.
    v.hasGfxDevice = true;
    v.gfxApi = 11;
    v.projectId = "cloud-proj";
    v.hasConnectSettings = true;
    v.cloudUserId = "uid";
    v.vrActive = true;
    v.vrDeviceName = "dev";
    v.vrDeviceModel = "model";
    const std::string full = HardwareStatistics::BuildReportQuery(v);
    std::vector<std::string> expected = always;
    // Index 7 is gfxtex, so gfxapi lands between gfxshader and gfxtex.
    expected.insert(expected.begin() + 7, "gfxapi");
    // One before the end is localProjectId, so projectId goes in front of it. This has to happen
    // before the three names are appended, since the end moves with them.
    expected.insert(expected.end() - 1, "projectId");
    expected.insert(expected.end(), {"torvoId", "vrDeviceName", "vrDeviceModel"});
    EXPECT_EQ(FieldNames(full), expected);
    EXPECT_NE(full.find("&gfxapi=11&"), std::string::npos);
    EXPECT_NE(full.find("&torvoId=uid&vrDeviceName=dev&vrDeviceModel=model"), std::string::npos) << full;
}

// The report as the player posts it, against the test server's receiver; "StatsDone" makes it once only.
class HardwareStatsReport : public filestest::FileSystemTest
{
};

TEST_F(HardwareStatsReport, OnePostOnAFreshInstallNoneOnTheNextStart)
{
    testserver::TestServer& server = webtest::Server();
    server.addWebRoutes();
    setenv("TORVO_HWSTATS_URL", server.httpUrl("/HWStats.cgi").c_str(), 1);
    // Without the mark the player counts as a fresh install, whatever an earlier run left in the
    // preferences.
    DeletePreference("StatsDone");
    const size_t before = server.hardwareReports().size();
    WWW* holder = nullptr;
    const auto post = [&]
    {
        // SendReport hands the download out through the pointer and leaves it null when there is
        // nothing to post. The test runs a download it gets and releases it.
        HardwareStatistics::SendReport(&holder);
        if (holder != nullptr)
            RunUntilDone(*holder);
    };
    post();
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(GetStringPreference("StatsDone", ""), "yes");
    std::vector<testserver::TestServer::HardwareReport> reports = server.hardwareReports();
    ASSERT_EQ(reports.size(), before + 1);
    EXPECT_EQ(reports.back().problem, "");
    holder->Release();
    // Cleared so that a null pointer after the second call proves no download was made, and so
    // that the lambda cannot run the one just released.
    holder = nullptr;
    post();
    EXPECT_EQ(holder, nullptr);
    EXPECT_EQ(server.hardwareReports().size(), before + 1);
    // The preference and the environment outlive this test, so both are put back for the tests
    // that follow.
    DeletePreference("StatsDone");
    unsetenv("TORVO_HWSTATS_URL");
}

// Without a configured receiver nothing is posted, and the install still counts as unreported; with only
// the services server configured, the report goes there.
TEST_F(HardwareStatsReport, WithoutAReceiverNothingIsSentAndTheServicesServerReceivesIt)
{
    testserver::TestServer& server = webtest::Server();
    server.addWebRoutes();
    // Either variable alone would provide a receiver, so both have to go.
    unsetenv("TORVO_HWSTATS_URL");
    unsetenv("TORVO_SERVICES_SERVER");
    DeletePreference("StatsDone");
    WWW* holder = nullptr;
    HardwareStatistics::SendReport(&holder);
    EXPECT_EQ(holder, nullptr) << "no download was made";
    // The mark must stay unset when nothing could be sent; otherwise the second SendReport below
    // would post nothing.
    EXPECT_EQ(GetStringPreference("StatsDone", ""), "");

    const size_t before = server.hardwareReports().size();
    setenv("TORVO_SERVICES_SERVER", server.httpUrl("/").c_str(), 1);
    HardwareStatistics::SendReport(&holder);
    ASSERT_NE(holder, nullptr);
    RunUntilDone(*holder);
    EXPECT_EQ(GetStringPreference("StatsDone", ""), "yes");
    const std::vector<testserver::TestServer::HardwareReport> reports = server.hardwareReports();
    ASSERT_EQ(reports.size(), before + 1);
    EXPECT_EQ(reports.back().problem, "");
    holder->Release();
    DeletePreference("StatsDone");
    unsetenv("TORVO_SERVICES_SERVER");
}

// The report goes to a host the run was given, or nowhere: its own setting, else the services server.
TEST(HardwareStatistics, TheReceiverIsAConfiguredHostOrNone)
{
    struct Case
    {
        const char* hwstats;
        const char* services;
        std::string url;
    };
    // An empty variable counts like an unset one. The report's own setting wins and is used as it
    // stands, while the services setting is a base to which HWStats.cgi is added with a single
    // slash, whether or not the base ends in one.
    const Case cases[] = {
        {nullptr, nullptr, ""},
        {"", "", ""},
        {"http://127.0.0.1:9/HWStats.cgi", nullptr, "http://127.0.0.1:9/HWStats.cgi"},
        {"http://127.0.0.1:9/HWStats.cgi", "http://127.0.0.1:7", "http://127.0.0.1:9/HWStats.cgi"},
        {nullptr, "http://127.0.0.1:7", "http://127.0.0.1:7/HWStats.cgi"},
        {"", "https://127.0.0.1:7/", "https://127.0.0.1:7/HWStats.cgi"},
    };
    for (const Case& c : cases)
    {
        // Each case sets or unsets both variables, so nothing carries over from the case before.
        // Null means unset and "" means set but empty, which are different states of the
        // environment.
        for (const auto& [name, value] :
             {std::pair{"TORVO_HWSTATS_URL", c.hwstats}, {"TORVO_SERVICES_SERVER", c.services}})
            if (value != nullptr)
                setenv(name, value, 1);
            else
                unsetenv(name);
        EXPECT_EQ(HardwareStatistics::ReportUrl(), c.url)
            << (c.hwstats ? c.hwstats : "(unset)") << ", " << (c.services ? c.services : "(unset)");
    }
    unsetenv("TORVO_HWSTATS_URL");
    unsetenv("TORVO_SERVICES_SERVER");
}

TEST(HardwareStatistics, TheShellsDeviceFactsNameTheSystemTheMachineAndTheVendorId)
{
    HardwareStatistics::DeviceFacts facts;
    facts.vendorIdentifier = [] { return "VENDOR-1"; };
    facts.systemName = [] { return "iOS"; };
    facts.systemVersion = [] { return "9.3"; };
    facts.machine = [] { return "iPhone8,1"; };
    facts.multipleTouchEnabled = [] { return true; };
    HardwareStatistics::SetDeviceFacts(facts);
    HardwareStatistics::ReportValues v = HardwareStatistics::GatherReportValues();
    // Bit 4 comes from the multiple-touch answer and bit 5 from the "iPhone" prefix of the machine
    // name. Bit 0 must stay clear because no gyroscope answer was supplied.
    EXPECT_EQ(v.sensors & ((1u << 4) | (1u << 5)), (1u << 4) | (1u << 5));
    EXPECT_EQ(v.sensors & 1u, 0u);
    EXPECT_EQ(v.os, "iOS 9.3");
    EXPECT_EQ(v.model, "iPhone8,1");
    EXPECT_EQ(v.uuid, "VENDOR-1");
    // A machine name of null must still give a model that is not empty. The cast makes the lambda
    // return const char* like the others, where a bare nullptr would make it return
    // std::nullptr_t.
    facts.machine = [] { return static_cast<const char*>(nullptr); };
    HardwareStatistics::SetDeviceFacts(facts);
    EXPECT_FALSE(HardwareStatistics::GatherReportValues().model.empty());
    // The facts stay in force until replaced, so the defaults are put back for later tests; the
    // vendor identifier is then empty again.
    HardwareStatistics::SetDeviceFacts(HardwareStatistics::DeviceFacts());
    EXPECT_EQ(HardwareStatistics::GatherReportValues().uuid, "");
}

// Each capability of the record moves its own bit of the flag words; the fixed bits stay whatever the
// record says. The device model's "iPhone" prefix is the sensors' bit 5.
TEST(HardwareStatistics, TheFlagWordsCarryTheCapabilitiesBitByBit)
{
    // The starting record for the cases below. Capabilities not cleared here are expected to be
    // off by default, so one that defaults to on must be cleared here before it is added to the
    // table.
    GraphicsCaps none;
    none.hasNonPowerOfTwoTextures = false;
    none.has3DTextures = false;
    none.has2DArrayTextures = false;
    none.hasRenderTargetCube = false;
    none.hasRenderTarget3D = false;
    none.hasNativeShadowMap = false;
    none.hasNativeDepthTexture = false;
    none.renderTextureFormatMask = 0;
    none.textureFormatMask = 0;
    none.hasShadowSamplers = false;
    // 0x4001 is bits 0 and 14, and 0xC0000840 is bits 6, 11, 30 and 31. These are set although the
    // record offers nothing.
    EXPECT_EQ(HardwareStatistics::GraphicsFeatureFlags(none), 0x4001u);
    EXPECT_EQ(HardwareStatistics::BuildAndGraphicsFlags(none), 0xC0000840u);
    EXPECT_EQ(HardwareStatistics::RenderTextureFormatFlags(none), 1u);
    EXPECT_EQ(HardwareStatistics::TextureFormatFlags(none), 1u);
    struct Case
    {
        bool GraphicsCaps::*capability;
        uint32_t bit;
    };
    const Case features[] = {
        {&GraphicsCaps::hasNonPowerOfTwoTextures, 1},
        {&GraphicsCaps::hasComputeShaders, 2},
        {&GraphicsCaps::hasInstancing, 3},
        {&GraphicsCaps::hasSRGBReadWrite, 4},
        {&GraphicsCaps::hasNativeShadowMap, 5},
        {&GraphicsCaps::hasFloat16VertexChannels, 7},
        {&GraphicsCaps::hasRenderTargetCube, 8},
        {&GraphicsCaps::hasRenderTarget3D, 9},
        {&GraphicsCaps::hasMultisampleTexture, 10},
        {&GraphicsCaps::has2DArrayTextures, 11},
        {&GraphicsCaps::has3DTextures, 13},
    };
    for (const Case& c : features)
    {
        SCOPED_TRACE(c.bit);
        // A fresh copy for each case keeps one capability's bit from hiding a mistake in the next.
        // For hasNativeShadowMap, bit 5, the expected word is 0x4001 | 0x20 = 0x4021.
        GraphicsCaps caps = none;
        caps.*c.capability = true;
        EXPECT_EQ(HardwareStatistics::GraphicsFeatureFlags(caps), 0x4001u | (1u << c.bit));
    }
    GraphicsCaps depth = none;
    depth.hasNativeDepthTexture = true;
    EXPECT_EQ(HardwareStatistics::BuildAndGraphicsFlags(depth), 0xC0000840u | (1u << 24));
    GraphicsCaps samplers = none;
    samplers.hasShadowSamplers = true;
    EXPECT_EQ(HardwareStatistics::BuildAndGraphicsFlags(samplers), 0xC0000840u | (1u << 25));
    // Texture formats 12, 33, 34, 36, 47, 57, 20, 17 and 18 are bits 1 to 9, in that order; others none.
    const uint32_t textures[] = {12, 33, 34, 36, 47, 57, 20, 17, 18};
    for (uint32_t i = 0; i < 9; ++i)
    {
        GraphicsCaps caps = none;
        // The shift needs 64 bits because the format numbers go up to 57.
        caps.textureFormatMask = uint64_t(1) << textures[i];
        // 2u << i is bit i + 1, next to the fixed bit 0. Format 36 is at index 3, so it gives 1 |
        // 16 = 17.
        EXPECT_EQ(HardwareStatistics::TextureFormatFlags(caps), 1u | (2u << i)) << textures[i];
    }
    GraphicsCaps others = none;
    // Turns on the other 55 formats at once; none of them may add a bit.
    others.textureFormatMask = ~((uint64_t(1) << 12) | (uint64_t(1) << 33) | (uint64_t(1) << 34) | (uint64_t(1) << 36) |
                                 (uint64_t(1) << 47) | (uint64_t(1) << 57) | (uint64_t(1) << 20) | (uint64_t(1) << 17) |
                                 (uint64_t(1) << 18));
    EXPECT_EQ(HardwareStatistics::TextureFormatFlags(others), 1u);
    // Render-texture formats 1, 3, 2, 11, 8, 14 and 13 are bits 1 to 7, in that order.
    const uint32_t formats[] = {1, 3, 2, 11, 8, 14, 13};
    for (uint32_t i = 0; i < 7; ++i)
    {
        GraphicsCaps caps = none;
        caps.renderTextureFormatMask = 1u << formats[i];
        EXPECT_EQ(HardwareStatistics::RenderTextureFormatFlags(caps), 1u | (2u << i)) << formats[i];
    }
    // The other sensor bits are compared with this base instead of a fixed number, so the checks
    // show just what the model name or an answer adds.
    const uint32_t base = HardwareStatistics::SensorFlags("x86_64");
    EXPECT_EQ(base & (1u << 5), 0u);
    EXPECT_EQ(HardwareStatistics::SensorFlags("iPhone8,1"), base | (1u << 5));
    EXPECT_EQ(HardwareStatistics::SensorFlags("iPad6,3"), base);
    // The shell's device answers: gyroscope bit 0, heading bit 3, multiple touches bit 4, pressure bit 6.
    const struct
    {
        HardwareStatistics::SensorAnswers answers;
        uint32_t bit;
    } answers[] = {{{true, false, false, false}, 1u << 0},
                   {{false, true, false, false}, 1u << 3},
                   {{false, false, true, false}, 1u << 4},
                   {{false, false, false, true}, 1u << 6}};
    for (const auto& a : answers)
    {
        // The bit has to be clear in the base, or the check after it would pass even if the answer
        // had no effect.
        EXPECT_EQ(base & a.bit, 0u);
        EXPECT_EQ(HardwareStatistics::SensorFlags("iPad6,3", a.answers), base | a.bit) << a.bit;
    }
}

TEST_F(AnalyticsFolders, TheCloudUserIdComesFromTheCacheThePreferenceTheFolderOrIsMade)
{
    namespace fs = std::filesystem;
    const fs::path base = fs::temp_directory_path() / ("cloudid-" + std::to_string(::getpid()));
    fs::remove_all(base);
    // A stored preference would be used before the folder, so it is removed to let the values file
    // be reached.
    DeletePreference("torvo.cloud_userid");
    fs::create_directories(base / "Torvo/proj/Analytics");
    std::ofstream(base / "Torvo/proj/Analytics/values") << "{\"userid\":\"folder-id\"}";
    std::string cache;
    EXPECT_EQ(Analytics::GetCloudUserId(cache, base.string(), "proj"), "folder-id");
    // An identifier found in the folder is also stored as the preference.
    EXPECT_EQ(GetStringPreference("torvo.cloud_userid", ""), "folder-id");

    // No preference and no file: a new identifier, stored; the cache answers afterwards.
    DeletePreference("torvo.cloud_userid");
    // The cache is asked first and still holds "folder-id", so without this no new identifier
    // would be made.
    cache.clear();
    const std::string made = Analytics::GetCloudUserId(cache, base.string(), "none");
    ASSERT_EQ(made.size(), 32u);
    EXPECT_EQ(made.find_first_not_of("0123456789abcdef"), std::string::npos) << made;
    EXPECT_EQ(GetStringPreference("torvo.cloud_userid", ""), made);
    // With the preference gone and no values file for this project, the cache is the one place the
    // same identifier can come from. The check after it shows that an answer from the cache does
    // not write the preference again.
    DeletePreference("torvo.cloud_userid");
    EXPECT_EQ(Analytics::GetCloudUserId(cache, base.string(), "none"), made);
    EXPECT_EQ(GetStringPreference("torvo.cloud_userid", ""), "");

    // A stored preference wins over the folder.
    SetStringPreference("torvo.cloud_userid", "pref-id");
    cache.clear();
    EXPECT_EQ(Analytics::GetCloudUserId(cache, base.string(), "proj"), "pref-id");
    DeletePreference("torvo.cloud_userid");
    fs::remove_all(base);
}
} // namespace
