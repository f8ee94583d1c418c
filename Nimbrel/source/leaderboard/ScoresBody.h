#pragma once
// The body of a score submission: the submission text enciphered with AES-128-CBC under the first 16 bytes
// of SHA-1 of the sender's access token, from the protocol's fixed initialisation vector, with 1 to 16 pad
// bytes each holding their count, written as URL-safe Base64 with "=". The key is built for each call and
// never kept. The headers are "Content-type: application/json" and "EM: 1".
#include "Nimbrel/source/core/Body.h"

#include <string>

namespace hxn
{

class ScoresBody : public Body
{
public:
    // Both texts are referenced, not copied: they must outlive the body's use.
    ScoresBody(const std::string& scores, const std::string& accessToken);
    ~ScoresBody() override;
    HeaderLines getHeaders() const override;
    std::string getContent() const override;

private:
    const std::string& m_scores;
    const std::string& m_accessToken;
};

} // namespace hxn
