/*
 * Chooses which accounts a lookup control offers and in which order, and keeps these choices per
 * screen in the configuration. The settings loaded at creation and the control's usage are
 * combined into a filter text for the control's list, and that filter is loosened when it would
 * hide the account already in the field. A click on a filter item changes a setting and runs the
 * same path again, while sorting has its own step that rebuilds the list's order. A second class
 * narrows the internal accounts to those of an official account, then brings the entry row's field
 * into line with what remains.
 */
#include "accounting/saisie/gestion_saisie_dm.h"

#include "data/connection/qd_connection_datasets.h"
#include "data/connection/qd_query.h"
#include "foundation/core/scope_guard.h"
#include "session/config/info_config.h"
#include "session/roles/role_comptable.h"
#include "session/roles/role_fichiers.h"

namespace ardela::accounting {

using foundation::Value;

const std::array<TDefinitionItemMenuCompte, 7>& ItemsMenuCompte()
{
    static const std::array<TDefinitionItemMenuCompte, 7> items = {{
        {TItemMenuCompte::Visibles, "Afficher uniquement les comptes visibles", 1, false},
        {TItemMenuCompte::Tous, "Afficher tous les comptes", 1, false},
        {TItemMenuCompte::Tiers, "Afficher les comptes de tiers", 0, true},
        {TItemMenuCompte::ParNumero, "Afficher/rechercher les comptes par leur numéro", 3, true},
        {TItemMenuCompte::ParIntitule, "Afficher/rechercher les comptes par leur intitulé", 3, false},
        {TItemMenuCompte::OperationCourante, "Opération courante", 4, true},
        {TItemMenuCompte::OperationParticuliere, "Opération particulière", 4, false},
    }};
    return items;
}

TGestionSaisieDM::TGestionSaisieDM() = default;

// The settings are loaded before the control is attached, because SetComboBox sorts the list at
// once by fParNumero. The filter is not applied here: it waits for the first UpdateDataSet.
std::unique_ptr<TGestionSaisieDM> TGestionSaisieDM::CreatePopumenu(SetComboCompte AnUsage,
                                                                   IControleCompte* AComboBox,
                                                                   const std::string& ANomEcran,
                                                                   session::IBaseComptable& Base)
{
    auto module = std::make_unique<TGestionSaisieDM>();
    module->LoadFromBF(ANomEcran, Base);
    module->SetUsage(AnUsage);
    module->SetComboBox(AComboBox);
    return module;
}

void TGestionSaisieDM::LoadFromBF(const std::string& NomEcran, session::IBaseComptable& Base)
{
    FNomEcran = NomEcran;
    const auto& config = Base.Fichiers().InfoConfig();
    fVisibles = config.Compta_ParamEcran(NomEcran, "Visible", true);
    fOperationCourante = config.Compta_ParamEcran(NomEcran, "OD", true);
    fTiers = config.Compta_ParamEcran(NomEcran, "TIERS", false);
    fParNumero = config.Compta_ParamEcran(NomEcran, "TRI", true);
}

void TGestionSaisieDM::SaveToBF(session::IBaseComptable& Base) const
{
    auto& config = Base.Fichiers().InfoConfig();
    // A setting is written only when the usage offers its menu items, so the stored value of an
    // item this control never showed is left as it was.
    if (FMenusVisible) {
        config.setCompta_ParamEcran(FNomEcran, "Visible", fVisibles);
    }
    if (FMenusOD) {
        config.setCompta_ParamEcran(FNomEcran, "OD", fOperationCourante);
    }
    if (FMenusTiers) {
        config.setCompta_ParamEcran(FNomEcran, "TIERS", fTiers);
    }
    config.setCompta_ParamEcran(FNomEcran, "Tri", fParNumero);
}

// The three flags derived here decide which items show, which settings are saved and which parts
// enter the filter, so the usage must be set before any of these is asked for.
void TGestionSaisieDM::SetUsage(SetComboCompte Value)
{
    FUsage = Value;
    FMenusVisible = Value.Contains(TypeComboCompte::ComboVisible);
    FMenusOD = Value.Contains(TypeComboCompte::ComboCredit) || Value.Contains(TypeComboCompte::ComboDebit);
    FMenusTiers = Value.Contains(TypeComboCompte::ComboTiers);
}

// Null detaches the control: AppliqueTri and UpdateDataSet then return without doing anything.
void TGestionSaisieDM::SetComboBox(IControleCompte* Value)
{
    FComboBox = Value;
    AppliqueTri();
}

// Paired items read one flag, one of them negated, so exactly one of each pair is ticked.
bool TGestionSaisieDM::Coche(TItemMenuCompte Item) const
{
    switch (Item) {
    case TItemMenuCompte::Visibles:
        return fVisibles;
    case TItemMenuCompte::Tous:
        return !fVisibles;
    case TItemMenuCompte::Tiers:
        return fTiers;
    case TItemMenuCompte::ParNumero:
        return fParNumero;
    case TItemMenuCompte::ParIntitule:
        return !fParNumero;
    case TItemMenuCompte::OperationCourante:
        return fOperationCourante;
    case TItemMenuCompte::OperationParticuliere:
        return !fOperationCourante;
    }
    return false;
}

bool TGestionSaisieDM::ItemVisible(TItemMenuCompte Item) const
{
    switch (Item) {
    case TItemMenuCompte::Visibles:
    case TItemMenuCompte::Tous:
        return FMenusVisible;
    case TItemMenuCompte::Tiers:
        return FMenusTiers;
    case TItemMenuCompte::OperationCourante:
    case TItemMenuCompte::OperationParticuliere:
        return FMenusOD;
    default:
        return true;
    }
}

bool TGestionSaisieDM::SeparateurVisible(TItemMenuCompte Item) const
{
    switch (Item) {
    case TItemMenuCompte::Tiers:
        return FMenusVisible; // the first separator goes with the visibility items
    case TItemMenuCompte::ParNumero:
        return FMenusTiers; // the second with the customer-and-supplier item
    default:
        return false; // the third is always hidden
    }
}

// Joins the account classes of the usage with "or", then restricts the whole to visible accounts.
// For a usage of ComboDebit, ComboTiers and ComboVisible, with Tiers true and the other arguments
// false, the result is ((numero like '6%')or(numero like '4%')). With UniquementVisible true, "
// and (Visible=1)" follows.
std::string TGestionSaisieDM::DonneChaineFiltrage(bool UniquementVisible, bool Tiers, bool OD) const
{
    std::string parties;
    // The joining "or" carries no spaces, so any part added after the first must open with a
    // parenthesis.
    const auto ajoute = [&](const char* partie) {
        parties += (parties.empty() ? "" : "or") + std::string(partie);
    };
    // Replaces the class 6 or 7 restriction with everything outside 50, 51 and 53. This part
    // starts with "not", so it has to stay first or it would run into the preceding "or".
    if (OD && FMenusOD) {
        ajoute("not ((numero like '50%') or (numero like '51%')or(numero like '53%'))");
    } else if (FUsage.Contains(TypeComboCompte::ComboCredit)) {
        ajoute("(numero like '7%')");
    } else if (FUsage.Contains(TypeComboCompte::ComboDebit)) {
        ajoute("(numero like '6%')");
    }
    if (FUsage.Contains(TypeComboCompte::ComboTresorerie)) {
        ajoute("((numero like '50%') or (numero like '51%')or(numero like '53%'))");
    }
    if (FUsage.Contains(TypeComboCompte::ComboVirement)) {
        ajoute("(numero like '58%')");
    }
    if (Tiers && FMenusTiers) {
        ajoute("(numero like '4%')");
    }
    if (FUsage.Contains(TypeComboCompte::ComboTiersFacture)) {
        ajoute("(numero like '41%') or (numero like '45%')");
    }
    if (FUsage.Contains(TypeComboCompte::ComboTiersFournisseur)) {
        ajoute("(numero like '40%') or (numero like '45%')");
    }
    std::string texte = parties.empty() ? std::string() : "(" + parties + ")";
    // A usage without the visibility items cannot ask for hidden accounts, so the restriction then
    // applies whatever the argument says.
    if (UniquementVisible || !FMenusVisible) {
        texte += (texte.empty() ? "" : " and ") + std::string("(Visible=1)");
    }
    return texte;
}

void TGestionSaisieDM::AppliqueFiltre(bool v, bool t, bool o)
{
    auto* liste = FComboBox->Liste();
    // A disabled control offers no choice, so its list is left whole and can still show any
    // account.
    if (!FComboBox->Enabled()) {
        liste->SetFiltered(false);
        return;
    }
    const std::string filtre = DonneChaineFiltrage(v, t, o);
    liste->SetFilter(filtre);
    liste->SetFiltered(!filtre.empty());
}

bool TGestionSaisieDM::ValeurAffichee() const
{
    auto* liste = FComboBox->Liste();
    const auto* entrees = FComboBox->DataSet();
    if (!liste->Filtered() || entrees == nullptr) {
        return true;
    }
    const Value valeur = entrees->FieldValue(FComboBox->Champ());
    // An empty field counts as shown. Otherwise Locate also places the list on the account it
    // finds.
    return valeur.HoldsNoValue() || liste->Locate(FComboBox->ChampListe(), {valeur});
}

// Tries one looser filter and tells whether the field's account is now in the list. Here g says
// whether the usage has the matching menu, and a is the reverse of AppliqueFiltre's first
// argument: true admits hidden accounts.
bool TGestionSaisieDM::Essai(bool g, bool a, bool b, bool c)
{
    // Nothing is refiltered once the account is found, so the first filter that succeeds is the
    // one that stays.
    if (ValeurAffichee() || !g || (!a && !b && !c)) {
        return ValeurAffichee();
    }
    AppliqueFiltre(!a, b, c);
    return ValeurAffichee();
}

// Only the list's filter is loosened here; the settings, and with them the ticks and what is
// saved, stay as chosen.
void TGestionSaisieDM::UpdateDataSet()
{
    // These null checks also cover AppliqueFiltre and ValeurAffichee, which use the control and
    // its list directly. Internal and analytic lists have no account class filter.
    if (FComboBox == nullptr || FUsage.Contains(TypeComboCompte::ComboInterne) ||
        FUsage.Contains(TypeComboCompte::ComboAna) || FComboBox->Liste() == nullptr) {
        return;
    }
    {
        // The inner block ends the guard before the control is redrawn.
        const foundation::UpdateGuard<data::TQDCustomDataSet> update(*FComboBox->Liste());
        const bool particuliere = !fOperationCourante;
        AppliqueFiltre(fVisibles, fTiers, particuliere);
        // widened step by step until the account of the field is offered
        if (!Essai(FMenusVisible, true, fTiers, particuliere) &&
            !Essai(FMenusTiers, fVisibles, true, particuliere) && !Essai(FMenusOD, fVisibles, fTiers, true)) {
            // The result is ignored: if the account is still not found, the last filter applied
            // remains.
            Essai(FMenusOD, true, true, true);
        }
    }
    FComboBox->Redessine();
}

void TGestionSaisieDM::UpdateFilterClick(TItemMenuCompte Item)
{
    switch (Item) {
    case TItemMenuCompte::Visibles:
    case TItemMenuCompte::Tous:
        // Both items of a pair flip the same flag, whichever of them was clicked.
        fVisibles = !fVisibles;
        break;
    case TItemMenuCompte::Tiers:
        fTiers = !fTiers;
        break;
    case TItemMenuCompte::OperationCourante:
    case TItemMenuCompte::OperationParticuliere:
        fOperationCourante = !fOperationCourante;
        break;
    default:
        // The sort items leave the filter alone and have their own handlers below.
        return;
    }
    UpdateDataSet();
}

void TGestionSaisieDM::AppliqueTri()
{
    if (FComboBox == nullptr) {
        return;
    }
    if (auto* table = dynamic_cast<data::TQDTable*>(FComboBox->Liste())) {
        // a new order is a new query, which closes the list: it opens again on the same values
        const bool ouverte = table->Active();
        // The parameter values are copied before the order changes, since they are needed to
        // reopen the query. A list that was closed stays closed.
        std::vector<foundation::Value> valeurs;
        for (const auto& param : table->GetParams()) {
            valeurs.push_back(param.Value);
        }
        table->SetOrderClause(fParNumero ? "numero" : "Intitule");
        if (ouverte && !table->Active()) {
            table->LoadParams(valeurs);
            table->Open();
        }
    }
    FComboBox->AfficheColonne(fParNumero ? 0 : 1);
}

void TGestionSaisieDM::Afficherrechercherlescomptesparleurnumro1Click()
{
    fParNumero = true;
    AppliqueTri();
}

void TGestionSaisieDM::Afficherrechercherlescomptesparleurintitul1Click()
{
    fParNumero = false;
    AppliqueTri();
}

void TGestionSaisieDM::JvTimer1Timer()
{
    FTimerActif = false;
    UpdateDataSet();
}

// To be called before Update, which judges by the rows this filter leaves.
void TGereCompteInterne::SetCompteOfficiel(const std::string& Compte)
{
    if (!FTablePosteInterne) {
        return;
    }
    std::string officiel;
    fBase.DecodeComptePO(Compte, officiel);
    FTablePosteInterne->SetFilter("NumeroPlanOfficiel like " + data::QuoteValue(officiel + "*"));
    FTablePosteInterne->SetFiltered(true);
}

void TGereCompteInterne::Enable()
{
    if (FCompteInterne != nullptr) {
        FCompteInterne->SetEnabled(FTablePosteInterne && !FTablePosteInterne->IsEmpty());
    }
}

void TGereCompteInterne::Update()
{
    Enable();
    if (!FTablePosteInterne || FCompteInterne == nullptr || FCompteInterne->DataSet() == nullptr) {
        return;
    }
    auto& entrees = *FCompteInterne->DataSet();
    // The field is written only while the row is being edited or inserted; the control's enabled
    // state has been refreshed by then in any case.
    if (entrees.State() != data::TDataSetState::dsEdit && entrees.State() != data::TDataSetState::dsInsert) {
        return;
    }
    auto& liens = *FTablePosteInterne;
    const std::string champ = FCompteInterne->Champ();
    const std::string cle = FCompteInterne->ChampListe();
    // A single internal account is imposed, even over another value already in the field. With
    // none the field is emptied, and with several the person's choice stands if it is among them.
    if (liens.RecordCount() == 1) {
        liens.First();
        entrees.SetFieldValue(champ, liens.FieldValue(cle));
    } else if (liens.IsEmpty()) {
        entrees.SetFieldValue(champ, Value::Null());
    } else if (const Value valeur = entrees.FieldValue(champ);
               !valeur.HoldsNoValue() && !liens.Locate(cle, {valeur})) {
        // With accounts A and B on offer, a field holding C is cleared, while an empty field stays
        // empty until someone chooses.
        entrees.SetFieldValue(champ, Value::Null());
    }
}

// Clears the field when the control has no list or an empty one. The row's state is not tested
// here, unlike in Update.
void TGereCompteInterne::Check()
{
    if (FCompteInterne == nullptr || FCompteInterne->DataSet() == nullptr) {
        return;
    }
    const auto* liste = FCompteInterne->Liste();
    if (liste == nullptr || liste->IsEmpty()) {
        FCompteInterne->DataSet()->SetFieldValue(FCompteInterne->Champ(), Value::Null());
    }
}

} // namespace ardela::accounting
