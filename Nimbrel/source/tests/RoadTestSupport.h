#pragma once
// Shared by the service-road tests: a scratch folder for the storage roots, a session on a server URL,
// pumping on the test thread (which plays the game thread) and a log recorder.
#include "Nimbrel/source/core/AsyncServiceBase.h"
#include "Nimbrel/source/core/Services.h"
#include "Nimbrel/source/session/Session.h"
#include "Vortel/modules/io/StorageRoots.h"
#include "Vortel/modules/lang/Log.h"
#include "Vortel/modules/lang/Uptime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace roadtest
{

inline constexpr int kLimitMs = 20000;

// Pumps the SDK until the condition holds (a hang guard, not a timing check).
template <class Condition> bool pumpUntil(Condition condition, int limitMs = kLimitMs)
{
    return hxn::Services::pumpUntil([&] { return bool(condition()); }, limitMs);
}

// Starts one asynchronous operation and pumps until its outcome is done; an outcome may never be done
// inside the call that starts it.
template <class Outcome, class Start> Outcome runToOutcome(const Start& start)
{
    Outcome outcome;
    start(outcome);
    EXPECT_FALSE(outcome.done()) << "never inside the call";
    EXPECT_TRUE(pumpUntil([&] { return outcome.done(); }));
    return outcome;
}

inline hxn::IdentitySessionParameters parametersFor(const std::string& serverUrl,
                                                    const std::string& secret = "secret")
{
    hxn::IdentitySessionParameters p;
    p.serverUrl = serverUrl;
    p.appId = "app1";
    p.clientVersion = "1.0";
    p.clientSecret = secret;
    p.locale = "en_US";
    return p;
}

// A session that registered a new player at the server; nullptr (with a test failure) when it could not.
inline std::shared_ptr<hxn::Session> registeredSession(const std::string& serverUrl)
{
    auto session = std::make_shared<hxn::Session>(parametersFor(serverUrl));
    bool opened = false;
    session->registerPlayer([&] { opened = true; }, [](hxn::Session::ErrorCode c) { ADD_FAILURE() << c; });
    if (!pumpUntil([&] { return opened; }))
    {
        ADD_FAILURE() << "the session did not register";
        return nullptr;
    }
    return session;
}

inline std::shared_ptr<hxn::Session> makeSession(const std::string& serverUrl, const std::string& token,
                                                 const std::string& refreshToken = "refresh-0",
                                                 const std::string& secret = "secret")
{
    return std::make_shared<hxn::Session>(parametersFor(serverUrl, secret), token, refreshToken, 3600);
}

// A service with nothing of its own, for posting and for owning content caches.
class PlainService : public hxn::core::AsyncServiceBase
{
public:
    explicit PlainService(bool synchronizedCallbacks = false) : AsyncServiceBase(synchronizedCallbacks) {}
    PlainService(AsyncServiceBase* owner, bool synchronizedCallbacks)
        : AsyncServiceBase(owner, synchronizedCallbacks)
    {
    }
    ~PlainService() override { stopThread(); }
};

class LogRecorder : public lang::log::Listener
{
public:
    struct Entry
    {
        std::string tag;
        std::string file;
        std::string function;
        int line;
        int level;
        std::string message;
    };
    LogRecorder() { lang::log::addListener(this); }
    ~LogRecorder() override { lang::log::removeListener(this); }
    void onRecord(const lang::log::Record& r) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.push_back({r.tag, r.file ? r.file : "", r.function, r.line, r.level, r.message});
    }
    std::vector<Entry> entries()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_entries;
    }
    bool has(const std::string& tag, const std::string& message)
    {
        for (const Entry& e : entries())
            if (e.tag == tag && e.message == message)
                return true;
        return false;
    }

private:
    std::mutex m_mutex;
    std::vector<Entry> m_entries;
};

// Writes fuzz starting inputs (corpus/name, bytes) below <root>/fuzz/corpus/ when the environment
// variable names a source root; nothing otherwise.
inline void writeCorpusFiles(const char* environmentVariable,
                             const std::vector<std::pair<std::string, std::string>>& files)
{
    const char* root = std::getenv(environmentVariable);
    if (root == nullptr)
        return;
    for (const auto& [name, bytes] : files)
    {
        const std::string path = std::string(root) + "/fuzz/corpus/" + name;
        const std::string folder = path.substr(0, path.rfind('/'));
        ::mkdir(folder.c_str(), 0777);
        std::FILE* out = std::fopen(path.c_str(), "wb");
        ASSERT_NE(out, nullptr) << path;
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
}

// With TORVO_WRITE_CLOUD_CORPUS set to the source root, writes the fake cloud's answers to the SDK (a test
// server's answers(prefix)) as fuzz starting inputs "<corpus>/<stem>_<n>.json", each distinct body once.
template <class Answers>
void writeAnswerCorpus(const Answers& answers, const std::string& corpus, const std::string& stem)
{
    std::vector<std::string> bodies;
    for (const auto& answer : answers)
        if (!answer.body.empty() && std::find(bodies.begin(), bodies.end(), answer.body) == bodies.end())
            bodies.push_back(answer.body);
    std::vector<std::pair<std::string, std::string>> files;
    for (size_t i = 0; i < bodies.size(); ++i)
        files.emplace_back(corpus + "/" + stem + "_" + std::to_string(i + 1) + ".json", bodies[i]);
    writeCorpusFiles("TORVO_WRITE_CLOUD_CORPUS", files);
}

// Storage roots in a fresh folder, removed afterwards; the virtual uptime is put back.
class ScratchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char templ[] = "/tmp/nimbrel-road-XXXXXX";
        ASSERT_NE(::mkdtemp(templ), nullptr);
        m_dir = templ;
        m_savedAppData = io::getAppDataRoot();
        m_savedCache = io::getCacheRoot();
        ::mkdir((m_dir + "/appdata").c_str(), 0777);
        io::setAppDataRoot(m_dir + "/appdata");
        io::setCacheRoot(m_dir + "/cache/");
        m_uptimeOffset = lang::getUptimeOffset();
    }
    void TearDown() override
    {
        // Nothing of this test may run in a later one.
        hxn::Services::pumpUntil([] { return true; }, 0);
        io::setAppDataRoot(m_savedAppData);
        io::setCacheRoot(m_savedCache);
        lang::advanceUptime(m_uptimeOffset - lang::getUptimeOffset());
        const std::string command = "rm -rf '" + m_dir + "'";
        if (std::system(command.c_str()) != 0)
            ADD_FAILURE() << "could not remove " << m_dir;
    }

    std::string cachePath(const std::string& name) const { return m_dir + "/cache/" + name; }

    std::string m_dir;
    std::string m_savedAppData;
    std::string m_savedCache;
    int64_t m_uptimeOffset = 0;
};

} // namespace roadtest
