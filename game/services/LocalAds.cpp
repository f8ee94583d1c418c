#include <string>

#include "engine/scripting/api/core/Logging.h"
#include "game/services/Ads.h"

namespace game
{
namespace
{
void LogAds(const std::string& line)
{
    TorvoEngine::Debug::Log(rt::StringNew(("Ads: " + line).c_str()));
}
} // namespace

void LocalAds::handleClick(const std::string& placement)
{
    m_calls.push_back(Call{"click", placement, 0, std::string()});
    LogAds("click " + placement);
}

void LocalAds::trackEvent(const std::string& placement, int32_t code, const std::string& extra)
{
    m_calls.push_back(Call{"track", placement, code, extra});
    LogAds("track " + placement + " " + std::to_string(code));
}
} // namespace game
