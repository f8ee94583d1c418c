#pragma once
// One HTTP request before it is handed to a network client: URL, query parameters in the order added,
// sorted header lines, body bytes and a time-out in milliseconds (0: the client's default).
#include "Nimbrel/source/core/Types.h"

#include <memory>
#include <string>

namespace hxn
{

class Body;

class Request
{
public:
    explicit Request(const std::string& url);
    Request(const Request& other);
    Request& operator=(const Request& other);
    virtual ~Request();

    void setUrl(const std::string& url);
    // The URL and, when there are parameters, "?" (or "&" after a query the URL already has) and the
    // URL-encoded pairs joined by "&".
    std::string getUrl() const;
    // The URL as set, without the parameters.
    const std::string& getBaseUrl() const;

    void addParameter(const StringPair& parameter);
    const StringPairs& getParameters() const;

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
    std::unique_ptr<Data> m_data;
};

} // namespace hxn
