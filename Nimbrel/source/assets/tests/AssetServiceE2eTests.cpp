// The asset service against the fake cloud over HTTPS: metadata of both API versions, downloads verified
// by size and MD5 (computed by the server with OpenSSL), resumes after a HEAD probe, and the hostile
// answers a content server can give: a cut, an error body in a resume, a whole answer to a range, corrupt
// content, a stall and names that would leave the cache folder.
#include "Nimbrel/source/assets/AssetCache.h"
#include "Nimbrel/source/assets/Assets.h"
#include "Nimbrel/source/core/CloudRegistryValues.h"
#include "Nimbrel/source/core/Digests.h"
#include "Nimbrel/source/tests/RoadTestSupport.h"
#include "Vortel/modules/io/FileSystem.h"
#include "Vortel/modules/net/tests/NetTestSupport.h"
#include "Vortel/modules/util/Json.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using Route = testserver::TestServer::CloudRoute;
using hxn::Assets;
using roadtest::pumpUntil;

// Uses the program's own hasher, so comparing the result with a hash the server listed also checks
// that both sides compute the same digest.
std::string md5(const std::string& text)
{
    hxn::Md5Hasher hasher;
    hasher.update(text.data(), text.size());
    hasher.finish();
    return hasher.hexDigest();
}

// Repeatable test bytes that depend on the index and the seed alone, so a shorter text is a prefix
// of a longer one with the same seed. With seed 'a', index 0 gives 'a' and index 1 gives 'h', 7
// further. The i / 251 term shifts the 61-byte cycle by one every 251 bytes, which helps to show a
// piece written at the wrong offset. Sums above 127 give bytes outside ASCII, so the files are not
// plain text.
std::string content(size_t bytes, char seed)
{
    std::string out(bytes, '\0');
    for (size_t i = 0; i < bytes; ++i)
        out[i] = char(seed + (i * 7 + i / 251) % 61);
    return out;
}

// Opened as binary so that no line ending is translated. A file that cannot be opened reads as an
// empty string, so a comparison with non-empty content also proves that the file exists.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// One progress report, with its fields in the order of the callback's arguments, which the braces
// in Outcome::onProgress rely on.
struct Progress
{
    Assets::PathMap loaded;
    Assets::Names pending;
    double total = 0;
    double done = 0;
};

// Collects what one request reports. The callbacks it hands out capture this, so the object has to
// stay in place until the final report has run or the service is gone.
struct Outcome
{
    std::optional<Assets::PathMap> paths;
    std::optional<Assets::InfoMap> metadata;
    std::optional<int> code;
    Assets::Names requested;
    Assets::Names failed;
    std::string message;
    std::vector<Progress> progress;
    // Tests whether a result arrived and not what it holds: a success with an empty map and an
    // error code of 0 both count as done.
    bool done() const { return paths || metadata || code; }
    Assets::LoadSuccessCallback success()
    {
        return [this](const Assets::PathMap& p) { paths = p; };
    }
    Assets::MetadataCallback metadataSuccess()
    {
        return [this](const Assets::InfoMap& m) { metadata = m; };
    }
    Assets::LoadErrorCallback failure()
    {
        return [this](const Assets::Names& r, const Assets::Names& f, Assets::ErrorCode c, const std::string& m)
        {
            requested = r;
            failed = f;
            code = int(c);
            message = m;
        };
    }
    Assets::LoadProgressCallback onProgress()
    {
        return [this](const Assets::PathMap& l, const Assets::Names& p, double t, double d)
        { progress.push_back({l, p, t, d}); };
    }
};

