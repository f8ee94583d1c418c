// The fake cloud's store receipt check: a purchase the game reports is accepted only when the store's app
// receipt holds it, signed by the store on this machine, and no other player claimed it before.
#include "tools/testserver/ServiceState.h"

#include "platform/store/Receipt.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <string>

namespace testserver
{

namespace
{

// Standard Base64 (line ends left out); false for any other text.
bool fromBase64(const std::string& text, std::string& bytes)
{
    // Base64 with padding comes in groups of four characters that hold up to three bytes each, so
    // 8 characters need room for 6 bytes.
    if (text.empty() || text.size() % 4 != 0)
        return false;
    std::string out(text.size() / 4 * 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
    if (n < 0)
        return false;
    // EVP_DecodeBlock counts the padding's bytes as zeros.
    size_t size = size_t(n);
    // Takes off one byte for each trailing "=": "TQ==" decodes to three bytes and leaves one. The
    // test on size keeps it from wrapping below zero.
    for (size_t i = text.size(); i > 0 && text[i - 1] == '=' && size > 0; --i)
        --size;
    out.resize(size);
    bytes = std::move(out);
    return true;
}

// Gives the verdict of the first test that fails. The claim comes last, so a purchase refused
// earlier never ties its transaction to a player. Reads and changes claimedTransactions, so the
// mutex must be held.
std::string checkReceipt(TestServer::ServiceState& state, TestServer::CheckedReceipt& checked,
                         const std::string& receiptBase64)
{
    std::string bytes;
    store::receipt::Receipt receipt;
    if (!fromBase64(receiptBase64, bytes) || !store::receipt::Read(bytes, receipt))
        return "INVALID_RECEIPT";
    // Set before the purchase is looked up, so the record names the bundle even when the purchase
    // is refused. It stays empty for an unreadable receipt.
    checked.bundleId = receipt.bundleIdentifier;
    const store::receipt::Purchase* purchase = store::receipt::Find(receipt, checked.transactionId);
    if (purchase == nullptr)
        return "UNKNOWN_TRANSACTION";
    if (purchase->productIdentifier != checked.productId)
        return "PRODUCT_MISMATCH";
    // emplace leaves an existing entry alone and returns it, so the first player keeps the
    // transaction. If A, B and A again report the same one, the results are OK, ALREADY_CLAIMED
    // and OK.
    const auto claimed = state.claimedTransactions.emplace(checked.transactionId, checked.player).first;
    if (claimed->second != checked.player)
        return "ALREADY_CLAIMED";
    return "OK";
}

} // namespace

std::vector<TestServer::CheckedReceipt> TestServer::checkedReceipts() const
{
    std::lock_guard<std::mutex> lock(m_services->mutex);
    return m_services->checkedReceipts;
}

void TestServer::installReceiptRoutes()
{
    route("POST", "/receipts/1.0/verify",
          requireAccessToken(
              [this](const Request& req, Response& res)
              {
                  const std::string player = tokenPlayer(req.header(kAccessTokenHeader));
                  std::lock_guard<std::mutex> lock(m_services->mutex);
                  m_services->cloudRequests[CloudRoute::ReceiptVerify].push_back(req);
                  // A scripted answer skips the check altogether: nothing is claimed and no
                  // checked receipt is recorded.
                  if (server_detail::takeScriptedAnswer(*m_services, CloudRoute::ReceiptVerify, res))
                      return;
                  res.contentType = "application/json";
                  const nlohmann::json body = nlohmann::json::parse(req.body, nullptr, false);
                  // Gives a pointer into body, or null when the body is not a JSON object, the
                  // field is missing or it is not a string. The pointers are usable only while
                  // body lives.
                  const auto text = [&](const char* name) -> const nlohmann::json*
                  {
                      if (!body.is_object())
                          return nullptr;
                      const auto found = body.find(name);
                      return found != body.end() && found->is_string() ? &*found : nullptr;
                  };
                  const nlohmann::json* receipt = text("receipt");
                  const nlohmann::json* product = text("productId");
                  const nlohmann::json* transaction = text("transactionId");
                  if (receipt == nullptr || product == nullptr || transaction == nullptr)
                  {
                      server_detail::answerError(res, 400, "malformed_body");
                      return;
                  }
                  // The last two strings start empty; checkReceipt fills in the bundle, and its
                  // return value becomes the result.
                  CheckedReceipt checked{player, transaction->get<std::string>(), product->get<std::string>(),
                                         std::string(), std::string()};
                  checked.result = checkReceipt(*m_services, checked, receipt->get<std::string>());
                  m_services->checkedReceipts.push_back(checked);
                  // A refused purchase is a 200 too, with the verdict in "result"; 400 is kept for
                  // a body without the three texts.
                  res.status = 200;
                  res.body = nlohmann::json{{"result", checked.result}}.dump();
              }));
}

} // namespace testserver
