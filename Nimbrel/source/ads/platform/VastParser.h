#pragma once
// CRVVastParser: reads one VAST document (XML) with expat and flattens what the video ad view needs into a
// table of name and text pairs: impression, error and wrapper URIs, the linear creative's click and
// tracking URLs keyed by their event, and the supported media files with their "type" and "delivery".
// Everything else of the document is ignored. One parser per document; it owns a copy of the bytes.
#include <cstddef>
#include <map>
#include <string>
#include <string_view>

namespace hxn::ads
{

// Element or attribute name to text, equal keys in document order; a lookup takes the first entry.
using VastTable = std::multimap<std::string, std::string>;

// The largest VAST document read; a longer one gives an empty table.
constexpr size_t kMaxVastDocumentBytes = 1024 * 1024;

class CRVVastParser
{
public:
    explicit CRVVastParser(std::string_view document);
    static CRVVastParser initWithData(std::string_view document) { return CRVVastParser(document); }

    // Reads the document to its end or its first error (logged "Parse error: %s"); what was collected.
    VastTable parse();

    // "video/mp4", "video/m4v" and "video/quicktime", compared exactly.
    static bool isVideoTypeSupported(std::string_view mimeType);

    // Element callbacks of the XML reader (public for its C handlers).
    void didStartElement(const char* name, const char** attributes);
    void didEndElement(const char* name);
    void foundCharacters(const char* text, int length);

private:
    void insert(const std::string& key, std::string value);

    std::string _document;
    bool _hasKey = false;
    std::string _key;
    std::string _value;
    bool _storingChars = false;
    bool _isCreative = false;
    bool _isLinearCreative = false;
    bool _isWrapper = false;
    VastTable _result;
};

} // namespace hxn::ads