class AssetServiceE2eTest : public roadtest::ScratchTest
{
protected:
    // The server is not owned by the fixture, so scripted routes and logged requests of an earlier
    // test are cleared before the new service can send anything. The token the server expects is
    // the one the session is made with.
    void SetUp() override
    {
        ScratchTest::SetUp();
        server().resetServiceRoutes();
        server().clearRequests();
        server().setAccessToken("assets-token");
        session = roadtest::makeSession(server().httpsUrl(""), "assets-token");
        assets = std::make_unique<Assets>(session, Assets::AssetsConfiguration(Assets::SEGMENT_BACKEND_NONE, true));
    }
    // Every test also checks that no recorded log message contains the access token or the word
    // "secret". The service goes before the session it was given, and stalls are released after
    // that, so an answer still held back has no load left to report to.
    void TearDown() override
    {
        for (const auto& entry : log.entries())
            for (const char* secret : {"assets-token", "secret"})
                EXPECT_EQ(entry.message.find(secret), std::string::npos) << entry.message;
        assets.reset();
        session.reset();
        server().releaseStalls();
        server().resetServiceRoutes();
        ScratchTest::TearDown();
    }
    static testserver::TestServer& server() { return nettest::server(); }
    // Runs one load to its end. The first check shows that no callback runs inside the call
    // itself. They run while pumpUntil pumps, which is why the outcome can be filled after load
    // has returned.
    Outcome load(const Assets::Names& names)
    {
        Outcome outcome;
        assets->load(names, outcome.success(), outcome.failure(), outcome.onProgress());
        EXPECT_FALSE(outcome.done()) << "never inside the call";
        EXPECT_TRUE(pumpUntil([&] { return outcome.done(); }));
        return outcome;
    }
    std::string cached(const std::string& file) const { return m_dir + "/appdata/assets_service/" + file; }
    bool exists(const std::string& file) const { return std::filesystem::exists(cached(file)); }
    void writeCached(const std::string& file, const std::string& text) const
    {
        std::filesystem::create_directories(m_dir + "/appdata/assets_service");
        std::ofstream(cached(file), std::ios::binary) << text;
    }
    // Lists the requests below /cdn/ in order, HEAD probes included, as method, path and Range
    // header. A request without a range therefore ends in a space, as in "GET /cdn/a.bin ", and
    // the expected lists must keep that space.
    std::vector<std::string> cdnGets() const
    {
        std::vector<std::string> ranges;
        for (const testserver::Request& request : server().requests())
            if (request.path.rfind("/cdn/", 0) == 0)
                ranges.push_back(request.method + " " + request.path + " " + request.header("Range"));
        return ranges;
    }

    // Declared before the session and the service, so it exists before either is made and is
    // destroyed after both.
    roadtest::LogRecorder log;
    std::shared_ptr<hxn::Session> session;
    std::unique_ptr<Assets> assets;
};

TEST_F(AssetServiceE2eTest, LoadsWithProgressThenServesFromTheCache)
{
    const std::string a = content(70000, 'a');
    const std::string b = content(1234, 'b');
    server().addAsset("b.bin", b);
    server().addAsset("a.bin", a);
    // Asked for in the order b, a, while the reports and requests below come in name order,
    // because the queue is a map keyed by name.
    const Outcome first = load({"b.bin", "a.bin"});
    ASSERT_TRUE(first.paths) << first.message;
    EXPECT_EQ(*first.paths, (Assets::PathMap{{"a.bin", cached("a.bin")}, {"b.bin", cached("b.bin")}}));
    EXPECT_EQ(readFile(cached("a.bin")), a);
    EXPECT_EQ(readFile(cached("b.bin")), b);
    EXPECT_EQ(assets->getAssetHash("a.bin"), md5(a));
    EXPECT_EQ(assets->getAssetPath("a.bin"), cached("a.bin"));
    EXPECT_EQ(assets->getAssetPath("missing"), "");
    EXPECT_FALSE(exists("a.bin.tmp"));
    EXPECT_TRUE(io::getExcludeFromBackupFlag(cached("a.bin"))) << "kept out of the device's backups";
    EXPECT_TRUE(io::getExcludeFromBackupFlag(cached("b.bin")));

    ASSERT_EQ(first.progress.size(), 2u);
    EXPECT_TRUE(first.progress[0].loaded.empty()) << "the first report";
    EXPECT_EQ(first.progress[0].pending, (Assets::Names{"a.bin", "b.bin"}));
    EXPECT_EQ(first.progress[0].total, double(a.size() + b.size()));
    // A report already counts the asset it is about, although that asset is still pending: 70000
    // of 71234 bytes in the first report, then all 71234 in the second.
    EXPECT_EQ(first.progress[0].done, double(a.size())) << "the first asset's size, in name order";
    EXPECT_EQ(first.progress[1].pending, (Assets::Names{"b.bin"}));
    EXPECT_EQ(first.progress[1].done, double(a.size() + b.size()));
    EXPECT_EQ(cdnGets(), (std::vector<std::string>{"HEAD /cdn/a.bin ", "GET /cdn/a.bin ", "HEAD /cdn/b.bin ",
                                                   "GET /cdn/b.bin "}));

    // Cached: probed again, not downloaded, one report each and every path.
    server().clearRequests();
    // The request log was cleared, so the list below belongs to this load alone. A cached asset
    // still costs one HEAD probe but no GET.
    const Outcome again = load({"a.bin", "b.bin"});
    ASSERT_TRUE(again.paths);
    EXPECT_EQ(again.paths->size(), 2u);
    EXPECT_EQ(again.progress.size(), 2u);
    EXPECT_EQ(cdnGets(), (std::vector<std::string>{"HEAD /cdn/a.bin ", "HEAD /cdn/b.bin "}));
    EXPECT_EQ(assets->liveLoadCount(), 0u) << "every load released after its report";
}

