#pragma once

#include "foundation/errors/error.h"

namespace ardela::data {

// Failures of a connection: opening, login, transactions, SQL run on a base.
class EQDConnection : public foundation::Error {
public:
    using Error::Error;
};

// Failures of a session: a base that cannot be created or reached.
class EQDSession : public foundation::Error {
public:
    using Error::Error;
};

// Failures of the generic operations shared by every kind of connection.
class EUtil_DB_CommunException : public foundation::Error {
public:
    using Error::Error;
};

// Failures of the ORM helpers (rebuilds, validation of records).
class EUtil_DB_SQL_Exception : public foundation::Error {
public:
    using Error::Error;
};

// A row refused by a unique index of a memory table: another row holds the same key.
class EQDDuplicateKey : public EUtil_DB_CommunException {
public:
    using EUtil_DB_CommunException::EUtil_DB_CommunException;
};

// The text of an operation that a kind of connection does not carry out.
inline std::string NonDefinie(const std::string& operation)
{
    return operation + " : Non définie pour ce type de connexion";
}

} // namespace ardela::data
