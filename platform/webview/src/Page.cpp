// Page parsing and URL helpers of the web view.
#include "platform/webview/WebView.h"

#include <cctype>

namespace wv
{

const char* const kURLErrorDomain = "NSURLErrorDomain";
const char* const kUserAgent =
    "Mozilla/5.0 (iPhone; CPU iPhone OS 10_3 like Mac OS X) AppleWebKit/603.1.30 (KHTML, like Gecko) Mobile/14E277";

namespace
{

// The cast to unsigned char is needed because tolower is undefined for negative values, and page
// text may hold any byte.
std::string Lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Position of the case-insensitive needle in text from pos, or npos.
size_t FindNoCase(const std::string& text, const std::string& needle, size_t pos)
{
    // Only the text is lowered below, so the needle has to be passed in lower case. An empty
    // needle counts as not found.
    if (needle.empty() || text.size() < needle.size())
        return std::string::npos;
    // Adding the needle's size to i, rather than subtracting it from the text's size, keeps the
    // unsigned arithmetic from wrapping; a pos past the end simply finds nothing.
    for (size_t i = pos; i + needle.size() <= text.size(); ++i)
    {
        size_t j = 0;
        while (j < needle.size() &&
               std::tolower(static_cast<unsigned char>(text[i + j])) == static_cast<unsigned char>(needle[j]))
            ++j;
        if (j == needle.size())
            return i;
    }
    return std::string::npos;
}

// One pass from left to right whose output is not read again, so "&amp;lt;" becomes "&lt;" and not
// "<". Entities outside the table stay as they are.
std::string DecodeEntities(const std::string& s)
{
    static const std::pair<const char*, char> kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
    std::string out;
    for (size_t i = 0; i < s.size();)
    {
        bool replaced = false;
        if (s[i] == '&')
            for (const auto& [name, c] : kEntities)
            {
                const size_t n = std::char_traits<char>::length(name);
                // compare stops at the end of the text, so a cut-off "&am" just fails to match and
                // is copied.
                if (s.compare(i, n, name) == 0)
                {
                    out += c;
                    i += n;
                    replaced = true;
                    break;
                }
            }
        if (!replaced)
            out += s[i++];
    }
    return out;
}

// The value of attribute name inside a tag's text ("<a href='x' ...>"), or npos when absent.
bool AttributeValue(const std::string& tag, const std::string& name, std::string& value)
{
    size_t pos = 0;
    while ((pos = FindNoCase(tag, name, pos)) != std::string::npos)
    {
        // The name must follow whitespace, so looking for src passes over data-src.
        const bool startsWord = pos > 0 && std::isspace(static_cast<unsigned char>(tag[pos - 1]));
        size_t i = pos + name.size();
        // Moves past this match before the checks, so that each continue resumes the search
        // further on instead of finding the same place again.
        pos = i;
        if (!startsWord)
            continue;
        while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i])))
            ++i;
        if (i >= tag.size() || tag[i] != '=')
            continue;
        ++i;
        while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i])))
            ++i;
        // The text ended after the "="; value is left untouched.
        if (i >= tag.size())
            return false;
        if (tag[i] == '"' || tag[i] == '\'')
        {
            const char quote = tag[i];
            const size_t end = tag.find(quote, i + 1);
            value =
                DecodeEntities(tag.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1));
        }
        else
        {
            // An unquoted value runs to the next whitespace or ">": <a href=x.html> gives x.html.
            size_t end = i;
            while (end < tag.size() && !std::isspace(static_cast<unsigned char>(tag[end])) && tag[end] != '>')
                ++end;
            value = DecodeEntities(tag.substr(i, end - i));
        }
        return true;
    }
    return false;
}

} // namespace