TEST_F(AssetServiceE2eTest, AnEmptyListLoadsEveryAssetAndAnEmptyAnswerSucceedsWithNothing)
{
    const std::string a = content(300, 'a');
    const std::string b = content(500, 'b');
    server().addAsset("a.bin", a);
    server().addAsset("b.bin", b);
    // The empty list becomes a metadata request without a query, and the answer's records decide
    // what is downloaded.
    const Outcome all = load({});
    ASSERT_TRUE(all.paths) << all.message;
    EXPECT_EQ(*all.paths, (Assets::PathMap{{"a.bin", cached("a.bin")}, {"b.bin", cached("b.bin")}}));
    EXPECT_EQ(server().cloudRequests(Route::AssetMetadata).back().query, "") << "no names: every asset";
    EXPECT_EQ(readFile(cached("a.bin")), a);
    EXPECT_EQ(readFile(cached("b.bin")), b);
    ASSERT_EQ(all.progress.size(), 2u);
    EXPECT_EQ(all.progress[1].total, double(a.size() + b.size()));

    // An answer that lists nothing and names no failure: success with no path and no download.
    server().clearRequests();
    server().scriptCloudAnswers(Route::AssetMetadata,
                                {{200, R"({"assets":[],"failedAssets":[]})", 0, false}});
    // Both files are still on the server and in the cache, so the empty result can come only from
    // the scripted answer: what is loaded follows the records listed, not the names requested.
    const Outcome none = load({"a.bin"});
    ASSERT_TRUE(none.paths) << none.message;
    EXPECT_TRUE(none.paths->empty());
    EXPECT_TRUE(none.progress.empty());
    EXPECT_TRUE(cdnGets().empty());
}

