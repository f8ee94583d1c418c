// The rich-media view's pages: the wrapper around a fragment, the image ad's fragment with its values
// escaped, and the fill flag of inline fragments.
#include "Nimbrel/source/ads/RichMediaPage.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// The goldens compare whole pages character for character, so a change in attribute order or
// spacing fails here too. Filling the screen adds two things: full height and width on html and
// body, and a one-cell table that centres the fragment.
TEST(AdsRichMediaPage, WrapperGoldens)
{
    const std::string head = R"(<html><head><meta name="viewport" content="initial-scale=1, user-scalable=no" />)"
                             R"(<style type="text/css">)";
    // Starts in the middle of the body rule, because the filling page puts its height and width
    // between "body{" and these shared declarations.
    const std::string tail = "margin:0;padding:0;border:0;-webkit-user-select:none;-webkit-touch-callout:none;"
                             "-webkit-tap-highlight-color: rgba(0,0,0,0);}</style></head><body>";
    EXPECT_EQ(hxn::ads::wrapHtml("<p>x</p>", false),
              head + "html{margin:0;padding:0;border:0;}body{" + tail + "<p>x</p></body></html>");
    EXPECT_EQ(hxn::ads::wrapHtml("<p>x</p>", true),
              head + "html{height:100%;width:100%;margin:0;padding:0;border:0;}body{height:100%;width:100%;" + tail +
                  "<table style='height:100%;width:100%;margin:0;padding:0;border:0'><tr>"
                  "<td style='vertical-align:middle;text-align:center'><p>x</p></td></tr></table></body></html>");
}

TEST(AdsRichMediaPage, ImageFragmentsAreEscaped)
{
    struct Case
    {
        const char* link;
        const char* content;
        const char* fragment;
    };
    // An empty link still gives an anchor, with an empty href. In the last case an unescaped quote
    // would end the attribute and let the rest become markup, so quotes and angle brackets must
    // come out as entities. That fragment contains a parenthesis followed by a quote, which would
    // end a plain raw string, hence the x delimiter.
    const Case cases[] = {
        {"https://x.test/a?b=1&c=2", "https://cdn.test/i.png",
         R"(<a href="https://x.test/a?b=1&amp;c=2" target="_blank"><img src="https://cdn.test/i.png"/></a>)"},
        {"", "i.png", R"(<a href="" target="_blank"><img src="i.png"/></a>)"},
        {R"x(x"><script>alert(1)</script>)x", R"x(y" onerror="alert(2))x",
         R"x(<a href="x&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;" target="_blank">)x"
         R"x(<img src="y&quot; onerror=&quot;alert(2)"/></a>)x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hxn::ads::imageAdFragment(c.link, c.content), c.fragment) << c.link;
}

TEST(AdsRichMediaPage, InlineFill)
{
    struct Case
    {
        const char* standard;
        const char* fragment;
        bool interstitial;
        bool fill;
    };
    // Only a script tag whose src names mraid.js takes the fill from an mraid interstitial: the
    // name in a script's body, an img or bare text does not count. The last fragment is cut off
    // before its closing quote and still counts.
    const Case cases[] = {
        {"html", "<p/>", true, true},
        {"html", "<p/>", false, false},
        {"tazel", "<p/>", true, false},
        {"mraid", "<p/>", true, true},
        {"mraid", R"(<script src="mraid.js"></script>)", true, false},
        {"mraid", R"(<script type="text/javascript" src="https://a.test/mraid.js"></script>)", true, false},
        {"mraid", R"(<script>var s = "mraid.js";</script>)", true, true},
        {"mraid", R"(<img src="mraid.js">)", true, true},
        {"mraid", "mraid.js", true, true},
        {"mraid", R"(<script src="mraid.js)", true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hxn::ads::inlineFill(c.standard, c.fragment, c.interstitial), c.fill) << c.standard << " " << c.fragment;
}

} // namespace
