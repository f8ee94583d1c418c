/*
 * Binds a named method on a component of a target object, keeps its argument values in
 * serializable form, and calls it through the runtime's reflection. The bind calls store the
 * names, Resolve finds the component and method, GetParameters matches the stored entries to the
 * method's parameters, and GetArguments boxes their values into the array that Invoke passes on.
 * That array is a snapshot, so a changed entry reaches the call only after another Resolve. Invoke
 * resolves by itself only while no resolved method is held.
 */
#include "game/level/MethodReference.h"

#include <string>
#include <vector>

#include "engine/scripting/api/core/Logging.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace game
{
void RaiseArgumentMismatch(int32_t index, rt::String* methodName)
{
    const std::string method = methodName == nullptr ? std::string() : rt::StringToUtf8(methodName);
    rt::RaiseArgumentException("index", "%s%d%s%s", kArgumentMismatchStart, index, kArgumentMismatchMethod,
                               method.c_str());
}

void RaiseUnsupportedArgumentType()
{
    rt::RaiseNotSupportedException("%s", kUnsupportedArgumentType);
}
} // namespace game

namespace
{

// Produces the text that ComponentClass later splits at its last dot, so the two formats must
// change together.
std::string RuntimeTypeName(rt::Class* klass)
{
    const std::string ns = rt::ClassGetNamespace(klass);
    return ns.empty() ? std::string(rt::ClassGetName(klass)) : ns + "." + rt::ClassGetName(klass);
}

// Null does not count as empty. Resolve lets a null name pass, and FindComponent or FindMethod
// then answers null for it.
bool IsEmptyText(rt::String* text)
{
    return text != nullptr && rt::StringLength(text) == 0;
}

// The target is dereferenced here, so callers check it first. The result is either a live
// component or a plain null, which lets callers compare it with nullptr.
TE::Component* FindComponent(TE::GameObject* target, rt::String* typeName)
{
    rt::Class* klass = MethodReference::ComponentClass(typeName);
    if (klass == nullptr)
        return nullptr;
    TE::Component* component = target->GetComponent(rt::ClassGetTypeObject(klass));
    return TE::Object::op_Implicit(component) ? component : nullptr;
}

rt::Method* FindMethod(TE::Component* component, rt::String* methodName)
{
    if (methodName == nullptr)
        return nullptr;
    // Searches from the component's actual class, which may derive from the class named in the
    // binding.
    return rt::ClassGetMethodFromName(rt::ObjectGetClass(component), rt::StringToUtf8(methodName).c_str(),
                                      -1);
}

// The enumeration value of the class whose member is named by the text; an unknown name raises the
// argument error, as the runtime's enumeration parse does.
rt::Object* ParseEnum(rt::Class* enumClass, rt::String* text)
{
    const std::string name = text == nullptr ? std::string() : rt::StringToUtf8(text);
    std::vector<rt::Field*> fields;
    rt::ClassGetFields(enumClass, fields);
    // Only literal fields are enumeration members; the instance field that holds an enumeration's
    // value is not literal and must not match.
    for (rt::Field* field : fields)
        if ((rt::FieldGetFlags(field) & rt::FieldAttr::Literal) != 0 && name == rt::FieldGetName(field))
        {
            // Eight bytes hold any underlying enumeration type, and starting from zero keeps the
            // bytes defined that a narrower type does not write.
            int64_t value = 0;
            rt::FieldGetStaticValue(field, &value);
            return rt::Box(enumClass, &value);
        }
    rt::RaiseArgumentException("value", "Requested value '%s' was not found.", name.c_str());
}

rt::String* TypeText(const rt::Type* type)
{
    char* name = rt::TypeGetName(type);
    rt::String* text = rt::StringNew(name);
    // The type name is a buffer this function must release, which it does only once the runtime
    // string has been made from it.
    rt::Free(name);
    return text;
}
} // namespace

// The text starts empty, which GetValue reads as no enumeration value stored yet.
void MethodArgument::Ctor()
{
    m_textValue = rt::StringEmpty();
}

// Accepts a value only when its class is exactly the declared type. A null value, a missing type
// or a mismatch returns silently and leaves the previous value in place, so a null cannot clear a
// stored string.
void MethodArgument::SetValue(rt::Object* value)
{
    rt::Class* type = rt::ClassFromTypeObject(m_declaredType);
    if (type == nullptr || value == nullptr || rt::ObjectGetClass(value) != type)
        return;
    // An enumeration is kept as its member's name, which GetValue parses back. Stored values
    // therefore survive renumbering the members but not renaming them.
    if (rt::ClassIsEnum(type))
        m_textValue = rt::ObjectToString(value);
    else if (type == rt::ClassOf<int32_t>())
        m_intValue = rt::UnboxValue<int32_t>(value);
    else if (type == rt::ClassOf<bool>())
        m_boolValue = rt::UnboxValue<bool>(value);
    else if (type == rt::ClassOf<rt::String>())
        m_textValue = rt::Cast<rt::String>(value);
}

