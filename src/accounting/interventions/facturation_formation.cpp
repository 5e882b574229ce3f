/*
 * Turns one structure's training interventions of a year into a ledger invoice. Execute reads the
 * interventions and the three service rows from the intervention server, and runs each task
 * through PrixTache, which draws on a running package per service. The priced lines then become
 * credits in the accounting base, with the tax and one client debit to balance them. The
 * interventions are stamped on the server last. The order of the steps matters: package use builds
 * up from task to task, and nothing is written before the lines are known.
 */
#include "accounting/interventions/facturation_formation.h"

#include "accounting/saisie/compta_lignes.h"
#include "data/orm/sql_batch.h"
#include "data/orm/sql_rest.h"
#include "foundation/core/ardela_consts.h"
#include "foundation/core/format_settings.h"
#include "foundation/format/amount_text.h"
#include "foundation/format/format.h"
#include "foundation/messages/interaction.h"
#include "foundation/work/progress.h"
#include "session/roles/role_comptable.h"
#include "session/roles/role_numerotation.h"

#include <algorithm>
#include <array>
#include <map>

namespace ardela::accounting {

namespace {

using foundation::Money;
using foundation::Rounding;

// The three kinds of service, by the ID of the service row that stands for each, with the
// first analytic code of their lines.
struct TTypePrestation {
    // Both the key of the package in Execute and the ID of the row read from the server; a missing
    // row stops the billing.
    data::TID Machine;
    const char* Analytique1;
};
constexpr std::array<TTypePrestation, 3> kPrestations{{{642, "5"}, {1235, "6"}, {1237, "8"}}};
constexpr char kAnalytique2[] = "3";
constexpr char kAnalytique3[] = "5";
constexpr char kAnalytiqueFacture[] = "9999";
constexpr char kCompteProduit[] = "7060000003";
constexpr char kCompteTVA[] = "4457100001";
constexpr char kCompteClient[] = "4100000008";
constexpr char kLibelleClient[] = "Kelvra : ";
// Follows codes 1 to 3 of the client, which share the exception class. It serves both for a
// missing service and for a refused posting.
constexpr int kErreurService = 4;

constexpr char kAvertissement[] =
    "Cet utilitaire génere la facture des formations/réunions à partir des fiches d'intervention\n"
    "corrige les problémes lié au liaison Famille/personne (id<>Numero) \n"
    "le cout horaire est dans la fiche \"Machine\" sous la rubrique \"Utilisateur\"\n"
    "le nombre d'heures du forfait est dans la fiche \"Machine\" sous la rubrique \"Password\"\n"
    "les forfaits s'entendent du 01 janvier au 31 décembre\n";

// One decimal, for the invoice text only: 50 minutes show as 0.8 hour in French notation, while
// the amounts are worked out from the minutes.
std::string Heures(std::int64_t minutes)
{
    return foundation::FormatFloat("#0.0", static_cast<double>(minutes) / 60.0,
                                   foundation::FrenchFormatSettings());
}

int Annee(foundation::TDateTime date)
{
    return foundation::DecodeDate(date).Year;
}

// A task's line, waiting for the invoice that will carry it.
struct TLigneService {
    // Points into kPrestations, which lives as long as the program, so the lines can be kept after
    // the loop that made them.
    const TTypePrestation* Type;
    Money Montant;
    std::string SousLibelle;
};

} // namespace

// The user name field holds the hourly rate and the password field the hours of the package, as
// the warning shown by Execute says. An unreadable rate gives amounts of zero; unreadable hours
// give an empty package, so every minute falls outside it.
TForfaitPrestation TForfaitPrestation::De(const data::TSQLMachine& Machine)
{
    TForfaitPrestation forfait;
    forfait.Taux = foundation::StrToMontantDef(Machine.NomUtilisateur, Money());
    const Money heures = foundation::StrToMontantDef(Machine.PasswordUtilisateur, Money());
    // Raw() is in units of 1/kScale, so the division gives whole minutes and drops the rest: 7.5
    // hours give 450, and 7.51 hours give 450 too.
    forfait.MinutesForfait = (heures * 60).Raw() / Money::kScale;
    return forfait;
}

TPrixTache PrixTache(TForfaitPrestation& Forfait, std::int64_t Duree)
{
    TPrixTache prix;
    // U must be read before the package is charged: the choice of case and the split below both
    // need the use before this task.
    const std::int64_t U = Forfait.MinutesUtilisees;
    const std::int64_t P = Forfait.MinutesForfait;
    Forfait.MinutesUtilisees += Duree;
    // A task that exactly fills the package is still free. The amount stays at zero, but the use
    // is recorded.
    if (U + Duree <= P) {
        prix.Texte = "(" + Heures(Duree) + " heure(s) sur forfait. " + Heures(Forfait.MinutesUtilisees) +
                     " heures effectuées sur le forfait)";
        return prix;
    }
    // Only the part beyond the package is billed. With a package of 600 minutes and 540 used, a
    // task of 120 takes the last 60 and bills 60; with 600 or more used, all 120 are billed.
    const std::int64_t facturees = U < P ? Duree - (P - U) : Duree;
    // Exact: the rate times the minutes, divided by 60 and cut to the cent.
    prix.Montant = (Forfait.Taux * facturees).Divide(std::int64_t{60}, Rounding::TruncateToCent);
    prix.Texte = U < P ? "(" + Heures(P - U) + " heure(s) sur forfait et " + Heures(facturees) +
                             " heures effectuées hors forfait)"
                       : "(" + Heures(Duree) + " heures hors forfait)";
    return prix;
}

TReglagesServeurInterventions ServeurFacturationFormation(const std::string& AdresseServeurBase,
                                                          const TReglagesServeurInterventions& Production)
{
    if (AdresseServeurBase.find("localhost") != std::string::npos) {
        // The values fill Host, Port, Https and Root in that order, so a field added in the middle
        // of the structure would shift them.
        return {"localhost", 7575, false, "DoduzE3"};
    }
    // Host and port come from the settings, while HTTPS and the root are imposed whatever the
    // settings say.
    TReglagesServeurInterventions reglages = Production;
    reglages.Https = true;
    reglages.Root = "DuvovoredeviD3";
    return reglages;
}

TFacturationFormation::TFacturationFormation(session::IBaseComptable& Base, data::TSQLRest& Serveur)
    : FBase(Base), FServeur(Serveur)
{}

std::string TFacturationFormation::Execute(foundation::TDateTime Maintenant, foundation::TProgress* Progress)
{
    auto& personne = foundation::Interaction();
    if (personne.MessageDialog({kAvertissement,
                                foundation::DialogType::Confirmation,
                                {foundation::Button::Ok, foundation::Button::Cancel}}) !=
        foundation::Answer::Ok) {
        // An empty result also covers a cancelled dialog, not only a year with nothing to bill.
        return {};
    }
    const auto interventions =
        FServeur.RetrieveRows<data::TSQLIntervention>("IDStructure=?", {foundation::Value(kStructure)});
    if (interventions.empty()) {
        return {};
    }
    auto etapes = foundation::TProgress::CreateSubProgress(Progress, 2, "");
    auto analyse = foundation::TProgress::CreateSubProgress(
        etapes.get(), static_cast<std::uint32_t>(interventions.size()), "Analyse des interventions");

    // The three packages are loaded before any task is priced, so a missing service raises before
    // an invoice number is taken.
    std::map<data::TID, TForfaitPrestation> forfaits;
    for (const auto& type : kPrestations) {
        data::TSQLMachine machine;
        if (!FServeur.Retrieve(type.Machine, machine)) {
            throw EClientDoduzE3("Le service " + std::to_string(type.Machine) +
                                     " est introuvable sur le serveur des interventions",
                                 kErreurService);
        }
        forfaits[type.Machine] = TForfaitPrestation::De(machine);
    }
    const int annee = Annee(Maintenant);
    // A billing date before 1 January 2000 stands for none. An intervention stamped on 3 March
    // 2024 is therefore not new: its tasks consume the package but give no line.
    const foundation::TDateTime jamaisFacturee = foundation::EncodeDate(2000, 1, 1);
    std::vector<TLigneService> lignes;
    std::vector<data::TSQLIntervention> aMarquer;
    for (const auto& intervention : interventions) {
        analyse->Next("Analyse des interventions");
        if (Annee(intervention.DateIntervention) != annee) {
            continue;
        }
        const bool nouvelle = intervention.DateFacturation < jamaisFacturee;
        for (const auto& tache : FServeur.RetrieveRows<data::TSQLTravail>(
                 "IDIntervention=?", {foundation::Value(intervention.ID)})) {
            const auto* type = std::find_if(kPrestations.begin(), kPrestations.end(), [&](const auto& t) {
                return t.Machine == tache.IdMachine.value;
            });
            if (type == kPrestations.end()) {
                personne.ShowMessage("Invalide type de formation (Machine) " +
                                     std::to_string(tache.IdMachine.value) + "\n sur l'intervention " +
                                     std::to_string(intervention.ID) + " : " + tache.Titre);
                continue;
            }
            // An intervention billed before still uses up the package.
            const TPrixTache prix = PrixTache(forfaits[type->Machine], intervention.Duree);
            if (nouvelle) {
                // A task wholly covered by the package gives a line too, with a zero amount and a
                // text stating the hours used.
                lignes.push_back({type, prix.Montant, tache.Titre + " " + prix.Texte});
            }
        }
        if (nouvelle) {
            aMarquer.push_back(intervention);
        }
    }
    // Closes the analysis step before its parent moves on to the second one.
    analyse.reset();
    etapes->Next("Generation de la multi-lignes");
    if (lignes.empty()) {
        return {};
    }

    // The invoice number is taken only once there is something to bill.
    const auto numero = FBase.Numerotation().NumeroPieceCreer(foundation::TTypePiece::tpFacture, Maintenant);
    TComptaLignes facture(
        session::IBaseNumerotation::LibelleFactureNormalise(Maintenant, kLibelleClient, numero),
        foundation::TSaisieProprietaire::spDefault, Maintenant, FBase,
        FBase.Numerotation().NumeroPieceNormalise(foundation::TTypePiece::tpFacture, Maintenant, numero));
    facture.ForceGenere = true;
    facture.Numerofacture = numero;
    Money total;
    for (const auto& ligne : lignes) {
        facture.AddCredit(kCompteProduit, ligne.Montant, ligne.Type->Analytique1, kAnalytique2, kAnalytique3,
                          ligne.SousLibelle);
        total += ligne.Montant;
    }
    // Amounts of the ledger are in cents: the tax is brought to the cent, the total follows.
    const Money tva = total.Divide(std::int64_t{5}, Rounding::HalfEvenToCent);
    facture.AddCredit(kCompteTVA, tva, kAnalytiqueFacture, "", "", "Kelvra : TVA 20%");
    facture.AddDebit(kCompteClient, total + tva, kAnalytiqueFacture, "", "", kLibelleClient);
    const std::string ecriture = facture.Genere(true, foundation::TMultiLigneType::MultiLigneFacture);
    // The refusal of the entry is read from a flag, so it must be tested here, before the
    // interventions are stamped.
    if (facture.GenereError()) {
        throw EClientDoduzE3(facture.GenereErrorMsg(), kErreurService);
    }

    // Stamped once the invoice exists: a failed posting leaves them to bill again.
    data::TSQLBatch marques(FServeur, data::TSQLIntervention::StaticClass());
    for (auto& intervention : aMarquer) {
        // This date makes the next run treat the intervention as billed, while its tasks still
        // count against the year's package.
        intervention.DateFacturation = Maintenant;
        intervention.PseudoNumeroFacture = static_cast<std::int32_t>(numero);
        marques.Update(intervention);
    }
    FServeur.BatchSend(marques);
    return ecriture;
}

} // namespace ardela::accounting
