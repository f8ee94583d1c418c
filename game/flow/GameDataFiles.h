// The game's data files: the file names of saved vehicle layouts (derived from a hash of the
// layout's name, so that given names never reach the file system) and the cipher of layout files.
#pragma once

#include "platform/runtime/Corlib.h"

struct SaveCipher;

struct GameDataFiles : rt::Object
{
    // Created on first use from the layout pass phrase; every layout file uses it.
    static inline SaveCipher* s_cipher = nullptr;

    // The first ten bytes of SHA-1(UTF-8 name) as upper-case hex digits, then the extension.
    static rt::String* HashedFileName(rt::String* name);
    static SaveCipher* get_Cipher();

    static void RegisterClass(rt::Image* image);
};
