#include "game/ui/ScreenOverlay.h"

#include "engine/scripting/api/core/Transform.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace
{
rt::List<ScreenOverlayEntry*>* Entries()
{
    if (ScreenOverlay::s_entries == nullptr)
        ScreenOverlay::s_entries = rt::NewObject<rt::List<ScreenOverlayEntry*>>();
    return ScreenOverlay::s_entries;
}

// Drops the entries of destroyed owners and of `owner` (when given).
void Drop(TE::Object* owner)
{
    rt::List<ScreenOverlayEntry*>* entries = Entries();
    for (int32_t i = entries->get_Count() - 1; i >= 0; --i)
    {
        ScreenOverlayEntry* entry = entries->get_Item(i);
        if (entry == nullptr || !TE::Object::op_Implicit(entry->m_owner) ||
            (owner != nullptr && entry->m_owner == owner))
            entries->RemoveAt(i);
    }
}
} // namespace

void ScreenOverlay::Push(TE::Object* owner, rt::String* sortingLayer, TE::Transform* parent, bool flag,
                         TE::Vector3 facing)
{
    if (!TE::Object::op_Implicit(owner))
        return;
    Drop(owner);
    auto* entry = rt::NewObject<ScreenOverlayEntry>();
    entry->m_owner = owner;
    entry->m_sortingLayer = sortingLayer;
    entry->m_parent = parent;
    entry->m_flag = flag;
    entry->m_facing = facing;
    Entries()->Add(entry);
}

void ScreenOverlay::Pop(TE::Object* owner)
{
    if (owner != nullptr)
        Drop(owner);
}

int32_t ScreenOverlay::get_Count()
{
    Drop(nullptr);
    return Entries()->get_Count();
}

ScreenOverlayEntry* ScreenOverlay::get_Top()
{
    const int32_t count = get_Count();
    return count > 0 ? Entries()->get_Item(count - 1) : nullptr;
}

bool ScreenOverlay::Has(TE::Object* owner)
{
    Drop(nullptr);
    rt::List<ScreenOverlayEntry*>* entries = Entries();
    for (int32_t i = 0; owner != nullptr && i < entries->get_Count(); ++i)
        if (entries->get_Item(i)->m_owner == owner)
            return true;
    return false;
}

void ScreenOverlay::RegisterClass(rt::Image* image)
{
    using E = ScreenOverlayEntry;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    rt::ClassBuilder<E>(image, game::kGameNamespace, "ScreenOverlayEntry", rt::TypeAttr::Public)
        .field("m_owner", &E::m_owner, Pub)
        .field("m_sortingLayer", &E::m_sortingLayer, Pub)
        .field("m_parent", &E::m_parent, Pub)
        .field("m_flag", &E::m_flag, Pub)
        .field("m_facing", &E::m_facing, Pub)
        .constructor<&E::Ctor>();
    using S = ScreenOverlay;
    constexpr uint32_t Static = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<S>(image, game::kGameNamespace, "ScreenOverlay", rt::TypeAttr::Public)
        .staticField("s_entries", &S::s_entries, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .method<&S::Push>("Push", Static)
        .method<&S::Pop>("Pop", Static)
        .method<&S::get_Count>("get_Count", Static)
        .method<&S::get_Top>("get_Top", Static)
        .method<&S::Has>("Has", Static)
        .method<&S::Clear>("Clear", Static);
}
