// The online services' asset-download service as the game calls it: the server's information of
// named files (their content hash) and the download of named files into the asset download folder.
// Every handler runs on the main thread, in the services' per-frame pump after the call.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace game
{
class Assets
{
public:
    struct Info
    {
        std::string hash; // MD5 of the file's bytes, 32 lower-case hexadecimal digits
        int64_t size = 0;
    };
    using Names = std::vector<std::string>;
    using MetadataSuccess = std::function<void(const std::map<std::string, Info>&)>;
    // (names that failed, names the server does not know)
    using Failure = std::function<void(const Names&, const Names&)>;
    using LoadSuccess = std::function<void(const std::map<std::string, std::string>&)>;
    // (files done so far: name -> local path, names left, bytes done, bytes in all)
    using Progress =
        std::function<void(const std::map<std::string, std::string>&, const Names&, double, double)>;

    virtual ~Assets() = default;
    virtual void loadMetadataAsync(const Names& names, MetadataSuccess onSuccess, Failure onFailure) = 0;
    virtual void load(const Names& names, LoadSuccess onSuccess, Failure onFailure, Progress onProgress) = 0;
    // The services' per-frame pump: delivers the answers that are due.
    virtual void pump() = 0;
};
} // namespace game
