/*
 * Takes one accounting row through its life over the entry engine's table. A row starts locked,
 * enters edit through Deverouiller or insertion through Nouveau, and is locked again by Valider or
 * Annule. The other actions change the status or the check flag of a stored row, mostly outside
 * entry. CalculeActions decides which actions are enabled from a snapshot taken by Faits, so the
 * rules need no table. The label texts, audit filters and file names are worked out on each call
 * from the current row and the kind.
 */
#include "accounting/saisie/controleur_recette_depense.h"

#include "accounting/saisie/champs_saisie.h"
#include "data/model/sql_droits_secteur.h"
#include "data/model/sql_utilisateur_base.h"
#include "foundation/core/error_ardela.h"
#include "foundation/messages/interaction.h"
#include "session/ecrans/suivi_saisie.h"
#include "session/rights/base_droits.h"
#include "session/roles/role_comptable.h"
#include "session/roles/role_numerotation.h"

#include <array>
#include <filesystem>

namespace ardela::accounting {

using foundation::Answer;
using foundation::TStatusSaisie;
using foundation::TTypeOperation;
using foundation::Value;

namespace {

// Guards both the constructor and the lookup in Donnees, whose array has one entry per rank from 0
// to 4.
bool KindValide(TTypeOperation kind)
{
    const int rang = Rang(kind);
    return rang >= 1 && rang <= 4;
}

} // namespace

ControleurRecetteDepense::ControleurRecetteDepense(session::IBaseComptable& Base,
                                                   TTypeOperation TypeUtilisation)
    : ControleurEcran(Base), type_(TypeUtilisation)
{
    // Checked before any work on the base, so a bad kind raises without the chart copies having
    // been made.
    if (!KindValide(type_)) {
        throw EGereSaisie("Valeur TypeUtilisation incorrect(" + std::to_string(Rang(type_)) + ")");
    }
    // the user's chart copies first: the engine's account lookups read them
    Base.ConstruitPlanPremiereUtilisation();
    gere_ = std::make_unique<TGereSaisie>(Base, type_, TGereSaisieOptions{TGereSaisieOption::gsoDropdown});
    // Built after the engine because it takes the engine's table. Its member is also declared
    // after gere_, so it is destroyed first, while that table still exists.
    suivi_ = std::make_unique<session::SuiviSaisie>(*this, gere_->TableSaisie(), modifie_);
}

// Defined here, where SuiviSaisie is complete: the header only declares it forward, and unique_ptr
// needs the full type to delete it.
ControleurRecetteDepense::~ControleurRecetteDepense() = default;

const TOperationData& ControleurRecetteDepense::Donnees(TTypeOperation Kind)
{
    using session::TypeEcranAide;
    // The position is the rank of the kind, so the order matters: rank 2 reads the "Depense"
    // entry. Entry 0 answers for kinds out of range. Being static, the array outlives the
    // references handed out.
    static const std::array<TOperationData, 5> donnees{{
        {TypeEcranAide::ea_PlanEditionDuPlanSimplife, "", "", ""},
        {TypeEcranAide::ea_Recette, "Recette", "recette", "Recette"},
        {TypeEcranAide::ea_Depense, "Depense", "depense", "Depense"},
        {TypeEcranAide::ea_PlanEditionDuPlanSimplife, "OD", "OD", "OperationDiverse"},
        {TypeEcranAide::ea_Virement, "Virement", "Virement", "Virement"},
    }};
    return KindValide(Kind) ? donnees.at(static_cast<std::size_t>(Rang(Kind))) : donnees.front();
}

std::string ControleurRecetteDepense::NomEcranParametrage(TTypeOperation Kind)
{
    // These names differ in case from SuffixeGrille: a transfer is "virement" here and "Virement"
    // there.
    switch (Kind) {
    case TTypeOperation::C_OPERATION_RECETTE:
        return "recette";
    case TTypeOperation::C_OPERATION_DEPENSE:
        return "depense";
    case TTypeOperation::C_OPERATION_VIREMENT:
        return "virement";
    default:
        return {};
    }
}

void ControleurRecetteDepense::Connect()
{
    auto& base = Base();
    // Without a user the flag keeps its value, false on a new controller, and Deverouiller then
    // asks nothing.
    if (auto* utilisateur = base.Utilisateur()) {
        demandeDeverouillage_ = utilisateur->GetInfoRecopie(data::ListeEcran::LE_Depense).Deverouille;
    }
    DemarreVerrouille();
    Last();
}

bool ControleurRecetteDepense::DeConnect(bool Forcee)
{
    return Arrete(Forcee);
}

TID ControleurRecetteDepense::IDCourant() const
{
    return Table().IsEmpty() ? 0 : Entier(Table(), "ID");
}

bool ControleurRecetteDepense::EnSaisie() const
{
    const auto etat = Table().State();
    return etat == data::TDataSetState::dsEdit || etat == data::TDataSetState::dsInsert;
}

bool ControleurRecetteDepense::EnInsertion() const
{
    return Table().State() == data::TDataSetState::dsInsert;
}

bool ControleurRecetteDepense::Nouveau(const DemandeSecteur& Demande)
{
    // The sector is settled before anything is saved, so giving up at this point leaves a row in
    // entry untouched.
    const TID secteur = SecteurNouvelleLigne(Demande);
    if (secteur <= 0) {
        return false;
    }
    // A row still in entry is saved first, and a failed save cancels the new row. EnSaisie is
    // tested beforehand because Valider also returns 0 when there is nothing to save.
    if (EnSaisie() && Valider() == 0) {
        return false;
    }
    gere_->Nouveau(secteur);
    // Cleared once the engine has opened the row, so values set during the opening do not count as
    // changes. The unlocking comes last because the save above may have locked the screen.
    modifie_ = false;
    SetVerrouille(false);
    return true;
}

TID ControleurRecetteDepense::Valider()
{
    if (!EnSaisie()) {
        return 0;
    }
    // Both calls work on the row while it is still in entry, ahead of the save.
    gere_->CheckCmptInterne();
    gere_->UpdateNumeroPiece();
    // Read before the save, since a stored row is no longer in insertion afterwards.
    const bool nouveau = EnInsertion();
    TID id = 0;
    try {
        id = gere_->Valider(nullptr, false, MontantSansQuestion, true);
    } catch (const foundation::EAbort&) {
        // the row was stored, its ledger lines were not: the person was told, the screen locks
        if (!EnSaisie()) {
            SetVerrouille(true);
        }
        throw;
    }
    // With no positive ID the lock is left as it was, so the person can correct the row and save
    // again.
    if (id > 0) {
        SetVerrouille(true);
        if (nouveau) {
            Charge(id);
        }
    }
    return id;
}

void ControleurRecetteDepense::Annule()
{
    gere_->AnnuleModification();
    SetVerrouille(true);
}

bool ControleurRecetteDepense::Supprimer()
{
    // During entry, erasing means dropping the unsaved changes: no stored row is erased, yet the
    // answer is true.
    if (EnSaisie()) {
        Annule();
        return true;
    }
    return !Table().IsEmpty() && gere_->EffaceCourant(false);
}

bool ControleurRecetteDepense::Restaurer()
{
    // The tests run left to right, so the status is read only when there is a row and it is not in
    // entry.
    return !Table().IsEmpty() && !EnSaisie() && gere_->GetStatus(nullptr) == TStatusSaisie::statusSupprimee &&
           gere_->RestaureCourant(false);
}

bool ControleurRecetteDepense::Deverouiller()
{
    if (Table().IsEmpty() || EnSaisie() || !gere_->ModifiableCourant()) {
        return false;
    }
    // The question appears only if the user's setting asks for it; otherwise the row goes straight
    // into edit.
    if (demandeDeverouillage_ && foundation::Interaction().MessageDialog(
                                     {kQuestionDeverrouillage,
                                      foundation::DialogType::Confirmation,
                                      {foundation::Button::Ok, foundation::Button::Cancel}}) != Answer::Ok) {
        return false;
    }
    Table().Edit();
    return true;
}

bool ControleurRecetteDepense::AVerifier()
{
    if (!Base().Autorisations().Droits().DroitsCompta.Contains(data::TDroitCompta::dcEdition)) {
        return false;
    }
    // Taken before the toggle, so the lock follows the state the person was in: a toggle during
    // entry does not lock the screen, one outside entry does.
    const bool enSaisie = EnSaisie();
    const bool fait = gere_->BasculeAVerifier();
    if (fait && !enSaisie) {
        SetVerrouille(true);
    }
    return fait;
}

bool ControleurRecetteDepense::ValidationComptable()
{
    // Actions brings together the edit right, the draft status and the absence of entry, so the
    // irreversible question is not asked when the action is disabled.
    if (!Actions().ValidationComptable || foundation::Interaction().MessageDialog(
                                              {kQuestionValidationComptable, foundation::DialogType::Warning,
                                               foundation::kButtonsYesNo}) != Answer::Yes) {
        return false;
    }
    if (gere_->SetStatus(TStatusSaisie::statusApprouvee, true, nullptr)) {
        SetVerrouille(true);
        return true;
    }
    return false;
}

// For example, with the edit right, a draft row outside entry gives Deverouiller,
// ValidationComptable and AVerifier. The same row in entry and unlocked gives Valider,
// AjoutePersonne and AVerifier instead.
ActionsRecetteDepense ControleurRecetteDepense::CalculeActions(const FaitsRecetteDepense& F)
{
    const bool modifiable = !F.Vide && F.Status == TStatusSaisie::statusBrouillard;
    ActionsRecetteDepense a;
    a.Nouveau = !F.EnSaisie && F.Ajout && !F.ExerciceCloture;
    a.Effacer = F.Suppression && modifiable && !F.EnSaisie;
    // Restoring needs the right to add, not the right to delete.
    a.Restaurer = !F.Vide && F.Status == TStatusSaisie::statusSupprimee && F.Ajout && !F.EnSaisie;
    a.Deverouiller = F.Edition && modifiable && !F.EnSaisie;
    a.Valider = F.EnSaisie && !F.Verrouille;
    a.AjoutePersonne = F.Edition && F.EnSaisie;
    a.ValidationComptable = F.Edition && modifiable && !F.EnSaisie;
    // the flag of an approved or closed row is that of its accounting lock
    a.AVerifier = F.Edition && !F.Vide && F.Status != TStatusSaisie::statusApprouvee &&
                  F.Status != TStatusSaisie::statusCloturee;
    return a;
}

FaitsRecetteDepense ControleurRecetteDepense::Faits() const
{
    const auto& droits = Base().Autorisations().Droits().DroitsCompta;
    FaitsRecetteDepense f;
    f.Ajout = droits.Contains(data::TDroitCompta::dcAjout);
    f.Edition = droits.Contains(data::TDroitCompta::dcEdition);
    f.Suppression = droits.Contains(data::TDroitCompta::dcSuppression);
    f.ExerciceCloture = Base().Cloturee();
    f.EnSaisie = EnSaisie();
    // A row being inserted counts as present even if the table reports itself empty.
    f.Vide = Table().IsEmpty() && !EnInsertion();
    f.Verrouille = Verrouille();
    // The engine is not asked for a status without a row. The draft default enables nothing then,
    // because each action that depends on the status also requires Vide to be false.
    f.Status = f.Vide ? TStatusSaisie::statusBrouillard : gere_->GetStatus(nullptr);
    return f;
}

std::string ControleurRecetteDepense::TexteStatus() const
{
    return Table().IsEmpty() && !EnInsertion() ? std::string() : gere_->GetStatusDisplayLabel(nullptr);
}

std::string ControleurRecetteDepense::TexteSecteur() const
{
    if (Table().IsEmpty() && !EnInsertion()) {
        return {};
    }
    const TID secteur = Entier(Table(), "Secteur");
    // Sector 3 shows as its name followed by " (3)".
    return Base().SecteurNameByID(secteur) + " (" + std::to_string(secteur) + ")";
}

bool ControleurRecetteDepense::AVerifierAffiche() const
{
    return !(Table().IsEmpty() && !EnInsertion()) && Table().FieldValue("Averifier").ToBooleanOr(false);
}

std::string ControleurRecetteDepense::CaptionAVerifier() const
{
    // The caption names what the click will do, so it is the opposite of the current flag.
    return AVerifierAffiche() ? "Marquer la saisie comme vérifiée"
                              : "Marquer la saisie comme devant être vérifiée";
}

bool ControleurRecetteDepense::BoutonRestaurer() const
{
    return !Table().IsEmpty() && !EnInsertion() &&
           gere_->GetStatus(nullptr) == TStatusSaisie::statusSupprimee;
}

std::string ControleurRecetteDepense::FiltreEcritures() const
{
    // A row in insertion is treated like no row: the ID becomes 0 and the filter "1=2", which no
    // line satisfies. A stored row is searched within the base's accounting year only.
    const TID id = EnInsertion() ? 0 : IDCourant();
    if (id <= 0) {
        return "1=2";
    }
    return TGereSaisie::DonneFiltreMormotDesEcrituresLieeAUneSaisie(id, "NumeroSaisie") +
           " and (Exercice=" + std::to_string(Base().AnneeExercice()) + ")";
}

bool ControleurRecetteDepense::MessagesVisibles() const
{
    return !Table().IsEmpty() && !EnInsertion() && Entier(Table(), "StatusErreur") != 0;
}

std::string ControleurRecetteDepense::FiltreMessages() const
{
    // :Exo and :Sect stay as parameters, to be supplied by whoever runs the filter.
    return "(Exercice=:Exo) and (Secteur=:Sect) and   ((TableReference='Saisie') and (" +
           TGereSaisie::DonneFiltreMormotDesEcrituresLieeAUneSaisie(IDCourant(), "IDReference") + "))";
}

std::string ControleurRecetteDepense::FichierIntitules() const
{
    // A kind of rank 1 gives "RecetteIntitule.Txt".
    return std::string(Donnees(type_).PrefixeFichier) + "Intitule.Txt";
}

std::string ControleurRecetteDepense::FichierInfoCompl() const
{
    return std::string(Donnees(type_).PrefixeFichier) + "InfoCompl.Txt";
}

std::string ControleurRecetteDepense::PieceCourante()
{
    if (Table().IsEmpty() || EnInsertion()) {
        return {};
    }
    const std::string nom = gere_->NomPieceComptableCourante();
    std::error_code erreur;
    // The error_code overload makes an unreachable path answer false instead of throwing, so the
    // result is then an empty name.
    return !nom.empty() && std::filesystem::is_regular_file(nom, erreur) ? nom : std::string();
}

void ControleurRecetteDepense::RangerPiece()
{
    if (Table().IsEmpty() || EnInsertion()) {
        return;
    }
    const auto& table = Table();
    Base().Numerotation().EnregistrePiece(table.FieldValue("DateOperation").ToDateTimeOr({}),
                                          Texte(table, "Libelle"), Texte(table, "NumeroPiece"));
}

bool ControleurRecetteDepense::AllerA(const session::MouvementListe& Mouvement)
{
    // No move while a row is in entry: it has to be saved or cancelled first.
    if (EnSaisie()) {
        return false;
    }
    if (Mouvement.Dernier) {
        Table().Last();
        // Going to the last row of an empty table counts as a failed move.
        return !Table().IsEmpty();
    }
    return gere_->AllerAuNumero(Mouvement.ID);
}

} // namespace ardela::accounting
