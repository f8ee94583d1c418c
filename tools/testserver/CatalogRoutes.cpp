// The fake cloud's catalog routes: the provider catalog's products and store report, the shared
// catalog's products, the wallet's state and consume, and the reward code and reward routes.
#include "tools/testserver/ServiceState.h"

#include <nlohmann/json.hpp>

#include <string>

namespace testserver
{

namespace
{

// The provider name of "/apcatalog/1/apps/<app>/providers/<name>/products", or nothing.
bool providerOf(const std::string& path, std::string& provider)
{
    static const std::string prefix = "/apcatalog/1/apps/";
    static const std::string tail = "/products";
    // The size test comes first so that the subtraction cannot wrap around.
    if (path.rfind(prefix, 0) != 0 || path.size() < prefix.size() + tail.size() ||
        path.compare(path.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    const size_t appEnd = path.find('/', prefix.size());
    static const std::string middle = "/providers/";
    if (appEnd == std::string::npos || path.compare(appEnd, middle.size(), middle) != 0)
        return false;
    // "/apcatalog/1/apps/a1/providers/shop/products" gives "shop". In
    // "/apcatalog/1/apps/a1/providers/products" the same slash would end one part and begin the
    // other, so the end lies one before the start and the path is refused.
    const size_t nameStart = appEnd + middle.size();
    const size_t nameEnd = path.size() - tail.size();
    if (nameEnd <= nameStart)
        return false;
    provider = path.substr(nameStart, nameEnd - nameStart);
    // The output is already set when a name with a slash is refused, so callers use it only after
    // true.
    return provider.find('/') == std::string::npos;
}

// The next scripted answer of the route, or false when there is none.
bool scripted(TestServer::ServiceState& state, TestServer::CloudRoute route, const Request& req,
              Response& res)
{
    // Records the request whether or not an answer is scripted, so each route calls this once per
    // request, with the lock held.
    state.cloudRequests[route].push_back(req);
    auto& script = state.cloudScripts[route];
    if (script.empty())
        return false;
    const TestServer::CloudAnswer answer = std::move(script.front());
    script.pop_front();
    res.status = answer.status;
    // A dropped answer needs some bytes to be cut in, so an empty body becomes 256 spaces and the
    // connection closes after 128.
    res.body = answer.body.empty() && answer.drop ? std::string(256, ' ') : answer.body;
    // A body that starts with '<' passes as an HTML error page; any other is labelled JSON, even
    // if it is not.
    res.contentType = answer.body.rfind("<", 0) == 0 ? "text/html" : "application/json";
    res.stallBeforeHeadersMs = answer.stallMs;
    if (answer.drop)
        res.closeAfterBytes = res.body.size() / 2;
    return true;
}

// An unknown provider gives an empty product list and not an error. The stored text is parsed on
// each call, and "sendUpdate" is added only for the provider catalog, false for an unknown
// provider.
std::string productsOf(const TestServer::ServiceState& state, const std::string& provider, bool withFlag)
{
    const auto found = state.catalogs.find(provider);
    nlohmann::json answer;
    answer["products"] = found == state.catalogs.end()
                             ? nlohmann::json::array()
                             : nlohmann::json::parse(found->second.first, nullptr, false);
    if (withFlag)
        answer["sendUpdate"] = found != state.catalogs.end() && found->second.second;
    return answer.dump();
}

// Takes the voucher out of the provider's wallet; false when it is not there.
bool consumeFrom(TestServer::ServiceState& state, const std::string& provider, const std::string& id)
{
    // An unknown provider gets an empty entry here, whose text does not parse; the check below
    // then treats it as an empty wallet.
    nlohmann::json list = nlohmann::json::parse(state.wallets[provider], nullptr, false);
    if (!list.is_array())
        list = nlohmann::json::array();
    // The object test must come first, since value() throws on other types. A voucher without "id"
    // yields null, which equals no string.
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->is_object() && it->value("id", nlohmann::json()) == id)
        {
            // Erasing invalidates the iterator, so the loop ends here and a second voucher with
            // the same id stays in the wallet.
            list.erase(it);
            // Written back as text, the form in which setWalletVouchers stores it; without this
            // the voucher would still be in the next state answer.
            state.wallets[provider] = list.dump();
            state.walletConsumed.push_back(id);
            return true;
        }
    return false;
}

// Uses find because the state is const, so asking for an unknown provider adds no entry and gives
// an empty list.
std::string vouchersOf(const TestServer::ServiceState& state, const std::string& provider)
{
    const auto found = state.wallets.find(provider);
    nlohmann::json answer;
    answer["vouchers"] = found == state.wallets.end() ? nlohmann::json::array()
                                                      : nlohmann::json::parse(found->second, nullptr, false);
    return answer.dump();
}

nlohmann::json rewardResult(const std::string& result)
{
    nlohmann::json answer;
    answer["result"] = result;
    return answer;
}

// The callers build the id from a prefix and the code or reward, so the same input gives the same
// id and a test can predict it.
nlohmann::json voucherFor(const std::string& id, const std::string& productId)
{
    nlohmann::json voucher;
    voucher["id"] = id;
    voucher["productId"] = productId;
    voucher["consumable"] = true;
    return voucher;
}

// The string members of a JSON body, or false when it is not an object holding them all.
bool stringMembers(const std::string& body, std::initializer_list<const char*> names,
                   std::vector<std::string>& values)
{
    // Values are added in the order of the names asked for, and other members are ignored. After
    // false the list may be partly filled.
    const nlohmann::json parsed = nlohmann::json::parse(body, nullptr, false);
    if (!parsed.is_object())
        return false;
    for (const char* name : names)
    {
        const auto found = parsed.find(name);
        if (found == parsed.end() || !found->is_string())
            return false;
        values.push_back(found->get<std::string>());
    }
    return true;
}

// The codes and reward routes' answers, from the server's state; empty arguments mean a malformed request.
nlohmann::json answerCode(TestServer::ServiceState& state, bool redeem, const std::string& code)
{
    // Verify and redeem share this lookup, so both answer an unknown code alike. Results are told
    // in the JSON body; the HTTP status is not touched.
    const auto found = state.rewardCodes.find(code);
    if (found == state.rewardCodes.end())
        return rewardResult("INVALID_CODE");
    nlohmann::json answer = rewardResult("OK");
    // Verify changes nothing and does not look at the redeemed codes, so a code already redeemed
    // still verifies as "OK".
    if (!redeem)
    {
        answer["productId"] = found->second;
        return answer;
    }
    // One insert both tests and marks the code: its flag is false when the code was there before,
    // so a second redeem gets no voucher.
    if (!state.redeemedCodes.insert(code).second)
        return rewardResult("ALREADY_REDEEMED");
    // Code "ABC" gives the voucher "code-ABC". It is only returned here, not put into a wallet.
    answer["voucher"] = voucherFor("code-" + code, found->second);
    return answer;
}

nlohmann::json answerReward(TestServer::ServiceState& state, TestServer::CloudRoute route,
                            const std::vector<std::string>& args)
{
    // args[0] must exist for every route and args[1] for the gift route; answerRewardRoute makes
    // sure by calling this only when the shape is right.
    const auto found = state.rewards.find(args[0]);
    if (found == state.rewards.end())
        return rewardResult("UNKNOWN_REWARD");
    // Read before the switch, so a delivery made below does not affect its own answer.
    const bool delivered = state.deliveredRewards.count(args[0]) != 0;
    nlohmann::json answer = rewardResult("OK");
    switch (route)
    {
    case TestServer::CloudRoute::RewardVerify:
    case TestServer::CloudRoute::RewardReport:
        answer["id"] = args[0];
        // Only verify reports the limit; a report for a delivered reward still gets "OK" with the
        // id.
        if (route == TestServer::CloudRoute::RewardVerify && delivered)
        {
            answer["result"] = "LIMIT_EXCEEDED";
            // The wait given to setReward is sent as it is and does not count down.
            answer["nextAvailable"] = found->second.second;
        }
        return answer;
    case TestServer::CloudRoute::RewardDeliver:
        // A reward is delivered once: the first call marks it, and later ones get the limit result
        // without a voucher.
        if (delivered)
            return rewardResult("LIMIT_EXCEEDED");
        state.deliveredRewards.insert(args[0]);
        answer["voucher"] = voucherFor("reward-" + args[0], found->second.first);
        return answer;
    // The gift route. It neither reads nor marks the delivered rewards, so one reward can be given
    // again and again, even after a delivery to the player's own account.
    default:
        if (state.players.count(args[1]) == 0)
            return rewardResult("UNKNOWN_ACCOUNT");
        // Reward "r1" for account "p2" is noted as "r1 -> p2", with the voucher id "gift-r1-p2".
        // An unknown account leaves no note.
        state.rewardGifts.push_back(args[0] + " -> " + args[1]);
        answer["voucher"] = voucherFor("gift-" + args[0] + "-" + args[1], found->second.first);
        return answer;
    }
}

// A codes or reward route's answer under the state's lock: a scripted one first, then 400 for a malformed
// request, else the JSON object that answer makes.
template <class Answer>
void answerRewardRoute(TestServer::ServiceState& state, TestServer::CloudRoute route, const Request& req,
                       Response& res, bool shapeOk, Answer answer)
{
    // Held until answer() has run, so the check and the marking of a code or reward are one step
    // for parallel requests. The callable must not take this lock itself.
    std::lock_guard<std::mutex> lock(state.mutex);
    // A malformed request takes a scripted answer too, because the shape is looked at only
    // afterwards.
    if (scripted(state, route, req, res))
        return;
    res.contentType = "application/json";
    if (!shapeOk)
    {
        res.status = 400;
        res.body = "{\"error\":\"malformed_body\"}";
        return;
    }
    // The callable runs only at this point, so it may rely on the arguments that the shape check
    // found.
    res.body = answer().dump();
}

} // namespace

// Changes the product of an existing code but does not make a redeemed code usable again.
void TestServer::setRewardCode(const std::string& code, const std::string& productId)
{
    std::lock_guard<std::mutex> lock(m_services->mutex);
    m_services->rewardCodes[code] = productId;
}

// Setting a reward again replaces product and wait, but a delivery already made still counts.
void TestServer::setReward(const std::string& rewardId, const std::string& productId, int waitSeconds)
{
    std::lock_guard<std::mutex> lock(m_services->mutex);
    m_services->rewards[rewardId] = {productId, waitSeconds};
}

std::vector<std::string> TestServer::rewardGifts() const
{
    std::lock_guard<std::mutex> lock(m_services->mutex);
    return m_services->rewardGifts;
}

void TestServer::installRewardRoutes()
{
    // Builds the handler for one code route. The outer captures are by value because the handler
    // is called long after this function has returned.
    const auto codeRoute = [this](CloudRoute route, bool redeem)
    {
        return requireAccessToken(
            [this, route, redeem](const Request& req, Response& res)
            {
                // Verify reads the code from the query and redeem from the form body.
                std::string code = redeem ? std::string() : req.param("code");
                bool shapeOk = !code.empty();
                // The last "code" field wins. An empty value counts as present, so redeem looks it
                // up, while verify refuses an empty code with 400.
                if (redeem)
                    for (const auto& [key, value] : server_detail::formPairs(req.body))
                        if (key == "code")
                        {
                            code = value;
                            shapeOk = true;
                        }
                // Capturing by reference works here because the callable is used before
                // answerRewardRoute returns, while code is still alive.
                answerRewardRoute(*m_services, route, req, res, shapeOk,
                                  [&] { return answerCode(*m_services, redeem, code); });
            });
    };
    route("GET", "/codes/1.0/verify", codeRoute(CloudRoute::CodesVerify, false));
    route("POST", "/codes/1.0/redeem", codeRoute(CloudRoute::CodesRedeem, true));

    const auto rewardRoute = [this](CloudRoute route)
    {
        return requireAccessToken(
            [this, route](const Request& req, Response& res)
            {
                // Filled in the order answerReward expects: the reward id first, then the target
                // account for a gift.
                std::vector<std::string> args;
                bool shapeOk = false;
                if (route == CloudRoute::RewardVerify)
                {
                    // Added even when empty, so args[0] can be tested on the next line.
                    args.push_back(req.param("id"));
                    shapeOk = !args[0].empty();
                }
                else if (route == CloudRoute::RewardDeliverGift)
                    shapeOk = stringMembers(req.body, {"id", "targetAccountId"}, args);
                else
                    shapeOk = stringMembers(req.body, {"id"}, args);
                answerRewardRoute(*m_services, route, req, res, shapeOk,
                                  [&] { return answerReward(*m_services, route, args); });
            });
    };
    route("GET", "/reward/1.0/verify", rewardRoute(CloudRoute::RewardVerify));
    route("POST", "/reward/1.0/report", rewardRoute(CloudRoute::RewardReport));
    route("POST", "/reward/1.0/deliver", rewardRoute(CloudRoute::RewardDeliver));
    route("POST", "/reward/1.0/deliverGift", rewardRoute(CloudRoute::RewardDeliverGift));
}

// The text is stored unparsed and replaces the whole wallet. Text that is not a JSON array is
// treated as an empty wallet when a voucher is consumed.
void TestServer::setWalletVouchers(const std::string& provider, std::string vouchersArrayJson)
{
    std::lock_guard<std::mutex> lock(m_services->mutex);
    m_services->wallets[provider] = std::move(vouchersArrayJson);
}

// Ids in the order they were consumed, over all providers together; setting a wallet anew does not
// clear them.
std::vector<std::string> TestServer::walletConsumed() const
{
    std::lock_guard<std::mutex> lock(m_services->mutex);
    return m_services->walletConsumed;
}

// Replaces the provider's products and flag together. The shared catalog reads the same entry but
// leaves the flag out.
void TestServer::setCatalogProducts(const std::string& provider, std::string productsArrayJson,
                                    bool sendUpdate)
{
    std::lock_guard<std::mutex> lock(m_services->mutex);
    m_services->catalogs[provider] = {std::move(productsArrayJson), sendUpdate};
}

void TestServer::installCatalogRoutes()
{
    // Registered for every method, so an unsupported one reaches the handler and gets its 404.
    route("*", "/apcatalog/1/apps/*",
          requireAccessToken(
              [this](const Request& req, Response& res)
              {
                  std::string provider;
                  // Such requests are answered before the lock is taken and are neither recorded
                  // nor matched with a script.
                  if (!providerOf(req.path, provider) || (req.method != "GET" && req.method != "POST"))
                  {
                      res.status = 404;
                      res.body = "no such catalog route";
                      return;
                  }
                  std::lock_guard<std::mutex> lock(m_services->mutex);
                  const bool report = req.method == "POST";
                  // Products and report have separate scripts and logs, though they share one
                  // path.
                  if (scripted(*m_services,
                               report ? CloudRoute::ApCatalogReport : CloudRoute::ApCatalogProducts, req,
                               res))
                      return;
                  res.contentType = "application/json";
                  if (report)
                  {
                      const nlohmann::json body = nlohmann::json::parse(req.body, nullptr, false);
                      // Only the shape is checked: "products" must be an array, while
                      // "notFoundStoreProductIds" need only exist. The report changes no catalog;
                      // a test finds it in the recorded request.
                      const bool shapeOk = body.is_object() && body.contains("products") &&
                                           body["products"].is_array() &&
                                           body.contains("notFoundStoreProductIds");
                      res.status = shapeOk ? 200 : 400;
                      res.body = shapeOk ? "{}" : "{\"error\":\"malformed_body\"}";
                      return;
                  }
                  res.body = productsOf(*m_services, provider, true);
              }));
    route("GET", "/catalog/3.0/products",
          requireAccessToken(
              [this](const Request& req, Response& res)
              {
                  std::lock_guard<std::mutex> lock(m_services->mutex);
                  if (scripted(*m_services, CloudRoute::CatalogProducts, req, res))
                      return;
                  res.contentType = "application/json";
                  // The provider comes from the query here, and the answer has no "sendUpdate"
                  // member.
                  res.body = productsOf(*m_services, req.param("provider"), false);
              }));
    route("GET", "/wallet/3.0/state",
          requireAccessToken(
              [this](const Request& req, Response& res)
              {
                  std::lock_guard<std::mutex> lock(m_services->mutex);
                  if (scripted(*m_services, CloudRoute::WalletState, req, res))
                      return;
                  res.contentType = "application/json";
                  // Reads the same wallets that consume changes, so a consumed voucher is gone
                  // from the next answer.
                  res.body = vouchersOf(*m_services, req.param("provider"));
              }));
    route("POST", "/wallet/3.0/consume",
          requireAccessToken(
              [this](const Request& req, Response& res)
              {
                  const nlohmann::json body = nlohmann::json::parse(req.body, nullptr, false);
                  // Type tests follow the presence tests because the const body may only be
                  // indexed with keys it has.
                  const bool shapeOk = body.is_object() && body.contains("id") && body["id"].is_string() &&
                                       body.contains("provider") && body["provider"].is_string();
                  // Stays empty for a malformed body; both uses below come after shapeOk has been
                  // tested.
                  const std::string provider = shapeOk ? body["provider"].get<std::string>() : "";
                  std::lock_guard<std::mutex> lock(m_services->mutex);
                  if (scripted(*m_services, CloudRoute::WalletConsume, req, res))
                  {
                      // A scripted 200 still removes the voucher, so the wallet agrees with what
                      // the client was told. This holds for a dropped answer as well: the client
                      // sees a broken connection, and its repeated request finds the voucher gone.
                      if (shapeOk && res.status == 200)
                          consumeFrom(*m_services, provider, body["id"].get<std::string>());
                      return;
                  }
                  res.contentType = "application/json";
                  if (!shapeOk)
                  {
                      res.status = 400;
                      res.body = "{\"error\":\"malformed_body\"}";
                      return;
                  }
                  // A voucher that is unknown or already consumed gets 406, so consuming the same
                  // id twice succeeds once, provided the wallet held it once.
                  if (!consumeFrom(*m_services, provider, body["id"].get<std::string>()))
                  {
                      res.status = 406;
                      res.body = "{\"error\":\"not_consumable\"}";
                      return;
                  }
                  // Success returns the provider's remaining vouchers, in the same form as the
                  // state route.
                  res.body = vouchersOf(*m_services, provider);
              }));
}

} // namespace testserver