TEST_F(AssetServiceE2eTest, ResumesAfterAProbeAndACutAndSurvivesHostileResumes)
{
    const std::string a = content(50000, 'r');
    server().addAsset("a.bin", a);
    testserver::TestServer::CdnAnswer cut;
    // The connection closes after 20000 of the 50000 bytes, which leaves a partial file for the
    // next load to continue.
    cut.closeAfterBytes = 20000;
    server().scriptCdnAnswers({cut});
    const Outcome failed = load({"a.bin"});
    EXPECT_EQ(failed.code, std::optional<int>(Assets::ERROR_OTHER));
    EXPECT_EQ(failed.failed, (Assets::Names{"a.bin"}));
    EXPECT_EQ(failed.message, "Unable to load");
    ASSERT_TRUE(exists("a.bin.part"));
    // The size is read from the disk, not assumed to be 20000, since the expected Range header
    // below has to start at exactly the bytes that were kept.
    const size_t have = std::filesystem::file_size(cached("a.bin.part"));
    EXPECT_GT(have, 0u);
    // The record under "assets#" plus the file name holds the MD5 of the version the partial bytes
    // belong to. A later load compares it with the listed hash before it resumes.
    EXPECT_EQ(hxn::CloudRegistryValues::getValue("assets#a.bin.part"), md5(a));

    server().clearRequests();
    const Outcome resumed = load({"a.bin"});
    ASSERT_TRUE(resumed.paths) << resumed.message;
    EXPECT_EQ(readFile(cached("a.bin")), a);
    // The range ends at the size itself, 50000, one past the last index of 49999. HTTP takes an
    // end beyond the content as the last byte, so the server sends the rest of the file.
    EXPECT_EQ(cdnGets(), (std::vector<std::string>{"HEAD /cdn/a.bin ", "GET /cdn/a.bin bytes=" + std::to_string(have) +
                                                                            "-" + std::to_string(a.size())}));
    EXPECT_FALSE(exists("a.bin.part"));
    EXPECT_EQ(hxn::CloudRegistryValues::getValue("assets#a.bin.part"), "");
    EXPECT_EQ(assets->getAssetHash("a.bin"), md5(a));

    // Each hostile answer to the ranged request still ends in the right file.
    struct Case
    {
        const char* name;
        testserver::TestServer::CdnAnswer answer;
        bool partKept; // untouched, since nothing of the answer was asset content
    };
    testserver::TestServer::CdnAnswer errorBody;
    errorBody.status = 500;
    errorBody.body = std::string(300, 'E');
    testserver::TestServer::CdnAnswer whole;
    whole.ignoreRange = true;
    testserver::TestServer::CdnAnswer corruptRange;
    // Has the length of the real file, so the range brings the expected 37655 bytes after the
    // 12345 already there. The joined file has the right size, and its MD5 is what gives the wrong
    // bytes away.
    corruptRange.content = content(50000, 'X');
    const Case cases[] = {{"a 500 body during a resume", errorBody, true},
                          {"a 200 to a range", whole, false},
                          {"a range of other content", corruptRange, false}};
    for (const Case& c : cases)
    {
        const std::string next = content(50000, 'n');
        server().addAsset("a.bin", next);
        // All three cases list the same content, so a copy left by the case before would be served
        // from the cache and the scripted answer would never be requested.
        std::filesystem::remove(cached("a.bin"));
        // Rebuilds by hand what a broken download leaves: a true prefix of the listed file, and
        // the record that ties it to that version. Without a matching record the load would send
        // no range.
        writeCached("a.bin.part", next.substr(0, 12345));
        hxn::CloudRegistryValues::setValue("assets#a.bin.part", md5(next));
        // One answer is scripted, so whatever the load requests after it gets the real file. That
        // is how a load can meet a 500 and still succeed.
        server().scriptCdnAnswers({c.answer});
        const Outcome outcome = load({"a.bin"});
        ASSERT_TRUE(outcome.paths) << c.name << ": " << outcome.message;
        EXPECT_EQ(readFile(cached("a.bin")), next) << c.name;
        EXPECT_EQ(exists("a.bin.part"), c.partKept) << c.name;
        if (c.partKept)
        {
            EXPECT_EQ(readFile(cached("a.bin.part")), next.substr(0, 12345)) << c.name << ": no error bytes";
        }
        EXPECT_FALSE(exists("a.bin.part.tmp")) << c.name;
    }
}

// A partial file resumes only under the record of the listed version: an empty one asks for every byte
// by range; one recorded for another version is left alone and the asset is fetched whole.
TEST_F(AssetServiceE2eTest, APartialFileResumesOnlyUnderTheListedVersionsRecord)
{
    const std::string a = content(3000, 'z');
    server().addAsset("a.bin", a);
    // An empty partial file with a matching record still counts as a resume. It starts at offset
    // 0, so the request carries "bytes=0-3000" where a fresh download would carry no range.
    writeCached("a.bin.part", "");
    hxn::CloudRegistryValues::setValue("assets#a.bin.part", md5(a));
    const Outcome empty = load({"a.bin"});
    ASSERT_TRUE(empty.paths) << empty.message;
    EXPECT_EQ(readFile(cached("a.bin")), a);
    EXPECT_EQ(cdnGets(), (std::vector<std::string>{"HEAD /cdn/a.bin ", "GET /cdn/a.bin bytes=0-3000"}));

    // The finished copy has to go first, or the load would be served from the cache and the
    // foreign partial file would play no part.
    std::filesystem::remove(cached("a.bin"));
    writeCached("a.bin.part", "old bytes");
    hxn::CloudRegistryValues::setValue("assets#a.bin.part", md5("another version"));
    server().clearRequests();
    const Outcome other = load({"a.bin"});
    ASSERT_TRUE(other.paths) << other.message;
    EXPECT_EQ(readFile(cached("a.bin")), a);
    EXPECT_EQ(cdnGets(), (std::vector<std::string>{"HEAD /cdn/a.bin ", "GET /cdn/a.bin "}));
    EXPECT_EQ(readFile(cached("a.bin.part")), "old bytes") << "kept until a new download fails";
}

