// The maintenance of the charts of an open base. The SQL texts name their values as parameters,
// which go to the store as bound values; the tables are chart classes, the columns constants.
#include "accounting/charts/gestion_plan.h"

#include "data/audit/piste_audit_dataset.h"
#include "data/model/records_accounting.h"
#include "data/sql/sql_like.h"
#include "data/sql/sql_placeholders.h"
#include "foundation/core/ardela_consts.h"
#include "foundation/core/error_ardela.h"
#include "foundation/log/ardela_log_manager.h"
#include "session/contexts/contexte_comptable.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/reference/records_reference.h"
#include "session/roles/role_comptable.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

namespace ardela::accounting {

namespace {

using foundation::Value;

const data::ClassDescriptor& PlanOfficiel()
{
    return data::TSQLPlanComptableOfficiel::StaticClass();
}

std::string NomTable(const data::ClassDescriptor& table)
{
    return data::TSQLRecord::SQLTableNameOf(table);
}

// The SQL text with each named parameter replaced by its value, bound by the store.
using TParametres = std::map<std::string, std::string>;

// The values in the map must already be rendered by InlineValue or Motif, since they are handed
// over as they stand, with no quoting here. A name that the map lacks is answered with nullopt,
// not with an empty text.
std::string Lie(const std::string& sql, const TParametres& parametres)
{
    return data::SqlPlaceholders::Inline(sql, [&](const std::string& nom) -> std::optional<std::string> {
        const auto it = parametres.find(nom);
        if (it == parametres.end()) {
            return std::nullopt;
        }
        return it->second;
    });
}

// Builds the LIKE pattern for numbers that begin with debut: 613 gives 613%. Escaping comes before
// the % is appended, so a wildcard character inside the number is matched literally. The statement
// must carry kLikeEscapeClause after the pattern.
std::string Motif(const std::string& debut)
{
    return session::InlineValue(data::EscapeLikePattern(debut) + "%");
}

// The lists are static, so the returned reference stays valid after the call.
const std::vector<std::string>& Colonnes(TSoldeType type)
{
    static const std::vector<std::string> soldeCourant = {"soldecourant", "soldedebit", "soldecredit",
                                                          "totaldebit", "totalcredit"};
    static const std::vector<std::string> budget = {"budget"};
    return type == TSoldeType::SoldeCourant ? soldeCourant : budget;
}

// The groups are read in a fixed order, current balances before budget, however the set was
// filled. An empty set gives an empty list.
std::vector<std::string> ColonnesDe(TSoldeTypeSet Soldes)
{
    std::vector<std::string> colonnes;
    for (const auto type : {TSoldeType::SoldeCourant, TSoldeType::Budget}) {
        if (Soldes.Contains(type)) {
            const auto& groupe = Colonnes(type);
            colonnes.insert(colonnes.end(), groupe.begin(), groupe.end());
        }
    }
    return colonnes;
}

// Gives the body of a SET clause: soldedebit and soldecredit become soldedebit=0,soldecredit=0.
// The comma goes in front from the second column on, so none is left at the end.
std::string MisesAZero(const std::vector<std::string>& colonnes)
{
    std::string texte;
    for (const auto& colonne : colonnes) {
        texte += (texte.empty() ? "" : ",") + colonne + "=0";
    }
    return texte;
}

// A query without a result gives an empty list, and a null value gives an empty text, so the list
// keeps one entry per value returned.
std::vector<std::string> Textes(data::TSQLRest& rest, const std::string& sql)
{
    std::vector<std::string> textes;
    if (const auto valeurs = rest.OneFieldValues(sql)) {
        for (const auto& valeur : *valeurs) {
            textes.push_back(valeur.ToTextOr(""));
        }
    }
    return textes;
}

} // namespace

// The context is held by reference and its year is read again when a method needs it, so the
// context must outlive this object.
TGestionPlan::TGestionPlan(data::TSQLRest& SQLRest, data::TSQLRest& BaseParam, int IdTypeBase,
                           session::TContexteComptableCustom& Contexte, data::ISignatureService* aSigner)
    : TGestionPlanServerEx(SQLRest, BaseParam, IdTypeBase, aSigner), FContexte(Contexte)
{}

TGestionPlan::TGestionPlan(session::IBaseComptable& ABase)
    : TGestionPlan(ABase.RestClient(), ABase.RestBaseParametrage(), ABase.TypeBaseNum(),
                   ABase.ContexteComptable(), &ABase.PisteAuditDataset().Signer())
{}

// Fills in the official chart and the bound context for the inherited method, which does nothing
// when the account has no row in that year.
void TGestionPlan::CompteVisible(const std::string& Compte, bool Visible)
{
    CompteVisible(PlanOfficiel(), FContexte, Compte, Visible);
}

void TGestionPlan::CompteTerminal(const std::string& Compte, bool Terminal)
{
    CompteTerminal(PlanOfficiel(), FContexte, Compte, Terminal);
}

bool TGestionPlan::ExistComptePO(const std::string& Compte)
{
    return ExistCompte(PlanOfficiel(), FContexte, Compte);
}

bool TGestionPlan::AddCompte(const std::string& Officiel, std::int64_t Perso, const std::string& Intitule,
                             bool AddToUsers)
{
    return AddCompteTSQLPlanComptableOfficiel(FContexte, Officiel, Perso, Intitule, AddToUsers, false, 0);
}

// Climbs from the account towards the root and stops at the first ancestor that exists. If 6132
// names 613 as its parent and 613 is missing, 613 is added, then its own parent is looked up in
// turn.
void TGestionPlan::AddComptePere(const std::string& Compte)
{
    std::string compte = Compte;
    if (IsComptePerso(compte)) {
        std::int64_t perso = 0;
        // Reads Compte and writes into the copy, so that the climb starts from the official part
        // of a personal account.
        DecodeCompteOfficiel(Rest(), FContexte, Compte, compte, perso, true);
    }
    // The next parent is read from the row just added, which is why compte moves up one step at
    // the end of the loop. An empty parent ends the climb, both for a root and for an account
    // without a row.
    for (std::string parent = CompteParentPO(FContexte, compte); !parent.empty() && !ExistComptePO(parent);
         parent = CompteParentPO(FContexte, compte)) {
        if (!AddCompte(parent, -1, {}, false)) {
            throw EGestionPlanServer("Le compte " + parent + " n'a pu être ajouté au plan comptable officiel",
                                     kErreurCompteNonAjoute);
        }
        // The flags are updates of an existing row, so they have to follow the addition; before it
        // they would find nothing to change.
        CompteVisible(parent, false);
        CompteTerminal(parent, false);
        compte = parent;
    }
}

std::string TGestionPlan::AddComptePerso(const std::string& Officiel, std::int64_t Perso,
                                         const std::string& Intitule, bool AddToUsers)
{
    // The number is settled before the addition because the same value is needed again to encode
    // the account number returned.
    const std::int64_t perso = Perso < 1 ? GetNextNumPerso(FContexte, Officiel) : Perso;
    if (!AddCompte(Officiel, perso, Intitule, AddToUsers)) {
        return {};
    }
    return EncodeCompteOfficiel(Officiel, perso);
}

bool TGestionPlan::AddComptePersoEtDeplaceSoldeCompte(const std::string& Officiel, std::int64_t Perso,
                                                      const std::string& Intitule)
{
    const std::string numero = AddComptePerso(Officiel, Perso, Intitule, false);
    // RemplaceComptePO does not check that its target exists, so uses are moved only once the
    // addition has succeeded.
    if (numero.empty()) {
        return false;
    }
    RemplaceComptePO(FContexte, Officiel, numero);
    // No fusion is needed on a new account: the amounts of Officiel replace its own, and Officiel
    // is left at zero.
    DeplaceSoldeComptePO(FContexte, Officiel, numero, false);
    return true;
}

void TGestionPlan::CorrigeArborescenceOfficiel(bool aForceAll, std::vector<std::string>* aListCmptAdded)
{
    // One-character accounts are roots and are left out. The length test also selects personal
    // accounts that are already right, since their parent can be more than one character shorter;
    // the loop sorts those out.
    const std::string where =
        aForceAll
            ? "(length(numero)>1) AND (exercice=?) ORDER BY numero"
            : "(length(numero)>1)and((comptepere is null) or (length(numero)-1<>length(comptepere))) and "
              "(exercice=?) order by numero";
    const auto comptes =
        Rest().RetrieveRows<data::TSQLPlanComptableOfficiel>(where, {Value(FContexte.GetExerciceID())});
    // With nothing selected, the ordering at the end is skipped too.
    if (comptes.empty()) {
        return;
    }
    // parents compared as the chart's numbers are, whatever their case
    const auto sansCasse = [](const std::string& a, const std::string& b) {
        // The cast to unsigned char is required: tolower is undefined for negative values, which
        // accented letters give where char is signed.
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
        });
    };
    // Several accounts share a parent, so the set keeps one entry for it; 6a and 6A count as the
    // same.
    std::set<std::string, decltype(sansCasse)> parents(sansCasse);
    for (const auto& compte : comptes) {
        if (IsComptePerso(compte.Numero)) {
            std::string officiel;
            std::int64_t perso = 0;
            DecodeCompteOfficiel(FContexte, compte.Numero, officiel, perso, false);
            // A personal account already linked to its official part is not relinked unless
            // everything is forced, but its level is refreshed below in both cases.
            if (aForceAll || officiel != compte.ComptePere) {
                parents.insert(officiel);
                SetComptePere(compte.Numero, officiel);
            }
            data::TSQLPlanComptableOfficiel parent;
            Rest().Retrieve("(numero = ?) AND (exercice = ?)",
                            {Value(officiel), Value(FContexte.GetExerciceID())}, parent);
            // The level follows from the parent's: a parent at 3 puts the account at 4. This
            // record carries just the ID and the level, so the update must name its column or the
            // blank fields would be written over the row.
            data::TSQLPlanComptableOfficiel niveau;
            niveau.ID = compte.ID;
            niveau.Niveau = parent.Niveau + 1;
            Rest().Update(niveau, {"Niveau"});
        } else {
            // an official account's parent is its number one character shorter
            const std::string parent = compte.Numero.substr(0, compte.Numero.size() - 1);
            parents.insert(parent);
            SetComptePere(compte.Numero, parent);
        }
    }
    for (const auto& parent : parents) {
        // The order of these tests matters: the list pointer comes last, so a missing parent is
        // still added when the caller passes no list, and a failed addition is not reported.
        if (!ExistComptePO(parent) &&
            AddCompteTSQLPlanComptableOfficiel(FContexte, parent, -1, {}, false, false, 0) &&
            aListCmptAdded != nullptr) {
            aListCmptAdded->push_back(parent);
        }
    }
    // Comes last, once the links and the added parents are in place, so that the ordering works on
    // the repaired tree.
    UpdatePlanOrdreNiveau();
}

