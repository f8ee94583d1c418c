#pragma once
// The application's asset catalog of data assets: one file per asset in the bundle's "DataAssets" folder,
// named as the asset. A looked-up asset keeps its file open and reads straight into the caller's buffer.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace ak
{

class DataAsset
{
public:
    // The asset of this name in the main bundle's catalog, or null when there is none. Names that are
    // empty, "." or "..", or hold a separator ('/', '\\') or a zero byte never name an asset.
    static std::shared_ptr<DataAsset> Named(const std::string& name);
    // The catalog folder of the main bundle.
    static std::string CatalogFolder();

    DataAsset(std::string name, int fd, uint64_t size) : m_Name(std::move(name)), m_Fd(fd), m_Size(size) {}
    ~DataAsset();
    DataAsset(const DataAsset&) = delete;
    DataAsset& operator=(const DataAsset&) = delete;

    const std::string& Name() const { return m_Name; }
    uint64_t Size() const { return m_Size; }
    // Copies up to size bytes from position; answers how many were copied (0 at or past the end). A read
    // that fails zero-fills the rest of the range and answers false.
    bool ReadAt(uint64_t position, void* buffer, uint64_t size, uint64_t* count) const;

private:
    std::string m_Name;
    int m_Fd;
    uint64_t m_Size;
};

} // namespace ak
