#pragma once
// The engine object file format: header, metadata (types with their type
// trees, object table, script types, externals) in either byte order, for
// versions 2 to 17. SerializedFileFormat decodes the metadata of one file;
// the object-reading half builds on it.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>

#include "engine/core/utilities/DynamicArray.h"

class CacheReaderBase;
class TypeTree;

constexpr uint32_t kSerializedFileNewestVersion = 17;
constexpr int32_t kSerializedFileTargetPlatform = 9;
constexpr uint32_t kSerializedFileHeaderSize = 20;
constexpr uint32_t kSerializedFileAlwaysOption = 0x100;
constexpr uint32_t kSerializedFileBuiltinResourcesOption = 0x1000000;
extern const char* const kSerializedFileEngineVersion; // kEngineVersionString (VersionString.h)

struct SerializedObjectInfo
{
    int64_t pathID;
    uint32_t byteStart; // relative to the base offset, data offset added
    uint32_t byteSize;
    int32_t typeID;
    // 16 bits in files below version 17; a version-17 type record stores 32 bits (up to 65535 accepted),
    // kept at full width so that IDs above 32767 do not turn negative (negative means a script type).
    int32_t classID;
    int16_t scriptTypeIndex;
    uint8_t isStripped;
};

struct SerializedType
{
    SerializedType();
    ~SerializedType();
    SerializedType(SerializedType&&) noexcept;
    SerializedType& operator=(SerializedType&&) noexcept;

    uint32_t scriptID[4];
    uint32_t oldTypeHash[4];
    std::unique_ptr<TypeTree> typeTree;
    int32_t equalState; // -1 not compared yet, 0 equal to the live layout, 1 different
};

struct ScriptTypeReference
{
    int32_t localFileIndex; // 0 this file, n the n-th external
    int64_t pathID;
};

struct ExternalReference
{
    std::string pathName;
    int32_t type = 0;
    uint32_t guid[4] = {0, 0, 0, 0};
};

class SerializedFileFormat
{
public:
    SerializedFileFormat();
    ~SerializedFileFormat();
    SerializedFileFormat(const SerializedFileFormat&) = delete;
    SerializedFileFormat& operator=(const SerializedFileFormat&) = delete;

    // Reads and checks the header through `reader`, then decodes the metadata.
    // 0 when read, 1 when the version is too new, -1 when the file is invalid.
    // `path` names the file in messages; readableLength -1 takes the reader's length.
    int ReadHeader(CacheReaderBase& reader, const char* path, uint32_t options, uint32_t baseOffset,
                   int64_t readableLength);

    // Decodes a metadata block (native or byte-swapped, by `swap`).
    bool ReadMetadata(uint32_t version, uint32_t dataOffset, const uint8_t* metadata, size_t metadataSize,
                      uint32_t dataEnd, bool swap);

    // Recovers the script type of script objects in files of version 10 and below.
    bool ExtractScriptTypes(CacheReaderBase& reader);
    void FixUpClassIds();

    // Object table lookups (binary search on the path ID).
    const SerializedObjectInfo* FindObject(int64_t pathID) const;
    bool IsAvailable(int64_t pathID) const { return FindObject(pathID) != nullptr; }
    int64_t GetHighestPathID() const { return m_Objects.empty() ? 0 : m_Objects.back().pathID; }
    const TypeTree* GetTypeTreeOfObject(int64_t pathID) const;
    static bool IsScriptTypeKey(int32_t key) { return key < 0; }
    void AddExternal(const ExternalReference& reference) { m_Externals.push_back(reference); }

