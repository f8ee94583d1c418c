/*
 * Keeps downloaded assets in a cache folder and loads them whole or by resuming a partial file, as
 * selectLoader decides. Bytes go through an AssetFileWriter into a temporary file; size and MD5
 * are checked before a file takes the asset's name, and then its hash is recorded. A transfer that
 * ends without an HTTP status leaves a ".part" file with its own record for a later resume. The
 * loaders stay alive through the shared pointer in their callbacks, so they must be owned by one,
 * and each holds one writer and thus runs one load at a time.
 */
#include "Nimbrel/source/assets/AssetCache.h"

#include "Nimbrel/source/assets/AssetsJsonParser.h"
#include "Nimbrel/source/core/AsyncServiceBase.h"
#include "Nimbrel/source/core/CloudRegistryValues.h"
#include "Nimbrel/source/core/Digests.h"
#include "Nimbrel/source/core/Exception.h"
#include "Vortel/modules/io/FileSystem.h"
#include "Vortel/modules/io/PathName.h"
#include "Vortel/modules/io/StorageRoots.h"
#include "Vortel/modules/lang/Log.h"
#include "Vortel/modules/net/AsyncHttpRequest.h"
#include "Vortel/modules/net/HttpTaskQueue.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace hxn::assets
{

namespace
{

constexpr const char* kRecordPrefix = "assets#";

// A directory of that name does not count, only a regular file.
bool fileExists(const std::string& file)
{
    struct stat info;
    return ::stat(absolutePath(file).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Throws for a missing file, so a caller cannot mistake it for an empty one. The callers here turn
// the exception into "not cached" or a failed load.
int64_t fileSize(const std::string& file)
{
    struct stat info;
    if (::stat(absolutePath(file).c_str(), &info) != 0)
        throw Exception("File " + relativePath(file) + " does not exist.");
    return int64_t(info.st_size);
}

// A missing file is no error here. The failure code is ignored because this runs as cleanup, also
// inside catch blocks, where another exception would hide the result.
void removeFile(const std::string& file)
{
    std::error_code ignored;
    std::filesystem::remove(absolutePath(file), ignored);
}

// An existing target is replaced in one step, so a reader finds the old file or the new one. Both
// names lie in the cache folder.
void renameFile(const std::string& from, const std::string& to)
{
    if (std::rename(absolutePath(from).c_str(), absolutePath(to).c_str()) != 0)
        throw Exception("Could not rename " + relativePath(from) + ": " + std::strerror(errno));
}

// Size and MD5 of a downloaded file against the record; "" when they fit, else what does not.
std::string verify(const std::string& file, const Assets::Info& info, uint64_t written)
{
    // The bytes received and the size on disk must both fit. This cheap check goes first, so a
    // cut-off file is refused without reading it for the digest.
    if (int64_t(written) != info.size || fileSize(file) != info.size)
        return "Incorrect file size. Expected " + std::to_string(info.size) + " but got " +
               std::to_string(written) + ".";
    const std::string md5 = fileMd5(file);
    // Compared as text, so the record's hash has to be written the same way as hexDigest() writes
    // it.
    if (md5 != info.hash)
        return "Calculated checksum " + md5 + " differs from expected checksum " + info.hash + ".";
    return "";
}

void logWarning(const char* source, const char* function, int line, const char* format, const std::string& value)
{
    lang::log::print("Assets", source, function, line, lang::log::WARNING, format, value.c_str());
}

} // namespace

std::string relativePath(const std::string& file)
{
    return std::string(kCacheFolder) + "/" + file;
}

std::string absolutePath(const std::string& file)
{
    return io::PathName(io::getAppDataRoot(), relativePath(file)).str();
}

std::string fileMd5(const std::string& file)
{
    const int fd = ::open(absolutePath(file).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw Exception("File " + relativePath(file) + " does not exist.");
    // Blocks of 64 KiB straight from the file: the check costs little more than the digest itself, and
    // no asset is held whole in memory.
    Md5Hasher hasher;
    std::vector<char> block(size_t(64) << 10);
    ssize_t got = 0;
    // A read interrupted by a signal is repeated. The loop ends with 0 at the end of the file or a
    // negative value on a real error, which is examined only after the descriptor is closed.
    while ((got = ::read(fd, block.data(), block.size())) > 0 || (got < 0 && errno == EINTR))
        if (got > 0)
            hasher.update(block.data(), size_t(got));
    ::close(fd);
    if (got < 0)
        throw Exception("File " + relativePath(file) + " could not be read.");
    hasher.finish();
    return hasher.hexDigest();
}

std::string AssetHashStore::get(const std::string& file) const
{
    // A record whose file is gone counts as no record, so a deleted asset is fetched again.
    if (!fileExists(file))
        return "";
    return CloudRegistryValues::getValue(kRecordPrefix + file);
}

void AssetHashStore::set(const std::string& file, const std::string& value) const
{
    CloudRegistryValues::setValue(kRecordPrefix + file, value);
}

void AssetHashStore::remove(const std::string& file) const
{
    CloudRegistryValues::removeValue(kRecordPrefix + file);
}

// Compares the recorded hash and the size on disk but does not read the content again; the digest
// was checked when the record was written. A new hash in info makes the cached copy stale, and an
// empty record never matches, even against an empty hash.
bool isAssetCached(const Assets::Info& info)
{
    try
    {
        const std::string record = AssetHashStore().get(info.name);
        return !record.empty() && record == info.hash && fileSize(info.name) == info.size;
    }
    catch (const std::exception&)
    {
        return false;
    }
}

std::string getAssetPath(const std::string& name)
{
    // The name is tested before it is made into a path. An empty answer means a refused name or no
    // such file; neither the record nor the hash is consulted.
    if (!isSafeAssetName(name) || !fileExists(name))
        return "";
    return absolutePath(name);
}

void excludeFromBackup(const std::string& relative)
{
    // The platform's own mark, the one the device's backup reads; the file is the one this cache wrote
    // under the application-data folder.
    const std::string path = io::PathName(io::getAppDataRoot(), relative).str();
    // An asset that could not be marked is still usable, so a failure here is dropped.
    try
    {
        io::setExcludeFromBackupFlag_iOS(path, true);
    }
    catch (const std::exception&)
    {
    }
}

// Throws when the file cannot be opened, so a writer that exists has started with an open file.
AssetFileWriter::AssetFileWriter(const std::string& absolute, const char* mode)
    : m_file(std::fopen(absolute.c_str(), mode))
{
    if (!m_file)
        throw Exception("Could not open " + absolute + ": " + std::strerror(errno));
}

AssetFileWriter::~AssetFileWriter()
{
    close();
}

void AssetFileWriter::write(const char* data, size_t size)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Data that arrives after close() is dropped.
    if (!m_file)
        return;
    const size_t wrote = std::fwrite(data, 1, size, m_file);
    // A short write marks the writer as failed for good and adds nothing to the count: written()
    // covers only blocks that went out whole.
    if (wrote != size)
    {
        m_failed = true;
        lang::log::print("HttpDataWriter", "core/HttpDataWriter", "writeFunc", __LINE__, lang::log::ERROR,
                         "Write failed: %s", std::strerror(errno));
        return;
    }
    m_written += wrote;
}

// May be called twice, as the loaders close the writer and its destructor does so again. Buffered
// data is flushed here and a full disk may show only now, so failed() gives its final answer only
// after this call.
void AssetFileWriter::close()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_file && std::fclose(m_file) != 0)
        m_failed = true;
    m_file = nullptr;
}

uint64_t AssetFileWriter::written() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_written;
}

