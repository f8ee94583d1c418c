/*
 * Turns managed data objects into XML and back, driven by a mapping that is worked out from a
 * class's public fields and cached per class. MapFor builds or finds the mapping under a lock;
 * Document then walks an object along it and appends text, while Parse loads a pugixml document
 * and walks the same mapping to fill new objects. Both directions share one depth limit and one
 * set of names, so what is written can be found again by name. Damage found while reading travels
 * as a C++ exception as far as the public XmlSerializer methods, which turn it into a managed
 * exception or a reason text. The naming attributes only store a name, which the mapping step
 * reads from the fields and classes that carry them.
 */
#include "platform/runtime/lib/XmlSerialization.h"

#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/List.h"
#include "platform/runtime/lib/Encoding.h"
#include "platform/runtime/lib/Format.h"
#include "platform/runtime/lib/Text.h"
#include "platform/runtime/lib/src/LibInternal.h"

#include <pugixml.hpp>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace rt
{

namespace
{
// One limit for three recursions: building maps, writing objects and reading elements. The root
// counts as depth 0, so depth 64 is still accepted and 65 is refused.
constexpr int kMaxDepth = 64;

// What a member or a list item holds.
enum class Kind
{
    Bool,
    Int32,
    Int64,
    Single,
    Double,
    String,
    Object, // a data class
    List,   // a List`1
};

struct ValueMap;

// The mapping of one data class: its members in writing order.
struct Member
{
    Field* field = nullptr;
    std::string name;
    bool attribute = false;
    // Not owned: it points at a map held by g_maps or, for a list with its own item name, by
    // s_named.
    const ValueMap* value = nullptr;
};

// Maps refer to each other by raw pointer and may form cycles, because a class can hold itself
// directly or through a list. Each therefore stays at a fixed heap address once other maps point
// to it.
struct ValueMap
{
    Kind kind = Kind::Object;
    Class* klass = nullptr;
    std::vector<Member> members;        // Kind::Object: attributes first, then elements
    // Not owned, and null until the item class has been mapped.
    const ValueMap* item = nullptr;     // Kind::List
    std::string itemName;               // Kind::List: the element name of an item
    // Kept beside the item map because reading needs the class to allocate the backing array.
    Class* itemClass = nullptr;         // Kind::List
    std::string typeName;               // the default element name of a value of this map
};

// Thrown by Fail while a document is read. The public methods catch it, so it does not reach their
// callers.
struct Damage
{
    std::string what;
};

// Guards g_maps, g_added and the named list maps. Finished maps are read without it, which works
// because they no longer change and are not removed.
std::mutex g_mapsLock;
std::unordered_map<Class*, std::unique_ptr<ValueMap>> g_maps; // Class records outlive every use
std::vector<Class*> g_added; // maps entered by the MapFor call under way

// The name given to the field's attribute of class A, or "" when it has none.
template <class A> std::string AttrName(Field* f, String* A::*member)
{
    std::vector<Object*> found;
    FieldGetAttributes(f, ClassOf<A>(), found);
    // The first attribute with a non-empty name wins; one with a null or empty name counts as
    // unnamed, so the caller falls back to its default.
    for (Object* a : found)
    {
        String* n = static_cast<A*>(a)->*member;
        if (StringLength(n) > 0)
            return StringToUtf8(n);
    }
    return "";
}

// Changes only an ASCII lower-case first letter: "int" becomes "Int", while "_x" and the empty
// string come back as they are.
std::string Capitalized(std::string s)
{
    if (!s.empty() && s[0] >= 'a' && s[0] <= 'z')
        s[0] = static_cast<char>(s[0] - 'a' + 'A');
    return s;
}

[[noreturn]] void RaiseReflection(Class* klass, const std::string& detail)
{
    const std::string name = ClassGetFullName(klass);
    RaiseInvalidOperationException("There was an error reflecting type '%s': %s", name.c_str(), detail.c_str());
}

const ValueMap* MapOf(Class* klass, int depth);

// The map of a value class (primitives, String, lists, data classes); called under g_mapsLock.
const ValueMap* MapOf(Class* klass, int depth)
{
    // A hit may be a map still under construction further up the recursion. Callers may keep its
    // address and read its kind, but its members may not be filled in yet.
    auto it = g_maps.find(klass);
    if (it != g_maps.end())
        return it->second.get();
    auto map = std::make_unique<ValueMap>();
    // The raw pointer stays valid after the unique_ptr moves into g_maps, since the move transfers
    // ownership and leaves the map where it is.
    ValueMap* m = map.get();
    m->klass = klass;
    struct Simple
    {
        Class* klass;
        Kind kind;
        const char* name;
    };
    const Simple simple[] = {{ClassOf<bool>(), Kind::Bool, "boolean"},   {ClassOf<int32_t>(), Kind::Int32, "int"},
                             {ClassOf<int64_t>(), Kind::Int64, "long"},  {ClassOf<float>(), Kind::Single, "float"},
                             {ClassOf<double>(), Kind::Double, "double"}, {ClassOf<String>(), Kind::String, "string"}};
    for (const Simple& s : simple)
        if (s.klass == klass)
        {
            m->kind = s.kind;
            m->typeName = s.name;
        {
            g_added.push_back(klass);
            return g_maps.emplace(klass, std::move(map)).first->second.get();
        }
        }
    // Cached and simple classes have already returned by here, so an int member met at depth 65 is
    // still mapped while a new list or data class there is refused.
    if (depth > kMaxDepth)
        RaiseReflection(klass, "its members nest too deeply");
    if (IsGenericList(klass))
    {
        m->kind = Kind::List;
        m->itemClass = ClassGetGenericArgument(klass, 0);
        // Entered before the item so that a list of a class holding the list again terminates.
        g_added.push_back(klass);
        g_maps.emplace(klass, std::move(map));
        m->item = MapOf(m->itemClass, depth + 1);
        // The item's own default name is used: a list of int writes items as "int" and is itself
        // "ArrayOfInt", and a list of such lists has "ArrayOfInt" items and is named
        // "ArrayOfArrayOfInt".
        m->itemName = m->item->typeName;
        m->typeName = "ArrayOf" + Capitalized(m->itemName);
        return m;
    }
    // The simple value types were matched above, so what this turns away includes every other
    // value type, such as structs and enums.
    if (ClassIsValueType(klass) || ClassIsArray(klass) || ClassIsInterface(klass) || ClassIsAbstract(klass) ||
        ClassIsDelegate(klass) || ClassIsGenericDefinition(klass))
        RaiseReflection(klass, "only bool, int, long, float, double, string, List`1 and data classes are written");
    m->kind = Kind::Object;
    m->typeName = ClassGetName(klass);
    {
        // A root name also becomes the default item name in lists. If class Player carries the
        // root name "hero", a list of Player writes "hero" items and has the type name
        // "ArrayOfHero".
        std::vector<Object*> roots;
        ClassGetAttributes(klass, ClassOf<XmlRootAttribute>(), roots);
        for (Object* r : roots)
            if (StringLength(static_cast<XmlRootAttribute*>(r)->m_elementName) > 0)
                m->typeName = StringToUtf8(static_cast<XmlRootAttribute*>(r)->m_elementName);
    }
    // Entered before the members are visited, with kind and type name already set, so a class with
    // a member of its own type finds this map instead of recursing forever.
    g_added.push_back(klass);
    g_maps.emplace(klass, std::move(map));
    // Inserting at the front puts the topmost base class first, so inherited members are written
    // before those of the derived class. Object itself is left out.
    std::vector<Class*> chain;
    for (Class* c = klass; c != nullptr && c != ClassOf<Object>(); c = ClassGetParent(c))
        chain.insert(chain.begin(), c);
    std::vector<Member> attributes, elements;
    for (Class* c : chain)
    {
        std::vector<Field*> fields;
        ClassGetFields(c, fields);
        for (Field* f : fields)
        {
            const uint32_t flags = FieldGetFlags(f);
            if ((flags & (FieldAttr::Static | FieldAttr::Literal)) != 0 || !FieldIsPublic(f) ||
                FieldHasAttribute(f, ClassOf<XmlIgnoreAttribute>()))
                continue;
            Class* fieldClass = ClassFromType(FieldGetType(f));
            if (fieldClass == nullptr)
                RaiseReflection(klass, std::string("member '") + FieldGetName(f) + "' has no class");
            Member member;
            member.field = f;
            member.name = FieldGetName(f);
            const bool isAttribute = FieldHasAttribute(f, ClassOf<XmlAttributeAttribute>());
            // Mapped before the attribute check below, which needs the kind of the value to refuse
            // lists and data classes.
            member.value = MapOf(fieldClass, depth + 1);
            if (isAttribute)
            {
                if (member.value->kind == Kind::Object || member.value->kind == Kind::List)
                    RaiseReflection(klass, "member '" + member.name + "' is an attribute but holds no simple value");
                const std::string n = AttrName(f, &XmlAttributeAttribute::m_attributeName);
                member.attribute = true;
                if (!n.empty())
                    member.name = n;
                attributes.push_back(member);
                // An attribute member is done here, so element, array and array item names on the
                // same field have no effect.
                continue;
            }
            // An element name takes precedence over an array name; without either, the field's own
            // name stands.
            std::string n = AttrName(f, &XmlElementAttribute::m_elementName);
            if (n.empty())
                n = AttrName(f, &XmlArrayAttribute::m_elementName);
            if (!n.empty())
                member.name = n;
            const std::string item =
                AttrName(f, &XmlArrayItemAttribute::m_elementName);
            if (!item.empty() && member.value->kind == Kind::List)
            {
                // A list member with its own item name gets a map of its own.
                auto named = std::make_unique<ValueMap>(*member.value);
                // Only the copy takes the custom name. With the item name "score", this member
                // writes "score" items while other members of the same list class keep the
                // default.
                named->itemName = item;
                member.value = named.get();
                static std::vector<std::unique_ptr<ValueMap>> s_named; // kept for the process
                s_named.push_back(std::move(named));
            }
            elements.push_back(member);
        }
    }
    // Attributes must come first because WriteObject puts them inside the start tag, which it
    // closes at the first child element.
    m->members = attributes;
    m->members.insert(m->members.end(), elements.begin(), elements.end());
    return m;
}

// Looks up or builds the map of a root class. The returned pointer is used after the lock is
// released.
const ValueMap* MapFor(Class* klass)
{
    std::lock_guard<std::mutex> lock(g_mapsLock);
    // Forgetting the classes of earlier calls limits the clean-up below to this call's maps;
    // finished maps that others already point to must survive.
    g_added.clear();
    const ValueMap* m = nullptr;
    try
    {
        m = MapOf(klass, 0);
    }
    catch (...)
    {
        // A class that cannot be written leaves no half-built maps behind.
        for (Class* c : g_added)
            g_maps.erase(c);
        g_added.clear();
        throw;
    }
    // Checked outside the try block, so the map of a refused list or simple class stays cached. It
    // is complete and can still serve as a member's map.
    if (m->kind != Kind::Object)
        RaiseReflection(klass, "the root of a document is a data class");
    return m;
}

// --- Writing ----------------------------------------------------------------------------------

void CheckXmlChars(const String* s)
{
    const auto v = StringView(s);
    for (size_t i = 0; i < v.size(); ++i)
    {
        const char16_t c = v[i];
        // A high surrogate followed by a low one is a valid character and both units are skipped:
        // 0xD83D 0xDE00 passes. Either half alone falls through to the check below and is refused.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < v.size() && v[i + 1] >= 0xDC00 && v[i + 1] <= 0xDFFF)
        {
            ++i;
            continue;
        }
        if ((c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || (c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE ||
            c == 0xFFFF)
            RaiseArgumentException(nullptr, "'\\u%04X', hexadecimal value 0x%02X, is an invalid character.",
                                   static_cast<unsigned>(c), static_cast<unsigned>(c));
    }
}

// Works byte by byte on UTF-8. The characters replaced are all ASCII and cannot occur inside a
// multi-byte sequence, so other text passes through unchanged.
void Escape(std::string& out, const std::string& text, bool attribute)
{
    for (char c : text)
    {
        switch (c)
        {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += attribute ? "&quot;" : "\"";
            break;
        case '\n':
            out += "&#xA;";
            break;
        // A raw carriage return would be normalized to a line feed when parsed; the reference
        // keeps it.
        case '\r':
            out += "&#xD;";
            break;
        // A raw tab survives in element text, but in an attribute the parser would turn it into a
        // space.
        case '\t':
            out += attribute ? "&#x9;" : "\t";
            break;
        default:
            out += c;
        }
    }
}

// The text of a simple value at `data`; false for a null string.
bool SimpleText(const ValueMap* m, const void* data, std::string* out)
{
    switch (m->kind)
    {
    case Kind::Bool:
        *out = *static_cast<const bool*>(data) ? "True" : "False";
        return true;
    case Kind::Int32:
        *out = StringToUtf8(Int32ToString(*static_cast<const int32_t*>(data)));
        return true;
    case Kind::Int64:
        *out = StringToUtf8(Int64ToString(*static_cast<const int64_t*>(data)));
        return true;
    case Kind::Single:
        *out = StringToUtf8(SingleToString(*static_cast<const float*>(data)));
        return true;
    case Kind::Double:
        *out = StringToUtf8(DoubleToString(*static_cast<const double*>(data)));
        return true;
    case Kind::String:
    {
        String* s = *static_cast<String* const*>(data);
        if (s == nullptr)
            return false;
        // Must run on the UTF-16 string, where unpaired surrogates are still visible.
        CheckXmlChars(s);
        *out = StringToUtf8(s);
        return true;
    }
    default:
        return false;
    }
}

// Two spaces per level: depth 2 gives a line break and four spaces. At depth 0 the break alone
// separates the root from the XML declaration.
void Indent(std::string& out, int depth)
{
    out += '\n';
    out.append(static_cast<size_t>(depth) * 2, ' ');
}

void WriteValue(std::string& out, const ValueMap* m, const std::string& name, const void* data, int depth);

void WriteObject(std::string& out, const ValueMap* m, const std::string& name, Object* obj, int depth)
{
    Indent(out, depth);
    out += '<';
    out += name;
    bool children = false;
    for (const Member& member : m->members)
    {
        // The address of the field's slot within the object. For strings, lists and data classes
        // the slot holds a reference, which is why it is dereferenced once more below.
        const void* data = reinterpret_cast<const char*>(obj) + FieldGetOffset(member.field);
        if (member.attribute)
        {
            std::string text;
            if (!SimpleText(member.value, data, &text))
                continue;
            out += ' ';
            out += member.name;
            out += "=\"";
            Escape(out, text, true);
            out += '"';
            continue;
        }
        // Null references are left out, which keeps a null string apart from an empty one, written
        // as an empty element. The test must precede the closing bracket, so that an object with
        // only null members ends in " />".
        if ((member.value->kind == Kind::Object || member.value->kind == Kind::List || member.value->kind == Kind::String) &&
            *static_cast<Object* const*>(data) == nullptr)
            continue;
        if (!children)
            out += '>';
        children = true;
        WriteValue(out, member.value, member.name, data, depth + 1);
    }
    if (!children)
    {
        out += " />";
        return;
    }
    Indent(out, depth);
    out += "</";
    out += name;
    out += '>';
}

void WriteList(std::string& out, const ValueMap* m, const std::string& name, Object* list, int depth)
{
    Indent(out, depth);
    out += '<';
    out += name;
    // The list is viewed as a list of references whatever its item type, to reach its array and
    // count. Items are then addressed by byte offset, not through this view.
    auto* header = reinterpret_cast<List<Object*>*>(list);
    ArrayBase* items = reinterpret_cast<ArrayBase*>(header->m_items);
    const int32_t count = header->m_size;
    const int32_t size = items ? ClassGetArrayElementSize(ObjectGetClass(items)) : 0;
    bool children = false;
    for (int32_t i = 0; i < count; ++i)
    {
        // The stride comes from the array's class: with 4-byte items, item 3 starts 12 bytes into
        // the data.
        const void* data = static_cast<const char*>(items->Data()) + static_cast<size_t>(i) * size;
        const Kind k = m->item->kind;
        // Null items are dropped, so a list of "a", null, "b" is read back with two items.
        if ((k == Kind::Object || k == Kind::List || k == Kind::String) && *static_cast<Object* const*>(data) == nullptr)
            continue;
        if (!children)
            out += '>';
        children = true;
        WriteValue(out, m->item, m->itemName, data, depth + 1);
    }
    if (!children)
    {
        out += " />";
        return;
    }
    Indent(out, depth);
    out += "</";
    out += name;
    out += '>';
}

void WriteValue(std::string& out, const ValueMap* m, const std::string& name, const void* data, int depth)
{
    // Also what ends a cyclic object graph: an object that refers to itself raises here at depth
    // 65 instead of recursing until the stack is gone.
    if (depth > kMaxDepth)
        RaiseInvalidOperationException("There was an error generating the XML document: it nests deeper than %d levels.",
                                       kMaxDepth);
    if (m->kind == Kind::Object)
        return WriteObject(out, m, name, *static_cast<Object* const*>(data), depth);
    if (m->kind == Kind::List)
        return WriteList(out, m, name, *static_cast<Object* const*>(data), depth);
    std::string text;
    if (!SimpleText(m, data, &text))
        return;
    Indent(out, depth);
    out += '<';
    out += name;
    if (text.empty())
    {
        out += " />";
        return;
    }
    out += '>';
    Escape(out, text, false);
    out += "</";
    out += name;
    out += '>';
}

std::string Document(const ValueMap* m, Object* obj)
{
    if (obj == nullptr)
        RaiseArgumentNullException("o");
    // An instance of a derived class is accepted, but it is written with the map of the
    // serializer's class, so fields added by the derived class do not appear.
    if (!ClassIsSubclassOf(ObjectGetClass(obj), m->klass, false))
        RaiseInvalidOperationException("The type %s was not expected.", ClassGetFullName(ObjectGetClass(obj)).c_str());
    std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
    WriteObject(out, m, m->typeName, obj, 0);
    return out;
}

// --- Reading ----------------------------------------------------------------------------------

[[noreturn]] void Fail(const std::string& what)
{
    throw Damage{what};
}

// A managed exception from the constructor becomes Damage, giving readers a single failure path.
Object* NewInstance(Class* klass)
{
    Object* obj = ObjectNew(klass);
    Object* exc = nullptr;
    ObjectRunConstructor(obj, &exc);
    if (exc != nullptr)
        Fail(std::string("the constructor of ") + ClassGetName(klass) + " failed");
    return obj;
}

// Parses text into the slot at data, whose type must match the map's kind. Empty text gives a
// string slot an empty string, not null. The error message quotes at most 64 bytes of the text.
void ReadSimple(const ValueMap* m, const char* text, void* data, const std::string& name)
{
    String* s = StringNew(text);
    bool ok = true;
    switch (m->kind)
    {
    case Kind::Bool:
        ok = BooleanTryParse(s, static_cast<bool*>(data));
        break;
    case Kind::Int32:
        ok = Int32TryParse(s, static_cast<int32_t*>(data));
        break;
    case Kind::Int64:
        ok = Int64TryParse(s, static_cast<int64_t*>(data));
        break;
    case Kind::Single:
        ok = SingleTryParse(s, static_cast<float*>(data));
        break;
    case Kind::Double:
        ok = DoubleTryParse(s, static_cast<double*>(data));
        break;
    case Kind::String:
        *static_cast<String**>(data) = s;
        break;
    default:
        ok = false;
    }
    if (!ok)
        Fail("'" + name + "' holds \"" + std::string(text).substr(0, 64) + "\", which is no " + m->typeName);
}

// Joins all direct text and CDATA pieces, so a value split by a comment, such as 12, a comment,
// then 3, reads as "123". Text inside child elements is not included.
std::string TextOf(const pugi::xml_node& node)
{
    std::string text;
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
            text += c.value();
    return text;
}

Object* ReadObject(const ValueMap* m, const pugi::xml_node& node, int depth);
Object* ReadList(const ValueMap* m, const pugi::xml_node& node, int depth);

// Reads an element value into `data` (a slot of the value's kind).
void ReadElement(const ValueMap* m, const pugi::xml_node& node, void* data, const std::string& name, int depth)
{
    if (depth > kMaxDepth)
        Fail("the document nests deeper than " + std::to_string(kMaxDepth) + " levels");
    if (m->kind == Kind::Object)
        *static_cast<Object**>(data) = ReadObject(m, node, depth);
    else if (m->kind == Kind::List)
        *static_cast<Object**>(data) = ReadList(m, node, depth);
    else
        ReadSimple(m, TextOf(node).c_str(), data, name);
}

// Looks members up by name, so the order of elements in the document does not matter and unknown
// ones are ignored. A member without a match keeps the value its constructor gave it.
Object* ReadObject(const ValueMap* m, const pugi::xml_node& node, int depth)
{
    Object* obj = NewInstance(m->klass);
    for (const Member& member : m->members)
    {
        void* data = reinterpret_cast<char*>(obj) + FieldGetOffset(member.field);
        if (member.attribute)
        {
            pugi::xml_attribute a = node.attribute(member.name.c_str());
            if (a)
                ReadSimple(member.value, a.value(), data, member.name);
            continue;
        }
        pugi::xml_node child = node.child(member.name.c_str());
        if (child)
            ReadElement(member.value, child, data, member.name, depth + 1);
    }
    return obj;
}

Object* ReadList(const ValueMap* m, const pugi::xml_node& node, int depth)
{
    // Gathered first so that the array can be allocated at its exact length. Children with another
    // name are ignored.
    std::vector<pugi::xml_node> nodes;
    for (pugi::xml_node c = node.child(m->itemName.c_str()); c; c = c.next_sibling(m->itemName.c_str()))
        nodes.push_back(c);
    Object* list = NewInstance(m->klass);
    ArrayBase* items = ArrayNew(m->itemClass, static_cast<int32_t>(nodes.size()));
    auto* header = reinterpret_cast<List<Object*>*>(list);
    // The array is reachable from the list before any item is made.
    header->m_items = reinterpret_cast<Array<Object*>*>(items);
    const int32_t size = ClassGetArrayElementSize(ObjectGetClass(items));
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        void* data = static_cast<char*>(items->Data()) + i * static_cast<size_t>(size);
        ReadElement(m->item, nodes[i], data, m->itemName, depth + 1);
        // Raised only after the item is stored, so the list never counts a slot that has not been
        // read.
        header->m_size = static_cast<int32_t>(i + 1);
    }
    return list;
}

Object* Parse(const ValueMap* m, Array<uint8_t>* bytes)
{
    if (bytes == nullptr)
        Fail("there are no bytes");
    // The nodes passed down are handles into this document, so it has to live until the whole
    // object has been read.
    pugi::xml_document doc;
    // Escapes decode; line ends and whitespace in attributes are normalized as XML asks, so only
    // character references carry line breaks and tabs through; a value of spaces only is kept.
    const unsigned options = pugi::parse_default | pugi::parse_ws_pcdata_single;
    // load_buffer parses a private copy, so the managed array is left unmodified. The automatic
    // encoding detection also handles the byte order mark that Serialize writes.
    const pugi::xml_parse_result r =
        doc.load_buffer(bytes->Data(), static_cast<size_t>(bytes->Length()), options, pugi::encoding_auto);
    if (!r)
        Fail(std::string(r.description()) + " at offset " + std::to_string(r.offset));
    pugi::xml_node root = doc.document_element();
    if (!root)
        Fail("the root element is missing");
    if (m->typeName != root.name())
        Fail(std::string("<") + root.name() + "> was not expected; the root is <" + m->typeName + ">");
    return ReadObject(m, root, 0);
}

XmlSerializer* CheckedThis(XmlSerializer* s)
{
    if (s->m_type == nullptr)
        RaiseInvalidOperationException("The serializer has no type.");
    return s;
}

template <class A> Object* NamedAttribute(const char* name, String* A::*member)
{
    A* a = New<A>();
    // A null name stays null, which the mapping treats as no name given.
    a->*member = name ? StringNew(name) : nullptr;
    return a;
}
} // namespace

Object* XmlRootAttribute::Named(const char* name)
{
    return NamedAttribute(name, &XmlRootAttribute::m_elementName);
}
Object* XmlElementAttribute::Named(const char* name)
{
    return NamedAttribute(name, &XmlElementAttribute::m_elementName);
}
Object* XmlAttributeAttribute::Named(const char* name)
{
    return NamedAttribute(name, &XmlAttributeAttribute::m_attributeName);
}
Object* XmlArrayAttribute::Named(const char* name)
{
    return NamedAttribute(name, &XmlArrayAttribute::m_elementName);
}
Object* XmlArrayItemAttribute::Named(const char* name)
{
    return NamedAttribute(name, &XmlArrayItemAttribute::m_elementName);
}

namespace
{
constexpr uint32_t kAttrFlags = TypeAttr::Public | TypeAttr::Sealed;
constexpr const char* kNs = "System.Xml.Serialization";
} // namespace

// The naming attributes: sealed public classes of the serialization namespace, each with at most its one
// stored name.
template <class A> Class* NamingAttributeClass(const char* name, rt::String* A::*stored, const char* field)
{
    ClassBuilder<A, Attribute> builder(GetCorlib(), kNs, name, kAttrFlags);
    // XmlIgnoreAttribute passes null here: its presence on a field is all that counts, so it has
    // no name to store.
    if (stored != nullptr)
        builder.field(field, stored, FieldAttr::Private);
    return builder.Commit();
}

Class* XmlRootAttribute::RtInstantiate()
{
    // A function-local static is initialized once, even with several threads calling, so every
    // call returns the same class record.
    static Class* const s_class =
        NamingAttributeClass("XmlRootAttribute", &XmlRootAttribute::m_elementName, "elementName");
    return s_class;
}
Class* XmlElementAttribute::RtInstantiate()
{
    static Class* const s_class =
        NamingAttributeClass("XmlElementAttribute", &XmlElementAttribute::m_elementName, "elementName");
    return s_class;
}
Class* XmlAttributeAttribute::RtInstantiate()
{
    static Class* const s_class =
        NamingAttributeClass("XmlAttributeAttribute", &XmlAttributeAttribute::m_attributeName, "attributeName");
    return s_class;
}
Class* XmlArrayAttribute::RtInstantiate()
{
    static Class* const s_class =
        NamingAttributeClass("XmlArrayAttribute", &XmlArrayAttribute::m_elementName, "elementName");
    return s_class;
}
Class* XmlArrayItemAttribute::RtInstantiate()
{
    static Class* const s_class =
        NamingAttributeClass("XmlArrayItemAttribute", &XmlArrayItemAttribute::m_elementName, "elementName");
    return s_class;
}
Class* XmlIgnoreAttribute::RtInstantiate()
{
    static Class* const s_class =
        NamingAttributeClass<XmlIgnoreAttribute>("XmlIgnoreAttribute", nullptr, nullptr);
    return s_class;
}

XmlSerializer* XmlSerializer::Create(Class* type)
{
    if (type == nullptr)
        RaiseArgumentNullException("type");
    // The result is dropped on purpose: the call makes an unsupported class fail at creation
    // instead of at first use, and leaves the map cached.
    MapFor(type);
    XmlSerializer* s = New<XmlSerializer>();
    s->m_type = ClassGetTypeObject(type);
    return s;
}

// Gives the document without a byte order mark, although its declaration still names utf-8.
String* XmlSerializer::SerializeToText(Object* obj)
{
    const std::string doc = Document(MapFor(ClassFromTypeObject(CheckedThis(this)->m_type)), obj);
    return StringNewWithLength(doc.data(), doc.size());
}

Array<uint8_t>* XmlSerializer::Serialize(Object* obj)
{
    // The three bytes in front are the UTF-8 byte order mark.
    const std::string doc = "\xEF\xBB\xBF" + Document(MapFor(ClassFromTypeObject(CheckedThis(this)->m_type)), obj);
    return ByteArray(doc.data(), doc.size());
}

Object* XmlSerializer::Deserialize(Array<uint8_t>* bytes)
{
    const ValueMap* m = MapFor(ClassFromTypeObject(CheckedThis(this)->m_type));
    std::string what;
    try
    {
        return Parse(m, bytes);
    }
    catch (const Damage& d)
    {
        // Copied because the caught object is gone once the handler ends, and the managed
        // exception is raised after it.
        what = d.what;
    }
    RaiseInvalidOperationException("There is an error in XML document: %s.", what.c_str());
}

// Falls back to a fresh instance when the bytes cannot be read, and stores the cause in reason if
// that is given. A successful read leaves reason empty.
Object* XmlSerializer::DeserializeOrEmpty(Array<uint8_t>* bytes, std::string* reason)
{
    if (reason)
        reason->clear();
    const ValueMap* m = nullptr;
    try
    {
        m = MapFor(ClassFromTypeObject(CheckedThis(this)->m_type));
        return Parse(m, bytes);
    }
    catch (const Damage& d)
    {
        if (reason)
            *reason = d.what;
    }
    catch (const ManagedException& e)
    {
        if (reason)
            *reason = e.Message();
    }
    // Without a map the class itself was refused or missing, so there is nothing to instantiate
    // and null is the answer.
    if (m == nullptr)
        return nullptr;
    try
    {
        return NewInstance(m->klass);
    }
    catch (const Damage& d)
    {
        // Appended so that the read error stays in front of the constructor's failure.
        if (reason)
            *reason += "; " + d.what;
    }
    // Last resort when the constructor fails: an allocated object on which no constructor has
    // completed.
    return ObjectNew(m->klass);
}

Class* XmlSerializer::RtInstantiate()
{
    using X = XmlSerializer;
    // Only Serialize and Deserialize are registered as methods here; Create, SerializeToText and
    // DeserializeOrEmpty are left to C++ callers.
    static Class* const s_class = ClassBuilder<X>(GetCorlib(), kNs, "XmlSerializer", TypeAttr::Public)
                                      .field("type", &X::m_type, FieldAttr::Private)
                                      .TORVO_RT_METHOD(X, Serialize)
                                      .TORVO_RT_METHOD(X, Deserialize)
                                      .Commit();
    return s_class;
}

void RegisterXmlSerializationClasses()
{
    // The returned class records are not needed here; the calls are made for the look-up itself.
    ClassOf<XmlRootAttribute>();
    ClassOf<XmlElementAttribute>();
    ClassOf<XmlAttributeAttribute>();
    ClassOf<XmlArrayAttribute>();
    ClassOf<XmlArrayItemAttribute>();
    ClassOf<XmlIgnoreAttribute>();
    ClassOf<XmlSerializer>();
}

} // namespace rt
