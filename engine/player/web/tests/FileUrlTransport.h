#pragma once
// A web transport for tests above the engine whose downloads read local files (file:// URLs): each
// request is answered on the caller's thread when it is sent, as a non-HTTP response of status 200 with
// the file's bytes, or, for a file that cannot be read or another scheme, as a failure naming the URL.
// The shell's transport (over platform/net) serves the player and has tests of its own; this one lets a
// game test fetch its fixtures without the shell.
#include <fstream>
#include <iterator>
#include <string>

#include "engine/player/web/WWWRequest.h"

namespace webtest
{
inline void InstallFileUrlTransport()
{
    struct Connection
    {
        WWWRequest* request;
        std::string url;
        bool done = false;
    };
    static const WebTransportFunctions s_Transport = {
        [](WWWRequest* request, const char*, const WWWHeaderMap&, const char* url) -> void*
        { return new Connection{request, url != nullptr ? url : ""}; },
        [](void* connection, const void*, size_t, bool)
        {
            auto* c = static_cast<Connection*>(connection);
            const std::string scheme = "file://";
            std::ifstream file;
            if (c->url.compare(0, scheme.size(), scheme) == 0)
                file.open(c->url.substr(scheme.size()), std::ios::binary);
            if (!file)
                WWWRequest::OnError(c->request, -1100, ("cannot read " + c->url).c_str());
            else
            {
                const std::string bytes((std::istreambuf_iterator<char>(file)),
                                        std::istreambuf_iterator<char>());
                WWWRequest::OnResponse(c->request, 200, bytes.size(), nullptr);
                if (!bytes.empty())
                    WWWRequest::OnReceivedData(c->request, bytes.data(), bytes.size(), bytes.size());
            }
            WWWRequest::OnFinished(c->request);
            c->done = true;
        },
        [](void* connection) { return static_cast<Connection*>(connection)->done; },
        [](void*) {},
        [](void* connection) { static_cast<Connection*>(connection)->done = true; },
        [](void* connection) { delete static_cast<Connection*>(connection); },
    };
    SetWebTransport(&s_Transport);
    InstallWebRequestPlayerLoopStep();
}
} // namespace webtest
