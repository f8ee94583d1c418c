// The reader of the level file's component-data text. One record per line, tokens separated by one
// space. The first record names the target object: "object <name>". Each following record sets one
// field of one component of the target's hierarchy through the runtime's reflection:
// "<path> <component type> <field> <value...>", where the path "." is the target itself and any other
// path is found under the target's transform. A value is a number, true or false, the rest of the
// line for a text, "@<index>" for an element of the reference list, or two or three numbers for a
// Vector2 or Vector3. Records that name nothing that exists are skipped; a record whose value does not
// read as its field's kind (a malformed number, a bool that is neither word, too few vector parts) is
// skipped with one warning naming its line, and the reader goes on.
#pragma once

#include "engine/scripting/api/core/GameObject.h"
#include <string>
#include <vector>

#include "platform/runtime/List.h"

struct ObjectDataReader : rt::Object
{
    rt::String* m_text;
    rt::List<TorvoEngine::Object*>* m_references;
    int32_t m_position; // the next character of the text
    int32_t m_mode;

    void Ctor(rt::String* text, rt::List<TorvoEngine::Object*>* references, int32_t mode);
    // Reads the first record; when it names the target, applies the rest to the target's hierarchy.
    // Answers how many fields were set.
    int32_t Apply(TorvoEngine::GameObject* target);
    static int32_t ApplyTo(TorvoEngine::GameObject* target, ObjectDataReader* reader)
    {
        return reader->Apply(target);
    }

    // The records of a text: the target name of its first record (false when the first record names
    // no object) and the tokens of every following record of at least four tokens, with each record's
    // line number (from 1) when `lines` is given.
    static bool ParseText(const std::string& text, std::string& target,
                          std::vector<std::vector<std::string>>& records,
                          std::vector<int32_t>* lines = nullptr);

    static void RegisterClass(rt::Image* image);
};
