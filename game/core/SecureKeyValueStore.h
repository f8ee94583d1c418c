// The game's local store of small typed values (int, float, bool, string) under string keys: kept
// in memory, written on request as one indented XML file, optionally behind a SHA-1 digest and AES
// encryption, read back with a fallback to the previous-version and backup copies.
#pragma once

#include <cstdint>

#include "platform/runtime/Corlib.h"

namespace rt
{
template <class K, class V> struct Dictionary;
}
struct SaveCipher;

struct SecureKeyValueStore : rt::Object
{
    rt::String* m_filePath;
    bool m_encrypted;
    rt::Dictionary<rt::String*, rt::Object*>* m_entries;
    bool m_dirty;
    SaveCipher* m_cipher;
    // A number no other store of the run, and no other state of this store's entries, has: new at the
    // store's making and at every set, delete, clear and load, so that what was read from the store can be
    // kept until it changes.
    uint64_t m_version;

    void Ctor(rt::String* filePath, bool encrypted, rt::String* passPhrase);

    rt::String* get_FilePath() { return m_filePath; }
    void set_FilePath(rt::String* path) { m_filePath = path; }
    bool get_IsDirty() { return m_dirty; }
    uint64_t get_Version() { return m_version; }
    int32_t get_Count();

    // Replaces the contents from the store file, falling back to the previous-version and backup
    // copies; a damaged main file is moved aside and the copy that loaded takes its place. Never
    // throws.
    void Load();
    // Writes the file durably; true on success. Never throws; a failure keeps the dirty flag.
    bool Save();
    // Copies the current file to the backup-copy name (errors are ignored).
    void CreateBackup();

    void SetInt(rt::String* key, int32_t value);
    void SetFloat(rt::String* key, float value);
    void SetBool(rt::String* key, bool value);
    void SetString(rt::String* key, rt::String* value);
    void SetValue(rt::String* key, rt::Object* value);
    int32_t AddClamped(rt::String* key, int32_t delta, int32_t min, int32_t max);

    // Strict reads: a stored value of another type raises InvalidCastException.
    int32_t GetInt(rt::String* key, int32_t defaultValue);
    float GetFloat(rt::String* key, float defaultValue);
    bool GetBool(rt::String* key, bool defaultValue);
    rt::String* GetString(rt::String* key, rt::String* defaultValue);
    bool HasKey(rt::String* key);
    // The boxed value under the key, or null.
    rt::Object* GetRaw(rt::String* key);

    void DeleteKey(rt::String* key);
    void DeleteAll();

    // The file's bytes as a save writes them (digest and cipher text when encrypted).
    rt::Array<uint8_t>* BuildFileContent();
    // Reads one file into the store; raises on any damage (too short, digest, cipher, XML, root).
    void ReadFile(rt::String* path);
    // The same for a file's bytes held in memory.
    void ReadContent(rt::Array<uint8_t>* data);
    // A store of this one's cipher (no file of its own) holding what the bytes of a file of this store
    // hold; raises as ReadContent. Leaves this store as it is.
    SecureKeyValueStore* ParsedCopy(rt::Array<uint8_t>* data);
    // Writes `content` to the temporary name and replaces the store file with it, keeping the old
    // file under the previous-version name; true on success.
    bool WriteFile(rt::String* path, rt::Array<uint8_t>* content);

    static void RegisterClass(rt::Image* image);

private:
    void ApplyChange();
    void ParseDocument(rt::Array<uint8_t>* bytes);
};
