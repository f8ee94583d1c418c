// The online services' ads service as the game calls it: a press on a placement and an event of a
// placement (code and extra text). It is the game's own interface, kept apart from the SDK's headers
// like the asset service: whoever starts the services installs an implementation on the services
// manager. LocalAds is the one of this machine: it keeps each call and logs it, so a run without the
// maker's ads network still shows what the menus asked of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace game
{
class Ads
{
public:
    virtual ~Ads() = default;
    virtual void handleClick(const std::string& placement) = 0;
    virtual void trackEvent(const std::string& placement, int32_t code, const std::string& extra) = 0;
};

class LocalAds : public Ads
{
public:
    struct Call
    {
        std::string kind; // "click" or "track"
        std::string placement;
        int32_t code = 0;
        std::string extra;
    };
    void handleClick(const std::string& placement) override;
    void trackEvent(const std::string& placement, int32_t code, const std::string& extra) override;
    const std::vector<Call>& calls() const { return m_calls; }

private:
    std::vector<Call> m_calls;
};
} // namespace game