// Boxes the slot that the declared type selects, the reverse of SetValue. An entry without a type,
// or with one that has no slot, gives null.
rt::Object* MethodArgument::GetValue()
{
    rt::Class* type = rt::ClassFromTypeObject(m_declaredType);
    if (type == nullptr)
        return nullptr;
    if (rt::ClassIsEnum(type))
    {
        // A parameter no value was stored for yet (Bind resolves before the value is set) takes
        // the enumeration's zero value; a stored name must still name a member.
        if (rt::StringLength(m_textValue) == 0)
        {
            const int64_t zero = 0;
            return rt::Box(type, &zero);
        }
        return ParseEnum(type, m_textValue);
    }
    if (type == rt::ClassOf<int32_t>())
        return rt::BoxValue(m_intValue);
    if (type == rt::ClassOf<bool>())
        return rt::BoxValue(m_boolValue);
    // A null text is passed on as an empty string, so the called method does not receive null for
    // a string parameter.
    if (type == rt::ClassOf<rt::String>())
        return m_textValue != nullptr ? m_textValue : rt::StringEmpty();
    return nullptr;
}

// Reads the format RuntimeTypeName writes: "A.B.Panel" becomes class "Panel" in namespace "A.B". A
// name without a dot is taken from the game's namespace, and a null name gives null.
rt::Class* MethodReference::ComponentClass(rt::String* typeName)
{
    if (typeName == nullptr)
        return nullptr;
    const std::string name = rt::StringToUtf8(typeName);
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return rt::ClassFromName(game::kGameNamespace, name.c_str());
    return rt::ClassFromName(name.substr(0, dot).c_str(), name.substr(dot + 1).c_str());
}

void MethodReference::Clear()
{
    m_target = nullptr;
    m_componentTypeName = nullptr;
    m_methodName = nullptr;
    m_argumentValues = nullptr;
    // Invoke resolves again only when this is null. The old component and argument array may stay,
    // because Invoke does not use them until a new Resolve has replaced both.
    m_resolvedMethod = nullptr;
}

void MethodReference::SetTarget(TE::GameObject* target)
{
    // Clear also wipes the target, so it has to run before the assignment.
    Clear();
    m_target = target;
}

// Keeps the target but drops the method, its values and the resolved method, since they belong to
// the previous component type.
void MethodReference::SetComponentName(rt::String* componentName)
{
    m_componentTypeName = componentName;
    m_methodName = nullptr;
    m_argumentValues = nullptr;
    m_resolvedMethod = nullptr;
}

// Returns quietly at the first step that fails; callers that need a method check for one
// afterwards.
void MethodReference::Resolve()
{
    if (!TE::Object::op_Implicit(m_target) || IsEmptyText(m_componentTypeName) || IsEmptyText(m_methodName))
        return;
    // Assigned before the null test, so a failed lookup leaves null here, which Invoke's check for
    // a live component relies on.
    m_resolvedComponent = FindComponent(m_target, m_componentTypeName);
    if (m_resolvedComponent == nullptr)
        return;
    m_resolvedMethod = FindMethod(m_resolvedComponent, m_methodName);
    if (ResolvedMethod() == nullptr)
        return;
    // The entries' types are not stored with the scene: refresh them from the method before
    // building the arguments.
    GetParameters();
    m_arguments = GetArguments();
}

