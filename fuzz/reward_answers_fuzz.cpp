// Reads arbitrary bytes as each answer of the codes and reward services. A reader either gives an outcome
// or raises a standard exception; a failure carries the text its operation hands the game.
#include "Nimbrel/source/payment/RewardAnswers.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

namespace
{

using hxn::payment::RewardAnswer;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

bool startsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// The reader's outcome checked by judge, or nothing when it raised.
template <class Judge>
void readWith(RewardAnswer (*read)(const std::string&), const std::string& body, Judge judge)
{
    RewardAnswer answer;
    try
    {
        answer = read(body);
    }
    catch (const std::exception& e)
    {
        check(e.what() != nullptr);
        return;
    }
    judge(answer);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const std::string body(reinterpret_cast<const char*>(data), size);
    readWith(hxn::payment::readVerifiedCode, body,
             [](const RewardAnswer& a) { check(a.success || a.message == "Can't verify reward code"); });
    readWith(hxn::payment::readRedeemedCode, body,
             [](const RewardAnswer& a) { check(a.success || (a.message.empty() && a.id.empty())); });
    readWith(hxn::payment::readGift, body,
             [](const RewardAnswer& a) { check(a.success || a.message != "OK"); });
    readWith(hxn::payment::readVerifiedReward, body,
             [](const RewardAnswer& a)
             {
                 check(a.success || startsWith(a.message, "Can't verify reward Id: "));
                 check(a.success || a.message != "Can't verify reward Id: OK");
             });
    readWith(hxn::payment::readReportedReward, body,
             [](const RewardAnswer& a)
             { check(a.success || startsWith(a.message, "Can't report reward rule ID: ")); });
    readWith(hxn::payment::readDeliveredReward, body,
             [](const RewardAnswer& a)
             { check(a.success || startsWith(a.message, "Can't deliver reward rule ID: ")); });
    return 0;
}