void TGestionPlan::UpdatePlanOrdreNiveau()
{
    UpdatePlanAllUserOrdreNiveau(data::TSQLPlanComptableOfficielUser::StaticClass(),
                                 FContexte.GetExerciceID());
}

// Descent is judged by the beginning of the number, not by the comptepere column, and Parent
// itself is left out. The previous content of List is replaced, and its new size is returned.
std::int64_t TGestionPlan::GetListChildCompte(const std::string& Parent, const data::ClassDescriptor& Table,
                                              std::vector<std::string>& List)
{
    List =
        Textes(Rest(), Lie("SELECT Numero FROM " + NomTable(Table) + " WHERE (Numero Like :Pere" +
                               data::kLikeEscapeClause +
                               ") and (CompteTerminal = :Vrai) and (Numero<>:ComptePere) and (exercice = :e)"
                               " ORDER BY Numero",
                           {{"Pere", Motif(Parent)},
                            {"Vrai", session::InlineValue(true)},
                            {"ComptePere", session::InlineValue(Parent)},
                            {"e", session::InlineValue(FContexte.GetExerciceID())}}));
    return static_cast<std::int64_t>(List.size());
}

std::int64_t TGestionPlan::GetListNumPersoDisponible(const std::string& Parent,
                                                     std::vector<std::string>& ListNumPerso)
{
    // the personal accounts of Parent itself: a longer official account numbers its own
    const auto largeur = static_cast<std::size_t>(foundation::TailleCompteOfficiel(TypeBase()));
    std::string prefixe = Parent;
    // With an official width of 6, 613 becomes 613000, so that 613100001 is not taken for one of
    // its personal accounts. A Parent at or above that width is kept whole.
    prefixe.resize(std::max(prefixe.size(), largeur), '0');
    // The length test drops the official account itself, which matches the pattern but has no
    // personal part.
    const auto numeros =
        Textes(Rest(), Lie("SELECT numero FROM " + NomTable(PlanOfficiel()) + " WHERE (numero like :num" +
                               data::kLikeEscapeClause + ")and(length(numero)>:l)and(exercice = :e)",
                           {{"num", Motif(prefixe)},
                            {"l", session::InlineValue(static_cast<std::int64_t>(largeur))},
                            {"e", session::InlineValue(FContexte.GetExerciceID())}}));
    return GetListNumPersoDisponible(numeros, ListNumPerso);
}

