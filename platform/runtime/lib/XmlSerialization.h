// System.Xml.Serialization: XmlSerializer turns an object of a data class into XML and back, by
// the runtime's field reflection. The public instance fields of the class (its parents' first) are
// written in declaration order: fields marked [XmlAttribute] as attributes of the element, the
// others as child elements; a List`1 field as one element holding an element per item.
//
//   <?xml version="1.0" encoding="utf-8"?>
//   <Replay version="3">
//     <title>run&#xA;two</title>
//     <Points>
//       <Point x="1.5" y="-2" />
//     </Points>
//   </Replay>
//
// Names: the root is the class name (or [XmlRoot]), a field its own name (or the name given to
// [XmlElement] / [XmlAttribute] / [XmlArray]); list items are named after the item class (or
// [XmlArrayItem]): a data class by its name, int, long, float, double, boolean and string by those
// words, a nested list "ArrayOf" + the item name with a capital first letter.
// Values: bools "True"/"False" (read in any case), floats with seven significant digits and
// doubles with fifteen, numbers in the library's current culture. Line breaks and tabs in a
// value are written as character references, so they read back unchanged; null strings, lists and
// objects are left out (a null list item as well), and read back as the constructor left them.
// Bytes are UTF-8 with a byte-order mark, two-space indent, "\n" line ends.
#pragma once

#include "platform/runtime/Corlib.h"

#include <string>

namespace rt
{

// [XmlRoot(name)], [XmlElement(name)], [XmlAttribute(name)], [XmlArray(name)],
// [XmlArrayItem(name)]: a null or empty name keeps the default name. [XmlIgnore] leaves a field out.
struct XmlRootAttribute : Attribute
{
    String* m_elementName; // "elementName"
    static Object* Named(const char* name);
    static Class* RtInstantiate();
};
struct XmlElementAttribute : Attribute
{
    String* m_elementName; // "elementName"
    static Object* Named(const char* name);
    static Class* RtInstantiate();
};
struct XmlAttributeAttribute : Attribute
{
    String* m_attributeName; // "attributeName"
    static Object* Named(const char* name);
    static Class* RtInstantiate();
};
struct XmlArrayAttribute : Attribute
{
    String* m_elementName; // "elementName"
    static Object* Named(const char* name);
    static Class* RtInstantiate();
};
struct XmlArrayItemAttribute : Attribute
{
    String* m_elementName; // "elementName"
    static Object* Named(const char* name);
    static Class* RtInstantiate();
};
struct XmlIgnoreAttribute : Attribute
{
    static Class* RtInstantiate();
};

// System.Xml.Serialization.XmlSerializer for one data class.
struct XmlSerializer : Object
{
    Object* m_type; // "type": the System.Type object of the class

    // A class with a member of a kind the serializer cannot write (arrays, delegates, engine
    // objects, ...) raises InvalidOperationException naming the member.
    static XmlSerializer* Create(Class* type);
    // The document's bytes (byte-order mark first). A null object raises ArgumentNullException, a
    // value XML cannot carry (control characters) ArgumentException.
    Array<uint8_t>* Serialize(Object* obj);
    String* SerializeToText(Object* obj); // the same document as text, without the mark
    // Damaged input (malformed XML, another root, an unreadable number or bool, nesting deeper
    // than 64 levels) raises InvalidOperationException ("There is an error in XML document ...").
    Object* Deserialize(Array<uint8_t>* bytes);
    // Never raises: damaged input gives a new object of the class as its constructor leaves it,
    // and `reason` (when given) says what was wrong; it stays empty on success.
    Object* DeserializeOrEmpty(Array<uint8_t>* bytes, std::string* reason);

    static Class* RtInstantiate();
};

void RegisterXmlSerializationClasses();

} // namespace rt
