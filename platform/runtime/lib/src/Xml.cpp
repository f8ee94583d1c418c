#include "platform/runtime/lib/Xml.h"

#include "platform/runtime/lib/src/LibInternal.h"

#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Encoding.h"
#include "platform/runtime/lib/Files.h"
#include "platform/runtime/lib/Text.h"

#include <pugixml.hpp>

#include <cstring>
#include <string>

namespace rt
{

namespace
{
[[noreturn]] void RaiseXml(const char* format, const char* detail)
{
    detail::RaiseLibException("System.Xml", "XmlException", format, detail);
}

[[noreturn]] void RaiseInvalidChar(char16_t c)
{
    RaiseArgumentException(nullptr, "'\\u%04X', hexadecimal value 0x%02X, is an invalid character.",
                           static_cast<unsigned>(c), static_cast<unsigned>(c));
}

// Characters allowed in XML 1.0 text; surrogates must pair up.
void CheckChars(std::u16string_view s)
{
    for (size_t i = 0; i < s.size(); ++i)
    {
        const char16_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF)
        {
            ++i;
            continue;
        }
        if ((c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || (c >= 0xD800 && c <= 0xDFFF) ||
            c == 0xFFFE || c == 0xFFFF)
            RaiseInvalidChar(c);
    }
}

// Appends an attribute's value with its markup characters, line breaks and tabs escaped, checking each
// character on the way (as CheckChars does; the first invalid one raises).
void AppendAttributeValue(std::u16string& out, std::u16string_view v)
{
    size_t run = 0; // start of the characters written as they are
    for (size_t i = 0; i < v.size(); ++i)
    {
        const char16_t c = v[i];
        if (c >= 0x20 && c < 0xD800 && c != u'&' && c != u'<' && c != u'>' && c != u'"')
            continue;
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < v.size() && v[i + 1] >= 0xDC00 && v[i + 1] <= 0xDFFF)
        {
            ++i;
            continue;
        }
        if (c >= 0xE000 && c != 0xFFFE && c != 0xFFFF)
            continue;
        out.append(v.substr(run, i - run));
        run = i + 1;
        switch (c)
        {
        case u'&':
            out.append(u"&amp;");
            break;
        case u'<':
            out.append(u"&lt;");
            break;
        case u'>':
            out.append(u"&gt;");
            break;
        case u'"':
            out.append(u"&quot;");
            break;
        case u'\n':
            out.append(u"&#xA;");
            break;
        case u'\r':
            out.append(u"&#xD;");
            break;
        case u'\t':
            out.append(u"&#x9;");
            break;
        default:
            RaiseInvalidChar(c);
        }
    }
    out.append(v.substr(run));
}

// A per-thread buffer a tag is put together in before it goes to the writer's text in one append.
std::u16string& TagScratch()
{
    thread_local std::u16string s_text;
    s_text.clear();
    return s_text;
}

void CheckName(String* name)
{
    if (!name || name->m_length == 0)
        RaiseArgumentException("name", "The empty string '' is not a valid name.");
    const auto v = StringView(name);
    for (size_t i = 0; i < v.size(); ++i)
    {
        const char16_t c = v[i];
        const bool start = CharIsLetter(c) || c == u'_' || c == u':' || c >= 0xC0;
        const bool rest = start || CharIsDigit(c) || c == u'-' || c == u'.' || c == 0xB7;
        if (!(i == 0 ? start : rest))
        {
            const std::string n = StringToUtf8(name);
            RaiseArgumentException(nullptr, "Invalid name character in '%s'.", n.c_str());
        }
    }
}
} // namespace

// --- XmlWriterSettings ----------------------------------------------------------------------

void XmlWriterSettings::Ctor()
{
    m_indentChars = RT_STR("  ");
    m_newLineChars = RT_STR("\n");
    m_encoding = Encoding::get_UTF8();
}

Class* XmlWriterSettings::RtInstantiate()
{
    using W = XmlWriterSettings;
    static Class* const s_class =
        ClassBuilder<W>(GetCorlib(), "System.Xml", "XmlWriterSettings", TypeAttr::Public | TypeAttr::Sealed)
            .field("Indent", &W::m_indent)
            .field("OmitXmlDeclaration", &W::m_omitXmlDeclaration)
            .field("IndentChars", &W::m_indentChars)
            .field("NewLineChars", &W::m_newLineChars)
            .field("Encoding", &W::m_encoding)
            .constructor<&W::Ctor>()
            .Commit();
    return s_class;
}

// --- XmlWriter ------------------------------------------------------------------------------