bool AssetFileWriter::failed() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_failed;
}

CdnAssetLoader::~CdnAssetLoader() = default;

void CdnAssetLoader::load(const std::string& url, int32_t /*option*/, const std::shared_ptr<AssetFileWriter>& writer,
                          const std::vector<std::string>& headerLines, Done done)
{
    net::AsyncHttpRequest request = net::AsyncHttpRequest::get(url, kTransferTimeoutMs);
    for (const std::string& line : headerLines)
        request.addHeader(line);
    // The callback holds its own share of the writer, which keeps the file object alive as long as
    // the request can deliver data.
    request.onReceive([writer](const char* data, size_t size) { writer->write(data, size); });
    // Both 200 and 206 count as success; the status is passed on because a resumed load has to
    // treat a whole body and a range differently.
    request.onComplete(
        [done](net::HttpResponse&& response)
        { done(response.statusCode == 200 || response.statusCode == 206, response.statusCode); });
    request.onFail(
        [done, url](net::HttpError&& error)
        {
            lang::log::print("CdnAssetLoader", "assets/CdnAssetLoader", "load", __LINE__, lang::log::ERROR,
                             "Unable to load resource %s + url + %s", url.c_str(), error.message.c_str());
            // Status 0 stands for "no HTTP answer", which lets a loader tell a broken transfer,
            // worth resuming, from an error reply.
            done(false, 0);
        });
    request.execute(m_service.getHttpQueue());
}

