#pragma once
// The JSON forms a score travels in: the submission form the server receives, the result entries of the
// server's answers, and the score cache document (queued scores and last fetched results).
#include "Nimbrel/source/leaderboard/Leaderboard.h"
#include "Vortel/modules/util/Json.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace hxn::leaderboard
{

using Score = Leaderboard::Score;
using Result = Leaderboard::Result;

// "level-" + the level name: the key of a level's cached result.
std::string cacheKey(const std::string& level);
// The path segment of a level: "level-" + the percent-encoded level name.
std::string levelSegment(const std::string& level);

// {"level", "score": {"points", and every property as a String}}; a property "points" replaces the Number.
util::JSON toSubmissionJson(const Score& score);
// A Number member as a signed 32-bit integer (its low 32 bits); the JSON errors for a missing member or
// another type.
int32_t getIntMember(const util::JSON& object, const std::string& name);
// One element of an answer's "scores": points, rank ("ranking"."rank") and the other Number members of
// "score" as properties; the level is the caller's.
Result parseResultEntry(const util::JSON& entry, const std::string& level);
// An answer body: every element of "scores", or its first. A malformed answer, and for parseResult an
// empty "scores", raises hxn::Exception with code -2.
std::vector<Result> parseResults(const std::string& text, const std::string& level);
Result parseResult(const std::string& text, const std::string& level);

// The score cache document: {"cachedScores": [{"rank", "score"}], "scoresToSend": [{"score"}]}.
struct CacheDocument
{
    std::vector<Score> scoresToSend;
    std::map<std::string, Result> cachedScores; // by cache key; the first entry of a level stays
};
std::string scoreCacheToJson(const std::vector<Score>& scoresToSend,
                             const std::map<std::string, Result>& cached);
// Throws the JSON errors for a document of another shape; an empty text throws hxn::Exception
// "local cache not exist".
CacheDocument scoreCacheFromJson(const std::string& text);

} // namespace hxn::leaderboard
