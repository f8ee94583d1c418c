/*
 * Writes a value given as text into a stored field of a script component's managed instance. The
 * entry point at the end builds the component's transfer plan, and the dotted field name is walked
 * through the plan's steps, level by level, to the field it names. There the text is parsed by the
 * field's kind and written into memory. Problems travel back as text, an empty string meaning
 * success. Null nested objects are made and short lists grown on the way, before the rest of the
 * name is checked, so a call that reports a problem can still have changed those.
 */
#include "tools/databuilder/SampleFieldValues.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/objects/GameObject.h"
#include "engine/objects/Object.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingConversions.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/serialization/ArrayFieldAccessor.h"
#include "engine/scripting/serialization/FieldTransferPlan.h"
#include "platform/runtime/Runtime.h"

namespace
{
// The most elements a sample gives a list of a serializable type ("field.N.member").
constexpr uint64_t kMaxSampleListElements = 1024;

using scripting_detail::C;
using scripting_detail::F;
using scripting_detail::O;

// Cuts spaces, tabs and carriage returns from both ends. A line feed is kept, and a string of
// blanks alone gives an empty one.
std::string Trim(const std::string& s)
{
    const size_t a = s.find_first_not_of(" \t\r");
    const size_t b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// A text value: in double quotes with its escapes undone, or as written.
bool ParseText(const std::string& value, std::string& out)
{
    // Quotes count as delimiters when the value starts with one, so say "hi" is kept as written,
    // final quote included. A single quote character is too short to be a pair and fails below.
    if (value.size() < 2 || value.front() != '"' || value.back() != '"')
    {
        if (!value.empty() && value.front() == '"')
            return false; // an opening quote without its closing one
        out = value;
        return true;
    }
    out.clear();
    // Runs from after the opening quote to before the closing one, so a quote met inside was left
    // unescaped.
    for (size_t i = 1; i + 1 < value.size(); ++i)
    {
        char c = value[i];
        if (c == '"')
            return false; // an inner quote must be escaped
        if (c == '\\')
        {
            // A backslash right before the closing quote has nothing to escape. In the four
            // characters "a\" it sits at index 2, and 2 + 2 reaches the size, so the closing quote
            // is not taken for an escaped one.
            if (i + 2 >= value.size())
                return false;
            c = value[++i];
            if (c == 'n')
                c = '\n';
            else if (c == 't')
                c = '\t';
            else if (c != '\\' && c != '"')
                return false;
        }
        out.push_back(c);
    }
    return true;
}

// The space-separated numbers of a value; false unless exactly `count`, each finite.
bool ParseNumbers(const std::string& text, double* out, int count)
{
    // strtod skips leading white space itself, so the loop just moves on to where the last number
    // ended.
    const char* at = text.c_str();
    for (int i = 0; i < count; ++i)
    {
        char* end = nullptr;
        errno = 0;
        out[i] = std::strtod(at, &end);
        // An unmoved end pointer means that no number was there, as for the third of "1 2". The
        // finite test is needed because strtod also reads "inf" and "nan".
        if (end == at || errno == ERANGE || !std::isfinite(out[i]))
            return false;
        at = end;
    }
    // Anything but blanks after the last number fails, so "1 2 3" is refused where two are wanted.
    return Trim(at).empty();
}

// Reads a decimal whole number between low and high into 64 bits. A negative one is kept as its
// two's complement bits, so "-5" becomes 2^64 - 5 and WriteWhole's cast to a signed type brings
// back -5.
bool ParseWhole(const std::string& text, long long low, unsigned long long high, uint64_t& out)
{
    const std::string t = Trim(text);
    if (t.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    // Negative text needs its own way because strtoull accepts a minus sign and wraps: "-1" would
    // come out as the largest 64-bit value and pass as a uint64_t.
    if (t[0] == '-')
    {
        const long long v = std::strtoll(t.c_str(), &end, 10);
        // The parse must end at the terminator, which refuses "-1.5", "-3x" and a lone "-". For
        // unsigned types low is 0, so "-1" fails here.
        if (*end != 0 || errno == ERANGE || v < low)
            return false;
        out = (uint64_t)v;
        return true;
    }
    const unsigned long long v = std::strtoull(t.c_str(), &end, 10);
    if (*end != 0 || errno == ERANGE || v > high)
        return false;
    out = v;
    return true;
}

// A whole number in T's range, stored in T's bytes at the address.
template <class T>
bool WriteWhole(const std::string& text, uint8_t* address)
{
    // The range test comes before the narrowing cast: "200" for an int8_t exceeds 127 and leaves
    // the bytes at the address untouched, where the cast alone would have changed the value.
    uint64_t whole = 0;
    if (!ParseWhole(text, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), whole))
        return false;
    const T value = static_cast<T>(whole);
    std::memcpy(address, &value, sizeof(T));
    return true;
}

// The elements of "[a, b, ...]", split at the commas outside double quotes; false when not a list.
bool SplitList(const std::string& value, std::vector<std::string>& out)
{
    if (value.size() < 2 || value.front() != '[' || value.back() != ']')
        return false;
    const std::string inner = Trim(value.substr(1, value.size() - 2));
    out.clear();
    // "[]" is a valid list of no elements. Without this return, the push after the loop would make
    // it a list of one empty element.
    if (inner.empty())
        return true;
    std::string current;
    bool quoted = false;
    for (size_t i = 0; i < inner.size(); ++i)
    {
        const char c = inner[i];
        // Inside quotes a backslash and the character after it are copied as a pair. An escaped
        // quote therefore does not end the quoted part, and the escape is still there for
        // ParseText to undo.
        if (quoted && c == '\\' && i + 1 < inner.size())
        {
            current.push_back(c);
            current.push_back(inner[++i]);
            continue;
        }
        if (c == '"')
            quoted = !quoted;
        // A comma inside quotes belongs to the text: ["a,b", c] gives "a,b" with its quotes, and
        // c. Vector elements use spaces within, as in [1 2 3, 4 5 6].
        if (c == ',' && !quoted)
        {
            out.push_back(Trim(current));
            current.clear();
            continue;
        }
        current.push_back(c);
    }
    // The last element has no comma after it. "[1,]" so ends in an empty second element, which a
    // number kind then refuses and a text kind takes as empty text.
    out.push_back(Trim(current));
    return !quoted;
}

// Besides wording the error messages, this decides which kinds can be set: StoreValue and
// StoreArray refuse a kind that gets null here. A kind added to StoreValue's switch needs its name
// here too.
const char* KindName(FieldValueKind kind)
{
    switch (kind)
    {
    case FieldValueKind::Bool:
        return "true or false";
    case FieldValueKind::Char:
    case FieldValueKind::SInt8:
    case FieldValueKind::UInt8:
    case FieldValueKind::SInt16:
    case FieldValueKind::UInt16:
    case FieldValueKind::SInt32:
    case FieldValueKind::UInt32:
    case FieldValueKind::SInt64:
    case FieldValueKind::UInt64:
    case FieldValueKind::LayerMask:
        return "a whole number in the field's range";
    case FieldValueKind::Float:
    case FieldValueKind::Double:
        return "a number";
    case FieldValueKind::String:
        return "a text";
    case FieldValueKind::Vector2:
        return "two numbers \"x y\"";
    case FieldValueKind::Vector3:
        return "three numbers \"x y z\"";
    case FieldValueKind::Vector4:
    case FieldValueKind::Quaternion:
        return "four numbers \"x y z w\"";
    case FieldValueKind::Rect:
        return "four numbers \"x y width height\"";
    case FieldValueKind::Color:
        return "four numbers \"r g b a\"";
    case FieldValueKind::Color32:
        return "four whole numbers from 0 to 255";
    case FieldValueKind::Reference:
        return "a reference \"@Name\"";
    default:
        return nullptr;
    }
}

// Writes one value of the kind at `address` (a field in place or an array element); the problem, or
// empty. `klass` is the value's class (for references: the class the object must be an instance of).
std::string StoreValue(FieldValueKind kind, rt::Class* klass, uint8_t* address, const std::string& text,
                       const SampleReferenceLookup& lookup)
{
    const char* expected = KindName(kind);
    if (expected == nullptr)
        return "a field of this type is not set from a sample";
    // Built before the parse because most kinds answer with it on failure.
    const std::string bad = std::string("expected ") + expected + ", got \"" + text + "\"";
    double numbers[4] = {0, 0, 0, 0};
    switch (kind)
    {
    // The match is exact, so "True" and "1" are refused.
    case FieldValueKind::Bool:
        if (text != "true" && text != "false")
            return bad;
        *address = text == "true" ? 1 : 0;
        return std::string();
    case FieldValueKind::SInt8:
        return WriteWhole<int8_t>(text, address) ? std::string() : bad;
    case FieldValueKind::UInt8:
        return WriteWhole<uint8_t>(text, address) ? std::string() : bad;
    case FieldValueKind::SInt16:
        return WriteWhole<int16_t>(text, address) ? std::string() : bad;
    // A Char is given by its UTF-16 code as a number: "65" stores the letter A, while "A" itself
    // is refused.
    case FieldValueKind::Char:
    case FieldValueKind::UInt16:
        return WriteWhole<uint16_t>(text, address) ? std::string() : bad;
    case FieldValueKind::SInt32:
        return WriteWhole<int32_t>(text, address) ? std::string() : bad;
    case FieldValueKind::UInt32:
    // A LayerMask takes its bits as one number, not layer names: "5" sets bits 0 and 2.
    case FieldValueKind::LayerMask:
        return WriteWhole<uint32_t>(text, address) ? std::string() : bad;
    case FieldValueKind::SInt64:
        return WriteWhole<int64_t>(text, address) ? std::string() : bad;
    case FieldValueKind::UInt64:
        return WriteWhole<uint64_t>(text, address) ? std::string() : bad;
    case FieldValueKind::Float:
    {
        // The size is tested on the double, before the cast, so "1e39" is reported as a problem
        // and does not reach the field as an infinity.
        if (!ParseNumbers(text, numbers, 1) || std::fabs(numbers[0]) > 3.4028234663852886e38)
            return bad;
        const float f = (float)numbers[0];
        std::memcpy(address, &f, 4);
        return std::string();
    }
    case FieldValueKind::Double:
        if (!ParseNumbers(text, numbers, 1))
            return bad;
        std::memcpy(address, &numbers[0], 8);
        return std::string();
    case FieldValueKind::Vector2:
    case FieldValueKind::Vector3:
    case FieldValueKind::Vector4:
    case FieldValueKind::Quaternion:
    case FieldValueKind::Rect:
    case FieldValueKind::Color:
    {
        // These kinds are laid out as consecutive 4-byte floats in the order of the text, so the
        // count alone tells them apart.
        const int count = kind == FieldValueKind::Vector2 ? 2 : kind == FieldValueKind::Vector3 ? 3 : 4;
        if (!ParseNumbers(text, numbers, count))
            return bad;
        for (int i = 0; i < count; ++i)
        {
            if (std::fabs(numbers[i]) > 3.4028234663852886e38)
                return bad;
            const float f = (float)numbers[i];
            std::memcpy(address + 4 * i, &f, 4);
        }
        return std::string();
    }
    case FieldValueKind::Color32:
        if (!ParseNumbers(text, numbers, 4))
            return bad;
        // The numbers were read as doubles, so range and wholeness are tested here: "255 128 0
        // 255" passes, "0.5 0 0 1" does not. Each goes into one byte, in the order written.
        for (int i = 0; i < 4; ++i)
        {
            if (numbers[i] < 0 || numbers[i] > 255 || numbers[i] != std::floor(numbers[i]))
                return bad;
            address[i] = (uint8_t)numbers[i];
        }
        return std::string();
    case FieldValueKind::String:
    {
        std::string utf8;
        // The word null has no special meaning for a text: unquoted, it is stored as those four
        // letters.
        if (!ParseText(text, utf8))
            return "expected a text (in double quotes, inner quotes as \\\"), got " + text;
        *reinterpret_cast<rt::Object**>(address) = rt::StringNewWithLength(utf8.data(), utf8.size());
        return std::string();
    }
    case FieldValueKind::Reference:
    {
        if (text == "null")
        {
            *reinterpret_cast<rt::Object**>(address) = nullptr;
            return std::string();
        }
        if (text.size() < 2 || text[0] != '@')
            return bad;
        // An empty lookup function is treated like a name that was not found, since calling it
        // would throw.
        Object* target = lookup ? lookup(text.substr(1)) : nullptr;
        if (target == nullptr)
            return "no object \"" + text.substr(1) + "\" to refer to";
        rt::Object* wrapper = O(Scripting::GetOrCreateScriptingObject(target));
        // A game object named for a component-typed field stands for its first component of that type.
        GameObject* gameObject = dynamic_cast<GameObject*>(target);
        // The search starts only if the target is a game object that does not itself fit the
        // field, so a GameObject field keeps the object. It stops at the first component that
        // fits, because the wrapper then passes the instance test. With no match the wrapper stays
        // the game object and the checked store below refuses it.
        for (int32_t i = 0; gameObject != nullptr && !rt::ObjectIsInstance(wrapper, klass) &&
                            i < gameObject->GetComponentCount();
             ++i)
            if (rt::Object* component =
                    O(Scripting::GetOrCreateScriptingObject(gameObject->GetComponentPtrAtIndex(i)));
                rt::ObjectIsInstance(component, klass))
                wrapper = component;
        if (!rt::SetReferenceChecked(reinterpret_cast<rt::Object**>(address), klass, wrapper))
            return "\"" + text.substr(1) + "\" is no " + rt::ClassGetName(klass);
        return std::string();
    }
    default:
        return "a field of this type is not set from a sample";
    }
}

// An array or list field: a new array of the elements, stored through the field's accessor.
std::string StoreArray(const FieldStepPayload& payload, const ScriptDataRef& target, const std::string& text,
                       const SampleReferenceLookup& lookup)
{
    std::vector<std::string> elements;
    if (!SplitList(text, elements))
        return "expected a list \"[a, b, ...]\", got \"" + text + "\"";
    // A nonzero childCount marks elements with fields of their own. Those are set one at a time
    // through "field.N.member" in SetInPlan, not from a bracketed list.
    if (payload.childCount != 0 || KindName(payload.valueKind) == nullptr)
        return "a list of this element type is not set from a sample";
    ArrayFieldAccessor accessor(target, payload.descriptor.field);
    rt::Class* elementClass = C(accessor.GetElementClass());
    if (elementClass == nullptr)
        return "a list of this element type is not set from a sample";
    ManagedArrayRef array;
    array.count = (int32_t)elements.size();
    array.array = scripting_detail::A(rt::ArrayNew(elementClass, array.count));
    rt::ArrayBase* managed = scripting_detail::A(array.array);
    // Taken from the array's own class, as elements can be values of differing size or references.
    const int32_t elementSize = rt::ClassGetArrayElementSize(rt::ObjectGetClass(managed));
    for (int32_t i = 0; i < array.count; ++i)
    {
        uint8_t* address = static_cast<uint8_t*>(rt::ArrayElementAddress(managed, i, elementSize));
        const std::string problem = StoreValue(payload.valueKind, elementClass, address, elements[i], lookup);
        // Returning here leaves the field with its old list, since the new array has not been
        // stored yet. Elements are counted from 1 in this message, but from 0 in a
        // "field.N.member" name.
        if (!problem.empty())
            return "element " + std::to_string(i + 1) + ": " + problem;
    }
    // The old contents are replaced as a whole: a list of five set to "[1, 2]" has two elements
    // afterwards.
    accessor.StoreBack(array);
    return std::string();
}
} // namespace

namespace
{
// The address of a field of the data (an object, or unboxed value data whose field offsets count the
// object header).
uint8_t* FieldAddress(const ScriptDataRef& data, int32_t offset)
{
    // Unboxed data has no header in front of it, so the header's size is taken off again. With a
    // header of 16 bytes, a field at offset 20 lies 4 bytes into a struct.
    return static_cast<uint8_t*>(data.address) + offset - (data.isObject ? 0 : rt::kObjectHeaderSize);
}

// The step of the name among the steps [begin, end) of one level (the child steps of nested classes and
// of lists of classes are skipped), or null.
const FieldStepPayload* FindStep(const FieldTransferPlan& plan, size_t& begin, size_t end,
                                 const std::string& name)
{
    // The plan is flat, with the steps of a nested type directly after their parent. On success
    // begin is moved to the found step, from which the caller works out the range of its children.
    for (size_t i = begin; i < end; ++i)
    {
        const FieldStepPayload& payload = plan.m_Steps[i].payload;
        if (payload.stepType != FieldStepType::Callback && payload.descriptor.name != nullptr &&
            name == payload.descriptor.name)
        {
            begin = i;
            return &payload;
        }
        // Jumps over the children so that a nested field of the same name is not taken for one of
        // this level. For a nested step at 0 with two children, i becomes 2 and the loop's
        // increment leads to 3, the next sibling.
        if (payload.stepType == FieldStepType::Nested ||
            (payload.stepType == FieldStepType::Array && payload.childCount != 0))
            i += (size_t)payload.childCount;
    }
    return nullptr;
}

// Walks the dotted name, one field per pass. The range [begin, end) holds the steps of the current
// level and data the object or struct they belong to, so the three must change together. In
// "stats.items.2.name" the passes find stats, then items with its index, then name, where the
// value is stored.
std::string SetInPlan(const FieldTransferPlan& plan, ScriptDataRef data, const std::string& fieldName,
                      const std::string& value, const SampleReferenceLookup& lookup)
{
    size_t begin = 0, end = plan.m_Steps.size();
    size_t at = 0;
    for (;;)
    {
        const size_t dot = fieldName.find('.', at);
        const std::string part =
            fieldName.substr(at, dot == std::string::npos ? std::string::npos : dot - at);
        // Names the level for the message: the class for the first part, and after that the path
        // walked so far.
        const std::string owner = at == 0 ? std::string(rt::ClassGetName(scripting_detail::C(data.klass)))
                                          : "\"" + fieldName.substr(0, at - 1) + "\"";
        const FieldStepPayload* found = FindStep(plan, begin, end, part);
        if (found == nullptr)
            return owner + " has no stored field \"" + part + "\"";
        if (dot == std::string::npos)
        {
            if (found->stepType == FieldStepType::Nested)
                return "\"" + fieldName + "\" is of a serializable class: set its fields (\"" + fieldName +
                       ".name\")";
            // Lists of serializable classes come here too when the name ends at the list, and
            // StoreArray refuses them.
            if (found->stepType == FieldStepType::Array)
                return StoreArray(*found, data, value, lookup);
            return StoreValue(found->valueKind, C(found->descriptor.klass),
                              FieldAddress(data, found->descriptor.offset), value, lookup);
        }
        if (found->stepType == FieldStepType::Array && found->childCount != 0)
        {
            // An element of a list (or array) of a serializable class or struct, "field.N.member": the
            // list grows to N + 1 elements, new class elements constructed.
            const size_t indexEnd = fieldName.find('.', dot + 1);
            const std::string indexText = fieldName.substr(
                dot + 1, indexEnd == std::string::npos ? std::string::npos : indexEnd - dot - 1);
            const std::string list = fieldName.substr(0, dot);
            uint64_t index = 0;
            // The upper bound caps how far one name can make a list grow, and keeps the index
            // within int32_t for the casts below.
            if (!ParseWhole(indexText, 0, kMaxSampleListElements - 1, index))
                return "\"" + list +
                       "\" is a list of a serializable type: name an element by its number 0 to " +
                       std::to_string(kMaxSampleListElements - 1) + " (\"" + list + ".0.name\")";
            if (indexEnd == std::string::npos)
                return "\"" + fieldName + "\" is an element of a serializable type: set its fields (\"" +
                       fieldName + ".name\")";
            ArrayFieldAccessor accessor(data, found->descriptor.field);
            rt::Class* elementClass = C(accessor.GetElementClass());
            if (elementClass == nullptr)
                return "a list of this element type is not set from a sample";
            ManagedArrayRef array = accessor.Get();
            rt::ArrayBase* managed = scripting_detail::A(array.array);
            // A negative count is treated as an empty list, so that any index leads to a new array
            // below.
            const int32_t count = array.count < 0 ? 0 : array.count;
            // Arrays have a fixed length, so growing means a new one with the old elements' bytes
            // copied over. With two elements and index 4 a length of 5 is made and elements 0 and
            // 1 are copied. For a class these are references, so the same objects stay in the
            // list, and elements 2 and 3 are not constructed here.
            if ((int32_t)index >= count)
            {
                rt::ArrayBase* grown = rt::ArrayNew(elementClass, (int32_t)index + 1);
                const int32_t elementSize = rt::ClassGetArrayElementSize(rt::ObjectGetClass(grown));
                if (managed != nullptr && count > 0)
                    std::memcpy(rt::ArrayElementAddress(grown, 0, elementSize),
                                rt::ArrayElementAddress(managed, 0, elementSize),
                                (size_t)count * elementSize);
                array.array = scripting_detail::A(grown);
                array.count = (int32_t)index + 1;
                managed = grown;
                // No later step stores the list again, so the grown array must go into the field
                // before its element is filled.
                accessor.StoreBack(array);
            }
            const int32_t elementSize = rt::ClassGetArrayElementSize(rt::ObjectGetClass(managed));
            uint8_t* element =
                static_cast<uint8_t*>(rt::ArrayElementAddress(managed, (int32_t)index, elementSize));
            ScriptDataRef nested;
            nested.klass = accessor.GetElementClass();
            // A struct lies in the array's own storage and is written there, without a header. A
            // class element is a reference, so the walk goes on in the object it points to.
            if (rt::ClassIsValueType(elementClass))
            {
                nested.isObject = false;
                nested.address = element;
            }
            else
            {
                rt::Object*& slot = *reinterpret_cast<rt::Object**>(element);
                // An element that exists is kept, so several lines can each set one member of it.
                // The slot is filled after the constructor has run, and stays null if that throws.
                if (slot == nullptr)
                {
                    rt::Object* made = rt::ObjectNew(elementClass);
                    rt::ObjectRunConstructor(made, nullptr);
                    slot = made;
                }
                nested.isObject = true;
                nested.address = slot;
            }
            data = nested;
            // The end must be worked out before begin moves. With the list's step at 5 and three
            // children, the next level is the steps 6 to 8, so end is 9.
            end = begin + 1 + (size_t)found->childCount;
            begin = begin + 1;
            // Goes on behind the index, which has no step of its own in the plan.
            at = indexEnd + 1;
            continue;
        }
        // A plain value, or a list of plain values, is set as a whole, so a name that goes on past
        // it is refused.
        if (found->stepType != FieldStepType::Nested)
            return "\"" + fieldName.substr(0, dot) + "\" has no fields of its own";
        // Into the nested value: a struct in place, a class's object (made when the field is null).
        uint8_t* address = FieldAddress(data, found->descriptor.offset);
        ScriptDataRef nested;
        nested.klass = found->descriptor.klass;
        // A struct is part of its owner's memory, while a class field holds a reference that may
        // still be null.
        if (found->descriptor.typeCode == Scripting::kTypeValueType)
        {
            nested.isObject = false;
            nested.address = address;
        }
        else
        {
            rt::Object*& slot = *reinterpret_cast<rt::Object**>(address);
            // Made once and then reused, so a later call for another field of the same object
            // keeps what earlier ones set.
            if (slot == nullptr)
            {
                rt::Object* made = rt::ObjectNew(C(found->descriptor.klass));
                rt::ObjectRunConstructor(made, nullptr);
                slot = made;
            }
            nested.isObject = true;
            nested.address = slot;
        }
        data = nested;
        end = begin + 1 + (size_t)found->childCount;
        begin = begin + 1;
        at = dot + 1;
    }
}
} // namespace

// Sets one stored field of the component from text and answers the problem, or an empty string.
// The component must already have its managed instance. The plan is built and destroyed within
// each call, so nothing is kept between calls.
std::string SetSampleFieldValue(MonoBehaviour& component, const std::string& fieldName,
                                const std::string& value, const SampleReferenceLookup& lookup)
{
    rt::Object* instance = O(component.GetInstance());
    if (instance == nullptr)
        return "the script component has no instance";
    rt::Class* klass = rt::ObjectGetClass(instance);
    // The fields the component's writer stores, in its own plan.
    FieldTransferPlan* plan = BuildFieldTransferPlan(C(klass), kPlanKeyStreamedWrite);
    if (plan == nullptr)
        return "the class has no stored fields";
    ScriptDataRef data;
    data.isObject = true;
    data.address = instance;
    data.klass = C(klass);
    std::string problem;
    // Caught here so that the plan is still destroyed below and the caller gets a text like for
    // other problems.
    try
    {
        problem = SetInPlan(*plan, data, fieldName, value, lookup);
    }
    catch (...)
    {
        // A constructor of a nested class that throws: the field cannot be made.
        problem = "\"" + fieldName + "\": the constructor of a nested class threw";
    }
    // Reached after success, a reported problem and an exception alike. The steps found during the
    // walk point into the plan, so it has to outlive SetInPlan.
    DestroyFieldTransferPlan(plan);
    return problem;
}
