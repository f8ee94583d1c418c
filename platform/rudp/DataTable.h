#pragma once
// The tables of the lightweight-database plug-in and their coding on a bit stream: named, typed columns and
// rows of cells, each row with its 32-bit identifier. Decoding bounds every count and length by the bits left
// before it allocates anything, so a hostile answer can only fail to decode.
#include "platform/rudp/BitStream.h"

#include <cstdint>
#include <string>
#include <vector>

namespace RakNet
{
enum class ColumnType : uint8_t
{
    NUMERIC = 0,
    STRING = 1,
    BINARY = 2,
};

// Column names are at most this long.
constexpr uint32_t kColumnNameLimit = 64;
// A binary cell holds at most this many bytes.
constexpr uint32_t kBinaryCellLimit = 64 * 1024;

struct DataCell
{
    bool isEmpty = true;
    double number = 0;
    std::string bytes; // text or binary data

    static DataCell Number(double value) { return {false, value, {}}; }
    static DataCell Text(std::string value) { return {false, 0, std::move(value)}; }
    bool operator==(const DataCell&) const = default;
};

struct DataColumn
{
    std::string name;
    ColumnType type = ColumnType::NUMERIC;
};

struct DataRow
{
    uint32_t id = 0;
    std::vector<DataCell> cells; // one per column
};

struct DataTable
{
    std::vector<DataColumn> columns;
    std::vector<DataRow> rows;

    // The column's index, or -1.
    int ColumnIndex(const std::string& name) const;
    DataRow* FindRow(uint32_t id);

    void Serialize(BitStream& stream) const;
    // Fails (table emptied) on anything that does not decode whole.
    bool Deserialize(BitStream& stream);
};

// A cell's value as a row update carries it.
void WriteCell(BitStream& stream, ColumnType type, const DataCell& cell);
bool ReadCell(BitStream& stream, ColumnType type, DataCell& cell);
bool IsColumnType(uint8_t value);
} // namespace RakNet
