// Reads arbitrary bytes as a session answer: the device log level goes to the server logger and the
// answer is taken or refused; no exception leaves either, nothing crashes.
#include "Nimbrel/source/session/Session.h"
#include "Nimbrel/source/session/SessionImpl.h"
#include "Vortel/modules/io/StorageRoots.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace
{

hxn::Session& session()
{
    static hxn::Session* s = []
    {
        char folder[] = "/tmp/fuzz-session-response-XXXXXX";
        if (!::mkdtemp(folder))
            std::abort();
        io::setAppDataRoot(folder);
        io::setCacheRoot(std::string(folder) + "/cache/");
        hxn::IdentitySessionParameters p;
        // A closed port: a log level that switches uploads on ends in a refused upload.
        p.serverUrl = "https://127.0.0.1:1";
        p.appId = "app1";
        p.clientVersion = "1.0";
        p.clientSecret = "secret";
        p.locale = "en_US";
        return new hxn::Session(p);
    }();
    return *s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    hxn::Session& s = session();
    s.applyDeviceLogLevel(text);
    s.getImpl()->applySessionResponse(text);
    (void)s.getSessionId();
    (void)s.getCurrentPlayerShared();
    return 0;
}
