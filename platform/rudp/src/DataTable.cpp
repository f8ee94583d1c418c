#include "platform/rudp/DataTable.h"

#include <algorithm>

namespace RakNet
{
namespace
{
constexpr uint32_t kMaxColumns = 256;
}

bool IsColumnType(uint8_t value)
{
    return value <= static_cast<uint8_t>(ColumnType::BINARY);
}

int DataTable::ColumnIndex(const std::string& name) const
{
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name == name)
            return static_cast<int>(i);
    return -1;
}

DataRow* DataTable::FindRow(uint32_t id)
{
    for (DataRow& row : rows)
        if (row.id == id)
            return &row;
    return nullptr;
}

void WriteCell(BitStream& stream, ColumnType type, const DataCell& cell)
{
    stream.Write(!cell.isEmpty);
    if (cell.isEmpty)
        return;
    if (type == ColumnType::NUMERIC)
        stream.Write(cell.number);
    else if (type == ColumnType::STRING)
        stream.EncodeString(cell.bytes);
    else
    {
        const uint32_t length = static_cast<uint32_t>(std::min<size_t>(cell.bytes.size(), kBinaryCellLimit));
        stream.Write(length);
        stream.Write(cell.bytes.data(), length);
    }
}

bool ReadCell(BitStream& stream, ColumnType type, DataCell& cell)
{
    cell = DataCell{};
    bool present = false;
    if (!stream.Read(present))
        return false;
    if (!present)
        return true;
    cell.isEmpty = false;
    if (type == ColumnType::NUMERIC)
        return stream.Read(cell.number);
    if (type == ColumnType::STRING)
        return stream.DecodeString(cell.bytes);
    uint32_t length = 0;
    if (!stream.Read(length) || length > kBinaryCellLimit || length > stream.GetNumberOfUnreadBits() / 8)
        return false;
    cell.bytes.resize(length);
    return stream.Read(cell.bytes.data(), length);
}

void DataTable::Serialize(BitStream& stream) const
{
    stream.Write(static_cast<uint16_t>(columns.size()));
    for (const DataColumn& column : columns)
    {
        stream.EncodeString(column.name, kColumnNameLimit + 1);
        stream.Write(static_cast<uint8_t>(column.type));
    }
    stream.Write(static_cast<uint32_t>(rows.size()));
    for (const DataRow& row : rows)
    {
        stream.Write(row.id);
        for (size_t i = 0; i < columns.size(); ++i)
            WriteCell(stream, columns[i].type, i < row.cells.size() ? row.cells[i] : DataCell{});
    }
}

bool DataTable::Deserialize(BitStream& stream)
{
    columns.clear();
    rows.clear();
    auto fail = [this] {
        columns.clear();
        rows.clear();
        return false;
    };
    uint16_t columnCount = 0;
    // Each column takes at least 3 bytes (empty name and type).
    if (!stream.Read(columnCount) || columnCount > kMaxColumns || columnCount * 24u > stream.GetNumberOfUnreadBits())
        return fail();
    columns.resize(columnCount);
    for (DataColumn& column : columns)
    {
        uint8_t type = 0;
        if (!stream.DecodeString(column.name, kColumnNameLimit + 1) || !stream.Read(type) || !IsColumnType(type))
            return fail();
        column.type = static_cast<ColumnType>(type);
    }
    uint32_t rowCount = 0;
    // Each row takes at least its identifier and one bit per cell.
    const uint64_t rowBits = 32 + static_cast<uint64_t>(columnCount);
    if (!stream.Read(rowCount) || rowCount * rowBits > stream.GetNumberOfUnreadBits())
        return fail();
    rows.resize(rowCount);
    for (DataRow& row : rows)
    {
        if (!stream.Read(row.id))
            return fail();
        row.cells.resize(columnCount);
        for (size_t i = 0; i < columnCount; ++i)
            if (!ReadCell(stream, columns[i].type, row.cells[i]))
                return fail();
    }
    return true;
}
} // namespace RakNet
