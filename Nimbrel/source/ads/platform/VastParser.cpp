#include "Nimbrel/source/ads/platform/VastParser.h"

#include "Nimbrel/source/ads/platform/AdsUtils.h"
#include "Vortel/modules/lang/Log.h"

// The system's expat is built with DTD support; the header declares the amplification settings only when
// told so.
#ifndef XML_DTD
#define XML_DTD
#endif
#include <expat.h>

#include <cstring>
#include <memory>

namespace hxn::ads
{

namespace
{

const char* attributeOf(const char** attributes, const char* name)
{
    for (size_t i = 0; attributes != nullptr && attributes[i] != nullptr; i += 2)
        if (std::strcmp(attributes[i], name) == 0)
            return attributes[i + 1];
    return nullptr;
}

bool isVastSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Removes the spaces and line ends at both ends of the text.
void trim(std::string& text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && isVastSpace(text[begin]))
        ++begin;
    while (end > begin && isVastSpace(text[end - 1]))
        --end;
    text.erase(end);
    text.erase(0, begin);
}

void XMLCALL onStart(void* user, const XML_Char* name, const XML_Char** attributes)
{
    static_cast<CRVVastParser*>(user)->didStartElement(name, attributes);
}

void XMLCALL onEnd(void* user, const XML_Char* name)
{
    static_cast<CRVVastParser*>(user)->didEndElement(name);
}

void XMLCALL onText(void* user, const XML_Char* text, int length)
{
    static_cast<CRVVastParser*>(user)->foundCharacters(text, length);
}

struct ParserDeleter
{
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

} // namespace

CRVVastParser::CRVVastParser(std::string_view document) : _document(document)
{
    _value.reserve(128);
}

bool CRVVastParser::isVideoTypeSupported(std::string_view mimeType)
{
    return mimeType == "video/mp4" || mimeType == "video/m4v" || mimeType == "video/quicktime";
}

VastTable CRVVastParser::parse()
{
    if (_document.size() > kMaxVastDocumentBytes)
    {
        LANG_LOG("Ads/VastParser", lang::log::ERROR, "Parse error: document of %zu bytes is above the limit",
                 _document.size());
        return {};
    }
    // Namespaces off, so a prefixed name matches nothing; no external-entity handler, so no outside
    // document is ever read; expat's amplification limits stay at their defaults.
    std::unique_ptr<XML_ParserStruct, ParserDeleter> parser(XML_ParserCreate(nullptr));
    if (!parser)
        return {};
    XML_SetUserData(parser.get(), this);
    XML_SetElementHandler(parser.get(), onStart, onEnd);
    XML_SetCharacterDataHandler(parser.get(), onText);
    XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
    // The amplification check starts once expansions pass the document cap rather than expat's 8 MiB.
    XML_SetBillionLaughsAttackProtectionActivationThreshold(parser.get(), kMaxVastDocumentBytes);
    if (XML_Parse(parser.get(), _document.data(), int(_document.size()), XML_TRUE) == XML_STATUS_ERROR)
        LANG_LOG("Ads/VastParser", lang::log::ERROR, "Parse error: %s at line %lu",
                 XML_ErrorString(XML_GetErrorCode(parser.get())),
                 static_cast<unsigned long>(XML_GetCurrentLineNumber(parser.get())));
    // One parse per parser: the table leaves with it.
    return std::move(_result);
}

void CRVVastParser::insert(const std::string& key, std::string value)
{
    _result.emplace(key, std::move(value));
}

namespace
{
bool isTableEntryName(std::string_view name)
{
    for (const char* entry : {"Impression", "VASTAdTagURI", "Error", "ClickThrough", "ClickTracking", "MediaFile",
                              "type", "delivery"})
        if (name == entry)
            return true;
    return false;
}
} // namespace

void CRVVastParser::didStartElement(const char* name, const char** attributes)
{
    const std::string_view n(name);
    if (!_isWrapper && n == "Wrapper")
        _isWrapper = true;
    bool candidate = false;
    std::string key;
    if (n == "Impression" || (n == "VASTAdTagURI" && _isWrapper) || n == "Error")
    {
        candidate = true;
        key = n;
    }
    else if (n == "Creative")
        _isCreative = true;
    if (_isCreative && n == "Linear")
        _isLinearCreative = true;
    if (_isLinearCreative)
    {
        if (n == "ClickThrough" || n == "ClickTracking")
        {
            candidate = true;
            key = n;
        }
        else if (!_isWrapper && n == "MediaFile")
        {
            const char* type = attributeOf(attributes, "type");
            if (type != nullptr && isVideoTypeSupported(type))
            {
                // A file without "delivery" gets an empty one, so that the "type", "delivery" and
                // "MediaFile" entries stay in step.
                const char* delivery = attributeOf(attributes, "delivery");
                insert("type", type);
                insert("delivery", delivery != nullptr ? delivery : "");
                candidate = true;
                key = "MediaFile";
            }
        }
        else if (n == "Tracking")
        {
            // An event named as one of the table's own entries would be read as that entry (a "delivery"
            // event puts the media files' lists out of step): such an event is not kept.
            const char* event = attributeOf(attributes, "event");
            if (event != nullptr && !isTableEntryName(event))
            {
                candidate = true;
                key = event;
            }
        }
    }
    if (candidate)
    {
        _hasKey = true;
        _key = std::move(key);
        _storingChars = true;
    }
}

void CRVVastParser::foundCharacters(const char* text, int length)
{
    if (_storingChars && length > 0)
        _value.append(text, size_t(length));
}

void CRVVastParser::didEndElement(const char* name)
{
    if (_hasKey && !_key.empty())
    {
        trim(_value);
        // Every value but the two attributes is a URL: only web addresses are kept (a file, gopher or script
        // address is dropped).
        // Copied, not moved: the value buffer keeps its capacity for the next element.
        if (!_value.empty() && AdsUtils::isWebAddress(_value))
            insert(_key, _value);
    }
    _hasKey = false;
    _key.clear();
    _value.clear();
    _storingChars = false;
    const std::string_view n(name);
    if (_isCreative && n == "Linear")
        _isLinearCreative = false;
    else if (n == "Creative")
        _isCreative = false;
}

} // namespace hxn::ads
