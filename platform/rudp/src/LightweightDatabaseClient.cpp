#include "platform/rudp/LightweightDatabaseClient.h"

namespace RakNet
{
bool LightweightDatabaseClient::SendMessage(const BitStream& message, const SystemAddress& target, bool broadcast)
{
    return m_Peer && m_Peer->Send(&message, HIGH_PRIORITY, RELIABLE_ORDERED, 0, target, broadcast);
}

BitStream LightweightDatabaseClient::WriteQuery(const std::vector<unsigned char>& header, const char* tableName,
                                                const char* queryPassword, const char** columnSubset,
                                                uint8_t numColumnSubset, const uint32_t* rowIds, uint16_t numRowIDs)
{
    BitStream message;
    message.Write(static_cast<unsigned char>(ID_DATABASE_QUERY_REQUEST));
    message.Write(reinterpret_cast<const char*>(header.data()), static_cast<uint32_t>(header.size()));
    message.EncodeString(tableName ? tableName : "");
    message.EncodeString(queryPassword ? queryPassword : "");
    const uint8_t columns = columnSubset ? numColumnSubset : 0;
    message.Write(columns);
    for (uint8_t i = 0; i < columns; ++i)
        message.EncodeString(columnSubset[i] ? columnSubset[i] : "", kColumnNameLimit + 1);
    const uint16_t ids = rowIds ? numRowIDs : 0;
    message.Write(ids);
    {
        BitStream::WriteCursor out(message);
        for (uint16_t i = 0; i < ids; ++i)
            out.Write(rowIds[i]);
    }
    return message;
}

BitStream LightweightDatabaseClient::WriteUpdate(const std::vector<unsigned char>& header, const char* tableName,
                                                 const char* updatePassword, RowUpdateMode mode, bool hasRowId,
                                                 uint32_t rowId, const DatabaseCellUpdate* cellUpdates,
                                                 uint8_t numCellUpdates)
{
    BitStream message;
    message.Write(static_cast<unsigned char>(ID_DATABASE_UPDATE_ROW));
    message.Write(reinterpret_cast<const char*>(header.data()), static_cast<uint32_t>(header.size()));
    message.EncodeString(tableName ? tableName : "");
    message.EncodeString(updatePassword ? updatePassword : "");
    message.Write(static_cast<uint8_t>(mode));
    message.Write(hasRowId);
    if (hasRowId)
        message.Write(rowId);
    const uint8_t cells = cellUpdates ? numCellUpdates : 0;
    message.Write(cells);
    for (uint8_t i = 0; i < cells; ++i)
    {
        message.EncodeString(cellUpdates[i].columnName, kColumnNameLimit + 1);
        message.Write(static_cast<uint8_t>(cellUpdates[i].columnType));
        WriteCell(message, cellUpdates[i].columnType, cellUpdates[i].cell);
    }
    return message;
}

BitStream LightweightDatabaseClient::WriteRemove(const char* tableName, const char* removePassword, uint32_t rowId)
{
    BitStream message;
    message.Write(static_cast<unsigned char>(ID_DATABASE_REMOVE_ROW));
    message.EncodeString(tableName ? tableName : "");
    message.EncodeString(removePassword ? removePassword : "");
    message.Write(rowId);
    return message;
}

bool LightweightDatabaseClient::QueryTable(const char* tableName, const char* queryPassword, const char** columnSubset,
                                           uint8_t numColumnSubset, const uint32_t* rowIds, uint16_t numRowIDs,
                                           const SystemAddress& target, bool broadcast)
{
    if (!tableName || tableName[0] == '\0')
        return false;
    return SendMessage(WriteQuery(m_Header, tableName, queryPassword, columnSubset, numColumnSubset, rowIds, numRowIDs),
                       target, broadcast);
}

bool LightweightDatabaseClient::UpdateRow(const char* tableName, const char* updatePassword, RowUpdateMode mode,
                                          bool hasRowId, uint32_t rowId, const DatabaseCellUpdate* cellUpdates,
                                          uint8_t numCellUpdates, const SystemAddress& target, bool broadcast)
{
    if (!tableName || tableName[0] == '\0')
        return false;
    return SendMessage(WriteUpdate(m_Header, tableName, updatePassword, mode, hasRowId, rowId, cellUpdates, numCellUpdates),
                       target, broadcast);
}

bool LightweightDatabaseClient::RemoveRow(const char* tableName, const char* removePassword, uint32_t rowId,
                                          const SystemAddress& target, bool broadcast)
{
    if (!tableName || tableName[0] == '\0')
        return false;
    return SendMessage(WriteRemove(tableName, removePassword, rowId), target, broadcast);
}
} // namespace RakNet
