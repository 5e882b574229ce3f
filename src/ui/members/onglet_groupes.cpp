/*
 * Shows the group inscriptions of one person in a grid and lets the user add, edit or delete them.
 * The screen calls Suit with the person and the lock; a change of person reads the list again, and
 * the state of the buttons is worked out from the person, the lock and the rows. The grid model
 * points at a view that belongs to the module, so it is detached before the view is read again and
 * before the module goes away. Edit and delete first place the module on the selected inscription,
 * and the list is reloaded afterwards.
 */
#include "ui/members/onglet_groupes.h"

#include "foundation/core/error_ardela.h"
#include "foundation/messages/interaction.h"
#include "ui/members/inscription_groupe.h"
#include "ui/widgets/grid_dataset_model.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace ardela::ui {

// The module is opened before the buttons are set, since their state reads its group table. With
// no person yet and the lock on by default, the three buttons start disabled until Suit is called.
TOngletGroupes::TOngletGroupes(session::IBaseComptable& Base, QWidget* parent)
    : QWidget(parent), module_(std::make_unique<members::TDMGroupe>(members::ContexteGroupe(Base)))
{
    setObjectName(QStringLiteral("TSGroupes"));
    module_->open();
    auto* disposition = new QVBoxLayout(this);
    SDBGrilleInscription = new QTableView(this);
    SDBGrilleInscription->setObjectName(QStringLiteral("SDBGrilleInscription"));
    SDBGrilleInscription->setSelectionBehavior(QAbstractItemView::SelectRows);
    SDBGrilleInscription->setSelectionMode(QAbstractItemView::SingleSelection);
    SDBGrilleInscription->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SDBGrilleInscription->horizontalHeader()->setStretchLastSection(true);
    modele_ = new TGridDataSetModel(SDBGrilleInscription);
    modele_->SetColumns(
        {{.FieldName = "Intitule", .Caption = "Groupe", .Width = 180},
         {.FieldName = "active", .Caption = "Active", .Width = 50, .Editor = TGridEditorKind::CheckBox},
         {.FieldName = "datedebut", .Caption = "Début", .Width = 90},
         {.FieldName = "datefin", .Caption = "Fin", .Width = 90}});
    SDBGrilleInscription->setModel(modele_);
    disposition->addWidget(SDBGrilleInscription, 1);
    auto* boutons = new QHBoxLayout;
    BNouvelle = new QPushButton(QStringLiteral("Nouvelle inscription"), this);
    BEditer = new QPushButton(QStringLiteral("Editer l'inscription"), this);
    BSupprimer = new QPushButton(QStringLiteral("Supprimer l'inscription"), this);
    for (auto* b : {BNouvelle, BEditer, BSupprimer}) {
        boutons->addWidget(b);
    }
    boutons->addStretch(1);
    disposition->addLayout(boutons);
    // Action is looked up at the click, so it may be set after the tab is built. Without it the
    // work runs directly and an exception goes through to the caller. The connections below copy
    // this lambda, because the local one ends with the constructor.
    const auto lance = [this](const char* nom, const std::function<void()>& travail) {
        if (Action) {
            Action(nom, travail);
        } else {
            travail();
        }
    };
    connect(BNouvelle, &QPushButton::clicked, this,
            [this, lance] { lance("TPersonneDetail.ActionNInscritExecute", [this] { Inscription(true); }); });
    connect(BEditer, &QPushButton::clicked, this, [this, lance] {
        lance("TPersonneDetail.ActionEInscritExecute", [this] { Inscription(false); });
    });
    connect(BSupprimer, &QPushButton::clicked, this,
            [this, lance] { lance("TPersonneDetail.ActionSInscritExecute", [this] { Supprime(); }); });
    // Goes through the button, so a double click obeys the same lock and follows the same path as
    // a click on it.
    connect(SDBGrilleInscription, &QAbstractItemView::doubleClicked, this, [this] {
        if (BEditer->isEnabled()) {
            BEditer->click();
        }
    });
    ActiveBoutons();
}

// The members, and with them the module and its view, are destroyed before QWidget deletes its
// children, among them the grid and its model. Detaching here keeps the model from pointing at a
// view that is gone in between.
TOngletGroupes::~TOngletGroupes()
{
    modele_->SetDataSet(nullptr);
}

