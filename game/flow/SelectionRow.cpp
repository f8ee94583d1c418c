/*
 * Helpers without state of their own: they work on the row, the item list and the stored progress
 * flag that the caller passes in.
 */
#include "game/flow/SelectionRow.h"

#include "engine/scripting/api/core/Transform.h"
#include "game/core/GameProgress.h"
#include "game/render/level/LevelDataHelper.h"

namespace TE = TorvoEngine;

namespace selection_row
{
TE::Transform* ChildNamed(TE::Transform* parent, const char* name)
{
    // Looks at direct children only, not at deeper descendants.
    for (int32_t i = 0; i < parent->get_childCount(); ++i)
    {
        TE::Transform* child = parent->GetChild(i);
        if (rt::StringToUtf8(child->get_gameObject()->get_name()) == name)
            return child;
    }
    return nullptr;
}

TE::GameObject* InstantiateItems(TE::Transform* row, const char* containerName, rt::List<TE::GameObject*>* items)
{
    TE::Transform* container = ChildNamed(row, containerName);
    TE::GameObject* containerObject = TE::Deref(container)->get_gameObject();
    for (int32_t i = 0; i < items->get_Count(); ++i)
    {
        auto* instance = rt::Cast<TE::GameObject>(TE::Object::Instantiate(items->get_Item(i)));
        TE::Deref(instance)->get_transform()->set_parent(container);
        // From here on the list holds scene instances instead of prefabs, so a second call with
        // the same list would copy the copies.
        items->set_Item(i, instance);
    }
    return containerObject;
}

void ShowNoticeOnce(const char* key)
{
    rt::String* text = rt::StringNew(key);
    if (GameProgress::GetBool(text, false, 1, nullptr))
    {
        // The flag is deleted before the notice is shown, so the next opening finds it unset.
        GameProgress::DeleteKey(text, 1);
        LevelDataHelper::ShowPendingNotice();
    }
}
} // namespace selection_row
