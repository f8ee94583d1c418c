#include "platform/rudp/LightweightDatabaseClient.h"
#include "platform/rudp/Log.h"
#include "tools/netservers/NetServers.h"

#include <algorithm>

using namespace RakNet;

namespace netservers
{
namespace
{
// The protocol header ahead of the table name: version 2.
constexpr unsigned char kHeaderVersion = 2;
constexpr uint32_t kHeaderBytes = 3;
constexpr uint8_t kMaxCellUpdates = 64;
// Rows one system may own at a time, over all tables: a client cannot fill the server's memory.
constexpr size_t kMaxRowsPerSystem = 16;

const DataColumn kMasterColumns[MasterServer::kOwnColumns] = {
    {"Row ID", ColumnType::NUMERIC},
    {"System address", ColumnType::STRING},
    {"System GUID", ColumnType::STRING},
    {"Last update", ColumnType::NUMERIC},
};
const DataColumn kServerTextColumn = {"Server text", ColumnType::STRING};
} // namespace

void MasterServer::SetRedirect(const SystemAddress& master, const SystemAddress& facilitator)
{
    m_Redirect = std::make_pair(master, facilitator);
}

const DataTable* MasterServer::FindTable(const std::string& name) const
{
    const auto found = m_Tables.find(name);
    return found == m_Tables.end() ? nullptr : &found->second.data;
}

bool MasterServer::ReadHeader(BitStream& in, const Packet& packet)
{
    unsigned char header[kHeaderBytes] = {};
    if (!in.Read(reinterpret_cast<char*>(header), kHeaderBytes) || header[0] != kHeaderVersion)
    {
        LogLine("Master server: dropped message %u from %s without protocol header %u", packet.data[0],
                packet.systemAddress.ToString().c_str(), kHeaderVersion);
        return false;
    }
    return true;
}

void MasterServer::Handle(Packet& packet)
{
    const std::string from = packet.systemAddress.ToString();
    switch (packet.data[0])
    {
    case ID_NEW_INCOMING_CONNECTION:
        if (m_Redirect)
        {
            BitStream message;
            message.Write(static_cast<unsigned char>(ID_MASTER_REDIRECT));
            WriteRelayAddress(message, m_Redirect->first);
            WriteRelayAddress(message, m_Redirect->second);
            Reply(message, packet.systemAddress);
        }
        if (m_Greeting)
        {
            BitStream message;
            message.Write(static_cast<unsigned char>(ID_MASTER_MESSAGE));
            message.Write(static_cast<uint32_t>(m_Greeting->size()));
            message.Write(m_Greeting->data(), static_cast<uint32_t>(m_Greeting->size()));
            Reply(message, packet.systemAddress);
        }
        return;
    case ID_DISCONNECTION_NOTIFICATION:
    case ID_CONNECTION_LOST:
        RemoveRowsOf(packet.systemAddress);
        return;
    case ID_DATABASE_QUERY_REQUEST:
        HandleQuery(packet);
        return;
    case ID_DATABASE_UPDATE_ROW:
        HandleUpdate(packet);
        return;
    case ID_DATABASE_REMOVE_ROW:
        HandleRemove(packet);
        return;
    default:
        LogLine("Master server: dropped unknown message %u from %s", packet.data[0], from.c_str());
    }
}

void MasterServer::HandleQuery(Packet& packet)
{
    BitStream in(packet.data, packet.length);
    in.IgnoreBytes(1);
    std::string table;
    std::string password;
    uint8_t columnCount = 0;
    if (!ReadHeader(in, packet))
        return;
    if (!in.DecodeString(table) || !in.DecodeString(password) || !in.Read(columnCount))
    {
        LogLine("Master server: dropped a truncated query from %s", packet.systemAddress.ToString().c_str());
        return;
    }
    std::vector<std::string> subset(columnCount);
    for (std::string& name : subset)
        if (!in.DecodeString(name, kColumnNameLimit + 1))
        {
            LogLine("Master server: dropped a query from %s with a truncated column list", packet.systemAddress.ToString().c_str());
            return;
        }
    uint16_t rowIdCount = 0;
    if (!in.Read(rowIdCount) || rowIdCount * 32u > in.GetNumberOfUnreadBits())
    {
        LogLine("Master server: dropped a query from %s with a truncated row list", packet.systemAddress.ToString().c_str());
        return;
    }
    std::vector<uint32_t> rowIds(rowIdCount);
    {
        BitStream::ReadCursor ids(in);
        for (uint32_t& id : rowIds)
            ids.Read(id);
    }

    BitStream reply;
    if (password != m_QueryPassword)
    {
        reply.Write(static_cast<unsigned char>(ID_DATABASE_INCORRECT_PASSWORD));
        Reply(reply, packet.systemAddress);
        return;
    }
    const auto found = m_Tables.find(table);
    if (found == m_Tables.end())
    {
        reply.Write(static_cast<unsigned char>(ID_DATABASE_UNKNOWN_TABLE));
        Reply(reply, packet.systemAddress);
        return;
    }
    const DataTable& source = found->second.data;
    DataTable answer;
    std::vector<size_t> columns;
    for (size_t i = 0; i < source.columns.size(); ++i)
        if (subset.empty() || std::find(subset.begin(), subset.end(), source.columns[i].name) != subset.end())
        {
            columns.push_back(i);
            answer.columns.push_back(source.columns[i]);
        }
    for (const DataRow& row : source.rows)
    {
        if (!rowIds.empty() && std::find(rowIds.begin(), rowIds.end(), row.id) == rowIds.end())
            continue;
        DataRow copy;
        copy.id = row.id;
        for (size_t i : columns)
            copy.cells.push_back(row.cells[i]);
        answer.rows.push_back(std::move(copy));
    }
    reply.Write(static_cast<unsigned char>(ID_DATABASE_QUERY_REPLY));
    answer.Serialize(reply);
    Reply(reply, packet.systemAddress);
}

void MasterServer::HandleUpdate(Packet& packet)
{
    const std::string from = packet.systemAddress.ToString();
    BitStream in(packet.data, packet.length);
    in.IgnoreBytes(1);
    if (!ReadHeader(in, packet))
        return;
    std::string table;
    std::string password;
    uint8_t mode = 0;
    bool hasRowId = false;
    uint32_t rowId = 0;
    uint8_t cellCount = 0;
    if (!in.DecodeString(table) || table.empty() || !in.DecodeString(password) || !in.Read(mode) || !in.Read(hasRowId) ||
        (hasRowId && !in.Read(rowId)) || !in.Read(cellCount) || cellCount > kMaxCellUpdates || mode > RUM_ADD_NEW_ROW)
    {
        LogLine("Master server: dropped a malformed row update from %s", from.c_str());
        return;
    }
    std::vector<DatabaseCellUpdate> cells(cellCount);
    for (DatabaseCellUpdate& cell : cells)
    {
        uint8_t type = 0;
        if (!in.DecodeString(cell.columnName, kColumnNameLimit + 1) || !in.Read(type) || !IsColumnType(type) ||
            !ReadCell(in, static_cast<ColumnType>(type), cell.cell))
        {
            LogLine("Master server: dropped a row update from %s with a malformed cell", from.c_str());
            return;
        }
        cell.columnType = static_cast<ColumnType>(type);
    }
    if (password != m_UpdatePassword)
    {
        BitStream reply;
        reply.Write(static_cast<unsigned char>(ID_DATABASE_INCORRECT_PASSWORD));
        Reply(reply, packet.systemAddress);
        return;
    }
    auto found = m_Tables.find(table);
    if (found == m_Tables.end())
    {
        // A table comes with its first row, so no one makes tables without rows.
        if (mode == RUM_UPDATE_EXISTING_ROW)
        {
            LogLine("Master server: %s updated a row of table '%s', which does not exist", from.c_str(), table.c_str());
            return;
        }
        if (!MayAddRow(packet.systemAddress))
            return;
        found = m_Tables.emplace(table, Table{}).first;
        DataTable& data = found->second.data;
        data.columns.assign(std::begin(kMasterColumns), std::end(kMasterColumns));
        for (const DatabaseCellUpdate& cell : cells)
            if (data.ColumnIndex(cell.columnName) < 0)
                data.columns.push_back({cell.columnName, cell.columnType});
        data.columns.push_back(kServerTextColumn);
    }
    Table& target = found->second;
    DataTable& data = target.data;
    DataRow* row = nullptr;
    if (hasRowId && mode != RUM_ADD_NEW_ROW)
    {
        const auto owner = target.owners.find(rowId);
        if (owner != target.owners.end() && owner->second == packet.systemAddress)
            row = data.FindRow(rowId);
    }
    if (!row)
    {
        if (mode == RUM_UPDATE_EXISTING_ROW)
        {
            LogLine("Master server: %s updated row %u, which is not one of its rows", from.c_str(), rowId);
            return;
        }
        if (!MayAddRow(packet.systemAddress))
            return;
        DataRow added;
        added.id = m_NextRowId++;
        added.cells.resize(data.columns.size());
        data.rows.push_back(std::move(added));
        row = &data.rows.back();
        target.owners[row->id] = packet.systemAddress;
        BitStream reply;
        reply.Write(static_cast<unsigned char>(ID_MASTER_ROW_IDENTIFIER));
        reply.Write(row->id);
        Reply(reply, packet.systemAddress);
    }
    for (const DatabaseCellUpdate& cell : cells)
    {
        const int column = data.ColumnIndex(cell.columnName);
        if (column < kOwnColumns || data.columns[column].type != cell.columnType ||
            data.columns[column].name == kServerTextColumn.name)
        {
            LogLine("Master server: ignored cell '%s' from %s, which the table has not", cell.columnName.c_str(), from.c_str());
            continue;
        }
        row->cells[column] = cell.cell;
    }
    row->cells[0] = DataCell::Number(row->id);
    row->cells[1] = DataCell::Text(packet.systemAddress.ToString());
    row->cells[2] = DataCell::Text(packet.guid.ToString());
    row->cells[3] = DataCell::Number(static_cast<double>(GetTime() - m_StartTime) / 1000.0);
    row->cells.back() = DataCell::Text(packet.systemAddress.ToString(false));
}

bool MasterServer::MayAddRow(const SystemAddress& owner) const
{
    size_t owned = 0;
    for (const auto& [name, each] : m_Tables)
        for (const auto& [id, rowOwner] : each.owners)
            owned += rowOwner == owner ? 1 : 0;
    if (owned < kMaxRowsPerSystem)
        return true;
    LogLine("Master server: %s already owns %zu rows; no more are added", owner.ToString().c_str(), owned);
    return false;
}

void MasterServer::HandleRemove(Packet& packet)
{
    BitStream in(packet.data, packet.length);
    in.IgnoreBytes(1);
    std::string table;
    std::string password;
    uint32_t rowId = 0;
    if (!in.DecodeString(table) || !in.DecodeString(password) || !in.Read(rowId))
    {
        LogLine("Master server: dropped a truncated row removal from %s", packet.systemAddress.ToString().c_str());
        return;
    }
    const auto found = m_Tables.find(table);
    if (found == m_Tables.end() || password != m_UpdatePassword)
        return;
    const auto owner = found->second.owners.find(rowId);
    if (owner == found->second.owners.end() || owner->second != packet.systemAddress)
        return;
    found->second.owners.erase(owner);
    auto& rows = found->second.data.rows;
    rows.erase(std::remove_if(rows.begin(), rows.end(), [rowId](const DataRow& row) { return row.id == rowId; }), rows.end());
}

void MasterServer::RemoveRowsOf(const SystemAddress& owner)
{
    for (auto& [name, table] : m_Tables)
    {
        auto& rows = table.data.rows;
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [&](const DataRow& row) {
                                      const auto found = table.owners.find(row.id);
                                      return found != table.owners.end() && found->second == owner;
                                  }),
                   rows.end());
        std::erase_if(table.owners, [&](const auto& entry) { return entry.second == owner; });
    }
}
} // namespace netservers
