/*
 * Edits one analytic chart through a grid and a detail panel, working directly on the table held
 * by the chart manager. Connect creates that manager, borrows its table and fills the grid;
 * selecting a row moves the table to that record and shows it in the fields. The user's first
 * change puts the table in edit state, and that state decides which buttons are active. Valider or
 * Effacer ends the edit, while DeConnect cancels a pending one, updates the user accounts and
 * releases the manager. FAffiche is raised while the code itself fills the widgets, so their
 * signals are not taken for user actions.
 */
#include "ui/accounting/edit_plan_analytiques.h"

#include "accounting/analytique/gestion_plan_analytique.h"
#include "data/connection/qd_connection_custom.h"
#include "data/connection/qd_query.h"
#include "foundation/core/error_ardela.h"
#include "foundation/messages/interaction.h"
#include "foundation/platform/common_ardela.h"
#include "foundation/text/text_case.h"
#include "foundation/work/progress.h"
#include "session/reference/reference_tables.h"
#include "session/roles/role_comptable.h"
#include "session/roles/role_fichiers.h"
#include "ui/data/export_csv_form.h"
#include "ui/foundation/qt_text.h"
#include "ui/foundation/run_handler.h"
#include "ui/shell/fabrique_cadres.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace ardela::ui {

namespace {

using foundation::Value;

// Compared as text. Effacer refuses to delete this account, and Valider refuses both to edit it
// and to give its number to another account.
constexpr const char* kCompteDefaut = "9999";

void Message(const std::string& texte)
{
    foundation::Interaction().ShowMessage(texte);
}

// Any answer other than Yes counts as a refusal: Nouveau then cancels the pending edit, and
// Effacer keeps the account.
bool Oui(const std::string& question)
{
    return foundation::Interaction().MessageDialog({question, foundation::DialogType::Confirmation,
                                                    foundation::kButtonsYesNo}) == foundation::Answer::Yes;
}

} // namespace

// Builds and wires the widgets without touching any data. TablePlan stays null until Connect,
// which is why the grid handler tests it.
TCadreEditPlanAnalytiques::TCadreEditPlanAnalytiques(foundation::TPlanAnalytiques NuneroPlanAnalytique,
                                                     QWidget* owner)
    : TFrameCadreDetail(owner), fNuneroPlanAnalytique(NuneroPlanAnalytique)
{
    setObjectName(QStringLiteral("CadreEditPlanAnalytiques"));
    auto* corps = new QHBoxLayout(PanelCadreGrille);
    // Column 0 must stay the account number: Selectionne searches it and NumerosAffiches returns
    // it.
    Grille = new QTableWidget(0, 3, this);
    Grille->setHorizontalHeaderLabels(
        {QStringLiteral("Numero"), QStringLiteral("Intitule"), QStringLiteral("SoldeCourant")});
    Grille->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grille->setSelectionMode(QAbstractItemView::SingleSelection);
    // The grid is for display and choice; changes go through the fields on the right, so that
    // Valider can check them before they reach the table.
    Grille->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grille->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    Grille->verticalHeader()->hide();
    corps->addWidget(Grille, 3);

    auto* droite = new QVBoxLayout;
    RacineCompte = new QGroupBox(QStringLiteral("Informations du compte "), this);
    auto* champs = new QFormLayout(RacineCompte);
    DBEdit3 = new QLineEdit(RacineCompte);
    DBEdit1 = new QLineEdit(RacineCompte);
    champs->addRow(QStringLiteral("Numero :"), DBEdit3);
    champs->addRow(QStringLiteral("Intitulé du compte :"), DBEdit1);
    JvDBLookupList1 = new QListWidget(RacineCompte);
    TTypeActivite = new QLabel(QStringLiteral("Type d'activité lucrative"), RacineCompte);
    champs->addRow(TTypeActivite);
    champs->addRow(JvDBLookupList1);
    droite->addWidget(RacineCompte);
    auto* boutons = new QHBoxLayout;
    BEffacer = new QPushButton(QStringLiteral("Effacer"), this);
    BValider = new QPushButton(QStringLiteral("Valider"), this);
    BNouveau = new QPushButton(QStringLiteral("Nouveau"), this);
    BExporter = new QPushButton(QStringLiteral("Exporter"), this);
    BExporter->setObjectName("BExporter");
    for (auto* bouton : {BEffacer, BValider, BNouveau, BExporter}) {
        boutons->addWidget(bouton);
    }
    droite->addLayout(boutons);
    droite->addStretch();
    corps->addLayout(droite, 2);

    // Grid rows count from 0 and table records from 1, both in the same order, so row 4 moves the
    // table to record 5. FAffiche mutes the cell changes made by Remplit, and ligne is negative
    // when no cell is current.
    connect(Grille, &QTableWidget::currentCellChanged, this, [this](int ligne, int, int, int) {
        if (!FAffiche && TablePlan != nullptr && ligne >= 0) {
            TablePlan->SetRecNo(ligne + 1);
            AfficheLigne();
        }
    });
    // textEdited fires for typing but not for setText, so showing another account does not start
    // an edit.
    for (auto* champ : {DBEdit3, DBEdit1}) {
        connect(champ, &QLineEdit::textEdited, this, Guarded([this] { Modifie(); }));
    }
    // itemClicked comes from a click, so the setCurrentRow call in AfficheLigne does not start an
    // edit.
    connect(JvDBLookupList1, &QListWidget::itemClicked, this, Guarded([this] { Modifie(); }));
    connect(BNouveau, &QPushButton::clicked, this, Guarded([this] { Nouveau(); }));
    connect(BValider, &QPushButton::clicked, this, Guarded([this] { Valider(); }));
    connect(BEffacer, &QPushButton::clicked, this, Guarded([this] { Effacer(); }));
    connect(BExporter, &QPushButton::clicked, this, Guarded([this] { Exporter(); }));
}