    const std::map<int32_t, SerializedType>& GetTypes() const { return m_Types; }
    std::map<int32_t, SerializedType>& GetTypes() { return m_Types; }
    const dynamic_array<SerializedObjectInfo>& GetObjects() const { return m_Objects; }
    const dynamic_array<ScriptTypeReference>& GetScriptTypes() const { return m_ScriptTypes; }
    const std::deque<ExternalReference>& GetExternals() const { return m_Externals; }
    bool GetSwapBytes() const { return m_SwapBytes; }
    bool HasTypeTrees() const { return m_HasTypeTrees; }
    int32_t GetTargetPlatform() const { return m_TargetPlatform; }
    uint32_t GetVersion() const { return m_Version; }
    uint32_t GetBaseOffset() const { return m_BaseOffset; }
    uint32_t GetReadableLength() const { return m_ReadableLength; }
    uint32_t GetOptions() const { return m_Options; }
    const std::string& GetEngineVersion() const { return m_EngineVersion; }
    const std::string& GetPath() const { return m_Path; }

protected:
    std::map<int32_t, SerializedType> m_Types;
    uint32_t m_BaseOffset;
    uint32_t m_ReadableLength;
    dynamic_array<SerializedObjectInfo> m_Objects;
    bool m_SwapBytes;
    uint32_t m_Options;
    bool m_HasTypeTrees;
    int32_t m_TargetPlatform;
    uint32_t m_Version;
    dynamic_array<ScriptTypeReference> m_ScriptTypes;
    std::deque<ExternalReference> m_Externals;
    std::string m_EngineVersion;
    std::string m_Path;
};

// Decodes one type tree at `*cursor` (advanced past it), the blob form for
// versions 10 and 12 on, the node-list form otherwise. Answers false on bad
// or truncated input; `tree` then holds no usable layout.
bool ReadSerializedTypeTree(TypeTree& tree, const uint8_t** cursor, const uint8_t* end, uint32_t version,
                            bool swap);

// Writes engine object files (tests, tools): versions 5 to 17, either byte
// order, with or without type trees.
class SerializedFileWriter
{
public:
    SerializedFileWriter(uint32_t version, bool bigEndian);

    void SetEngineVersion(const std::string& text) { m_EngineVersion = text; }
    void SetTargetPlatform(int32_t platform) { m_TargetPlatform = platform; }
    void SetUserInformation(const std::string& text) { m_UserInformation = text; }
    void SetWriteTypeTrees(bool write) { m_WriteTypeTrees = write; }

    // A stored type. Below version 17 the key is `classID` (negative for a
    // script type); in version 17 the key is the answered position.
    int32_t AddType(int32_t classID, const TypeTree* tree, const uint32_t* scriptID = nullptr,
                    const uint32_t* oldTypeHash = nullptr, bool stripped = false,
                    int16_t scriptTypeIndex = -1);
    // Objects must be added in ascending path ID order.
    void AddObject(int64_t pathID, int32_t typeID, int16_t classID, const void* data, size_t size,
                   int16_t scriptTypeIndex = -1, bool stripped = false);
    void AddScriptType(int32_t localFileIndex, int64_t pathID);
    void AddExternal(const std::string& pathName, const uint32_t guid[4], int32_t type);

    // The whole file.
    dynamic_array<uint8_t> Write() const;
    // The metadata block alone, as stored (byte-order byte not included).
    dynamic_array<uint8_t> WriteMetadata(const dynamic_array<uint32_t>& byteStarts) const;

private:
    struct Type
    {
        int32_t classID;
        const TypeTree* tree;
        uint32_t scriptID[4];
        uint32_t hash[4];
        bool stripped;
        int16_t scriptTypeIndex;
    };
    struct Object
    {
        int64_t pathID;
        int32_t typeID;
        int16_t classID;
        int16_t scriptTypeIndex;
        bool stripped;
        dynamic_array<uint8_t> data;
    };

    uint32_t m_Version;
    bool m_BigEndian;
    bool m_WriteTypeTrees;
    int32_t m_TargetPlatform;
    std::string m_EngineVersion;
    std::string m_UserInformation;
    std::deque<Type> m_Types;
    std::deque<Object> m_Objects;
    dynamic_array<ScriptTypeReference> m_ScriptTypes;
    std::deque<ExternalReference> m_Externals;
};
