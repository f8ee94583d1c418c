#include "game/ui/ExternalLinks.h"

#include <string>

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/Logging.h"

namespace
{
struct Link
{
    int32_t number;
    const char* address;
};
constexpr Link kLinks[] = {
    {1, "https://www.torvo.example/"},         {2, "https://www.torvo.example/support"},
    {3, "https://www.torvo.example/privacy"},  {4, "https://www.torvo.example/terms"},
    {5, "https://www.torvo.example/news"},     {6, "https://www.torvo.example/credits"},
    {7, "https://www.torvo.example/licenses"}, {0, "https://www.torvo.example/games"},
    {16, "https://www.torvo.example/update"},  {23, "https://www.torvo.example/rate"},
};
} // namespace

const char* ExternalLinks::AddressOf(int32_t number)
{
    for (const Link& link : kLinks)
        if (link.number == number)
            return link.address;
    return nullptr;
}

void ExternalLinks::Open(int32_t number)
{
    const char* address = AddressOf(number);
    if (address == nullptr)
    {
        TorvoEngine::Debug::Log(rt::StringNew(("ExternalLinks: no link " + std::to_string(number)).c_str()));
        return;
    }
    s_lastOpened = rt::StringNew(address);
    TorvoEngine::Debug::Log(rt::StringNew((std::string("ExternalLinks: open ") + address).c_str()));
    TorvoEngine::Application::OpenURL(s_lastOpened);
}
