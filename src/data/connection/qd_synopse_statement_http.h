#pragma once

#include "data/connection/qd_synopse_statement.h"
#include "data/orm/sql_model.h"

namespace ardela::data {

class TSQLRestHttp;

// Kind 8: the application server over HTTP(S). Its transactions do nothing: every statement is
// applied when the server receives it.
class TQDSynopseStatementHTTP : public TQDSynopseStatement {
public:
    using TQDSynopseStatement::TQDSynopseStatement;

    // None while the connection is not connected.
    TSQLRestHttp* RestClient() const;

    // Raises EQDConnection when the server refuses the statement.
    bool ExecSQL(const std::string& sql) override;
    // The tables of the model, in model order (not the server's catalogue).
    void ListeTable(std::vector<std::string>& liste) override;
    void ListeView(std::vector<std::string>& liste) override;
    void StartTransaction() override {}
    void Commit() override {}
    void RollBack() override {}
};

// The table classes with which a server authenticates the users of a base; a model holding one
// of them (or a class derived from one) logs in.
void RegisterAuthUserClass(const ClassDescriptor& table);
bool HasAuthUserTable(const TSQLModel& model);

// Logs the connection's user in on a base whose model keeps no users (the reference base), which
// is read without a session: the server lets only its operators write such a base, and one logs
// in with the login of the session behind the connection. Once per connection; nothing on another
// kind (a local base is opened by the program itself). Raises EQDConnection when the server
// refuses the login, without a second try (every refusal counts against the logon).
void IdentifieOperateur(TQDConnection& connection);

// Registers statement kind 8 and its ORM access with the connection.
void RegisterSynopseHTTP();

} // namespace ardela::data
