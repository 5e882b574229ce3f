/*
 * Edits the rows of any table from its record class, with a grid to browse, one text editor per
 * field and an audit trail of the changes. The form follows its dataset through a data link:
 * changes reach DataChanged, which refreshes the grid, the editors and the buttons. Typing puts
 * the dataset into edit, Valider posts it, and AnnulerEffacer cancels or deletes depending on the
 * state. aOldRec holds the row as it was before the change; Valider and AnnulerEffacer take it out
 * before touching the base, since the refresh that follows would overwrite it.
 */
#include "ui/data/auto_edition_table_form.h"

#include "data/audit/piste_audit_dataset.h"
#include "data/connection/qd_connection.h"
#include "data/connection/qd_connection_datasets.h"
#include "data/connection/qd_query.h"
#include "data/model/records_member_base.h"
#include "data/orm/sql_rest.h"
#include "foundation/core/error_ardela.h"
#include "foundation/messages/gestion_erreur.h"
#include "foundation/messages/interaction.h"
#include "foundation/text/text_case.h"
#include "session/roles/role_comptable.h"
#include "ui/foundation/qt_text.h"

#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace ardela::ui {

using data::TDataSetState;
using foundation::SameText;
using foundation::Value;

namespace {

// The form's follower of the dataset: every change of its data.
class Suivi : public data::TDataLink {
public:
    explicit Suivi(std::function<void()> changed) : changed_(std::move(changed)) {}
    void ActiveChanged(data::TQDCustomDataSet&) override { changed_(); }
    void DataChanged(data::TQDCustomDataSet&, int) override { changed_(); }
    // Nothing to do: the form owns the table and detaches this link in its own destructor.
    void DataSetDestroyed(data::TQDCustomDataSet&) override {}

private:
    std::function<void()> changed_;
};

} // namespace

// aDescriptions may be null; the editors are then labelled with the field names.
TAutoEditiontable_Form::TAutoEditiontable_Form(data::TQDConnection& aConnection,
                                               data::TPisteAudit& aPisteAudit,
                                               const foundation::ClassDescriptor& aTable,
                                               const std::string& vCaption, data::TSQLRest* aDescriptions,
                                               QWidget* parent)
    : QDialog(parent), fConnection(aConnection), fSQLRecordClass(aTable), FPisteAudit(aPisteAudit)
{
    setWindowTitle(ToQString(vCaption));
    fTable = data::CreateTable(fConnection, data::TSQLRecord::SQLTableNameOf(aTable));
    fTable->Open();

    auto* layout = new QVBoxLayout(this);
    auto* barre = new QToolBar(this);
    ActionNouveau = barre->addAction(QStringLiteral("Nouveau"));
    ActionValider = barre->addAction(QStringLiteral("Valider"));
    ActionAnnuler = barre->addAction(QStringLiteral("Annuler"));
    ActionEffacer = barre->addAction(QStringLiteral("Effacer"));
    layout->addWidget(barre);
    PanelGrille = new QTableWidget(this);
    PanelGrille->setSelectionBehavior(QAbstractItemView::SelectRows);
    PanelGrille->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(PanelGrille);
    pgc1 = new QTabWidget(this);
    // Keyed by upper-case name so that the descriptions match the fields whatever their case. If a
    // field is described twice, emplace keeps the first label.
    std::map<std::string, std::string> libelles;
    if (aDescriptions != nullptr) {
        for (const auto& row :
             aDescriptions->RetrieveList(data::TSQLTableFormat::StaticClass(), "NomTable=?",
                                         {Value(data::TSQLRecord::SQLTableNameOf(aTable))})) {
            const auto& format = static_cast<const data::TSQLTableFormat&>(*row);
            libelles.emplace(foundation::Majuscule(format.FieldName), format.DisplayLabel);
        }
    }
    auto* page = new QWidget(pgc1);
    auto* champs = new QFormLayout(page);
    for (const auto& field : fTable->FieldDefs()) {
        // These two get no editor and cannot be typed in, but they still appear as columns of the
        // grid.
        if (SameText(field.Name, "ID") || SameText(field.Name, "Numero")) {
            continue;
        }
        auto* editeur = new QLineEdit(page);
        editeur->setObjectName(ToQString(field.Name));
        const auto libelle = libelles.find(foundation::Majuscule(field.Name));
        champs->addRow(
            ToQString(libelle != libelles.end() && !libelle->second.empty() ? libelle->second : field.Name),
            editeur);
        Editeurs.emplace(field.Name, editeur);
        // textEdited fires for typing and not for setText, so ShowRow can fill the editors without
        // starting an edit. The name is copied into the lambda because field ends with the loop.
        connect(editeur, &QLineEdit::textEdited, this, [this, name = field.Name](const QString& text) {
            try {
                // The first keystroke opens the edit; the following ones find it open and just
                // write the value.
                if (!Editing()) {
                    fTable->Edit();
                }
                fTable->SetFieldValue(name, Value(text.toStdString()));
            } catch (const std::exception& e) {
                foundation::AfficheException(e);
            }
        });
    }
    pgc1->addTab(page, ToQString(vCaption));
    layout->addWidget(pgc1);
    auto* bas = new QHBoxLayout;
    btnQuitter = new QPushButton(QStringLiteral("QUITTER"), this);
    bas->addStretch();
    bas->addWidget(btnQuitter);
    layout->addLayout(bas);

    connect(ActionNouveau, &QAction::triggered, this, [this] { Nouveau(); });
    connect(ActionValider, &QAction::triggered, this, [this] { Valider(); });
    // Both actions share one method. UpdateActions enables Annuler during an edit and Effacer
    // while browsing, so the state tells which one was meant.
    connect(ActionAnnuler, &QAction::triggered, this, [this] { AnnulerEffacer(); });
    connect(ActionEffacer, &QAction::triggered, this, [this] { AnnulerEffacer(); });
    connect(btnQuitter, &QPushButton::clicked, this, &QDialog::accept);
    connect(PanelGrille, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
        // showing_ ignores the moves that FillGrid makes itself, and during an edit the dataset
        // stays on its row. Grid rows count from 0 and RecNo from 1: row 0 is record 1.
        if (!showing_ && row >= 0 && !Editing()) {
            fTable->SetRecNo(row + 1);
        }
    });
    // The link is added once all widgets exist, since its callback uses them. The table was opened
    // before that, so the first display is asked for by hand just after.
    link_ = std::make_unique<Suivi>([this] { DataChanged(); });
    fTable->AddDataLink(*link_);
    DataChanged();
}

