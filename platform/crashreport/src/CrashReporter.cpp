/*
 * Writes each report to its own numbered file in a folder, once Start has accepted an application
 * id and a folder. Start moves the counter past files already there, and Report takes the next
 * number under the same mutex. SetSecret keeps a hash in place of its argument, and no report
 * contains either.
 */
#include "platform/crashreport/CrashReporter.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace crashreport
{
namespace
{
std::string Fingerprint(const std::string& text)
{
    uint64_t hash = 1469598103934665603ull; // FNV-1a
    // Read as unsigned char, since a negative char would be sign-extended and change the upper
    // bits of the hash too.
    for (const unsigned char c : text)
    {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    // Sixteen hex digits, padded with zeros, and the closing null.
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(hash));
    return out;
}
} // namespace

CrashReporter& CrashReporter::Shared()
{
    static CrashReporter client;
    return client;
}

void CrashReporter::SetSecret(const std::string& secret)
{
    // Hashing empty text would give a normal-looking fingerprint, so no secret is kept as an empty
    // string.
    m_secretFingerprint = secret.empty() ? std::string() : Fingerprint(secret);
}

bool CrashReporter::Start(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_appId.empty() || folder.empty())
        return false;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // create_directories also returns false for a folder that already exists, so the error code is
    // tested and not its result.
    if (error || !std::filesystem::is_directory(folder))
        return false;
    m_folder = folder;
    m_started = true;
    // Reports of earlier runs stay queued; new ones take the next free number.
    while (std::filesystem::exists(std::filesystem::path(m_folder) / ("report-" + std::to_string(m_next) + ".txt")))
        ++m_next;
    return true;
}

std::string CrashReporter::Report(const std::string& kind, const std::string& message, const std::string& stack)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_started)
        return std::string();
    // The number is used up even when the write fails, so a later report gets a new name.
    const std::string path =
        (std::filesystem::path(m_folder) / ("report-" + std::to_string(m_next++) + ".txt")).string();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "app " << m_appId << "\nkind " << kind << "\nmessage " << message << "\nstack " << stack << "\n";
    // Closing flushes the text, so a failed write shows in the test of `out` below.
    out.close();
    return out ? path : std::string();
}

std::vector<std::string> CrashReporter::ReportFiles() const
{
    std::vector<std::string> files;
    std::error_code error;
    if (m_folder.empty())
        return files;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder, error))
        if (entry.path().filename().string().rfind("report-", 0) == 0)
            files.push_back(entry.path().string());
    // Directory order is unspecified. The sort is by text, which puts report-10 before report-2.
    std::sort(files.begin(), files.end());
    return files;
}

void CrashReporter::ResetForTests()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_appId.clear();
    m_secretFingerprint.clear();
    m_folder.clear();
    m_started = false;
    m_next = 0;
}
} // namespace crashreport