TEST_F(AssetServiceE2eTest, CorruptContentIsRefusedAndTheCachedCopyKept)
{
    const std::string good = content(4000, 'g');
    server().addAsset("a.bin", good);
    // Puts a verified copy and its record in place, which the refused downloads below must leave
    // as they are.
    ASSERT_TRUE(load({"a.bin"}).paths);

    struct Case
    {
        const char* name;
        std::string served;
    };
    // The first body passes a size check, with 5000 bytes as listed, and fails on its MD5. The
    // second is a correct prefix, 3000 of the 5000 bytes, so what is wrong with it is its length.
    const Case cases[] = {
        {"the same size, another MD5", content(5000, 'c')},
        {"too short", content(4999, 'n').substr(0, 3000)},
    };
    for (const Case& c : cases)
    {
        // The listing takes size and hash from this content, while the scripted answer replaces
        // the bytes that are sent, so the two disagree.
        server().addAsset("a.bin", content(5000, 'n')); // a new version is listed
        testserver::TestServer::CdnAnswer corrupt;
        corrupt.content = c.served;
        server().scriptCdnAnswers({corrupt});
        const Outcome refused = load({"a.bin"});
        EXPECT_EQ(refused.code, std::optional<int>(Assets::ERROR_OTHER)) << c.name;
        EXPECT_EQ(readFile(cached("a.bin")), good) << c.name << ": the old file is kept";
        EXPECT_EQ(assets->getAssetHash("a.bin"), md5(good)) << c.name << ": and its record";
        EXPECT_EQ(assets->getAssetPath("a.bin"), cached("a.bin")) << c.name;
        EXPECT_FALSE(exists("a.bin.tmp")) << c.name;
        EXPECT_FALSE(exists("a.bin.part")) << c.name << ": a verified-bad body is no partial file";
    }
    // The old copy is served while its version is still the listed one.
    server().addAsset("a.bin", good);
    server().clearRequests();
    ASSERT_TRUE(load({"a.bin"}).paths);
    EXPECT_EQ(cdnGets(), (std::vector<std::string>{"HEAD /cdn/a.bin "}));
}

TEST_F(AssetServiceE2eTest, NamesThatWouldLeaveTheFolderAreRefusedAndNothingIsWritten)
{
    const std::string names[] = {"../evil", "..", "a/b", "a\\\\b", "x\\u0001y", "nul\\u0000x", "/etc/x"};
    for (const std::string& name : names)
    {
        // Hash, size and URL are all well formed, so the name is the one thing the parser can
        // object to.
        server().scriptCloudAnswers(
            Route::AssetMetadata,
            {{200,
              R"({"assets":[{"hash":"0123456789abcdef0123456789abcdef","name":")" + name + R"(","size":3,"url":")" +
                  server().httpsUrl("/cdn/x") + R"("}],"failedAssets":[]})",
              0, false}});
        const Outcome outcome = load({});
        EXPECT_EQ(outcome.code, std::optional<int>(Assets::ERROR_OTHER)) << name;
        EXPECT_EQ(outcome.message, "Received unsafe asset name from server") << name;
    }
    EXPECT_TRUE(cdnGets().empty());
    // This is where "../evil" would land when joined to the cache folder. The next check goes
    // further: the folder itself was not created, so the refusal came before anything touched the
    // disk.
    EXPECT_FALSE(std::filesystem::exists(m_dir + "/appdata/evil"));
    EXPECT_FALSE(std::filesystem::exists(m_dir + "/appdata/assets_service"));
    EXPECT_EQ(assets->getAssetPath("../appdata"), "");
    EXPECT_EQ(assets->getAssetHash("../x"), "");
    // The fake cloud's answers here are the fuzz target's starting inputs.
    roadtest::writeAnswerCorpus(server().answers("/apdrive/"), "asset_metadata", "unsafe_names");
}

