#pragma once

#include "data/connection/qd_statement.h"

namespace ardela::data {

class TQDConnection;
class TSQLRestLocal;

// What the two ORM kinds share: SQLite's catalogue and Booleans, no type names, no row limit.
class TQDSynopseStatement : public TQDStatement {
public:
    explicit TQDSynopseStatement(TQDConnectionCustom* connection);

    TQDConnection& Connection() const;

    std::unique_ptr<TQDConnectionCustom> CreateSessionConnection(TQDSession& session,
                                                                 const std::string& base) override;
    std::string FieldType(TFieldType typChamp, int precision, int decimals) const override;
    bool TableExist(const std::string& tableName) override;
    bool ViewExist(const std::string& viewName) override;
    std::string Limit(int limitStart, int limitLength) const override;
    // The file is made when first opened: the folder must be there (a mistyped folder is an
    // error, not a new tree of folders).
    bool CreateDataBase(const std::string& dataBaseName) override;
    std::string GetCreateTable(const std::string& tableName) override;
    std::string GetGreateView(const std::string& viewName) override;
    foundation::Value BoolToSQL(bool value) const override;
    bool DropTable(const std::string& tableName) override;
    bool DropView(const std::string& viewName) override;

private:
    std::string CreateTextOf(const std::string& name);
};

// Kind 7: the in-process ORM over a SQLite file.
class TQDSynopseStatementLocal : public TQDSynopseStatement {
public:
    using TQDSynopseStatement::TQDSynopseStatement;

    // None while the connection is not connected.
    TSQLRestLocal* RestClient() const;

    bool ExecSQL(const std::string& sql) override;
    void ListeTable(std::vector<std::string>& liste) override;
    void ListeView(std::vector<std::string>& liste) override;
    void StartTransaction() override;
    void Commit() override;
    void RollBack() override;
};

} // namespace ardela::data