// Defined here because the header only declares TGestionPlanAnalytique, and the unique_ptr needs
// the complete type to delete it.
TCadreEditPlanAnalytiques::~TCadreEditPlanAnalytiques() = default;

// A screen that is still connected is closed first, which cancels its pending edit and updates the
// user accounts of the earlier base before the new one is taken.
void TCadreEditPlanAnalytiques::Connect(session::IBaseComptable* Base,
                                        const foundation::TArrayVarRec& InfoComplementaire)
{
    if (Connecter()) {
        DeConnect(false);
    }
    TFrameCadreDetail::Connect(Base, InfoComplementaire);
    auto& base = *Base;
    // A closed year makes the chart read-only: Modifie, Nouveau, Valider and Effacer all stop on
    // this flag, while the export stays available.
    FAutoriseValidation = !base.Cloturee();
    // Both conditions are needed for the activity type to be shown, read and saved: the lucrative
    // chart, and a base type present in the list.
    FPlanLucratif = fNuneroPlanAnalytique == foundation::TPlanAnalytiques::PLAN_ANALYTIQUE_LUCR &&
                    foundation::TypesBaseAnalytiqueParCompteInterne().contains(base.TypeBaseNum());
    FGestion = std::make_unique<accounting::TGestionPlanAnalytique>(base, fNuneroPlanAnalytique);
    // Borrowed from FGestion, so the pointer is good only as long as that manager lives; DeConnect
    // clears both together.
    TablePlan = &FGestion->PlanAnalytique();
    TablePlan->SetIndexFieldNames("Numero");
    setWindowTitle(ToQString("Edition du plan : " + base.getC_LABEL_PLAN_ANALYTIQUES(fNuneroPlanAnalytique)));
    JvDBLookupList1->clear();
    if (FPlanLucratif) {
        auto& reference = base.RestBaseParametrage();
        const std::int64_t type = base.TypeBaseNum();
        const auto exercice = session::TSQLPlanLucratif::GetReferenceExercice(
            reference, static_cast<std::int32_t>(base.AnneeExercice()), type);
        for (const auto& activite : reference.RetrieveRows<session::TSQLPlanLucratif>(
                 "(Exercice=?) AND (IdTypeBase=?)", {Value(exercice), Value(type)})) {
            auto* item = new QListWidgetItem(ToQString(activite.Numero + " : " + activite.Intitule));
            // The number is kept apart from the visible "number : label" text, because
            // AfficheLigne compares it with TypeActivite and TypeChoisi returns it for saving.
            item->setData(Qt::UserRole, ToQString(activite.Numero));
            JvDBLookupList1->addItem(item);
        }
    }
    JvDBLookupList1->setVisible(FPlanLucratif);
    TTypeActivite->setVisible(FPlanLucratif);
    // Must come after the activity list is filled, since it ends in AfficheLigne, which looks up
    // the account's type in that list.
    Remplit();
    SetConnecter(true);
    show();
}