TEST_F(AssetServiceE2eTest, MetadataAnswersOfBothVersions)
{
    server().addAsset("a.bin", "AAA");
    Outcome failed;
    // One name exists and one does not. The request fails as a whole and names just the missing
    // asset, with no metadata for the one that was found.
    assets->loadMetadataAsync({"a.bin", "gone"}, failed.metadataSuccess(), failed.failure());
    ASSERT_TRUE(pumpUntil([&] { return failed.done(); }));
    EXPECT_EQ(failed.code, std::optional<int>(Assets::ERROR_ASSETS_NOT_FOUND));
    EXPECT_EQ(failed.failed, (Assets::Names{"gone"}));
    EXPECT_FALSE(failed.metadata) << "found assets are not reported";
    EXPECT_EQ(server().cloudRequests(Route::AssetMetadata).back().query, "name=a.bin&name=gone");

    // The two answers are used up in order, one for each request below. The first lacks
    // "failedAssets", which is an error even though its asset list is valid. The second has status
    // 404 but an empty list of failures, and it counts as a success.
    server().scriptCloudAnswers(Route::AssetMetadata,
                                {{200, R"({"assets":[]})", 0, false},
                                 {404, R"({"assets":[{"cdnURL":1,"url":"u","name":"n","hash":"h","size":2},)"
                                       R"({"url":"v","name":"n","hash":"i","size":3}],"failedAssets":[]})",
                                  0, false}});
    Outcome noFailed;
    assets->loadAllMetadataAsync(noFailed.metadataSuccess(), noFailed.failure());
    ASSERT_TRUE(pumpUntil([&] { return noFailed.done(); }));
    EXPECT_EQ(noFailed.code, std::optional<int>(Assets::ERROR_OTHER));
    EXPECT_EQ(noFailed.message, "Could not parse failed Asset info response from server");
    Outcome first;
    assets->loadAllMetadataAsync(first.metadataSuccess(), first.failure());
    ASSERT_TRUE(pumpUntil([&] { return first.done(); }));
    ASSERT_TRUE(first.metadata);
    // Both records are named "n". The one with hash "h" and size 2 comes first and stays, and its
    // URL is "u" because a cdnURL that is a number is passed over.
    EXPECT_EQ(first.metadata->at("n"), (Assets::Info{"n", "h", "u", 2})) << "the first of a name; a number cdnURL";

    // Version 2 sends the profile and the names.
    Assets v2(session, Assets::SEGMENT_BACKEND_NIGHTJAR);
    // Set after the service was built and still part of the request body below, so the variables
    // are read from the session when the request is made.
    session->setVariable("tier", hxn::Variant(std::string("gold")));
    Outcome listed;
    v2.loadMetadataAsync({"a.bin"}, listed.metadataSuccess(), listed.failure());
    ASSERT_TRUE(pumpUntil([&] { return listed.done(); }));
    ASSERT_TRUE(listed.metadata) << listed.message;
    EXPECT_EQ(listed.metadata->at("a.bin").hash, md5("AAA"));
    EXPECT_EQ(server().cloudRequests(Route::AssetMetadata).back().body,
              R"({"names":["a.bin"],"request":{"variables":{"app":{"tier":"gold"}}}})");
    // Building a service with an unknown backend succeeds. The refusal comes with the first
    // request, through the error callback and not as an exception to the caller.
    Assets unsupported(session, 9);
    Outcome refused;
    unsupported.loadMetadataAsync({}, refused.metadataSuccess(), refused.failure());
    ASSERT_TRUE(pumpUntil([&] { return refused.done(); }));
    EXPECT_EQ(refused.message, "Unsupported segment backend.");
    // The fake cloud's answers here are the fuzz target's starting inputs.
    roadtest::writeAnswerCorpus(server().answers("/apdrive/"), "asset_metadata", "metadata");
}

