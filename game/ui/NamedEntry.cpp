/*
 * Provides name-based ordering for list sorts, and registers the small record types with the
 * runtime. NamedEntry compares its own names, while NameOrder hands engine objects to the shared
 * name comparison.
 */
#include "game/ui/NamedEntry.h"

#include "engine/scripting/api/core/EngineObject.h"
#include "game/core/GameConstants.h"
#include "game/scenery/Layouts.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Text.h"

int32_t NamedEntry::CompareTo(NamedEntry* other)
{
    // A missing entry or name raises an error instead of being sorted to one end, so one unnamed
    // entry stops the whole sort.
    if (m_name == nullptr || other == nullptr || other->m_name == nullptr)
        rt::RaiseArgumentNullException("name");
    // The value takes no part, so entries with equal names compare as 0. The order follows the
    // current culture and can differ from one to another, so a sorted list should not be relied on
    // after the culture changes.
    return rt::StringCompare(m_name, other->m_name, rt::StringComparison::CurrentCulture);
}

void NamedEntry::RegisterClass(rt::Image* image)
{
    using N = NamedEntry;
    // Fields are registered under names without the m_ prefix, so the runtime's names differ from
    // the C++ ones. The cast picks the parameterless one of the two Ctor overloads.
    rt::ClassBuilder<N>(image, game::kGameNamespace, "NamedEntry",
                        rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .field("name", &N::m_name, rt::FieldAttr::Public)
        .field("value", &N::m_value, rt::FieldAttr::Public)
        .constructor<static_cast<void (N::*)()>(&N::Ctor)>()
        .TORVO_RT_METHOD(N, CompareTo);
}

int32_t NameOrder::CompareByName(TorvoEngine::Object* a, TorvoEngine::Object* b)
{
    return ObjectNameComparison::Compare(a, b);
}

void NameOrder::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<NameOrder>(image, game::kGameNamespace, "NameOrder", rt::TypeAttr::Public)
        .TORVO_RT_METHOD(NameOrder, CompareByName, rt::MethodAttr::Public | rt::MethodAttr::Static);
}

void IntPairRecord::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<IntPairRecord>(image, game::kGameNamespace, "IntPairRecord")
        .field("first", &IntPairRecord::m_first, rt::FieldAttr::Public)
        .field("second", &IntPairRecord::m_second, rt::FieldAttr::Public);
}