TAutoEditiontable_Form::~TAutoEditiontable_Form()
{
    // Detached while both are still alive, so that closing the table cannot call back into a form
    // being destroyed.
    fTable->RemoveDataLink(*link_);
}

void TAutoEditiontable_Form::Edition(session::IBaseComptable& aBase,
                                     const foundation::ClassDescriptor& aTable, const std::string& vCaption)
{
    // The form lives on the stack and exec is modal, so the references to the connection and the
    // audit trail are needed just for this call.
    TAutoEditiontable_Form form(aBase.Connection(), aBase.PisteAuditDataset(), aTable, vCaption,
                                &aBase.RestBaseParametrage());
    form.exec();
}

bool TAutoEditiontable_Form::Editing() const
{
    return fTable->State() == TDataSetState::dsEdit || fTable->State() == TDataSetState::dsInsert;
}

void TAutoEditiontable_Form::UpdateActions()
{
    const bool editing = Editing();
    ActionNouveau->setEnabled(!editing);
    ActionValider->setEnabled(editing);
    ActionAnnuler->setEnabled(editing);
    ActionEffacer->setEnabled(!editing && fTable->RecordCount() > 0);
    // Leaving by this button requires the edit to be validated or cancelled first.
    btnQuitter->setEnabled(!editing);
    // With no row and no edit there is nothing to show in the editors; Nouveau brings them back.
    pgc1->setVisible(editing || fTable->RecordCount() > 0);
}

// The "before" image follows the row shown while browsing only: taken during an edit, it would
// be the edited row and the trail would show no change.
void TAutoEditiontable_Form::DataChanged()
{
    if (!fTable->Active()) {
        return;
    }
    // During an edit the grid is not refilled and keeps the values it had, while the editors show
    // the row being changed.
    if (!Editing()) {
        aOldRec = fTable->ToObj(&fSQLRecordClass);
        FillGrid();
    }
    ShowRow();
    UpdateActions();
}

