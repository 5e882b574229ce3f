/*
 * Answers four spreadsheet functions from the accounting base: the parameters are turned into
 * texts, the base is asked, and the reply comes back as a cell value; a foundation::Error raised
 * by a read becomes an error value instead of stopping the recalculation. The constructor puts
 * lambdas bound to the object into the workbook's function table and the destructor takes them
 * out, so the table must outlive the object. Only the ledger sums are cached, under the text of
 * their SQL condition. AvantRecalcul has to run before each recalculation, since it empties that
 * cache when the state of the ledger has changed.
 */
#include "reports/tableur/fonctions_tableur.h"

#include "accounting/valeurs/valeur_plan.h"
#include "data/model/records_accounting.h"
#include "data/model/sql_utilisateur_base.h"
#include "data/orm/sql_model.h"
#include "data/sql/sql_like.h"
#include "foundation/text/text_case.h"
#include "session/contexts/contexte_comptable.h"
#include "session/roles/role_comptable.h"

#include <charconv>
#include <optional>

namespace ardela::reports {

namespace {

using foundation::Money;
using session::InlineValue;

constexpr const char* kSoldeCourant = "SoldeCourant";

ValeurCellule Erreur(CodeErreur code)
{
    return ValeurCellule::DeLErreur(code);
}

// The parameters as texts; the first error among them, when one is.
std::optional<ValeurCellule> Textes(const AppelFonction& a, std::vector<std::string>& textes)
{
    // An empty parameter still adds an empty text, so the index in the result stays the index of
    // the parameter. On an error the list is left partly filled and the caller returns that error.
    for (std::size_t i = 0; i < a.Nombre(); ++i) {
        const auto v = a.Valeur(i);
        if (v.EstErreur()) {
            return v;
        }
        textes.push_back(v.CommeTexte());
    }
    return std::nullopt;
}

// The whole text must be one integer: "2024" passes, while "2024.5", "2024 ", an empty text or a
// number too large for 64 bits gives none.
std::optional<std::int64_t> EnEntier(const std::string& texte)
{
    std::int64_t n = 0;
    const auto lu = std::from_chars(texte.data(), texte.data() + texte.size(), n);
    if (texte.empty() || lu.ec != std::errc() || lu.ptr != texte.data() + texte.size()) {
        return std::nullopt;
    }
    return n;
}

// What the base's failure gives in a cell: an unknown field is a wrong name, anything else a
// value that is not available (never a 0 that would pass for a balance).
ValeurCellule ErreurLecture(const foundation::Error& e)
{
    if (dynamic_cast<const accounting::EValeurPlan*>(&e) != nullptr &&
        e.code() == accounting::kErreurChampInconnu) {
        return Erreur(CodeErreur::Nom);
    }
    return Erreur(CodeErreur::NA);
}

} // namespace

// The destructor removes the functions by this list, so a function registered in the constructor
// must be named here too; otherwise the table would keep a lambda whose object is gone.
const std::vector<std::string>& TUtil_dxSpreadSheet::Noms()
{
    static const std::vector<std::string> noms{"ValPI", "ValPO", "ValPA", "SumMontantEcriture"};
    return noms;
}

TUtil_dxSpreadSheet::TUtil_dxSpreadSheet(session::IBaseComptable& aBase, RepertoireFonctions& Repertoire)
    : FBase(aBase), FRepertoire(Repertoire)
{
    FRepertoire.Enregistre("ValPI", [this](const AppelFonction& a) { return ValPI(a, false); });
    FRepertoire.Enregistre("ValPO", [this](const AppelFonction& a) { return ValPI(a, true); });
    FRepertoire.Enregistre("ValPA", [this](const AppelFonction& a) { return ValPA(a); });
    FRepertoire.Enregistre("SumMontantEcriture",
                           [this](const AppelFonction& a) { return SumMontantEcriture(a); });
}

TUtil_dxSpreadSheet::~TUtil_dxSpreadSheet()
{
    for (const auto& nom : Noms()) {
        FRepertoire.Retire(nom);
    }
}

// Serves ValPI and ValPO, which differ only by the chart that is read. The field is optional; when
// it is absent or empty, the current balance is taken.
ValeurCellule TUtil_dxSpreadSheet::ValPI(const AppelFonction& a, bool officiel)
{
    if (a.Nombre() < 1 || a.Nombre() > 2) {
        return Erreur(CodeErreur::Valeur);
    }
    std::vector<std::string> p;
    if (auto erreur = Textes(a, p)) {
        return *erreur;
    }
    const std::string& numero = p[0];
    const std::string champ = p.size() > 1 && !p[1].empty() ? p[1] : kSoldeCourant;
    try {
        // The label is a text, which the Money path below cannot carry, so it is read from the
        // record itself. An account that is not found gives an empty text.
        if (foundation::SameText(champ, "Intitule")) {
            // the label of the common chart of the year
            const auto lit = [&](auto&& ligne) {
                const bool trouve = FBase.RestClient().Retrieve(
                    "(Exercice=?)and(Numero=?)",
                    {foundation::Value(FBase.AnneeExercice()), foundation::Value(numero)}, ligne);
                return ValeurCellule::DuTexte(trouve ? ligne.Intitule : std::string());
            };
            return officiel ? lit(data::TSQLPlanComptableOfficiel()) : lit(data::TSQLPlanComptableInterne());
        }
        const data::TSQLUtilisateurBase* utilisateur = FBase.Utilisateur();
        session::TContexteComptableSimple contexte(utilisateur != nullptr ? utilisateur->ID : 0,
                                                   FBase.SecteurCourant(), FBase.AnneeExercice());
        const Money valeur = officiel ? accounting::GetValuePO(FBase.RestClient(), champ, contexte, numero)
                                      : accounting::GetValuePI(FBase.RestClient(), champ, contexte, numero);
        // The amount is exact as Money up to here; the sheet computes in doubles.
        return ValeurCellule::DuNombre(valeur.ToDouble());
    } catch (const foundation::Error& e) {
        return ErreurLecture(e);
    }
}

// Takes the plan (1 to 3), the account number and an optional field. A plan that is no integer
// gives #VALUE!, but an integer outside 1 to 3 gives an empty text without asking the base.
ValeurCellule TUtil_dxSpreadSheet::ValPA(const AppelFonction& a)
{
    if (a.Nombre() < 2 || a.Nombre() > 3) {
        return Erreur(CodeErreur::Valeur);
    }
    std::vector<std::string> p;
    if (auto erreur = Textes(a, p)) {
        return *erreur;
    }
    const auto plan = EnEntier(p[0]);
    if (!plan) {
        return Erreur(CodeErreur::Valeur);
    }
    const foundation::ClassDescriptor* table = *plan == 1   ? &data::TSQLPlanAnalytique1User::StaticClass()
                                               : *plan == 2 ? &data::TSQLPlanAnalytique2User::StaticClass()
                                               : *plan == 3 ? &data::TSQLPlanAnalytique3User::StaticClass()
                                                            : nullptr;
    if (table == nullptr) {
        return ValeurCellule::DuTexte({});
    }
    const std::string champ = p.size() > 2 && !p[2].empty() ? p[2] : kSoldeCourant;
    // the field comes from the sheet: only a column of the table reaches the statement
    const auto& proprietes = data::TSQLRecordProperties::Of(*table);
    const data::TSQLColumn* colonne = proprietes.Find(champ);
    if (colonne == nullptr) {
        return Erreur(CodeErreur::Nom);
    }
    const data::TSQLUtilisateurBase* utilisateur = FBase.Utilisateur();
    try {
        const auto valeur = FBase.RestClient().OneFieldValue(
            "SELECT " + colonne->Name() + " FROM " + proprietes.SQLTableName() +
            " WHERE (Exercice=" + InlineValue(FBase.AnneeExercice()) +
            ")and(Utilisateur=" + InlineValue(utilisateur != nullptr ? utilisateur->ID : 0) +
            ")and(Numero=" + InlineValue(p[1]) + ")");
        // No row and a null field both give an empty text. The field is returned as text whatever
        // its type; arithmetic converts it later through EnNombre.
        return ValeurCellule::DuTexte(valeur && !valeur->IsNull() ? valeur->ToText() : std::string());
    } catch (const foundation::Error& e) {
        return ErreurLecture(e);
    }
}

// Needs at least two parameters, as at() throws otherwise. The escaping comes before the "%" is
// added, so only that last sign is a wildcard; an empty account matches them all.
std::string TUtil_dxSpreadSheet::ConditionSomme(const std::vector<std::string>& Parametres,
                                                std::int64_t Secteur)
{
    constexpr std::int64_t kStatusSupprimee = 1;
    const auto exercice = EnEntier(Parametres.at(0));
    std::string condition = "(Exercice=" + InlineValue(exercice.value_or(0)) + ")and(Compte like " +
                            InlineValue(data::EscapeLikePattern(Parametres.at(1)) + "%") +
                            data::kLikeEscapeClause + ")and(Status<>" + InlineValue(kStatusSupprimee) + ")";
    if (Secteur > 1) {
        condition += "and(Secteur=" + InlineValue(Secteur) + ")";
    }
    // The position of a parameter picks its column: with 2024, 60, an empty text and B1, index 2
    // is skipped and index 3 gives CodeAnalytique2 = B1.
    for (std::size_t i = 2; i < Parametres.size() && i < 5; ++i) {
        if (!Parametres[i].empty()) {
            condition +=
                " and(CodeAnalytique" + std::to_string(i - 1) + "=" + InlineValue(Parametres[i]) + ")";
        }
    }
    return condition;
}

// Count, highest ID, latest change and total together show lines added, removed or edited. The
// coalesce calls matter on an empty table, where one null would make the whole joined text null.
std::string TUtil_dxSpreadSheet::EmpreinteEcritures()
{
    const auto empreinte = FBase.RestClient().OneFieldValue(
        "SELECT count(ID)||'/'||coalesce(max(ID),0)||'/'||coalesce(max(Modified),0)||'/'||"
        "total(Montant) FROM Ecriture");
    return empreinte ? empreinte->ToText() : std::string();
}

void TUtil_dxSpreadSheet::AvantRecalcul()
{
    std::string empreinte;
    try {
        empreinte = EmpreinteEcritures();
    } catch (const foundation::Error&) {
        // unknown state: nothing cached is trusted
        empreinte.clear();
    }
    // An empty fingerprint counts as a change even when the previous one was empty too, so after
    // failed reads the sums are asked for again.
    if (empreinte.empty() || empreinte != FEmpreinte) {
        FCache.clear();
    }
    FEmpreinte = empreinte;
}

ValeurCellule TUtil_dxSpreadSheet::SumMontantEcriture(const AppelFonction& a)
{
    if (a.Nombre() < 2 || a.Nombre() > 5) {
        return Erreur(CodeErreur::Valeur);
    }
    std::vector<std::string> p;
    if (auto erreur = Textes(a, p)) {
        return *erreur;
    }
    // Checked here because ConditionSomme would turn an unreadable year into 0 and return the sum
    // of the wrong lines.
    if (!EnEntier(p[0])) {
        return Erreur(CodeErreur::Valeur);
    }
    const std::string condition = ConditionSomme(p, FBase.SecteurCourant());
    // The sector is part of the condition, so changing the working sector cannot return the sum of
    // another one. Failures are not stored and are tried again at the next call.
    if (const auto it = FCache.find(condition); it != FCache.end()) {
        return ValeurCellule::DuNombre(it->second.ToDouble());
    }
    try {
        // added up in ten-thousandths, as the amounts are kept
        const auto somme = FBase.RestClient().OneFieldValue(
            "SELECT COALESCE(sum(CAST(ROUND(Montant*10000) AS INTEGER)),0) FROM Ecriture WHERE " + condition);
        // The sum is already in raw units: 12.34 counts as 123400. The statement rounds before its
        // cast because the cast truncates, and a product just under 123400 would lose one unit.
        const Money valeur = Money::FromRaw(somme ? somme->ToInt64() : 0);
        FCache.emplace(condition, valeur);
        return ValeurCellule::DuNombre(valeur.ToDouble());
    } catch (const foundation::Error& e) {
        return ErreurLecture(e);
    }
}

} // namespace ardela::reports
