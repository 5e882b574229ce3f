/*
 * Turns donation entries into numbered tax receipts, for a whole civil year, for one person over a
 * period, or for one receipt that already exists. The year and person handlers check their
 * parameters, fetch the signatory, have the donation lines of the fiscal years concerned
 * regenerated, and only then ask TGenerationCerfa for receipts, since these rest on those lines.
 * The single-receipt handler skips regeneration and fixes the row as stored. The sector functions
 * look up the same person or receipt as their handlers, through shared helpers that raise
 * ERequeteService when the row can't be used.
 */
#include "server/services/finalise_cerfa.h"

#include "data/model/records_accounting.h"
#include "data/model/records_config.h"
#include "data/model/records_member_base.h"
#include "data/signatures/signature_service.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/core/date_time.h"
#include "foundation/core/format_settings.h"
#include "members/dons/generation_cerfa.h"

#include <nlohmann/json.hpp>

namespace ardela::server {

namespace {

using foundation::TDateTime;
using foundation::Value;
using members::TGenerationCerfa;

// The fiscal years that hold a day of the civil year.
std::vector<data::TSQLExercices> ExercicesDeLAnnee(data::TSQLRestLocal& base, int annee)
{
    // The test compares years, not days, and keeps each overlapping exercise. One running from 1
    // July 2020 to 30 June 2021 is kept for 2020 and for 2021.
    std::vector<data::TSQLExercices> exercices;
    for (auto& exercice : base.RetrieveRows<data::TSQLExercices>("", {})) {
        if (foundation::YearOf(exercice.DebutExercice) <= annee &&
            foundation::YearOf(exercice.FinExercice) >= annee) {
            exercices.push_back(std::move(exercice));
        }
    }
    return exercices;
}

// The donation lines of those fiscal years again, without the lines of deleted entries.
void LignesDeLAnnee(data::TSQLRestLocal& base, const std::vector<data::TSQLExercices>& exercices)
{
    for (const auto& exercice : exercices) {
        TGenerationCerfa::GenererLignesDon(base, exercice.ID);
    }
}

TDateTime DateDe(const TServiceRequest& request, const std::string& nom)
{
    // Only the first ten characters are parsed, so a time after the date is dropped: "03/06/2021
    // 14:30" is read as "03/06/2021".
    const auto date =
        foundation::TryStrToDate(Texte(request, nom).substr(0, 10), foundation::FrenchFormatSettings());
    if (!date) {
        throw ERequeteService("Paramètre " + nom + " : date illisible");
    }
    return *date;
}

// The person of the parameter Numero, as the base holds it.
data::TSQLPersonne Donateur(const TServiceRequest& request, data::TSQLRestLocal& base)
{
    const data::TID personne = Entier(request, "Numero");
    data::TSQLPersonne donateur;
    // A zero or negative number is refused without querying the base.
    if (personne <= 0 || !base.Retrieve(personne, donateur)) {
        throw ERequeteService("Personne " + std::to_string(personne) + " introuvable");
    }
    return donateur;
}

// The live receipt of the parameter ID, as the base holds it.
data::TSQLHistoriqueDonSynthese Recu(const TServiceRequest& request, data::TSQLRestLocal& base)
{
    const data::TID id = Entier(request, "ID");
    data::TSQLHistoriqueDonSynthese recu;
    // Annule is tested last because it means something only once Retrieve has filled the row.
    if (id <= 0 || !base.Retrieve(id, recu) || recu.Annule) {
        throw ERequeteService("Reçu fiscal " + std::to_string(id) + " introuvable");
    }
    return recu;
}

} // namespace

TServiceAnswer FinaliseCerfaAnnee(const TServiceRequest& request, data::TSQLRestLocal& base,
                                  const TServeurContexte& contexte)
{
    const auto annee = Entier(request, "AnneeCivile");
    // The range is checked before the cast to int below, so the narrowing can't change the value.
    if (annee < 1900 || annee > 9999) {
        throw ERequeteService("Année civile invalide : " + std::to_string(annee));
    }
    const int y = static_cast<int>(annee);
    // the receipts of a year are made once it is over
    if (foundation::YearOf(foundation::Now()) <= y) {
        // The current year is refused as well as later ones: during 2024, 2023 is accepted and
        // 2024 is not.
        throw ERequeteService("Pour générer \"en masse\" les reçus de l'année " + std::to_string(y) +
                              " il faut que l'année soit finie");
    }
    const auto exercices = ExercicesDeLAnnee(base, y);
    if (exercices.empty()) {
        throw ERequeteService("Aucun exercice ne couvre l'année " + std::to_string(y));
    }
    // Obtained before the donation lines are regenerated, so an exception here leaves them as they
    // were.
    const auto signataire = contexte.Signataire();
    LignesDeLAnnee(base, exercices);
    // bases of types 4 and 13 give two receipts for 2021, before and from 3 June
    std::vector<std::pair<TDateTime, TDateTime>> periodes;
    const auto type = data::TSQLConfig::getTypeBaseFromRest(base);
    // A period's end must include its whole last day. With a bare date, which means midnight, a
    // donation timed 2 June at 18:00 would fall between the two periods of 2021.
    const auto finDuJour = [](int a, int m, int j) {
        return foundation::EncodeDateTime(a, m, j, 23, 59, 59, 999);
    };
    if (y == 2021 && (type == 4 || type == 13)) {
        periodes = {{foundation::EncodeDate(y, 1, 1), finDuJour(y, 6, 2)},
                    {foundation::EncodeDate(y, 6, 3), finDuJour(y, 12, 31)}};
    } else {
        periodes = {{foundation::EncodeDate(y, 1, 1), finDuJour(y, 12, 31)}};
    }
    // Each period is generated and then fixed before the next one starts; the answer adds up the
    // counts of all passes.
    int fixes = 0;
    for (const auto& [debut, fin] : periodes) {
        data::TSQLParametreGeneration parametre;
        parametre.Exercice.value = exercices.front().ID;
        parametre.DateDebut = debut;
        parametre.DateFin = fin;
        TGenerationCerfa generation(base, *signataire, parametre);
        generation.GenererHistoriqueDonSynthese(y);
        fixes += TGenerationCerfa::FinaliseCerfas(base, *signataire, y);
    }
    TGenerationCerfa::UpdateEstDonateur(base, y);
    return TServiceAnswer::Result(fixes);
}

std::vector<data::TID> SecteursDuDonateur(const TServiceRequest& request, data::TSQLRestLocal& base)
{
    // The list isn't deduplicated: a person whose own sector is 1 gives {1, 1}.
    return {1, Donateur(request, base).Secteur.value};
}

TServiceAnswer FinaliseCerfaPersonne(const TServiceRequest& request, data::TSQLRestLocal& base,
                                     const TServeurContexte& contexte)
{
    const TDateTime debut = DateDe(request, "DebutPeriode");
    const TDateTime fin = DateDe(request, "FinPeriode");
    // Equal dates pass and give a one-day period; 15/12/2023 to 10/01/2024 is refused because the
    // years differ.
    if (fin < debut || foundation::YearOf(debut) != foundation::YearOf(fin)) {
        throw ERequeteService("La période d'un reçu fiscal est dans une seule année civile");
    }
    // Looking the person up here makes an unknown Numero fail before any line is regenerated.
    const data::TID personne = Donateur(request, base).ID;
    const auto signataire = contexte.Signataire();
    LignesDeLAnnee(base, ExercicesDeLAnnee(base, foundation::YearOf(debut)));
    // FinPeriode was parsed as a date alone, so it is extended to the last millisecond of that day
    // to take in donations made during it.
    const int numero = TGenerationCerfa::FinaliseCerfaPersonne(
        base, *signataire, personne, debut,
        foundation::EncodeDateTime(foundation::YearOf(fin), foundation::MonthOf(fin), foundation::DayOf(fin),
                                   23, 59, 59, 999));
    return TServiceAnswer::Result(numero);
}

std::vector<data::TID> SecteursDuRecu(const TServiceRequest& request, data::TSQLRestLocal& base)
{
    return {1, Recu(request, base).Secteur.value};
}

TServiceAnswer FinaliseCerfaSynthese(const TServiceRequest& request, data::TSQLRestLocal& base,
                                     const TServeurContexte& contexte)
{
    // The receipt is read again here, so the unknown and cancelled checks apply even if
    // SecteursDuRecu was called earlier.
    auto recu = Recu(request, base);
    const auto signataire = contexte.Signataire();
    return TServiceAnswer::Result(TGenerationCerfa::FinaliseCerfa(base, *signataire, recu));
}

} // namespace ardela::server
