/*
 * Checks how a time-out and a set of header lines are put on an HTTP request. Names end up in
 * lower case, values keep the space after the colon, and a line without a colon throws.
 */
#include "Nimbrel/source/core/RequestParameters.h"
#include "Vortel/modules/net/HttpRequest.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{

TEST(ApplyHeaderLines, TimeoutAndLines)
{
    net::HttpRequest request;
    const int initial = request.getTimeout();
    hxn::applyHeaderLines(0, {"Content-Type: a", "content-type: b", "X-Other: 1"}, request);
    EXPECT_EQ(request.getTimeout(), initial) << "0 keeps the request's own time-out";
    // In set order "Content-Type" comes before "X-Other" and "content-type"; the later line of the same
    // name, in any case, wins.
    EXPECT_EQ(request.getHeaders(),
              (std::map<std::string, std::string>{{"content-type", " b"}, {"x-other", " 1"}}));
    // A negative time-out is ignored just like 0.
    hxn::applyHeaderLines(-5, {}, request);
    EXPECT_EQ(request.getTimeout(), initial);
    hxn::applyHeaderLines(1500, {}, request);
    EXPECT_EQ(request.getTimeout(), 1500);
}

TEST(ApplyHeaderLines, AMalformedLineEndsThePreparation)
{
    net::HttpRequest request;
    try
    {
        hxn::applyHeaderLines(0, {"A: 1", "Bad line", "C: 3"}, request);
        FAIL() << "no exception";
    }
    catch (const net::HttpRequestException& e)
    {
        EXPECT_STREQ(e.what(), "Malformed header Bad line");
    }
    // Lines are applied in set order, so "A: 1" is already on the request when "Bad line" throws,
    // and "C: 3" is never reached.
    EXPECT_EQ(request.getHeaders(), (std::map<std::string, std::string>{{"a", " 1"}}));
}

} // namespace
