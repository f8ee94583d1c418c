#include "game/services/CloudSave.h"

#include "game/services/CloudStorage.h"

#include <cstdint>
#include <cstdio>

namespace services_sdk
{
namespace
{
// Reads the file and keeps this device's progress over any cloud copy; the base lives in memory.
class UnmergedProgress final : public CloudSave::Progress
{
public:
    explicit UnmergedProgress(std::function<std::string()> read) : m_read(std::move(read)) {}
    std::string Read() override { return m_read(); }
    bool Merge(const std::string&, const std::string&, std::string& outcome) override
    {
        outcome = "this device's progress kept";
        return true;
    }
    std::string ReadBase() override { return m_base; }
    void WriteBase(const std::string& file) override { m_base = file; }

private:
    std::function<std::string()> m_read;
    std::string m_base;
};
} // namespace

CloudSave::CloudSave(game::Storage& storage, std::unique_ptr<Progress> progress,
                     std::function<void(const std::string&)> log)
    : m_storage(storage), m_progress(std::move(progress)), m_log(std::move(log)),
      m_self(std::make_shared<CloudSave*>(this))
{
}

CloudSave::CloudSave(game::Storage& storage, std::function<std::string()> readProgress,
                     std::function<void(const std::string&)> log)
    : CloudSave(storage, std::make_unique<UnmergedProgress>(std::move(readProgress)), std::move(log))
{
}

CloudSave::~CloudSave()
{
    *m_self = nullptr;
    if (m_stored > 0)
        m_log("cloud save at the end: " + std::to_string(m_stored) + " written, the last " +
              Described(m_lastStored));
}

std::string CloudSave::Encode(const std::string& bytes)
{
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3)
    {
        const uint32_t v = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 |
                           uint32_t(uint8_t(bytes[i + 2]));
        out += kDigits[v >> 18 & 63];
        out += kDigits[v >> 12 & 63];
        out += kDigits[v >> 6 & 63];
        out += kDigits[v & 63];
    }
    if (i < bytes.size())
    {
        const bool two = i + 1 < bytes.size();
        const uint32_t v =
            uint32_t(uint8_t(bytes[i])) << 16 | (two ? uint32_t(uint8_t(bytes[i + 1])) << 8 : 0u);
        out += kDigits[v >> 18 & 63];
        out += kDigits[v >> 12 & 63];
        out += two ? kDigits[v >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

bool CloudSave::Decode(const std::string& text, std::string& bytes)
{
    bytes.clear();
    if (text.size() % 4 != 0)
        return false;
    auto digit = [](char c) -> int
    {
        if (c >= 'A' && c <= 'Z')
            return c - 'A';
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 26;
        if (c >= '0' && c <= '9')
            return c - '0' + 52;
        if (c == '+')
            return 62;
        if (c == '/')
            return 63;
        return -1;
    };
    bytes.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4)
    {
        const bool last = i + 4 == text.size();
        const int pad = last ? (text[i + 3] == '=' ? (text[i + 2] == '=' ? 2 : 1) : 0) : 0;
        uint32_t v = 0;
        for (int j = 0; j < 4; ++j)
        {
            const int d = j >= 4 - pad ? 0 : digit(text[i + j]);
            if (d < 0)
                return false;
            v = v << 6 | uint32_t(d);
        }
        bytes += char(v >> 16 & 0xff);
        if (pad < 2)
            bytes += char(v >> 8 & 0xff);
        if (pad < 1)
            bytes += char(v & 0xff);
    }
    return true;
}

std::string CloudSave::Described(const std::string& value)
{
    // FNV-1a, 64 bits: enough to tell two saves apart in a log.
    uint64_t hash = 14695981039346656037ull;
    for (const char c : value)
    {
        hash ^= uint8_t(c);
        hash *= 1099511628211ull;
    }
    char digest[17];
    std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(hash));
    return std::to_string(value.size()) + " bytes, digest " + digest;
}

void CloudSave::ProgressSaved()
{
    m_pending = true;
    SendIfDue();
}

void CloudSave::SendIfDue()
{
    if (m_pending && m_open && !m_sending && !m_reading && m_retryIn <= 0.0f)
        Send();
}

void CloudSave::SessionOpened()
{
    m_open = true;
    m_retryIn = 0.0f;
    // A session that opens while the last one's read is on its way (a login as another player) reads
    // again once that answer is in: the answer belongs to the session before.
    if (m_reading)
    {
        m_readAgain = true;
        return;
    }
    ReadCloud();
}

void CloudSave::ReadCloud()
{
    m_reading = true;
    m_readAgain = false;
    std::weak_ptr<CloudSave*> self = m_self;
    m_storage.get(
        kKey,
        [self](const std::string&, const std::string& value)
        {
            auto alive = self.lock();
            if (alive == nullptr || *alive == nullptr)
                return;
            CloudSave& save = **alive;
            save.m_reading = false;
            if (save.m_readAgain)
                return save.ReadCloud();
            save.Received(value);
            // A save made while no session was open (offline, or the server away), or the merged progress,
            // goes up now.
            save.SendIfDue();
        },
        [self](const std::string&, int32_t error)
        {
            auto alive = self.lock();
            if (alive == nullptr || *alive == nullptr)
                return;
            CloudSave& save = **alive;
            save.m_reading = false;
            if (save.m_readAgain)
                return save.ReadCloud();
            // No save under the key yet is no news: a new player's first session. A copy the read could not
            // bring (the server away) is met again as a conflict if this device's write finds one.
            if (error != 1)
                save.m_log("cloud save not read: error " + std::to_string(error));
            save.SendIfDue();
        });
}

void CloudSave::Received(const std::string& value)
{
    m_lastStored = value;
    m_log("cloud save read: " + Described(value));
    // Whatever this device holds beyond the cloud's copy goes up next (nothing when the two are one); a
    // copy that was refused is replaced by this device's progress.
    MergeValue(value);
    m_pending = true;
}

bool CloudSave::MergeValue(const std::string& value)
{
    std::string file;
    if (!Decode(value, file) || file.empty())
    {
        m_log("cloud save refused: damaged (not a Base64 text), " + Described(value));
        return false;
    }
    const std::string base = m_progress->ReadBase();
    if (file == base)
    {
        m_log("cloud save is the one this device last agreed on");
        return true;
    }
    std::string outcome;
    if (!m_progress->Merge(file, base, outcome))
    {
        m_log("cloud save refused: damaged (" + outcome + "), " + Described(value));
        return false;
    }
    m_progress->WriteBase(file);
    m_log("cloud save applied: " + outcome);
    return true;
}

std::string CloudSave::Resolve(const std::string& local, const std::string& remote)
{
    m_log("cloud save met a newer copy: " + Described(remote));
    if (!MergeValue(remote))
        return local;
    const std::string merged = Encode(m_progress->Read());
    return merged.empty() ? local : merged;
}

void CloudSave::Update(float realDeltaSeconds)
{
    if (m_retryIn <= 0.0f)
        return;
    m_retryIn -= realDeltaSeconds;
    if (m_retryIn <= 0.0f)
    {
        m_retryIn = 0.0f;
        SendIfDue();
    }
}

void CloudSave::Send()
{
    const std::string value = Encode(m_progress->Read());
    m_pending = false;
    if (value.empty() || value == m_lastStored)
        return;
    m_sending = true;
    // What goes up: this value, or the merge a conflict makes of it.
    auto written = std::make_shared<std::string>(value);
    std::weak_ptr<CloudSave*> self = m_self;
    m_storage.set(
        kKey, value,
        [self, written](const std::string&)
        {
            auto alive = self.lock();
            if (alive == nullptr || *alive == nullptr)
                return;
            CloudSave& save = **alive;
            save.m_sending = false;
            save.m_lastStored = *written;
            std::string file;
            if (Decode(*written, file))
                save.m_progress->WriteBase(file);
            // The first write of the run and the first after a failure are told; the others only count.
            if (save.m_stored++ == 0 || save.m_failedSinceStored)
                save.m_log("cloud save stored: " + Described(*written));
            save.m_failedSinceStored = false;
            // A save that came while this one was on its way goes up next.
            save.SendIfDue();
        },
        [self](const std::string&, int32_t error)
        {
            auto alive = self.lock();
            if (alive == nullptr || *alive == nullptr)
                return;
            CloudSave& save = **alive;
            save.m_sending = false;
            save.m_pending = true;
            save.m_failedSinceStored = true;
            save.m_retryIn = kRetrySeconds;
            save.m_log("cloud save not stored (error " + std::to_string(error) + "): trying again in " +
                       std::to_string(int(kRetrySeconds)) + " s");
        },
        // The cloud holds a copy another write left since this device's last: merged into this device's
        // progress, and the merge goes up in its place.
        [self, written](const std::string&, const std::string& local, const std::string& remote)
        {
            auto alive = self.lock();
            if (alive == nullptr || *alive == nullptr)
                return local;
            *written = (*alive)->Resolve(local, remote);
            return *written;
        });
}
} // namespace services_sdk
