// The fixed texts of the web-request family: messages, header spellings, default part names and types.
#pragma once

namespace TorvoEngine::literals
{
inline constexpr const char kWWWTextNotDone[] = "WWW is not ready downloading yet";
inline constexpr const char kWWWHeadersNotDone[] = "WWW is not finished downloading yet";
inline constexpr const char kWWWUnsupportedEncoding[] = "Unsupported encoding: '{0}'";
inline constexpr const char kParseHeadersNull[] = "Cannot parse the headers of a null text";
inline constexpr const char kHeaderLineBreak[] =
    "A request header name or value must not contain a line break";
inline constexpr const char kStatusLinePrefix[] = "HTTP/";
inline constexpr const char kStatusKey[] = "STATUS";
inline constexpr const char kHeaderJoin[] = ", ";

inline constexpr const char kTextFieldTypePrefix[] = "text/plain; charset=\"";
inline constexpr const char kPngFileSuffix[] = ".png";
inline constexpr const char kDataFileSuffix[] = ".dat";
inline constexpr const char kPngMediaType[] = "image/png";
inline constexpr const char kDataMediaType[] = "application/octet-stream";
inline constexpr const char kMultipartType[] = "multipart/form-data; boundary=\"";
inline constexpr const char kUrlEncodedType[] = "application/x-www-form-urlencoded";
inline constexpr const char kContentTypeHeader[] = "Content-Type";
inline constexpr const char kContentTypeLine[] = "Content-Type: ";
inline constexpr const char kDispositionName[] = "Content-disposition: form-data; name=\"";
inline constexpr const char kDispositionFileName[] = "; filename=\"";
inline constexpr const char kEncodedWordOpener[] = "=?";
inline constexpr const char kEncodedWordMarker[] = "?Q?";
inline constexpr const char kEncodedWordCloser[] = "?=";

// Escaped by URL encoding and by Q encoding although printable.
inline constexpr const char kUrlForbidden[] = "@&;:<>=?\"'/\\!#%+$,{}|^[]`";
inline constexpr const char kQForbidden[] = "=_?\"'\\%#&;:<>@[]^`{|}~,";
inline constexpr const char kUrlHexDigits[] = "0123456789abcdef";
inline constexpr const char kQHexDigits[] = "0123456789ABCDEF";
} // namespace TorvoEngine::literals

namespace TorvoEngine::literals
{
inline constexpr const char kNetworkPlayerUnavailable[] =
    "NetworkPlayer from an address and port is not available";
} // namespace TorvoEngine::literals
