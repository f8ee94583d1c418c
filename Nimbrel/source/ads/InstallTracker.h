#pragma once
// The maker's games installed on the device: the ads service's "gameList" names each game with its URL
// scheme; the answer is kept in the registry ("ads" / "installTracker", with the time of reception in
// "ts") and the games whose scheme the device can open make the comma-separated list sent as "ia".
#include "Nimbrel/source/core/AsyncServiceBase.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace util
{
class JSON;
}

namespace hxn
{
class IdentitySessionBase;
}

namespace hxn::ads
{

class InstallTracker : public core::AsyncServiceBase
{
public:
    // Answers larger than this are refused, and no more games than kMaxGames are read of a list.
    static constexpr size_t kMaxAnswerBytes = 65536;
    static constexpr int64_t kMaxGames = 100;

    explicit InstallTracker(std::shared_ptr<IdentitySessionBase> session);
    ~InstallTracker() override;

    // Sends "gameList", keeps the answer and rebuilds the list, then hands the list to the callback (may
    // be empty) on the game thread, also after a failure.
    void refreshInstalledAppsList(std::function<void(const std::string&)> callback);
    std::string getInstalledApps();

    // The names of the record's games whose scheme opens, joined by ","; raises util::JSON exceptions for
    // a record that is not a game list.
    static std::string installedNames(const util::JSON& record);

private:
    void rebuildInstalledList(const util::JSON& record);
    void onAnswer(int status, const std::string& body);

    std::shared_ptr<IdentitySessionBase> m_session;
    std::string m_installedApps;
    std::recursive_mutex m_lock;
};

} // namespace hxn::ads
