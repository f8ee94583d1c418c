/*
 * Checks the runtime library's XML writer and document against exact output, parsed trees and the
 * class names of raised exceptions. The writer is stateful, so its tests are ordered call
 * sequences: open an element, add its attributes, then write content or close it. The document
 * tests feed the writer's own bytes, or literal text, through Load and LoadXml and read the
 * resulting tree. Failures go through ThrownClass, whose result is compared with the exception's
 * bare class name.
 */
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Encoding.h"
#include "platform/runtime/lib/Text.h"
#include "platform/runtime/lib/Xml.h"
#include "platform/runtime/lib/tests/TestUtil.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using libtest::S;
using libtest::ThrownClass;
using libtest::U;

using libtest::Bytes;

// Only indentation is switched on; the XML declaration and byte-order mark that the tests expect
// come from the default settings.
rt::XmlWriter* IndentedWriter()
{
    auto* settings = rt::NewObject<rt::XmlWriterSettings>();
    settings->m_indent = true;
    return rt::XmlWriter::Create(settings);
}

TEST(XmlWriter, ByteExactIndentedDocument)
{
    rt::XmlWriter* w = IndentedWriter();
    w->WriteStartDocument();
    w->WriteStartElement(S("store"));
    w->WriteStartElement(S("int"));
    w->WriteAttributeString(S("key"), S("coins"));
    w->WriteAttributeString(S("value"), S("-5"));
    w->WriteEndElement();
    w->WriteStartElement(S("string"));
    // In an attribute the line break, carriage return and tab must become character references,
    // because an XML parser turns the raw characters into spaces. In element text, as in "x <
    // y\nz" below, the line break stays raw.
    w->WriteAttributeString(S("value"), S("a\nb\r\tc & <\"q\">"));
    w->WriteAttributeString(S("key"), S("name")); // attribute order is kept
    w->WriteEndElement();
    w->WriteStartElement(S("group"));
    w->WriteElementString(S("text"), S("x < y\nz"));
    w->WriteStartElement(S("empty"));
    // Writing even an empty string counts as content, so the element closes as <empty></empty> and
    // not as <empty />.
    w->WriteString(S(""));
    w->WriteEndElement();
    w->WriteEndElement();
    // The store element is still open here; ending the document closes it.
    w->WriteEndDocument();
    const std::string expected =
        "\xEF\xBB\xBF"
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<store>\n"
        "  <int key=\"coins\" value=\"-5\" />\n"
        "  <string value=\"a&#xA;b&#xD;&#x9;c &amp; &lt;&quot;q&quot;&gt;\" key=\"name\" />\n"
        "  <group>\n"
        "    <text>x &lt; y\nz</text>\n"
        "    <empty></empty>\n"
        "  </group>\n"
        "</store>";
    EXPECT_EQ(Bytes(w->GetBytes()), expected);
}

