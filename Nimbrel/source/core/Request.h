#pragma once
// One HTTP request before it is handed to a network client: URL, query parameters in the order added,
// sorted header lines, body bytes and a time-out in milliseconds (0: the client's default). The parameters
// are kept as they go on the wire: each pair is URL-encoded into one text when it is added, so building the
// URL copies that text once.
#include "Nimbrel/source/core/Types.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace hxn
{

class Body;

class Request
{
public:
    explicit Request(const std::string& url);
    Request(const Request& other);
    // Takes the other's URL, parameters, headers, body and time-out; the other is left an empty request
    // (no URL, no parameters, headers or body, time-out 0).
    Request(Request&& other) noexcept;
    Request& operator=(const Request& other);
    Request& operator=(Request&& other) noexcept;
    virtual ~Request();

    void setUrl(const std::string& url);
    void setUrl(std::string&& url);
    // The URL and, when there are parameters, "?" (or "&" after a query the URL already has) and the
    // URL-encoded pairs joined by "&".
    std::string getUrl() const&;
    // The same, written onto the request's own URL text (no second copy of it): the request is left with
    // an empty URL.
    std::string getUrl() &&;
    // The most the parameters can add to the URL (the separator included, every byte escaped; 0 without
    // parameters): the room a URL needs so that getUrl() && does not grow it.
    size_t getQueryRoom() const;
    // The URL as set, without the parameters.
    const std::string& getBaseUrl() const;

    void addParameter(const StringPair& parameter);
    void addParameter(StringPair&& parameter);
    void addParameter(std::string_view name, std::string_view value);
    // Pairs already encoded as addParameter encodes them (name "=" value, URL-encoded, joined by "&"),
    // `count` of them, appended as they stand.
    void addEncodedParameters(std::string_view encodedPairs, size_t count);
    // The same, taking the text itself when the request has no parameters yet.
    void addEncodedParameters(std::string&& encodedPairs, size_t count);
    // Room for this many parameters of a usual length in all, so that adding them allocates once.
    void reserveParameters(size_t count);
    // The pairs in the order added (decoded from the kept text).
    StringPairs getParameters() const;

    void addHeader(const std::string& line);
    const HeaderLines& getHeaders() const;

    // Merges the body's header lines and appends its content to the body bytes.
    void setBody(const Body& body);
    std::string getBody() const;

    void setTimeout(int timeoutMs);
    int getTimeout() const;

    bool operator==(const Request& other) const;

private:
    struct Data;
    const Data& view() const;
    Data& edit();

    std::unique_ptr<Data> m_data;
};

} // namespace hxn
