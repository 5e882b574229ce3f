/*
 * Checks, completes, stores and deletes fixed assets and their components, and edits the
 * depreciation lines stored for them. Saving a component takes two calls in order:
 * PrepareComposante derives the periods and rates or returns a message, then EnregistreComposante
 * writes the row; an asset is checked inside its own save. Checks made while typing come back as
 * messages, whereas a refused write or deletion throws EImmobilisation. Components and lines point
 * to their asset by Numero, not by ID, so filters use the first and single-row deletions the
 * second.
 */
#include "accounting/immobilisations/regles_immobilisation.h"

#include "accounting/immobilisations/gestion_immobilisation.h"
#include "data/audit/piste_audit_dataset.h"
#include "data/connection/qd_connection.h"
#include "data/orm/scoped_transaction.h"
#include "data/orm/sql_rest.h"
#include "foundation/core/date_time.h"
#include "session/roles/role_comptable.h"

namespace ardela::accounting {

using foundation::EncodeDate;
using foundation::TDateTime;
using foundation::Value;

namespace {

// Passed with the refusal of EffaceImmobilisation, so that a caller can tell it from the other
// EImmobilisation errors, which carry only a message.
constexpr int kErreurSaisiesExistent = 1;

// One above the highest number of T's table: 42 when the highest is 41, and 1 on an empty table,
// where max() yields NULL and counts as 0.
template <class T>
std::int32_t NumeroSuivant(data::TSQLRest& Rest)
{
    const auto max =
        Rest.OneFieldValue("SELECT max(Numero) FROM " + data::TSQLRecord::SQLTableNameOf(T::StaticClass()));
    return static_cast<std::int32_t>((max ? max->ToInt64Or(0) : 0) + 1);
}

// A line counts as posted once NumeroSaisie holds text; NULL and the empty string both mean not
// posted, hence the two tests. The column name is joined into the SQL, so it must be a literal of
// this code, as it is in both callers.
bool AucuneSaisie(data::TSQLRest& Rest, const std::string& colonne, std::int32_t Numero)
{
    return Rest
        .RetrieveList(data::TSQLLigneImmobilisation::StaticClass(),
                      colonne + "=? AND NumeroSaisie IS NOT NULL AND NumeroSaisie<>?",
                      {Value(Numero), Value("")}, "ID")
        .empty();
}

// Method by method: the duration it needs and the rate it gets.
std::optional<std::string> PrepareMethode(std::int32_t Methode, double& Duree, double& Taux)
{
    switch (Methode) {
    case data::kMethodeLineaire:
        if (Duree <= 0) {
            return "Saisir la durée d'amortissement";
        }
        // The rate is derived, so one typed by the user is overwritten: 5 years give 100 / 5 = 20
        // percent. The test above also keeps a zero duration out of this division.
        Taux = 100 / Duree;
        break;
    case data::kMethodeDegressif:
        if (Duree <= 0) {
            return "Saisir la durée d'amortissement";
        }
        // Unlike the straight line, this method keeps the rate it is given, so a missing one is
        // refused rather than computed.
        if (Taux <= 0) {
            return "Saisir le taux d'amortissement";
        }
        break;
    case data::kMethodeNonAmortie:
        Duree = 0;
        Taux = 0;
        break;
    case data::kMethodeExceptionnelle:
        if (Duree <= 0) {
            return "Saisir la durée d'amortissement";
        }
        Taux = 0;
        break;
    default:
        break;
    }
    return std::nullopt;
}

// An ID of 0 marks a row not stored yet and chooses between adding and updating. The row and its
// audit record share one transaction, and an exception on the way leaves before Commit.
template <class T>
void AjouteOuMetAJour(session::IBaseComptable& Base, const std::string& table, T& row)
{
    data::ConnectionTransaction transaction(Base.Connection());
    auto& rest = Base.RestClient();
    auto& piste = Base.PisteAuditDataset();
    if (row.ID == 0) {
        rest.Add(row);
        piste.RecordAdd(table, row, {});
    } else {
        // The stored row is read again before the update because the audit record needs the old
        // values beside the new ones; after the update they would be lost.
        T ancien;
        if (!rest.Retrieve(row.ID, ancien)) {
            throw EImmobilisation("La ligne " + std::to_string(row.ID) + " de " + table + " n'existe plus");
        }
        piste.RecordUpdate(table, ancien, row, {});
        rest.Update(row);
    }
    transaction.Commit();
}

void EffaceLignes(data::TSQLRest& Rest, const std::string& where, const std::vector<Value>& valeurs)
{
    for (const auto& ligne :
         Rest.RetrieveList(data::TSQLLigneImmobilisation::StaticClass(), where, valeurs, "ID")) {
        Rest.Delete(data::TSQLLigneImmobilisation::StaticClass(), ligne->ID);
    }
}

} // namespace

data::TSQLImmobilisation NouvelleImmobilisation(data::TSQLRest& Rest)
{
    data::TSQLImmobilisation immobilisation;
    immobilisation.Numero = NumeroSuivant<data::TSQLImmobilisation>(Rest);
    immobilisation.Sortie = false;
    immobilisation.TypeImmo = data::kTypeImmoUnePeriode;
    return immobilisation;
}

// The component is only a starting point: its name is a prefix to be completed, and purchase date
// and value are left for the user, since PrepareComposante refuses a component without them.
data::TSQLComposante NouvelleComposante(data::TSQLRest& Rest, const data::TSQLImmobilisation& Immobilisation,
                                        TDateTime DebutExercice)
{
    data::TSQLComposante composante;
    composante.Numero = NumeroSuivant<data::TSQLComposante>(Rest);
    composante.Numero_immobilisation = Immobilisation.Numero;
    composante.Nom = Immobilisation.Nom + " : ";
    composante.TypeImmobilisation1 = data::kMethodeLineaire;
    composante.TypeImmobilisation2 = data::kMethodeNonAmortie;
    composante.DatePeriode1 = EncodeDate(2002, 1, 1);
    composante.DatePeriode2 = DebutExercice;
    composante.Duree1 = 1;
    return composante;
}

// A purchase value of zero is accepted here, whereas PrepareComposante refuses it for a component.
std::optional<std::string> ValeurManquanteImmobilisation(const data::TSQLImmobilisation& Immobilisation)
{
    if (Immobilisation.Nom.empty()) {
        return "Saisir le nom de l'immobilisation";
    }
    if (Immobilisation.ValeurAchat.IsNegative()) {
        return "La valeur d'achat de l'immobilisation ne peut pas être négative";
    }
    return std::nullopt;
}

std::optional<std::string> PrepareComposante(data::TSQLComposante& Composante, std::int32_t TypeImmo)
{
    if (Composante.DateAchat.IsNoDate()) {
        return "Saisir la date d'achat de la composante";
    }
    if (Composante.ValeurAchat.IsZero()) {
        return "Saisir la valeur d'achat de la composante";
    }
    if (Composante.ValeurAchat.IsNegative()) {
        return "La valeur d'achat de la composante ne peut pas être négative";
    }
    if (Composante.Nom.empty()) {
        return "Saisir le nom de la composante";
    }
    // With a single period the second set of fields mirrors the first. The copy comes before the
    // two PrepareMethode calls so that both sets get the same derived rate: a straight line over 4
    // years ends with 25 in Taux1 and Taux2.
    if (TypeImmo == data::kTypeImmoUnePeriode) {
        Composante.DatePeriode1 = Composante.DatePeriode2 = Composante.DateAchat;
        Composante.TypeImmobilisation2 = Composante.TypeImmobilisation1;
        Composante.Taux2 = Composante.Taux1;
        Composante.Duree2 = Composante.Duree1;
    } else if (Composante.TypeImmobilisation1 == data::kMethodeExceptionnelle ||
               Composante.TypeImmobilisation2 == data::kMethodeExceptionnelle) {
        return "La méthode exceptionelle n'est pas valide pour une immobilisation sur 3 périodes.";
    }
    // Method 2 is prepared first, so its message wins when both are incomplete. A refusal can
    // leave the component partly completed, because the copies and rates above are written
    // straight into it.
    if (auto refus = PrepareMethode(Composante.TypeImmobilisation2, Composante.Duree2, Composante.Taux2)) {
        return refus;
    }
    return PrepareMethode(Composante.TypeImmobilisation1, Composante.Duree1, Composante.Taux1);
}

// The duration is tested before the date, so 2 years is refused for its length whatever the date.
// With 5 years, a purchase on 3/12/2008 is refused and one on 4/12/2008 gets its rate.
TauxOuRefus ValideDureeDegressif(TDateTime DateAchat, double Duree)
{
    if (Duree < 3) {
        return {0,
                "Attention les amortissements dégressifs ne sont utilisés que sur des durées supérieures ou "
                "égales à 3 ans (article 39A-1 du CGI)"};
    }
    if (DateAchat < EncodeDate(2008, 12, 4)) {
        return {0,
                "Attention les amortissements dégressifs ne sont reconnus que depuis le 4/12/2008 (article "
                "39A-1 du CGI)"};
    }
    return {TGestionImmobilisation::TauxDegressif(DateAchat, Duree), std::nullopt};
}

bool ImmobilisationEffacable(data::TSQLRest& Rest, std::int32_t Numero)
{
    return AucuneSaisie(Rest, "NImmobilisation", Numero);
}

bool ComposanteEffacable(data::TSQLRest& Rest, std::int32_t Numero)
{
    return AucuneSaisie(Rest, "NComposante", Numero);
}

void EnregistreImmobilisation(session::IBaseComptable& Base, data::TSQLImmobilisation& Immobilisation)
{
    if (auto manque = ValeurManquanteImmobilisation(Immobilisation)) {
        throw EImmobilisation(*manque);
    }
    AjouteOuMetAJour(Base, "Immobilisation", Immobilisation);
}

// Nothing is checked here: the caller must first have run PrepareComposante on the same component
// and received no message.
void EnregistreComposante(session::IBaseComptable& Base, data::TSQLComposante& Composante)
{
    AjouteOuMetAJour(Base, "Composante", Composante);
}

void EffaceImmobilisation(session::IBaseComptable& Base, const data::TSQLImmobilisation& Immobilisation)
{
    auto& rest = Base.RestClient();
    if (!ImmobilisationEffacable(rest, Immobilisation.Numero)) {
        throw EImmobilisation(
            "Vous ne pouvez pas effacer cette immobilisation, des saisies comptables existent.",
            kErreurSaisiesExistent);
    }
    data::ConnectionTransaction transaction(Base.Connection());
    // Lines and components are found through the asset's Numero and go before the asset itself;
    // everything up to Commit stands or falls together.
    EffaceLignes(rest, "NImmobilisation=?", {Value(Immobilisation.Numero)});
    for (const auto& composante :
         rest.RetrieveList(data::TSQLComposante::StaticClass(), "Numero_immobilisation=?",
                           {Value(Immobilisation.Numero)}, "ID")) {
        rest.Delete(data::TSQLComposante::StaticClass(), composante->ID);
    }
    Base.PisteAuditDataset().RecordDelete("Immobilisation", Immobilisation, {});
    rest.Delete(data::TSQLImmobilisation::StaticClass(), Immobilisation.ID);
    transaction.Commit();
}

void EffaceComposante(session::IBaseComptable& Base, const data::TSQLComposante& Composante)
{
    auto& rest = Base.RestClient();
    data::ConnectionTransaction transaction(Base.Connection());
    // Both numbers are in the filter, so the lines of the asset's other components stay.
    EffaceLignes(rest, "(NImmobilisation=?) and (NComposante=?)",
                 {Value(Composante.Numero_immobilisation), Value(Composante.Numero)});
    Base.PisteAuditDataset().RecordDelete("Composante", Composante, {});
    rest.Delete(data::TSQLComposante::StaticClass(), Composante.ID);
    transaction.Commit();
}

// Recomputes the table from the typed line down. With a value of 1000 in five lines of 200, typing
// 500 at position 1 leaves 300; the next line keeps 200 and leaves 100, the fourth is cut from 200
// to 100, and the last gets 0.
void SaisitAmortissementExceptionnel(data::TSQLRest& Rest, std::int32_t NImmobilisation,
                                     std::int32_t NComposante, std::size_t Position, Money Montant)
{
    auto lignes = Rest.RetrieveRows<data::TSQLLigneImmobilisation>(
        "(NImmobilisation=?) and (NComposante=?) ORDER BY DateDebut",
        {Value(NImmobilisation), Value(NComposante)});
    // Also refuses an empty table and a position past its end, so the loop below starts on an
    // existing line.
    if (Position + 1 >= lignes.size()) {
        throw EImmobilisation("L'amortissement de la dernière ligne du tableau ne se saisit pas");
    }
    if (Montant.IsNegative()) {
        throw EImmobilisation("Un amortissement ne peut pas être négatif");
    }
    data::TScopedTransaction transaction(Rest);
    for (std::size_t i = Position; i < lignes.size(); ++i) {
        auto& ligne = lignes[i];
        // The previous line was rewritten by the preceding turn of the loop, so its residual value
        // already includes the change; this is why lines must be taken in date order. The first
        // line has none before it and starts from the purchase value.
        const Money disponible = i == 0 ? ligne.ValeurAchat : lignes[i - 1].ValeurResiduel;
        Money montant = i == Position ? Montant : ligne.ValeurAmmortissment;
        // The cap keeps every residual value from going below zero, and giving the last line all
        // that is left brings the table to exactly zero.
        if (i + 1 == lignes.size() || montant > disponible) {
            montant = disponible;
        }
        ligne.ValeurAmmortissment = montant;
        ligne.ValeurResiduel = disponible - montant;
        Rest.Update(ligne, {"ValeurAmmortissment", "ValeurResiduel"});
    }
    transaction.Commit();
}

// Sums the lines of all the asset's components dated on the last day of the fiscal year. The
// values are listed in the order in which the filter names them.
ResumeImmobilisation Resume(session::IBaseComptable& Base, std::int32_t Numero)
{
    const std::string where = "(NImmobilisation=:NImmobilisation) and (DateOperation=:DateOperation)";
    const std::vector<Value> valeurs{Value(Numero), Value(Base.FinExercice())};
    return {Base.Connection().SUM("ValeurResiduel", "LigneImmobilisation", where, valeurs),
            Base.Connection().SUM("ValeurAmmortissment", "LigneImmobilisation", where, valeurs)};
}

} // namespace ardela::accounting