// Rebuilds the grid by walking the whole table, then goes back to the earlier position. That
// position is a record number, not an account, so callers that need a given account follow with
// Selectionne.
void TCadreEditPlanAnalytiques::Remplit()
{
    FAffiche = true;
    Grille->setRowCount(0);
    // Read before First() moves the cursor, otherwise the position to restore would be lost.
    const int courant = TablePlan->IsEmpty() ? 0 : TablePlan->RecNo();
    TablePlan->First();
    while (!TablePlan->Eof()) {
        const int ligne = Grille->rowCount();
        Grille->insertRow(ligne);
        Grille->setItem(ligne, 0, new QTableWidgetItem(ToQString(TablePlan->FieldValue("Numero").ToText())));
        Grille->setItem(ligne, 1,
                        new QTableWidgetItem(ToQString(TablePlan->FieldValue("Intitule").ToText())));
        Grille->setItem(ligne, 2,
                        new QTableWidgetItem(ToQString(TablePlan->FieldValue("SoldeCourant")
                                                           .ToMoneyOr(foundation::Money())
                                                           .ToString(foundation::FrenchFormatSettings()))));
        TablePlan->Next();
    }
    if (!TablePlan->IsEmpty()) {
        // The table may have shrunk since the position was read: with courant at 8 and 7 records
        // left, the clamp gives record 7, which is grid row 6.
        TablePlan->SetRecNo(std::clamp(courant, 1, TablePlan->RecordCount()));
        Grille->setCurrentCell(TablePlan->RecNo() - 1, 0);
    }
    FAffiche = false;
    // The cell change above was muted by FAffiche, so the fields are refreshed here, once; this
    // also clears them when the table is empty.
    AfficheLigne();
}

// Every state other than browse and inactive counts as editing. A null table counts as not
// editing, so the test also works before Connect and after DeConnect.
bool TCadreEditPlanAnalytiques::EnEdition() const
{
    return TablePlan != nullptr && TablePlan->State() != data::TDataSetState::dsBrowse &&
           TablePlan->State() != data::TDataSetState::dsInactive;
}

// Shows the table's current record, or blanks when there is none. Called after a Cancel, it puts
// the stored values back over what the user had typed.
void TCadreEditPlanAnalytiques::AfficheLigne()
{
    FAffiche = true;
    const bool vide = TablePlan == nullptr || TablePlan->IsEmpty();
    const std::string numero = vide ? std::string() : TablePlan->FieldValue("Numero").ToText();
    RacineCompte->setTitle(ToQString("Compte : " + numero));
    DBEdit3->setText(ToQString(numero));
    DBEdit1->setText(vide ? QString() : ToQString(TablePlan->FieldValue("Intitule").ToText()));
    JvDBLookupList1->clearSelection();
    if (FPlanLucratif && !vide) {
        const QString type = ToQString(TablePlan->FieldValue("TypeActivite").ToTextOr(""));
        for (int i = 0; i < JvDBLookupList1->count(); ++i) {
            if (JvDBLookupList1->item(i)->data(Qt::UserRole).toString() == type) {
                JvDBLookupList1->setCurrentRow(i);
            }
        }
    }
    FAffiche = false;
    MetAJourActions();
}

// Empty when the list has no current item; Valider then leaves the stored TypeActivite untouched.
std::string TCadreEditPlanAnalytiques::TypeChoisi() const
{
    const auto* item = JvDBLookupList1->currentItem();
    return item != nullptr ? ToStdString(item->data(Qt::UserRole).toString()) : std::string();
}

// The first change opens the edit and later ones find it open. The typed text is not copied to the
// table here; it stays in the fields until Valider.
void TCadreEditPlanAnalytiques::Modifie()
{
    if (FAffiche || !FAutoriseValidation || TablePlan->IsEmpty()) {
        return;
    }
    if (!EnEdition()) {
        TablePlan->Edit();
    }
    MetAJourActions();
}