XmlWriter* XmlWriter::Create(XmlWriterSettings* settings)
{
    XmlWriter* w = New<XmlWriter>();
    if (!settings)
        settings = NewObject<XmlWriterSettings>();
    w->m_settings = settings;
    w->m_text = NewObject<StringBuilder>();
    w->m_names = NewList<String*>();
    w->m_flags = NewList<int32_t>();
    return w;
}

void XmlWriter::NewLineAndIndent(int32_t depth)
{
    if (!m_settings->m_indent)
        return;
    if (m_text->get_Length() > 0)
        m_text->Append(m_settings->m_newLineChars);
    for (int32_t i = 0; i < depth; ++i)
        m_text->Append(m_settings->m_indentChars);
}

void XmlWriter::CloseStartTag()
{
    if (m_state == 1)
    {
        m_text->AppendChar(u'>');
        m_state = 2;
    }
}

void XmlWriter::WriteStartDocument()
{
    if (m_state != 0)
        RaiseInvalidOperationException("WriteStartDocument cannot be called on writers created with "
                                       "ConformanceLevel.Fragment.");
    if (m_settings->m_omitXmlDeclaration)
        return;
    Encoding* e = m_settings->m_encoding ? m_settings->m_encoding : Encoding::get_UTF8();
    m_text->Append(RT_STR("<?xml version=\"1.0\" encoding=\""));
    m_text->Append(e->get_WebName());
    m_text->Append(RT_STR("\"?>"));
    m_state = 2;
}

void XmlWriter::WriteStartElement(String* name)
{
    if (m_state == 3)
        RaiseInvalidOperationException("The Writer is closed or in error state.");
    CheckName(name);
    if (m_state == 4)
        RaiseInvalidOperationException(
            "Token StartElement in state EndRootElement would result in an invalid XML "
            "document.");
    CloseStartTag();
    const int32_t depth = m_names->get_Count();
    bool indent = true;
    if (depth > 0)
    {
        int32_t& flags = (*m_flags)[depth - 1];
        flags |= 1;
        indent = (flags & 2) == 0; // mixed content is written as it stands
    }
    std::u16string& text = TagScratch();
    if (indent && m_settings->m_indent)
    {
        if (m_text->get_Length() > 0)
            text.append(StringView(m_settings->m_newLineChars));
        for (int32_t i = 0; i < depth; ++i)
            text.append(StringView(m_settings->m_indentChars));
    }
    text.push_back(u'<');
    text.append(StringView(name));
    m_text->AppendUtf16(text);
    m_names->Add(name);
    m_flags->Add(0);
    m_state = 1;
}

void XmlWriter::WriteAttributeString(String* name, String* value)
{
    if (m_state != 1)
        RaiseInvalidOperationException("Token StartAttribute in state Content would result in an invalid XML "
                                       "document.");
    CheckName(name);
    std::u16string& text = TagScratch();
    text.push_back(u' ');
    text.append(StringView(name));
    text.append(u"=\"");
    AppendAttributeValue(text, StringView(value));
    text.push_back(u'"');
    m_text->AppendUtf16(text);
}

void XmlWriter::WriteString(String* text)
{
    if (m_names->get_Count() == 0)
        RaiseInvalidOperationException(
            "Token Text in state Document would result in an invalid XML document.");
    const auto v = StringView(text);
    if (v.empty())
    {
        CloseStartTag(); // an empty text still gives a full end tag
        return;
    }
    CheckChars(v);
    CloseStartTag();
    (*m_flags)[m_names->get_Count() - 1] |= 2;
    for (size_t i = 0; i < v.size(); ++i)
    {
        const char16_t c = v[i];
        switch (c)
        {
        case u'&':
            m_text->AppendUtf16(u"&amp;");
            break;
        case u'<':
            m_text->AppendUtf16(u"&lt;");
            break;
        case u'>':
            m_text->AppendUtf16(u"&gt;");
            break;
        case u'\r':
            if (i + 1 < v.size() && v[i + 1] == u'\n')
                ++i;
            m_text->Append(m_settings->m_newLineChars);
            break;
        case u'\n':
            m_text->Append(m_settings->m_newLineChars);
            break;
        default:
            m_text->AppendChar(c);
        }
    }
}

void XmlWriter::WriteElementString(String* name, String* text)
{
    WriteStartElement(name);
    if (text)
        WriteString(text);
    WriteEndElement();
}

void XmlWriter::WriteEndElement()
{
    const int32_t depth = m_names->get_Count();
    if (depth == 0)
        RaiseInvalidOperationException("There was no XML start tag open.");
    const int32_t flags = (*m_flags)[depth - 1];
    String* name = (*m_names)[depth - 1];
    m_names->RemoveAt(depth - 1);
    m_flags->RemoveAt(depth - 1);
    if (m_state == 1)
        m_text->AppendUtf16(u" />");
    else
    {
        if (flags == 1)
            NewLineAndIndent(depth - 1);
        m_text->AppendUtf16(u"</");
        m_text->Append(name);
        m_text->AppendChar(u'>');
    }
    m_state = depth == 1 ? 4 : 2;
}

