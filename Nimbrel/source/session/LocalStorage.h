#pragma once
// One private text kept in an enciphered file of the application-data folder: AES-256-CBC with the
// protocol's storage key, random-filler padding, no header.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace hxn
{

class LocalStorageImpl;

class LocalStorage
{
public:
    // Loads the file when it exists; a file that does not decipher is an empty storage. Throws
    // hxn::Exception "LocalStorageImpl: file could not be loaded." when reading fails.
    explicit LocalStorage(const std::string& fileName);
    // Saves when changed; a failure is dropped.
    ~LocalStorage();
    LocalStorage(const LocalStorage&) = delete;
    LocalStorage& operator=(const LocalStorage&) = delete;

    const std::string& getData() const;
    void setData(const std::string& data);
    // Writes the file when setData was called; throws hxn::Exception "LocalStorageImpl: file could not
    // be saved." and stays dirty on failure.
    void save();

    // The file bytes of a text (an empty text gives no bytes) and back; nullopt when the bytes are not
    // a positive multiple of 16 long or the padding count is 0, above 16 or above the length.
    static std::vector<uint8_t> encipher(const std::string& text);
    static std::optional<std::string> decipher(const std::vector<uint8_t>& bytes);

private:
    std::unique_ptr<LocalStorageImpl> m_impl;
};

} // namespace hxn
