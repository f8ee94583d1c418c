#pragma once
// Object files written with the type trees of their objects, as a file of older data carries them: the
// player then compares each stored layout with its own and reads a changed one by its type tree.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/core/utilities/DynamicArray.h"
#include "engine/objects/ObjectFileWriter.h"

class TypeTree;

enum class StoredLayout
{
    Current, // the trees as the classes describe themselves now
    Former,  // the stored event listeners under the field names older data used
};

// "current" or "former"; false for anything else.
bool ParseStoredLayout(const std::string& text, StoredLayout& layout);

// Renames, in the tree, every field of the event classes to its former name (the fields of the stored
// listener group, its listeners and their arguments, found under the class of their parent node).
// Answers the number of nodes renamed.
int32_t UseFormerEventFieldNames(TypeTree& tree);

// The file's bytes with a type tree per stored type: one type per engine class, and one per script
// component (each holds its own script's fields).
// Objects named in `formerClips` (path ID to clip version 4 or 5) are animation clips stored under a
// type of their own in that version's layout: the version on the root and "m_UseCompression" for
// "m_Compressed" (a version-5 layout has no "m_AnimationType", which reads as a legacy clip).
dynamic_array<uint8_t> WriteObjectFileWithTypeTrees(const std::string& fileName,
                                                    const std::vector<ObjectFileEntry>& objects,
                                                    StoredLayout layout,
                                                    const std::map<int64_t, int32_t>& formerClips = {});
