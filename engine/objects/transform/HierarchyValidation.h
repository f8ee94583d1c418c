// The check a scene's objects go through when they are integrated after a load: every transform link
// and every component link must be named from both sides, point at an object of the right class, form
// no cycle and appear once. Broken links are refused with one error line naming the object; nothing the
// hierarchy still holds is freed.
#pragma once

#include <vector>

class Object;

// Refuses the broken links among `objects` (the objects of one load, in any order):
// - a game object's component entry that is null or whose component names another game object is
//   dropped; a component whose game object is missing or does not list it is detached from the
//   hierarchy and destroyed;
// - a transform whose father does not list it is appended to the father's children; one naming itself
//   as its father becomes a root (its father reference cleared);
// - a child entry that is not a transform or that does not name this father back is dropped, a
//   duplicated child entry is kept once;
// - a cycle of father links is broken at the link that closes it.
// Returns the number of links refused.
int RefuseBrokenHierarchyLinks(const std::vector<Object*>& objects);