// Works by elimination: cuts the personal part out of the numbers in use, then walks the whole
// range and keeps what is left. With widths of 6 and 3, 613000001 marks 001 as used and the list
// starts at 002.
std::int64_t TGestionPlan::GetListNumPersoDisponible(const std::vector<std::string>& Numeros,
                                                     std::vector<std::string>& ListNumPerso) const
{
    const auto largeurOfficiel = static_cast<std::size_t>(foundation::TailleCompteOfficiel(TypeBase()));
    const auto largeurPerso = static_cast<std::size_t>(foundation::TailleComptePersonnel(TypeBase()));
    std::set<std::string> utilises;
    for (const auto& numero : Numeros) {
        // Also protects substr, which throws when the start lies beyond the end of the text.
        if (numero.size() > largeurOfficiel) {
            utilises.insert(numero.substr(largeurOfficiel, largeurPerso));
        }
    }
    // only the numbers that fit the personal width of the base type
    std::int64_t plusGrand = 1;
    // Ten to the power of the width, used as an exclusive bound: a width of 3 gives 1000, so the
    // range is 001 to 999 and 000 is not offered.
    for (std::size_t i = 0; i < largeurPerso; ++i) {
        plusGrand *= 10;
    }
    ListNumPerso.clear();
    for (std::int64_t i = 1; i < plusGrand; ++i) {
        std::string texte = std::to_string(i);
        // Padding makes the text comparable with the parts cut above: 7 becomes 007. The loop
        // bound keeps texte within the width, so the unsigned subtraction cannot wrap.
        texte.insert(0, largeurPerso - texte.size(), '0');
        if (utilises.count(texte) == 0) {
            ListNumPerso.push_back(texte);
        }
    }
    return static_cast<std::int64_t>(ListNumPerso.size());
}