// The retired second backend sends what the current one sends, after one warning per request; with no
// names neither names the assets it asks for.
TEST_F(AssetServiceE2eTest, TheRetiredBackendWarnsOncePerRequestAndAnEmptyListSendsNoNames)
{
    server().addAsset("a.bin", "AAA");
    const std::string warning = "SEGMENT_BACKEND_KESTREL has been deprecated. Use SEGMENT_BACKEND_NIGHTJAR instead!";
    // Counts exact matches of level and text over the whole log of the test, so the count adds up
    // across both services.
    const auto warnings = [&]
    {
        int n = 0;
        for (const auto& e : log.entries())
            n += e.level == lang::log::WARNING && e.message == warning;
        return n;
    };
    std::vector<std::string> bodies;
    // The current backend runs first, so the count is still 0 after its two requests and 2 after
    // the two of the retired one.
    for (int backend : {int(Assets::SEGMENT_BACKEND_NIGHTJAR), int(Assets::SEGMENT_BACKEND_KESTREL)})
    {
        Assets service(session, backend);
        for (const Assets::Names& names : {Assets::Names{"a.bin"}, Assets::Names{}})
        {
            Outcome outcome;
            service.loadMetadataAsync(names, outcome.metadataSuccess(), outcome.failure());
            ASSERT_TRUE(pumpUntil([&] { return outcome.done(); }));
            ASSERT_TRUE(outcome.metadata) << outcome.message;
            EXPECT_EQ(outcome.metadata->count("a.bin"), 1u);
            bodies.push_back(server().cloudRequests(Route::AssetMetadata).back().body);
        }
        EXPECT_EQ(warnings(), backend == int(Assets::SEGMENT_BACKEND_KESTREL) ? 2 : 0);
    }
    // The order is current backend with a name, current without, retired with a name, retired
    // without. So 0 pairs with 2, and 1 with 3.
    ASSERT_EQ(bodies.size(), 4u);
    EXPECT_EQ(bodies[0], bodies[2]);
    EXPECT_EQ(bodies[1], bodies[3]);
    EXPECT_EQ(bodies[1].find("names"), std::string::npos) << bodies[1];
    EXPECT_NE(bodies[0].find(R"("names":["a.bin"])"), std::string::npos) << bodies[0];
}

// The one listed asset is kept.bin, so its file and its partial file stay. Its .tmp file goes
// although the asset is listed, and old.bin goes together with its partial file.
TEST_F(AssetServiceE2eTest, RemoveObsoleteAssetsKeepsPartialFilesOfListedAssets)
{
    server().addAsset("kept.bin", "K");
    writeCached("kept.bin", "K");
    writeCached("kept.bin.part", "k");
    writeCached("kept.bin.tmp", "t");
    writeCached("old.bin", "O");
    writeCached("old.bin.part", "o");
    Assets::Names removed;
    bool done = false;
    assets->removeObsoleteAssets(
        [&](const Assets::Names& r)
        {
            removed = r;
            done = true;
        },
        [&](Assets::ErrorCode, const std::string&) { done = true; });
    ASSERT_TRUE(pumpUntil([&] { return done; }));
    EXPECT_EQ(removed, (Assets::Names{"kept.bin.tmp", "old.bin", "old.bin.part"}));
    EXPECT_TRUE(exists("kept.bin"));
    EXPECT_TRUE(exists("kept.bin.part"));
    EXPECT_FALSE(exists("old.bin"));
}

