#pragma once

#include "data/connection/qd_protocol.h"
#include "data/datasets/field_type.h"
#include "data/datasets/qd_dataset.h"
#include "foundation/core/value.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ardela::data {

class TQDConnectionCustom;
class TQDSession;
class IQDTable;

// The SQL dialect of one connection: identifiers, quoting, generic SQL texts, transactions and
// the catalogue. A kind of base replaces what its engine does differently.
class TQDStatement {
public:
    explicit TQDStatement(TQDConnectionCustom* connection);
    virtual ~TQDStatement() = default;
    TQDStatement(const TQDStatement&) = delete;
    TQDStatement& operator=(const TQDStatement&) = delete;

    TQDConnectionCustom* Connection() const { return connection_; }
    const std::vector<std::string>& Properties() const { return properties_; }
    void SetProperties(const std::vector<std::string>& properties) { properties_ = properties; }

    virtual bool CreateIndexFromDef(const std::string& tableName, const TIndexDef& indexDef);
    virtual std::string IndexFieldList(const TIndexDef& indexDef) const;
    virtual std::string CreateTableText(const std::string& tableName, const std::string& columns,
                                        bool temporary) const;

    virtual bool ExecSQL(const std::string& sql);
    virtual std::string FieldType(TFieldType typChamp, int precision, int decimals) const;
    virtual void ListeTable(std::vector<std::string>& liste);
    virtual void ListeView(std::vector<std::string>& liste);
    virtual bool TableExist(const std::string& tableName);
    virtual bool ViewExist(const std::string& viewName);
    virtual std::string Limit(int limitStart, int limitLength) const;
    virtual bool CreateDataBase(const std::string& dataBaseName);
    virtual bool DropDataBase(const std::string& dataBaseName);
    virtual bool CreateTable(IQDTable& table, bool temporaire);
    virtual std::string GetCreateTable(const std::string& tableName);
    virtual std::string GetGreateView(const std::string& viewName);
    virtual bool AlterTableAddColumn(const std::string& tableName, const std::string& fieldName,
                                     TFieldType dataType, int precision, int decimals);
    virtual std::string ExtractTableName(const std::string& tableName) const;
    virtual std::string ExtractDatabaseName(const std::string& tableName) const;

    virtual void StartTransaction();
    virtual void Commit();
    virtual void RollBack();

    virtual bool DropIndex(const std::string& tableName, const std::string& fieldNames);
    virtual bool DropIndex(const std::string& indexName);
    virtual bool CreateIndex(const std::string& tableName, const std::string& fieldNames,
                             const std::string& indexName, bool ifNotExist);
    virtual bool CreateIndex(const std::string& tableName, const std::vector<TIndexDef>& indexDefs);
    virtual void AttachDataBase(const std::string& dataBasePath, const std::string& dataBaseName);
    virtual void DetachDataBase(const std::string& dataBaseName);
    virtual bool DropTable(const std::string& tableName);
    virtual bool DropView(const std::string& viewName);
    virtual bool CopyDataBase(const std::string& srcName, const std::string& dstName);
    virtual bool RenameTable(const std::string& oldTable, const std::string& newTable);

    // Identifier quoting; the base leaves identifiers as they are (they are encoded already).
    virtual std::string Quote(const std::string& value) const;
    virtual std::string QuoteTableName(const std::string& value) const;
    virtual std::string EncodeBaseName(const std::string& value) const;
    virtual std::string EncodeTableName(const std::string& value) const;
    virtual std::string GetTableName(const std::string& tableName, bool temporaire) const;
    // The SQL value of a Boolean: the texts "true"/"false" here, 1/0 for the SQLite kinds.
    virtual foundation::Value BoolToSQL(bool value) const;
    // A connection of the dialect's connection class on a base of the session.
    virtual std::unique_ptr<TQDConnectionCustom> CreateSessionConnection(TQDSession& session,
                                                                         const std::string& base);
    virtual std::string FixSum(const std::string& fieldName) const;

    // Any label turned into an identifier of the dialect.
    static std::string EncodeFieldName(const std::string& nom, bool checkReserved, bool checkForLongueurMax);

private:
    TQDConnectionCustom* connection_;
    std::vector<std::string> properties_;
};

using TQDStatementFactory = std::function<std::unique_ptr<TQDStatement>(TQDConnectionCustom*)>;

// The registry of dialects by protocol number, filled at start-up (RegisterDataLayer, which its
// readers call too), read afterwards.
class TQDStatementManager {
public:
    static void Add(TProtocol protocol, TQDStatementFactory factory);
    // The dialect registered for the protocol, bound to the connection; raises when none is.
    static std::unique_ptr<TQDStatement> Create(TProtocol protocol, TQDConnectionCustom* connection);
    static bool IsRegistered(TProtocol protocol);
    static std::size_t Count();

    template <class Statement>
    static void Add(TProtocol protocol)
    {
        Add(protocol, [](TQDConnectionCustom* c) { return std::make_unique<Statement>(c); });
    }
};

} // namespace ardela::data
