#include "game/services/CloudSave.h"

#include "game/services/CloudStorage.h"

#include <cstdint>
#include <cstdio>

namespace services_sdk
{
CloudSave::CloudSave(game::Storage& storage, std::function<std::string()> readProgress,
                     std::function<void(const std::string&)> log)
    : m_storage(storage), m_readProgress(std::move(readProgress)), m_log(std::move(log)),
      m_self(std::make_shared<CloudSave*>(this))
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
    if (m_open && !m_sending && m_retryIn <= 0.0f)
        Send();
}

void CloudSave::SessionOpened()
{
    m_open = true;
    m_retryIn = 0.0f;
    std::weak_ptr<CloudSave*> self = m_self;
    m_storage.get(
        kKey,
        [self](const std::string&, const std::string& value)
        {
            auto alive = self.lock();
            if (alive == nullptr || *alive == nullptr)
                return;
            CloudSave& save = **alive;
            save.m_lastStored = value;
            save.m_log("cloud save read: " + Described(value));
        },
        [self](const std::string&, int32_t error)
        {
            auto alive = self.lock();
            if (alive == nullptr || *alive == nullptr)
                return;
            // No save under the key yet is no news: a new player's first session.
            if (error != 1)
                (*alive)->m_log("cloud save not read: error " + std::to_string(error));
        });
    // A save made while no session was open (offline, or the server away) goes up now.
    if (m_pending && !m_sending)
        Send();
}

void CloudSave::Update(float realDeltaSeconds)
{
    if (m_retryIn <= 0.0f)
        return;
    m_retryIn -= realDeltaSeconds;
    if (m_retryIn <= 0.0f)
    {
        m_retryIn = 0.0f;
        if (m_pending && m_open && !m_sending)
            Send();
    }
}

void CloudSave::Send()
{
    const std::string value = Encode(m_readProgress());
    m_pending = false;
    if (value.empty() || value == m_lastStored)
        return;
    m_sending = true;
    std::weak_ptr<CloudSave*> self = m_self;
    m_storage.set(
        kKey, value,
        [self, value](const std::string&)
        {
            auto alive = self.lock();
            if (alive == nullptr || *alive == nullptr)
                return;
            CloudSave& save = **alive;
            save.m_sending = false;
            save.m_lastStored = value;
            // The first write of the run and the first after a failure are told; the others only count.
            if (save.m_stored++ == 0 || save.m_failedSinceStored)
                save.m_log("cloud save stored: " + Described(value));
            save.m_failedSinceStored = false;
            // A save that came while this one was on its way goes up next.
            if (save.m_pending)
                save.Send();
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
        // The cloud holds another progress than the one just saved here: this device's is kept.
        [](const std::string&, const std::string& local, const std::string&) { return local; });
}
} // namespace services_sdk
