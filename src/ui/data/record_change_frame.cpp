/*
 * Shows the history of one record in two grids, its audit events on the left and the values
 * changed by the current event on the right. SetTableName and SetId call Reload when their value
 * changes; Reload queries the events into FHistoriquetable, fills the left grid and calls
 * AfficheValeurs, which decodes the current event into FValues for the right one. The position of
 * the dataset rules the selection: a click moves it through HistoriqueChoisi, its AfterScroll
 * leads to AfficheValeurs, and RemplitValeurs selects the matching grid row with signals blocked,
 * so the loop stops there.
 */
#include "ui/data/record_change_frame.h"

#include "data/audit/piste_audit_action.h"
#include "data/connection/qd_connection.h"
#include "data/model/sql_piste_audit.h"
#include "data/sql/sql_like.h"
#include "foundation/core/scope_guard.h"
#include "foundation/messages/interaction.h"
#include "session/roles/role_comptable.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include <span>

namespace ardela::ui {

namespace {

using foundation::Value;

struct Colonne {
    const char* champ;
    const char* titre;
    int largeur;
    bool fondBouton = false; // the colour of a button face, as a heading
};

// The history's columns; the description's has no caption.
constexpr Colonne kHistorique[] = {
    {"createddate", "Date de création", 125}, {"createduser", "Utilisateur", 107}, {"description", "", 312}};
// These names must match the fields defined on FValues in the constructor, since Remplit looks the
// columns up by name.
constexpr Colonne kValeurs[] = {{"fieldname", "Nom", 110, true},
                                {"OldValue", "Valeur initiale", 128},
                                {"NewValue", "Nouvelle valeur", 128}};

QTableWidget* Grille(QWidget* parent, const char* nom, std::span<const Colonne> colonnes)
{
    auto* grille = new QTableWidget(0, static_cast<int>(colonnes.size()), parent);
    grille->setObjectName(QString::fromLatin1(nom));
    grille->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grille->setSelectionBehavior(QAbstractItemView::SelectRows);
    grille->setSelectionMode(QAbstractItemView::SingleSelection);
    grille->verticalHeader()->hide();
    for (std::size_t i = 0; i < colonnes.size(); ++i) {
        const int colonne = static_cast<int>(i);
        // The captions hold accents and are read as UTF-8; the object name above is plain Latin-1.
        grille->setHorizontalHeaderItem(colonne, new QTableWidgetItem(QString::fromUtf8(colonnes[i].titre)));
        grille->setColumnWidth(colonne, colonnes[i].largeur);
    }
    return grille;
}

// The grid shows the visible rows of the dataset in its order; an inactive dataset shows none.
void Remplit(QTableWidget& grille, data::TQDCustomDataSet* d, std::span<const Colonne> colonnes)
{
    // Resizing and selecting would otherwise emit currentCellChanged, and HistoriqueChoisi would
    // move the dataset while the grid is being filled.
    const QSignalBlocker bloque(grille);
    // A null dataset counts as zero rows, which keeps every later use of d behind lignes > 0.
    const int lignes = d != nullptr && d->Active() ? d->RecordCount() : 0;
    grille.setRowCount(lignes);
    for (std::size_t i = 0; i < colonnes.size(); ++i) {
        const int champ = lignes > 0 ? d->FieldIndex(colonnes[i].champ) : -1;
        for (int ligne = 0; ligne < lignes; ++ligne) {
            const std::string texte = d->CellAt(ligne, champ).ToTextOr("");
            auto* item = new QTableWidgetItem(QString::fromStdString(texte));
            if (colonnes[i].fondBouton) {
                item->setBackground(grille.palette().button());
            }
            grille.setItem(ligne, static_cast<int>(i), item);
        }
    }
    // RecNo counts from 1 and grid rows from 0: record 3 is row 2. A RecNo of 0 means no current
    // record and selects nothing.
    if (lignes > 0 && d->RecNo() > 0) {
        grille.selectRow(d->RecNo() - 1);
    }
}

void Vide(data::TQDCustomDataSet& d)
{
    // Going back to the first row before each deletion makes the loop independent of where Delete
    // leaves the cursor.
    while (!d.IsEmpty()) {
        d.First();
        d.Delete();
    }
}

} // namespace

TRecordChangeFrame::TRecordChangeFrame(QWidget* AOwner, session::IBaseComptable& ABase)
    : QFrame(AOwner), FBase(ABase)
{
    setObjectName(QStringLiteral("RecordChangeFrame"));
    // The fields are defined before the first Open, which comes in Reload or AfficheValeurs.
    FValues.AddFieldDef("fieldname", data::TFieldType::ftString, 50);
    FValues.AddFieldDef("OldValue", data::TFieldType::ftString, 250);
    FValues.AddFieldDef("NewValue", data::TFieldType::ftString, 250);
    for (const Colonne& colonne : kValeurs) {
        FValues.FieldMarks(colonne.champ).DisplayLabel = colonne.titre;
    }

    auto* panel1 = new QFrame(this);
    panel1->setObjectName(QStringLiteral("Panel1"));
    Label1 = new QLabel(QStringLiteral("Vous pouvez consulter ci-dessous l'historique des modifications de "
                                       "l'enregistrement sélectionné."),
                        panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    auto* entete = new QVBoxLayout(panel1);
    entete->addWidget(Label1);

    cxGrid1DBTableView1 = Grille(this, "cxGrid1DBTableView1", kHistorique);
    cxGrid1DBTableView1->horizontalHeaderItem(2)->setToolTip(QStringLiteral("Description"));
    cxGrid1DBTableView1->horizontalHeader()->setStretchLastSection(true);
    DBGrid1 = Grille(this, "DBGrid1", kValeurs);

    GridPanel1 = new QGridLayout;
    GridPanel1->setContentsMargins(8, 8, 8, 8);
    GridPanel1->addWidget(cxGrid1DBTableView1, 0, 0);
    GridPanel1->addWidget(DBGrid1, 0, 1);
    GridPanel1->setColumnStretch(0, 1);
    GridPanel1->setColumnStretch(1, 1);
    GridPanel1->setRowStretch(0, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel1);
    layout->addLayout(GridPanel1, 1);

    connect(cxGrid1DBTableView1, &QTableWidget::currentCellChanged, this,
            [this](int row) { HistoriqueChoisi(row); });
}

TRecordChangeFrame::~TRecordChangeFrame() = default;

void TRecordChangeFrame::SetTableName(const std::string& value)
{
    if (value != FTableName) {
        FTableName = value;
        Reload();
    }
}

void TRecordChangeFrame::SetId(TID value)
{
    if (value != Fid) {
        Fid = value;
        Reload();
    }
}

void TRecordChangeFrame::Reload()
{
    // The old history goes first, so with no table or no ID both grids end up without the events
    // of the record before.
    FHistoriquetable.reset();
    FValues.Open();
    Vide(FValues);
    FAlias.clear();
    if (!FTableName.empty() && Fid != 0) {
        // a table name holding "_" must not match the events of other tables
        const Value ident(
            data::EscapeLikePattern(data::TPisteAuditAction::BuildId(FTableName, std::to_string(Fid))));
        std::string where = std::string("(Identifiant like :Ident") + data::kLikeEscapeClause + ")";
        std::vector<Value> params{ident};
        if (!FAllExercice) {
            where += " and (Exercice=:Exo)";
            // The values follow the order of the placeholders in the text: :Ident, then :Exo when
            // the year filter is there.
            params.emplace_back(FBase.AnneeExercice());
        }
        const std::string table = data::TSQLRecord::SQLTableNameOf(data::TSQLPisteAudit::StaticClass());
        FHistoriquetable =
            FBase.Connection().CreateMemory("SELECT * FROM " + table + " WHERE " + where, params);
        // Oldest event first, with ID to separate equal dates; First then makes the oldest the
        // current one.
        FHistoriquetable->SetIndexFieldNames("createddate, ID");
        FHistoriquetable->First();
        // Attached after First, so that positioning the new dataset does not decode an event
        // before the labels and the left grid are ready. The call at the end of Reload does it
        // once.
        FHistoriquetable->AfterScroll = [this](data::TQDCustomDataSet&) { AfficheValeurs(); };
        if (fieldDisplayNames_) {
            fieldDisplayNames_(FTableName, FAlias);
        }
    }
    RemplitHistorique();
    AfficheValeurs();
}

void TRecordChangeFrame::AfficheValeurs()
{
    data::TQDCustomDataSet* historique = FHistoriquetable.get();
    // A null IsDataConsultable counts as false and hides the values.
    DBGrid1->setVisible(historique != nullptr && !historique->IsEmpty() &&
                        historique->FieldValue("IsDataConsultable").ToBooleanOr(false));
    // While the controls are disabled, scrolling the dataset does not decode each event passed;
    // the visibility above is still updated.
    if (historique != nullptr && historique->ControlsDisabled()) {
        return;
    }
    FValues.Open();
    Vide(FValues);
    {
        // If decoding throws, the guard redraws the grid while the exception leaves; on success
        // Dismiss prevents a second drawing.
        foundation::ScopeGuard annule([&] {
            RemplitValeurs(); // no values of the event before
        });
        if (historique != nullptr && !historique->IsEmpty()) {
            const auto action = data::TPisteAuditAction::CreateActionFromField(*historique);
            // A null action or one of another type gives null here, and the values grid stays
            // empty.
            if (const auto* change = dynamic_cast<const data::TPARecordChange*>(action.get())) {
                change->CopyToDataset(FValues, FAlias);
            }
        }
        annule.Dismiss();
    }
    RemplitValeurs();
}

void TRecordChangeFrame::RemplitHistorique()
{
    Remplit(*cxGrid1DBTableView1, FHistoriquetable.get(), kHistorique);
}

void TRecordChangeFrame::RemplitValeurs()
{
    Remplit(*DBGrid1, &FValues, kValeurs);
    if (FHistoriquetable != nullptr && FHistoriquetable->RecNo() > 0) {
        // This selection comes from the dataset; unblocked, it would go back into
        // HistoriqueChoisi.
        const QSignalBlocker bloque(cxGrid1DBTableView1);
        cxGrid1DBTableView1->selectRow(FHistoriquetable->RecNo() - 1);
    }
}

void TRecordChangeFrame::HistoriqueChoisi(int row)
{
    // A row that is already the dataset's own needs no move: row 2 with RecNo 3 returns here and
    // spares a second decoding.
    if (FHistoriquetable == nullptr || row < 0 || row + 1 == FHistoriquetable->RecNo()) {
        return;
    }
    try {
        // The move runs AfterScroll and so AfficheValeurs, whose exceptions come out here. They
        // are caught because an exception must not pass through Qt's signal delivery.
        FHistoriquetable->SetRecNo(row + 1);
    } catch (const std::exception& e) {
        // an event whose data cannot be read shows why instead of its values
        foundation::Interaction().MessageDialog({e.what(), foundation::DialogType::Error});
    }
}

} // namespace ardela::ui
