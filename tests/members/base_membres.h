/*
 * Opens a member base in a file for the tests, setting the "membres" model before connecting, and
 * offers short ways to read a single value by SQL.
 */
#pragma once

#include "data/connection/qd_connection.h"
#include "data/model/model_ardela.h"

#include <filesystem>
#include <memory>
#include <string>

namespace ardela::members::testing {

// A local member base in a file, opened as the program opens one.
class BaseMembres {
public:
    explicit BaseMembres(const std::filesystem::path& fichier)
    {
        connection_ = data::TQDConnection::CreateLocal(fichier.string());
        connection_->Model = std::shared_ptr<const data::TSQLModel>(data::CreateModelArdela("membres"));
        connection_->Connect();
    }
    // The reference is to the connection owned by this object, so it must not be kept after the
    // object is gone.
    data::TQDConnection& Connection() { return *connection_; }
    data::TSQLRest& Rest() { return *connection_->RestClient(); }
    foundation::Value Colonne(const std::string& sql)
    {
        return connection_->ValueFromSQL(sql, {}, foundation::Value::Null());
    }
    std::int64_t Entier(const std::string& sql) { return Colonne(sql).ToInt64(); }

private:
    std::unique_ptr<data::TQDConnection> connection_;
};

} // namespace ardela::members::testing
