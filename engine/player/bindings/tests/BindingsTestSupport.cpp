/*
 * Lets the binding tests step frames by hand, collect script log lines and console text, and build
 * small asset bundles on disk. RunFrame advances a private clock and then runs the script stages
 * against it. Log records and console text are process-wide, each appended to under its own mutex.
 * WriteTextAssetBundle stands apart from these and needs the persistent manager to be running.
 */
#include "engine/player/bindings/tests/BindingsTestSupport.h"

#include <mutex>

#include "engine/core/threads/Thread.h"
#include "engine/objects/BehaviourManager.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/PlayerInterface.h"
#include "engine/player/bindings/CoreBindings.h"

namespace bindtest
{
namespace
{
std::mutex s_LogMutex;

// Frame count and time of the test frames (a fixed 1/60 s per frame).
class Clock : public PlayerServices
{
public:
    // The three times are the same value, and only RunFrame moves it: after three frames it is
    // about 0.05 s and the frame count is 3.
    double GetCurrentTime() override { return m_Time; }
    double GetFixedStepTime() override { return m_Time; }
    double GetFrameTime() override { return m_Time; }
    int32_t GetFrameCount() override { return m_Frame; }
    double m_Time = 0.0;
    int32_t m_Frame = 0;
};
Clock s_Clock;
} // namespace

std::vector<SeenLog>& SeenLogs()
{
    static std::vector<SeenLog> logs;
    return logs;
}

// Must be called on the thread that ran the handler, since the thread is checked here. The lock
// covers the append; code that reads SeenLogs directly is outside it, so logging threads should
// have finished by then.
void RecordLog(const char* handler, rt::String* message)
{
    std::lock_guard<std::mutex> lock(s_LogMutex);
    SeenLogs().push_back(SeenLog{handler, rt::StringToUtf8(message), CurrentThread::IsMainThread()});
}

void RunFrame()
{
    // Installed on each frame, and advanced before any stage runs, so the stages see the new
    // frame's count and time.
    SetPlayerServices(&s_Clock);
    ++s_Clock.m_Frame;
    s_Clock.m_Time += 1.0 / 60.0;
    DelayedCallManager* delayed = GetDelayedCallManagerPtr();
    delayed->Update(kRunStartupFrame);
    GetBehaviourManager().Run();
    delayed->Update(kRunDynamicFrameRate);
    delayed->Update(kEndOfFrame);
    // Comes last so that lines queued by the stages above are handled before the test looks at the
    // results.
    DrainScriptLogQueue();
}
} // namespace bindtest

#include <cstdarg>
#include <cstdio>

#include "engine/core/utilities/Logging.h"

namespace bindtest
{
namespace
{
std::mutex s_ConsoleMutex;
std::string s_Console;

// Adds no separator between lines, and cuts a formatted line off at 8191 characters. The false
// result keeps the line off standard output.
bool CaptureConsole(::LogType, const char* format, va_list args)
{
    char buffer[8192];
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    std::lock_guard<std::mutex> lock(s_ConsoleMutex);
    s_Console += buffer;
    return false;
}
} // namespace

// Empties the shared text before hooking, so nothing carries over from an earlier capture. Keep
// one capture alive at a time: a second would clear the first one's text, and its destructor would
// remove the hook for both.
ConsoleCapture::ConsoleCapture()
{
    std::lock_guard<std::mutex> lock(s_ConsoleMutex);
    s_Console.clear();
    SetConsoleHook(&CaptureConsole);
}

ConsoleCapture::~ConsoleCapture()
{
    SetConsoleHook(nullptr);
}

// Returns a copy made under the lock, so lines printed later don't change it.
std::string ConsoleCapture::Text() const
{
    std::lock_guard<std::mutex> lock(s_ConsoleMutex);
    return s_Console;
}
} // namespace bindtest

#include <map>

#include "engine/files/archive/ArchiveStorageWriter.h"
#include "engine/objects/PersistentManager.h"
#include "engine/player/assetbundles/AssetBundle.h"
#include "engine/player/assetbundles/AssetBundleFileSystem.h"
#include "engine/scripting/TextAsset.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/SerializedFileFormat.h"
#include "engine/serialize/StreamedBinaryWriter.h"

