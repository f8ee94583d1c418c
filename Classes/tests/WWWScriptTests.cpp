// Script code downloading through the script-side WWW and its native bodies, over the shell's web
// connections, against the local test server on 127.0.0.1. The runtime starts as the player starts it.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "Classes/Torvo/WWWConnection.h"
#include "Classes/tests/WebScriptTestRuntime.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/NamedObject.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/player/startup/EngineStartup.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/YieldedOperation.h"
#include "engine/scripting/api/core/WWW.h"
#include "engine/scripting/api/math/Random.h"
#include "engine/scripting/api/platform/WWWPostForm.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "engine/scripting/api/tests/ApiTestSupport.h"
#include "engine/textures/ImageDecoding.h"
#include "platform/net/UrlConnection.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Corlib.h"
#include "platform/runtime/Runtime.h"
#include "tools/testserver/TestServer.h"

namespace
{
using webscripttest::AfterStart;
using webscripttest::BeforeStop;
using webscripttest::s_Server;
} // namespace

TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    // Textures for the downloads decoded into them, and the scripting manager that maps them to their
    // script class.
    startup.registerClasses = []
    {
        RegisterNamedObjectClassCallbacks();
        RegisterGameManagerClassCallbacks();
        RegisterMonoManagerClassCallbacks();
        RegisterTextureClassCallbacks();
    };
    startup.afterStart = &AfterStart;
    startup.beforeStop = &BeforeStop;
    return startup;
}

namespace
{
using TorvoEngine::WWW;

using apitest::Raised;

rt::Array<rt::String*>* Strings(std::initializer_list<const char*> items)
{
    auto* array = rt::NewArray<rt::String*>(int32_t(items.size()));
    int32_t i = 0;
    for (const char* item : items)
        array->Data()[i++] = rt::StringNew(item);
    return array;
}

rt::Array<uint8_t>* Bytes(const std::string& text)
{
    auto* array = rt::NewArray<uint8_t>(int32_t(text.size()));
    memcpy(array->Data(), text.data(), text.size());
    return array;
}

std::string Text(rt::String* s)
{
    return s == nullptr ? std::string("(null)") : rt::StringToUtf8(s);
}

// Each test trusts the certificate authority of this group's server (other groups' tests may set theirs).
class WWWScript : public testing::Test
{
protected:
    void SetUp() override { net::SetTrustedCertificateFile(s_Server->caFile()); }
};

// Frames of the player loop's web-request step until the download is done.
bool RunFramesUntilDone(WWW* www)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!www->get_isDone() && std::chrono::steady_clock::now() < end)
    {
        GetPlayerLoopServices().completeWebRequests();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return www->get_isDone();
}

TEST_F(WWWScript, DownloadGivesTextBytesAndHeaders)
{
    s_Server->clearRequests();
    s_Server->route("POST", "/stall-post",
                    [](const testserver::Request& req, testserver::Response& res)
                    {
                        res.stallBeforeHeadersMs = 300;
                        res.body = "\xEF\xBB\xBFgot " + req.body;
                        res.addHeader("X-Seen", req.header("X-Probe"));
                    });
    // Pairs: a later pair of the same name wins, a trailing name alone is not sent.
    WWW* www = rt::NewObject<WWW>(rt::StringNew(s_Server->httpsUrl("/stall-post").c_str()), Bytes("hello"),
                                  Strings({"X-Probe", "one", "X-Probe", "two", "X-Dangling"}));
    // While it runs: no error and no bytes yet.
    EXPECT_FALSE(www->get_isDone());
    EXPECT_EQ(www->get_error(), nullptr);
    ASSERT_NE(www->get_bytes(), nullptr);
    EXPECT_EQ(www->get_bytes()->Length(), 0);

    ASSERT_TRUE(RunFramesUntilDone(www));
    EXPECT_EQ(www->get_error(), nullptr);
    EXPECT_EQ(Text(www->get_text()), "got hello");
    EXPECT_EQ(www->get_bytes()->Length(), 12);
    const std::string headers = Text(www->get_responseHeadersString());
    EXPECT_EQ(headers.rfind("Status: HTTP/1.1 200 no error\n", 0), 0u) << headers;
    EXPECT_NE(headers.find("X-Seen: two\n"), std::string::npos) << headers;
    const auto seen = s_Server->requests("/stall-post");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FALSE(seen[0].hasHeader("X-Dangling"));
    www->Dispose();
}

TEST_F(WWWScript, ErrorStatusGivesTheErrorAndTheBodyThatCame)
{
    WWW* www = rt::NewObject<WWW>(rt::StringNew(s_Server->httpsUrl("/status/404").c_str()));
    ASSERT_TRUE(RunFramesUntilDone(www));
    EXPECT_EQ(Text(www->get_error()), "404 not found");
    EXPECT_EQ(Text(www->get_text()), "status 404");
    www->Dispose();
}