void XmlWriter::WriteEndDocument()
{
    while (m_names->get_Count() > 0)
        WriteEndElement();
    m_state = 3;
}

String* XmlWriter::ToString()
{
    return m_text->ToString();
}

Array<uint8_t>* XmlWriter::GetBytes()
{
    Encoding* e = m_settings->m_encoding ? m_settings->m_encoding : Encoding::get_UTF8();
    Array<uint8_t>* preamble = e->GetPreamble();
    const std::string body =
        e->EncodeToBytes(m_text->m_length > 0 ? std::u16string_view(m_text->m_chars->Data(),
                                                                    static_cast<size_t>(m_text->m_length))
                                              : std::u16string_view());
    Array<uint8_t>* bytes = NewArray<uint8_t>(preamble->Length() + static_cast<int32_t>(body.size()));
    std::memcpy(bytes->Data(), preamble->Data(), static_cast<size_t>(preamble->Length()));
    std::memcpy(bytes->Data() + preamble->Length(), body.data(), body.size());
    return bytes;
}

Class* XmlWriter::RtInstantiate()
{
    using W = XmlWriter;
    static Class* const s_class = ClassBuilder<W>(GetCorlib(), "System.Xml", "XmlWriter", TypeAttr::Public)
                                      .field("settings", &W::m_settings, FieldAttr::Private)
                                      .field("text", &W::m_text, FieldAttr::Private)
                                      .field("names", &W::m_names, FieldAttr::Private)
                                      .field("flags", &W::m_flags, FieldAttr::Private)
                                      .field("state", &W::m_state, FieldAttr::Private)
                                      .TORVO_RT_METHOD(W, Create)
                                      .TORVO_RT_METHOD(W, WriteStartDocument)
                                      .TORVO_RT_METHOD(W, WriteStartElement)
                                      .TORVO_RT_METHOD(W, WriteAttributeString)
                                      .TORVO_RT_METHOD(W, WriteString)
                                      .TORVO_RT_METHOD(W, WriteElementString)
                                      .TORVO_RT_METHOD(W, WriteEndElement)
                                      .TORVO_RT_METHOD(W, WriteEndDocument)
                                      .TORVO_RT_METHOD(W, Flush)
                                      .TORVO_RT_METHOD(W, Close)
                                      .Commit();
    return s_class;
}

// --- XmlElement -----------------------------------------------------------------------------

String* XmlElement::GetAttribute(String* name)
{
    for (int32_t i = 0; i < get_AttributeCount(); ++i)
        if (StringEquals(m_attrNames->Data()[i], name))
            return m_attrValues->Data()[i];
    return StringEmpty();
}
bool XmlElement::HasAttribute(String* name)
{
    for (int32_t i = 0; i < get_AttributeCount(); ++i)
        if (StringEquals(m_attrNames->Data()[i], name))
            return true;
    return false;
}
String* XmlElement::GetAttributeName(int32_t index)
{
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(get_AttributeCount()))
        RaiseArgumentOutOfRangeException("index", "Index was out of range.");
    return m_attrNames->Data()[index];
}
String* XmlElement::GetAttributeValue(int32_t index)
{
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(get_AttributeCount()))
        RaiseArgumentOutOfRangeException("index", "Index was out of range.");
    return m_attrValues->Data()[index];
}
XmlElement* XmlElement::SelectSingleChild(String* name)
{
    for (XmlElement* c : *m_children)
        if (StringEquals(c->m_name, name))
            return c;
    return nullptr;
}
Class* XmlElement::RtInstantiate()
{
    using E = XmlElement;
    static Class* const s_class = ClassBuilder<E>(GetCorlib(), "System.Xml", "XmlElement", TypeAttr::Public)
                                      .field("name", &E::m_name, FieldAttr::Private)
                                      .field("attributeNames", &E::m_attrNames, FieldAttr::Private)
                                      .field("attributeValues", &E::m_attrValues, FieldAttr::Private)
                                      .field("children", &E::m_children, FieldAttr::Private)
                                      .field("text", &E::m_text, FieldAttr::Private)
                                      .field("innerText", &E::m_innerText, FieldAttr::Private)
                                      .field("parent", &E::m_parent, FieldAttr::Private)
                                      .TORVO_RT_METHOD(E, get_Name)
                                      .TORVO_RT_METHOD(E, GetAttribute)
                                      .TORVO_RT_METHOD(E, HasAttribute)
                                      .TORVO_RT_METHOD(E, get_InnerText)
                                      .Commit();
    return s_class;
}

