/*
 * Turns the bodies of server answers into RewardAnswer values. Each reader parses the body with
 * readObject, takes the members it needs through the small helpers and ends in success or failure.
 * The code readers treat a missing "result" as a refusal, while the gift and reward readers raise
 * for it. No state is kept between calls.
 */
#include "Nimbrel/source/payment/RewardAnswers.h"

#include "Nimbrel/source/core/Exception.h"
#include "Vortel/modules/util/Json.h"

#include <algorithm>
#include <limits>

namespace hxn::payment
{

const char* const kRewardParseFailed = "Can't parse JSON response from server";

namespace
{

using util::JSON;

constexpr const char* kOk = "OK";
constexpr const char* kLimitExceeded = "LIMIT_EXCEEDED";

// The answer as a JSON object; a body that is not JSON raises the reader's exception, and any other
// document reads as an object without members.
JSON readObject(const std::string& body)
{
    JSON root = JSON::parse(body);
    // A body such as [1] therefore ends like {}: the code readers return a failure, the others
    // raise kRewardParseFailed.
    if (root.type() != JSON::Type::Object)
        return JSON(JSON::object_type{});
    return root;
}

// A missing "result" is simply not OK here; requiredResult raises instead.
bool resultIsOk(const JSON& answer)
{
    const JSON* result = answer.tryGetString("result");
    return result && result->getString() == kOk;
}

// The id of the answer's "voucher" object, empty without one; an id that is not a string raises the
// reader's type error.
std::string voucherId(const JSON& answer)
{
    const JSON* voucher = answer.tryGetObject("voucher");
    const JSON* id = voucher ? voucher->tryGet("id") : nullptr;
    return id ? id->getString() : std::string();
}

// The "result" of a reward answer, which it must have.
std::string requiredResult(const JSON& answer)
{
    const JSON* result = answer.tryGetString("result");
    if (!result)
        throw Exception(kRewardParseFailed);
    return result->getString();
}

// Empty text when the member is missing, so callers cannot tell that from an empty string.
std::string stringMember(const JSON& answer, const char* name)
{
    const JSON* member = answer.tryGetString(name);
    return member ? member->getString() : std::string();
}

// The id stays empty and nextAvailable stays -1.
RewardAnswer failure(std::string message)
{
    RewardAnswer answer;
    answer.message = std::move(message);
    return answer;
}

RewardAnswer success(std::string id)
{
    RewardAnswer answer;
    answer.success = true;
    answer.id = std::move(id);
    return answer;
}

} // namespace

RewardAnswer readVerifiedCode(const std::string& body)
{
    const JSON answer = readObject(body);
    if (!resultIsOk(answer))
        return failure("Can't verify reward code");
    // Asked for only after "OK": a refused code needs no product id, but an accepted one without
    // it raises.
    const JSON* productId = answer.tryGetString("productId");
    if (!productId)
        throw Exception(kRewardParseFailed);
    return success(productId->getString());
}

RewardAnswer readRedeemedCode(const std::string& body)
{
    const JSON answer = readObject(body);
    // Read before the result is judged, so a voucher id of a wrong type raises even in a refused
    // answer.
    std::string id = voucherId(answer);
    if (!resultIsOk(answer))
        return failure(std::string());
    return success(std::move(id));
}

RewardAnswer readGift(const std::string& body)
{
    const JSON answer = readObject(body);
    std::string result = requiredResult(answer);
    std::string id = voucherId(answer);
    // The bare result becomes the message, without the leading text that the reward readers add.
    if (result != kOk)
        return failure(std::move(result));
    return success(std::move(id));
}

RewardAnswer readVerifiedReward(const std::string& body)
{
    const JSON answer = readObject(body);
    const std::string result = requiredResult(answer);
    RewardAnswer read = success(stringMember(answer, "id"));
    const JSON::NumberPair* next = answer.tryGetNumber("nextAvailable");
    // Values outside int32_t stop at the nearest limit: 3000000000 becomes 2147483647, where a
    // bare cast would make it negative and fail the test below.
    if (next)
        read.nextAvailable = static_cast<int32_t>(std::clamp<int64_t>(
            next->first, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    // LIMIT_EXCEEDED with 3600 succeeds and tells when to come back; with -5 or no "nextAvailable"
    // it fails. "OK" passes with any value.
    if (result == kOk || (result == kLimitExceeded && next && read.nextAvailable >= 0))
        return read;
    // A fresh answer: the id and time read above are dropped.
    return failure("Can't verify reward Id: " + result);
}

RewardAnswer readReportedReward(const std::string& body)
{
    const JSON answer = readObject(body);
    const std::string result = requiredResult(answer);
    if (result != kOk)
        return failure("Can't report reward rule ID: " + result);
    return success(stringMember(answer, "id"));
}

RewardAnswer readDeliveredReward(const std::string& body)
{
    const JSON answer = readObject(body);
    const std::string result = requiredResult(answer);
    // The result is taken first, so an answer lacking it raises kRewardParseFailed whatever its
    // voucher looks like.
    std::string id = voucherId(answer);
    if (result != kOk)
        return failure("Can't deliver reward rule ID: " + result);
    return success(std::move(id));
}

} // namespace hxn::payment
