// The achievement table: the game's achievement definitions (an icon name and the count that unlocks
// each key, a smaller count in debug builds) and the player's progress records on them, kept in a file
// of their own in the persistent data folder: indented XML of one element per record, enciphered with
// the save cipher and guarded by the 20-byte digest of the cipher text. A short, edited, undecipherable
// or unparsable file is rejected; the table then holds one zero record per defined key and writes them
// at once.
#pragma once

#include "game/core/Singleton.h"
#include "platform/runtime/lib/Collections.h"

struct SaveCipher;

// One definition of the scene: the key, its icon and its unlock counts.
struct AchievementDefinition : rt::Object
{
    rt::String* m_key;
    rt::String* m_iconName;
    double m_threshold;
    double m_debugThreshold;

    static void RegisterClass(rt::Image* image);
};

// The progress on one key: the highest percent reported and the two flags. The table hands out copies,
// so a record read never changes with a later write.
struct AchievementRecord : rt::Object
{
    double m_percent;
    bool m_completed;
    bool m_announced;

    static AchievementRecord* Make(double percent, bool completed, bool announced);
    static void RegisterClass(rt::Image* image);
};

struct KeyedDataTable : Singleton<KeyedDataTable>
{
    bool m_indexBuilt;
    rt::String* m_filePath;
    bool m_encrypted;
    SaveCipher* m_cipher;
    rt::Dictionary<rt::String*, AchievementRecord*>* m_records;
    // The keys of m_records in their insertion order (a replaced record keeps its place).
    rt::List<rt::String*>* m_recordOrder;
    rt::List<AchievementDefinition*>* m_definitions;
    rt::Dictionary<rt::String*, AchievementDefinition*>* m_definitionIndex;
    rt::List<rt::String*>* m_definitionOrder;
    // The last Open read the records from the file (false: they started anew).
    bool m_readFromFile;

    // The file's name in the persistent data folder, its element and attribute names (frozen: files
    // written by earlier builds carry them) and the prefix of the unknown-key error.
    static constexpr const char* kFileName = "achievements.dat";
    static constexpr const char* kRecordElement = "I";
    static constexpr const char* kKeyAttribute = "K";
    static constexpr const char* kPercentAttribute = "V";
    static constexpr const char* kCompletedAttribute = "A";
    static constexpr const char* kAnnouncedAttribute = "B";
    static constexpr const char* kUnknownKey = "No achievement is defined under the key ";
    static constexpr int32_t kDigestLength = 20;

    void Ctor();
    // Becomes the persistent instance, takes the file path and the cipher, builds the definition index
    // and loads the file; on any failure enters one zero record per defined key and writes them.
    void Start();
    // Start's work on a given file: the cipher, the definition index, the file's records or, on any
    // failure, one zero record per defined key written at once.
    void Open(rt::String* filePath);
    void OnApplicationPause(bool paused);

    // The record of the key (a copy), or the zero record.
    AchievementRecord* GetOrDefault(rt::String* key);
    // Stores the record (replacing any) and writes the file.
    void SetRecord(rt::String* key, double percent, bool completed, bool announced);
    // The unlock count of a defined key (the debug count in a debug build), truncated towards zero and
    // saturated to the int range; an unknown key raises KeyNotFoundException.
    int32_t GetThreshold(rt::String* key);
    rt::Dictionary<rt::String*, AchievementRecord*>* GetAllRecords();
    rt::String* get_FilePath() { return m_filePath; }
    void set_FilePath(rt::String* path) { m_filePath = path; }
    rt::Dictionary<rt::String*, AchievementDefinition*>* get_Definitions();
    // The keys of the definition index in their order.
    rt::List<rt::String*>* get_DefinitionKeys();
    int32_t get_RecordCount() { return m_recordOrder->get_Count(); }

    void BuildIndex();
    // Writes the whole file (nothing while the table has no file path).
    void Save();
    // Reads the file; false when there is none or it is rejected (the records are then empty).
    bool Load();
    // The file's bytes as Save writes them.
    rt::Array<uint8_t>* BuildFileContent();
    // The plain document into the records; raises on XML that is not a table of records.
    void ParseDocument(rt::Array<uint8_t>* plain);
    // The plain document of the file's bytes; raises on a short file, a digest mismatch or a bad cipher
    // text.
    rt::Array<uint8_t>* Decipher(rt::Array<uint8_t>* data);
    // Any failure of Load: nothing read is kept, each defined key gets its zero record, and the file is
    // written again.
    void ResetToZeroRecords();
    // Saturating truncation of a threshold to int32 (NaN gives 0).
    static int32_t TruncateThreshold(double value);

    static void RegisterClass(rt::Image* image);

private:
    void PutRecord(rt::String* key, AchievementRecord* record);
};
