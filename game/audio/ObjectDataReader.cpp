/*
 * Applies a tab-indented text description to an existing game object: its components' members, its
 * children and theirs in turn. ObjectDataReader holds the text and the reference list, and its
 * Apply can start one reading in its life. A context walks the text forward once; the indentation
 * of the next line (GetDepth) decides which loop owns it, and each reader takes its own depth and
 * leaves shallower lines to its caller. ReadGameObject finds or adds components, ReadMembers sorts
 * their lines by kind, and SetMember brings a boxed value into a field or property through the
 * runtime's reflection. Input that does not fit is skipped, much of it with a warning, and the
 * reading goes on.
 */
#include "game/audio/ObjectDataReader.h"

#include <array>
#include <charconv>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/core/ParticleSystem.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Bounds.h"
#include "engine/scripting/api/math/Color.h"
#include "engine/scripting/api/math/Quaternion.h"
#include "engine/scripting/api/math/Vector3.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "game/core/GameConstants.h"
#include "game/ui/screens/ScreenUtilities.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace objectdata
{
namespace
{
// The value kinds by their keywords (views: a comparison with a line's word looks at the lengths first).
constexpr std::array<std::string_view, 2> kIntegerKinds = {"int", "Int32"};
constexpr std::string_view kFloatKind = "float";
constexpr std::string_view kStringKind = "string";
constexpr std::string_view kBoolKind = "bool";
constexpr std::string_view kBoundsKind = "bounds";
constexpr std::string_view kReferenceKind = "ref";
constexpr std::string_view kListKind = "list";
constexpr std::string_view kArrayKind = "array";
constexpr std::string_view kColorKind = "color";
constexpr std::string_view kVectorKind = "vector";
// The comparison is case-sensitive, and that decides the path: "color" and "vector" are simple
// values read by component name, while "Color" and "Vector3" are structs whose deeper lines are
// read as members by ReadStruct.
constexpr std::array<std::string_view, 7> kStructKinds = {"struct",     "Vector2", "Vector3", "Vector4",
                                                     "Quaternion", "Color",   "Rect"};
// The vector and colour component names, and the object array's property.
constexpr std::array<std::string_view, 3> kVectorNames = {"x", "y", "z"};
constexpr std::array<std::string_view, 4> kColorNames = {"r", "g", "b", "a"};
constexpr std::string_view kArrayProperty = "Items";
// The particle system's modules whose members are read (the shape module's lines change nothing).
constexpr std::string_view kInitialModule = "InitialModule";
constexpr std::string_view kEmissionModule = "EmissionModule";
constexpr std::string_view kStartLifetime = "startLifetime";
constexpr std::string_view kStartSpeed = "startSpeed";
constexpr std::string_view kEmissionRate = "rate";

// One row: on an object whose class is named exactly typeName, the name from in a line is taken as
// to.
struct NameRedirect
{
    const char* typeName;
    const char* from;
    const char* to;
};
// Bounds take their centre under its property name; a camera's stored size name is its property's.
constexpr NameRedirect kFieldRedirects[] = {{"Bounds", "center", "m_Center"}};
constexpr NameRedirect kNameReplacements[] = {{"Camera", "size", "orthographicSize"}};
// Consulted last in SetMember, after the stored field and the setter of the name have both failed,
// so a real member of that name wins over this table.
constexpr NameRedirect kLateRedirects[] = {{"Bounds", "extents", "m_Extents"},
                                           {"Bounds", "centre", "m_Center"}};

bool IsOneOf(const std::string& word, const auto& list)
{
    for (std::string_view entry : list)
        if (word == entry)
            return true;
    return false;
}

const char* Redirect(rt::Class* klass, const std::string& name, const auto& table)
{
    // The class name is compared as a whole, so a class derived from Camera does not match a
    // "Camera" row.
    for (const NameRedirect& entry : table)
        if (name == entry.from && std::strcmp(rt::ClassGetName(klass), entry.typeName) == 0)
            return entry.to;
    return nullptr;
}

template <class T> rt::Object* BoxOf(const T& value)
{
    return rt::Box(rt::ClassOf<T>(), &value);
}

bool IsEngineObjectClass(rt::Class* klass)
{
    return klass != nullptr && rt::ClassIsSubclassOf(klass, rt::ClassOf<TE::Object>(), false);
}

// Stores the value into the field: a value of the field's class (an integer into a float field too),
// an object the field's class takes, or null into a reference field.
bool StoreIntoField(rt::Object* object, rt::Field* field, rt::Object* value)
{
    rt::Class* fieldClass = rt::ClassFromType(rt::FieldGetType(field));
    if (fieldClass == nullptr)
        return false;
    // A reference field leaves the type check to the checked store. For value fields the checks
    // below are needed, since FieldSetValue gets nothing but a raw pointer to the bytes.
    if (!rt::ClassIsValueType(fieldClass))
        return rt::FieldSetObjectChecked(object, true, field, value);
    if (value == nullptr)
        return false;
    rt::Class* valueClass = rt::ObjectGetClass(value);
    if (valueClass == fieldClass)
    {
        rt::FieldSetValue(object, field, rt::Unbox(value));
        return true;
    }
    // The one conversion made: an integer 3 goes into a float field as 3.0. A float is not
    // narrowed into an integer field; that store returns false.
    if (fieldClass == rt::ClassOf<float>() && valueClass == rt::ClassOf<int32_t>())
    {
        const float widened = static_cast<float>(*static_cast<int32_t*>(rt::Unbox(value)));
        rt::FieldSetValue(object, field, &widened);
        return true;
    }
    return false;
}

// The setter `set_NAME` of one argument, called with the value converted to its parameter.
bool CallSetter(rt::Object* object, const std::string& name, rt::Object* value)
{
    rt::Method* setter =
        rt::ClassGetMethodFromName(rt::ObjectGetClass(object), ("set_" + name).c_str(), 1, 0);
    if (setter == nullptr || !rt::MethodIsInstance(setter))
        return false;
    rt::Object* exception = nullptr;
    void* arguments[1] = {value};
    rt::RuntimeInvokeWithArguments(setter, object, arguments, 1, &exception, true);
    // A setter that throws counts as not called, so SetMember goes on to its later ways of storing
    // the value.
    return exception == nullptr;
}

// A stored field of the name: instance, not run-time state.
rt::Field* StoredField(rt::Object* object, const char* name)
{
    rt::Field* field = rt::ClassGetFieldFromName(rt::ObjectGetClass(object), name);
    // Static fields and those marked NotSerialized are treated as absent. SetMember then goes on
    // to a property of the name.
    if (field == nullptr || rt::FieldIsStatic(field) ||
        (rt::FieldGetFlags(field) & rt::FieldAttr::NotSerialized) != 0)
        return nullptr;
    return field;
}

// Up to `names.size()` lines at the depth, each setting the component its name selects.
template <size_t N>
void ReadComponents(float* out, const std::array<std::string_view, N>& names, int32_t depth,
                    ObjectDataReaderContext& context)
{
    // The bound is on lines, not on components found: a line that does not read or has a foreign
    // name uses up one of the N turns. Components no line names keep the value the caller put into
    // out, and of two lines with the same name the later one wins.
    for (size_t read = 0; read < N && context.GetDepth() == depth; ++read)
    {
        std::optional<ObjectDataToken> token = context.ReadToken();
        context.SkipDeeper(depth);
        if (!token)
            continue;
        for (size_t i = 0; i < N; ++i)
            if (token->m_name == names[i])
            {
                if (std::optional<float> v = token->GetFloat())
                    out[i] = *v;
                else
                    context.Warn("the component " + token->m_name + " is no number");
            }
    }
}

TE::Vector3 ReadVector3(int32_t depth, ObjectDataReaderContext& context)
{
    float v[3] = {0.0f, 0.0f, 0.0f};
    ReadComponents(v, kVectorNames, depth, context);
    return TE::Vector3{v[0], v[1], v[2]};
}

TE::Color ReadColor(int32_t depth, ObjectDataReaderContext& context)
{
    float c[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    ReadComponents(c, kColorNames, depth, context);
    return TE::Color{c[0], c[1], c[2], c[3]};
}

TE::Quaternion ReadRotation(int32_t depth, ObjectDataReaderContext& context)
{
    constexpr std::array<std::string_view, 4> names = {"x", "y", "z", "w"};
    // Starts as the identity rotation, so a rotation without any readable component line is no
    // rotation, where an all-zero quaternion would be no valid one.
    float q[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    ReadComponents(q, names, depth, context);
    return TE::Quaternion{q[0], q[1], q[2], q[3]};
}

TE::Bounds ReadBounds(int32_t depth, ObjectDataReaderContext& context)
{
    // The two parts are told apart by order alone: the text of the header lines is not looked at.
    // Each header stands at depth and its three components one deeper. A part that is not there
    // stays zero.
    TE::Vector3 center{0.0f, 0.0f, 0.0f}, extents{0.0f, 0.0f, 0.0f};
    if (context.GetDepth() == depth)
    {
        context.ReadLine(); // the centre's header
        center = ReadVector3(depth + 1, context);
    }
    if (context.GetDepth() == depth)
    {
        context.ReadLine(); // the extents' header
        extents = ReadVector3(depth + 1, context);
    }
    return TE::Bounds{center, extents};
}

// The simple kinds' values, boxed; `known` tells whether the kind is one of them, `ok` whether its value
// read (a reference to nothing alive reads as null).
rt::Object* SimpleValue(const ObjectDataToken& token, int32_t depth, ObjectDataReaderContext& context,
                        bool& known, bool& ok)
{
    // Here depth is that of the token's own line, so the kinds with components read them at depth
    // + 1. When known comes back false no further line has been read, and the caller can still try
    // its other kinds.
    known = true;
    ok = true;
    if (IsOneOf(token.m_kind, kIntegerKinds))
    {
        if (std::optional<int32_t> v = token.GetInt())
            return BoxOf(*v);
        context.Warn("the value of " + token.m_name + " is no integer");
        ok = false;
        return nullptr;
    }
    if (token.m_kind == kFloatKind)
    {
        if (std::optional<float> v = token.GetFloat())
            return BoxOf(*v);
        context.Warn("the value of " + token.m_name + " is no number");
        ok = false;
        return nullptr;
    }
    if (token.m_kind == kStringKind)
        return rt::StringNew(token.GetString().c_str());
    if (token.m_kind == kBoolKind)
        return BoxOf(token.GetBool());
    if (token.m_kind == kBoundsKind)
        return BoxOf(ReadBounds(depth + 1, context));
    if (token.m_kind == kColorKind)
        return BoxOf(ReadColor(depth + 1, context));
    if (token.m_kind == kVectorKind)
        return BoxOf(ReadVector3(depth + 1, context));
    if (token.m_kind == kReferenceKind)
    {
        std::optional<int32_t> index = token.GetInt();
        if (!index)
        {
            context.Warn("the reference of " + token.m_name + " is no index");
            ok = false;
        }
        // Only a value that is no number makes ok false. An index outside the list, or one of a
        // destroyed object, gives null with ok true, and that null is then stored, clearing the
        // member.
        TE::Object* referenced = index ? context.GetReference(*index) : nullptr;
        return referenced != nullptr && TE::Object::op_Implicit(referenced) ? referenced : nullptr;
    }
    known = false;
    ok = false;
    return nullptr;
}

rt::Object* InvokeOn(rt::Object* target, const char* method, int count, void** arguments,
                     ObjectDataReaderContext& context)
{
    rt::Method* m = rt::ClassGetMethodFromName(rt::ObjectGetClass(target), method, count, 0);
    // A missing method gives null without a warning; only a thrown exception is reported.
    // Arguments are passed as objects, so callers box their integers first.
    if (m == nullptr)
        return nullptr;
    rt::Object* exception = nullptr;
    rt::Object* result = rt::RuntimeInvokeWithArguments(m, target, arguments, count, &exception, true);
    if (exception != nullptr)
        context.Warn(std::string("the list refused ") + method);
    return result;
}

int32_t CountOf(rt::Object* list, ObjectDataReaderContext& context)
{
    rt::Object* count = InvokeOn(list, "get_Count", 0, nullptr, context);
    // A list without get_Count, or one whose call fails, counts as empty.
    return count != nullptr ? *static_cast<int32_t*>(rt::Unbox(count)) : 0;
}

// The member field's object, made with its class's constructor when the field holds none.
rt::Object* MemberObject(rt::Object* owner, rt::Field* field)
{
    rt::Object* value = nullptr;
    rt::FieldGetValue(owner, field, &value);
    if (value != nullptr)
        return value;
    rt::Class* klass = rt::ClassFromType(rt::FieldGetType(field));
    // Engine objects are not made here: a member of such a class that is null stays null, and the
    // caller drops its lines.
    if (klass == nullptr || rt::ClassIsValueType(klass) || IsEngineObjectClass(klass))
        return nullptr;
    value = rt::ObjectNew(klass);
    rt::Object* exception = nullptr;
    rt::ObjectRunConstructor(value, &exception);
    // The new object counts only once the owner's field holds it. Otherwise the caller would fill
    // an object that nothing refers to.
    if (exception != nullptr || !rt::FieldSetObjectChecked(owner, true, field, value))
        return nullptr;
    return value;
}

void ReadList(rt::Object* object, const std::string& name, int32_t depth, ObjectDataReaderContext& context)
{
    rt::Field* field = StoredField(object, name.c_str());
    rt::Class* listClass = field != nullptr ? rt::ClassFromType(rt::FieldGetType(field)) : nullptr;
    // A field that is missing or is no generic list ends the method before a line is read. The
    // caller's SkipDeeper then passes over the whole block.
    if (listClass == nullptr || !rt::IsGenericList(listClass))
        return;
    rt::Object* list = MemberObject(object, field);
    rt::Field* items = list != nullptr ? rt::GetGenericListItemsField(listClass) : nullptr;
    if (items == nullptr)
        return;
    // The element class comes from the list's inner items field; it decides below between
    // references, plain values and default filling.
    rt::Class* elementClass = rt::ClassFromTypeOrElement(rt::FieldGetType(items));
    // The count: a missing count line empties the list.
    int32_t wanted = 0;
    if (context.GetDepth() == depth)
    {
        // The first line at this depth is taken as the count whatever its kind. If it has no
        // integer value, the list is emptied and that line is used up.
        std::optional<ObjectDataToken> token = context.ReadToken();
        std::optional<int32_t> count = token ? token->GetInt() : std::nullopt;
        if (!count || *count < 0)
            context.Warn("the list " + name + " has no count");
        wanted = count && *count > 0 ? *count : 0;
        context.SkipDeeper(depth);
    }
    // Shortens from the end, so no remaining element moves: with 5 elements and a count of 3 it
    // removes index 4, then 3. The loop counts down by itself and so ends even when RemoveAt
    // fails. A count above the present size adds nothing here; the element lines do that.
    for (int32_t count = CountOf(list, context); count > wanted; --count)
    {
        int32_t last = count - 1;
        void* arguments[1] = {BoxOf(last)};
        InvokeOn(list, "RemoveAt", 1, arguments, context);
    }
    const bool valueElements = elementClass != nullptr && rt::ClassIsValueType(elementClass);
    const bool objectElements = IsEngineObjectClass(elementClass);
    while (context.GetDepth() == depth)
    {
        std::optional<ObjectDataToken> token = context.ReadToken();
        if (!token || token->m_kind != kElementKeyword)
        {
            context.SkipDeeper(depth);
            continue;
        }
        // The index stands in the name's place of an element line, but GetInt parses the value, so
        // the name is copied there.
        ObjectDataToken indexToken{token->m_kind, token->m_name, token->m_name};
        std::optional<int32_t> parsed = indexToken.GetInt();
        if (!parsed || *parsed < 0)
        {
            context.Warn("the element index " + token->m_name + " of " + name + " is no index");
            context.SkipDeeper(depth);
            continue;
        }
        int32_t index = *parsed;
        int32_t count = CountOf(list, context);
        // One default at most is added for an element line. With 2 elements and index 3, the
        // default becomes element 2 and the value goes in at 3. Lists of objects get no filling,
        // so there a gap leads to the warning below.
        if (valueElements && count < index)
        {
            void* arguments[1] = {DefaultValueOf(elementClass)};
            InvokeOn(list, "Add", 1, arguments, context);
            count = CountOf(list, context);
        }
        if (index > count)
        {
            context.Warn("the element " + std::to_string(index) + " of " + name + " lies past the end (" +
                         std::to_string(count) + ")");
            context.SkipDeeper(depth);
            continue;
        }
        rt::Object* value = nullptr;
        if (objectElements)
        {
            // An object element is a reference: the next line's value is its index in the reference list.
            std::optional<ObjectDataToken> reference = context.ReadToken();
            std::optional<int32_t> at = reference ? reference->GetInt() : std::nullopt;
            value = at ? context.GetReference(*at) : nullptr;
            if (value != nullptr && !TE::Object::op_Implicit(static_cast<TE::Object*>(value)))
                value = nullptr;
        }
        else
        {
            value = ReadValue(depth + 1, context);
        }
        // Drops what is left of this element's lines, so that the loop's depth test meets the next
        // element or the end of the list.
        context.SkipDeeper(depth);
        void* arguments[2] = {BoxOf(index), value};
        // The index is at most count here. A smaller one replaces the element, while one equal to
        // count inserts at the end: index 2 in a list of 2 makes a third element.
        if (index < count)
            InvokeOn(list, "set_Item", 2, arguments, context);
        else
            InvokeOn(list, "Insert", 2, arguments, context);
    }
}

void ReadObjectArray(rt::Object* object, const std::string& name, int32_t depth,
                     ObjectDataReaderContext& context)
{
    rt::Field* field = StoredField(object, name.c_str());
    rt::Object* holder = field != nullptr ? MemberObject(object, field) : nullptr;
    if (holder == nullptr)
        return;
    // The member is a holder object whose array is reached through its Items property, so the
    // element class is taken from the getter's return type. Arrays of value types are left
    // unchanged, because the elements below are filled in place as objects.
    rt::Method* getter = rt::ClassGetMethodFromName(rt::ObjectGetClass(holder),
                                                    (std::string("get_") + std::string(kArrayProperty)).c_str(), 0, 0);
    if (getter == nullptr)
        return;
    rt::Class* arrayClass = rt::ClassFromType(rt::MethodGetReturnType(getter));
    rt::Class* elementClass = arrayClass != nullptr ? rt::ClassGetElementType(arrayClass) : nullptr;
    if (elementClass == nullptr || rt::ClassIsValueType(elementClass))
        return;
    rt::Object* exception = nullptr;
    rt::Object* current = rt::RuntimeInvokeWithArguments(getter, holder, nullptr, 0, &exception, true);
    auto* existing =
        exception == nullptr ? static_cast<rt::Array<rt::Object*>*>(static_cast<void*>(current)) : nullptr;
    // The present length stands unless a usable count is read, so a bad count keeps the array's
    // size instead of emptying it as in ReadList.
    int32_t wanted = existing != nullptr ? existing->Length() : 0;
    if (context.GetDepth() == depth)
    {
        std::optional<ObjectDataToken> token = context.ReadToken();
        std::optional<int32_t> count = token ? token->GetInt() : std::nullopt;
        // The upper limit keeps a number from the text from asking for a huge array: 65536 is
        // still accepted, 65537 is not.
        if (!count || *count < 0 || *count > 65536)
            context.Warn("the array " + name + " has no usable count");
        else
            wanted = *count;
        context.SkipDeeper(depth);
    }
    auto* array =
        static_cast<rt::Array<rt::Object*>*>(static_cast<void*>(rt::ArrayNew(elementClass, wanted)));
    for (int32_t i = 0; i < wanted; ++i)
    {
        // Elements already there are carried over as the same objects, so members no line names
        // keep their values. With 2 present and 3 wanted, elements 0 and 1 are kept and element 2
        // is constructed; with 1 wanted, the second is left out.
        rt::Object* element = existing != nullptr && i < existing->Length() ? (*existing)[i] : nullptr;
        if (element == nullptr)
        {
            element = rt::ObjectNew(elementClass);
            rt::Object* failed = nullptr;
            rt::ObjectRunConstructor(element, &failed);
        }
        (*array)[i] = element;
    }
    while (context.GetDepth() == depth)
    {
        std::optional<ObjectDataToken> token = context.ReadToken();
        ObjectDataToken indexToken{"", "", token ? std::optional<std::string>(token->m_name) : std::nullopt};
        std::optional<int32_t> index = indexToken.GetInt();
        // An element is an object, so ReadMembers changes it in place and nothing has to be
        // written back into the array. The range test is against the new length, not the old.
        if (token && token->m_kind == kElementKeyword && index && *index >= 0 && *index < wanted)
            ReadMembers((*array)[*index], depth + 1, context);
        else if (token && token->m_kind == kElementKeyword)
            context.Warn("the element " + token->m_name + " of " + name + " lies outside the array");
        context.SkipDeeper(depth);
    }
    // The array is handed over last, so the holder's setter sees it with its elements filled.
    void* arguments[1] = {array};
    InvokeOn(holder, (std::string("set_") + std::string(kArrayProperty)).c_str(), 1, arguments, context);
}

// A struct member: the field's value read member by member, stored back when it is a value.
void ReadStruct(rt::Object* object, const std::string& name, int32_t depth, ObjectDataReaderContext& context)
{
    rt::Field* field = StoredField(object, name.c_str());
    rt::Class* klass = field != nullptr ? rt::ClassFromType(rt::FieldGetType(field)) : nullptr;
    if (klass == nullptr)
        return;
    // An object held by reference is changed in place. When the field is null none is made, unlike
    // for lists and arrays, and the caller skips the lines.
    if (!rt::ClassIsValueType(klass))
    {
        rt::Object* value = nullptr;
        rt::FieldGetValue(object, field, &value);
        if (value != nullptr)
            ReadMembers(value, depth, context);
        return;
    }
    // A value has to be copied out, boxed so that reflection can reach its members, and copied
    // back. Without the final FieldSetValue the changes would stay in the box. Starting from the
    // current bytes keeps the members no line names. The size is at least 1 so that data() points
    // at real storage.
    std::vector<uint8_t> bytes(static_cast<size_t>(std::max(rt::ClassGetValueSize(klass), 1)));
    rt::FieldGetValue(object, field, bytes.data());
    rt::Object* boxed = rt::Box(klass, bytes.data());
    ReadMembers(boxed, depth, context);
    rt::FieldSetValue(object, field, rt::Unbox(boxed));
}

// The engine members a line of no value kind may name.
void ReadEngineMember(rt::Object* object, const ObjectDataToken& token, int32_t depth,
                      ObjectDataReaderContext& context)
{
    // Here depth is already that of the component lines. For a name not handled below no line is
    // read, and ReadMembers skips the deeper ones.
    const std::string& name = token.m_name;
    if (auto* camera = rt::As<TE::Camera>(object); camera != nullptr && name == "backgroundColor")
        camera->set_backgroundColor(ReadColor(depth, context));
    else if (auto* box = rt::As<TE::BoxCollider>(object);
             box != nullptr && (name == "center" || name == "size"))
    {
        const TE::Vector3 v = ReadVector3(depth, context);
        name == "center" ? box->set_center(v) : box->set_size(v);
    }
    else if (auto* transform = rt::As<TE::Transform>(object); transform != nullptr)
    {
        // These calls replace the whole vector, and components without a line are 0, not the
        // transform's present ones: a localScale with just x 2 becomes (2, 0, 0).
        if (name == "localPosition")
            transform->set_localPosition(ReadVector3(depth, context));
        else if (name == "localScale")
            transform->set_localScale(ReadVector3(depth, context));
        else if (name == "localRotation")
            transform->set_localRotation(ReadRotation(depth, context));
    }
}
} // namespace

// --- the token and the context ---------------------------------------------------------------------------

namespace
{
// The whole value as a number of T ('+' allowed before it; floats in the invariant form); none otherwise.
template <class T, class... Format>
std::optional<T> ParseWhole(const std::optional<std::string>& value, Format... format)
{
    if (!value || value->empty())
        return std::nullopt;
    const char* first = value->data();
    const char* last = first + value->size();
    // std::from_chars takes no leading plus sign, so it is stepped over; a lone "+" then leaves
    // nothing to parse and gives no value.
    if (*first == '+')
        ++first;
    T v{};
    auto [end, error] = std::from_chars(first, last, v, format...);
    // The number must fill the whole text and fit the type. As an integer "+7" gives 7, while
    // "12px" and "1.5" stop early and 3000000000 is out of range, so all three give none.
    if (error != std::errc() || end != last)
        return std::nullopt;
    return v;
}
} // namespace

std::optional<int32_t> ObjectDataToken::GetInt() const
{
    return ParseWhole<int32_t>(m_value);
}

std::optional<float> ObjectDataToken::GetFloat() const
{
    return ParseWhole<float>(m_value, std::chars_format::general);
}

std::string ObjectDataToken::GetString() const
{
    // The first and last characters are taken off as the quotes, without a look at what they are.
    // A value of 5 characters gives the 3 in the middle; a missing one or one shorter than 2 gives
    // an empty text.
    if (!m_value || m_value->size() < 2)
        return std::string();
    return m_value->substr(1, m_value->size() - 2);
}

bool ObjectDataToken::GetBool() const
{
    // Any other word, and a missing value, reads as false without a warning.
    return m_value && *m_value == kTrueWord;
}

ObjectDataReaderContext::ObjectDataReaderContext(std::string text, rt::List<TE::Object*>* references)
    : m_text(std::move(text)), m_references(references)
{
}

int32_t ObjectDataReaderContext::GetDepth()
{
    // The tabs are consumed on the first call for a line and the count is kept until the line is
    // read, so asking again is free and gives the same answer. For two tabs before a word the
    // depth is 2 and the position is on the word.
    if (!m_depthKnown)
    {
        // No line has depth -1, so at the end of the text both kinds of loop, "equal to depth" and
        // "deeper than depth", stop.
        if (m_position >= m_text.size())
            return -1;
        int32_t tabs = 0;
        while (m_position < m_text.size() && m_text[m_position] == '\t')
        {
            ++tabs;
            ++m_position;
        }
        // An empty line has depth 0, so it ends the loops of all deeper blocks.
        m_depth = tabs;
        m_depthKnown = true;
    }
    return m_depth;
}

std::string_view ObjectDataReaderContext::ReadLineView()
{
    // Steps over the tabs if nobody has asked for the depth yet; the returned line starts after
    // them.
    GetDepth();
    m_depthKnown = false;
    // After a last line without a line break the position is one past the size, so this test keeps
    // the find and the view inside the text. Such a call gives an empty line and is not counted.
    if (m_position > m_text.size())
        return std::string_view();
    size_t end = m_text.find('\n', m_position);
    if (end == std::string::npos)
        end = m_text.size();
    // The view points into m_text, so it costs no copy and holds as long as the context and its
    // text do. The carriage return of a Windows line end is cut off below.
    std::string_view line(m_text.data() + m_position, end - m_position);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    m_position = end + 1;
    ++m_lineNumber;
    return line;
}

std::string ObjectDataReaderContext::ReadLine()
{
    return std::string(ReadLineView());
}

// The words are separated by single spaces: two words are kind and name; four or more are kind, the
// name (the words between, joined back with their spaces), the separator word and the value. Found in
// place, without splitting the line into words.
std::optional<ObjectDataToken> ObjectDataReaderContext::ReadToken()
{
    const std::string_view line = ReadLineView();
    const size_t first = line.find(' ');
    if (first == std::string_view::npos)
        return std::nullopt;
    const size_t second = line.find(' ', first + 1);
    if (second == std::string_view::npos)
        return ObjectDataToken{std::string(line.substr(0, first)), std::string(line.substr(first + 1)), std::nullopt};
    const size_t last = line.rfind(' ');
    // Searching from the end lets the name contain spaces. In "int Max Count S 5", with S for the
    // separator word, first is 3, last is 15 and separator is 13, so the name is the 9 characters
    // "Max Count" and the value is "5". With three words separator equals first, and the line is
    // refused.
    const size_t separator = line.rfind(' ', last - 1);
    if (separator == first || line.substr(separator + 1, last - separator - 1) != kSeparatorWord)
        return std::nullopt;
    return ObjectDataToken{std::string(line.substr(0, first)),
                           std::string(line.substr(first + 1, separator - first - 1)),
                           std::string(line.substr(last + 1))};
}

std::optional<ObjectDataToken> ObjectDataReaderContext::ReadPair()
{
    const std::string line = ReadLine();
    // Splits at the first space only, so a name of several words stays whole: an object named
    // "Left Arm" is found here, while ReadToken would refuse its three-word line.
    const size_t space = line.find(' ');
    if (space == std::string::npos)
        return std::nullopt;
    return ObjectDataToken{line.substr(0, space), line.substr(space + 1), std::nullopt};
}

TE::Object* ObjectDataReaderContext::GetReference(int32_t index)
{
    // The index comes from the text, so it is checked here for all callers. An index out of range
    // gives null without a warning.
    if (m_references == nullptr || index < 0 || index >= m_references->get_Count())
        return nullptr;
    return m_references->get_Item(index);
}

void ObjectDataReaderContext::SkipDeeper(int32_t depth)
{
    // Callers run this after each line they handled, whether or not they understood it. It makes
    // an unknown block harmless to the lines after it and ends at the end of the text, where the
    // depth is -1.
    while (GetDepth() > depth)
        ReadLine();
}

void ObjectDataReaderContext::Warn(const std::string& what)
{
    ++m_warnings;
    // The number is that of the line read last, so a caller has to warn before it reads on for the
    // message to name the right line.
    const std::string message =
        "Object data line " + std::to_string(m_lineNumber) + ": " + what + "; the line is skipped";
    TE::Debug::LogWarning(rt::StringNew(message.c_str()));
}

// --- the reading ---------------------------------------------------------------------------------------

bool Apply(TE::GameObject* target, ObjectDataReaderContext& context)
{
    // An empty text has depth -1 and is refused here too.
    if (TE::Object::RtIsNull(target) || context.GetDepth() != 0)
        return false;
    std::optional<ObjectDataToken> first = context.ReadPair();
    // The text must be for this very object: its first line has to carry the target's name.
    // Nothing has been changed when this returns false. True means that the reading ran, not that
    // each line found its member.
    if (!first || first->m_kind != kObjectKeyword || first->m_name != rt::StringToUtf8(target->get_name()))
        return false;
    ReadGameObject(target, 1, context);
    return true;
}

void ReadGameObject(TE::GameObject* object, int32_t depth, ObjectDataReaderContext& context)
{
    while (context.GetDepth() == depth)
    {
        std::optional<ObjectDataToken> pair = context.ReadPair();
        if (pair && pair->m_kind == kComponentKeyword)
        {
            std::string typeName = pair->m_name;
            // The part of the type name up to the first separator is dropped, since both lookups
            // below go by the remaining name.
            if (const size_t dot = typeName.find(kQualifierSeparator); dot != std::string::npos)
                typeName = typeName.substr(dot + 1);
            rt::String* type = rt::StringNew(typeName.c_str());
            // A component the object already has is reused, so applying a text to an object that
            // has it does not add a second one. The registry is asked only when there is none, and
            // if that gives none either, the block is skipped.
            TE::Component* component = object->GetComponentByName(type);
            if (TE::Object::RtIsNull(component))
                component = ComponentTypeRegistry::AddComponentByName(object, type);
            // Particle systems have a layout of modules and values on separate lines that
            // ReadMembers does not know.
            if (auto* system = rt::As<TE::ParticleSystem>(component); system != nullptr)
                ReadParticleSystem(system, depth + 1, context);
            else if (!TE::Object::RtIsNull(component))
                ReadMembers(component, depth + 1, context);
        }
        else if (pair && pair->m_kind == kObjectKeyword)
        {
            // Children are looked up by name and never created; the block of a child that is not
            // there is skipped below.
            TE::Transform* child = object->get_transform()->FindChild(rt::StringNew(pair->m_name.c_str()));
            if (!TE::Object::RtIsNull(child))
                ReadGameObject(child->get_gameObject(), depth + 1, context);
        }
        context.SkipDeeper(depth);
    }
}

namespace
{
// An int, float or vector line whose name is a stored field of that kind (and no redirect): the value
// goes into the field without a boxed value, as SetMember would store it (an int widens into a float
// field). A number that does not read is warned about and skipped, as for any value. False when the
// line takes the general path.
bool StoreNumberDirectly(rt::Object* object, const ObjectDataToken& token, int32_t depth,
                         ObjectDataReaderContext& context)
{
    const bool isInt = IsOneOf(token.m_kind, kIntegerKinds);
    const bool isVector = token.m_kind == kVectorKind;
    if ((!isInt && !isVector && token.m_kind != kFloatKind) || object == nullptr)
        return false;
    rt::Class* klass = rt::ObjectGetClass(object);
    // A redirected name must go through SetMember, which knows the table; stored here it would go
    // to the wrong field.
    if (Redirect(klass, token.m_name, kFieldRedirects) != nullptr)
        return false;
    rt::Field* field = StoredField(object, token.m_name.c_str());
    if (field == nullptr)
        return false;
    rt::Class* fieldClass = rt::ClassFromType(rt::FieldGetType(field));
    if (isVector)
    {
        // Returning false is allowed only before the component lines are read. After ReadVector3
        // the general path would find them gone.
        if (fieldClass != rt::ClassOf<TE::Vector3>())
            return false;
        const TE::Vector3 v = ReadVector3(depth + 1, context);
        rt::FieldSetValue(object, field, &v);
        return true;
    }
    const bool intField = fieldClass == rt::ClassOf<int32_t>(), floatField = fieldClass == rt::ClassOf<float>();
    // An integer line fits an int or a float field, a float line just a float field. Other pairs
    // go the general way, where StoreIntoField decides.
    if (!(isInt ? intField || floatField : floatField))
        return false;
    if (isInt)
    {
        std::optional<int32_t> v = token.GetInt();
        if (!v)
        {
            context.Warn("the value of " + token.m_name + " is no integer");
            // True although nothing was stored: the line is dealt with, and the general path would
            // warn about it a second time.
            return true;
        }
        if (intField)
            rt::FieldSetValue(object, field, &*v);
        else
        {
            const float widened = static_cast<float>(*v);
            rt::FieldSetValue(object, field, &widened);
        }
        return true;
    }
    std::optional<float> v = token.GetFloat();
    if (!v)
    {
        context.Warn("the value of " + token.m_name + " is no number");
        return true;
    }
    rt::FieldSetValue(object, field, &*v);
    return true;
}
} // namespace

void ReadMembers(rt::Object* object, int32_t depth, ObjectDataReaderContext& context)
{
    while (context.GetDepth() == depth)
    {
        std::optional<ObjectDataToken> token = context.ReadToken();
        if (!token)
        {
            context.SkipDeeper(depth);
            continue;
        }
        // Tried first because it avoids boxing for the plain number and vector fields. False means
        // nothing beyond the line itself was read, so the same token can go on to SimpleValue.
        if (StoreNumberDirectly(object, *token, depth, context))
        {
            context.SkipDeeper(depth);
            continue;
        }
        bool known = false, ok = false;
        rt::Object* value = SimpleValue(*token, depth, context, known, ok);
        if (known)
        {
            // This line is read whatever its depth. Left in place, a shallower one, such as an
            // empty line with depth 0, would end this loop and those around it.
            if (token->m_kind == kStringKind)
                context.ReadLine(); // the line after a text belongs to it
            else if (token->m_kind == kReferenceKind)
                for (int i = 0; i < 2 && context.GetDepth() == depth + 1; ++i)
                    context.ReadLine();
            // A value that did not read leaves the member as it was. A null from a reference does
            // get here and is stored.
            if (ok)
                SetMember(object, token->m_name, value);
        }
        else if (token->m_kind == kListKind)
            ReadList(object, token->m_name, depth + 1, context);
        else if (token->m_kind == kArrayKind)
            ReadObjectArray(object, token->m_name, depth + 1, context);
        else if (IsOneOf(token->m_kind, kStructKinds))
            ReadStruct(object, token->m_name, depth + 1, context);
        else
            ReadEngineMember(object, *token, depth + 1, context);
        context.SkipDeeper(depth);
    }
}

void ReadParticleSystem(TE::ParticleSystem* system, int32_t depth, ObjectDataReaderContext& context)
{
    while (context.GetDepth() == depth)
    {
        std::optional<ObjectDataToken> module = context.ReadPair();
        // A module line that does not read gets an empty name, which matches no module, so its
        // lines are passed over.
        const std::string moduleName = module ? module->m_name : std::string();
        while (context.GetDepth() == depth + 1)
        {
            std::optional<ObjectDataToken> member = context.ReadToken();
            // The member's value is the float of the line after it.
            std::optional<float> value;
            // The number must stand deeper than its member. Without this test a member lacking one
            // would swallow the next member's line.
            if (member && context.GetDepth() > depth + 1)
            {
                std::optional<ObjectDataToken> number = context.ReadToken();
                value = number ? number->GetFloat() : std::nullopt;
                if (!value)
                    context.Warn("the value of " + member->m_name + " is no number");
            }
            if (member && value && moduleName == kInitialModule && member->m_name == kStartLifetime)
                system->set_startLifetime(*value);
            else if (member && value && moduleName == kInitialModule && member->m_name == kStartSpeed)
                system->set_startSpeed(*value);
            else if (member && value && moduleName == kEmissionModule && member->m_name == kEmissionRate)
            {
                // The rate is no plain number but a curve, so one is built from the single value
                // and set through the emission module.
                TE::ParticleSystemMinMaxCurve curve{};
                curve.Ctor(*value);
                system->get_emission().set_rate(curve);
            }
            context.SkipDeeper(depth + 1);
        }
        context.SkipDeeper(depth);
    }
}

bool SetMember(rt::Object* object, const std::string& name, rt::Object* value)
{
    if (object == nullptr)
        return false;
    rt::Class* klass = rt::ObjectGetClass(object);
    // The order of the steps is the rule here. A stored field is preferred to a setter, and once
    // one is found its result is final: a value of the wrong class returns false and no setter is
    // tried. "center" on a Bounds goes to m_Center this way.
    if (const char* to = Redirect(klass, name, kFieldRedirects))
        if (rt::Field* field = StoredField(object, to))
            return StoreIntoField(object, field, value);
    if (rt::Field* field = StoredField(object, name.c_str()))
        return StoreIntoField(object, field, value);
    const char* replaced = Redirect(klass, name, kNameReplacements);
    const std::string property = replaced != nullptr ? replaced : name;
    // For a Camera the name "size" has become "orthographicSize" by now, so set_orthographicSize
    // is what is called.
    if (CallSetter(object, property, value))
        return true;
    // Reached when no setter was found by reflection or it threw; the engine's own call is then
    // used directly. The class test comes before the unboxing, which would otherwise read bytes of
    // another type as a bool.
    if (auto* behaviour = rt::As<TE::Behaviour>(object); behaviour != nullptr && name == "enabled" &&
                                                         value != nullptr &&
                                                         rt::ObjectGetClass(value) == rt::ClassOf<bool>())
    {
        behaviour->set_enabled(*static_cast<bool*>(rt::Unbox(value)));
        return true;
    }
    if (auto* camera = rt::As<TE::Camera>(object); camera != nullptr && name == "orthographicSize" &&
                                                   value != nullptr &&
                                                   rt::ObjectGetClass(value) == rt::ClassOf<float>())
    {
        camera->set_orthographicSize(*static_cast<float*>(rt::Unbox(value)));
        return true;
    }
    if (const char* to = Redirect(klass, name, kLateRedirects))
        if (rt::Field* field = StoredField(object, to))
            return StoreIntoField(object, field, value);
    // A name nothing takes is passed over.
    return false;
}

rt::Object* ReadValue(int32_t depth, ObjectDataReaderContext& context)
{
    // A missing value line must not cost the list its next element: a line at another depth is
    // left unread and the value is null.
    if (context.GetDepth() != depth)
        return nullptr;
    std::optional<ObjectDataToken> token = context.ReadToken();
    if (!token)
        return nullptr;
    bool known = false, ok = false;
    // Both flags are dropped, so the result is null alike for an unreadable number, a dead
    // reference and a kind that is not simple, such as a struct.
    return SimpleValue(*token, depth, context, known, ok);
}

rt::Object* DefaultValueOf(rt::Class* klass)
{
    if (klass == rt::ClassOf<int32_t>())
        return BoxOf(int32_t{0});
    if (klass == rt::ClassOf<float>())
        return BoxOf(0.0f);
    if (klass == rt::ClassOf<bool>())
        return BoxOf(false);
    // A string's default is the empty string, not null.
    if (klass == rt::ClassOf<rt::String>())
        return rt::StringEmpty();
    if (klass != nullptr && rt::ClassIsValueType(klass) &&
        (klass == rt::ClassOf<TE::Vector3>() || klass == rt::ClassOf<TE::Color>() ||
         klass == rt::ClassOf<TE::Bounds>() || klass == rt::ClassOf<TE::Quaternion>()))
    {
        // All bytes zero, so a quaternion from here is (0, 0, 0, 0), unlike the identity that
        // ReadRotation starts from. Value types not listed above give null.
        std::vector<uint8_t> zero(static_cast<size_t>(std::max(rt::ClassGetValueSize(klass), 1)), 0);
        return rt::Box(klass, zero.data());
    }
    return nullptr;
}
} // namespace objectdata

// --- the level file's entry ------------------------------------------------------------------------------

void ObjectDataReader::Ctor(rt::String* text, rt::List<TE::Object*>* references, int32_t mode)
{
    // A null text becomes an empty one, since Apply asks for its length without a test.
    m_text = text != nullptr ? text : rt::StringNew("");
    m_references = references;
    m_position = 0;
    m_mode = mode;
}

int32_t ObjectDataReader::Apply(TE::GameObject* target)
{
    // A position above 0 marks the reader as used, so a second call returns 0 and changes nothing.
    if (TE::Object::RtIsNull(target) || m_position > 0)
        return 0;
    // Set before the reading, so an attempt that fails, for instance on the name of the target,
    // uses the reader up as well. The minimum of 1 makes this hold for an empty text too: its
    // length 0 would look like a reader not yet used.
    m_position = std::max(m_text->Length(), 1);
    // The context has its own UTF-8 copy of the text and lasts for this call; its position is
    // separate from m_position, which only tells used from unused.
    objectdata::ObjectDataReaderContext context(rt::StringToUtf8(m_text), m_references);
    return objectdata::Apply(target, context) ? 1 : 0;
}

void ObjectDataReader::RegisterClass(rt::Image* image)
{
    using R = ObjectDataReader;
    constexpr uint32_t P = rt::FieldAttr::Private;
    rt::ClassBuilder<R>(image, game::kGameNamespace, "ObjectDataReader", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(R, m_text, P)
        .TORVO_RT_FIELD(R, m_references, P)
        .TORVO_RT_FIELD(R, m_position, P)
        .TORVO_RT_FIELD(R, m_mode, P)
        .constructor<&R::Ctor>()
        .TORVO_RT_METHOD(R, Apply)
        .TORVO_RT_METHOD(R, ApplyTo);
}
