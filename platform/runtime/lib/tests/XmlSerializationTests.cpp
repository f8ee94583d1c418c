/*
 * Checks an XML serializer that works from registered class descriptions: which names, order and
 * number texts it writes, and what it makes of foreign or damaged input. XsRegisterClasses
 * describes the sample structs and attaches the XML attributes that rename, move or hide their
 * fields. The fixture registers them first and then creates a serializer for XsRecord, which the
 * tests use to write a record, read it back and compare. Reading has two entry points: Deserialize
 * throws on bad input, while DeserializeOrEmpty returns a fresh object and fills in a reason.
 */
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/List.h"
#include "platform/runtime/lib/Text.h"
#include "platform/runtime/lib/XmlSerialization.h"
#include "platform/runtime/lib/tests/TestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace
{
using libtest::B;
using libtest::Bytes;
using libtest::S;
using libtest::ThrownClass;
using libtest::U;

// Its three fields are registered as XML attributes, so a point is written as one empty element;
// id goes under the name "n".
struct XsPoint : rt::Object
{
    float x;
    float y;
    int32_t id;
};

// Holds one member for each shape the serializer must handle: numbers, a bool, strings, lists of
// objects, of lists and of strings, a nested object and an ignored field. A new member needs a
// line in XsRegisterClasses as well.
struct XsRecord : rt::Object
{
    int32_t count;
    int64_t big;
    float ratio;
    double precise;
    bool on;
    rt::String* title;
    // The constructor leaves this null, and a null member writes no element, so it shows up in
    // none of the expected documents.
    rt::String* note;
    rt::List<XsPoint*>* points;
    // A list of lists: each inner list becomes an element named after its item type, ArrayOfInt.
    rt::List<rt::List<int32_t>*>* grid;
    rt::List<rt::String*>* tags;
    XsPoint* origin;
    int32_t scratch;

    // Registered as the class's constructor, so it runs for objects the tests create and for those
    // the reader creates. Members missing from a document therefore keep these values: 7,
    // "untitled" and an empty points list. The fields not set here start as zero or null.
    void Ctor()
    {
        count = 7;
        title = rt::StringNew("untitled");
        points = rt::NewList<XsPoint*>();
    }
};

// A class that holds itself, for the nesting cap.
struct XsNode : rt::Object
{
    rt::List<XsNode*>* children;
};

// An array member is a type the serializer refuses; it is used only to check that refusal.
struct XsWithArray : rt::Object
{
    rt::Array<int32_t>* values;
};

void XsRegisterClasses()
{
    // SetUp calls this before each test, while the classes are to be registered once per process.
    static bool s_done = false;
    if (s_done)
        return;
    s_done = true;
    rt::Image* image = rt::ImageGetOrCreate("XmlSerializationTests");
    constexpr uint32_t P = rt::FieldAttr::Public;
    constexpr uint32_t T = rt::TypeAttr::Public | rt::TypeAttr::Serializable;
    // A plain Attr uses the field's own name; a lambda builds an attribute object that carries
    // another name.
    rt::ClassBuilder<XsPoint>(image, "Data", "XsPoint", T)
        .TORVO_RT_FIELD(XsPoint, x, P, {rt::Attr<rt::XmlAttributeAttribute>()})
        .TORVO_RT_FIELD(XsPoint, y, P, {rt::Attr<rt::XmlAttributeAttribute>()})
        .TORVO_RT_FIELD(XsPoint, id, P,
               {rt::Attr<rt::XmlAttributeAttribute>([]() -> rt::Object* { return rt::XmlAttributeAttribute::Named("n"); })});
    // The elements of the document come in the order listed here, except that count and on go into
    // the start tag. The root is renamed to record, and points to Points with P items; grid and
    // tags have no such attributes and take their names from the field and the item type.
    rt::ClassBuilder<XsRecord>(image, "Data", "XsRecord", T)
        .attribute(rt::Attr<rt::XmlRootAttribute>([]() -> rt::Object* { return rt::XmlRootAttribute::Named("record"); }))
        .TORVO_RT_FIELD(XsRecord, count, P, {rt::Attr<rt::XmlAttributeAttribute>()})
        .TORVO_RT_FIELD(XsRecord, big, P)
        .TORVO_RT_FIELD(XsRecord, ratio, P)
        .TORVO_RT_FIELD(XsRecord, precise, P)
        .TORVO_RT_FIELD(XsRecord, on, P, {rt::Attr<rt::XmlAttributeAttribute>()})
        .TORVO_RT_FIELD(XsRecord, title, P)
        .TORVO_RT_FIELD(XsRecord, note, P)
        .TORVO_RT_FIELD(XsRecord, points, P,
               {rt::Attr<rt::XmlArrayAttribute>([]() -> rt::Object* { return rt::XmlArrayAttribute::Named("Points"); }),
                rt::Attr<rt::XmlArrayItemAttribute>([]() -> rt::Object* { return rt::XmlArrayItemAttribute::Named("P"); })})
        .TORVO_RT_FIELD(XsRecord, grid, P)
        .TORVO_RT_FIELD(XsRecord, tags, P)
        .TORVO_RT_FIELD(XsRecord, origin, P)
        .TORVO_RT_FIELD(XsRecord, scratch, P, {rt::Attr<rt::XmlIgnoreAttribute>()})
        .constructor<&XsRecord::Ctor>();
    rt::ClassBuilder<XsNode>(image, "Data", "XsNode", T).TORVO_RT_FIELD(XsNode, children, P);
    rt::ClassBuilder<XsWithArray>(image, "Data", "XsWithArray", T).TORVO_RT_FIELD(XsWithArray, values, P);
}

// Switches the current culture for one scope, so that decimal commas do not leak into later tests.
// The destructor sets a fixed culture, not the previous one, so two of these should not be nested.
struct XsCulture
{
    explicit XsCulture(const char* name) { rt::CultureSetCurrent(name); }
    ~XsCulture() { rt::CultureSetCurrent(""); }
};

class XmlSerializerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The serializer is built from the registered fields and attributes, so registration has
        // to come before Create.
        XsRegisterClasses();
        serializer = rt::XmlSerializer::Create(rt::ClassOf<XsRecord>());
    }
    XsRecord* Fresh() { return rt::NewObject<XsRecord>(); }
    // Uses the throwing reader, so a document the serializer cannot read back fails the test
    // instead of yielding a default object.
    XsRecord* RoundTrip(XsRecord* r) { return static_cast<XsRecord*>(serializer->Deserialize(serializer->Serialize(r))); }

    rt::XmlSerializer* serializer = nullptr;
};