TEST_F(AssetServiceE2eTest, AStalledDownloadFinishesAndDestructionDropsARunningLoad)
{
    server().addAsset("s.bin", content(30000, 's'));
    testserver::TestServer::CdnAnswer stall;
    // The server stops after 1000 of 30000 bytes and would hold the rest for 60 seconds, so the
    // load ends early only because releaseStalls is called.
    stall.stallAfterBytes = 1000;
    stall.stallMs = 60000;
    server().scriptCdnAnswers({stall});
    Outcome stalled;
    assets->load({"s.bin"}, stalled.success(), stalled.failure(), {});
    // Two requests are the HEAD probe and the GET, so from here on the download has been asked
    // for. The log is not cleared in this test, which is why the second load waits for a count of
    // 4.
    ASSERT_TRUE(pumpUntil([&] { return cdnGets().size() == 2; }));
    // The stall may begin after the request is logged: it is released until the load ends.
    ASSERT_TRUE(pumpUntil(
        [&]
        {
            server().releaseStalls();
            return stalled.done();
        }));
    EXPECT_TRUE(stalled.paths) << stalled.message;

    // Destroyed while its download stalls: nothing is reported and the load is released with the service.
    server().addAsset("t.bin", content(30000, 't'));
    server().scriptCdnAnswers({stall});
    Outcome dropped;
    assets->load({"t.bin"}, dropped.success(), dropped.failure(), dropped.onProgress());
    ASSERT_TRUE(pumpUntil([&] { return cdnGets().size() == 4; }));
    EXPECT_EQ(assets->liveLoadCount(), 1u);
    assets.reset();
    // Keeps pumping for a while so that a late report would have its chance to arrive. The result
    // is ignored because running out of time is the expected end, and dropped has to outlive this
    // wait.
    pumpUntil(
        [&]
        {
            server().releaseStalls();
            return dropped.done();
        },
        500);
    EXPECT_FALSE(dropped.done());
}

} // namespace

TEST_F(AssetServiceE2eTest, TheContentServerServesItsFolderAndNothingOutsideIt)
{
    // A file put straight into the folder is an asset: listed, loaded, and served with its ranges.
    const std::string folder = server().assetFolder();
    // The paths below are built by appending to this one. An empty folder would turn them into
    // paths at the root of the file system, which the test would write to and remove.
    ASSERT_FALSE(folder.empty());
    const std::string placed = content(9000, 'p');
    std::ofstream(folder + "/placed.bin", std::ios::binary) << placed;
    const Outcome loaded = load({"placed.bin"});
    ASSERT_TRUE(loaded.paths) << loaded.message;
    EXPECT_EQ(readFile(cached("placed.bin")), placed);

    // Files next to the folder and below it that a name leaving the folder would reach.
    std::filesystem::create_directories(folder + "/sub");
    std::ofstream(folder + "/sub/inner", std::ios::binary) << "inner";
    std::ofstream(folder + "/../outside.bin", std::ios::binary) << "outside";
    nettest::Consumer consumer;
    // Once decoded, %2F is a slash, %2E a dot, %5C a backslash and %00 a NUL. The file sub/inner
    // does exist, and its 404 shows that a name must stand for a file directly in the folder.
    const struct
    {
        const char* path;
        int status;
    } cases[] = {
        {"/cdn/placed.bin", 200},   {"/cdn/..%2Foutside.bin", 404}, {"/cdn/%2E%2E", 404},
        {"/cdn/sub%2Finner", 404},  {"/cdn/sub/inner", 404},        {"/cdn/..%5Coutside.bin", 404},
        {"/cdn/placed.bin%00x", 404}, {"/cdn/%2Fetc%2Fpasswd", 404}, {"/cdn/", 404},
        {"/cdn/sub", 404},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        // Sent straight to the server without the asset service, whose own check of names would
        // otherwise stop such paths before any request.
        auto outcome = nettest::send(net::AsyncHttpRequest::get(server().httpUrl(c.path), 5000), consumer.queue());
        ASSERT_TRUE(outcome->wait());
        ASSERT_TRUE(outcome->completed) << outcome->error.message;
        EXPECT_EQ(outcome->response.statusCode, c.status);
        if (c.status == 404)
        {
            EXPECT_EQ(outcome->response.body.find("outside"), std::string::npos);
        }
    }
    // These files were written directly into and beside the served folder. A leftover placed.bin
    // could be listed as an asset and upset a test that loads everything by an empty list.
    std::filesystem::remove(folder + "/../outside.bin");
    std::filesystem::remove_all(folder + "/sub");
    std::filesystem::remove(folder + "/placed.bin");
}