TEST_F(WWWScript, HeaderLineBreaksAreRefusedAndDisposedHandlesRaise)
{
    const std::string url = s_Server->httpsUrl("/status/200");
    for (auto headers : {Strings({"X-A", "b\r\nInjected: 1"}), Strings({"X-A\nB", "c"})})
    {
        WWW* www = rt::New<WWW>();
        EXPECT_EQ(Raised([&] { www->InitWWW(rt::StringNew(url.c_str()), nullptr, headers); }),
                  "ArgumentException: Cannot set a request header with an empty name or a line break");
        EXPECT_EQ(www->m_Ptr, nullptr);
    }
    EXPECT_EQ(s_Server->requests("/status/200").size(), 0u);

    WWW* www = rt::NewObject<WWW>(rt::StringNew(url.c_str()));
    www->Dispose();
    www->Dispose(); // the second finds the handle gone and does nothing
    EXPECT_EQ(Raised([&] { www->get_isDone(); }),
              "NullReferenceException: WWW class has already been disposed.");
    EXPECT_EQ(Raised([&] { www->get_bytes(); }),
              "NullReferenceException: WWW class has already been disposed.");
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(WWWScript, ASeededFormPostsTheStoredBytesAndTheServerReadsItsParts)
{
    const std::string golden = std::string(TORVO_CLASSES_TEST_DATA) + "/www-form-seed7.bin";
    const std::string expected = ReadFile(golden);
    ASSERT_FALSE(expected.empty()) << golden;
    s_Server->clearRequests();
    s_Server->route("POST", "/form-parts",
                    [](const testserver::Request& req, testserver::Response& res)
                    {
                        std::string parts;
                        for (const auto& p : req.formParts)
                            parts += p.name + "|" + p.fileName + "|" + p.contentType + "|" + p.content + "\n";
                        res.body = parts;
                    });
    TorvoEngine::Random::InitState(7);
    auto* form = rt::NewObject<TorvoEngine::WWWPostForm>();
    form->AddTextField(rt::StringNew("driver"), rt::StringNew("Rusty Nail"));
    form->AddTextField(rt::StringNew("car"), rt::StringNew("buggy #2 \xc3\xa9"));
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    form->AddBinaryField(rt::StringNew("picture"), Bytes(png));
    // The bytes the download posts: the seeded boundary and every part as stored.
    rt::Array<uint8_t>* body = form->get_body();
    const std::string posted(reinterpret_cast<const char*>(body->Data()), (size_t)body->Length());
    if (posted != expected)
    {
        std::ofstream out("www-form-seed7.actual.bin", std::ios::binary);
        out.write(posted.data(), (std::streamsize)posted.size());
        ADD_FAILURE() << "the form body differs from " << golden << "; written to www-form-seed7.actual.bin";
    }
    WWW* www = rt::NewObject<WWW>(rt::StringNew(s_Server->httpsUrl("/form-parts").c_str()), form);
    ASSERT_TRUE(RunFramesUntilDone(www));
    EXPECT_EQ(www->get_error(), nullptr);
    // The server's multipart parser finds the three parts (ordered by name) with their names, types and
    // bytes.
    rt::Array<uint8_t>* reply = www->get_bytes();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(reply->Data()), (size_t)reply->Length()),
              "car||text/plain; charset=\"utf-8\"|buggy #2 \xc3\xa9\n"
              "driver||text/plain; charset=\"utf-8\"|Rusty Nail\n"
              "picture|picture.png|image/png|" +
                  png + "\n");
    const auto seen = s_Server->requests("/form-parts");
    ASSERT_EQ(seen.size(), 1u);
    const std::string boundary = expected.substr(4, expected.find("\r\n", 4) - 4);
    EXPECT_EQ(boundary.size(), 40u);
    EXPECT_EQ(seen[0].header("Content-Type"), "multipart/form-data; boundary=\"" + boundary + "\"");
    www->Dispose();
}

