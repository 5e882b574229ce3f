#pragma once

#include "data/datasets/qd_dataset.h"
#include "foundation/core/value.h"

#include <string>
#include <vector>

namespace ardela::foundation {
class ClassDescriptor;
}

namespace ardela::data {

class TQDConnectionCustom;
class TSQLModel;
class TSQLRest;

// What the datasets of a base (query, table, view, memory table, CSV loader) ask of its ORM
// connection beyond the abstract connection: the ORM client, the model of the tables, the client
// of a local replica, and SQL with its values written inline. They hold this role and the
// abstract connection, so they need not know the connection's kinds, session or replica.
class IOrmConnection {
public:
    virtual ~IOrmConnection() = default;

    // The ORM access; none while not connected.
    virtual TSQLRest* RestClient() const = 0;
    // The model of the base's tables; none before it is set.
    virtual const TSQLModel* TableModel() const = 0;
    // The client of the local replica while its copy is connected; none otherwise.
    virtual TSQLRest* ReplicaClient() const = 0;
    // The replica keeps every one of these tables (false for an empty list or without replica).
    virtual bool ReplicaKeeps(const std::vector<const foundation::ClassDescriptor*>& tables) const = 0;
    // The text with the values, by position of its placeholders, written inline.
    virtual std::string PrepareSQL(const std::string& sql, const std::vector<foundation::Value>& values) = 0;

    // The ":name" placeholders of the text, each once, with cleared values.
    static void ParseParams(const std::string& sql, TQDParams& params);
    // The text with the known parameters written inline (":(v):"); dates travel as their day.
    static std::string ParamsToSQL(const std::string& sql, const TQDParams& params);

protected:
    IOrmConnection() = default;
    IOrmConnection(const IOrmConnection&) = default;
    IOrmConnection& operator=(const IOrmConnection&) = default;
};

// The ORM role of a connection; none for none. A connection of another kind raises
// "Un ensemble de données SQL demande une connexion TQDConnection".
IOrmConnection* OrmRoleOf(TQDConnectionCustom* connection);

} // namespace ardela::data
