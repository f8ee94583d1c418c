/*
 * Supplies request bodies as pairs of header lines and content bytes, with the content produced
 * anew at each getContent call. JSON, form and protobuf bodies hold their own copy of the data,
 * while the gzip and plain text ones only point at data that the caller keeps alive.
 */
#include "Nimbrel/source/core/Body.h"

#include "Nimbrel/source/core/RequestParameters.h"
#include "Vortel/modules/util/Json.h"

namespace hxn
{

Body::~Body() = default;

// ---- JsonBody ----

JsonBody::JsonBody(const util::JSON& value) : m_value(std::make_unique<util::JSON>(value)) {}

// Defined here because the header only forward-declares util::JSON, and the unique_ptr needs the
// complete type to delete it.
JsonBody::~JsonBody() = default;

HeaderLines JsonBody::getHeaders() const
{
    return {"Content-type: application/json"};
}

std::string JsonBody::getContent() const
{
    return m_value->toString(false);
}

// ---- FormDataBody ----

FormDataBody::FormDataBody(const StringPairs& pairs) : m_pairs(pairs) {}

FormDataBody::FormDataBody(StringPairs&& pairs) noexcept : m_pairs(std::move(pairs)) {}

FormDataBody::~FormDataBody() = default;

HeaderLines FormDataBody::getHeaders() const
{
    return {"Content-type: application/x-www-form-urlencoded"};
}

std::string FormDataBody::getContent() const
{
    return encodeFormPairs(m_pairs);
}

// ---- ProtoBufBody ----

ProtoBufBody::ProtoBufBody(const std::string& bytes) : m_bytes(bytes) {}

ProtoBufBody::~ProtoBufBody() = default;

HeaderLines ProtoBufBody::getHeaders() const
{
    return {"Content-Type: application/protobuf"};
}

std::string ProtoBufBody::getContent() const
{
    // The bytes go out as a std::string with its own length, so zero bytes inside the message are
    // kept.
    return m_bytes;
}

// ---- CompressGzip ----

CompressGzip::CompressGzip(const Body* body) : m_body(body) {}

CompressGzip::~CompressGzip() = default;

HeaderLines CompressGzip::getHeaders() const
{
    // The inner body's lines come first, so its content type is kept beside the encoding line.
    // With a null body only the encoding line remains.
    HeaderLines lines = m_body ? m_body->getHeaders() : HeaderLines();
    lines.insert("Content-Encoding: gzip");
    return lines;
}

std::string CompressGzip::getContent() const
{
    // Nothing is compressed here: the inner bytes pass through unchanged.
    return m_body ? m_body->getContent() : std::string();
}

// ---- PlainBody ----

PlainBody::PlainBody(const std::string* text) : m_text(text) {}

PlainBody::~PlainBody() = default;

HeaderLines PlainBody::getHeaders() const
{
    return {"Content-type: text/plain"};
}

std::string PlainBody::getContent() const
{
    // A null pointer gives empty content, though getHeaders still announces plain text.
    return m_text ? *m_text : std::string();
}

} // namespace hxn
