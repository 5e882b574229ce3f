/*
 * Drives the entry screen of multi-line operations: one header row at a time is opened for typing,
 * then posted, cancelled, deleted, restored or approved. Nouveau or Deverouiller puts the row in
 * entry; Valider or Annule ends that and locks the screen again. The table's dataset state decides
 * what most methods accept, while duplication_ carries the number of the entry to copy from
 * Nouveau to Valider. Writes go through gere_, and questions to the person mostly go through the
 * small dialog helpers below. Faits gathers rights and state, and CalculeActions turns them into
 * the permitted actions.
 */
#include "accounting/saisie/controleur_multiligne.h"

#include "accounting/saisie/champs_saisie.h"
#include "accounting/saisie/gere_saisie.h"
#include "data/audit/piste_audit_dataset.h"
#include "data/connection/qd_connection.h"
#include "data/connection/qd_connection_datasets.h"
#include "data/model/sql_utilisateur_base.h"
#include "foundation/core/date_time.h"
#include "foundation/core/error_ardela.h"
#include "foundation/core/format_settings.h"
#include "foundation/format/format.h"
#include "foundation/messages/gestion_erreur.h"
#include "foundation/messages/interaction.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/ecrans/suivi_saisie.h"
#include "session/rights/base_droits.h"
#include "session/roles/role_comptable.h"
#include "session/services/client_rest_service_ardela.h"

#include <filesystem>

