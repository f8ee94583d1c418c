#include "game/ui/NamedEntry.h"

#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Text.h"

int32_t NamedEntry::CompareTo(NamedEntry* other)
{
    if (m_name == nullptr || other == nullptr || other->m_name == nullptr)
        rt::RaiseArgumentNullException("name");
    return rt::StringCompare(m_name, other->m_name, rt::StringComparison::CurrentCulture);
}

void NamedEntry::RegisterClass(rt::Image* image)
{
    using N = NamedEntry;
    rt::ClassBuilder<N>(image, game::kGameNamespace, "NamedEntry",
                        rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .field("name", &N::m_name, rt::FieldAttr::Public)
        .field("value", &N::m_value, rt::FieldAttr::Public)
        .constructor<static_cast<void (N::*)()>(&N::Ctor)>()
        .method<&N::CompareTo>("CompareTo");
}
