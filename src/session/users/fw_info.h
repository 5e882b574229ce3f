#pragma once

#include "data/model/sql_utilisateur_base.h"
#include "session/rights/droits_secteur.h"

#include <memory>
#include <string>

namespace ardela::session {

// The context of one request to the server's generic record service.
class Tfw_Info {
public:
    // Reads SUIDBase, Exercice, Secteur, LogonName and UserSUID from the request's JSON object,
    // then the user's row (by its exact logon) and his own rights on the sector. Raises ErrorDroits
    // when the text is no JSON object or a member has the wrong type.
    static std::unique_ptr<Tfw_Info> CreateFrom(data::TSQLRest& RestBase, const std::string& Json);
    // A stand-alone context, to record a change made without a requesting user.
    static std::unique_ptr<Tfw_Info> CreateBidon();

    std::string SUIDBase;
    TID Exercice = 0;
    TID Secteur = 0;
    std::string LogonName;
    std::string UserSUID;
    TDroitsFichier DroitsFichier;
    TDroitsCompta DroitsCompta;
    TDroitsAdmin DroitsAdmin;
    TDroitsSpecifique DroitsSpecifique;
    std::unique_ptr<data::TSQLUtilisateurBase> Utilisateur;
    bool IsVraiUtilisateur = false;
};

} // namespace ardela::session