// Brings the stored entries in line with the method's current parameters and returns that same
// list, so edits to it reach the binding. A missing component raises an error, while a missing
// method gives a new empty list and leaves the stored values alone.
rt::List<MethodArgument*>* MethodReference::GetParameters()
{
    TE::Component* component = FindComponent(TE::Deref(m_target), m_componentTypeName);
    if (component == nullptr)
        rt::RaiseNullReferenceException(
            "no component %s on the target",
            m_componentTypeName == nullptr ? "(null)" : rt::StringToUtf8(m_componentTypeName).c_str());
    rt::Method* method = FindMethod(component, m_methodName);
    if (method == nullptr)
        return rt::NewObject<rt::List<MethodArgument*>>();
    // The current parameters are described in a separate list first, so that they can be merged
    // into the stored one without losing its values.
    auto* fresh = rt::NewObject<rt::List<MethodArgument*>>();
    const int count = rt::MethodGetParameterCount(method);
    for (int i = 0; i < count; ++i)
    {
        auto* entry = rt::NewObject<MethodArgument>();
        const rt::Type* type = rt::MethodGetParameterType(method, i);
        entry->m_declaredType = rt::ClassGetTypeObject(rt::ClassFromType(type));
        entry->m_typeText = TypeText(type);
        const char* name = rt::MethodGetParameterName(method, i);
        entry->m_parameterText = rt::StringNew(name != nullptr ? name : "");
        fresh->Add(entry);
    }
    if (m_argumentValues == nullptr)
    {
        m_argumentValues = fresh;
        return m_argumentValues;
    }
    // Read before the loop, which may append. With one stored entry and three parameters, entry 0
    // keeps its value and two entries are added.
    const int32_t stored = m_argumentValues->get_Count();
    for (int32_t i = 0; i < fresh->get_Count(); ++i)
    {
        MethodArgument* entry = fresh->get_Item(i);
        MethodArgument* old = i < stored ? m_argumentValues->get_Item(i) : nullptr;
        if (old == nullptr)
        {
            // A null inside the stored list is replaced in place, which keeps every later entry at
            // its parameter's index.
            if (i < stored)
                m_argumentValues->set_Item(i, entry);
            else
                m_argumentValues->Add(entry);
            continue;
        }
        // Only the description is refreshed; the text, integer and boolean slots keep what was
        // stored.
        old->m_declaredType = entry->m_declaredType;
        old->m_typeText = entry->m_typeText;
        old->m_parameterText = entry->m_parameterText;
    }
    // Surplus entries are kept with their values but lose their type, which makes GetArguments
    // leave them out. With three stored entries and one parameter, entries 1 and 2 are marked this
    // way and one argument is passed.
    for (int32_t i = fresh->get_Count(); i < stored; ++i)
        if (MethodArgument* old = m_argumentValues->get_Item(i))
            old->m_declaredType = nullptr;
    return m_argumentValues;
}

// Counts the typed entries and then takes that many from the front. This works because
// GetParameters leaves the typed entries first and the untyped ones behind them, so it must have
// run before. A null list gives a count of 0 and an empty array.
rt::Array<rt::Object*>* MethodReference::GetArguments()
{
    int32_t count = 0;
    if (m_argumentValues != nullptr)
        for (int32_t i = 0; i < m_argumentValues->get_Count(); ++i)
            if (MethodArgument* entry = m_argumentValues->get_Item(i);
                entry != nullptr && entry->m_declaredType)
                ++count;
    auto* arguments = rt::NewArray<rt::Object*>(count);
    for (int32_t k = 0; k < count; ++k)
        (*arguments)[k] = TE::Deref(m_argumentValues->get_Item(k))->GetValue();
    return arguments;
}

// Sets the first parameter, so the method needs at least one. GetParameters runs first because
// SetValue compares against the declared type, and Resolve runs last to rebuild the argument array
// from the new value.
void MethodReference::SetArgument(rt::Object* value)
{
    rt::List<MethodArgument*>* entries = GetParameters();
    TE::Deref(entries->get_Item(0))->SetValue(value);
    Resolve();
}

// Pairs values with entries by index. There must be an entry for each value, while a shorter array
// leaves the remaining entries as they were.
void MethodReference::SetArguments(rt::Array<rt::Object*>* values)
{
    rt::List<MethodArgument*>* entries = GetParameters();
    for (int32_t i = 0; i < TE::Deref(values)->Length(); ++i)
        TE::Deref(entries->get_Item(i))->SetValue((*values)[i]);
    Resolve();
}

// Takes the type name from the component's actual class. The stored argument values are not
// cleared, so a new binding starts with the old values wherever the types allow their use.
void MethodReference::Bind(TE::Component* component, rt::String* methodName)
{
    TE::Deref(component);
    m_target = component->get_gameObject();
    m_componentTypeName = rt::StringNew(RuntimeTypeName(rt::ObjectGetClass(component)).c_str());
    m_methodName = methodName;
    // Cleared before resolving, so a lookup that fails cannot leave the previous method bound.
    m_resolvedMethod = nullptr;
    Resolve();
}

void MethodReference::BindWithArgument(TE::Component* component, rt::String* methodName, rt::Object* argument)
{
    // Bind has to come first, because SetArgument finds the entries through the target and names
    // it stores. The argument array is thus built twice, and the second one holds the new value.
    Bind(component, methodName);
    SetArgument(argument);
}

void MethodReference::BindWithArguments(TE::Component* component, rt::String* methodName,
                                        rt::Array<rt::Object*>* arguments)
{
    Bind(component, methodName);
    SetArguments(arguments);
}

