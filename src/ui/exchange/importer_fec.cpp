/*
 * Takes the user through four pages that read a FEC file into a memory table, show its lines, show
 * the dates found and end on a message. Suivant drives the path, forward only: it looks at the
 * current page, runs the load when leaving the first one and moves on. The load fills table_ and
 * the two year bounds, which the grid page then reads, so it must succeed before that page is
 * entered. The column layout is built from the base in the constructor and serves both to create
 * the tables and to size the grid.
 */
#include "ui/exchange/importer_fec.h"

#include "data/connection/qd_memory_table.h"
#include "exchange/fec/export_fec.h"
#include "foundation/messages/interaction.h"
#include "session/rights/verif_droit.h"
#include "session/roles/role_comptable.h"
#include "ui/foundation/qt_text.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <filesystem>

namespace ardela::ui {

namespace {

QDate VersQDate(foundation::TDateTime date)
{
    const auto d = foundation::DecodeDate(date);
    return {d.Year, d.Month, d.Day};
}

} // namespace

// Holding the layout here keeps the exchange type out of the header, which then needs only a
// forward declaration.
struct TImporterFEC::Impl {
    exchange::TStructureFec structure;
};

// The pages must be added in the order of the Page enum, because its values are used as indexes
// into the stack. An exception raised while the layout or the table is created leaves the
// constructor and is reported by Execute.
TImporterFEC::TImporterFEC(session::IBaseComptable& Base, QWidget* parent)
    : QDialog(parent), d_(std::make_unique<Impl>())
{
    d_->structure = exchange::CreerTableStructureFEC(Base);
    // An empty table from the start gives TableFec, which dereferences table_ untested, something
    // to return before a file is loaded.
    table_ = exchange::CreerTableFec(d_->structure, "Type4");
    setWindowTitle(QStringLiteral("Création d'une base à partir d'un fichier FEC"));
    resize(900, 560);
    auto* principal = new QVBoxLayout(this);
    pages_ = new QStackedWidget(this);
    principal->addWidget(pages_, 1);
    // The widget returned has a QVBoxLayout, which is what makes the static_casts below valid;
    // they are needed because addLayout and addStretch do not exist on the QLayout that layout()
    // returns.
    const auto page = [this](const QString& titre) {
        auto* widget = new QWidget(pages_);
        auto* couche = new QVBoxLayout(widget);
        auto* label = new QLabel(titre, widget);
        label->setWordWrap(true);
        label->setStyleSheet(QStringLiteral("font-weight: bold;"));
        couche->addWidget(label);
        pages_->addWidget(widget);
        return widget;
    };
    {
        auto* widget = page(QStringLiteral(
            "Cet utilitaire permet de créer une nouvelle base à partir d'un fichier FEC (Fichier "
            "Ecriture Comptable). Il permet aussi d'utilisez des fichiers annexes, pour compléter "
            "l'import."));
        widget->layout()->addWidget(new QLabel(QStringLiteral("Nom du fichier FEC :"), widget));
        auto* ligne = new QHBoxLayout;
        EditNomFichier = new QLineEdit(widget);
        auto* choisir = new QPushButton(QStringLiteral("..."), widget);
        ligne->addWidget(EditNomFichier, 1);
        ligne->addWidget(choisir);
        static_cast<QVBoxLayout*>(widget->layout())->addLayout(ligne);
        ErreurFichier = new QLabel(widget);
        ErreurFichier->setStyleSheet(QStringLiteral("color: #b00020; font-weight: bold;"));
        ErreurFichier->setWordWrap(true);
        widget->layout()->addWidget(ErreurFichier);
        static_cast<QVBoxLayout*>(widget->layout())->addStretch(1);
        // The choice just fills the field, where the name can still be edited; the file is read on
        // "Suivant". On cancel the text already there stays.
        connect(choisir, &QPushButton::clicked, this, [this] {
            const auto fichier = foundation::Interaction().ChooseFile(
                {foundation::FileChoiceRequest::Mode::Open, {}, "Fichier FEC|*.txt;*.csv;*", {}, {}});
            if (fichier) {
                EditNomFichier->setText(ToQString(*fichier));
            }
        });
    }
    {
        auto* widget = page(QStringLiteral("Fichier importer"));
        GrilleFec = new QTableWidget(widget);
        GrilleFec->setEditTriggers(QAbstractItemView::NoEditTriggers);
        widget->layout()->addWidget(GrilleFec);
    }
    {
        auto* widget =
            page(QStringLiteral("Paramétres\nDans cette page indiquez les paramétres d'import de la base"));
        auto* ligne = new QHBoxLayout;
        EditDebut = new QDateEdit(widget);
        EditFin = new QDateEdit(widget);
        // Both dates come from the entries of the file, so they are shown and cannot be typed.
        for (auto* date : {EditDebut, EditFin}) {
            date->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
            date->setReadOnly(true);
        }
        ligne->addWidget(new QLabel(QStringLiteral("Exercice :"), widget));
        ligne->addWidget(EditDebut);
        ligne->addWidget(new QLabel(QStringLiteral("à"), widget));
        ligne->addWidget(EditFin);
        ligne->addStretch(1);
        static_cast<QVBoxLayout*>(widget->layout())->addLayout(ligne);
        static_cast<QVBoxLayout*>(widget->layout())->addStretch(1);
    }
    {
        auto* widget = page(QStringLiteral("Regardez les éventuels messages d'erreur "));
        MemoImport = new QPlainTextEdit(widget);
        MemoImport->setReadOnly(true);
        widget->layout()->addWidget(MemoImport);
    }
    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    btnSuivant = new QPushButton(QStringLiteral("Suivant >"), this);
    btnSuivant->setDefault(true);
    btnAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    boutons->addWidget(btnSuivant);
    boutons->addWidget(btnAnnuler);
    principal->addLayout(boutons);
    connect(btnSuivant, &QPushButton::clicked, this, [this] { Suivant(); });
    connect(btnAnnuler, &QPushButton::clicked, this, &QDialog::reject);
}

// Defined here, where Impl and TQDMemoryTable are complete types, as the unique_ptr members need
// in order to delete them.
TImporterFEC::~TImporterFEC() = default;

TImporterFEC::Page TImporterFEC::PageCourante() const
{
    return static_cast<Page>(pages_->currentIndex());
}

// Loads the named file and works out the dates of its first and last entries. False leaves the
// wizard on its page with the reason in ErreurFichier; the label is cleared first so that an old
// reason does not survive a new try.
bool TImporterFEC::PageNameFECNextButtonClick()
{
    ErreurFichier->clear();
    const std::string nom = ToStdString(EditNomFichier->text().trimmed());
    // A folder is refused like a missing file, since only a regular file passes.
    if (nom.empty() || !std::filesystem::is_regular_file(nom)) {
        ErreurFichier->setText(QStringLiteral("Fichier introuvable"));
        return false;
    }
    // The file is read into a fresh table that replaces table_ only once the load has succeeded,
    // so a file that fails halfway leaves the earlier table and dates untouched.
    auto table = exchange::CreerTableFec(d_->structure, "Type4");
    try {
        exchange::ChargeFichierFec(nom, *table);
    } catch (const exchange::EFichierFec& e) {
        ErreurFichier->setText(ToQString(e.what()));
        return false;
    }
    table_ = std::move(table);
    const int colonne = table_->FindField("EcritureDate");
    FDebutExercice = {};
    FFinExercice = {};
    bool premier = true;
    // Entries need not be in date order: 15/03, 02/01 then 30/06 give 02/01 and 30/06. The first
    // date found sets both bounds through premier, so the default value of the fields never takes
    // part in a comparison. Null dates are passed over, and without an EcritureDate column the
    // loop does not run and both bounds keep their default.
    for (int ligne = 0; colonne >= 0 && ligne < table_->RecordCount(); ++ligne) {
        const auto& valeur = table_->CellAt(ligne, colonne);
        if (valeur.IsNull()) {
            continue;
        }
        const auto date = valeur.ToDateTime();
        if (premier || date < FDebutExercice) {
            FDebutExercice = date;
        }
        if (premier || date > FFinExercice) {
            FFinExercice = date;
        }
        premier = false;
    }
    return true;
}

// Fills the grid and the two date fields from what the load left behind. The row and column counts
// are set before the widths, headers and items, because Qt ignores an item placed outside the
// current size.
void TImporterFEC::PageVuFecEnterPage()
{
    GrilleFec->clear();
    GrilleFec->setColumnCount(table_->FieldCount());
    GrilleFec->setRowCount(table_->RecordCount());
    QStringList entetes;
    for (int colonne = 0; colonne < table_->FieldCount(); ++colonne) {
        const auto& nom = table_->FieldDefs()[static_cast<std::size_t>(colonne)].Name;
        entetes << ToQString(nom);
        int largeur = 40; // a column the layout does not know
        // The layout is searched by field name, as the table's columns are not assumed to match
        // its order; a column found there takes its TailleEcran, another keeps 40.
        for (const auto& champ : d_->structure) {
            if (champ.FieldName == nom) {
                largeur = champ.TailleEcran;
            }
        }
        GrilleFec->setColumnWidth(colonne, largeur);
    }
    GrilleFec->setHorizontalHeaderLabels(entetes);
    for (int ligne = 0; ligne < table_->RecordCount(); ++ligne) {
        for (int colonne = 0; colonne < table_->FieldCount(); ++colonne) {
            // The grid takes ownership of the item. A null cell is shown as empty text.
            GrilleFec->setItem(ligne, colonne,
                               new QTableWidgetItem(ToQString(table_->CellAt(ligne, colonne).ToTextOr(""))));
        }
    }
    // Set now although these fields sit on the next page, so entering that page needs no work of
    // its own.
    EditDebut->setDate(VersQDate(FDebutExercice));
    EditFin->setDate(VersQDate(FFinExercice));
}

// Moves one page on from the current one; on the last page it does nothing, which matters because
// the method is public and can be called with the button hidden.
void TImporterFEC::Suivant()
{
    switch (PageCourante()) {
    case PageNameFEC:
        if (!PageNameFECNextButtonClick()) {
            return;
        }
        pages_->setCurrentIndex(PageVuFec);
        PageVuFecEnterPage();
        return;
    case PageVuFec:
        pages_->setCurrentIndex(PageParametre);
        return;
    case PageParametre:
        // The last page leaves one button, renamed as a close button but still connected to
        // reject, so the dialog ends as Rejected even after the whole path. Execute does not read
        // that result.
        pages_->setCurrentIndex(PageImport);
        MemoImport->setPlainText(QStringLiteral("Fonction non portée en V9 ..."));
        btnSuivant->hide();
        btnAnnuler->setText(QStringLiteral("&Fermer"));
        return;
    case PageImport:
        return;
    }
}

// The right is tested before the window is built, so a refused user does not cause the layout to
// be read from the base.
void TImporterFEC::Execute(session::IBaseComptable& Base, QWidget* parent)
{
    if (!session::TVerifDroit::TestDroit(
            Base.Autorisations(), {data::TDroitAdmin::daImportData}, {},
            {data::TDroitFichier::dfLecture, data::TDroitFichier::dfEdition, data::TDroitFichier::dfAjout},
            {}, "TImporterFEC.Execute", true)) {
        return;
    }
    // The try covers the construction alone, turning a failure to build the layout or table into a
    // message; what is thrown while the dialog runs is not caught here. The unique_ptr deletes the
    // window on return although it has a parent, since a QObject leaves its parent when destroyed.
    std::unique_ptr<TImporterFEC> fenetre;
    try {
        fenetre = std::make_unique<TImporterFEC>(Base, parent);
    } catch (const std::exception& e) {
        foundation::Interaction().MessageDialog({e.what(), foundation::DialogType::Error});
        return;
    }
    fenetre->exec();
}

} // namespace ardela::ui
