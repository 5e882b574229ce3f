/*
 * Builds two tables of donation figures in memory: the donors of each accounting year spread over
 * amount bands, and the yearly totals of each donor over recent years. For the first, the band
 * limits and account prefixes are parsed from text, donation lines are read and given a donor key,
 * and a temporary SQLite database does the grouping. For the second, one function creates the
 * columns and another fills them; both derive the columns from the current accounting year, so
 * that year must not change between the two calls.
 */
#include "members/dons/statistique_cerfa.h"

#include "data/connection/qd_memory_table.h"
#include "data/model/records_member_base.h"
#include "data/orm/sql_rest.h"
#include "data/sql/sql_like.h"
#include "data/sql/sqlite_database.h"
#include "foundation/text/trim.h"
#include "session/roles/role_comptable.h"

#include <map>

namespace ardela::members {

using foundation::Money;
using foundation::Value;

namespace {

// Splits a list on semicolons, trims each element, removes one pair of surrounding double quotes
// and trims again. Empty elements vanish, so "100" ; ; 200 gives 100 and 200. Quotes do not
// protect a semicolon: the split comes first.
std::vector<std::string> Elements(const std::string& Liste)
{
    std::vector<std::string> elements;
    std::size_t debut = 0;
    while (debut <= Liste.size()) {
        // When no semicolon is left, find returns npos and min brings it back to the end of the
        // text. The next start is then one past the size, which ends the loop.
        const auto fin = std::min(Liste.find(';', debut), Liste.size());
        std::string element = foundation::Trim(std::string_view(Liste).substr(debut, fin - debut));
        if (element.size() >= 2 && element.front() == '"' && element.back() == '"') {
            element = foundation::Trim(element.substr(1, element.size() - 2));
        }
        if (!element.empty()) {
            elements.push_back(std::move(element));
        }
        debut = fin + 1;
    }
    return elements;
}

} // namespace

// Parses the upper limits of the bands, which must be strictly increasing and above 0, since the
// first band starts at 0 by itself. "1 000;5 000" gives 1000 and 5000; "0;100" and "500;500" both
// raise, as does a list with no element.
std::vector<Money> BornesStatistiqueCerfa(const std::string& ListeBorne)
{
    std::vector<Money> bornes;
    for (std::string element : Elements(ListeBorne)) {
        // the thousands of a French amount are apart by blanks, no-break ones included
        for (const char* blanc : {" ", "\xC2\xA0", "\xE2\x80\xAF"}) {
            // The no-break blanks take two and three bytes in UTF-8, so the whole sequence is
            // erased, not a single character.
            for (auto at = element.find(blanc); at != std::string::npos; at = element.find(blanc)) {
                element.erase(at, std::char_traits<char>::length(blanc));
            }
        }
        const auto montant = Money::TryParse(element);
        if (!montant) {
            throw EStatistiqueCerfa("La borne \"" + element + "\" n'est pas un montant");
        }
        // The first limit is compared with zero and each later one with the limit before it.
        if (*montant <= (bornes.empty() ? Money() : bornes.back())) {
            throw EStatistiqueCerfa("Les bornes des tranches doivent croître à partir de 0 : \"" + element +
                                    "\"");
        }
        bornes.push_back(*montant);
    }
    if (bornes.empty()) {
        throw EStatistiqueCerfa("Aucune borne de tranche n'est donnée");
    }
    return bornes;
}

// The entries are account prefixes, not whole numbers. An empty list raises, because
// CalculeStatistiqueCerfa needs at least one prefix to form its WHERE clause.
std::vector<std::string> ComptesStatistiqueCerfa(const std::string& ListeCompte)
{
    auto comptes = Elements(ListeCompte);
    if (comptes.empty()) {
        throw EStatistiqueCerfa("Aucun compte n'est donné pour les statistiques des reçus fiscaux");
    }
    return comptes;
}

// Sums the donations by year and donor key first, then spreads those sums over the bands, so a
// donor is placed by the year's total and not by each gift. Limits 100 and 500 give band 1 from 0
// to under 100, band 2 from 100 to under 500 and band 3 from 500 up; two gifts of 60 by one donor
// count once in band 2. Band 0 holds the whole year.
std::unique_ptr<data::TQDMemoryTable> CalculeStatistiqueCerfa(const std::vector<DonStatistique>& Dons,
                                                              const std::vector<Money>& Bornes,
                                                              const std::vector<std::string>& Comptes)
{
    data::SqliteDatabase s(":memory:", false);
    s.Execute("CREATE TABLE Don (Exercice INTEGER, Adherent TEXT, Compte TEXT, Montant INTEGER)");
    // One transaction around all the inserts spares SQLite a commit for each row.
    s.Begin();
    for (const auto& don : Dons) {
        // amounts in ten-thousandths: the sums stay exact
        s.Execute("INSERT INTO Don VALUES (?,?,?,?)",
                  {don.Exercice, don.Donateur, don.Compte, don.Montant.Raw()});
    }
    s.Commit();
    // the accounts are bound prefixes, never SQL text
    std::string filtre;
    std::vector<data::SqlValue> prefixes;
    for (const auto& compte : Comptes) {
        filtre +=
            (filtre.empty() ? "" : " OR ") + std::string("(Compte LIKE ?") + data::kLikeEscapeClause + ")";
        // The wildcards inside an account are escaped and the final % is added afterwards, so an
        // entry matches every account that begins with it. The conditions are joined by OR in one
        // WHERE, so a line matching two prefixes is still summed once.
        prefixes.emplace_back(data::EscapeLikePattern(compte) + "%");
    }
    s.Execute(
        "CREATE TABLE S AS SELECT Exercice, Adherent, SUM(Montant) AS MontantTotalAdherent FROM Don WHERE " +
            filtre + " GROUP BY Exercice, Adherent",
        prefixes);
    // A donor whose gifts and reversals cancel out over the year would otherwise be counted in the
    // first band and lower the average.
    s.Execute("DELETE FROM S WHERE MontantTotalAdherent = 0");

    auto table = std::make_unique<data::TQDMemoryTable>();
    table->AddFieldDef("Exercice", data::TFieldType::ftInteger);
    table->AddFieldDef("Tranche", data::TFieldType::ftInteger);
    table->AddFieldDef("MontantTotal", data::TFieldType::ftCurrency);
    table->AddFieldDef("MontantMoyen", data::TFieldType::ftCurrency);
    table->AddFieldDef("NbDon", data::TFieldType::ftInteger);
    table->Open();
    // Adds one row for each year that has donors under the condition; a band without donors in a
    // year gets no row. NbDon counts the rows of S, which are donors in a year, not single
    // donations.
    const auto ajoute = [&](std::int64_t tranche, const std::string& condition,
                            const std::vector<data::SqlValue>& v) {
        auto& requete = s.Prepared("SELECT Exercice, COUNT(*), SUM(MontantTotalAdherent) FROM S" + condition +
                                   " GROUP BY Exercice ORDER BY Exercice");
        requete.BindAll(v);
        while (requete.Step()) {
            const std::int64_t nombre = requete.ColumnInt64(1);
            const Money total = Money::FromRaw(requete.ColumnInt64(2));
            table->Append();
            table->SetFieldValue("Exercice", Value(requete.ColumnInt64(0)));
            table->SetFieldValue("Tranche", Value(tranche));
            table->SetFieldValue("MontantTotal", Value(total));
            // A group holds at least one row, so the divisor is never 0. The division is on
            // integers and drops what is below a ten-thousandth: 100 shared by 3 gives 33.3333.
            table->SetFieldValue("MontantMoyen", Value(Money::FromRaw(total.Raw() / nombre)));
            table->SetFieldValue("NbDon", Value(nombre));
            table->Post();
        }
    };
    // Zero is put in front as the lower limit of the first band, so n limits give n + 1 bands, the
    // last one without an upper limit. The lower limit is included and the upper excluded, so that
    // a total of exactly 100 falls in one band only.
    std::vector<Money> bornes{Money()};
    bornes.insert(bornes.end(), Bornes.begin(), Bornes.end());
    for (std::size_t k = 0; k < bornes.size(); ++k) {
        if (k + 1 < bornes.size()) {
            ajoute(static_cast<std::int64_t>(k + 1),
                   " WHERE (MontantTotalAdherent >= ?) AND (MontantTotalAdherent < ?)",
                   {bornes[k].Raw(), bornes[k + 1].Raw()});
        } else {
            ajoute(static_cast<std::int64_t>(k + 1), " WHERE (MontantTotalAdherent >= ?)", {bornes[k].Raw()});
        }
    }
    // Without a condition, every remaining donor total goes into row 0, negative ones included,
    // though these belong to no numbered band.
    ajoute(0, "", {});
    return table;
}

std::unique_ptr<data::TQDMemoryTable>
StatistiqueCerfa(session::IBaseComptable& Base, const std::string& ListeBorne, const std::string& ListeCompte,
                 foundation::TDateTime DebutPeriode, foundation::TDateTime FinPeriode, bool ForceSurFoyer)
{
    // Both lists are parsed before anything is read, so a wrong setting raises at once.
    const auto bornes = BornesStatistiqueCerfa(ListeBorne);
    const auto comptes = ComptesStatistiqueCerfa(ListeCompte);
    auto& rest = Base.RestClient();
    std::map<data::TID, data::TSQLPersonne> personnes;
    for (auto& personne : rest.RetrieveRows<data::TSQLPersonne>("", {})) {
        personnes.emplace(personne.ID, std::move(personne));
    }
    const data::TID secteur = Base.SecteurCourant();
    std::vector<DonStatistique> dons;
    for (const auto& ligne : rest.RetrieveRows<data::TSQLHistoriqueDon>(
             "(DateOperation>=?) and (DateOperation<=?)", {Value(DebutPeriode), Value(FinPeriode)})) {
        const auto personne = personnes.find(ligne.Adherent.value);
        // For a sector above 1, a line whose person is not found is left out, since its sector
        // cannot be known. Otherwise it is kept under an "Inconnu-" key.
        if (secteur > 1 && (personne == personnes.end() || personne->second.Secteur.value != secteur)) {
            continue;
        }
        std::string donateur = "Inconnu-" + std::to_string(ligne.Adherent.value);
        if (personne != personnes.end()) {
            // Members of a household share one key when forced or when the person's own flag asks
            // for it, provided a household is set. The letters keep household 12 (F12) apart from
            // person 12 (P12).
            const bool foyer =
                (ForceSurFoyer || personne->second.Cerfafamille) && personne->second.Famille.value > 0;
            donateur = foyer ? "F" + std::to_string(personne->second.Famille.value)
                             : "P" + std::to_string(personne->first);
        }
        dons.push_back({ligne.Exercice.value, std::move(donateur), ligne.Compte, ligne.Montant});
    }
    return CalculeStatistiqueCerfa(dons, bornes, comptes);
}

namespace {

constexpr int kAnneesEvolution = 5;

// This name links the creation of the columns to their filling, so both must go through here.
std::string ColonneAnnee(std::int64_t annee)
{
    return "Total annee " + std::to_string(annee);
}

// Whole units, halves away from zero, as the query of the statistics rounds.
Money UnitesArrondies(Money montant)
{
    // Half a unit is added before the integer division, on the absolute value so that both signs
    // behave alike: 2.50 gives 3, -2.50 gives -3 and 2.49 gives 2.
    const std::int64_t brut = montant.Raw();
    const std::int64_t demi = Money::kScale / 2;
    const std::int64_t unites = brut >= 0 ? (brut + demi) / Money::kScale : -((-brut + demi) / Money::kScale);
    return Money::FromUnits(unites);
}

} // namespace

// The current year and the five before it make six amount columns: for 2024, from 2019 to 2024.
// The table is returned open and empty.
std::unique_ptr<data::TQDMemoryTable> CreeTableStatEvolutionCerfa(session::IBaseComptable& Base)
{
    auto table = std::make_unique<data::TQDMemoryTable>();
    table->AddFieldDef("Annee naissance", data::TFieldType::ftInteger);
    const std::int64_t annee = Base.AnneeExercice();
    for (std::int64_t a = annee - kAnneesEvolution; a <= annee; ++a) {
        table->AddFieldDef(ColonneAnnee(a), data::TFieldType::ftCurrency);
    }
    table->Open();
    return table;
}

// The table must come from CreeTableStatEvolutionCerfa under the same accounting year, as its
// columns are addressed by name. It is emptied first, so it can be loaded again without doubling
// the rows.
void ChargeStatEvolutionCerfa(session::IBaseComptable& Base, data::TQDMemoryTable& Table)
{
    while (!Table.IsEmpty()) {
        Table.First();
        Table.Delete();
    }
    auto& rest = Base.RestClient();
    const std::int64_t annee = Base.AnneeExercice();
    // donor -> year -> total; the years after the current one have no column
    std::map<data::TID, std::map<std::int64_t, Money>> totaux;
    // Both ends of the range match the columns of the table, so every year gathered here has its
    // column.
    for (const auto& ligne :
         rest.RetrieveRows<data::TSQLHistoriqueDon>("(Exercice>=?) and (Exercice<=?) and (not Annule)",
                                                    {Value(annee - kAnneesEvolution), Value(annee)})) {
        totaux[ligne.Adherent.value][ligne.Exercice.value] += ligne.Montant;
    }
    // the persons read once; a user of one sector sees the donors of that sector only
    const data::TID secteur = Base.SecteurCourant();
    std::map<data::TID, data::TSQLPersonne> personnes;
    for (auto& personne : rest.RetrieveRows<data::TSQLPersonne>(
             secteur > 1 ? "Secteur=?" : "",
             secteur > 1 ? std::vector<Value>{Value(secteur)} : std::vector<Value>{})) {
        personnes.emplace(personne.ID, std::move(personne));
    }
    for (const auto& [donateur, parAnnee] : totaux) {
        const auto trouvee = personnes.find(donateur);
        // The donor is missing from the persons read, for instance because another sector holds
        // them, so no row is made.
        if (trouvee == personnes.end()) {
            continue;
        }
        const data::TSQLPersonne& personne = trouvee->second;
        Table.Append();
        // Without a birth date the field is left unset and the donor still gets a row. Donors born
        // in the same year are not merged.
        if (personne.Datenaissance) {
            Table.SetFieldValue("Annee naissance",
                                Value(std::int64_t{foundation::YearOf(*personne.Datenaissance)}));
        }
        for (const auto& [exercice, total] : parAnnee) {
            // Rounding comes after the sum, so two gifts of 1.40 give 3 and not 2. Years without a
            // gift stay unset.
            Table.SetFieldValue(ColonneAnnee(exercice), Value(UnitesArrondies(total)));
        }
        Table.Post();
    }
    Table.First();
}

} // namespace ardela::members
