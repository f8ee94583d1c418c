#pragma once
// Request bodies: each yields the header lines its content needs and the content bytes.
#include "Nimbrel/source/core/Types.h"

#include <memory>
#include <string>

namespace util
{
class JSON;
}

namespace hxn
{

class Body
{
public:
    Body() = default;
    Body(const Body&) = delete;
    Body& operator=(const Body&) = delete;
    virtual ~Body();

    virtual HeaderLines getHeaders() const = 0;
    virtual std::string getContent() const = 0;
};

// "Content-type: application/json"; the value's compact text.
class JsonBody : public Body
{
public:
    explicit JsonBody(const util::JSON& value);
    ~JsonBody() override;
    HeaderLines getHeaders() const override;
    std::string getContent() const override;

private:
    std::unique_ptr<util::JSON> m_value;
};

// "Content-type: application/x-www-form-urlencoded"; the pairs form-encoded in their order.
class FormDataBody : public Body
{
public:
    explicit FormDataBody(const StringPairs& pairs);
    explicit FormDataBody(StringPairs&& pairs) noexcept;
    ~FormDataBody() override;
    HeaderLines getHeaders() const override;
    std::string getContent() const override;

private:
    StringPairs m_pairs;
};

// "Content-Type: application/protobuf"; a serialized message's bytes as given.
class ProtoBufBody : public Body
{
public:
    explicit ProtoBufBody(const std::string& bytes);
    ~ProtoBufBody() override;
    HeaderLines getHeaders() const override;
    std::string getContent() const override;

private:
    std::string m_bytes;
};

// Marks another body's content, which must already be gzip data, with "Content-Encoding: gzip". The
// other body is not owned and must live until this one has been applied to a request.
class CompressGzip : public Body
{
public:
    explicit CompressGzip(const Body* body);
    ~CompressGzip() override;
    HeaderLines getHeaders() const override;
    std::string getContent() const override;

private:
    const Body* m_body;
};

// "Content-type: text/plain"; a copy of the string, which is not owned and must outlive the body's use.
class PlainBody : public Body
{
public:
    explicit PlainBody(const std::string* text);
    ~PlainBody() override;
    HeaderLines getHeaders() const override;
    std::string getContent() const override;

private:
    const std::string* m_text;
};

} // namespace hxn
