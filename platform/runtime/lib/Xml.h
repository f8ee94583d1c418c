// System.Xml: a forward-only XmlWriter (with XmlWriterSettings) and a document reader
// (XmlDocument / XmlElement) over pugixml. The writer's output with Indent on:
//   <?xml version="1.0" encoding="utf-8"?>
//   <root>
//     <entry key="a" value="line&#xA;break" />
//   </root>
// Attributes keep their order; line breaks and tabs inside attribute values are written as
// character references, so they read back unchanged. Malformed input raises XmlException.
#pragma once

#include "platform/runtime/Corlib.h"
#include "platform/runtime/List.h"

namespace rt
{

struct Encoding;
struct StringBuilder;

struct XmlException : SystemException // System.Xml
{
};

// System.Xml.XmlWriterSettings
struct XmlWriterSettings : Object
{
    bool m_indent;             // "Indent"
    bool m_omitXmlDeclaration; // "OmitXmlDeclaration"
    String* m_indentChars;     // "IndentChars" (default two spaces)
    String* m_newLineChars;    // "NewLineChars" (default "\n")
    Encoding* m_encoding;      // "Encoding" (default UTF-8 with byte-order mark)

    void Ctor();
    static Class* RtInstantiate();
};

// System.Xml.XmlWriter writing into memory; GetBytes gives the encoded document (preamble
// first), ToString the text.
struct XmlWriter : Object
{
    XmlWriterSettings* m_settings; // "settings"
    StringBuilder* m_text;         // "text"
    List<String*>* m_names;        // "names": open elements
    List<int32_t>* m_flags;        // "flags": per open element, 1 child elements, 2 text
    int32_t m_state;               // "state": 0 nothing written, 1 in a start tag, 2 content, 3 closed,
                                   // 4 after the root element

    static XmlWriter* Create(XmlWriterSettings* settings = nullptr);
    void WriteStartDocument();
    void WriteStartElement(String* name);
    void WriteAttributeString(String* name, String* value);
    void WriteString(String* text);
    void WriteElementString(String* name, String* text);
    void WriteEndElement();
    void WriteEndDocument(); // closes every open element
    void Flush() {}
    void Close() { WriteEndDocument(); }
    String* ToString();
    Array<uint8_t>* GetBytes();
    static Class* RtInstantiate();

private:
    void CloseStartTag();
    void NewLineAndIndent(int32_t depth);
};

// System.Xml.XmlElement (attributes in document order, child elements, text).
struct XmlElement : Object
{
    String* m_name;                // "name"
    Array<String*>* m_attrNames;   // "attributeNames"
    Array<String*>* m_attrValues;  // "attributeValues"
    List<XmlElement*>* m_children; // "children": child elements
    String* m_text;                // "text": the element's own text (and CDATA)
    String* m_innerText;           // "innerText": all descendant text in document order
    XmlElement* m_parent;          // "parent"

    String* get_Name() { return m_name; }
    String* GetAttribute(String* name); // "" when absent
    bool HasAttribute(String* name);
    int32_t get_AttributeCount() { return m_attrNames ? m_attrNames->Length() : 0; }
    String* GetAttributeName(int32_t index);
    String* GetAttributeValue(int32_t index);
    List<XmlElement*>* get_ChildNodes() { return m_children; }
    XmlElement* SelectSingleChild(String* name);    // first child element with the name, or null
    String* get_InnerText() { return m_innerText; } // all descendant text in document order
    static Class* RtInstantiate();
};

// System.Xml.XmlDocument
struct XmlDocument : Object
{
    XmlElement* m_documentElement; // "documentElement"

    void Ctor() {}
    // Bytes with or without a byte-order mark (UTF-8, UTF-16); replaces the content.
    void Load(Array<uint8_t>* bytes);
    void LoadFile(String* path);
    void LoadXml(String* xml);
    XmlElement* get_DocumentElement() { return m_documentElement; }
    static Class* RtInstantiate();
};

void RegisterXmlClasses();

} // namespace rt
