// The reader of stored object data: an indented text that describes a game object's components and
// children, applied onto an existing object of the same name. A line is its depth in tabs, then words
// separated by single spaces: "KIND NAME" or "KIND NAME = VALUE" (a name of several words is joined
// back with spaces; the value is the last word). Children of a line are the lines one tab deeper.
//
//   object Island
//   	component TerrainMeshBuilder
//   		bool m_closed = True
//   		struct m_fillTiling
//   			float x = 2.5
//   		ref m_fillTexture = 0
//   	object Flag
//   		component SoundEffectPlayer
//   			int m_displayState = 7
//
// Components are found by their type name (a qualified name counts from its first '.') or added;
// members are set through the runtime's reflection: a stored field of that name, else a property
// setter, with a few engine properties (a camera's background colour and orthographic size, a box
// collider's centre and size, a transform's local pose, a behaviour's enabled switch) by name. Value
// kinds: int, float (invariant form), string (one delimiter character at each end), bool (the true word),
// bounds, ref (an index into the reference list), list, array, struct (a value read member by
// member), colour and vector. Object data comes from bundles: a line that does not read (a malformed
// number, a list element past the end) is skipped with one warning naming its line, an unknown line is
// skipped with the lines below it, and the reader goes on.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/scripting/api/core/GameObject.h"
#include "platform/runtime/List.h"

namespace TorvoEngine
{
struct ParticleSystem;
}

namespace objectdata
{
// The fixed words of the format.
inline constexpr const char* kObjectKeyword = "object";
inline constexpr const char* kComponentKeyword = "component";
inline constexpr const char* kSeparatorWord = "=";
inline constexpr const char* kTrueWord = "True";
inline constexpr const char* kElementKeyword = "element";
inline constexpr char kQualifierSeparator = '.';

// One line of words: its kind, its name and its value (none for a two-word line).
struct ObjectDataToken
{
    std::string m_kind;
    std::string m_name;
    std::optional<std::string> m_value;

    std::optional<int32_t> GetInt() const;
    std::optional<float> GetFloat() const;
    // The value without its delimiter characters.
    std::string GetString() const;
    bool GetBool() const;
};

// The reading state over the text: the current line's depth once measured, the line number and the
// objects that references name by index.
class ObjectDataReaderContext
{
public:
    ObjectDataReaderContext(std::string text, rt::List<TorvoEngine::Object*>* references);
    // The tab count at the start of the next line (consumed once per line); -1 at the end of the text.
    int32_t GetDepth();
    // The rest of the line (its tabs counted already).
    std::string ReadLine();
    // The line as a token: two words, or kind, name, separator word, value; otherwise none.
    std::optional<ObjectDataToken> ReadToken();
    // The line as kind and the rest of it; none unless both are there.
    std::optional<ObjectDataToken> ReadPair();
    // The reference list's entry, or null.
    TorvoEngine::Object* GetReference(int32_t index);
    // Reads and drops every following line deeper than `depth`.
    void SkipDeeper(int32_t depth);
    // The number (from 1) of the line read last.
    int32_t LineNumber() const { return m_lineNumber; }
    // One warning naming the line read last.
    void Warn(const std::string& what);
    int32_t Warnings() const { return m_warnings; }

private:
    // The next line as a view into the text (valid while the context lives).
    std::string_view ReadLineView();

    std::string m_text;
    size_t m_position = 0;
    int32_t m_depth = 0;
    bool m_depthKnown = false;
    int32_t m_lineNumber = 0;
    int32_t m_warnings = 0;
    rt::List<TorvoEngine::Object*>* m_references;
};

// Applies the text's object onto the game object when its first line names it; answers whether it did.
bool Apply(TorvoEngine::GameObject* target, ObjectDataReaderContext& context);
void ReadGameObject(TorvoEngine::GameObject* object, int32_t depth, ObjectDataReaderContext& context);
// The members of an object (a component, a plain object or a boxed value) at the depth.
void ReadMembers(rt::Object* object, int32_t depth, ObjectDataReaderContext& context);
void ReadParticleSystem(TorvoEngine::ParticleSystem* system, int32_t depth, ObjectDataReaderContext& context);
// Sets the named member to the value (a boxed value, a text, an object or null); false when nothing of
// that name takes it.
bool SetMember(rt::Object* object, const std::string& name, rt::Object* value);
// One line's value, boxed; null when the line's depth is not `depth` or it holds no value.
rt::Object* ReadValue(int32_t depth, ObjectDataReaderContext& context);
// The default value of a list element's class (zero, the empty text, false, an all-zero engine value),
// boxed; null for other classes.
rt::Object* DefaultValueOf(rt::Class* klass);
} // namespace objectdata

// The level file's entry to the reader: the text and the reference list of one instance.
struct ObjectDataReader : rt::Object
{
    rt::String* m_text;
    rt::List<TorvoEngine::Object*>* m_references;
    int32_t m_position; // the text is read once: 0 until then
    int32_t m_mode;

    void Ctor(rt::String* text, rt::List<TorvoEngine::Object*>* references, int32_t mode);
    // Applies the text when its first line names the target; answers 1 when it did, else 0.
    int32_t Apply(TorvoEngine::GameObject* target);
    static int32_t ApplyTo(TorvoEngine::GameObject* target, ObjectDataReader* reader)
    {
        return reader->Apply(target);
    }

    static void RegisterClass(rt::Image* image);
};
