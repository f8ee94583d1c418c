#include "Nimbrel/source/leaderboard/ScoresBody.h"

#include "Nimbrel/source/core/ProtocolSettings.h"
#include "Vortel/modules/util/AesCipher.h"
#include "Vortel/modules/util/BaseN.h"
#include "Vortel/modules/util/Sha1.h"

#include <cstdint>
#include <vector>

namespace hxn
{

ScoresBody::ScoresBody(const std::string& scores, const std::string& accessToken)
    : m_scores(scores), m_accessToken(accessToken)
{
}

ScoresBody::~ScoresBody() = default;

HeaderLines ScoresBody::getHeaders() const
{
    return {"Content-type: application/json", "EM: 1"};
}

std::string ScoresBody::getContent() const
{
    const std::string digest = util::Base16::decode(util::sha1Hex(m_accessToken));
    std::vector<uint8_t> key(digest.begin(), digest.begin() + 16);
    // The cipher chains from a zero vector, so the padded text's first block is mixed with the fixed
    // vector here: the blocks come out as chaining from that vector would give them.
    const size_t pad = 16 - m_scores.size() % 16;
    std::vector<uint8_t> plain(m_scores.begin(), m_scores.end());
    plain.insert(plain.end(), pad, static_cast<uint8_t>(pad));
    for (size_t i = 0; i < 16; ++i)
        plain[i] ^= protocol::kScoresInitialisationVector[i];
    std::vector<uint8_t> cipher;
    AesCipher::create(key, AesCipher::KEY_LENGTH_128, AesCipher::PAD_MODE_NOPAD)->encrypt(plain, cipher);
    for (uint8_t& byte : key)
        byte = 0;
    return util::Base64Url::encode(cipher.data(), cipher.size());
}

} // namespace hxn
