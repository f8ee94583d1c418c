// The asset-download service on this machine: serves the files of a server folder. Their
// information carries the MD5 of the file's bytes; a download copies the file into the asset download
// folder under a name made of its hash and file name (with a copy number when that name is taken), so a
// new copy never overwrites an older one.
// Answers are delivered in the next pump on the calling (main) thread. Test hooks make names go
// unanswered, fail, report a wrong hash, or hold every answer back.
#pragma once

#include <deque>
#include <set>

#include "game/services/Assets.h"

class LocalAssetService : public game::Assets
{
public:
    LocalAssetService(std::string serverFolder, std::string downloadFolder);

    void loadMetadataAsync(const Names& names, MetadataSuccess onSuccess, Failure onFailure) override;
    void load(const Names& names, LoadSuccess onSuccess, Failure onFailure, Progress onProgress) override;
    // Runs the answers queued before this pump began, oldest first (unless stalled).
    void pump() override;

    const std::string& downloadFolder() const { return m_downloadFolder; }
    // The lower-case hexadecimal MD5 of a file's bytes; empty when it cannot be read.
    static std::string fileHash(const std::string& path);

    // Test hooks.
    void setUnanswered(const std::string& name) { m_unanswered.insert(name); }
    void setFailing(const std::string& name) { m_failing.insert(name); }
    void setReportedHash(const std::string& name, const std::string& hash) { m_reportedHashes[name] = hash; }
    void setStalled(bool stalled) { m_stalled = stalled; }
    // Drops every hook above: the service answers from its folder again.
    void clearTestHooks()
    {
        m_unanswered.clear();
        m_failing.clear();
        m_reportedHashes.clear();
        m_stalled = false;
    }
    size_t pendingAnswers() const { return m_queue.size(); }
    int metadataRequests() const { return m_metadataRequests; }
    int loadRequests() const { return m_loadRequests; }

private:
    std::string ServerPath(const std::string& name) const;
    bool Unanswered(const Names& names) const;

    std::string m_serverFolder;
    std::string m_downloadFolder;
    std::deque<std::function<void()>> m_queue;
    std::set<std::string> m_unanswered;
    std::set<std::string> m_failing;
    std::map<std::string, std::string> m_reportedHashes;
    bool m_stalled = false;
    int m_metadataRequests = 0;
    int m_loadRequests = 0;
};