// Relies on the ascending order of the list, where the first number above start is also the
// smallest. With 001 and 003 taken and start at 2, the answer is 4, because 2 itself is not above
// start.
std::int64_t TGestionPlan::GetNextNumPerso(const std::vector<std::string>& Numeros, std::int64_t start) const
{
    std::vector<std::string> libres;
    GetListNumPersoDisponible(Numeros, libres);
    for (const auto& libre : libres) {
        const std::int64_t numero = std::stoll(libre);
        if (numero > start) {
            return numero;
        }
    }
    return -1;
}

// The model is looked up by number and base type, without a year. With IsTerminal set, a model
// account that is not terminal gives false as well.
bool TGestionPlan::IsCompteReference(const std::string& Compte, bool IsTerminal)
{
    session::TSQLPlanOfficielComplet reference;
    if (!BaseParam().Retrieve("(numero=?) and (IdTypeBase=?)",
                              {Value(Compte), Value(static_cast<std::int64_t>(IdTypeBase()))}, reference)) {
        return false;
    }
    return !IsTerminal || reference.CompteTerminal;
}

// Compares numbers as text, so an account counts as its own parent and 61 as a parent of 6132. The
// empty test is needed because every text starts with the empty one.
bool TGestionPlan::isCompteParent(const std::string& ComptePere, const std::string& CompteFils)
{
    return !ComptePere.empty() && CompteFils.starts_with(ComptePere);
}

