// What the menus' two rows of swiped items (SwipeCarousel, PagedSelectionView) share: the items made from
// their prefabs under the row's container child and the level notice a row shows once when it opens.
#pragma once

#include "engine/scripting/api/core/GameObject.h"
#include "platform/runtime/List.h"

namespace selection_row
{
// The first child of the parent with that name; null without one.
TorvoEngine::Transform* ChildNamed(TorvoEngine::Transform* parent, const char* name);
// Makes each item of the list from its prefab under the row's child of that name, the copy taking the
// prefab's place in the list. Answers the container's object.
TorvoEngine::GameObject* InstantiateItems(TorvoEngine::Transform* row, const char* containerName,
                                          rt::List<TorvoEngine::GameObject*>* items);
// When the progress flag of the key is set: forgets it and shows the level's pending notice.
void ShowNoticeOnce(const char* key);
} // namespace selection_row
