// The game's data files: the player's vehicle layouts, enciphered under names derived from a hash
// of the layout's name (given names never reach the file system) in a subfolder of the persistent
// folder; layouts shipped as text assets; ghost replays as plain XML. Saves write a temporary file
// and rename it onto the target, so a crash leaves the old or the new file, never a cut one. Loads
// never fail: a missing or damaged file gives an empty object and one log line.
#pragma once

#include <string>

#include "platform/runtime/Corlib.h"

struct SaveCipher;
struct ContraptionDataset;
struct GhostPlayer;

namespace TorvoEngine
{
struct TextAsset;
}

struct GameDataFiles : rt::Object
{
    // Created on first use from the layout pass phrase; every layout file uses it.
    static inline SaveCipher* s_cipher = nullptr;
    // A setting: the pass phrase of layout files (null: the built-in default).
    static inline rt::String* s_passPhrase = nullptr;

    // The first ten bytes of SHA-1(UTF-8 name) as upper-case hex digits, then the extension.
    static rt::String* HashedFileName(rt::String* name);
    static SaveCipher* get_Cipher();
    // The layout folder and the file of a layout name in it.
    static rt::String* LayoutFolder();
    static rt::String* LayoutPath(rt::String* name);

    static void SaveLayout(rt::String* name, ContraptionDataset* layout);
    static ContraptionDataset* LoadLayout(rt::String* name);
    static ContraptionDataset* LoadLayoutFromAsset(TorvoEngine::TextAsset* asset);
    // Ghost names are outside input: one plain file-name component stays as it is, anything else is
    // encoded; the file is always directly in the persistent folder.
    static rt::String* GhostPath(rt::String* name);
    static void SaveGhost(rt::String* name, GhostPlayer* ghost);
    static GhostPlayer* LoadGhost(rt::String* name);

    static void RegisterClass(rt::Image* image);
};

namespace game
{
// The file-name form of an outside name: letters, digits, '_', '-' and '.' stay (a leading '.'
// does not), every other byte of its UTF-8 form becomes '%' and two upper-case hex digits.
std::string SafeFileNameComponent(const std::string& name);
// Writes `bytes` to `path` through a temporary file of its own beside it ("<path>.tmp." and six random
// characters) that is flushed and renamed onto it; a failed save removes its temporary.
void WriteFileReplacing(rt::String* path, rt::Array<uint8_t>* bytes);
} // namespace game
