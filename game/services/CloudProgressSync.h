// Keeps the player's progress in step with the game backend: selected parts of the progress store are
// packed into cloud records (CloudRecords.h), each stored in the backend as one user-data entry and in a
// per-player encrypted mirror file. At start-up the backend's values win: they are merged into the
// records, the mirror is rewritten and the records are written into the progress store. After every save
// of the progress store the records are refreshed from it; a changed record sends its difference to the
// backend's merge script (whose answer is applied like a backend value), or its whole value as user data
// when the change is no difference (or the backend holds nothing yet). Answers that belong to an earlier
// session are dropped. The progress store's start-up adds this component (GameProgress::get_CloudSync).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/scripting/api/core/Behaviour.h"
#include "game/services/CloudRecords.h"
#include "platform/runtime/lib/Collections.h"

struct SecureKeyValueStore;

// One record's difference and its value kind (RecordValueKind's number; other numbers count as a list).
struct RecordDiff : rt::Object
{
    rt::String* m_diff;
    int32_t m_kind;
};

struct CloudProgressSync : TorvoEngine::MonoBehaviour
{
    SecureKeyValueStore* m_mirror;
    bool m_pendingResume;
    int32_t m_dataVersion;
    // The generation of the backend session the records were opened for (answers of another are dropped).
    int32_t m_generation;
    // Native: the records (std::vector<std::unique_ptr<cloud::ICloudRecord>>), owned here.
    void* m_records;

    static inline bool s_waitingForCloudData = false;
    static inline CloudProgressSync* s_instance = nullptr;
    static constexpr const char* kDataVersionKey = "cloudDataVersion";
    static constexpr const char* kMirrorFileFormat = "/cloud_%s.dat";
    static constexpr const char* kPassPhraseFormat = "%s:%s";
    static constexpr const char* kPassPhraseText = "mirror";

    void Ctor() { MonoBehaviour::Ctor(); }
    void Awake();
    void OnDestroy();

    static bool get_IsWaitingForCloudData() { return s_waitingForCloudData; }
    static void set_IsWaitingForCloudData(bool value) { s_waitingForCloudData = value; }
    static void StopWaitingForCloudData() { s_waitingForCloudData = false; }
    static bool CanSync();
    // The backend's data version after a successful user-data write (the session tells it).
    static void NoteDataVersion(int32_t version);

    void Initialize();
    void Resume();
    void ReleaseMirror();
    void OpenMirror(rt::String* playerId);
    static bool MirrorExists(rt::String* playerId);
    static std::string MirrorPath(const std::string& playerId);
    void RegisterRecords(bool seedMirror);
    void AddRecord(std::unique_ptr<cloud::ICloudRecord> record);
    cloud::ICloudRecord* FindRecord(const std::string& key);
    void Sync(bool send);
    void SyncAndSend() { Sync(true); }
    void RequestCloudData();
    void RequestCloudKeys(const std::vector<std::string>& keys);
    void OnCloudData(int32_t generation, const std::vector<std::pair<std::string, std::string>>& values,
                     int32_t dataVersion);
    void OnCloudDataFailed(int32_t generation);
    void ApplyRecordsToProgress();
    void UploadAll();
    void UploadKeys(const std::vector<std::string>& keys);
    void UploadKey(rt::String* key);
    static void SendValues(rt::Dictionary<rt::String*, rt::String*>* values);
    void SendDiffs(rt::Dictionary<rt::String*, RecordDiff*>* diffs);
    void OnScriptMerged(rt::String* key, rt::String* value);
    void OnScriptFailed(rt::String* key, int32_t code);
    // The record's current progress value (what Sync applies).
    std::string ProgressValue(cloud::ICloudRecord& record);
    void WriteToProgress(cloud::ICloudRecord& record);

    static void RegisterClass(rt::Image* image);

private:
    std::vector<std::unique_ptr<cloud::ICloudRecord>>& Records();
};
