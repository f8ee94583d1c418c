#pragma once
// The pages a rich-media view hands to its web view: the wrapper around an HTML fragment, the fragment of
// an image ad (its link and image address HTML-escaped, so that neither can add attributes or markup),
// and the test whether a fragment loads the MRAID script through a script tag of its own.
#include <string>

namespace hxn::ads
{

// The fragment inside the page wrapper; with fill, the page and a one-cell table fill the view and the
// content is centred.
std::string wrapHtml(const std::string& content, bool fill);
// Escapes "&", """, "<" and ">" for an attribute value in double quotes.
std::string escapeHtmlAttribute(const std::string& text);
// `<a href="link" target="_blank"><img src="content"/></a>` with both values escaped.
std::string imageAdFragment(const std::string& link, const std::string& content);
// The fragment loads "mraid.js" through a script tag with a source attribute.
bool fragmentLoadsMraidScript(const std::string& fragment);
// The fill flag of an "inline-rich-media" fragment for a rich-media standard.
bool inlineFill(const std::string& standard, const std::string& fragment, bool interstitial);

} // namespace hxn::ads
