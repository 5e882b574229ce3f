/*
 * Splits account numbers into an official part and a personal number, hands out the next free
 * personal number, and counts the rows that use an account. Length alone separates the two kinds:
 * a number longer than the official width of the base type is personal. That width is cached in
 * the object at construction, while the static decoding works it out again from the connection it
 * is given. Chart lookups are limited to the fiscal year of the accounting context, and usage
 * counting runs over the table and column list built from the model.
 */
#include "accounting/charts/gestion_plan_server.h"

#include "accounting/charts/plan_tree.h"
#include "data/model/records_accounting.h"
#include "data/model/records_config.h"
#include "data/sql/sql_like.h"
#include "data/sql/sql_placeholders.h"
#include "foundation/core/ardela_consts.h"
#include "foundation/core/numero_compte.h"
#include "session/contexts/contexte_comptable.h"

#include <algorithm>
#include <charconv>

namespace ardela::accounting {

namespace {

// Decoding without the table never shortens the official part below this.
constexpr std::size_t kLongueurMinSansZeros = 3;

int TypeBaseDe(data::TSQLRest& rest)
{
    return static_cast<int>(data::TSQLConfig::getTypeBaseFromRest(rest));
}

std::size_t LargeurOfficiel(int typeBase)
{
    return static_cast<std::size_t>(foundation::TailleCompteOfficiel(typeBase));
}

std::string ClauseExercice(session::TContexteComptableCustom& contexte)
{
    return contexte.GetWhereClause({session::TContexteWhereClause::wcExercice});
}

// The account number is bound as a parameter, while the year clause is pasted into the SQL, so the
// latter must be ready-made SQL text and not user input.
bool LitOfficiel(data::TSQLRest& rest, const std::string& clauseExercice, const std::string& numero,
                 data::TSQLPlanComptableOfficiel& row)
{
    return rest.Retrieve("(Numero = ?) AND (" + clauseExercice + ")", {foundation::Value(numero)}, row);
}

// The digits after the official part, at most `longueur` of them; 0 when they are not a number.
std::int64_t PersoDe(const std::string& numCpt, int typeBase, std::size_t longueur)
{
    // substr throws when numCpt is shorter than the official width, so callers must pass longer
    // numbers only: decoding returns early for short ones and GetNextNumPerso filters on length in
    // SQL.
    const std::string chiffres = numCpt.substr(LargeurOfficiel(typeBase), longueur);
    std::int64_t perso = 0;
    const auto [fin, erreur] = std::from_chars(chiffres.data(), chiffres.data() + chiffres.size(), perso);
    // The whole text has to be consumed, so "12a" gives 0 rather than 12, and a value too large
    // for 64 bits also gives 0.
    if (erreur != std::errc() || fin != chiffres.data() + chiffres.size() || chiffres.empty()) {
        return 0;
    }
    return perso;
}

// The inheritance test drops every chart class at once, whereas the two other tables are matched
// by descriptor address, so a class derived from one of them would still count as a use.
bool EstUsageDeCompte(const data::ClassDescriptor& table)
{
    return !table.InheritsFrom(data::TSQLPlanComptableCustom::StaticClass()) &&
           &table != &data::TSQLListemotsclefs::StaticClass() && &table != &data::TSQLLienPlan::StaticClass();
}

} // namespace

// The object keeps a reference to the connection and a bare pointer to the signer without owning
// either, so both must outlive it. A null signer is accepted here and only matters once Signer()
// is called.
TGestionPlanServer::TGestionPlanServer(data::TSQLRest& SQLRest, data::ISignatureService* aSigner)
    : FSQLRest(SQLRest), FSigner(aSigner), FtypeBase(TypeBaseDe(SQLRest))
{}

data::ISignatureService& TGestionPlanServer::Signer() const
{
    if (FSigner == nullptr) {
        throw EGestionPlanServer("TGestionPlanServer : aucun service de signature pour cette opération",
                                 kErreurSansSignature);
    }
    return *FSigner;
}

// Only the length is tested: an empty text or a number absent from the chart also passes as
// official.
bool TGestionPlanServer::IsCompteOfficiel(const std::string& Compte) const
{
    return Compte.size() <= LargeurOfficiel(FtypeBase);
}

bool TGestionPlanServer::IsComptePerso(const std::string& Compte) const
{
    return !IsCompteOfficiel(Compte);
}

std::string TGestionPlanServer::EncodeCompteOfficiel(const std::string& Officiel, std::int64_t Perso) const
{
    return foundation::EncodeNumeroCompte(Officiel, Perso, FtypeBase);
}

void TGestionPlanServer::DecodeCompteOfficiel(data::TSQLRest& aRest,
                                              session::TContexteComptableCustom& Contexte,
                                              const std::string& NumCpt, std::string& Officiel,
                                              std::int64_t& Perso, bool aGetFromTable)
{
    // A static method has no FtypeBase to use, so the widths come from aRest itself.
    const int typeBase = TypeBaseDe(aRest);
    const std::size_t largeur = LargeurOfficiel(typeBase);
    Officiel.clear();
    Perso = 0;
    // A number within the official width is returned as it is, padding zeros included, without any
    // query.
    if (NumCpt.size() <= largeur) {
        Officiel = NumCpt;
        return;
    }
    Perso = PersoDe(NumCpt, typeBase, static_cast<std::size_t>(foundation::TailleComptePersonnel(typeBase)));
    const std::string clauseExercice = ClauseExercice(Contexte);
    if (aGetFromTable) {
        data::TSQLPlanComptableOfficiel row;
        if (LitOfficiel(aRest, clauseExercice, NumCpt, row)) {
            Officiel = row.ComptePere;
        }
        // Without a row, or with a row that has no parent, the official part is cut at the full
        // width and keeps its padding: with a width of 6, 51200000001 gives 512000, not 512.
        if (Officiel.empty()) {
            Officiel = NumCpt.substr(0, largeur);
        }
        return;
    }
    Officiel = NumCpt.substr(0, largeur + 1);
    // Strips the padding zeros: with a width of 6, 51200000001 starts as 5120000 and ends as 512.
    // The minimum length protects zeros that belong to the account, so 1000000 stops at 100.
    while (Officiel.size() > kLongueurMinSansZeros && Officiel.back() == '0') {
        Officiel.pop_back();
    }
    data::TSQLPlanComptableOfficiel row;
    // Drops one digit per failed lookup until the year's chart has the account, for example 512,
    // then 51, then 5. The last remaining digit is returned without being looked up, so a result
    // of one character may not exist in the chart.
    while (Officiel.size() > 1 && !LitOfficiel(aRest, clauseExercice, Officiel, row)) {
        Officiel.pop_back();
    }
}

void TGestionPlanServer::DecodeCompteOfficiel(session::TContexteComptableCustom& Contexte,
                                              const std::string& NumCpt, std::string& Officiel,
                                              std::int64_t& Perso, bool /*aGetFromTable*/)
{
    DecodeCompteOfficiel(FSQLRest, Contexte, NumCpt, Officiel, Perso, false);
}

// Nothing is reserved: two calls made before the new account is stored return the same number.
std::int64_t TGestionPlanServer::GetNextNumPerso(session::TContexteComptableCustom& aCtxt,
                                                 const std::string& Parent)
{
    if (!IsCompteOfficiel(Parent)) {
        throw EGestionPlanServer(
            "La variable \"parent\" dans TGestionPlanServer.GetNextNumPerso do être un compte officiel",
            kErreurParentNonOfficiel);
    }
    // Only the personal accounts of Parent itself: those of a longer official account starting
    // with Parent have their own numbering. Every digit of the personal part counts, so that a
    // number past the personal width is not handed out twice.
    std::string prefixe = Parent;
    // The check above guarantees that Parent fits the width, so resize only ever pads. With a
    // width of 6, 512 becomes 512000, which keeps the personal accounts of 5121 (512100...) out of
    // the result.
    prefixe.resize(LargeurOfficiel(FtypeBase), '0');
    // The length condition leaves out the official account that fills the whole width and so
    // matches the pattern itself. Escaping makes a wildcard character in Parent match literally.
    const auto rows =
        FSQLRest.RetrieveList(data::TSQLPlanComptableOfficiel::StaticClass(),
                              std::string("(Numero LIKE ?") + data::kLikeEscapeClause +
                                  ") AND (length(Numero) > ?) AND (Exercice = ?)",
                              {foundation::Value(data::EscapeLikePattern(prefixe) + "%"),
                               foundation::Value(static_cast<std::int64_t>(LargeurOfficiel(FtypeBase))),
                               foundation::Value(aCtxt.GetExerciceID())},
                              "ID,Numero");
    // Starting from 0 gives 1 when there is no personal account. Suffixes that are not numbers
    // count as 0 and never raise the maximum; suffixes 00001 and 00007 lead to 8.
    std::int64_t plusGrand = 0;
    for (const auto& row : rows) {
        const auto& compte = static_cast<const data::TSQLPlanComptableOfficiel&>(*row);
        plusGrand = std::max(plusGrand, PersoDe(compte.Numero, FtypeBase, std::string::npos));
    }
    return plusGrand + 1;
}

void TGestionPlanServer::ListeChampsCompte(TListeChampsCompte& aListe) const
{
    aListe.clear();
    const data::TSQLModel& model = FSQLRest.Model();
    for (std::size_t i = 0; i < model.TablesCount(); ++i) {
        const auto& props = model.Props(i);
        if (!EstUsageDeCompte(props.Table())) {
            continue;
        }
        auto colonnes = data::ColonnesNumeroCompte(props.Table());
        // Tables without an account column are left out, so no entry of the list has an empty
        // column set.
        if (!colonnes.empty()) {
            aListe.emplace_back(props.SQLTableName(), std::move(colonnes));
        }
    }
}

std::int64_t TGestionPlanServer::CountUsageComptePO(session::TContexteComptableCustom& aCtxt,
                                                    const std::string& Compte)
{
    TListeChampsCompte liste;
    ListeChampsCompte(liste);
    const data::TSQLModel& model = FSQLRest.Model();
    std::int64_t total = 0;
    for (const auto& [table, colonnes] : liste) {
        // The table name comes from the same model, so its index is expected to be found. A table
        // without an Exercice column is counted over all years.
        const bool avecExercice =
            model.Props(static_cast<std::size_t>(model.GetTableIndex(table))).Find("Exercice") != nullptr;
        const std::string exercice =
            avecExercice ? " AND (Exercice = :(" + std::to_string(aCtxt.GetExerciceID()) + "):)"
                         : std::string();
        for (const auto& colonne : colonnes) {
            // The comparison is exact, so uses of the personal accounts below Compte are not
            // included. Table and column names come from the model, and only the account text goes
            // through InlineText.
            const auto nombre =
                FSQLRest.OneFieldValue("SELECT count(*) FROM " + table + " WHERE (" + colonne + " = " +
                                       data::SqlPlaceholders::InlineText(Compte) + ")" + exercice);
            total += nombre ? nombre->ToInt64() : 0;
        }
    }
    return total;
}

void TGestionPlanServer::ReconstruitArbre(const data::ClassDescriptor& aTable, const std::string& aWhere,
                                          const std::vector<foundation::Value>& aValues)
{
    TPlanTree::Execute(FSQLRest, aTable, aWhere, aValues);
}

} // namespace ardela::accounting
