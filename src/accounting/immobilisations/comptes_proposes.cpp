/*
 * Lists accounts of the chart of accounts as number and title pairs, sorted by number, for filters
 * such as "2*". The named lookups differ only in the filters they hand to ComptesProposes, which
 * turns each one into an escaped LIKE pattern, runs a single query and copies the rows out.
 */
#include "accounting/immobilisations/comptes_proposes.h"

#include "data/connection/qd_connection.h"
#include "data/connection/qd_memory_table.h"
#include "data/orm/sql_record.h"
#include "data/sql/sql_like.h"
#include "session/contexts/contexte_comptable.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/roles/role_comptable.h"

namespace ardela::accounting {

using foundation::Value;

namespace {

// The LIKE pattern of a filter: the number escaped, a trailing "*" as any ending.
std::string Motif(std::string filtre)
{
    // Only the last character counts as a joker: "28*" gives "28%", while a "*" elsewhere stays a
    // plain character. It is removed before the escaping so that the "%" added afterwards keeps
    // its wildcard meaning.
    const bool debut = !filtre.empty() && filtre.back() == '*';
    if (debut) {
        filtre.pop_back();
    }
    return data::EscapeLikePattern(filtre) + (debut ? "%" : "");
}

} // namespace

std::vector<CompteIntitule> ComptesProposes(session::IBaseComptable& Base, const std::string& Filtre,
                                            const std::vector<std::string>& Exclus)
{
    auto& contexte = Base.ContexteComptable();
    std::string sql = "SELECT Numero, Intitule FROM " +
                      data::TSQLRecord::SQLTableNameOf(*contexte.PlanComptableOfficiel()) + " WHERE " +
                      contexte.GetPlanComptableOfficielWhere(true) + " AND (Numero LIKE :f" +
                      data::kLikeEscapeClause + ")";
    // The values follow the order of the placeholders in the text: :f first, then :e0, :e1 and so
    // on. A new condition must keep both in step.
    std::vector<Value> valeurs{Value(Motif(Filtre))};
    for (std::size_t i = 0; i < Exclus.size(); ++i) {
        sql += " AND NOT (Numero LIKE :e" + std::to_string(i) + data::kLikeEscapeClause + ")";
        valeurs.emplace_back(Motif(Exclus[i]));
    }
    const auto table = Base.Connection().CreateMemory(sql + " ORDER BY Numero", valeurs);
    std::vector<CompteIntitule> comptes;
    for (table->First(); !table->Eof(); table->Next()) {
        comptes.push_back(
            {table->FieldValue("Numero").ToTextOr(""), table->FieldValue("Intitule").ToTextOr("")});
    }
    return comptes;
}

std::vector<CompteIntitule> ComptesImmobilisation(session::IBaseComptable& Base)
{
    return ComptesProposes(Base, "2*", {"28*", "29*"});
}

std::vector<CompteIntitule> ComptesAmortissement(session::IBaseComptable& Base)
{
    return ComptesProposes(Base, "28*");
}

std::vector<CompteIntitule> ComptesDotation(session::IBaseComptable& Base)
{
    return ComptesProposes(Base, "68*");
}

std::vector<CompteIntitule> ComptesEmprunt(session::IBaseComptable& Base, const std::string& Cle)
{
    const std::string filtre = Base.GetParametreBaseParametrage("Emprunt", Cle);
    // An empty filter would give an empty pattern, which matches no numbered account, so "*"
    // stands in for it.
    return ComptesProposes(Base, filtre.empty() ? "*" : filtre);
}

} // namespace ardela::accounting
