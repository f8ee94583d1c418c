#include "platform/store/Receipt.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <sstream>

namespace store::receipt
{

namespace
{

constexpr const char* kHeader = "torvo store receipt 1";
// The store's signing key; the services server holds the same one.
constexpr const char* kSigningKey = "torvo local store: receipt signing key 1";

std::string sign(const std::string& body)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    const std::string key = kSigningKey;
    HMAC(EVP_sha256(), key.data(), int(key.size()), reinterpret_cast<const unsigned char*>(body.data()),
         body.size(), digest, &size);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < size; ++i)
    {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

std::vector<std::string> fields(const std::string& line)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (;;)
    {
        const size_t tab = line.find('\t', start);
        out.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return out;
        start = tab + 1;
    }
}

} // namespace

std::string Write(const Receipt& receipt)
{
    std::string body = std::string(kHeader) + "\n";
    body += "bundle\t" + receipt.bundleIdentifier + "\n";
    for (const Purchase& p : receipt.purchases)
        body += "purchase\t" + p.transactionIdentifier + "\t" + p.productIdentifier + "\n";
    return body + "signature\t" + sign(body) + "\n";
}

bool Read(const std::string& bytes, Receipt& out)
{
    Receipt read;
    std::string body;
    bool bundle = false;
    size_t start = 0;
    while (start < bytes.size())
    {
        const size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            return false; // every line ends
        const std::string line = bytes.substr(start, end - start);
        const std::vector<std::string> f = fields(line);
        if (start == 0)
        {
            if (line != kHeader)
                return false;
        }
        else if (f[0] == "bundle" && f.size() == 2 && !bundle)
        {
            read.bundleIdentifier = f[1];
            bundle = true;
        }
        else if (f[0] == "purchase" && f.size() == 3 && bundle && !f[1].empty() && !f[2].empty())
            read.purchases.push_back({f[1], f[2]});
        else if (f[0] == "signature" && f.size() == 2 && bundle)
        {
            const std::string expected = sign(body);
            if (end + 1 != bytes.size() || f[1].size() != expected.size() ||
                CRYPTO_memcmp(f[1].data(), expected.data(), expected.size()) != 0)
                return false;
            out = std::move(read);
            return true;
        }
        else
            return false;
        body += line + "\n";
        start = end + 1;
    }
    return false; // no signature
}

const Purchase* Find(const Receipt& receipt, const std::string& transactionIdentifier)
{
    for (const Purchase& p : receipt.purchases)
        if (p.transactionIdentifier == transactionIdentifier)
            return &p;
    return nullptr;
}

} // namespace store::receipt
