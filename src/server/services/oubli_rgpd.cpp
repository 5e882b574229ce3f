/*
 * Turns the Table and ID of a request into a person or family record, then either lists the
 * sectors it touches or carries out its right to be forgotten. Both entry points choose the record
 * type through EstFamille and load it through Sujet, so a bad table or ID raises ERequeteService
 * before anything is changed. SecteursDuSujet only reads, and each call loads the subject again.
 */
#include "server/services/oubli_rgpd.h"

#include "data/model/records_accounting.h"
#include "data/model/records_member_base.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/format/date_texts.h"
#include "members/rgpd/droits_rgpd.h"

#include <nlohmann/json.hpp>

namespace ardela::server {

namespace {

using foundation::Value;

constexpr const char* kReciteFiscal =
    "Vous devez générer un reçu fiscal en cours d'année pour cette personne";

bool EstFamille(const TServiceRequest& request)
{
    const std::string table = Texte(request, "Table");
    if (table != "Personne" && table != "Famille") {
        throw ERequeteService("Paramètre Table invalide : " + table);
    }
    return table == "Famille";
}

template <class T>
T Sujet(const TServiceRequest& request, data::TSQLRestLocal& base)
{
    // An ID of zero or less is refused without a read, with the same error as an ID that has no
    // row.
    const data::TID id = Entier(request, "ID");
    T sujet;
    if (id <= 0 || !base.Retrieve(id, sujet)) {
        throw ERequeteService(sujet.SQLTableName() + " " + std::to_string(id) + " introuvable");
    }
    return sujet;
}

// The subject of the request forgotten, unless it already was; refused while a draft entry of
// one of its persons still needs the identity for a tax receipt.
template <class T, class Rgpd>
TServiceAnswer Oublie(const TServiceRequest& request, data::TSQLRestLocal& base,
                      const members::TContexteRGPD& rgpd)
{
    auto sujet = Sujet<T>(request, base);
    // Tested before the receipt check, so repeating a request answers false instead of raising an
    // error, and the record is not processed twice.
    if (sujet.DroitOubli) {
        return TServiceAnswer::Result(false);
    }
    if (!Rgpd::RGPD_DroitOubliIsPossible(base, sujet.ID)) {
        throw ERequeteService(kReciteFiscal);
    }
    Rgpd::RGPD_DroitOubli(rgpd, sujet);
    return TServiceAnswer::Result(true);
}

} // namespace

// The first matching row wins, and 0 means that no exercice covers the moment.
data::TID ExerciceDuJour(data::TSQLRestLocal& base, foundation::TDateTime maintenant)
{
    for (const auto& exercice : base.RetrieveRows<data::TSQLExercices>("", {})) {
        // The + 1 keeps the whole last day inside: with FinExercice at 31 December 00:00, 18:30
        // that day still matches, while 1 January 00:00 does not.
        if (exercice.DebutExercice <= maintenant && maintenant < exercice.FinExercice + 1) {
            return exercice.ID;
        }
    }
    return 0;
}

// For a family, its own sector comes first, then one per attached person, duplicates kept; a
// family without persons gives a single element.
std::vector<data::TID> SecteursDuSujet(const TServiceRequest& request, data::TSQLRestLocal& base)
{
    if (!EstFamille(request)) {
        return {Sujet<data::TSQLPersonne>(request, base).Secteur.value};
    }
    const auto famille = Sujet<data::TSQLFamille>(request, base);
    std::vector<data::TID> secteurs{famille.Secteur.value};
    for (const auto& personne : base.RetrieveRows<data::TSQLPersonne>("Famille=?", {Value(famille.ID)})) {
        secteurs.push_back(personne.Secteur.value);
    }
    return secteurs;
}

TServiceAnswer RGPD_DroitOubli(const TServiceRequest& request, data::TSQLRestLocal& base,
                               const TServeurContexte& contexte)
{
    const auto signataire = contexte.Signataire();
    // Read once and captured by the lambda below, so the exercice chosen and every later call to
    // Maintenant rest on the same instant.
    const foundation::TDateTime maintenant = foundation::MaintenantALaSeconde();
    // who forgets is the session's user, whatever the client would say
    const members::TContexteRGPD rgpd{.SQLRest = base,
                                      .Signer = *signataire,
                                      .aExercice = ExerciceDuJour(base, maintenant),
                                      .aUtilisateur = request.Utilisateur.LogonName,
                                      .aSUIDUtilisateur = request.Utilisateur.SUID,
                                      .Maintenant = [maintenant] { return maintenant; }};
    return EstFamille(request) ? Oublie<data::TSQLFamille, members::TRGPDFamille>(request, base, rgpd)
                               : Oublie<data::TSQLPersonne, members::TRGPDPersonne>(request, base, rgpd);
}

} // namespace ardela::server
