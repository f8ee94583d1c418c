/*
 * Keeps a score and a ranked result as value types, each behind its own heap record, and converts
 * them to and from JSON. A score has two written forms: the stored form, which fromJsonString()
 * reads back and the cache document embeds as text, and the submission form, which merges the
 * properties with the points. Server answers come in through parseResults() or parseResult(),
 * which share parseResultEntry() and turn JSON errors into Exception with code -2. The cache
 * reader lets JSON errors through instead, so its callers have two exception types to expect.
 */
#include "Nimbrel/source/leaderboard/LeaderboardJson.h"

#include "Nimbrel/source/core/Exception.h"
#include "Nimbrel/source/core/Utils.h"

#include <utility>

namespace hxn
{

// ---- Score ----

struct Leaderboard::Score::Data
{
    Properties properties;
    std::string level;
    std::string accountId;
    // -1 means "never set" and so differs from a real score of 0; a score still at -1 is refused
    // on submission.
    int64_t points = -1;
};

Leaderboard::Score::Score() : m_data(std::make_unique<Data>()) {}

Leaderboard::Score::Score(const std::string& level) : Score(level, "") {}

Leaderboard::Score::Score(const std::string& level, const std::string& accountId) : Score()
{
    m_data->level = level;
    m_data->accountId = accountId;
}

// Copies the whole record, so a later change to either score leaves the other as it was.
Leaderboard::Score::Score(const Score& other) : m_data(std::make_unique<Data>(*other.m_data)) {}

Leaderboard::Score& Leaderboard::Score::operator=(const Score& other)
{
    // The existing record is assigned in place, so a reference taken earlier from getLevel() or
    // getAccountId() stays bound to this score and shows the new text.
    if (this != &other)
        *m_data = *other.m_data;
    return *this;
}

// Defined here because Data is a complete type only in this file, and deleting the record needs
// the complete type.
Leaderboard::Score::~Score() = default;

const std::string& Leaderboard::Score::getLevel() const
{
    return m_data->level;
}

const std::string& Leaderboard::Score::getAccountId() const
{
    return m_data->accountId;
}

int64_t Leaderboard::Score::getPoints() const
{
    return m_data->points;
}

void Leaderboard::Score::setPoints(int64_t points)
{
    m_data->points = points;
}

void Leaderboard::Score::setProperty(const std::string& key, const std::string& value)
{
    m_data->properties[key] = value;
}

bool Leaderboard::Score::hasProperty(const std::string& key) const
{
    return m_data->properties.count(key) != 0;
}

const std::string& Leaderboard::Score::getProperty(const std::string& key) const
{
    // A missing key yields a reference to this one static string, which outlives every score. A
    // property stored as an empty text looks the same, so use hasProperty() to tell the two apart.
    static const std::string empty;
    auto it = m_data->properties.find(key);
    return it == m_data->properties.end() ? empty : it->second;
}

const Leaderboard::Score::Properties& Leaderboard::Score::getProperties() const
{
    return m_data->properties;
}

std::string Leaderboard::Score::toJsonString() const
{
    util::JSON out(util::JSON::Type::Object);
    out["accountId"] = util::JSON(m_data->accountId);
    out["level"] = util::JSON(m_data->level);
    out["points"] = util::JSON(m_data->points);
    // The properties keep an object of their own, so a property named "points" or "level" cannot
    // collide with the fixed members, as it can in the submission form.
    out["properties"] = util::JSON(m_data->properties);
    return out.toString(false);
}

Leaderboard::Score Leaderboard::Score::fromJsonString(const std::string& text)
{
    // Strict reading: all four members must be present with the right type, otherwise a JSON error
    // leaves this function and no partly filled score is returned.
    const util::JSON document = util::JSON::parse(text);
    const std::string& accountId = document.at("accountId").getString();
    const std::string& level = document.at("level").getString();
    Score score(level, accountId);
    score.setPoints(document.at("points").getInt());
    const util::JSON& properties = document.at("properties");
    // Raises the JSON error for anything but an object before the loop reads it; the loop then
    // refuses values that are not Strings, such as {"k":1}.
    properties.checkType(util::JSON::Type::Object);
    for (const auto& [key, value] : properties.getObject())
        score.setProperty(key, value.getString());
    return score;
}

// ---- Result ----

struct Leaderboard::Result::Data
{
    Score score;
    // -1 stands for "no rank known", for instance when an answer's entry carries no "ranking".
    int64_t rank = -1;
};

Leaderboard::Result::Result() : m_data(std::make_unique<Data>()) {}

Leaderboard::Result::Result(int64_t rank, const Score& score) : Result()
{
    m_data->score = score;
    m_data->rank = rank;
}

Leaderboard::Result::Result(const Result& other) : m_data(std::make_unique<Data>(*other.m_data)) {}

Leaderboard::Result& Leaderboard::Result::operator=(const Result& other)
{
    if (this != &other)
        *m_data = *other.m_data;
    return *this;
}

Leaderboard::Result::~Result() = default;

int64_t Leaderboard::Result::getRank() const
{
    return m_data->rank;
}

const Leaderboard::Score& Leaderboard::Result::getScore() const
{
    return m_data->score;
}

namespace leaderboard
{

std::string cacheKey(const std::string& level)
{
    // The name goes in unencoded because this is a map key, not part of an address: "a b/c" gives
    // "level-a b/c" here but "level-a%20b%2Fc" from levelSegment().
    return "level-" + level;
}

std::string levelSegment(const std::string& level)
{
    return "level-" + Utils::urlEncode(level);
}

util::JSON toSubmissionJson(const Score& score)
{
    util::JSON points(util::JSON::Type::Object);
    points["points"] = util::JSON(score.getPoints());
    // Runs after "points" is set, so a property of that name overwrites the number. The account id
    // is not written into this form.
    for (const auto& [key, value] : score.getProperties())
        points[key] = util::JSON(value);
    util::JSON out(util::JSON::Type::Object);
    out["level"] = util::JSON(score.getLevel());
    out["score"] = std::move(points);
    return out;
}

int32_t getIntMember(const util::JSON& object, const std::string& name)
{
    // Goes through the unsigned type to keep the low 32 bits: 4294967297 (2^32 + 1) becomes 1, and
    // 4294967295 becomes -1, the same as an unset rank.
    return static_cast<int32_t>(static_cast<uint32_t>(object.at(name).getInt()));
}

Result parseResultEntry(const util::JSON& entry, const std::string& level)
{
    // The one member an entry must have; without "score" the result simply keeps points and rank
    // at -1.
    const std::string& accountId = entry.at("accountId").getString();
    Score score(level, accountId);
    int64_t rank = -1;
    entry.checkType(util::JSON::Type::Object);
    for (const auto& [name, value] : entry.getObject())
    {
        if (name != "score")
            continue;
        value.checkType(util::JSON::Type::Object);
        for (const auto& [member, field] : value.getObject())
        {
            // The order of the tests matters: "points" and "ranking" are taken out first, and what
            // remains becomes a property only if it is a Number, kept as text (12.5 as "12.5").
            // Strings and other types are skipped, but a "ranking" without "rank" raises the JSON
            // error.
            if (member == "points")
                score.setPoints(field.getInt());
            else if (member == "ranking")
                rank = getIntMember(field, "rank");
            else if (field.type() == util::JSON::Type::Number)
                score.setProperty(member, field.toString(false));
        }
    }
    return Result(rank, score);
}

namespace
{

// The reference points into `document`, so callers keep the parsed document in a named local while
// they use it.
const util::JSON::array_type& scoresOf(const util::JSON& document)
{
    return document.at("scores").getArray();
}

} // namespace

std::vector<Result> parseResults(const std::string& text, const std::string& level)
{
    try
    {
        const util::JSON document = util::JSON::parse(text);
        const auto& scores = scoresOf(document);
        std::vector<Result> results;
        results.reserve(scores.size());
        // All or nothing: one malformed entry raises and the results gathered so far are
        // discarded.
        for (const util::JSON& entry : scores)
            results.push_back(parseResultEntry(entry, level));
        return results;
    }
    catch (const util::JSON::JSONException& e)
    {
        throw Exception(e.what(), -2);
    }
}

Result parseResult(const std::string& text, const std::string& level)
{
    try
    {
        const util::JSON document = util::JSON::parse(text);
        const auto& scores = scoresOf(document);
        // front() needs an element, so an empty array becomes an error first; parseResults()
        // accepts the same answer as an empty list.
        if (scores.empty())
            throw Exception("no score in the answer", -2);
        return parseResultEntry(scores.front(), level);
    }
    catch (const util::JSON::JSONException& e)
    {
        throw Exception(e.what(), -2);
    }
}

std::string scoreCacheToJson(const std::vector<Score>& scoresToSend,
                             const std::map<std::string, Result>& cached)
{
    util::JSON queue(util::JSON::Type::Array);
    for (const Score& score : scoresToSend)
    {
        util::JSON element(util::JSON::Type::Object);
        // The score is stored as a String holding its own JSON text, not as a nested object, and
        // the reader parses it a second time.
        element["score"] = util::JSON(score.toJsonString());
        queue.append(std::move(element));
    }
    util::JSON results(util::JSON::Type::Array);
    // The map key is not written; the reader rebuilds it from the score's level.
    for (const auto& [key, result] : cached)
    {
        util::JSON element(util::JSON::Type::Object);
        element["rank"] = util::JSON(result.getRank());
        element["score"] = util::JSON(result.getScore().toJsonString());
        results.append(std::move(element));
    }
    util::JSON document(util::JSON::Type::Object);
    document["cachedScores"] = std::move(results);
    document["scoresToSend"] = std::move(queue);
    return document.toString(false);
}

CacheDocument scoreCacheFromJson(const std::string& text)
{
    // Tested before parsing, so an absent cache raises a different exception type from a damaged
    // one.
    if (text.empty())
        throw Exception("local cache not exist");
    const util::JSON document = util::JSON::parse(text);
    CacheDocument out;
    for (const util::JSON& element : document.at("scoresToSend").getArray())
        out.scoresToSend.push_back(Score::fromJsonString(element.at("score").getString()));
    for (const util::JSON& element : document.at("cachedScores").getArray())
    {
        const Score score = Score::fromJsonString(element.at("score").getString());
        const int32_t rank = getIntMember(element, "rank");
        // emplace() leaves an existing key alone, so with two entries for one level the earlier
        // one wins.
        out.cachedScores.emplace(cacheKey(score.getLevel()), Result(rank, score));
    }
    return out;
}

} // namespace leaderboard

} // namespace hxn
