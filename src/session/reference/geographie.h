#pragma once

// The French regions, departments and communes of the reference base, reloaded from the
// government's public geographic web API, and the local copy of the communes that the address
// screens read ("Data/Commune.csv" of the user-data folder).

#include "data/orm/sql_record.h"
#include "foundation/errors/error.h"

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ardela::foundation {
class TProgress;
}

namespace ardela::data {
class TQDConnection;
class THttpTransport;
class TQDMemoryTable;
class TSQLRest;
} // namespace ardela::data

namespace ardela::session {

// An answer of the geographic API, or a local copy of the communes, that cannot be used.
class EGeographie : public foundation::Error {
public:
    using Error::Error;
};

// Where the geographic API is reached: over TLS only, its certificate checked.
struct TReglagesApiGeo {
    std::string AdresseBase = "https://geo.api.gouv.fr"; // "https://host[:port][/path]"
    std::string CAFile;                                  // certificates trusted besides the system's
    std::chrono::milliseconds Timeout{60000};
};

// One kept-alive link to the API, for the requests of one reload.
class TClientApiGeo {
public:
    // Raises EGeographie for an address that is not "https://host[:port][/path]".
    explicit TClientApiGeo(const TReglagesApiGeo& reglages);
    ~TClientApiGeo();
    TClientApiGeo(const TClientApiGeo&) = delete;
    TClientApiGeo& operator=(const TClientApiGeo&) = delete;

    // The body of one GET (the path after the base address), status 200 only; raises EGeographie.
    std::string Lit(const std::string& chemin);

private:
    std::string prefixe_;
    std::unique_ptr<data::THttpTransport> transport_;
};

// The elements of an answer: a JSON array of objects, read with the bounds of outside JSON;
// raises EGeographie naming the path otherwise.
std::vector<nlohmann::json> ElementsApiGeo(std::string_view corps, const std::string& chemin);

class TSQLRegion : public data::TSQLRecord {
    ARDELA_PERSISTENT(TSQLRegion, data::TSQLRecord)

public:
    std::string Code;
    std::string Nom;

    // Updates the regions of the API that the base has (same code) and adds the others.
    static void ReChargeTable(foundation::TProgress* progress, data::TSQLRest& rest,
                              const TReglagesApiGeo& reglages = {});
    // The same from the body of "/regions/"; nothing is written unless the whole body is usable.
    static void MetAJour(foundation::TProgress* progress, data::TSQLRest& rest, std::string_view corps);
};

class TSQLDepartement : public data::TSQLRecord {
    ARDELA_PERSISTENT(TSQLDepartement, data::TSQLRecord)

public:
    std::string CodeRegion;
    std::string Code;
    std::string Nom;

    static void ReChargeTable(foundation::TProgress* progress, data::TSQLRest& rest,
                              const TReglagesApiGeo& reglages = {});
    static void MetAJour(foundation::TProgress* progress, data::TSQLRest& rest, std::string_view corps);
};

// One row per commune and postal code.
class TSQLCommune : public data::TSQLRecord {
    ARDELA_PERSISTENT(TSQLCommune, data::TSQLRecord)

public:
    std::string CodeRegion;
    std::string CodeDepartement;
    std::string CodePostal;
    std::string Code; // the official commune code
    std::string Nom;
    std::string NomMajuscule; // Nom in capitals without accents

    // For each department of the base, in its order: the department's communes updated or
    // added, one request and one write per department. A failure raises; the departments
    // done before it keep their rows.
    static void ReChargeTable(foundation::TProgress* progress, data::TSQLRest& rest,
                              const TReglagesApiGeo& reglages = {});
    // The communes of one department from the body of its answer.
    static void MetAJour(foundation::TProgress* progress, data::TSQLRest& rest, std::string_view corps,
                         const std::string& codeDepartement);
};

// The local copy of the communes.
class TCacheCommunes {
public:
    explicit TCacheCommunes(std::string dossierUserData);

    // "Data/Commune.csv" of the user-data folder.
    std::string NomFichier() const;
    // The communes of the file, or, when it is missing, those of the reference base, written to
    // the file. A file that cannot be read is deleted and EGeographie raised, so that the next
    // load reads the reference base again.
    std::unique_ptr<data::TQDMemoryTable> Charge(data::TQDConnection& connectionBP) const;
    // Writes the file again from the reference base, as one safe replacement; answers the rows.
    std::unique_ptr<data::TQDMemoryTable> Rafraichit(data::TQDConnection& connectionBP) const;
    // The rows of a copy's text; raises EGeographie when it is not a copy of the communes.
    static std::unique_ptr<data::TQDMemoryTable> LitTexte(const std::string& texte);

private:
    std::string dossier_;
};

} // namespace ardela::session