// A single forward pass from one "<" to the next that builds no tree. Only title, script and a
// tags leave anything in the result; other tags are stepped over.
ParsedPage ParsePage(const std::string& html)
{
    ParsedPage page;
    size_t pos = 0;
    while ((pos = html.find('<', pos)) != std::string::npos)
    {
        // Comments are skipped whole, so a script or link inside one does not count. An unclosed
        // comment ends the parse with what was found so far.
        if (html.compare(pos, 4, "<!--") == 0)
        {
            const size_t end = html.find("-->", pos + 4);
            if (end == std::string::npos)
                break;
            pos = end + 3;
            continue;
        }
        const size_t tagEnd = html.find('>', pos);
        if (tagEnd == std::string::npos)
            break;
        const std::string tag = html.substr(pos, tagEnd - pos + 1);
        // Starts after the "<". For a closing tag the next character is "/", so the name comes out
        // empty and the tag matches none of the cases below.
        size_t nameEnd = 1;
        while (nameEnd < tag.size() && std::isalnum(static_cast<unsigned char>(tag[nameEnd])))
            ++nameEnd;
        const std::string name = Lower(tag.substr(1, nameEnd - 1));
        pos = tagEnd + 1;
        if (name == "title" || name == "script")
        {
            // The content is taken as raw text up to its closing tag, so the "<" of a comparison
            // in a script does not start a tag. Without a closing tag it runs to the end of the
            // page.
            const size_t close = FindNoCase(html, "</" + name, pos);
            const std::string body =
                html.substr(pos, close == std::string::npos ? std::string::npos : close - pos);
            if (name == "title")
            {
                // The first title that is not empty wins.
                if (page.title.empty())
                    page.title = DecodeEntities(body);
            }
            else
            {
                std::string src;
                // A script with a src attribute is left out, together with any inline body. Inline
                // bodies are kept without decoding entities, which would alter the code.
                if (!AttributeValue(tag, "src", src))
                    page.scripts.push_back(body);
            }
            if (close == std::string::npos)
                break;
            // Resumes at the closing tag itself, which the next turn steps over as a tag with an
            // empty name.
            pos = close;
        }
        else if (name == "a")
        {
            std::string href;
            if (AttributeValue(tag, "href", href))
                page.links.push_back(href);
        }
    }
    return page;
}

namespace
{

// Length of the scheme including its ":", or 0 when the text has none.
size_t SchemeLength(const std::string& url)
{
    if (url.empty() || !std::isalpha(static_cast<unsigned char>(url[0])))
        return 0;
    for (size_t i = 1; i < url.size(); ++i)
    {
        const char c = url[i];
        if (c == ':')
            return i + 1;
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return 0;
    }
    return 0;
}

} // namespace

std::string OriginOf(const std::string& url)
{
    const size_t schemeLength = SchemeLength(url);
    if (schemeLength == 0)
        return std::string();
    const std::string scheme = Lower(url.substr(0, schemeLength));
    // File URLs share one origin whatever their path.
    if (scheme == "file:")
        return "file://";
    // Without "//" there is no host to add, so "about:blank" gives "about:".
    if (url.compare(schemeLength, 2, "//") != 0)
        return scheme;
    const size_t start = schemeLength + 2;
    size_t end = url.find_first_of("/?#", start);
    if (end == std::string::npos)
        end = url.size();
    std::string authority = url.substr(start, end - start);
    const size_t at = authority.rfind('@');
    if (at != std::string::npos)
        authority = authority.substr(at + 1);
    return scheme + "//" + Lower(authority);
}

std::string ResolveURL(const std::string& base, const std::string& reference)
{
    if (SchemeLength(reference) != 0)
        return reference;
    const size_t schemeLength = SchemeLength(base);
    if (schemeLength == 0)
        return reference;
    // A reference starting with "//" brings its own host and takes only the scheme from the base.
    // This has to come before the single "/" case, which would match it too.
    if (reference.compare(0, 2, "//") == 0)
        return base.substr(0, schemeLength) + reference;
    size_t pathStart = schemeLength;
    if (base.compare(schemeLength, 2, "//") == 0)
    {
        pathStart = base.find('/', schemeLength + 2);
        if (pathStart == std::string::npos)
            pathStart = base.size();
    }
    if (!reference.empty() && reference[0] == '/')
        return base.substr(0, pathStart) + reference;
    std::string dir = base.substr(0, base.find_first_of("?#", pathStart));
    const size_t slash = dir.rfind('/');
    dir = slash == std::string::npos || slash < pathStart ? dir + "/" : dir.substr(0, slash + 1);
    return dir + reference;
}

std::string EncodeRequestURL(const std::string& url)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Reading the bytes as unsigned puts those from 0x80 up into the encoded range and keeps c >>
    // 4 a valid index into kHex. A space becomes "%20", and the UTF-8 bytes C3 A9 become "%C3%A9".
    // Encoding a result a second time changes nothing.
    for (unsigned char c : url)
    {
        if (c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' || c == '`' ||
            c == '{' || c == '|' || c == '}')
        {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
        else
            out += static_cast<char>(c);
    }
    return out;
}

} // namespace wv
