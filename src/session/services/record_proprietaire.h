#pragma once

#include "data/orm/sql_model.h"
#include "data/orm/sql_record.h"

#include <memory>
#include <string>

namespace ardela::data {
class TSQLRest;
}

namespace ardela::session {

// Where the maker's staff list is kept: the mail domain of the maker (without "@") and the
// central service server, reached over HTTPS.
struct TReglagesAssistance {
    std::string domaineCourriel;
    std::string hote;
    int port = 444;
};

// The maker's staff, held by the central service server (model root "ticket").
class TSQLProprietaire : public data::TSQLRecord {
    ARDELA_PERSISTENT(TSQLProprietaire, data::TSQLRecord)

public:
    std::string Nom;
    std::string Prenom;
    std::string Courriel;
    std::string Signature;
    bool IsArchive = false;
    bool IsMembreAssistance = false;
    bool IsMembreDeveloppeur = false;

    // Process-wide; without a domain nobody is a member of the support team.
    static void SetReglages(TReglagesAssistance reglages);
    static const TReglagesAssistance& Reglages();
    static std::shared_ptr<const data::TSQLModel> Model();

    // Whether the address is that of a current member of the support team: it must end with
    // "@" and the maker's domain, and be the address of a staff row, exactly (case ignored).
    // Raises when the central server does not answer.
    static bool _IsMembreAssistance(const std::string& Courriel);
    // The ID of the staff row of that first name, added when missing.
    static data::TID GetIDFromPrenom(data::TSQLRest& Rest, const std::string& Prenom);
};

} // namespace ardela::session