XsPoint* XsMakePoint(float x, float y, int32_t id)
{
    auto* p = rt::New<XsPoint>();
    p->x = x;
    p->y = y;
    p->id = id;
    return p;
}

TEST_F(XmlSerializerTest, WritesTheDocumentByteForByte)
{
    XsRecord* r = Fresh();
    r->count = -3;
    r->big = 1234567890123LL;
    // Floats are written with seven significant digits, so this becomes 0.3333333, and the value
    // read back is compared with that literal, not with the original third.
    r->ratio = 1.0f / 3.0f;
    r->precise = 0.1;
    r->on = true;
    r->title = S("a\nb & <c> \"q\"");
    r->points->Add(XsMakePoint(1.5f, -2, 4));
    r->points->Add(XsMakePoint(0, 1e10f, 0));
    r->grid = rt::NewList<rt::List<int32_t>*>();
    r->grid->Add(rt::NewList<int32_t>());
    r->grid->get_Item(0)->Add(1);
    r->grid->get_Item(0)->Add(2);
    // An empty inner list is still written, as <ArrayOfInt />, so the outer list keeps its count
    // of two.
    r->grid->Add(rt::NewList<int32_t>());
    r->tags = rt::NewList<rt::String*>();
    r->tags->Add(S(""));
    r->tags->Add(nullptr); // null items are left out
    r->origin = XsMakePoint(0.25f, 0, -1);
    r->scratch = 99;
    // The bytes start with the three-byte UTF-8 mark and end without a line break. A line feed
    // inside text is written as &#xA;, while quotes stay as they are because they need no escape
    // in element text. The null note and the ignored scratch leave no trace.
    const std::string expected = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                 "<record count=\"-3\" on=\"True\">\n"
                                 "  <big>1234567890123</big>\n"
                                 "  <ratio>0.3333333</ratio>\n"
                                 "  <precise>0.1</precise>\n"
                                 "  <title>a&#xA;b &amp; &lt;c&gt; \"q\"</title>\n"
                                 "  <Points>\n"
                                 "    <P x=\"1.5\" y=\"-2\" n=\"4\" />\n"
                                 "    <P x=\"0\" y=\"1E+10\" n=\"0\" />\n"
                                 "  </Points>\n"
                                 "  <grid>\n"
                                 "    <ArrayOfInt>\n"
                                 "      <int>1</int>\n"
                                 "      <int>2</int>\n"
                                 "    </ArrayOfInt>\n"
                                 "    <ArrayOfInt />\n"
                                 "  </grid>\n"
                                 "  <tags>\n"
                                 "    <string />\n"
                                 "  </tags>\n"
                                 "  <origin x=\"0.25\" y=\"0\" n=\"-1\" />\n"
                                 "</record>";
    EXPECT_EQ(Bytes(serializer->Serialize(r)), expected);
    // The text form is the same document without the mark, hence the three bytes cut from the
    // front.
    EXPECT_EQ(U(serializer->SerializeToText(r)), expected.substr(3));

    XsRecord* back = RoundTrip(r);
    EXPECT_EQ(back->count, -3);
    EXPECT_EQ(back->big, 1234567890123LL);
    EXPECT_EQ(back->ratio, 0.3333333f);
    EXPECT_EQ(back->precise, 0.1);
    EXPECT_TRUE(back->on);
    EXPECT_EQ(U(back->title), "a\nb & <c> \"q\"");
    EXPECT_EQ(back->note, nullptr);
    // ASSERT stops the test on a wrong count, so the item reads below do not index past the end of
    // the list.
    ASSERT_EQ(back->points->get_Count(), 2);
    EXPECT_EQ(back->points->get_Item(0)->x, 1.5f);
    EXPECT_EQ(back->points->get_Item(0)->id, 4);
    EXPECT_EQ(back->points->get_Item(1)->y, 1e10f);
    ASSERT_EQ(back->grid->get_Count(), 2);
    ASSERT_EQ(back->grid->get_Item(0)->get_Count(), 2);
    EXPECT_EQ(back->grid->get_Item(0)->get_Item(1), 2);
    EXPECT_EQ(back->grid->get_Item(1)->get_Count(), 0);
    // Two tags were added, but the null one was not written; the empty string survives as an item.
    ASSERT_EQ(back->tags->get_Count(), 1);
    EXPECT_EQ(U(back->tags->get_Item(0)), "");
    ASSERT_NE(back->origin, nullptr);
    EXPECT_EQ(back->origin->x, 0.25f);
    EXPECT_EQ(back->origin->id, -1);
    EXPECT_EQ(back->scratch, 0); // ignored members keep the constructor's value
}

