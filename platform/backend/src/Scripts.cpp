// The game-backend client's scripts. The record merge takes a record's difference and merges it into the
// stored value: a NumberList adds the difference position by position, a BitArray ORs the XOR bytes into
// the stored bytes, LevelBitSets OR piece by piece; it stores and answers the merged value, or code 1
// (send the whole value) when nothing is stored or the shapes do not fit. The cake race's scripts answer
// the title data's text under "script.<function>".
#include "platform/backend/BackendJson.h"
#include "platform/backend/BackendNames.h"
#include "platform/backend/GameBackend.h"

#include <cerrno>
#include <cstdlib>
#include <utility>

namespace backend
{
namespace
{
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Writes padded Base64: "Man" gives TWFu and "M" alone gives TQ==. Bytes go through uint8_t first,
// because a negative char would spread its sign bits over the whole group.
std::string Encode64(const std::string& bytes)
{
    std::string out;
    size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap around for texts shorter than two bytes.
    for (; i + 2 < bytes.size(); i += 3)
    {
        const uint32_t v = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 | uint8_t(bytes[i + 2]);
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    if (i < bytes.size())
    {
        uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
        if (i + 1 < bytes.size())
            v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Accepts only whole groups of four, with padding just in the last two places of the last group.
// Empty text succeeds with no bytes. bytes is cleared first, so it must not be the same string as
// text, and it may hold a partial result on failure.
bool Decode64(const std::string& text, std::string& bytes)
{
    bytes.clear();
    if (text.size() % 4 != 0)
        return false;
    for (size_t i = 0; i < text.size(); i += 4)
    {
        uint32_t v = 0;
        int pad = 0;
        for (int j = 0; j < 4; ++j)
        {
            const char c = text[i + j];
            int d = -1;
            if (c >= 'A' && c <= 'Z')
                d = c - 'A';
            else if (c >= 'a' && c <= 'z')
                d = c - 'a' + 26;
            else if (c >= '0' && c <= '9')
                d = c - '0' + 52;
            else if (c == '+')
                d = 62;
            else if (c == '/')
                d = 63;
            else if (c == '=' && i + 4 == text.size() && j >= 2)
            {
                d = 0;
                ++pad;
            }
            // Once a padding sign is seen only padding may follow, so TQ=A is refused.
            if (d < 0 || (pad > 0 && c != '='))
                return false;
            v = v << 6 | uint32_t(d);
        }
        // Padding counts the bytes to leave out: TQ== gives v 0x4D0000 and pad 2, so only 0x4D is
        // written.
        bytes += char(v >> 16);
        if (pad < 2)
            bytes += char((v >> 8) & 255);
        if (pad < 1)
            bytes += char(v & 255);
    }
    return true;
}

// Keeps empty pieces, so positions survive: "1,,3" gives three pieces and empty text gives one
// empty piece.
std::vector<std::string> Split(const std::string& text)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;)
    {
        const size_t comma = text.find(',', start);
        pieces.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            return pieces;
        start = comma + 1;
    }
}

// Limits values to 32 bits so that MergeNumbers can add two of them in 64 bits without overflow.
// value may be changed even when the result is false.
bool ParseInt(const std::string& text, int64_t& value)
{
    if (text.empty())
        return false;
    // strtoll sets errno on overflow but doesn't reset it on success, so an old error would
    // otherwise count against this text.
    errno = 0;
    char* end = nullptr;
    value = std::strtoll(text.c_str(), &end, 10);
    return errno == 0 && end != nullptr && *end == '\0' && value >= INT32_MIN && value <= INT32_MAX;
}

// Sets code and the merged text; false when the difference cannot be merged (code says why).
bool MergeNumbers(const std::string& stored, const std::string& diff, std::string& merged, int& code)
{
    // Stored "5,7,9" with the difference "2,,-3" gives "7,7,6". A shorter difference leaves the
    // remaining stored numbers as they are.
    std::vector<std::string> values = Split(stored);
    const std::vector<std::string> deltas = Split(diff);
    if (deltas.size() > values.size())
    {
        code = names::kMergeSendWhole;
        return false;
    }
    for (size_t i = 0; i < deltas.size(); ++i)
    {
        // An empty piece means no change, and the stored number at that position isn't even
        // parsed.
        if (deltas[i].empty())
            continue;
        int64_t delta = 0, value = 0;
        if (!ParseInt(deltas[i], delta))
        {
            code = names::kMergeBadDiff;
            return false;
        }
        // A stored number that doesn't read can't serve as a base, so this asks for the whole
        // value instead of blaming the difference.
        if (!ParseInt(values[i], value))
        {
            code = names::kMergeSendWhole;
            return false;
        }
        // Sums beyond 32 bits stick at the limit: 2147483647 plus 5 stays 2147483647, which also
        // keeps the result readable for the next merge.
        const int64_t sum = value + delta;
        values[i] = std::to_string(sum < INT32_MIN ? INT32_MIN : sum > INT32_MAX ? INT32_MAX : sum);
    }
    merged.clear();
    for (size_t i = 0; i < values.size(); ++i)
        merged += (i > 0 ? "," : "") + values[i];
    return true;
}

// The difference is decoded first, so when both texts are bad the code names the difference. code
// is left alone on success.
bool OrBytes(const std::string& storedText, const std::string& diffText, std::string& merged, int& code)
{
    std::string stored, diff;
    if (!Decode64(diffText, diff))
    {
        code = names::kMergeBadDiff;
        return false;
    }
    if (!Decode64(storedText, stored))
    {
        code = names::kMergeSendWhole;
        return false;
    }
    // Zero bytes don't affect an OR, so a shorter stored value can grow to the length of the
    // difference.
    if (stored.size() < diff.size())
        stored.resize(diff.size(), '\0');
    // Bits are only ever set, 0x05 with 0x03 giving 0x07, so merging the same difference twice
    // changes nothing more.
    for (size_t i = 0; i < diff.size(); ++i)
        stored[i] = char(uint8_t(stored[i]) | uint8_t(diff[i]));
    // Written only after both inputs are decoded into locals, which lets OrPieces pass the same
    // string as stored text and as merged.
    merged = Encode64(stored);
    return true;
}

bool OrPieces(const std::string& stored, const std::string& diff, std::string& merged, int& code)
{
    std::vector<std::string> values = Split(stored);
    const std::vector<std::string> deltas = Split(diff);
    // Unlike MergeNumbers, extra pieces are accepted: the new empty pieces decode to no bytes and
    // take over the bytes of the difference.
    if (values.size() < deltas.size())
        values.resize(deltas.size());
    // Works on the local pieces, so a failure half way leaves merged untouched.
    for (size_t i = 0; i < deltas.size(); ++i)
        if (!OrBytes(values[i], deltas[i], values[i], code))
            return false;
    merged.clear();
    for (size_t i = 0; i < values.size(); ++i)
        merged += (i > 0 ? "," : "") + values[i];
    return true;
}
} // namespace

// Has two ways to report trouble: a nonzero failCode makes the whole call fail, while hasError
// travels inside a normal answer. failCode must not be null and is written only on failure, so the
// caller sets it to 0 beforehand.
ScriptResult GameBackend::RunScript(Account& account, const std::string& functionName,
                                    const std::string& parameterJson, int* failCode)
{
    ScriptResult result;
    result.functionName = functionName;
    Json parameter;
    std::string reason;
    // An empty parameter is allowed and stays a null value, from which Text reads empty strings.
    if (!parameterJson.empty() && !Json::Parse(parameterJson, parameter, &reason))
    {
        *failCode = names::kErrorInvalidParams;
        result.errorMessage = "the parameter does not read: " + reason;
        return result;
    }
    if (functionName == names::kMergeRecordFunction)
    {
        const std::string key = parameter.Text(names::kMergeParamKey);
        const std::string diff = parameter.Text(names::kMergeParamDiff);
        const std::string kind = parameter.Text(names::kMergeParamKind);
        Json answer = Json::MakeObject();
        answer.Set(names::kMergeAnswerKey, key);
        // Must start as ok, because the merge helpers write code only when they fail; their bool
        // results aren't needed here.
        int code = names::kMergeOk;
        std::string merged;
        const auto stored = account.userData.find(key);
        // An empty stored value counts as nothing stored. A kind that matches neither name below,
        // a missing one included, is merged as numbers.
        if (key.empty() || stored == account.userData.end() || stored->second.value.empty())
            code = names::kMergeSendWhole;
        else if (kind == names::kKindBitArray)
            OrBytes(stored->second.value, diff, merged, code);
        else if (kind == names::kKindLevelBitSets)
            OrPieces(stored->second.value, diff, merged, code);
        else
            MergeNumbers(stored->second.value, diff, merged, code);
        result.logs.push_back(ScriptLogEntry{"Info", "merge " + kind + " " + key + " code " + std::to_string(code), ""});
        // Other codes leave the stored record alone, and the answer then carries the code without
        // a merged value.
        if (code == names::kMergeOk)
        {
            WriteUserData(account, {{key, merged}}, stored->second.permission);
            answer.Set(names::kMergeAnswerValue, merged);
        }
        answer.Set(names::kMergeAnswerCode, code);
        result.functionResult = answer.Dump();
        return result;
    }
    if (functionName == names::kRaceNumbersFunction || functionName == names::kRaceStateFunction)
    {
        const auto text = m_titleData.find(names::kScriptAnswerPrefix + functionName);
        Json answer = Json::MakeObject();
        // Without title data for this function the answer stays the empty object and is sent as
        // {}.
        if (text != m_titleData.end() && !Json::Parse(text->second, answer))
        {
            // failCode stays 0 here, so ExecuteCloudScript delivers this through the answer
            // callback, not through failure.
            result.hasError = true;
            result.errorName = "ScriptError";
            result.errorMessage = "the stored answer does not read";
            result.functionResult = "null";
            return result;
        }
        result.functionResult = answer.Dump();
        return result;
    }
    *failCode = names::kErrorUnknownFunction;
    result.errorMessage = "no script named '" + functionName + "'";
    return result;
}

// The session is checked now, but the script runs only when the closure is delivered. Two queued
// merges of one record therefore build on each other, and a call that a hook drops or fails never
// changes the store.
void GameBackend::ExecuteCloudScript(const std::string& functionName, const std::string& parameterJson,
                                     ScriptAnswer answer, Failure failure)
{
    Account* account = RequireSession(failure, names::kExecuteCloudScript);
    if (account == nullptr)
        return;
    // The id is captured instead of the account pointer, and the account is looked up again at
    // delivery, which may be many pumps later.
    const std::string playerId = account->playerId;
    Enqueue(
        [this, playerId, functionName, parameterJson, answer, failure]
        {
            int failCode = 0;
            const ScriptResult result = RunScript(m_accounts[playerId], functionName, parameterJson, &failCode);
            if (failCode != 0)
            {
                if (failure)
                    failure(failCode, result.errorMessage);
                return;
            }
            if (answer)
                answer(result);
        },
        failure, names::kExecuteCloudScript);
}
} // namespace backend
