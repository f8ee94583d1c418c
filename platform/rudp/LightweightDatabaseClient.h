#pragma once
// The client side of the lightweight database: table queries, row updates and row removals sent to a
// database server; its answers (78 the table, 79 unknown table, 80 wrong password) reach the user as plain
// messages. Queries and row updates carry a protocol header ahead of the table name.
//
// Wire forms, after the message ID:
//   75 query:  header, table, password (string coding), column count (u8) and names, row ID count (u16) and IDs
//   76 update: header, table, password, mode (u8), has row ID (bit) [row ID (u32)], cell count (u8), cells
//              (column name, type (u8), value as WriteCell)
//   77 remove: table, password, row ID (u32)
#include "platform/rudp/DataTable.h"
#include "platform/rudp/RakPeerInterface.h"

#include <vector>

namespace RakNet
{
// Row update modes: 0 update an existing row only, 1 update or add, 2 add only.
enum RowUpdateMode : uint8_t
{
    RUM_UPDATE_EXISTING_ROW = 0,
    RUM_UPDATE_OR_ADD_ROW = 1,
    RUM_ADD_NEW_ROW = 2,
};

struct DatabaseCellUpdate
{
    std::string columnName; // at most 64 characters
    ColumnType columnType = ColumnType::NUMERIC;
    DataCell cell;
};

class LightweightDatabaseClient : public PluginInterface
{
public:
    void SetProtocolHeader(const std::vector<unsigned char>& header) { m_Header = header; }

    bool QueryTable(const char* tableName, const char* queryPassword, const char** columnSubset, uint8_t numColumnSubset,
                    const uint32_t* rowIds, uint16_t numRowIDs, const SystemAddress& target, bool broadcast);
    bool UpdateRow(const char* tableName, const char* updatePassword, RowUpdateMode mode, bool hasRowId, uint32_t rowId,
                   const DatabaseCellUpdate* cellUpdates, uint8_t numCellUpdates, const SystemAddress& target, bool broadcast);
    bool RemoveRow(const char* tableName, const char* removePassword, uint32_t rowId, const SystemAddress& target,
                   bool broadcast);

    // The messages the calls above send.
    static BitStream WriteQuery(const std::vector<unsigned char>& header, const char* tableName, const char* queryPassword,
                                const char** columnSubset, uint8_t numColumnSubset, const uint32_t* rowIds, uint16_t numRowIDs);
    static BitStream WriteUpdate(const std::vector<unsigned char>& header, const char* tableName, const char* updatePassword,
                                 RowUpdateMode mode, bool hasRowId, uint32_t rowId, const DatabaseCellUpdate* cellUpdates,
                                 uint8_t numCellUpdates);
    static BitStream WriteRemove(const char* tableName, const char* removePassword, uint32_t rowId);

private:
    bool SendMessage(const BitStream& message, const SystemAddress& target, bool broadcast);
    std::vector<unsigned char> m_Header;
};
} // namespace RakNet