// Values that must come back exactly, with the text they are written as.
TEST_F(XmlSerializerTest, ValuesRoundTripThroughTheirText)
{
    // Each case changes a fresh record, looks for one piece of the written text, and then checks
    // the record read back.
    struct Case
    {
        const char* name;
        std::function<void(XsRecord*)> set;
        const char* written; // a piece of the document
        // Compares with what the text can hold, which may be less than what was set: 123456789.0f
        // is written as 1.234568E+08 and comes back as 1.234568e8f.
        std::function<bool(XsRecord*)> same;
    };
    // Carriage returns and line feeds are written as references because an XML reader turns a
    // literal CR LF into a single LF. In the null string case the expected piece has precise
    // followed directly by Points, which shows that title was left out; on reading, the
    // constructor's "untitled" therefore stays.
    const Case cases[] = {
        {"int min", [](XsRecord* r) { r->count = INT32_MIN; }, "count=\"-2147483648\"",
         [](XsRecord* r) { return r->count == INT32_MIN; }},
        {"long max", [](XsRecord* r) { r->big = INT64_MAX; }, "<big>9223372036854775807</big>",
         [](XsRecord* r) { return r->big == INT64_MAX; }},
        {"float seven digits", [](XsRecord* r) { r->ratio = 123456789.0f; }, "<ratio>1.234568E+08</ratio>",
         [](XsRecord* r) { return r->ratio == 1.234568e8f; }},
        {"float small", [](XsRecord* r) { r->ratio = -0.000125f; }, "<ratio>-0.000125</ratio>",
         [](XsRecord* r) { return r->ratio == -0.000125f; }},
        {"float rounds to seven", [](XsRecord* r) { r->ratio = 2.7182818f; }, "<ratio>2.718282</ratio>",
         [](XsRecord* r) { return r->ratio == 2.718282f; }},
        {"bool false", [](XsRecord* r) { r->on = false; }, "on=\"False\"", [](XsRecord* r) { return !r->on; }},
        {"line breaks", [](XsRecord* r) { r->title = S("a\r\nb\nc\rd"); }, "<title>a&#xD;&#xA;b&#xA;c&#xD;d</title>",
         [](XsRecord* r) { return U(r->title) == "a\r\nb\nc\rd"; }},
        {"specials", [](XsRecord* r) { r->title = S("<&>\"'"); }, "<title>&lt;&amp;&gt;\"'</title>",
         [](XsRecord* r) { return U(r->title) == "<&>\"'"; }},
        {"spaces only", [](XsRecord* r) { r->title = S("   "); }, "<title>   </title>",
         [](XsRecord* r) { return U(r->title) == "   "; }},
        {"tab and edges", [](XsRecord* r) { r->title = S("\tx "); }, "<title>\tx </title>",
         [](XsRecord* r) { return U(r->title) == "\tx "; }},
        {"unicode", [](XsRecord* r) { r->title = S("\xC3\xA9\xF0\x9F\x98\x80"); }, "<title>\xC3\xA9\xF0\x9F\x98\x80</title>",
         [](XsRecord* r) { return U(r->title) == "\xC3\xA9\xF0\x9F\x98\x80"; }},
        {"empty string", [](XsRecord* r) { r->title = S(""); }, "<title />", [](XsRecord* r) { return U(r->title) == ""; }},
        {"null string keeps the default", [](XsRecord* r) { r->title = nullptr; }, "<precise>0</precise>\n  <Points />",
         [](XsRecord* r) { return U(r->title) == "untitled"; }},
        {"attribute line break",
         [](XsRecord* r) {
             // Puts one point in the list and another in the single member, so both ways of
             // writing a point are read back.
             r->points->Add(XsMakePoint(1, 2, 3));
             r->origin = XsMakePoint(-1.5f, 3.25f, 0);
         },
         "<origin x=\"-1.5\" y=\"3.25\" n=\"0\" />",
         [](XsRecord* r) { return r->points->get_Count() == 1 && r->origin->y == 3.25f; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        XsRecord* r = Fresh();
        c.set(r);
        const std::string text = U(serializer->SerializeToText(r));
        EXPECT_NE(text.find(c.written), std::string::npos) << text;
        EXPECT_TRUE(c.same(RoundTrip(r)));
    }
}

TEST_F(XmlSerializerTest, NumbersFollowTheCurrentCulture)
{
    // The scope spans both writing and reading, because the reader parses numbers by the current
    // culture too: "1,5" has to be read where the comma is the decimal sign.
    XsCulture culture("de-DE");
    XsRecord* r = Fresh();
    r->ratio = 1.5f;
    r->precise = -2.25;
    const std::string text = U(serializer->SerializeToText(r));
    EXPECT_NE(text.find("<ratio>1,5</ratio>"), std::string::npos) << text;
    EXPECT_NE(text.find("<precise>-2,25</precise>"), std::string::npos) << text;
    XsRecord* back = RoundTrip(r);
    EXPECT_EQ(back->ratio, 1.5f);
    EXPECT_EQ(back->precise, -2.25);
}

TEST_F(XmlSerializerTest, ReadsBoolsInAnyCaseAndIgnoresWhatItDoesNotKnow)
{
    // Case does not matter, and neither do spaces around the word.
    const struct
    {
        const char* text;
        bool on;
    } cases[] = {{"True", true}, {"TRUE", true}, {"true", true}, {" tRuE ", true}, {"false", false}, {"FALSE", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        // The unknown attribute, the unknown element with its child, and the Q item inside Points
        // are skipped without an error, so the list ends up with the single P.
        const std::string doc = std::string("<record on=\"") + c.text +
                                "\" extra=\"1\"><unknown><x/></unknown><Points><P x=\"2\"/><Q/></Points></record>";
        auto* r = static_cast<XsRecord*>(serializer->Deserialize(B(doc)));
        EXPECT_EQ(r->on, c.on);
        EXPECT_EQ(r->count, 7); // absent: the constructor's value
        EXPECT_EQ(U(r->title), "untitled");
        ASSERT_EQ(r->points->get_Count(), 1);
        EXPECT_EQ(r->points->get_Item(0)->x, 2.0f);
    }
    // A literal line break in an attribute is whitespace to XML; only the reference survives.
    auto* r = static_cast<XsRecord*>(serializer->Deserialize(B("<record><origin x=\"1\n\" /><title>a\r\nb</title></record>")));
    // The XML reader turns the line feed in the attribute into a space, and the number parser
    // accepts the trailing space.
    EXPECT_EQ(r->origin->x, 1.0f);
    // In element text the literal CR LF arrives as one LF.
    EXPECT_EQ(U(r->title), "a\nb");
}

TEST_F(XmlSerializerTest, DamagedInputGivesAFreshObjectAndAReason)
{
    // Opens 80 nested nodes; the closing tags are added further down, where the nesting cap is
    // checked.
    std::string deep;
    for (int i = 0; i < 80; ++i)
        deep += "<children><XsNode>";
    // The input is a std::string, not a C string, so it can hold zero bytes; the binary row passes
    // its length of 5 for that reason. The overflow row is one more than the largest 32-bit
    // integer.
    const struct
    {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"empty", "", "document element"},
        {"truncated", "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<record count=\"1\">\n  <big>1</b", "offset"},
        {"wrong root", "<XsRecord count=\"1\" />", "<XsRecord> was not expected"},
        {"bad int", "<record count=\"12x\" />", "'count' holds \"12x\""},
        {"int overflow", "<record count=\"2147483648\" />", "'count'"},
        {"bad bool", "<record on=\"yes\" />", "'on' holds \"yes\""},
        {"bad float in a list", "<record><Points><P x=\"1\" /><P y=\"--\" /></Points></record>", "'y'"},
        {"bad nested int", "<record><grid><ArrayOfInt><int>1</int><int>one</int></ArrayOfInt></grid></record>", "'int'"},
        {"binary", std::string("\x00\x01\xFF\xFE<", 5), ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string reason;
        auto* r = static_cast<XsRecord*>(serializer->DeserializeOrEmpty(B(c.bytes), &reason));
        ASSERT_NE(r, nullptr);
        // Nothing read before the damage is kept: the truncated row has already given count="1",
        // and the bad float row a complete first point, yet count is 7 and the list is empty.
        EXPECT_EQ(r->count, 7);
        EXPECT_EQ(U(r->title), "untitled");
        EXPECT_EQ(r->points->get_Count(), 0);
        EXPECT_FALSE(reason.empty());
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        // The same bytes make the strict reader throw, whatever the kind of damage.
        EXPECT_EQ(ThrownClass([&] { serializer->Deserialize(B(c.bytes)); }), "InvalidOperationException");
    }
    // A successful read must clear the reason, so a caller can reuse one string and test whether
    // it is empty.
    std::string reason = "stale";
    serializer->DeserializeOrEmpty(B("<record />"), &reason);
    EXPECT_EQ(reason, "");

    rt::XmlSerializer* nodes = rt::XmlSerializer::Create(rt::ClassOf<XsNode>());
    std::string ok;
    for (int i = 0; i < 20; ++i)
        ok += "<children><XsNode>";
    EXPECT_NE(nodes->DeserializeOrEmpty(B("<XsNode>" + ok), &reason), nullptr); // unclosed: damaged
    EXPECT_FALSE(reason.empty());
    auto* tree = static_cast<XsNode*>(nodes->DeserializeOrEmpty(B("<XsNode><children><XsNode><children /></XsNode></children></XsNode>"), &reason));
    EXPECT_EQ(reason, "");
    ASSERT_EQ(tree->children->get_Count(), 1);
    // One outer node plus 80 nested ones, each closed in the right order. The document is well
    // formed, so the depth is the only ground for refusing it.
    std::string closed = "<XsNode>" + deep;
    for (int i = 0; i < 80; ++i)
        closed += "</XsNode></children>";
    closed += "</XsNode>";
    auto* flat = static_cast<XsNode*>(nodes->DeserializeOrEmpty(B(closed), &reason));
    EXPECT_NE(reason.find("nests deeper"), std::string::npos) << reason;
    // The outer levels that were within the cap are dropped as well; XsNode has no registered
    // constructor, so a fresh one has null children.
    EXPECT_EQ(flat->children, nullptr);
}

TEST_F(XmlSerializerTest, RefusesWhatItCannotWrite)
{
    // The member types are checked when the serializer is created, so an unsupported class fails
    // before any object is written.
    EXPECT_EQ(ThrownClass([] { rt::XmlSerializer::Create(rt::ClassOf<XsWithArray>()); }), "InvalidOperationException");
    // Refused again, not half-registered by the first try.
    EXPECT_EQ(ThrownClass([] { rt::XmlSerializer::Create(rt::ClassOf<XsWithArray>()); }), "InvalidOperationException");
    EXPECT_EQ(ThrownClass([] { rt::XmlSerializer::Create(rt::ClassOf<int32_t>()); }), "InvalidOperationException");
    EXPECT_EQ(ThrownClass([&] { serializer->Serialize(nullptr); }), "ArgumentNullException");
    XsRecord* r = Fresh();
    // XML 1.0 does not allow this control character, not even as a character reference, so the
    // writer throws instead of producing a document that cannot be read.
    r->title = S("bell\x07");
    EXPECT_EQ(ThrownClass([&] { serializer->Serialize(r); }), "ArgumentException");
    // A serializer writes only the class it was created for; a registered class of another type is
    // still refused.
    EXPECT_EQ(ThrownClass([&] { serializer->Serialize(rt::New<XsPoint>()); }), "InvalidOperationException");
}

} // namespace