// Rebuilds every cell, rows times columns, at each change seen while browsing, including a simple
// move to another row.
void TAutoEditiontable_Form::FillGrid()
{
    // Resizing the grid and choosing a cell both emit currentCellChanged; the flag keeps these
    // from moving the dataset.
    showing_ = true;
    const auto& fields = fTable->FieldDefs();
    PanelGrille->setColumnCount(static_cast<int>(fields.size()));
    PanelGrille->setRowCount(fTable->RecordCount());
    for (std::size_t f = 0; f < fields.size(); ++f) {
        PanelGrille->setHorizontalHeaderItem(static_cast<int>(f),
                                             new QTableWidgetItem(ToQString(fields[f].Name)));
        for (int r = 0; r < fTable->RecordCount(); ++r) {
            PanelGrille->setItem(
                r, static_cast<int>(f),
                new QTableWidgetItem(ToQString(fTable->CellAt(r, static_cast<int>(f)).ToTextOr(""))));
        }
    }
    // With no current record, as in an empty table, no cell is chosen.
    if (fTable->RecNo() > 0) {
        PanelGrille->setCurrentCell(fTable->RecNo() - 1, 0);
    }
    showing_ = false;
}

void TAutoEditiontable_Form::ShowRow()
{
    for (const auto& [name, editeur] : Editeurs) {
        const QString text = ToQString(fTable->FieldValue(name).ToTextOr(""));
        // Writing an identical text would still send the cursor to the end of the field, which
        // would disturb typing in the middle of a word.
        if (editeur->text() != text) {
            editeur->setText(text);
        }
    }
}

void TAutoEditiontable_Form::Nouveau()
{
    // A pending edit is posted first. If the post is refused the dataset is still editing, and
    // appending is given up so that the entries are not lost.
    if (Editing()) {
        Valider();
        if (Editing()) {
            return;
        }
    }
    fTable->Append();
}

void TAutoEditiontable_Form::Valider()
{
    if (!Editing()) {
        return;
    }
    const std::string table = data::TSQLRecord::SQLTableNameOf(fSQLRecordClass);
    // Read before the post, which ends the insert state.
    const bool inserting = fTable->State() == TDataSetState::dsInsert;
    // the post shows the posted row, which then becomes the "before" image of the next change
    std::unique_ptr<data::TSQLRecord> ancien = std::move(aOldRec);
    try {
        fTable->Post();
    } catch (const foundation::ErrorArdeLa& e) {
        // The image goes back in place after a refusal, so that the next attempt still compares
        // with the original row.
        aOldRec = std::move(ancien);
        if (e.ErrorCode() == 100) {
            foundation::DemandeConfirmation(e.ErrorCode(), e.Args());
        } else {
            foundation::AfficheException(e);
        }
        return;
    } catch (const std::exception& e) {
        aOldRec = std::move(ancien);
        foundation::AfficheException(e);
        return;
    }
    // recorded once the base holds the row: a refused post records nothing
    try {
        // Read back from the dataset, so the trail records the row as it stands after the post.
        const auto posted = fTable->ToObj(&fSQLRecordClass);
        // Without a "before" image there is nothing to compare with, and the row is recorded as an
        // addition.
        if (inserting || !ancien) {
            FPisteAudit.RecordAdd(table, *posted, {});
        } else {
            FPisteAudit.RecordUpdate(table, *ancien, *posted, {});
        }
    } catch (const std::exception& e) {
        // The row is already in the base: a failure of the trail is shown but does not undo the
        // post.
        foundation::AfficheException(e);
    }
}

void TAutoEditiontable_Form::AnnulerEffacer()
{
    if (Editing()) {
        fTable->Cancel();
        DataChanged();
        return;
    }
    // An empty table returns before the question is asked.
    if (fTable->RecordCount() == 0 ||
        foundation::Interaction().MessageDialog({"Confirmer la suppression ?",
                                                 foundation::DialogType::Confirmation,
                                                 {foundation::Button::Ok, foundation::Button::Cancel}}) !=
            foundation::Answer::Ok) {
        return;
    }
    // Deleting moves the dataset to another row, whose image would replace this one before the
    // trail could record it.
    std::unique_ptr<data::TSQLRecord> ancien = std::move(aOldRec);
    try {
        fTable->Delete();
    } catch (const std::exception& e) {
        aOldRec = std::move(ancien);
        foundation::AfficheException(e);
        return;
    }
    // Recorded after the deletion has succeeded, so a refused one leaves no trace in the trail.
    try {
        if (ancien) {
            FPisteAudit.RecordDelete(data::TSQLRecord::SQLTableNameOf(fSQLRecordClass), *ancien, {});
        }
    } catch (const std::exception& e) {
        foundation::AfficheException(e);
    }
    // Refreshes the grid and buttons even if the trail failed; when the last row has gone, this
    // also hides the editors.
    DataChanged();
}

} // namespace ardela::ui
