// The data-file loader's sources in their order (the remote configuration's member, the downloaded copy,
// the built-in enciphered copy), with damaged, short and missing copies falling back and a remote text that
// is no JSON object going on to the local copies; and the game configuration read from what it delivers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "game/core/SaveCipher.h"
#include "game/core/tests/GameTestNative.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/services/Assets.h"
#include "game/services/OnlineServicesManager.h"
#include "game/services/PlayerIdentity.h"
#include "game/ui/GameConfiguration.h"
#include "game/ui/RemoteConfigValue.h"
#include "game/ui/StreamingDataLoader.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Encoding.h"
#include "platform/runtime/lib/Text.h"

namespace configuration_tests
{
namespace fs = std::filesystem;

rt::String* S(const std::string& text)
{
    return rt::StringNew(text.c_str());
}

std::vector<std::string> g_delivered;
std::vector<std::string> g_failures;
int g_ready = 0;

struct LoaderProbe : rt::Object
{
    void Loaded(rt::String* text) { g_delivered.push_back(rt::StringToUtf8(text)); }
    void Failed(rt::String* message) { g_failures.push_back(rt::StringToUtf8(message)); }
    void Ready() { ++g_ready; }
};

// The enciphered data-file format: the digest of the cipher text, then the cipher text.
std::vector<uint8_t> Encipher(const std::string& text, const char* passPhrase)
{
    auto* cipher = rt::NewObject<SaveCipher>(S(passPhrase));
    rt::Array<uint8_t>* plain = rt::Encoding::get_UTF8()->GetBytes(S(text));
    rt::Array<uint8_t>* body = cipher->Encrypt(plain);
    rt::Array<uint8_t>* digest = SaveCipher::ComputeHash(body);
    std::vector<uint8_t> out(digest->Data(), digest->Data() + 20);
    out.insert(out.end(), body->Data(), body->Data() + body->Length());
    return out;
}

void Write(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// An asset service that answers at the next pump: the file's path, or the failure with the unknown names.
class FakeAssets : public game::Assets
{
public:
    std::string path; // the downloaded copy's path; empty: the load fails
    int failure = 0;  // how it fails: 0 naming nothing, 1 the file as failed, 2 the file as unknown
    int loads = 0;
    std::vector<std::function<void()>> queue;
    void loadMetadataAsync(const Names&, MetadataSuccess, Failure) override {}
    void load(const Names& names, LoadSuccess onSuccess, Failure onFailure, Progress) override
    {
        ++loads;
        if (!path.empty())
            queue.push_back([=, this] { onSuccess({{names[0], path}}); });
        else
            queue.push_back([=, this]
                            { onFailure(failure == 1 ? names : Names{}, failure == 2 ? names : Names{}); });
    }
    void pump() override
    {
        auto due = std::move(queue);
        queue.clear();
        for (auto& answer : due)
            answer();
    }
};

constexpr const char* kPass = "test pass phrase";
constexpr const char* kFile = "settings.dat";

class DataFileLoader : public testing::Test
{
protected:
    void SetUp() override
    {
        static const bool registered = []
        {
            rt::ClassBuilder<LoaderProbe>(rt::ImageGetOrCreate("GameTests.dll"), "GameTests", "LoaderProbe")
                .TORVO_RT_METHOD(LoaderProbe, Loaded)
                .TORVO_RT_METHOD(LoaderProbe, Failed)
                .TORVO_RT_METHOD(LoaderProbe, Ready);
            return true;
        }();
        (void)registered;
        g_delivered.clear();
        g_failures.clear();
        g_ready = 0;
        m_dir = fs::temp_directory_path() / ("h136-loader-" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        gametest::Engine().streamingAssetsPath = (m_dir / "StreamingAssets").string();
        Write(m_dir / "StreamingAssets" / "Data" / kFile, Encipher(R"({"from":"built-in"})", kPass));
        ResetServices();
        m_probe = rt::NewObject<LoaderProbe>();
    }
    void TearDown() override
    {
        ResetServices();
        fs::remove_all(m_dir);
        gametest::ResetEngine();
    }
    static void ResetServices()
    {
        OnlineServicesManager::s_remoteConfigText = nullptr;
        OnlineServicesManager::s_remoteConfigEnded = false;
        OnlineServicesManager::s_remoteConfigReceived = nullptr;
        OnlineServicesManager::s_remoteConfigFailed = nullptr;
        OnlineServicesManager::s_isStarted = false;
        OnlineServicesManager::s_assets = nullptr;
        OnlineServicesManager::s_servicesReady = nullptr;
        OnlineServicesManager::s_servicesFailed = nullptr;
    }
    StreamingDataLoader* Loader(const char* file = kFile)
    {
        auto* loader = rt::NewObject<StreamingDataLoader>(S(file), S(kPass));
        loader->Load(rt::NewDelegate<StreamingTextCallback, &LoaderProbe::Loaded>(m_probe),
                     rt::NewDelegate<StreamingFailedCallback, &LoaderProbe::Failed>(m_probe));
        return loader;
    }
    // Online services that start up (the manager's object exists) with the asset service.
    void Online()
    {
        gametest::Create<OnlineServicesManager>();
        OnlineServicesManager::s_assets = &m_assets;
    }
    fs::path m_dir;
    FakeAssets m_assets;
    LoaderProbe* m_probe = nullptr;
};

TEST_F(DataFileLoader, TheRemoteMemberNamedAfterTheFileComesFirst)
{
    OnlineServicesManager::s_remoteConfigText = S(R"({"settings":{"a":"1"},"other":{"b":"2"}})");
    Online();
    Loader();
    ASSERT_EQ(g_delivered.size(), 1u);
    EXPECT_EQ(g_delivered[0], R"({"a":"1"})");
    EXPECT_EQ(m_assets.loads, 0) << "no file is touched";
    // The member's name is the file name up to its first dot.
    Loader("settings.v2.json");
    ASSERT_EQ(g_delivered.size(), 2u);
    EXPECT_EQ(g_delivered[1], R"({"a":"1"})");
}

TEST_F(DataFileLoader, EachSourceFallsBackToTheNext)
{
    const struct
    {
        const char* what;
        const char* remote;   // the remote configuration's text (null: the request fails)
        std::string download; // the downloaded copy's bytes ("-": the service fails, "": no file)
        int failure;
        std::string delivered; // "" for a failure
    } cases[] = {
        {"a remote text that is no JSON object", "[1,2]", "-", 0, R"({"from":"built-in"})"},
        {"a remote configuration without the member", R"({"x":{}})", "-", 0, R"({"from":"built-in"})"},
        {"a good download", nullptr, "good", 0, R"({"from":"download"})"},
        {"a tampered download", nullptr, "tampered", 0, R"({"from":"built-in"})"},
        {"a 19-byte download", nullptr, "short", 0, R"({"from":"built-in"})"},
        {"a download that is not there", nullptr, "", 0, R"({"from":"built-in"})"},
        {"a download that failed", nullptr, "-", 1, R"({"from":"built-in"})"},
        {"a name the server does not know", nullptr, "-", 2, R"({"from":"built-in"})"},
        {"an asset service failing without naming the file", nullptr, "-", 0, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        g_delivered.clear();
        g_failures.clear();
        ResetServices();
        Online();
        m_assets = FakeAssets{};
        const fs::path downloaded = m_dir / "Downloads" / kFile;
        fs::remove(downloaded);
        std::vector<uint8_t> bytes = Encipher(R"({"from":"download"})", kPass);
        if (c.download == "tampered")
            bytes[19] ^= 1;
        if (c.download == "short")
            bytes.resize(19);
        if (c.download != "" && c.download != "-")
            Write(downloaded, bytes);
        m_assets.path = c.download == "-" ? "" : downloaded.string();
        m_assets.failure = c.failure;
        Loader();
        EXPECT_TRUE(g_delivered.empty()) << "nothing before the request ends";
        if (c.remote != nullptr)
            OnlineServicesManager::ReceiveRemoteConfig(S(c.remote));
        else
            OnlineServicesManager::NotifyReady(); // a start-up that fetched no configuration
        m_assets.pump();
        if (c.delivered.empty())
        {
            EXPECT_TRUE(g_delivered.empty());
            EXPECT_EQ(g_failures.size(), 1u);
        }
        else
        {
            ASSERT_EQ(g_delivered.size(), 1u);
            EXPECT_EQ(g_delivered[0], c.delivered);
            EXPECT_TRUE(g_failures.empty());
        }
    }
}

TEST_F(DataFileLoader, AnOfflineGameReadsTheBuiltInCopyAtOnceAndCancelledCallbacksAreNotCalled)
{
    Loader();
    ASSERT_EQ(g_delivered.size(), 1u);
    EXPECT_EQ(g_delivered[0], R"({"from":"built-in"})");

    g_delivered.clear();
    Online();
    StreamingDataLoader* loader = Loader();
    loader->CancelCallbacks();
    OnlineServicesManager::FailRemoteConfig();
    m_assets.pump();
    EXPECT_TRUE(g_delivered.empty());
    EXPECT_TRUE(g_failures.empty());

    // A built-in copy that cannot be read ends the delivery with one log line and no callback.
    fs::remove(m_dir / "StreamingAssets" / "Data" / kFile);
    gametest::ResetEngine();
    ResetServices();
    gametest::LogLines().clear();
    Loader();
    EXPECT_TRUE(g_delivered.empty());
    EXPECT_TRUE(g_failures.empty());
    EXPECT_EQ(gametest::LogLines().size(), 1u);
}

class ConfigurationTest : public DataFileLoader
{
protected:
    void SetUp() override
    {
        DataFileLoader::SetUp();
        GameConfiguration::s_sections = nullptr;
        GameConfiguration::s_isReady = false;
        GameConfiguration::s_ready = nullptr;
        rt::CultureSetCurrent("");
    }
    void TearDown() override
    {
        GameConfiguration::s_sections = nullptr;
        GameConfiguration::s_isReady = false;
        GameConfiguration::s_ready = nullptr;
        rt::CultureSetCurrent("");
        DataFileLoader::TearDown();
    }
};

TEST_F(ConfigurationTest, TheRemoteTextIsNoObjectTheAssetsFailAndTheBuiltInCopyLoadsOnce)
{
    Write(m_dir / "StreamingAssets" / "Data" / GameConfiguration::kFileName,
          Encipher(R"({"shop":{"price":"1,5","count":" 12 ","on":"TRUE","name":"coin"},"bad":{"n":5}})",
                   GameConfiguration::kPassPhrase));
    Online();
    GameConfiguration::add_Loaded(rt::NewDelegate<GameAction, &LoaderProbe::Ready>(m_probe));
    auto* configuration = gametest::Create<GameConfiguration>();
    configuration->Awake();
    EXPECT_FALSE(GameConfiguration::get_IsLoaded());
    EXPECT_EQ(GameConfiguration::GetValue<int32_t>(S("shop"), S("count")), 0);
    EXPECT_EQ(GameConfiguration::GetValue<rt::String*>(S("shop"), S("name")), nullptr);
    // The services have started (the downloaded copy is asked for) and the asset service fails the file.
    OnlineServicesManager::s_isStarted = true;
    m_assets.failure = 1;
    OnlineServicesManager::ReceiveRemoteConfig(S("\"not an object\""));
    EXPECT_EQ(m_assets.loads, 1);
    m_assets.pump();
    EXPECT_EQ(g_ready, 1);
    EXPECT_TRUE(GameConfiguration::get_IsLoaded());
    EXPECT_TRUE(GameConfiguration::HasSection(S("shop")));
    EXPECT_FALSE(GameConfiguration::HasSection(S("bad"))) << "a number entry drops its section";
    EXPECT_EQ(GameConfiguration::GetValue<int32_t>(S("shop"), S("count")), 12);
    EXPECT_TRUE(GameConfiguration::GetValue<bool>(S("shop"), S("on")));
    EXPECT_EQ(rt::StringToUtf8(GameConfiguration::GetValue<rt::String*>(S("shop"), S("name"))), "coin");
    // Floats read in the current culture with every number style: thousands separators too.
    EXPECT_EQ(GameConfiguration::GetValue<float>(S("shop"), S("price")), 15.0f) << "invariant: 1,5 is 15";
    rt::CultureSetCurrent("fr-FR");
    EXPECT_EQ(GameConfiguration::GetValue<float>(S("shop"), S("price")), 1.5f) << "French: 1,5 is 1.5";
    rt::Hashtable* table = GameConfiguration::GetSectionTable(S("shop"));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->get_Count(), 4);
    configuration->OnDestroy();
    EXPECT_EQ(g_ready, 1);
}

// Seeds of the data-file fuzz target: a configuration file written with the save cipher and its damaged
// copies (a flipped digest byte, a flipped cipher byte, cut to 19 bytes), written into
// TORVO_WRITE_GAME_DATA_FILE_CORPUS when it names a folder (otherwise only read back here).
TEST_F(DataFileLoader, Corpus)
{
    const std::vector<uint8_t> good =
        Encipher(R"({"shop":{"price":"1,5","count":"12"},"daily":{"window_seconds":"60"}})",
                 GameConfiguration::kPassPhrase);
    std::vector<std::vector<uint8_t>> files = {good, good, good, good};
    files[1][3] ^= 0x40;
    files[2][25] ^= 0x01;
    files[3].resize(19);
    auto* reader = rt::NewObject<EncryptedTextFileReader>(S(GameConfiguration::kPassPhrase));
    const char* folder = std::getenv("TORVO_WRITE_GAME_DATA_FILE_CORPUS");
    for (size_t i = 0; i < files.size(); ++i)
    {
        const fs::path path = m_dir / ("data-" + std::to_string(i) + ".dat");
        Write(path, files[i]);
        EXPECT_EQ(rt::StringLength(reader->ReadText(S(path.string()))) > 0, i == 0) << i;
        if (folder != nullptr && *folder)
            Write(fs::path(folder) / ("data-" + std::to_string(i) + ".dat"), files[i]);
    }
}
// A remote configuration value's load waits while the services sign in an identity they know, and hands
// the text delivered meanwhile on when the sign-in links the identity or is given up; otherwise at once.
TEST_F(DataFileLoader, ARemoteValuesLoadWaitsForASignInOfAKnownIdentityToEnd)
{
    using M = OnlineServicesManager;
    auto* manager = gametest::Create<M>();
    auto* player = rt::New<PlayerIdentity>();
    player->Ctor(S("player-3"), S("c3"));
    const struct
    {
        bool services, known, linked;
        bool waits;
        bool abort; // how a waiting load's sign-in ends: given up, else linked
    } cases[] = {
        {false, true, false, false, false}, // no services manager
        {true, false, false, false, false}, // no identity known
        {true, true, true, false, false},   // already linked
        {true, true, false, true, false},   {true, true, false, true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.services << c.known << c.linked << c.abort);
        M::s_sdkOwner = c.services ? manager : nullptr;
        M::s_loginAborted = false;
        M::s_currentPlayer = c.known ? player : nullptr;
        M::s_identityReady = c.linked;
        M::s_identityLinked = nullptr;
        M::s_loginFlowAborted = nullptr;
        RemoteConfigValue::s_values = nullptr;
        g_delivered.clear();
        auto* value = rt::NewObject<RemoteConfigValue>(S("tables"), S("{}"));
        value->Load(rt::NewDelegate<RemoteConfigCallback, &LoaderProbe::Loaded>(m_probe));
        if (!c.waits)
        {
            EXPECT_EQ(g_delivered, std::vector<std::string>{"{}"});
            continue;
        }
        EXPECT_TRUE(g_delivered.empty());
        RemoteConfigValue::Install(S("tables"), S("{\"boxes\":[]}"));
        M::s_identityReady = !c.abort;
        ServicesNotification* ended = c.abort ? M::s_loginFlowAborted : M::s_identityLinked;
        ASSERT_NE(ended, nullptr);
        ended->Invoke();
        EXPECT_EQ(g_delivered, std::vector<std::string>{"{\"boxes\":[]}"});
        EXPECT_EQ(M::s_identityLinked, nullptr) << "the value stops listening";
        EXPECT_EQ(M::s_loginFlowAborted, nullptr);
    }
    M::s_sdkOwner = nullptr;
    M::s_currentPlayer = nullptr;
    M::s_identityReady = false;
    RemoteConfigValue::s_values = nullptr;
}
} // namespace configuration_tests