// A change of lock alone touches the buttons and keeps the selected row: going from locked to
// unlocked on the same person reads nothing. The lock is stored first because Recharge already
// uses it for the buttons.
void TOngletGroupes::Suit(data::TID Personne, bool Verrouille)
{
    verrouille_ = Verrouille;
    if (Personne != personne_) {
        personne_ = Personne;
        Recharge();
    }
    ActiveBoutons();
}

// The model lets go of the view while the tables are read again, and takes it back once the rows
// are complete.
void TOngletGroupes::Recharge()
{
    modele_->SetDataSet(nullptr);
    module_->DisabledAllMaster();
    module_->TableGroupe().Refresh();
    auto& vue = module_->VueInscription(personne_);
    vue.Refresh();
    modele_->SetDataSet(&vue);
    // Gives edit and delete a current row at once. The earlier selection is not restored: after a
    // reload the first row is selected.
    if (!vue.IsEmpty()) {
        SDBGrilleInscription->selectRow(0);
    }
    ActiveBoutons();
}

// Returns 0 when there is no person, row or view. Although const, it moves the view's cursor to
// the selected row in order to read its ID.
data::TID TOngletGroupes::InscriptionCourante() const
{
    const auto index = SDBGrilleInscription->currentIndex();
    if (personne_ == 0 || !index.isValid() || modele_->DataSet() == nullptr) {
        return 0;
    }
    auto& vue = *modele_->DataSet();
    // The model counts records from 0 and SetRecNo from 1: record index 2 becomes record number 3.
    vue.SetRecNo(modele_->RecordIndex(index.row()) + 1);
    return vue.FieldValue("ID").ToInt64Or(0);
}

// A new inscription needs a saved person, an unlocked screen and at least one group to choose;
// edit and delete need an existing row instead of a group.
void TOngletGroupes::ActiveBoutons()
{
    const bool personne = personne_ > 0 && !verrouille_;
    const bool ligne = personne && modele_->DataSet() != nullptr && !modele_->DataSet()->IsEmpty();
    BNouvelle->setEnabled(personne && !module_->TableGroupe().IsEmpty());
    BEditer->setEnabled(ligne);
    BSupprimer->setEnabled(ligne);
}

void TOngletGroupes::Inscription(bool Nouvelle)
{
    // An edit places the module on the selected inscription before the dialog opens on that
    // module; a new inscription has no row to find.
    if (!Nouvelle) {
        module_->SelectionneInscription(InscriptionCourante());
    }
    {
        // The inner block destroys the dialog, which was given the module, before the list is read
        // again. The reload happens whatever the dialog's answer.
        TBDInscriptionGroupe dialogue(*module_, personne_,
                                      Nouvelle ? TIGModeExecution::igNouveau : TIGModeExecution::igEdition,
                                      Nouvelle, this);
        dialogue.exec();
    }
    Recharge();
}

// The presences are checked before the question is asked, so the user is not asked to confirm a
// deletion that would be refused.
void TOngletGroupes::Supprime()
{
    const data::TID inscription = InscriptionCourante();
    if (inscription == 0) {
        return;
    }
    module_->SelectionneInscription(inscription);
    const auto& table = module_->TableInscription();
    // Both keys come from the row on which the module has just been placed, so the selection above
    // has to come first.
    if (module_->ExisteGroupePresence(table.FieldValue("Adherent").ToInt64Or(0),
                                      table.FieldValue("Groupe").ToInt64Or(0))) {
        // The list is reloaded before the exception, which would otherwise skip the reload at the
        // end.
        Recharge();
        throw foundation::ErrorArdeLa(133);
    }
    if (foundation::Interaction().MessageDialog({"Confirmez-vous la suppression de l'inscription ?",
                                                 foundation::DialogType::Confirmation,
                                                 {foundation::Button::Yes, foundation::Button::No}}) ==
        foundation::Answer::Yes) {
        // Reached after the presence check has passed and the user has answered Yes; another
        // answer just reloads the list.
        module_->SupprimeInscriptionSansPresence();
    }
    Recharge();
}

} // namespace ardela::ui