AssetLoader::~AssetLoader() = default;

void LoadAssetFromBeginning::load(const Assets::Info& info, int32_t option, Done done)
{
    try
    {
        // Opening a file does not create its folder, so the first load into an empty data root
        // would fail without this.
        std::filesystem::create_directories(io::PathName(io::getAppDataRoot(), kCacheFolder).str());
        // Mode "wb" empties a temporary file left over from an earlier attempt.
        m_writer = std::make_shared<AssetFileWriter>(absolutePath(info.name + ".tmp"), "wb");
        auto self = shared_from_this();
        m_loader->load(info.url, option, m_writer, {},
                       [self, info, done](bool ok, int status) { self->completed(info, ok, status, done); });
    }
    catch (const std::exception&)
    {
        m_writer.reset();
        done(false);
    }
}

void LoadAssetFromBeginning::completed(const Assets::Info& info, bool ok, int status, const Done& done)
{
    const std::string tmp = info.name + ".tmp";
    // Closed before anything is read: the flush may still fail, and the check below opens the file
    // by name and needs all its bytes on disk.
    m_writer->close();
    const uint64_t written = m_writer->written();
    const bool writeFailed = m_writer->failed();
    m_writer.reset();
    try
    {
        if (ok)
        {
            // Verified before it replaces anything: a bad download leaves the cached copy and its record.
            const std::string fault = writeFailed ? std::string("Write failed.") : verify(tmp, info, written);
            if (!fault.empty())
            {
                logWarning("assets/LoadAssetFromBeginning", "completed", __LINE__, "Refused download: %s", fault);
                removeFile(tmp);
                done(false);
                return;
            }
            const std::string md5 = info.hash;
            // Renamed first, recorded second. A stop between the two leaves a good file with an
            // old record or none, which at worst costs another download; the other order could
            // vouch for an old file of the same size.
            renameFile(tmp, info.name);
            AssetHashStore().set(info.name, md5);
            done(true);
            return;
        }
        if (status != 0)
        {
            // An answer with an error status: its body is no asset content and is not kept.
            removeFile(tmp);
        }
        else if (fileExists(tmp))
        {
            logWarning("assets/LoadAssetFromBeginning", "createPartialFile", __LINE__,
                       "Couldn't complete the saving of asset %s, creating the partial file to resume later.",
                       info.name);
            renameFile(tmp, info.name + ".part");
            // This is the hash the finished asset should have, not that of the partial content. A
            // later load compares it to see whether the partial file still belongs to the same
            // asset.
            AssetHashStore().set(info.name + ".part", info.hash);
        }
        done(false);
    }
    catch (const std::exception&)
    {
        done(false);
    }
}

void ResumeLoadAsset::load(const Assets::Info& info, int32_t option, Done done)
{
    try
    {
        const std::string part = info.name + ".part";
        // Without a partial file this throws, and the load ends with done(false).
        const int64_t have = fileSize(part);
        // Offsets count from 0, so the size on disk is the first byte still missing: with 400
        // bytes held, the range starts at 400.
        const std::string range = "Range: bytes=" + std::to_string(have) + "-" + std::to_string(info.size);
        // The ranged bytes are staged apart: only a 206 answer appends them to the partial file.
        m_writer = std::make_shared<AssetFileWriter>(absolutePath(part + ".tmp"), "wb");
        auto self = shared_from_this();
        m_loader->load(info.url, option, m_writer, {range},
                       [self, info, option, done](bool ok, int status)
                       { self->completed(info, option, ok, status, done); });
    }
    catch (const std::exception&)
    {
        m_writer.reset();
        done(false);
    }
}