// Repeats the conditions of the button because the method is public and can be called without it.
void TCadreEditPlanAnalytiques::Exporter()
{
    if (TablePlan == nullptr || EnEdition()) {
        return;
    }
    TExportCsvForm::Execute(*TablePlan, Base()->Fichiers().CheminExportDefault(), this);
}

void TCadreEditPlanAnalytiques::MetAJourActions()
{
    const bool edition = EnEdition();
    const bool vide = TablePlan == nullptr || TablePlan->IsEmpty();
    BNouveau->setEnabled(FAutoriseValidation && !edition);
    BValider->setEnabled(FAutoriseValidation && edition);
    // The caption follows the same EnEdition test that Effacer uses to choose between cancelling
    // and deleting, so the two must change together.
    BEffacer->setText(edition ? QStringLiteral("Annuler") : QStringLiteral("Effacer"));
    BEffacer->setEnabled(FAutoriseValidation &&
                         (edition || (!vide && TablePlan->FieldValue("Numero").ToText() != kCompteDefaut)));
    // Choosing another row would move the table off the record being edited, so the grid is locked
    // until the edit ends.
    Grille->setEnabled(!edition);
    // the writer would post a pending edit: only what is saved is exported
    BExporter->setEnabled(!edition && !vide);
    // The casts give the braced list a single element type; with mixed widget pointers the loop
    // would not compile.
    for (QWidget* controle : {static_cast<QWidget*>(RacineCompte), static_cast<QWidget*>(DBEdit3),
                              static_cast<QWidget*>(DBEdit1), static_cast<QWidget*>(JvDBLookupList1)}) {
        controle->setEnabled(FAutoriseValidation && !vide);
    }
}

// Setting the current cell also moves the table, through the grid's signal. When the number is not
// found, the result is false and the selection stays where it was.
bool TCadreEditPlanAnalytiques::Selectionne(const std::string& Numero)
{
    for (int ligne = 0; ligne < Grille->rowCount(); ++ligne) {
        if (Grille->item(ligne, 0)->text() == ToQString(Numero)) {
            Grille->setCurrentCell(ligne, 0);
            return true;
        }
    }
    return false;
}

std::vector<std::string> TCadreEditPlanAnalytiques::NumerosAffiches() const
{
    std::vector<std::string> numeros;
    for (int ligne = 0; ligne < Grille->rowCount(); ++ligne) {
        numeros.push_back(ToStdString(Grille->item(ligne, 0)->text()));
    }
    return numeros;
}

void TCadreEditPlanAnalytiques::Nouveau()
{
    if (!FAutoriseValidation) {
        return;
    }
    if (EnEdition()) {
        if (Oui("Des modifications sont en cours, voulez-vous les sauvegarder ?")) {
            Valider();
        } else {
            TablePlan->Cancel();
        }
    }
    const std::string numero = FGestion->AddCompte(fNuneroPlanAnalytique);
    // The grid must be rebuilt before Selectionne, which can only find accounts already listed in
    // it.
    Remplit();
    if (!numero.empty()) {
        Selectionne(numero);
    }
}

