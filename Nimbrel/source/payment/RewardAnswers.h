#pragma once
// The answers of the codes and reward services, read into what the game is handed: the readers are shared
// by hxn::Payment's six reward operations and the fuzz target. A reader returns the answer's outcome, or
// raises while reading: hxn::Exception "Can't parse JSON response from server" for an answer without the
// members it needs, the JSON reader's exception for a body that is not JSON or a member of a wrong type.
#include <cstdint>
#include <string>

namespace hxn::payment
{

struct RewardAnswer
{
    bool success = false;
    // Success: the product id (verified code), the voucher id (redeemed code, gift, delivered reward) or the
    // reward id (verified or reported reward).
    std::string id;
    // Success of a verified reward: its next availability, -1 when the answer has none.
    int32_t nextAvailable = -1;
    // Failure: the text the game's error callback receives (redeemed codes leave it empty: the game is
    // handed the code it sent).
    std::string message;
};

extern const char* const kRewardParseFailed;

// codes 1.0 verify: "OK" with a string "productId".
RewardAnswer readVerifiedCode(const std::string& body);
// codes 1.0 redeem: "OK", with the voucher id (empty without a "voucher").
RewardAnswer readRedeemedCode(const std::string& body);
// reward 1.0 deliverGift: "OK", with the voucher id; a failure's text is the "result".
RewardAnswer readGift(const std::string& body);
// reward 1.0 verify: "OK", or "LIMIT_EXCEEDED" with a "nextAvailable" of 0 or more.
RewardAnswer readVerifiedReward(const std::string& body);
// reward 1.0 report: "OK", with the reward id.
RewardAnswer readReportedReward(const std::string& body);
// reward 1.0 deliver: "OK", with the voucher id.
RewardAnswer readDeliveredReward(const std::string& body);

} // namespace hxn::payment
