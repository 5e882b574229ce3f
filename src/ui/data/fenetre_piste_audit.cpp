/*
 * Shows, in a modal window, the latest audit events of the current fiscal year and, below them,
 * the history of the record the selected event is about. Execute checks the right and opens the
 * window; the constructor builds the widgets, connects the selection and ends with Charge, which
 * reads the events into evenements_ and copies them into the grid. Selecting a row runs
 * EvenementChoisi, which cuts the event's identifier into table and ID and hands both to the frame
 * below. Grid row n stands for row n of evenements_, so the grid must not be sorted on its own.
 */
#include "ui/data/fenetre_piste_audit.h"

#include "data/audit/piste_audit.h"
#include "data/connection/qd_connection.h"
#include "data/connection/qd_memory_table.h"
#include "data/model/sql_droits_secteur.h"
#include "data/model/sql_piste_audit.h"
#include "foundation/core/format_date_time.h"
#include "foundation/core/format_settings.h"
#include "session/rights/base_droits.h"
#include "session/rights/verif_droit.h"
#include "session/roles/role_comptable.h"
#include "ui/data/record_change_frame.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include <charconv>
#include <optional>

namespace ardela::ui {

namespace {

using foundation::Value;

struct Colonne {
    const char* champ;
    const char* titre;
    int largeur;
};

// Each champ must be a column of the SELECT in Charge. The date has to stay first, because Charge
// formats column 0 as a date by its position.
constexpr Colonne kColonnes[] = {{"CreatedDate", "Date", 140},
                                 {"CreatedUser", "Utilisateur", 160},
                                 {"Intitule", "Evénement", 220},
                                 {"Description", "Description", 360}};

std::string Texte(const Value& valeur, bool date)
{
    // Null is tested before the date conversion, so a missing date gives an empty cell and not a
    // formatted one.
    if (valeur.IsNull()) {
        return {};
    }
    if (date) {
        // In this pattern mm is the month and nn the minutes.
        return foundation::FormatDateTime("dd/mm/yyyy hh:nn:ss", valeur.ToDateTime(),
                                          foundation::FrenchFormatSettings());
    }
    return valeur.ToTextOr("");
}

// The table and the ID of the record an event is about ("Table.ID"); none for the other events.
std::optional<std::pair<std::string, data::TID>> Enregistrement(const std::string& identifiant)
{
    // The last dot separates the two parts: "Personne.12" gives "Personne" and 12, "A.B.12" gives
    // "A.B" and 12. Without a dot, or with nothing before it, there is no record.
    const auto point = identifiant.rfind('.');
    if (point == std::string::npos || point == 0) {
        return std::nullopt;
    }
    data::TID id = 0;
    const char* debut = identifiant.data() + point + 1;
    const char* fin = identifiant.data() + identifiant.size();
    const auto [reste, erreur] = std::from_chars(debut, fin, id);
    // The digits must fill the whole tail: "Personne.12x" stops before its end and "Personne." has
    // nothing to convert, so both are refused. Zero is refused too, as the frame takes ID 0 for no
    // record.
    if (erreur != std::errc() || reste != fin || id <= 0) {
        return std::nullopt;
    }
    return std::pair{identifiant.substr(0, point), id};
}

} // namespace

TFenetrePisteAudit::TFenetrePisteAudit(session::IBaseComptable& base, QWidget* parent)
    : QDialog(parent), base_(base)
{
    setObjectName(QStringLiteral("FenetrePisteAudit"));
    setWindowTitle(QStringLiteral("Piste d'audit"));
    resize(1000, 640);
    resume_ = new QLabel(this);
    resume_->setWordWrap(true);

    Evenements = new QTableWidget(0, static_cast<int>(std::size(kColonnes)), this);
    Evenements->setObjectName(QStringLiteral("Evenements"));
    Evenements->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Evenements->setSelectionBehavior(QAbstractItemView::SelectRows);
    Evenements->setSelectionMode(QAbstractItemView::SingleSelection);
    Evenements->verticalHeader()->hide();
    Evenements->horizontalHeader()->setStretchLastSection(true);
    for (int i = 0; i < static_cast<int>(std::size(kColonnes)); ++i) {
        Evenements->setHorizontalHeaderItem(i, new QTableWidgetItem(QString::fromUtf8(kColonnes[i].titre)));
        Evenements->setColumnWidth(i, kColonnes[i].largeur);
    }
    Historique = new TRecordChangeFrame(this, base);

    auto* partage = new QSplitter(Qt::Vertical, this);
    partage->addWidget(Evenements);
    partage->addWidget(Historique);
    partage->setStretchFactor(0, 1);
    partage->setStretchFactor(1, 1);
    auto* boutons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    boutons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Fermer"));
    connect(boutons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(resume_);
    layout->addWidget(partage, 1);
    layout->addWidget(boutons);

    // Connected before Charge, so that the selection of the first row there already fills the
    // history.
    connect(Evenements, &QTableWidget::currentCellChanged, this,
            [this](int ligne) { EvenementChoisi(ligne); });
    Charge();
}

// Defined here, where TQDMemoryTable is complete: the header only declares it, and unique_ptr
// needs the full type to delete it.
TFenetrePisteAudit::~TFenetrePisteAudit() = default;

void TFenetrePisteAudit::Execute(session::IBaseComptable& base, QWidget* parent)
{
    if (!session::TVerifDroit::TestDroitAdmin(base.Autorisations(), {data::TDroitAdmin::daPisteAudit},
                                              "TEcranArDeLa.AdminPisteAuditExecute")) {
        return;
    }
    // Without an audit trail object the call is skipped and the window still opens.
    if (auto* piste = base.Autorisations().PisteAudit()) {
        piste->AccesPisteAudit({});
    }
    TFenetrePisteAudit fenetre(base, parent);
    fenetre.exec();
}

void TFenetrePisteAudit::Charge()
{
    const std::string table = data::TSQLRecord::SQLTableNameOf(data::TSQLPisteAudit::StaticClass());
    // ID settles the order of events with the same date, so the cut made by LIMIT does not vary
    // between two reads.
    evenements_ = base_.Connection().CreateMemory(
        "SELECT ID, CreatedDate, CreatedUser, Intitule, Description, Identifiant FROM " + table +
            " WHERE Exercice=:Exo ORDER BY CreatedDate DESC, ID DESC LIMIT " + std::to_string(kMaxEvenements),
        {Value(base_.AnneeExercice())});
    const int lignes = evenements_->RecordCount();
    resume_->setText(QString::fromStdString(
        "Les " + std::to_string(lignes) + " derniers événements de l'exercice " +
        std::to_string(base_.AnneeExercice()) +
        ". Choisissez un événement pour voir ci-dessous l'historique de l'enregistrement qu'il concerne."));
    Evenements->setRowCount(lignes);
    for (int i = 0; i < static_cast<int>(std::size(kColonnes)); ++i) {
        // The field is looked up once for the column, not once for each cell.
        const int champ = evenements_->FieldIndex(kColonnes[i].champ);
        for (int ligne = 0; ligne < lignes; ++ligne) {
            Evenements->setItem(ligne, i,
                                new QTableWidgetItem(QString::fromStdString(
                                    Texte(evenements_->CellAt(ligne, champ), i == 0))));
        }
    }
    if (lignes > 0) {
        Evenements->selectRow(0);
    }
}

void TFenetrePisteAudit::EvenementChoisi(int ligne)
{
    // The signal carries -1 when the grid has no current cell.
    if (ligne < 0 || ligne >= evenements_->RecordCount()) {
        return;
    }
    const auto cible =
        Enregistrement(evenements_->CellAt(ligne, evenements_->FieldIndex("Identifiant")).ToTextOr(""));
    // the frame reloads once for the table and once for the ID: the ID goes first to zero
    Historique->SetId(0);
    // With the ID at zero this reload runs no query. Going from ID 5 of table A to ID 7 of table B
    // would otherwise read ID 5 of table B first. An event without a record ends with an empty
    // name and ID 0, which empties the frame.
    Historique->SetTableName(cible ? cible->first : std::string());
    Historique->SetId(cible ? cible->second : 0);
}

} // namespace ardela::ui