// Saves in two steps: the label and type are posted under the old number, then the number is
// changed. Going from 1200 to 1250 first posts 1200 with its new label, then asks the manager for
// 1250.
void TCadreEditPlanAnalytiques::Valider()
{
    if (!FAutoriseValidation || !EnEdition()) {
        return;
    }
    const std::string ancien = TablePlan->FieldValue("Numero").ToText();
    // An emptied number field means that the number is kept; it is not an error.
    const std::string nouveau = ToStdString(DBEdit3->text()).empty() ? ancien : ToStdString(DBEdit3->text());
    // The old number is tested to protect the default account, the new one to stop another account
    // from taking its number. The edit stays open, so the user can still press "Annuler".
    if (foundation::SameText(ancien, kCompteDefaut) || foundation::SameText(nouveau, kCompteDefaut)) {
        Message(
            "Il n'est pas possible de modifier le compte analytique par défaut\rVeuillez \"Annuler\" cette "
            "opération");
        return;
    }
    // the number changes through the renumbering, with its uses
    TablePlan->SetFieldValue("Numero", Value(ancien));
    TablePlan->SetFieldValue("Intitule", Value(ToStdString(DBEdit1->text())));
    if (FPlanLucratif && !TypeChoisi().empty()) {
        TablePlan->SetFieldValue("TypeActivite", Value(TypeChoisi()));
    }
    try {
        // A missing mandatory field cancels the whole edit and brings the stored values back,
        // whereas a refusal by the check that follows leaves the edit open for correction.
        data::VerifieChampsObligatoires(*TablePlan, {});
    } catch (const foundation::Error& e) {
        Message(e.what());
        TablePlan->Cancel();
        AfficheLigne();
        return;
    }
    std::string erreur;
    if (!TablePlan->FiltrerValiderRecord(TablePlan->TableName(), erreur, false)) {
        Message(erreur);
        return;
    }
    TablePlan->Post();
    if (nouveau != ancien) {
        if (FGestion->IsNumCompteExiste(nouveau)) {
            Message("Ce numéro de compte (" + nouveau +
                    ") existe déjà dans votre plan analytique. Veuillez en "
                    "définir un autre.");
        }
        if (!FGestion->UpdateNumeroCompte(nouveau)) {
            Message(
                "Le compte a bien été mis à jour mais son numéro n'a pas pu être modifié. Veuillez réessayer "
                "ou contacter l'assistance si l'erreur persiste.");
        }
    }
    // Read back from the table instead of reusing nouveau, so the selection follows the number
    // really stored if the renumbering failed. It must be read before Remplit moves the cursor.
    const std::string garde = TablePlan->FieldValue("Numero").ToText();
    Remplit();
    Selectionne(garde);
}

void TCadreEditPlanAnalytiques::Effacer()
{
    if (!FAutoriseValidation) {
        return;
    }
    // During an edit the button reads "Annuler": the change is dropped without a question and
    // nothing is deleted.
    if (EnEdition()) {
        TablePlan->Cancel();
        AfficheLigne();
        return;
    }
    if (TablePlan->IsEmpty()) {
        return;
    }
    const std::string numero = TablePlan->FieldValue("Numero").ToText();
    // The default account is tested first, so it is refused without asking for a confirmation.
    if (numero == kCompteDefaut || !Oui("Confimer la suppression de cet enregistrement ?")) {
        return;
    }
    // A positive result is reported as entries existing on the account, and the grid is left as it
    // is.
    if (FGestion->DelCompte(numero) > 0) {
        Message("Des saisies existent sur ce compte");
        return;
    }
    Remplit();
}

// Forcee is ignored: a pending edit is cancelled without a question in both cases, so callers that
// want it kept must call Valider first.
void TCadreEditPlanAnalytiques::DeConnect(bool /*Forcee*/)
{
    if (!Connecter()) {
        return;
    }
    if (EnEdition()) {
        TablePlan->Cancel();
    }
    {
        // The inner block ends the progress object before the manager that reports to it is
        // released.
        foundation::TProgress progression(1);
        progression.SetMsg("Mise à jour du plan en cours.");
        FGestion->UpdComptes_User(fNuneroPlanAnalytique, &progression, nullptr);
    }
    // Cleared before the grid is emptied, so a cell change raised by setRowCount finds a null
    // pointer and not a table that is gone.
    TablePlan = nullptr;
    FGestion.reset();
    Grille->setRowCount(0);
    hide();
    SetConnecter(false);
}

// Registers one class under three screen numbers; only the chart given to the constructor differs.
void RegisterEditPlanAnalytiques(FabriqueCadres& fabrique)
{
    using foundation::TPlanAnalytiques;
    const std::pair<int, TPlanAnalytiques> ecrans[] = {{29, TPlanAnalytiques::PLAN_ANALYTIQUE_LIEU},
                                                       {30, TPlanAnalytiques::PLAN_ANALYTIQUE_ANIM},
                                                       {31, TPlanAnalytiques::PLAN_ANALYTIQUE_LUCR}};
    for (const auto& ecran : ecrans) {
        // The chart is captured by value because the array and the loop variable end with this
        // function, while the creator is there to be called later.
        fabrique.Enregistre(ecran.first, [plan = ecran.second](QWidget* owner) {
            return std::make_unique<TCadreEditPlanAnalytiques>(plan, owner);
        });
    }
}

} // namespace ardela::ui
