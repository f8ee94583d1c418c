/*
 * Each request does its disk work inside the call itself: it counts the request, sorts the names
 * into found, failed and missing, and queues a closure holding the results. pump later runs those
 * closures, so a callback never fires from within loadMetadataAsync or load. One unanswered name
 * silences the whole request, callbacks included. Metadata is all or nothing, while a download may
 * report success for some names and failure for others.
 */
#include "game/services/LocalAssetService.h"

#include <openssl/evp.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace
{
namespace fs = std::filesystem;

// A file name the server may serve: no folder part, no parent reference.
bool SafeName(const std::string& name)
{
    // A std::string can carry a NUL where C file calls stop reading, so the name checked and the
    // name opened could differ without the last test.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}
} // namespace

LocalAssetService::LocalAssetService(std::string serverFolder, std::string downloadFolder)
    : m_serverFolder(std::move(serverFolder)), m_downloadFolder(std::move(downloadFolder))
{
}

std::string LocalAssetService::fileHash(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, EVP_md5(), nullptr);
    char buffer[1 << 16];
    // The last block is usually short and sets the stream's fail state, yet gcount still holds its
    // size: 70000 bytes arrive as 65536 and then 4464.
    while (in)
    {
        in.read(buffer, sizeof buffer);
        if (in.gcount() > 0)
            EVP_DigestUpdate(context, buffer, size_t(in.gcount()));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context, digest, &length);
    EVP_MD_CTX_free(context);
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i)
    {
        // High half first: the byte 0x3a gives "3" and then "a".
        text += kDigits[digest[i] >> 4];
        text += kDigits[digest[i] & 15];
    }
    return text;
}

// Empty for an unsafe name as well as for one that is no regular file; the requests report both as
// missing.
std::string LocalAssetService::ServerPath(const std::string& name) const
{
    if (!SafeName(name))
        return {};
    const std::string path = (fs::path(m_serverFolder) / name).string();
    std::error_code error;
    return fs::is_regular_file(path, error) ? path : std::string();
}

bool LocalAssetService::Unanswered(const Names& names) const
{
    for (const std::string& name : names)
        if (m_unanswered.count(name) != 0)
            return true;
    return false;
}

void LocalAssetService::loadMetadataAsync(const Names& names, MetadataSuccess onSuccess, Failure onFailure)
{
    ++m_metadataRequests;
    if (Unanswered(names))
        return;
    std::map<std::string, Info> found;
    Names failed, missing;
    for (const std::string& name : names)
    {
        // Tested before the folder is looked at, so a name set to fail counts as failed even when
        // the server has no such file.
        if (m_failing.count(name) != 0)
        {
            failed.push_back(name);
            continue;
        }
        const std::string path = ServerPath(name);
        if (path.empty())
        {
            missing.push_back(name);
            continue;
        }
        Info info;
        auto reported = m_reportedHashes.find(name);
        info.hash = reported != m_reportedHashes.end() ? reported->second : fileHash(path);
        std::error_code error;
        info.size = int64_t(fs::file_size(path, error));
        found[name] = info;
    }
    m_queue.push_back(
        [found, failed, missing, onSuccess, onFailure]
        {
            // With one bad name among three, the two infos found are dropped and only onFailure
            // runs.
            if (failed.empty() && missing.empty())
            {
                if (onSuccess)
                    onSuccess(found);
            }
            else if (onFailure)
                onFailure(failed, missing);
        });
}

void LocalAssetService::load(const Names& names, LoadSuccess onSuccess, Failure onFailure,
                             Progress onProgress)
{
    ++m_loadRequests;
    if (Unanswered(names))
        return;
    std::map<std::string, std::string> stored;
    Names failed, missing;
    // total covers every served file, also one set to fail: with files of 300 and 100 bytes and
    // the second failing, progress reports 300 of 400.
    double done = 0, total = 0;
    for (const std::string& name : names)
    {
        const std::string path = ServerPath(name);
        std::error_code error;
        if (!path.empty())
            total += double(fs::file_size(path, error));
    }
    for (const std::string& name : names)
    {
        if (m_failing.count(name) != 0)
        {
            failed.push_back(name);
            continue;
        }
        const std::string path = ServerPath(name);
        if (path.empty())
        {
            missing.push_back(name);
            continue;
        }
        std::error_code error;
        fs::create_directories(m_downloadFolder, error);
        // Every download gets a file of its own, also when the same bytes came before: the copy the game
        // uses now is never written over, and deleting a download that fails its check leaves it alone.
        const std::string hash = fileHash(path);
        fs::path target = fs::path(m_downloadFolder) / (hash + "_" + name);
        for (int copy = 2; fs::exists(target, error); ++copy)
            target = fs::path(m_downloadFolder) / (hash + "-" + std::to_string(copy) + "_" + name);
        // Without an overwrite option an existing target is an error, which counts the name as
        // failed.
        if (!fs::copy_file(path, target, fs::copy_options::none, error))
        {
            failed.push_back(name);
            continue;
        }
        stored[name] = target.string();
        done += double(fs::file_size(path, error));
    }
    m_queue.push_back(
        [stored, failed, missing, done, total, onSuccess, onFailure, onProgress]
        {
            // Progress comes first, and a mixed result then calls both onSuccess and onFailure.
            if (onProgress)
                onProgress(stored, failed, done, total);
            if (!stored.empty() && onSuccess)
                onSuccess(stored);
            if ((!failed.empty() || !missing.empty()) && onFailure)
                onFailure(failed, missing);
        });
}

void LocalAssetService::pump()
{
    if (m_stalled)
        return;
    // An answer may make a new request, which pushes onto m_queue; looping over the swapped-out
    // queue keeps the iteration valid and leaves that request's answer for the next pump.
    std::deque<std::function<void()>> due;
    due.swap(m_queue);
    for (auto& answer : due)
        answer();
}
