#include "Nimbrel/source/session/LocalStorage.h"

#include "Nimbrel/source/core/Exception.h"
#include "Nimbrel/source/core/ProtocolSettings.h"
#include "Vortel/modules/io/AppDataInputStream.h"
#include "Vortel/modules/io/AppDataOutputStream.h"
#include "Vortel/modules/io/FileSystem.h"
#include "Vortel/modules/util/AesCipher.h"

#include <openssl/rand.h>

#include <exception>

namespace hxn
{

class LocalStorageImpl
{
public:
    explicit LocalStorageImpl(std::string name) : fileName(std::move(name)) {}

    std::string data;
    std::string fileName;
    bool dirty = false;
};

namespace
{

std::vector<uint8_t> storageKey()
{
    return std::vector<uint8_t>(std::begin(protocol::kLocalStorageKey), std::end(protocol::kLocalStorageKey));
}

AesCipher::Ptr storageCipher()
{
    return AesCipher::create(storageKey(), AesCipher::KEY_LENGTH_256, AesCipher::PAD_MODE_NOPAD);
}

} // namespace

std::vector<uint8_t> LocalStorage::encipher(const std::string& text)
{
    if (text.empty())
        return {};
    // Random filler: n bytes (1..16), each 0..254 but the last, which is n.
    const size_t filler = 16 - text.size() % 16;
    std::vector<uint8_t> plain(text.begin(), text.end());
    uint8_t random[16];
    if (RAND_bytes(random, sizeof random) != 1)
        for (size_t i = 0; i < sizeof random; ++i)
            random[i] = uint8_t(i * 37 + 11);
    for (size_t i = 0; i + 1 < filler; ++i)
        plain.push_back(uint8_t(random[i] % 255));
    plain.push_back(uint8_t(filler));
    std::vector<uint8_t> out;
    storageCipher()->encrypt(plain, out);
    return out;
}

std::optional<std::string> LocalStorage::decipher(const std::vector<uint8_t>& bytes)
{
    if (bytes.empty() || bytes.size() % 16 != 0)
        return std::nullopt;
    std::vector<uint8_t> plain;
    if (!storageCipher()->decrypt(bytes, plain) || plain.size() != bytes.size())
        return std::nullopt;
    const uint8_t filler = plain.back();
    if (filler == 0 || filler > 16 || filler > plain.size())
        return std::nullopt;
    return std::string(plain.begin(), plain.end() - filler);
}

LocalStorage::LocalStorage(const std::string& fileName) : m_impl(std::make_unique<LocalStorageImpl>(fileName))
{
    if (!io::AppDataFileSystem::exists(fileName))
        return;
    std::vector<uint8_t> bytes;
    try
    {
        const lang::Ptr<io::AppDataInputStream> stream = lang::makePtr<io::AppDataInputStream>(fileName);
        uint8_t chunk[4096];
        for (;;)
        {
            const uint64_t n = stream->read(chunk, sizeof chunk);
            if (n == 0)
                break;
            bytes.insert(bytes.end(), chunk, chunk + n);
        }
    }
    catch (const std::exception&)
    {
        throw Exception("LocalStorageImpl: file could not be loaded.");
    }
    if (std::optional<std::string> text = decipher(bytes))
        m_impl->data = std::move(*text);
}

LocalStorage::~LocalStorage()
{
    try
    {
        save();
    }
    catch (const Exception&)
    {
    }
}

const std::string& LocalStorage::getData() const
{
    return m_impl->data;
}

void LocalStorage::setData(const std::string& data)
{
    m_impl->data = data;
    m_impl->dirty = true;
}

void LocalStorage::save()
{
    if (!m_impl->dirty)
        return;
    try
    {
        const std::vector<uint8_t> bytes = encipher(m_impl->data);
        lang::Ptr<io::AppDataOutputStream> stream = lang::makePtr<io::AppDataOutputStream>(m_impl->fileName);
        if (!bytes.empty())
            stream->write(bytes.data(), bytes.size());
        stream->commit();
    }
    catch (const std::exception&)
    {
        throw Exception("LocalStorageImpl: file could not be saved.");
    }
    m_impl->dirty = false;
}

} // namespace hxn