// The subquery includes the account itself, so its direct children go too, while its own row stays
// as long as its parent lies outside the pattern. The year is tested in both places because a
// number can recur in another year.
void TGestionPlan::SupprimeSousComptes(const std::string& compte, const data::ClassDescriptor& Table)
{
    const std::string table = NomTable(Table);
    Rest().Execute(Lie("delete from " + table + " where (comptepere in (select distinct numero from " +
                           table + " where (numero like :numero" + data::kLikeEscapeClause +
                           ")and(exercice = :e)))and(exercice = :e)",
                       {{"numero", Motif(compte)}, {"e", session::InlineValue(FContexte.GetExerciceID())}}));
}

// Soldes must hold at least one group, or the SET clause would be empty and the statement invalid.
void TGestionPlan::EffaceSoldeCompte(const std::string& compte, const data::ClassDescriptor& Table,
                                     TSoldeTypeSet Soldes)
{
    Rest().Execute(Lie(
        "update " + NomTable(Table) + " set " + MisesAZero(ColonnesDe(Soldes)) +
            " where (numero = :numero)and(exercice = :e)",
        {{"numero", session::InlineValue(compte)}, {"e", session::InlineValue(FContexte.GetExerciceID())}}));
}

void TGestionPlan::ClearSoldes(data::TSQLRest& Rest, session::TContexteComptableCustom& Contexte,
                               const data::ClassDescriptor& Table, bool BudgetN)
{
    // Starting from the current balances means they are cleared in both cases; BudgetN just adds
    // the budget.
    TSoldeTypeSet soldes{TSoldeType::SoldeCourant};
    if (BudgetN) {
        soldes.Include(TSoldeType::Budget);
    }
    Rest.Execute(
        Lie("update " + NomTable(Table) + " set " + MisesAZero(ColonnesDe(soldes)) + " where exercice = :e",
            {{"e", session::InlineValue(Contexte.GetExerciceID())}}));
}

void TGestionPlan::CopyPO2PI(data::TSQLRest& Rest, session::TContexteComptableCustom& Contexte,
                             const std::string& FromNum, const std::string& ToNum, TSoldeTypeSet Soldes)
{
    const std::string interne = NomTable(data::TSQLPlanComptableInterne::StaticClass());
    const std::string officiel = NomTable(PlanOfficiel());
    const TParametres parametres = {{"FromNum", session::InlineValue(FromNum)},
                                    {"ToNum", session::InlineValue(ToNum)},
                                    {"e", session::InlineValue(Contexte.GetExerciceID())}};
    // Runs one update per column within the same year. When FromNum has no row, the inner select
    // yields null, and that is what the target column receives.
    for (const auto& colonne : ColonnesDe(Soldes)) {
        Rest.Execute(
            Lie("update " + interne + " set " + colonne + "=(select " + colonne + " from " + officiel +
                    " where (numero = :FromNum)and(exercice = :e)) where (numero = :ToNum)and(exercice = "
                    ":e)",
                parametres));
    }
}

// Adds the amounts to those of CptDst and sets CptSrc to zero; the account CptSrc and the rows
// that use it stay.
void TGestionPlan::FusionSoldeCompte(const std::string& CptSrc, const std::string& CptDst)
{
    DeplaceSoldeComptePO(FContexte, CptSrc, CptDst, true);
}

bool TGestionPlan::DeplaceArborescence(const std::string& ParentSrc, const std::string& ParentDst)
{
    if (!IsCompteOfficiel(ParentSrc) || !IsCompteOfficiel(ParentDst)) {
        throw foundation::EAbort();
    }
    std::vector<std::string> comptes;
    if (GetListChildCompte(ParentSrc, PlanOfficiel(), comptes) == 0) {
        return false;
    }
    std::vector<std::string> libres;
    // Counting before the loop means that a shortage is found while the chart is still untouched.
    if (GetListNumPersoDisponible(ParentDst, libres) < static_cast<std::int64_t>(comptes.size())) {
        throw foundation::EAbort();
    }
    for (std::size_t i = 0; i < comptes.size(); ++i) {
        // Accounts and free numbers are paired in order: with 001 taken, the first account gets
        // 002 and the second 003. The title is read now because the move below deletes the account
        // that holds it.
        const std::string numero = AddComptePerso(ParentDst, std::stoll(libres[i]),
                                                  GetIntituleCompte(PlanOfficiel(), comptes[i]), true);
        if (numero.empty()) {
            throw foundation::EAbort();
        }
        DeplaceComptePO(FContexte, comptes[i], numero, false, true);
    }
    return true;
}