TEST_F(WWWScript, RepliesDecodeInTheirCharsetAndAnUnknownOneAsUtf8)
{
    struct Case
    {
        const char* contentType;
        std::string body;
        const char* text;
    };
    const Case cases[] = {
        {"text/plain; charset=\"ISO-8859-1\"", "caf\xe9", "caf\xc3\xa9"},
        {"text/plain; charset=utf-8", "caf\xc3\xa9", "caf\xc3\xa9"},
        {"text/plain; charset=x-no-such-set", "caf\xc3\xa9", "caf\xc3\xa9"},
        // Bytes invalid in the charset become replacement characters.
        {"text/plain", "caf\xe9", "caf\xef\xbf\xbd"},
    };
    int i = 0;
    for (const Case& c : cases)
    {
        const std::string path = "/charset-" + std::to_string(i++);
        s_Server->route("GET", path,
                        [c](const testserver::Request&, testserver::Response& res)
                        {
                            res.body = c.body;
                            res.contentType = c.contentType;
                        });
        WWW* www = rt::NewObject<WWW>(rt::StringNew(s_Server->httpsUrl(path).c_str()));
        ASSERT_TRUE(RunFramesUntilDone(www)) << c.contentType;
        EXPECT_EQ(Text(www->get_text()), c.text) << c.contentType;
        www->Dispose();
    }
}
TEST_F(WWWScript, AYieldedDownloadIsWaitedOnUntilDoneAndItsReferenceOutlivesTheScriptObject)
{
    const YieldedDownloadFunctions* downloads = GetYieldedDownloadFunctions();
    ASSERT_NE(downloads, nullptr);
    s_Server->route("GET", "/stall-yield",
                    [](const testserver::Request&, testserver::Response& res)
                    {
                        res.stallBeforeHeadersMs = 200;
                        res.body = "late";
                    });
    WWW* www = rt::NewObject<WWW>(rt::StringNew(s_Server->httpsUrl("/stall-yield").c_str()));
    void* download = www->m_Ptr;
    ASSERT_NE(download, nullptr);
    // What a waiting coroutine does: it takes a reference and looks at each pass.
    downloads->addRef(download);
    EXPECT_FALSE(downloads->isDone(download));
    ASSERT_TRUE(RunFramesUntilDone(www));
    EXPECT_TRUE(downloads->isDone(download));
    // The script object goes first; the wait's reference keeps the download readable until given back.
    www->Dispose();
    EXPECT_TRUE(downloads->isDone(download));
    downloads->release(download);
}

// The downloaded picture decoded into a new texture on every call; before the bytes are there, and for
// bytes that are no picture, the empty 2 x 2 texture.
TEST_F(WWWScript, GetTextureDecodesTheDownloadedPictureIntoANewTextureEachCall)
{
    const uint8_t rgba[] = {255, 0,   0,   255, 0,  255, 0,  255, 0,  0,  255, 255,
                            255, 255, 255, 255, 10, 20,  30, 255, 40, 50, 60,  255};
    std::vector<uint8_t> png;
    ASSERT_TRUE(EncodeImageToPNG(ImageView(3, 2, 12, 4, rgba), png));
    const std::string picture(png.begin(), png.end());
    s_Server->route("GET", "/picture.png",
                    [picture](const testserver::Request&, testserver::Response& res)
                    {
                        res.stallBeforeHeadersMs = 200;
                        res.body = picture;
                        res.contentType = "image/png";
                    });
    s_Server->route("GET", "/not-a-picture",
                    [](const testserver::Request&, testserver::Response& res) { res.body = "plain text"; });
    std::vector<TorvoEngine::Texture2D*> made;
    auto keep = [&](TorvoEngine::Texture2D* texture)
    {
        made.push_back(texture);
        return texture;
    };
    const struct
    {
        const char* path;
        int32_t width, height;
    } cases[] = {{"/picture.png", 3, 2}, {"/not-a-picture", 2, 2}};
    for (const auto& c : cases)
    {
        WWW* www = rt::NewObject<WWW>(rt::StringNew(s_Server->httpsUrl(c.path).c_str()));
        if (std::string(c.path) == "/picture.png")
        {
            TorvoEngine::Texture2D* early = keep(www->get_texture());
            ASSERT_NE(early, nullptr);
            EXPECT_EQ(early->get_width(), 2);
            EXPECT_EQ(early->get_height(), 2);
        }
        ASSERT_TRUE(RunFramesUntilDone(www)) << c.path;
        TorvoEngine::Texture2D* first = keep(www->get_texture());
        TorvoEngine::Texture2D* second = keep(www->GetTexture(true));
        ASSERT_NE(first, nullptr) << c.path;
        ASSERT_NE(second, nullptr) << c.path;
        EXPECT_NE(first, second) << c.path;
        EXPECT_EQ(first->get_width(), c.width) << c.path;
        EXPECT_EQ(first->get_height(), c.height) << c.path;
        EXPECT_EQ(second->get_width(), c.width) << c.path;
        if (c.width == 3)
        {
            EXPECT_EQ(first->GetPixels()->Length(), 6);
            EXPECT_NE(Raised([&] { second->GetPixels(); }).find("is not readable"), std::string::npos);
        }
        www->Dispose();
        EXPECT_EQ(Raised([&] { www->get_texture(); }),
                  "NullReferenceException: WWW class has already been disposed.");
    }
    for (TorvoEngine::Texture2D* texture : made)
        if (Object* native =
                Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(texture)))
            DestroyObject(native);
}
} // namespace