// Uses the resolved method if there is one and otherwise resolves first. A missing target gives
// null, but a live target whose method cannot be found raises an error. A null result can
// therefore also mean that nothing was called.
rt::Object* MethodReference::Invoke()
{
    if (m_resolvedMethod == nullptr)
    {
        if (!TE::Object::op_Implicit(m_target))
            return nullptr;
        Resolve();
        if (ResolvedMethod() == nullptr)
            rt::RaiseNullReferenceException("no method %s to invoke",
                                            m_methodName == nullptr ? "(null)"
                                                                    : rt::StringToUtf8(m_methodName).c_str());
    }
    // The empty array gives the call below a data pointer and a length of 0 when no arguments were
    // built.
    rt::Array<rt::Object*>* arguments = m_arguments != nullptr ? m_arguments : rt::NewArray<rt::Object*>(0);
    rt::Method* method = ResolvedMethod();
    // A rebinding whose component lookup failed keeps the method resolved before: that method is not
    // called on a component that is gone.
    if (rt::MethodIsInstance(method) && !TE::Object::op_Implicit(m_resolvedComponent))
    {
        TE::Debug::LogWarning(rt::StringNew(
            (std::string("MethodReference: no live component to invoke ") + rt::MethodGetName(method) + " on")
                .c_str()));
        return nullptr;
    }
    // A static method is called without an object, which is why the check above for a live
    // component applies to instance methods only.
    void* self = rt::MethodIsInstance(method) ? m_resolvedComponent : nullptr;
    return rt::RuntimeInvokeWithArguments(method, self, reinterpret_cast<void**>(arguments->Data()),
                                          arguments->Length(), nullptr, true);
}

// Tests beforehand what would make GetParameters raise an error, so an incomplete binding gives an
// empty list. That list is a new one, and entries added to it do not reach the binding.
rt::List<MethodArgument*>* MethodReference::EntriesOrEmpty()
{
    if (!TE::Object::op_Implicit(m_target) || FindComponent(m_target, m_componentTypeName) == nullptr ||
        FindMethod(FindComponent(m_target, m_componentTypeName), m_methodName) == nullptr)
        return rt::NewObject<rt::List<MethodArgument*>>();
    return GetParameters();
}

// Only binds and invokes nothing: the style key serves as the name of a method on the owner, and
// the text becomes its first argument, stored only if that parameter is a string.
void LabelWidget::SetTextAndStyle(MethodReference* widget, TE::Component* owner, rt::String* styleKey,
                                  rt::String* text)
{
    TE::Deref(widget)->BindWithArgument(owner, styleKey, text);
}

void MethodReference::RegisterClass(rt::Image* image)
{
    using A = MethodArgument;
    using B = MethodReference;
    const char* ns = game::kGameNamespace;
    // Marks the fields that GetParameters and Resolve rebuild from the stored names, so they are
    // kept out of serialization.
    constexpr uint32_t Hidden = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<A>(image, ns, "MethodArgument", rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(A, m_declaredType, Hidden)
        .TORVO_RT_FIELD(A, m_typeText, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(A, m_parameterText, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(A, m_textValue, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(A, m_intValue, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(A, m_boolValue, rt::FieldAttr::Public)
        .constructor<&A::Ctor>()
        .TORVO_RT_METHOD(A, SetValue)
        .TORVO_RT_METHOD(A, GetValue);
    rt::ClassBuilder<B>(image, ns, "MethodReference", rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(B, m_target, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(B, m_componentTypeName, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(B, m_methodName, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(B, m_argumentValues, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(B, m_resolvedMethod, Hidden)
        .TORVO_RT_FIELD(B, m_resolvedComponent, Hidden)
        .TORVO_RT_FIELD(B, m_arguments, Hidden)
        .constructor<&B::Ctor>()
        .TORVO_RT_METHOD(B, get_Target)
        .TORVO_RT_METHOD(B, get_ComponentName)
        .TORVO_RT_METHOD(B, get_MethodName)
        .TORVO_RT_METHOD(B, Clear)
        .TORVO_RT_METHOD(B, SetTarget)
        .TORVO_RT_METHOD(B, SetComponentName)
        .TORVO_RT_METHOD(B, Resolve)
        .TORVO_RT_METHOD(B, GetParameters)
        .TORVO_RT_METHOD(B, get_Parameters)
        .TORVO_RT_METHOD(B, GetArguments)
        .TORVO_RT_METHOD(B, SetArgument)
        .TORVO_RT_METHOD(B, SetArguments)
        .TORVO_RT_METHOD(B, Bind)
        .TORVO_RT_METHOD(B, BindWithArgument)
        .TORVO_RT_METHOD(B, BindWithArguments)
        .TORVO_RT_METHOD(B, GetParameterSlots)
        .TORVO_RT_METHOD(B, Invoke);
}