namespace ardela::accounting {

using foundation::Answer;
using foundation::TDateTime;
using foundation::TMultiLigneType;
using foundation::TStatusSaisie;
using foundation::TTypeOperation;
using foundation::Value;

namespace {

// True only for the expected answer; whatever else the dialog returns counts as a refusal, so
// callers can stop on false without looking at the reason.
bool Demande(const std::string& texte, foundation::DialogType type, foundation::ButtonSet boutons,
             Answer attendue)
{
    return foundation::Interaction().MessageDialog({texte, type, boutons}) == attendue;
}

void Informe(const std::string& texte)
{
    foundation::Interaction().MessageDialog(
        {texte, foundation::DialogType::Information, foundation::kButtonsOk});
}

bool Confirme(const std::string& texte)
{
    return Demande(texte, foundation::DialogType::Confirmation,
                   {foundation::Button::Ok, foundation::Button::Cancel}, Answer::Ok);
}

} // namespace

ControleurMultiligne::ControleurMultiligne(session::IBaseComptable& Base) : ControleurEcran(Base)
{
    Base.ConstruitPlanPremiereUtilisation();
    // gere_ has to exist before suivi_, which is built on the table it supplies.
    gere_ = std::make_unique<TGereMultiligne>(Base);
    suivi_ = std::make_unique<session::SuiviSaisie>(*this, gere_->TableMultiLigne(), modifie_);
}

ControleurMultiligne::~ControleurMultiligne() = default;

// With no user, demandeDeverouillage_ keeps its earlier value. The screen then starts locked on
// the last entry.
void ControleurMultiligne::Connect()
{
    if (auto* utilisateur = Base().Utilisateur()) {
        demandeDeverouillage_ = utilisateur->GetInfoRecopie(data::ListeEcran::LE_Multiligne).Deverouille;
    }
    DemarreVerrouille();
    Last();
}

bool ControleurMultiligne::DeConnect(bool Forcee)
{
    return Arrete(Forcee);
}

// The condition groups as (empty or in insertion), so both cases give 0. A header being inserted
// therefore has no ID here, and the methods that test Courant treat it as if no entry were
// selected.
TID ControleurMultiligne::IDCourant() const
{
    return Table().IsEmpty() || EnInsertion() ? 0 : Entier(Table(), "ID");
}

bool ControleurMultiligne::Courant() const
{
    return IDCourant() > 0;
}

bool ControleurMultiligne::EnSaisie() const
{
    const auto etat = Table().State();
    return etat == data::TDataSetState::dsEdit || etat == data::TDataSetState::dsInsert;
}

bool ControleurMultiligne::EnInsertion() const
{
    return Table().State() == data::TDataSetState::dsInsert;
}

// Works on its arguments alone. Starts from seven kinds, adds duplication when a live entry can
// serve as source, and removes the opening kind once one exists. For a classic draft with an
// existing MultiLigneANouveau: 7 + 1 - 1 = 7 kinds offered.
foundation::TMultiLigneTypeOption ControleurMultiligne::KindsOfferts(bool LigneCourante, TMultiLigneType Type,
                                                                     TStatusSaisie Status,
                                                                     bool ExisteANouveau)
{
    foundation::TMultiLigneTypeOption offerts{
        TMultiLigneType::MultiLigneClassique, TMultiLigneType::MultiLigneRecette,
        TMultiLigneType::MultiLigneDepense,   TMultiLigneType::MultiLigneBordereau,
        TMultiLigneType::MultiLigneFacture,   TMultiLigneType::MultiLigneANouveau,
        TMultiLigneType::MultiLigneDevis};
    if (LigneCourante && Type != TMultiLigneType::MultiLigneANouveau &&
        Status != TStatusSaisie::statusSupprimee) {
        offerts.Include(TMultiLigneType::MultiLigneDupliquer);
    }
    if (ExisteANouveau) {
        offerts.Exclude(TMultiLigneType::MultiLigneANouveau);
    }
    return offerts;
}

foundation::TMultiLigneTypeOption ControleurMultiligne::KindsOfferts()
{
    const bool courant = Courant();
    return KindsOfferts(courant, courant ? gere_->Typer() : TMultiLigneType::PasMultiLigne,
                        courant ? gere_->GetStatus() : TStatusSaisie::statusBrouillard,
                        gere_->ExistANouveau());
}

// Prepares a new header and leaves it open for typing; nothing is posted until Valider. False
// means that no sector was found, the entry in progress could not be validated, or no kind was
// chosen.
bool ControleurMultiligne::Nouveau(const DemandeSecteur& Demande, const ChoixType& Choix)
{
    const TID secteur = SecteurNouvelleLigne(Demande);
    if (secteur <= 0) {
        return false;
    }
    duplication_ = -1;
    // An entry still being typed is posted first, and a 0 from Valider keeps the person on it.
    // Valider may also leave by an exception.
    if (EnSaisie() && Valider() == 0) {
        return false;
    }
    const std::string libelle = Courant() ? Texte(Table(), "Libelle") : std::string();
    const auto choix = Choix(libelle, KindsOfferts());
    // An empty choice means the dialog was given up: the screen goes back to its locked state with
    // no copy pending.
    if (!choix) {
        SetVerrouille(true);
        Annule();
        return false;
    }
    // The source number must be read before gere_->Nouveau, since after that call the current row
    // is the new one. Valider copies the lines later, once the new header has its own number.
    if (*choix == TMultiLigneType::MultiLigneDupliquer) {
        duplication_ = gere_->Numero();
    }
    // ancienLibelle_ goes to this call and again to DupliqueMultiligne in Valider, so it must keep
    // its value between the two.
    gere_->Nouveau(*choix, ancienLibelle_, secteur);
    modifie_ = false;
    SetVerrouille(false);
    return true;
}

// Asks whether a changed header field should also be applied to the lines. There is no question
// for a plain new entry, which has no lines yet, nor for an unchanged text; a null and an empty
// text compare equal. With the table in insertion, duplication_ = -1 answers false at once,
// whereas duplication_ = 117 goes on to the comparison.
bool ControleurMultiligne::Propage(const char* Champ, int Question) const
{
    const auto& table = Table();
    if (table.State() != data::TDataSetState::dsEdit && duplication_ < 0) {
        return false;
    }
    const int champ = table.FieldIndex(Champ);
    if (table.Cell(champ).ToTextOr("") == table.OldValue(champ).ToTextOr("")) {
        return false;
    }
    // Yes and No both let the validation continue; Cancel or a dialog without answer aborts it by
    // exception.
    const Answer reponse = foundation::DemandeConfirmation(Question);
    if (reponse == Answer::Cancel || reponse == Answer::None) {
        throw foundation::EAbort();
    }
    return reponse == Answer::Yes;
}

// Posts the header being typed and answers its number, or 0 when nothing is in entry or the person
// declines to change an automatic entry. Cancelling a question or a failed write leaves by
// exception instead, so callers must expect both outcomes.
TID ControleurMultiligne::Valider()
{
    if (!EnSaisie()) {
        return 0;
    }
    if (gere_->isAutoGenerer() && !Demande(kQuestionAutomatique, foundation::DialogType::Confirmation,
                                           foundation::kButtonsYesNo, Answer::Yes)) {
        return 0;
    }
    // Both questions come before the transaction opens, so a Cancel here has nothing to roll back.
    const bool infoCompte = Propage("InfoCompte", 143);
    const bool libre = Propage("Libre", 144);
    gere_->UpdateNumeroPiece();
    const std::string compte = gere_->CompteChoisi();
    const TID duplication = duplication_;
    bool nouveau = false;
    TID numero = 0;
    {
        // the header, its counterpart and the lines it copies land together or not at all
        data::ConnectionTransaction transaction(Base().Connection());
        try {
            // nouveau comes back from this call and tells a created header from an edited one;
            // only a created one receives copied lines and a counterpart. The number is read
            // afterwards because both steps attach their lines to it.
            gere_->Valider(false, infoCompte, libre, nouveau);
            numero = gere_->Numero();
            // The value -1 stands for no copy pending, so only a real source number passes this
            // test.
            if (nouveau && duplication > 0) {
                gere_->DupliqueMultiligne(duplication, ancienLibelle_, libre);
            }
            if (nouveau && !compte.empty()) {
                const auto& table = Table();
                TGereSaisie contrePartie(Base(), TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT);
                contrePartie.BasculeModeMultiligne(TMultiLigneType::MultiLigneRecette, numero);
                contrePartie.TableSaisieBis()->Append();
                contrePartie.MetAjourContreEcriture(
                    numero, compte, Texte(table, "Libelle"), Entier(table, "Secteur"),
                    table.FieldValue("DateOperation").ToDateTimeOr({}),
                    TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT, false, Texte(table, "InfoCompte"),
                    Texte(table, "Libre"), Texte(table, "NumeroPiece"));
                // Append above left the table in insertion. Being back in dsBrowse is the only
                // sign tested here that the counterpart line was posted.
                if (contrePartie.TableSaisieBis()->State() != data::TDataSetState::dsBrowse) {
                    // the line was refused and the person told: nothing of the entry stays
                    throw foundation::EAbort();
                }
            }
            transaction.Commit();
        } catch (...) {
            if (nouveau) {
                // the header that the rollback took back leaves the list
                Table().Refresh();
            }
            throw;
        }
    }
    // Reached only after the commit: an exception above leaves both the pending copy and the lock
    // as they were.
    duplication_ = -1;
    SetVerrouille(true);
    // Called outside the transaction, so the listener finds the entry committed and an exception
    // it raises cannot undo it.
    if (nouveau && OnNouvelleEntree) {
        OnNouvelleEntree(numero);
    }
    return numero;
}

// Also forgets the pending copy; otherwise a later Valider could copy lines for an entry that was
// given up.
void ControleurMultiligne::Annule()
{
    gere_->AnnuleModification();
    duplication_ = -1;
    SetVerrouille(true);
}

// While an entry is being typed this acts as a cancel: it drops the typing without a question and
// answers true, although no entry was deleted.
bool ControleurMultiligne::Supprimer()
{
    if (EnSaisie()) {
        Annule();
        return true;
    }
    if (!Courant()) {
        return false;
    }
    // Tested before the confirmation, so the person is not asked about a deletion that would then
    // be refused.
    if (gere_->haveLockedLine()) {
        Informe(kRefusSuppression);
        return false;
    }
    if (!Confirme("Confirmer la suppression ?")) {
        return false;
    }
    gere_->EffaceCourant();
    SetVerrouille(true);
    return true;
}

// Like Supprimer, it cancels when an entry is being typed. Otherwise it accepts only an entry
// whose status is statusSupprimee, and only once confirmed.
bool ControleurMultiligne::Restaurer()
{
    if (EnSaisie()) {
        Annule();
        return true;
    }
    if (!Courant() || gere_->GetStatus() != TStatusSaisie::statusSupprimee ||
        !Confirme("Confirmer la restauration ?")) {
        return false;
    }
    gere_->RestaureCourant();
    SetVerrouille(true);
    return true;
}

// Opens the current entry for editing after a chain of checks: silent refusals first, then
// refusals with a message, then questions. The table is touched only at the end, so each early
// return leaves the entry as it was.
bool ControleurMultiligne::Deverouiller()
{
    if (!Courant() || EnSaisie() || !gere_->IsModifiable()) {
        return false;
    }
    if (gere_->isAutoGenerer()) {
        Informe(kRefusAutomatique);
        return false;
    }
    if (gere_->haveLockedLine()) {
        Informe(kRefusRecuFiscal);
        return false;
    }
    // Asked only when the user's settings, read in Connect, request it.
    if (demandeDeverouillage_ && !Confirme(kQuestionDeverrouillage)) {
        return false;
    }
    // The warning for a row marked Pointer does not depend on that setting, so a person may have
    // to answer two questions in a row.
    if (Table().FieldValue("Pointer").ToBooleanOr(false) &&
        !Demande(kAvertissementPointee, foundation::DialogType::Warning, foundation::kButtonsYesNo,
                 Answer::Yes)) {
        return false;
    }
    // An edit has no source entry, so no copy may remain pending from an earlier Nouveau.
    duplication_ = -1;
    Table().Edit();
    return true;
}

bool ControleurMultiligne::ValidationComptable()
{
    if (!Actions().ValidationComptable ||
        !Demande(kQuestionValidationComptable, foundation::DialogType::Warning, foundation::kButtonsYesNo,
                 Answer::Yes)) {
        return false;
    }
    // The number is kept so that the same entry can be found again after the refresh. Refresh and
    // repositioning happen whether or not the status changed; the result reports only the change.
    const TID numero = gere_->Numero();
    const bool fait = gere_->SetStatus(TStatusSaisie::statusApprouvee, true);
    gere_->Refresh();
    gere_->AllerAuNumero(numero);
    return fait;
}

bool ControleurMultiligne::AVerifier()
{
    // The order matters: the mark is switched only once an entry is current and the user may edit
    // the accounts.
    return Courant() && Base().ContexteUtilisateur().EditerCompta() && gere_->SwitchAVerifier();
}

bool ControleurMultiligne::GenerationForcee()
{
    if (!Courant() || EnSaisie()) {
        return false;
    }
    // the menu was made when the screen opened: the membership may have ended since
    if (!Base().IsMembreAssistance()) {
        foundation::Interaction().MessageDialog(
            {kReserveAssistance, foundation::DialogType::Error, foundation::kButtonsOk});
        return false;
    }
    const bool oui = Demande(kQuestionGenerationForcee, foundation::DialogType::Warning,
                             foundation::kButtonsYesNo, Answer::Yes);
    if (oui) {
        const TID numero = gere_->Numero();
        // The audit record is written before the request goes out, so it does not wait for the
        // outcome of the generation.
        Base().PisteAuditDataset().RecordArchived("multiligne", numero, "Generation", "", "forcée",
                                                  "Génération forcée");
        GenereOuSignale(Base(), "la multiligne " + std::to_string(numero),
                        [&] { Base().Services().GenereMultiligne(numero, true); });
        gere_->Refresh();
    }
    Informe("Fait");
    return oui;
}

// Answers the document's name for the caller to use. An empty text covers three cases: no current
// entry, an entry being typed, or no document.
std::string ControleurMultiligne::OuvrePiece()
{
    if (!Courant() || EnSaisie()) {
        return {};
    }
    // Must come before the name is read, as it brings the name of the current entry's document up
    // to date.
    gere_->MAJNomPieceComptableCourante();
    const std::string piece = gere_->NomPieceComptableCourante();
    if (!piece.empty()) {
        Base().PisteAuditDataset().RecordInfo("multiligne", Table(), kAuditOuverturePiece);
    }
    return piece;
}

// True means the box may take its new value. The question appears only when a box stored as ticked
// is being cleared on an existing entry; with a stored false, or a row in insertion, the answer is
// true at once.
bool ControleurMultiligne::ConfirmeAllEcritures(bool Coche)
{
    if (Coche || Table().State() != data::TDataSetState::dsEdit) {
        return true;
    }
    const int champ = Table().FieldIndex("Allecritures");
    if (!Table().OldValue(champ).ToBooleanOr(false)) {
        return true;
    }
    return Demande(kQuestionAllEcritures, foundation::DialogType::Confirmation, foundation::kButtonsYesNo,
                   Answer::Yes);
}

// Choix receives the present form and nature by reference, changes them in place and returns false
// to give up. What it leaves there is cast to the two enums without a range check, so it must
// supply valid values.
bool ControleurMultiligne::ModifieFormeNatureDon(const std::function<bool(int& Forme, int& Nature)>& Choix)
{
    if (!Courant() || !gere_->IsModifiable() ||
        !Demande("Voulez-vous modifier la forme et la nature des dons \n\r de toutes les saisies de cette "
                 "multi-lignes ?",
                 foundation::DialogType::Confirmation, foundation::kButtonsYesNo, Answer::Yes)) {
        return false;
    }
    int forme = 0;
    int nature = 0;
    gere_->FormeNatureDon(forme, nature);
    // a cancelled dialog writes nothing
    if (!Choix(forme, nature)) {
        return false;
    }
    TGereMultiligne::AppliqueFormeNatureDon(Base(), IDCourant(), static_cast<foundation::TFormeDon>(forme),
                                            static_cast<foundation::TNatureDon>(nature));
    return true;
}

// Depends only on the facts passed in. Changes and approval need a draft, while restoring needs a
// deleted entry and the right to add, not the right to delete. For a deleted entry outside typing
// with Ajout and Suppression granted, Restaurer is on and Effacer off. A closed base blocks only
// Nouveau.
ActionsMultiligne ControleurMultiligne::CalculeActions(const FaitsMultiligne& F)
{
    const bool modifiable = !F.Vide && F.Status == TStatusSaisie::statusBrouillard;
    ActionsMultiligne a;
    a.Nouveau = !F.EnSaisie && F.Ajout && !F.BaseCloturee;
    a.Valider = F.EnSaisie && !F.Verrouille;
    a.Deverouiller = F.Edition && modifiable && !F.EnSaisie;
    a.Effacer = modifiable && F.Suppression && !F.EnSaisie;
    a.Restaurer = !F.Vide && F.Status == TStatusSaisie::statusSupprimee && F.Ajout && !F.EnSaisie;
    a.Imprimer = F.Edition && !F.EnSaisie;
    a.Ranger = !F.Vide && !F.EnSaisie;
    a.ValidationComptable = F.Edition && modifiable && !F.EnSaisie;
    a.Editer = !F.Vide && !F.EnSaisie;
    a.AVerifier = F.EditerCompta && !F.Vide;
    a.Copier = !F.Vide;
    a.Importer = F.EditerCompta;
    return a;
}

FaitsMultiligne ControleurMultiligne::Faits() const
{
    const auto& droits = Base().Autorisations().Droits().DroitsCompta;
    FaitsMultiligne f;
    f.Ajout = droits.Contains(data::TDroitCompta::dcAjout);
    f.Edition = droits.Contains(data::TDroitCompta::dcEdition);
    f.Suppression = droits.Contains(data::TDroitCompta::dcSuppression);
    f.EditerCompta = Base().ContexteUtilisateur().EditerCompta();
    f.BaseCloturee = Base().Cloturee();
    f.EnSaisie = EnSaisie();
    f.Verrouille = Verrouille();
    // Vide means no current entry rather than an empty table, so it is also true while a header is
    // being inserted. Copying and marking are therefore off until that header is posted.
    f.Vide = !Courant();
    // The draft status is only a filler when there is no entry; CalculeActions tests Vide before
    // relying on the status.
    f.Status = f.Vide ? TStatusSaisie::statusBrouillard : gere_->GetStatus();
    return f;
}

// Looks at the entry's status alone; the user's rights are weighed separately in CalculeActions.
bool ControleurMultiligne::BoutonRestaurer() const
{
    return Courant() && gere_->GetStatus() == TStatusSaisie::statusSupprimee;
}

bool ControleurMultiligne::AVerifierAffiche() const
{
    return !Table().IsEmpty() && Table().FieldValue("AVerifier").ToBooleanOr(false);
}

// The text names what the action will do, hence the opposite of the present mark.
std::string ControleurMultiligne::CaptionAVerifier() const
{
    return AVerifierAffiche() ? "Marquer la saisie comme vérifiée"
                              : "Marquer la saisie comme devant être vérifiée";
}

// A missing total counts as zero, so a header with neither total filled in is balanced, and one
// with a single non-zero total is not.
bool ControleurMultiligne::Desequilibre() const
{
    return !Table().IsEmpty() &&
           Table().FieldValue("TotalCredit").ToMoneyOr({}) != Table().FieldValue("TotalDebit").ToMoneyOr({});
}

std::string ControleurMultiligne::TexteDescription()
{
    if (Table().IsEmpty()) {
        return {};
    }
    std::string texte =
        "Status: " + gere_->GetStatusDisplayLabel() + "\r\nMulti-lignes \"" + gere_->TyperString() + "\"";
    const auto type = gere_->Typer();
    // Only receipts and expenses have the single line described here. It is found by ORIGINE 6 or
    // 7 according to the kind, with Ventilation holding the entry's number; without such a line
    // the paragraph is left out.
    if (Courant() &&
        (type == TMultiLigneType::MultiLigneRecette || type == TMultiLigneType::MultiLigneDepense)) {
        auto requete = data::CreateQuery(
            Base().Connection(),
            "SELECT Numero, CodeArticle, Libelle, Montant FROM saisie WHERE "
            "(ORIGINE=:o) and (Ventilation=:v)",
            {Value(type == TMultiLigneType::MultiLigneRecette ? 6 : 7), Value(gere_->Numero())});
        if (!requete->IsEmpty()) {
            const std::string compte = Texte(*requete, "CodeArticle");
            Value intitule;
            // Only a terminal account matches. When none is found, the title has no value and the
            // text shows "Compte inconnu".
            Base().Connection().TryValueFromSQL(
                "SELECT Intitule FROM plancomptableofficiel WHERE (Numero=:Num) and (CompteTerminal=:v)",
                {Value(compte), Value(true)}, intitule);
            texte += "\r\n  passée sur le compte : " + compte + " - " + intitule.ToTextOr("Compte inconnu") +
                     "\r\n  libelle : " + Texte(*requete, "Libelle") +
                     "\r\n  numero de la saisie : " + Texte(*requete, "Numero") + "\r\n  montant : " +
                     foundation::FormatCurr("# ### ##0.00 €", requete->FieldValue("Montant").ToMoneyOr({}),
                                            foundation::FrenchFormatSettings());
        }
    }
    // Shows the file name without its folder.
    if (!gere_->NomPieceComptableCourante().empty()) {
        texte += "\r" + std::filesystem::path(gere_->NomPieceComptableCourante()).filename().string();
    }
    return texte;
}

// Counts and totals are read from the header's own columns; the lines are not counted again here.
std::string ControleurMultiligne::TexteInformations() const
{
    if (Table().IsEmpty()) {
        return {};
    }
    const auto& t = Table();
    const auto montant = [&](const char* champ) {
        return foundation::FormatCurr("# ### ##0.00 €", t.FieldValue(champ).ToMoneyOr({}),
                                      foundation::FrenchFormatSettings());
    };
    return "Débit : " + std::to_string(Entier(t, "NbLigneDebit")) + " ligne(s), " + montant("TotalDebit") +
           "\nCrédit : " + std::to_string(Entier(t, "NbLigneCredit")) + " ligne(s), " +
           montant("TotalCredit");
}

bool ControleurMultiligne::AllEcrituresModifiable(TMultiLigneType Type)
{
    return Type == TMultiLigneType::MultiLigneRecette || Type == TMultiLigneType::MultiLigneDepense ||
           Type == TMultiLigneType::MultiLigneBordereau || Type == TMultiLigneType::MultiLigneFacture;
}

// Gives whole months counted from the month of the operation. For 15 May 2024, mois is 1 May:
// TrimestreAvant gives 1 February to 30 April, TrimestreApres 1 May to 31 July, Semestre ends on
// 31 October and Annuel on 30 April 2025. The number of months added is one less than the length,
// because the first month counts.
std::pair<TDateTime, TDateTime> ControleurMultiligne::Periode(TDateTime Operation, PeriodeRegul Bouton)
{
    const TDateTime mois = foundation::StartOfTheMonth(Operation);
    switch (Bouton) {
    case PeriodeRegul::TrimestreAvant: {
        const TDateTime debut = foundation::IncMonth(mois, -3);
        return {debut, foundation::EndOfTheMonth(foundation::IncMonth(debut, 2))};
    }
    case PeriodeRegul::TrimestreApres:
        return {mois, foundation::EndOfTheMonth(foundation::IncMonth(mois, 2))};
    case PeriodeRegul::Semestre:
        return {mois, foundation::EndOfTheMonth(foundation::IncMonth(mois, 5))};
    case PeriodeRegul::Annuel:
        return {mois, foundation::EndOfTheMonth(foundation::IncMonth(mois, 11))};
    }
    // Reached only for a value outside the four cases; both ends are then the first of the month.
    return {mois, mois};
}

// Empty as soon as either date is missing, so an unfinished period shows no length.
std::string ControleurMultiligne::TexteDuree(const Value& Debut, const Value& Fin)
{
    if (Debut.HoldsNoValue() || Fin.HoldsNoValue()) {
        return {};
    }
    return std::to_string(foundation::DaysBetween(Debut.ToDateTime(), Fin.ToDateTime())) + " jours";
}

// The condition 1=2 matches no row: with no entry, or an entry without lines, the list stays empty
// instead of showing the lines of other entries. If the lines' filter is "A or B" and the year
// 2024, the result is "(A or B) and (Exercice=2024)".
std::string ControleurMultiligne::FiltreEcritures() const
{
    const TID id = IDCourant();
    if (id <= 0) {
        return "1=2";
    }
    const std::string filtre = TGereMultiligne::DonneFiltreMormotDesEcrituresLieeAUneMultiLigne(
        Base().RestClient(), id, "NumeroSaisie");
    // the lines' alternatives bracketed, so that the year holds for each of them
    return filtre.empty() ? "1=2"
                          : "(" + filtre + ") and (Exercice=" + std::to_string(Base().AnneeExercice()) + ")";
}

bool ControleurMultiligne::MessagesVisibles() const
{
    return Courant() && Entier(Table(), "StatusErreur") != 0;
}

// Selects messages about the entry's lines or about its header. The caller must bind Exo and Sect
// before using the text.
std::string ControleurMultiligne::FiltreMessages() const
{
    const TID id = IDCourant();
    std::string saisies = TGereMultiligne::DonneFiltreMormotDesEcrituresLieeAUneMultiLigne(
        Base().RestClient(), id, "IDReference");
    // Closes only the branch for the lines. With entry 117 and no lines, messages whose
    // TableReference is Multiligne and IDReference is 117 are still found.
    if (saisies.empty()) {
        saisies = "1=2";
    }
    return "(Exercice=:Exo) and (Secteur=:Sect) and (   ((TableReference='Saisie') and (" + saisies +
           ")) OR  ((TableReference='Multiligne') and (IDReference=" + std::to_string(id) + "))) ";
}

// Refused during typing, so that the row being entered is not left. Dernier takes precedence over
// the ID, and false also means that there was no row to go to.
bool ControleurMultiligne::AllerA(const session::MouvementListe& Mouvement)
{
    if (EnSaisie()) {
        return false;
    }
    if (Mouvement.Dernier) {
        Table().Last();
        return !Table().IsEmpty();
    }
    return gere_->AllerAuNumero(Mouvement.ID);
}

} // namespace ardela::accounting