void ResumeLoadAsset::completed(const Assets::Info& info, int32_t option, bool ok, int status, const Done& done)
{
    const std::string part = info.name + ".part";
    const std::string staged = part + ".tmp";
    m_writer->close();
    const uint64_t stagedBytes = m_writer->written();
    const bool writeFailed = m_writer->failed();
    m_writer.reset();
    AssetHashStore store;
    try
    {
        // When the transfer or a write failed, only the staged bytes are dropped. The partial file
        // and its record stay, and the whole asset is tried below.
        if (ok && !writeFailed)
        {
            uint64_t total = 0;
            if (status == 206)
            {
                // Append the staged range to the partial file.
                std::FILE* in = std::fopen(absolutePath(staged).c_str(), "rb");
                std::FILE* out = std::fopen(absolutePath(part).c_str(), "ab");
                bool copied = in && out;
                char chunk[65536];
                size_t read = 0;
                while (copied && (read = std::fread(chunk, 1, sizeof chunk, in)) > 0)
                    copied = std::fwrite(chunk, 1, read, out) == read;
                if (in)
                    std::fclose(in);
                // The last buffered bytes are written by this close, so its failure counts as a
                // failed copy.
                if (out && std::fclose(out) != 0)
                    copied = false;
                // Removed before the result is looked at, so the staged file goes in either case.
                removeFile(staged);
                // Goes to the catch below, which reports failure without trying the whole asset.
                if (!copied)
                    throw Exception("Could not complete " + relativePath(part));
                // The size of the joined file: 400 bytes held and 600 appended give 1000, which
                // must equal info.size.
                total = uint64_t(fileSize(part));
            }
            else
            {
                // A whole answer to the range: it replaces the partial file.
                renameFile(staged, part);
                total = stagedBytes;
            }
            const std::string fault = verify(part, info, total);
            if (fault.empty())
            {
                // The same order as for a whole download, name first and record second; the
                // partial file's record goes last, as its file no longer exists under that name.
                renameFile(part, info.name);
                store.set(info.name, info.hash);
                store.remove(part);
                done(true);
                return;
            }
            // The resumed file is not the asset: it is dropped and the whole asset fetched once more.
            logWarning("assets/ResumeLoadAsset", "completed", __LINE__, "Refused resumed download: %s", fault);
            removeFile(part);
            store.remove(part);
        }
        else
            removeFile(staged);
    }
    catch (const std::exception&)
    {
        removeFile(staged);
        done(false);
        return;
    }
    logWarning("assets/ResumeLoadAsset", "completed", __LINE__,
               "Couldn't resume downloading of %s, trying to load the whole file", info.name);
    // Reached after a failed transfer or a refused file. done is handed on and not called here, so
    // the caller gets its answer from the whole load.
    m_whole->load(info, option, done);
}

namespace conditions
{

Condition partialFileExists()
{
    return [](const Assets::Info& info)
    {
        const std::string part = relativePath(info.name + ".part");
        lang::log::print("Assets", "assets/PartialFileExists", "operator()", __LINE__, lang::log::INFO,
                         "FileName %s", part.c_str());
        return fileExists(info.name + ".part");
    };
}

// A missing partial file or record gives an empty string, which matches no real hash, and a
// changed asset has another hash; either way the resume is turned down.
Condition assetHashUnchanged()
{
    return [](const Assets::Info& info) { return AssetHashStore().get(info.name + ".part") == info.hash; };
}

} // namespace conditions

// Resuming needs permission and every condition; the first that fails picks the whole download and
// the rest are not asked. With resumeAllowed set and an empty list of conditions, the resuming
// loader is chosen. It receives the whole loader as its fallback, and both share one
// CdnAssetLoader.
std::shared_ptr<AssetLoader> selectLoader(const LoaderConditions& conditions, const Assets::Info& info,
                                          core::AsyncServiceBase& service)
{
    auto cdn = std::make_shared<CdnAssetLoader>(service);
    auto whole = std::make_shared<LoadAssetFromBeginning>(cdn);
    if (!conditions.resumeAllowed)
        return whole;
    for (const conditions::Condition& condition : conditions.conditions)
        if (!condition(info))
            return whole;
    return std::make_shared<ResumeLoadAsset>(whole, cdn);
}

} // namespace hxn::assets
