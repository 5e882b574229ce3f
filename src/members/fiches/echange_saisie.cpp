/*
 * Carries accounting entries and multi-line entries to and from JSON exchange objects. An export
 * to Lines works downwards: the rows of a header go one by one through TTableSaisie, which first
 * lets TTablePersonne append the person. An import adds the row with AddRow, then writes back its
 * number and whatever the arguments changed.
 */
#include "members/fiches/echange_saisie.h"

#include "foundation/core/date_time.h"
#include "members/fiches/echange_tz.h"
#include "members/fiches/table_personne.h"

namespace ardela::members {

std::string TTableSaisie::GetTzJson(data::TSQLRest& Rest, TID ID)
{
    return ExchangeOf<data::TSQLSaisie>(Rest, ID);
}

void TTableSaisie::GetTzJson(data::TSQLRest& Rest, std::vector<std::string>& Lines, TID ID)
{
    data::TSQLSaisie saisie;
    if (!Rest.Retrieve(ID, saisie)) {
        return;
    }
    if (saisie.Adherent.value > 0) {
        TTablePersonne::GetTzJson(Rest, Lines, saisie.Adherent.value);
        Lines.emplace_back(",");
    }
    Lines.push_back(saisie.GetTzJson());
}

TID TTableSaisie::AddFromTzJson(data::TSQLRest& Rest, const nlohmann::ordered_json& Json, TID Ventilation,
                                TID Adherent, int ForceAnneeExerciceCourant)
{
    auto saisie = AddRow<data::TSQLSaisie>(Rest, Json);
    // 0 is a value here and replaces the link from the JSON; a negative argument keeps that link.
    if (Ventilation >= 0) {
        saisie.Ventilation = Ventilation;
    }
    if (Adherent >= 0) {
        saisie.Adherent.value = Adherent;
    }
    if (ForceAnneeExerciceCourant > 0 && !saisie.DateOperation.IsNoDate()) {
        // IncYear takes a difference: a 2023 date forced to 2025 moves by 2 years, a 2026 one by
        // -1.
        saisie.DateOperation = foundation::IncYear(
            saisie.DateOperation, ForceAnneeExerciceCourant - foundation::YearOf(saisie.DateOperation));
        saisie.Exercice.value = ForceAnneeExerciceCourant;
    }
    // AddRow sets the number after its insert, in memory only; this update stores it with the
    // changes above.
    Rest.Update(saisie);
    return saisie.ID;
}

std::string TTableMultiligne::GetTzJson(data::TSQLRest& Rest, TID ID)
{
    return ExchangeOf<data::TSQLMultiligne>(Rest, ID);
}

void TTableMultiligne::GetTzJson(data::TSQLRest& Rest, std::vector<std::string>& Lines, TID ID)
{
    data::TSQLMultiligne multiligne;
    if (!Rest.Retrieve(ID, multiligne)) {
        return;
    }
    Lines.push_back(multiligne.GetTzJson() + ",");
    const auto lignes =
        Rest.RetrieveRows<data::TSQLSaisie>("Ventilation=? ORDER BY ID", {foundation::Value(ID)});
    for (std::size_t i = 0; i < lignes.size(); ++i) {
        TTableSaisie::GetTzJson(Rest, Lines, lignes[i].ID);
        if (i + 1 < lignes.size()) {
            // TTableSaisie appends the entry's object last, so the comma lands behind it and not
            // behind its person.
            Lines.back() += ",";
        }
    }
}

TID TTableMultiligne::AddFromTzJson(data::TSQLRest& Rest, const nlohmann::ordered_json& Json)
{
    auto multiligne = AddRow<data::TSQLMultiligne>(Rest, Json);
    Rest.Update(multiligne, {"Numero"});
    return multiligne.ID;
}

} // namespace ardela::members