namespace bindtest
{
namespace
{
template <class T> dynamic_array<uint8_t> StreamOut(T& object)
{
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter cache(bytes);
    StreamedBinaryWriter writer(TransferFileReferences);
    writer.GetCachedWriter().BeginWriting(&cache);
    object.TransferStreamWrite(writer);
    // Ends the cached writing before the bytes are returned, since data may still sit in the
    // writer's cache until then.
    writer.GetCachedWriter().EndWriting();
    return bytes;
}
} // namespace

bool WriteTextAssetBundle(const std::string& path, const std::string& bundleName,
                          const std::vector<std::pair<std::string, std::string>>& texts)
{
    // The serialized file: the bundle object at path ID 1, the text assets from 2 on. References are
    // written against the file's own path under the archive's mount point.
    const std::string node = "CAB-" + bundleName;
    const std::string filePath = GetArchiveMountPoint(node) + node;
    PersistentManager& manager = GetPersistentManager();
    // Gives an instance ID for a place in the file, so the bundle can refer to text assets that
    // have not been created yet.
    auto id = [&](int64_t pathID) { return manager.PathAndPathIdToInstanceId(filePath, pathID); };
    // Has to be set before the first StreamOut and cleared after the last one, because references
    // are written relative to this file.
    manager.SetWritingFile(filePath);
    std::vector<std::pair<int64_t, dynamic_array<uint8_t>>> objects;
    std::vector<int32_t> classes;
    {
        ::AssetBundle* bundle = CreateObjectOfClass<::AssetBundle>();
        bundle->SetName(bundleName.c_str());
        bundle->m_AssetBundleName.Assign(bundleName.c_str(), kMemString);
        bundle->m_RuntimeCompatibility = 1;
        for (size_t i = 0; i < texts.size(); ++i)
        {
            // Must match the numbering in the second loop: two texts get path IDs 2 and 3, with
            // preload slots 0 and 1, one slot per entry.
            const int64_t pathID = static_cast<int64_t>(i) + 2;
            bundle->m_PreloadTable.push_back(PPtr<::Object>::FromInstanceID(id(pathID)));
            AssetInfo info;
            info.preloadIndex = static_cast<int32_t>(i);
            info.preloadSize = 1;
            info.asset.SetInstanceID(id(pathID));
            bundle->m_Container.emplace(texts[i].first, info);
        }
        // With no texts there is no object at path ID 2, so the main asset stays unset.
        if (!texts.empty())
            bundle->m_MainAsset.asset.SetInstanceID(id(2));
        // The object is reduced to bytes here and can be deleted at once. The objects and classes
        // lists grow together, since AddObject below pairs them by index.
        objects.emplace_back(1, StreamOut(*bundle));
        classes.push_back(::AssetBundle::kClassID);
        ::Object::DeleteInstance(bundle);
    }
    for (size_t i = 0; i < texts.size(); ++i)
    {
        ::TextAsset* asset = CreateObjectOfClass<::TextAsset>();
        asset->SetName(texts[i].first.c_str());
        asset->SetScript(texts[i].second.c_str());
        objects.emplace_back(static_cast<int64_t>(i) + 2, StreamOut(*asset));
        classes.push_back(::TextAsset::kClassID);
        ::Object::DeleteInstance(asset);
    }
    manager.ClearWritingFile();

    SerializedFileWriter writer(17, false);
    // Adds one type per class, not per object: a bundle with three texts has four objects but two
    // types.
    std::map<int32_t, int32_t> typeKeys;
    for (int32_t classID : classes)
        if (typeKeys.count(classID) == 0)
            typeKeys[classID] = writer.AddType(classID, nullptr);
    for (size_t i = 0; i < objects.size(); ++i)
        writer.AddObject(objects[i].first, typeKeys[classes[i]], static_cast<int16_t>(classes[i]),
                         objects[i].second.data(), objects[i].second.size());
    const dynamic_array<uint8_t> file = writer.Write();

    // The archive around it: one LZ4 block, the serialized file as its one node.
    ArchiveStorageWriter archive;
    // The steps run in this order and stop at the first refusal, which makes the result false.
    return archive.Initialize(path.c_str(), false) && archive.BeginBlock(false, 2, 5, 0x20000) &&
           archive.AddData(file.data(), file.size()) && archive.AddNode(node.c_str(), 4, 0, file.size()) &&
           archive.Finalize(nullptr);
}
} // namespace bindtest