void TGestionPlan::FusionneArborescence(const std::string& Parent)
{
    std::vector<std::string> comptes;
    if (GetListChildCompte(Parent, PlanOfficiel(), comptes) == 0) {
        return;
    }
    // Merges the other accounts into the first, which is why the loop starts at 1. With 60 on the
    // first and 40 on the second, the first holds 100 before it moves up to Parent.
    for (std::size_t i = 1; i < comptes.size(); ++i) {
        DeplaceComptePO(FContexte, comptes[i], comptes.front(), true, true);
    }
    // The last move adds to what Parent holds, so an amount left there would be counted on top of
    // the sum of its accounts.
    EffaceSoldeCompte(Parent, PlanOfficiel(), {TSoldeType::SoldeCourant, TSoldeType::Budget});
    DeplaceComptePO(FContexte, comptes.front(), Parent, true, true);
}

void TGestionPlan::NouvelleBase(session::IBaseComptable& ABase)
{
    // The tool is a temporary that lasts until the end of this statement, which is long enough for
    // the call.
    TGestionPlan(ABase).NouvelleBase();
}

void TGestionPlan::NouvelleBase()
{
    UpdatePlanOrdreNiveau();
    Rest().Execute(Lie("UPDATE " + NomTable(data::TSQLPlanComptableInterne::StaticClass()) +
                           " Set Visible = CompteTerminal where (exercice = :e)",
                       {{"e", session::InlineValue(FContexte.GetExerciceID())}}));
}

void TGestionPlan::UpdateVisibleNotReference(session::IBaseComptable& Base)
{
    TGestionPlan(Base).UpdateVisibleNotReference();
}

// Gathers the model's numbers into one list that is used twice: official accounts are looked up by
// their own number, longer ones by their parent's. Rows that the model covers keep their flag.
void TGestionPlan::UpdateVisibleNotReference()
{
    std::string liste;
    for (const auto& reference : BaseParam().RetrieveRows<session::TSQLPlanOfficielComplet>(
             "(IdTypeBase=?)", {Value(static_cast<std::int64_t>(IdTypeBase()))})) {
        liste += (liste.empty() ? "" : ",") + session::InlineValue(reference.Numero);
    }
    const std::string table = NomTable(PlanOfficiel());
    // AND binds tighter than OR, so each length test pairs with its own list test. The outer
    // brackets then apply the year to both; without them it would restrict the personal accounts
    // alone.
    Rest().Execute(Lie(
        "update " + table + " set visible=compteterminal where ((length(numero)<=:l)and(numero not in (" +
            liste + "))or (length(numero)>:l)and(comptepere not in (" + liste + ")))and(exercice = :e)",
        {{"l", session::InlineValue(static_cast<std::int64_t>(foundation::TailleCompteOfficiel(TypeBase())))},
         {"e", session::InlineValue(FContexte.GetExerciceID())}}));
}

// An account without a row and one without a title both give an empty text, so the result does not
// tell them apart.
std::string TGestionPlan::GetIntituleCompte(const data::ClassDescriptor& Table, const std::string& Numero)
{
    const auto intitule = Rest().OneFieldValue(
        Lie("SELECT intitule FROM " + NomTable(Table) + " WHERE (numero = :n) AND (exercice = :e)",
            {{"n", session::InlineValue(Numero)}, {"e", session::InlineValue(FContexte.GetExerciceID())}}));
    return intitule ? intitule->ToTextOr("") : std::string();
}

void TGestionPlan::SetComptePere(const std::string& Numero, const std::string& Pere)
{
    Rest().Execute(Lie("UPDATE " + NomTable(PlanOfficiel()) +
                           " SET comptepere = :pere WHERE (numero = :numero) AND (exercice = :e)",
                       {{"pere", session::InlineValue(Pere)},
                        {"numero", session::InlineValue(Numero)},
                        {"e", session::InlineValue(FContexte.GetExerciceID())}}));
    // The parent now has a child and stops being terminal. When it has no row yet this does
    // nothing, which lets CorrigeArborescenceOfficiel link accounts before it adds their parents.
    CompteTerminal(Pere, false);
}

} // namespace ardela::accounting