TEST(XmlWriter, EmptyRootNoIndentAndErrors)
{
    rt::XmlWriter* w = IndentedWriter();
    w->WriteStartDocument();
    w->WriteStartElement(S("root"));
    w->WriteEndDocument();
    // ToString gives the text without the byte-order mark that GetBytes puts first.
    EXPECT_EQ(U(w->ToString()), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root />");

    auto* settings = rt::NewObject<rt::XmlWriterSettings>();
    settings->m_omitXmlDeclaration = true;
    settings->m_encoding = rt::Encoding::get_UTF8NoBom();
    rt::XmlWriter* flat = rt::XmlWriter::Create(settings);
    flat->WriteStartElement(S("a"));
    flat->WriteElementString(S("b"), S("1"));
    flat->WriteEndElement();
    EXPECT_EQ(Bytes(flat->GetBytes()), "<a><b>1</b></a>");
    // The root is already closed, and a document holds a single root element.
    EXPECT_EQ(ThrownClass([&] { flat->WriteStartElement(S("second")); }), "InvalidOperationException");

    rt::XmlWriter* e = IndentedWriter();
    EXPECT_EQ(ThrownClass([&] { e->WriteEndElement(); }), "InvalidOperationException");
    // A name cannot begin with a digit. The refused call leaves the writer usable, as the next
    // element becomes the root.
    EXPECT_EQ(ThrownClass([&] { e->WriteStartElement(S("1bad")); }), "ArgumentException");
    e->WriteStartElement(S("ok"));
    // A value with a character XML cannot hold raises, and nothing of that attribute is written.
    const std::u16string invalid[] = {u"\x01",
                                      u"a\xD800",
                                      u"\xDC00"
                                      u"b",
                                      u"\xD800\xD800\xDC00",
                                      u"\xFFFE",
                                      u"\xFFFF"};
    // The surrogate cases are a high half at the end, a low half with no high one before it, and a
    // high half followed by a complete pair.
    for (const std::u16string& v : invalid)
        EXPECT_EQ(ThrownClass([&] { e->WriteAttributeString(S("k"), rt::StringFromUtf16(v)); }),
                  "ArgumentException");
    // Accepted neighbours of the refused values: a complete surrogate pair, the first unit after
    // the surrogate range, the last one before 0xFFFE, and a tab.
    e->WriteAttributeString(S("pair"), rt::StringFromUtf16(u"\xD83D\xDE00\xE000\xFFFD\t"));
    // The tag has no closing bracket yet since more attributes may follow; the text written next
    // ends that.
    EXPECT_EQ(rt::StringView(e->ToString()), u"<ok pair=\"\xD83D\xDE00\xE000\xFFFD&#x9;\"");
    e->WriteString(S("t"));
    EXPECT_EQ(ThrownClass([&] { e->WriteAttributeString(S("late"), S("v")); }), "InvalidOperationException");
}

TEST(XmlDocument, ReadsWhatTheWriterWrote)
{
    rt::XmlWriter* w = IndentedWriter();
    w->WriteStartDocument();
    w->WriteStartElement(S("store"));
    const char* values[] = {
        "plain", "line\nbreak", "cr\r\nlf", "tab\there", "  spaced  ", "&<>\"'", "\xC3\xA9\xF0\x9F\x98\x80",
        ""};
    for (const char* v : values)
    {
        w->WriteStartElement(S("string"));
        w->WriteAttributeString(S("key"), S(v));
        w->WriteAttributeString(S("value"), S(v));
        w->WriteEndElement();
    }
    w->WriteElementString(S("note"), S("text & more"));
    w->WriteEndDocument();

    auto* doc = rt::NewObject<rt::XmlDocument>();
    doc->Load(w->GetBytes()); // with the byte-order mark
    rt::XmlElement* root = doc->get_DocumentElement();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(U(root->get_Name()), "store");
    // Eight string elements and the note; the line breaks and indentation between them do not
    // become children.
    ASSERT_EQ(root->get_ChildNodes()->get_Count(), 9);
    for (int i = 0; i < 8; ++i)
    {
        rt::XmlElement* e = (*root->get_ChildNodes())[i];
        EXPECT_EQ(U(e->GetAttribute(S("value"))), values[i]) << i;
        EXPECT_EQ(U(e->GetAttributeName(0)), "key");
    }
    EXPECT_EQ(U(root->SelectSingleChild(S("note"))->get_InnerText()), "text & more");
    // An absent attribute reads as an empty string, just like the present but empty last value, so
    // HasAttribute is needed to tell them apart.
    EXPECT_EQ(U((*root->get_ChildNodes())[0]->GetAttribute(S("absent"))), "");
    EXPECT_FALSE((*root->get_ChildNodes())[0]->HasAttribute(S("absent")));

    // Without a byte-order mark, and from text.
    auto* plain = rt::NewObject<rt::XmlDocument>();
    const std::string noBom = "<?xml version=\"1.0\"?><r a=\"1\"><![CDATA[x<y]]></r>";
    plain->Load(rt::ByteArray(noBom.data(), noBom.size()));
    EXPECT_EQ(U(plain->get_DocumentElement()->get_InnerText()), "x<y");
    // The same document object is loaded again, and the new tree replaces the old one.
    plain->LoadXml(S("<m>a<b>b<c>c</c></b>d</m>"));
    EXPECT_EQ(U(plain->get_DocumentElement()->get_InnerText()), "abcd"); // document order
    // m_text holds the element's own text alone, "a" and "d", while get_InnerText also takes in
    // the descendants.
    EXPECT_EQ(U(plain->get_DocumentElement()->m_text), "ad");
    plain->LoadXml(S("<q b='2'/>"));
    EXPECT_EQ(U(plain->get_DocumentElement()->GetAttribute(S("b"))), "2");
}

TEST(XmlDocument, MalformedInputRaisesXmlException)
{
    const char* bad[] = {"",     "<a>",      "<a></b>",  "<a x='1' x='2'/>",
                         "text", "<a/><b/>", "<a/>junk", "<?xml version=\"1.0\"?>"};
    for (const char* b : bad)
    {
        auto* doc = rt::NewObject<rt::XmlDocument>();
        EXPECT_EQ(ThrownClass([&] { doc->LoadXml(S(b)); }), "XmlException") << b;
    }
    auto* doc = rt::NewObject<rt::XmlDocument>();
    EXPECT_EQ(ThrownClass([&] { doc->Load(nullptr); }), "ArgumentNullException");
}

} // namespace
