#pragma once

#include "data/model/sql_droits_secteur.h"
#include "data/orm/sql_rest.h"
#include "data/signatures/signature_service.h"

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <vector>

namespace ardela::session {

using data::TDroitAdmin;
using data::TDroitCompta;
using data::TDroitFichier;
using data::TDroitsAdmin;
using data::TDroitsCompta;
using data::TDroitsFichier;
using data::TDroitSpecifique;
using data::TDroitsSpecifique;
using data::TID;
using data::TSQLDroitsSecteur;

// The JSON forms of the rights that the server exchanges with its web client.
namespace droits_json {

// One member per right of the set, in member order, valued true or false.
template <typename E>
nlohmann::ordered_json ToJson(foundation::EnumSet<E> droits);

// Whether the value of a right grants it: its text is "true" in any letter case.
bool Accorde(const nlohmann::ordered_json& value);

// The rights granted in a rights object; an absent member is not granted, a member that names
// no right is ignored. Raises ErrorDroits when the document is not an object.
template <typename E>
foundation::EnumSet<E> FromJson(const nlohmann::ordered_json& object);

} // namespace droits_json

// A rights document that is not of the expected form.
class ErrorDroits : public foundation::Error {
public:
    using Error::Error;
};

// The table and class operations of the rights rows.
class DroitsSecteur {
public:
    // The four sets of the row (aSUIDUser, aSecteur); all empty without such a row.
    static TSQLDroitsSecteur GetDroits(data::TSQLRest& rest, const std::string& aSUIDUser, TID aSecteur);
    // The effective rights: the rows of the SUID and of each group for the sector, plus the
    // administration rights they hold on sector 1.
    static TSQLDroitsSecteur UpdateDroits(data::TSQLRest& rest, const std::string& aSUID,
                                          const std::vector<std::string>& groupes, TID aSecteur);
    // The administration rights object of the row (aSUIDUser, sector 1); with `full`, those of
    // the user's groups on sector 1 are added.
    static nlohmann::ordered_json GetAdminAsJSON(data::TSQLRest& rest, const std::string& aSUIDUser,
                                                 bool aFull);
    static bool isAdministrateur(data::TSQLRest& rest, const std::string& aSUIDUser);
    // One element per sector in ID order: {"ID", "Nom", "Admin": the sector-1 administration
    // rights, "Droits": the rights of the user on that sector}.
    static nlohmann::ordered_json GetBySecteurs(data::TSQLRest& rest, const std::string& aSUIDUser);
    // Applies a request of the web client: for each {"IDSecteur", "DroitsFichier", "DroitsCompta",
    // "DroitsAdmin"} the user's row of that sector is created or updated and the change audited
    // under the user's logon name. Answers whether the last element was stored; an element that
    // fails is skipped. Raises ErrorDroits when the request is not a JSON array.
    static bool SetDroits(data::TSQLRest& Rest, data::ISignatureService& signer,
                          const std::string& DroitsEnJson, const std::string& SUIDUtilisateur);
    // The rights of one user and sector: {"ID", "Fichier", "Compta"}.
    static nlohmann::ordered_json DroitsUtilisateurSecteur(const TSQLDroitsSecteur& row);

private:
    static void AddSetOfDroits(data::TSQLRest& rest, const std::string& suid, TID aSecteur,
                               TSQLDroitsSecteur& droits);
};

// The texts of the rights shown when they are missing.
const std::string& GetTextDroitFichier(TDroitFichier droit);
const std::string& GetTextDroitCompta(TDroitCompta droit);
const std::string& GetTextDroitAdmin(TDroitAdmin droit);
const std::string& GetTextDroitSpecifique(TDroitSpecifique droit);
// A number outside a set's members.
const std::string& TextDroitInconnu();

} // namespace ardela::session