// --- XmlDocument ----------------------------------------------------------------------------

static XmlElement* ToElement(const pugi::xml_node& node, XmlElement* parent)
{
    XmlElement* e = New<XmlElement>();
    e->m_parent = parent;
    e->m_name = StringNew(node.name());
    int32_t count = 0;
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
    {
        for (pugi::xml_attribute b = node.first_attribute(); b != a; b = b.next_attribute())
            if (std::strcmp(a.name(), b.name()) == 0)
                RaiseXml("'%s' is a duplicate attribute name.", a.name());
        ++count;
    }
    e->m_attrNames = NewArray<String*>(count);
    e->m_attrValues = NewArray<String*>(count);
    int32_t i = 0;
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute(), ++i)
    {
        e->m_attrNames->Data()[i] = StringNew(a.name());
        e->m_attrValues->Data()[i] = StringNew(a.value());
    }
    e->m_children = NewList<XmlElement*>();
    std::string text;
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
    {
        if (c.type() == pugi::node_element)
            e->m_children->Add(ToElement(c, e));
        else if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
            text += c.value();
    }
    e->m_text = StringNew(text.c_str());
    struct Collect : pugi::xml_tree_walker
    {
        std::string out;
        bool for_each(pugi::xml_node& n) override
        {
            if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata)
                out += n.value();
            return true;
        }
    } collect;
    pugi::xml_node walked = node;
    walked.traverse(collect);
    e->m_innerText = StringNew(collect.out.c_str());
    return e;
}

static void LoadBuffer(XmlDocument* doc, const void* data, size_t size, pugi::xml_encoding encoding)
{
    pugi::xml_document parsed;
    const pugi::xml_parse_result r =
        parsed.load_buffer(data, size, pugi::parse_default | pugi::parse_fragment, encoding);
    if (!r)
    {
        // Line and column of the error offset (in the parsed text).
        const char* p = static_cast<const char*>(data);
        long line = 1, column = 1;
        for (ptrdiff_t i = 0; i < r.offset && static_cast<size_t>(i) < size; ++i)
        {
            if (p[i] == '\n')
            {
                ++line;
                column = 1;
            }
            else
                ++column;
        }
        const std::string msg = std::string(r.description()) + " Line " + std::to_string(line) +
                                ", position " + std::to_string(column) + ".";
        RaiseXml("%s", msg.c_str());
    }
    pugi::xml_node root;
    for (pugi::xml_node n = parsed.first_child(); n; n = n.next_sibling())
    {
        if (n.type() == pugi::node_element)
        {
            if (root)
                RaiseXml("%s", "There are multiple root elements.");
            root = n;
        }
        else if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata)
        {
            for (const char* c = n.value(); *c; ++c)
                if (*c != ' ' && *c != '\t' && *c != '\r' && *c != '\n')
                    RaiseXml("%s", "Data at the root level is invalid.");
        }
    }
    if (!root)
        RaiseXml("%s", "Root element is missing.");
    doc->m_documentElement = ToElement(root, nullptr);
}

void XmlDocument::Load(Array<uint8_t>* bytes)
{
    if (!bytes)
        RaiseArgumentNullException("inStream");
    LoadBuffer(this, bytes->Data(), static_cast<size_t>(bytes->Length()), pugi::encoding_auto);
}

void XmlDocument::LoadFile(String* path)
{
    Load(File::ReadAllBytes(path));
}

void XmlDocument::LoadXml(String* xml)
{
    if (!xml)
        RaiseArgumentNullException("xml");
    const std::string utf8 = StringToUtf8(xml);
    LoadBuffer(this, utf8.data(), utf8.size(), pugi::encoding_utf8);
}

Class* XmlDocument::RtInstantiate()
{
    using D = XmlDocument;
    static Class* const s_class = ClassBuilder<D>(GetCorlib(), "System.Xml", "XmlDocument", TypeAttr::Public)
                                      .field("documentElement", &D::m_documentElement, FieldAttr::Private)
                                      .constructor<&D::Ctor>()
                                      .TORVO_RT_METHOD(D, Load)
                                      .TORVO_RT_METHOD(D, LoadXml)
                                      .TORVO_RT_METHOD(D, get_DocumentElement)
                                      .Commit();
    return s_class;
}

void RegisterXmlClasses()
{
    ClassBuilder<XmlException, SystemException>(GetCorlib(), "System.Xml", "XmlException",
                                                TypeAttr::Public | TypeAttr::Serializable)
        .Commit();
    ClassOf<XmlWriterSettings>();
    ClassOf<XmlWriter>();
    ClassOf<XmlElement>();
    ClassOf<XmlDocument>();
}

} // namespace rt
