/*
 * Keeps one pending reward answer behind a mutex and hands it over once, through the native
 * message sender, to the object and method the query names.
 */
#include "game/services/CrossAppRewardQuery.h"

#include <cstdlib>
#include <mutex>

#include "game/services/NativeAchievementReporter.h"
#include "platform/appkit/UIKit.h"

namespace game
{
namespace
{
std::mutex s_mutex;
std::string s_left;
bool s_environmentRead = false;

// The system version's major number ("10.3" -> 10; unreadable: 0).
int MajorVersion()
{
    const std::string& version = ak::Device::Current().Profile().systemVersion;
    return std::atoi(version.c_str());
}
} // namespace

void LeaveCrossAppReward(const std::string& answer)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    // Marked as read so that a later first query cannot replace this answer with the environment
    // text, even when the answer is empty.
    s_environmentRead = true;
    s_left = answer;
}

void CheckCrossAppReward(const std::string& objectName, const std::string& methodName)
{
    const NativeMessageSender sender = GetNativeMessageSender();
    if (sender == nullptr)
        return;
    if (MajorVersion() < 7)
    {
        sender(objectName.c_str(), methodName.c_str(), "0,0");
        return;
    }
    std::string answer;
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        if (!s_environmentRead)
        {
            s_environmentRead = true;
            if (const char* text = std::getenv("TORVO_CROSS_APP_REWARD"))
                s_left = text;
        }
        // Taken under the lock but sent after it is released, so a receiver that leaves a new
        // answer at once does not deadlock.
        answer.swap(s_left);
    }
    if (!answer.empty())
        sender(objectName.c_str(), methodName.c_str(), answer.c_str());
}
} // namespace game
