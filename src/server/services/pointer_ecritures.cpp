#include "server/services/pointer_ecritures.h"

#include "data/model/records_accounting.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/core/date_time.h"
#include "foundation/core/format_settings.h"
#include "foundation/format/format.h"
#include "server/services/genere_ecritures.h"

#include <nlohmann/json.hpp>

#include <map>
#include <set>

namespace ardela::server {

namespace {

using data::TID;
using foundation::TDateTime;
using foundation::Value;

// A flag of the request: "1" or "0"; absent, the change is not asked for.
bool Drapeau(const TServiceRequest& request, const std::string& name)
{
    const std::string text = request.Param(name);
    if (text.empty() || text == "0") {
        return false;
    }
    if (text == "1") {
        return true;
    }
    throw ERequeteService("Paramètre " + name + " : 0 ou 1 attendu");
}

// What one pointing request changes, applied alike to a line and to its entry.
struct Pointage {
    bool ModifReleve = false;
    std::string Releve;
    bool ModifDateValeur = false;
    foundation::TNullableDateTime DateValeur;
    bool ModifPointer = false;
    bool Pointer = false;
    foundation::TNullableDateTime DatePointage;

    std::vector<std::string> Colonnes() const
    {
        std::vector<std::string> colonnes;
        if (ModifReleve) {
            colonnes.emplace_back("Releve");
        }
        if (ModifDateValeur) {
            colonnes.emplace_back("DateValeur");
        }
        if (ModifPointer) {
            colonnes.emplace_back("Pointer");
            colonnes.emplace_back("DatePointage");
        }
        return colonnes;
    }

    void Applique(data::TSQLRest& base, data::TSQLSaisieBase& ligne) const
    {
        if (ModifReleve) {
            ligne.Releve = Releve;
        }
        if (ModifDateValeur) {
            ligne.DateValeur = DateValeur;
        }
        if (ModifPointer) {
            ligne.Pointer = Pointer;
            ligne.DatePointage = DatePointage;
        }
        base.Update(ligne, Colonnes());
    }
};

Pointage PointageDe(const TServiceRequest& request)
{
    Pointage pointage;
    pointage.ModifReleve = Drapeau(request, "ModifReleve");
    pointage.Releve = request.Param("Releve");
    pointage.ModifDateValeur = Drapeau(request, "ModifDateValeur");
    if (const std::string date = request.Param("DateValeur"); !date.empty()) {
        const auto valeur = foundation::TryISO8601ToDateTime(date);
        if (!valeur) {
            throw ERequeteService("Paramètre DateValeur : date ISO 8601 attendue");
        }
        pointage.DateValeur = *valeur;
    }
    pointage.ModifPointer = Drapeau(request, "ModifPointer");
    pointage.Pointer = Drapeau(request, "Pointer");
    if (pointage.Pointer) {
        pointage.DatePointage = foundation::Now();
    }
    return pointage;
}

// A line of a closed period keeps what its pointing says: its first pointing may still come
// (the bank statement of a closed month arrives after the closing), but once pointed its
// statement, value date and pointing change no more, and an unpointed one takes no other change.
// The refusal, empty when the line may change.
std::string RefusPeriodeCloturee(const data::TSQLEcriture& ligne, const Pointage& pointage,
                                 std::map<TID, TDateTime>& finsCloture, data::TSQLRest& base)
{
    auto fin = finsCloture.find(ligne.Exercice.value);
    if (fin == finsCloture.end()) {
        data::TSQLExercices annee;
        // as the record routes read it: the closed period, or the whole of a closed year
        TDateTime finAnnee;
        if (base.Retrieve(ligne.Exercice.value, annee)) {
            finAnnee = annee.Cloturee ? annee.FinExercice : annee.DateFinPeriodeCloture;
        }
        fin = finsCloture.emplace(ligne.Exercice.value, finAnnee).first;
    }
    const bool cloturee = ligne.Status == foundation::TStatusSaisie::statusCloturee ||
                          (!fin->second.IsNoDate() &&
                           foundation::DateOf(ligne.DateOperation) <= foundation::DateOf(fin->second));
    if (!cloturee || (pointage.ModifPointer && pointage.Pointer && !ligne.Pointer)) {
        return {};
    }
    return "L'écriture " + ligne.Numero + " du " +
           foundation::FormatDateTime("dd/mm/yyyy", ligne.DateOperation, foundation::FrenchFormatSettings()) +
           " est sur une période clôturée : " +
           (ligne.Pointer ? "son pointage n'y change plus" : "elle ne peut qu'y être pointée");
}

} // namespace

std::vector<TID> SecteursDesLignes(const TServiceRequest& request, data::TSQLRestLocal& base)
{
    std::set<TID> secteurs;
    for (const TID id : IdentifiantsDe(request)) {
        data::TSQLEcriture ligne;
        if (!base.Retrieve(id, ligne)) {
            throw ERequeteService("Ecriture " + std::to_string(id) + " introuvable");
        }
        secteurs.insert(ligne.Secteur.value);
    }
    return {secteurs.begin(), secteurs.end()};
}

TServiceAnswer PointerEcritures(const TServiceRequest& request, data::TSQLRestLocal& base,
                                const TServeurContexte&)
{
    const Pointage pointage = PointageDe(request);
    // the entries of the lines: every line of an entry shares its pointing, so a transfer's
    // counter-part follows and a regeneration keeps it
    std::set<TID> saisies;
    std::set<TID> lignesSeules;
    for (const TID id : IdentifiantsDe(request)) {
        data::TSQLEcriture ligne;
        if (!base.Retrieve(id, ligne)) {
            throw ERequeteService("Ecriture " + std::to_string(id) + " introuvable");
        }
        if (ligne.NumeroSaisie > 0) {
            saisies.insert(ligne.NumeroSaisie);
        } else {
            lignesSeules.insert(id);
        }
    }
    if (pointage.Colonnes().empty()) {
        return TServiceAnswer::Result(true);
    }
    data::SqliteTransaction transaction(base.DB());
    // every line that changes, checked before any is written
    std::vector<data::TSQLEcriture> lignes;
    for (const TID id : lignesSeules) {
        lignes.emplace_back();
        base.Retrieve(id, lignes.back());
    }
    for (const TID numero : saisies) {
        for (auto& ligne : base.RetrieveRows<data::TSQLEcriture>("NumeroSaisie=?", {Value(numero)})) {
            lignes.push_back(std::move(ligne));
        }
    }
    std::map<TID, TDateTime> finsCloture;
    for (const auto& ligne : lignes) {
        if (const std::string refus = RefusPeriodeCloturee(ligne, pointage, finsCloture, base);
            !refus.empty()) {
            return TServiceAnswer::Error(403, refus);
        }
    }
    for (auto& ligne : lignes) {
        pointage.Applique(base, ligne);
    }
    for (const TID numero : saisies) {
        data::TSQLSaisie saisie;
        if (base.Retrieve(numero, saisie)) {
            pointage.Applique(base, saisie);
        }
    }
    transaction.Commit();
    return TServiceAnswer::Result(true);
}

} // namespace ardela::server
