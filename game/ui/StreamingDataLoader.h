// The loader of the game's tunable data files (the configuration, the item catalog, ...). It delivers the
// file's text from the best source there is: the member named after the file in the remote application
// configuration, else the copy the online asset service downloads, else the copy built in with the
// application in its streaming-assets folder. Downloaded and built-in copies are enciphered with a digest
// header (EncryptedTextFileReader); a missing, short or tampered download falls back to the built-in copy.
// Callbacks run on the main thread (the services' pump); the owner cancels them when it goes away.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/runtime/Delegate.h"
#include "platform/runtime/Runtime.h"

struct SaveCipher;

struct StreamingTextCallback : rt::TypedDelegate<void(rt::String*)>
{
};
// The failure with the service's message.
struct StreamingFailedCallback : rt::TypedDelegate<void(rt::String*)>
{
};
// The failure without a message (owners that only need to know).
struct StreamingFailureCallback : rt::TypedDelegate<void()>
{
};

// Reads the enciphered data-file format: the 20-byte digest of the rest, then the cipher text of UTF-8 text.
struct EncryptedTextFileReader : rt::Object
{
    SaveCipher* m_cipher;

    void Ctor(rt::String* passPhrase);
    // The text; the empty text for a missing file, one shorter than the digest, or one whose digest differs.
    rt::String* ReadText(rt::String* path);
};

struct StreamingDataLoader : rt::Object
{
    // The message that asks for the built-in copy, and the built-in copies' folder in the streaming assets.
    static constexpr const char* kUseBuiltInMessage = "use the built-in copy";
    static constexpr const char* kBuiltInFolder = "Data/";

    rt::String* m_fileName;
    EncryptedTextFileReader* m_reader;
    bool m_isLoaded;
    StreamingTextCallback* m_onLoaded;
    StreamingFailedCallback* m_onFailed;
    StreamingFailureCallback* m_onFailedPlain;
    bool m_listening; // on the services manager's two remote-configuration events

    void Ctor(rt::String* fileName, rt::String* passPhrase);
    void Finalize();
    // Starts the delivery (see the file comment); one of the callbacks runs, at once or in a later pump.
    void Load(StreamingTextCallback* onLoaded, StreamingFailedCallback* onFailed);
    // The same with a failure callback that takes no message.
    void Start(StreamingTextCallback* onLoaded, StreamingFailureCallback* onFailed);
    void CancelCallbacks();
    bool get_IsLoaded() { return m_isLoaded; }

    void OnRemoteConfigReceived();
    void OnRemoteConfigFailed();
    void LoadFromAssets(bool builtInOnly);
    void OnAssetsFailed(const std::vector<std::string>& failed, const std::vector<std::string>& unknown,
                        int32_t code, const std::string& message);
    void OnAssetsLoaded(const std::map<std::string, std::string>& paths);
    // The built-in copy's path: the streaming-assets folder, the built-in folder, the file name.
    std::string BuiltInPath();

    static void RegisterClass(rt::Image* image);

private:
    void Deliver(rt::String* text);
    void Fail(const std::string& message);
    void StopListening();
};
