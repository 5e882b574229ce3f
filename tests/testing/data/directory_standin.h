#pragma once

#include "data/stores/http_transport.h"
#include "testing/data/standin_fixture.h"

#include <nlohmann/json.hpp>

#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace ardela::data::testing {

// A stand-in serving the back office ("root") whose directory services answer what the test
// scripts: the attempt count, the clause of the user's bases and the mounts (a base's own name
// once the script is used up). The directory's user and base columns that the login reads are
// made in the base, whatever the model already made.
class DirectoryStandin {
public:
    DirectoryStandin();

    std::string Uri() const { return "http://127.0.0.1:" + std::to_string(standin.port); }
    void Sql(const std::string& sql) const;
    void Utilisateur(const std::string& logon, bool actif, bool archive, const std::string& changement,
                     const std::string& modif) const;
    void Base(const std::string& titre, const std::string& dbName, int structure, bool locked = false,
              const std::string& msgLocked = "fermée") const;

    void SetTentative(standin::ServiceAnswer answer);
    void SetClause(nlohmann::ordered_json clause);
    void SetMontages(std::deque<standin::ServiceAnswer> answers);
    std::vector<THttpParams> Tentatives() const;
    std::vector<std::string> Montages() const;
    int ListesDemandees() const;
    void Oublie();

    StandinFixture standin;

private:
    mutable std::mutex mutex_;
    standin::ServiceAnswer tentative_ = standin::ServiceAnswer::Text("1");
    std::vector<THttpParams> tentatives_;
    nlohmann::ordered_json clause_ = "1=1";
    int listes_ = 0;
    std::deque<standin::ServiceAnswer> montage_;
    std::vector<std::string> montages_;
};

} // namespace ardela::data::testing
