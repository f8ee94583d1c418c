// File URLs load the file's bytes, also when its path holds a space (application folders may) or a
// character of URL syntax ('#', '?', '%'), which names the file as it stands.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>

#include "platform/net/UrlConnection.h"

namespace
{
// Both ways a load can end go through End, so one flag wakes Wait and an error of 0 stands for
// didFinish. The fields are written under the mutex because callbacks may run on another thread
// than the one waiting.
struct Collector : net::UrlConnectionDelegate
{
    bool willRedirect(const net::UrlResponse&, const std::string&) override { return false; }
    void didReceiveResponse(const net::UrlResponse&) override {}
    void didReceiveData(const char* bytes, size_t size) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Appends, since a file's bytes may come in more than one call.
        body.append(bytes, size);
    }
    void didSendBodyData(int64_t, int64_t) override {}
    bool didReceiveChallenge(const net::AuthChallenge&, std::string&, std::string&) override { return false; }
    void didFail(int code, const std::string&) override { End(code); }
    void didFinish() override { End(0); }
    void End(int code)
    {
        std::lock_guard<std::mutex> lock(mutex);
        error = code;
        ended = true;
        changed.notify_all();
    }
    // Waits for the end of the connection; the loads are local, so no bound on the wait.
    void Wait()
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate is checked before sleeping, so a load that ended before Wait was called is
        // not missed.
        changed.wait(lock, [this] { return ended; });
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::string body;
    int error = 0;
    bool ended = false;
};

TEST(FileUrl, APathWithASpaceLoadsItsFile)
{
    std::string root = "/tmp/torvo-file-url-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so root holds the real folder from here on.
    ASSERT_NE(mkdtemp(root.data()), nullptr);
    const std::filesystem::path folder = std::filesystem::path(root) / "Application Support";
    std::filesystem::create_directories(folder);
    // The temporary stream closes at the end of the statement, so the bytes are on disk before any
    // load.
    std::ofstream(folder / "episode1.bundle", std::ios::binary) << "bundle bytes";
    // Each file holds its own name, so a load that opens another file shows in the body.
    for (const char* name : {"level#2.bundle", "what?.bundle", "100%.bundle", "a%41.bundle", "b%2541.bundle"})
        std::ofstream(folder / name, std::ios::binary) << name;
    // Decoys for a path read as URL syntax: "level#2.bundle" cut at '#' gives "level",
    // "what?.bundle" cut at '?' gives "what", and "a%41.bundle" decoded gives "aA.bundle".
    std::ofstream(folder / "level", std::ios::binary) << "not this one";
    std::ofstream(folder / "what", std::ios::binary) << "not this one";
    std::ofstream(folder / "aA.bundle", std::ios::binary) << "not this one";
    struct Case
    {
        std::string url;
        int error;
        std::string body;
    };
    // The paths are joined on unescaped. Decoding "b%2541.bundle" once would give "b%41.bundle",
    // which does not exist, so that row would fail with an error.
    const Case cases[] = {
        {"file://" + (folder / "episode1.bundle").string(), 0, "bundle bytes"},
        {"file://" + (folder / "missing.bundle").string(), net::kUrlErrorFileDoesNotExist, ""},
        {"file://" + (folder / "level#2.bundle").string(), 0, "level#2.bundle"},
        {"file://" + (folder / "what?.bundle").string(), 0, "what?.bundle"},
        {"file://" + (folder / "100%.bundle").string(), 0, "100%.bundle"},
        {"file://" + (folder / "a%41.bundle").string(), 0, "a%41.bundle"},
        {"file://" + (folder / "b%2541.bundle").string(), 0, "b%2541.bundle"},
    };
    for (const Case& c : cases)
    {
        // A new collector for each case, since ended and body are never reset.
        auto collector = std::make_shared<Collector>();
        net::UrlRequest request;
        request.url = c.url;
        net::UrlConnection connection(request, collector);
        connection.start();
        collector->Wait();
        EXPECT_EQ(collector->error, c.error) << c.url;
        EXPECT_EQ(collector->body, c.body) << c.url;
    }
    std::filesystem::remove_all(root);
}
} // namespace
