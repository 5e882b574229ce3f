/*
 * Shows one sheet of a workbook at a time in an editable table, with a tab per sheet, and draws a
 * sheet on a paged device. ModeleFeuille adapts the sheet to Qt; TGrilleTableur owns the view and
 * tabs and holds plain pointers to a workbook and functions that belong to its caller. A typed
 * value passes through setData to OnSaisie, which recalculates the workbook, refreshes the model
 * and then emits DonneesModifiees. The chargement_ flag silences signals caused by the grid's own
 * changes to tabs and widths. Recharge must follow any replacement of the sheets, because the
 * model keeps the address of the one displayed.
 */
#include "ui/tableur/grille_tableur.h"

#include "ui/foundation/qt_text.h"
#include "ui/foundation/run_handler.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

namespace ardela::ui {

namespace {

using reports::Alignement;
using reports::FormatCellule;
using reports::FormatNombre;
using reports::ValeurCellule;

// The rows and columns offered beyond the last cell used.
constexpr int kLignesEnPlus = 100;
// Used as a minimum and not as an addition: Dimensions offers at least this many columns, and five
// beyond the last used one when that is more.
constexpr int kColonnesEnPlus = 26;
// A width in characters of the workbook files, in pixels of a font of that character width.
constexpr double kLargeurDefaut = 8.43;

// Shared by the screen and the printing so that both align a cell the same way. An explicit
// alignment wins; Standard falls through to the type of the value.
Qt::Alignment AlignementDe(const reports::Cellule& c)
{
    switch (c.Format.Aligne) {
    case Alignement::Gauche:
        return Qt::AlignLeft | Qt::AlignVCenter;
    case Alignement::Centre:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case Alignement::Droite:
        return Qt::AlignRight | Qt::AlignVCenter;
    case Alignement::Standard:
        break;
    }
    // numbers to the right, the rest to the left, as the usual spreadsheets show them
    const bool nombre = c.Valeur.Type() == ValeurCellule::Genre::Nombre;
    return (nombre ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

} // namespace

// The size is changed inside the reset, as Qt requires. The reset also drops the view's current
// cell, which ChangeFeuille sets again.
void ModeleFeuille::SetFeuille(reports::Feuille* feuille)
{
    beginResetModel();
    feuille_ = feuille;
    std::tie(lignes_, colonnes_) = Dimensions();
    endResetModel();
}

// With the last used cell at row index 9 and column index 2, this gives 9 + 1 + 100 = 110 rows and
// max(8, 26) = 26 columns. A last column index of 30 gives 36. Both are capped at the limits of
// the reports code.
std::pair<int, int> ModeleFeuille::Dimensions() const
{
    if (feuille_ == nullptr) {
        return {0, 0};
    }
    return {std::min(feuille_->DerniereLigne() + 1 + kLignesEnPlus, reports::kLignesMax),
            std::min(std::max(feuille_->DerniereColonne() + 1 + 5, kColonnesEnPlus), reports::kColonnesMax)};
}

// The table grows but never shrinks here, so clearing the last cells keeps the extra rows until
// the next SetFeuille. With 110 rows, an entry at row index 50 asks for 151, and rows 110 to 150
// are inserted; Qt takes the last index as inclusive.
void ModeleFeuille::Rafraichit()
{
    // the values change in place, so that an edit moving on to its next cell goes on
    const auto [lignes, colonnes] = Dimensions();
    if (lignes > lignes_) {
        beginInsertRows({}, lignes_, lignes - 1);
        lignes_ = lignes;
        endInsertRows();
    }
    if (colonnes > colonnes_) {
        beginInsertColumns({}, colonnes_, colonnes - 1);
        colonnes_ = colonnes;
        endInsertColumns();
    }
    if (lignes_ > 0 && colonnes_ > 0) {
        // Covers the whole table because one entry can change the result of formulas anywhere on
        // the sheet.
        emit dataChanged(index(0, 0), index(lignes_ - 1, colonnes_ - 1));
    }
}

int ModeleFeuille::rowCount(const QModelIndex& parent) const
{
    // Cells have no children: a valid parent must give zero, by the convention of Qt table models.
    return parent.isValid() ? 0 : lignes_;
}

int ModeleFeuille::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : colonnes_;
}

// A cell has two texts: the display role gives the computed value in its format, the edit role
// gives what was typed, so opening the editor on a result shows its formula.
QVariant ModeleFeuille::data(const QModelIndex& index, int role) const
{
    if (feuille_ == nullptr || !index.isValid()) {
        return {};
    }
    const auto* c = feuille_->Trouve(index.row(), index.column());
    if (c == nullptr) {
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
        return ToQString(reports::Classeur::TexteAffiche(*feuille_, *c));
    case Qt::EditRole:
        return ToQString(c->Saisie);
    case Qt::FontRole:
        if (c->Format.Gras) {
            QFont gras;
            gras.setBold(true);
            return gras;
        }
        return {};
    case Qt::TextAlignmentRole:
        return static_cast<int>(AlignementDe(*c));
    default:
        return {};
    }
}

// Returns false when the text is unchanged, so leaving an editor without typing neither
// recalculates nor marks the workbook as modified. Clearing a filled cell does count as a change.
bool ModeleFeuille::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (feuille_ == nullptr || !index.isValid() || role != Qt::EditRole) {
        return false;
    }
    const auto* c = feuille_->Trouve(index.row(), index.column());
    const std::string saisie = ToStdString(value.toString());
    if ((c == nullptr && saisie.empty()) || (c != nullptr && c->Saisie == saisie)) {
        return false;
    }
    // No dataChanged is emitted here; the refresh comes from OnSaisie, through Recalcule and
    // Rafraichit.
    feuille_->SetSaisie(index.row(), index.column(), saisie);
    if (OnSaisie) {
        OnSaisie();
    }
    return true;
}

Qt::ItemFlags ModeleFeuille::flags(const QModelIndex& index) const
{
    // Cells without content are editable too, which is how the spare rows and columns get filled.
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

QVariant ModeleFeuille::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole) {
        return {};
    }
    // Row headers count from 1 while the indexes used in the code count from 0: section 0 shows
    // "1".
    return orientation == Qt::Horizontal ? ToQString(reports::NomColonne(section)) : QVariant(section + 1);
}

TGrilleTableur::TGrilleTableur(QWidget* parent)
    : QWidget(parent), modele_(new ModeleFeuille(this)), vue_(new QTableView(this)),
      onglets_(new QTabBar(this))
{
    setObjectName(QStringLiteral("Calc"));
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(vue_, 1);
    colonne->addWidget(onglets_);
    onglets_->setShape(QTabBar::RoundedSouth);
    vue_->setModel(modele_);
    vue_->setContextMenuPolicy(Qt::CustomContextMenu);
    vue_->verticalHeader()->setDefaultSectionSize(vue_->fontMetrics().height() + 6);
    // The recalculation comes first so that receivers of the signal see the new results.
    modele_->OnSaisie = [this] {
        Recalcule();
        emit DonneesModifiees();
    };
    // Must follow setModel, which gives the view a new selection model. One connection is enough
    // because the model object stays the same and only its sheet changes.
    connect(
        vue_->selectionModel(), &QItemSelectionModel::currentChanged, this,
        [this](const QModelIndex& courant) { emit CelluleActiveChangee(courant.row(), courant.column()); });
    connect(onglets_, &QTabBar::currentChanged, this, [this](int index) { ChangeFeuille(index); });
    connect(vue_, &QTableView::customContextMenuRequested, this,
            [this](const QPoint& position) { MenuContextuel(position); });
    connect(vue_->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int section, int, int taille) {
                reports::Feuille* f = FeuilleActive();
                if (chargement_ || f == nullptr) {
                    return;
                }
                // Turns pixels into characters, the unit the sheet stores, with two decimals: 100
                // pixels at 7 per character give 14.29. The minimum of 1 avoids a division by
                // zero.
                const double caractere =
                    std::max(1.0, QFontMetricsF(vue_->font()).horizontalAdvance(QLatin1Char('0')));
                f->SetLargeurColonne(section, std::round(taille / caractere * 100) / 100);
                emit DonneesModifiees();
            });
}

void TGrilleTableur::SetClasseur(reports::Classeur* classeur, const reports::RepertoireFonctions* fonctions)
{
    classeur_ = classeur;
    fonctions_ = fonctions;
    Recharge();
}

// Rebuilds the tabs and then selects a sheet once. Removing and adding tabs emits currentChanged
// with passing indexes, which chargement_ makes ChangeFeuille ignore.
void TGrilleTableur::Recharge()
{
    chargement_ = true;
    while (onglets_->count() > 0) {
        onglets_->removeTab(0);
    }
    if (classeur_ != nullptr) {
        for (std::size_t i = 0; i < classeur_->NombreFeuilles(); ++i) {
            onglets_->addTab(ToQString(classeur_->FeuilleNumero(i).Nom()));
        }
    }
    chargement_ = false;
    // Qt makes the first tab added the current one, so this normally shows sheet 0; with no tabs
    // the index is -1 and the grid becomes empty.
    ChangeFeuille(onglets_->currentIndex());
}

// An index outside the workbook gives a null sheet, which the model shows as 0 rows and 0 columns.
// The widths come after SetFeuille because they are read from the model's new sheet.
void TGrilleTableur::ChangeFeuille(int index)
{
    if (chargement_) {
        return;
    }
    reports::Feuille* f =
        classeur_ != nullptr && index >= 0 && static_cast<std::size_t>(index) < classeur_->NombreFeuilles()
            ? &classeur_->FeuilleNumero(static_cast<std::size_t>(index))
            : nullptr;
    modele_->SetFeuille(f);
    AppliqueLargeurs();
    SetCelluleActive(0, 0);
}

void TGrilleTableur::AppliqueLargeurs()
{
    const reports::Feuille* f = FeuilleActive();
    if (f == nullptr) {
        return;
    }
    // setColumnWidth emits sectionResized; without the flag, displaying a sheet would write widths
    // into it and mark the workbook as modified.
    chargement_ = true;
    const double caractere = QFontMetricsF(vue_->font()).horizontalAdvance(QLatin1Char('0'));
    for (int c = 0; c < modele_->columnCount(); ++c) {
        // A column without a width of its own takes the default: 8.43 characters at 7 pixels give
        // 59.
        vue_->setColumnWidth(
            c, static_cast<int>(std::lround(f->LargeurColonne(c).value_or(kLargeurDefaut) * caractere)));
    }
    chargement_ = false;
}

// The hook runs before the calculation so that its owner can prepare the data the functions read.
// No DonneesModifiees is emitted: callers for whom this is a modification signal it themselves.
void TGrilleTableur::Recalcule()
{
    if (classeur_ == nullptr || fonctions_ == nullptr) {
        return;
    }
    if (AvantRecalcul) {
        AvantRecalcul();
    }
    classeur_->Recalcule(*fonctions_);
    modele_->Rafraichit();
}

reports::Feuille* TGrilleTableur::FeuilleActive() const
{
    return modele_->Feuille();
}

int TGrilleTableur::CelluleLigne() const
{
    // Gives -1 when there is no current cell, as the column does below.
    return vue_->currentIndex().row();
}

int TGrilleTableur::CelluleColonne() const
{
    return vue_->currentIndex().column();
}

void TGrilleTableur::SetCelluleActive(int ligne, int colonne)
{
    vue_->setCurrentIndex(modele_->index(ligne, colonne));
}

// Returns the smallest rectangle around the selected cells: selecting (2,1) and (5,3) gives rows 2
// to 5 and columns 1 to 3, including cells in between that were not selected. Nothing selected
// gives nullopt.
std::optional<reports::Plage> TGrilleTableur::Selection() const
{
    const auto indexes = vue_->selectionModel()->selectedIndexes();
    if (indexes.isEmpty()) {
        return std::nullopt;
    }
    reports::Plage plage;
    plage.Debut.Ligne = plage.Fin.Ligne = indexes.front().row();
    plage.Debut.Colonne = plage.Fin.Colonne = indexes.front().column();
    for (const auto& i : indexes) {
        plage.Debut.Ligne = std::min(plage.Debut.Ligne, i.row());
        plage.Debut.Colonne = std::min(plage.Debut.Colonne, i.column());
        plage.Fin.Ligne = std::max(plage.Fin.Ligne, i.row());
        plage.Fin.Colonne = std::max(plage.Fin.Colonne, i.column());
    }
    return plage;
}

// Takes the same path as typing, with the recalculation and the signal. A position outside the
// table gives an invalid index, and setData then does nothing.
void TGrilleTableur::Saisit(int ligne, int colonne, const std::string& saisie)
{
    modele_->setData(modele_->index(ligne, colonne), ToQString(saisie), Qt::EditRole);
}

void TGrilleTableur::ChangeFormat(const std::function<void(reports::FormatCellule&)>& change)
{
    reports::Feuille* f = FeuilleActive();
    const auto zone = Selection();
    if (f == nullptr || !zone) {
        return;
    }
    for (int l = zone->Debut.Ligne; l <= zone->Fin.Ligne; ++l) {
        for (int c = zone->Debut.Colonne; c <= zone->Fin.Colonne; ++c) {
            // The change is applied to a copy of the cell's present format, so making a cell bold
            // keeps its number format and alignment.
            FormatCellule format = f->Format(l, c);
            change(format);
            f->SetFormat(l, c, format);
        }
    }
    // A format alters how values are shown and not the values, so a refresh is enough and nothing
    // is recalculated.
    modele_->Rafraichit();
    emit DonneesModifiees();
}

void TGrilleTableur::MenuContextuel(const QPoint& position)
{
    QMenu menu(this);
    const auto ajoute = [&](const char* titre, std::function<void(FormatCellule&)> change) {
        // The menu is local and its actions go with it; exec below blocks until the choice is
        // made, so they last long enough. The change is moved into the handler because the
        // parameter ends with this call.
        connect(menu.addAction(QString::fromUtf8(titre)), &QAction::triggered, this,
                [this, change = std::move(change)] { RunHandler([&] { ChangeFormat(change); }); });
    };
    // bold for the whole selection, unless all of it is bold already
    bool toutGras = true;
    if (const reports::Feuille* f = FeuilleActive(); f != nullptr && Selection()) {
        const auto zone = *Selection();
        // Both loops stop at the first cell that is not bold. With three bold cells out of four,
        // the entry makes all four bold; choosing it again removes bold from them.
        for (int l = zone.Debut.Ligne; l <= zone.Fin.Ligne && toutGras; ++l) {
            for (int c = zone.Debut.Colonne; c <= zone.Fin.Colonne && toutGras; ++c) {
                toutGras = f->Format(l, c).Gras;
            }
        }
    }
    ajoute("Gras", [gras = !toutGras](FormatCellule& f) { f.Gras = gras; });
    menu.addSeparator();
    ajoute("Format standard", [](FormatCellule& f) { f.Nombre = FormatNombre::Standard; });
    ajoute("Format nombre (2 décimales)", [](FormatCellule& f) { f.Nombre = FormatNombre::Nombre; });
    ajoute("Format monétaire (€)", [](FormatCellule& f) { f.Nombre = FormatNombre::Monetaire; });
    menu.addSeparator();
    ajoute("Aligner à gauche", [](FormatCellule& f) { f.Aligne = Alignement::Gauche; });
    ajoute("Centrer", [](FormatCellule& f) { f.Aligne = Alignement::Centre; });
    ajoute("Aligner à droite", [](FormatCellule& f) { f.Aligne = Alignement::Droite; });
    // The position arrives in the viewport's coordinates, not the view's, whose headers would
    // shift it.
    menu.exec(vue_->viewport()->mapToGlobal(position));
}

// Draws the sheet's print zone or, without one, the area up to its last used cell. Widths and
// heights are measured on the device, then one scale is applied to the whole drawing.
void DessineFeuille(const reports::Feuille& feuille, QPagedPaintDevice& device)
{
    reports::Plage zone;
    if (feuille.ZoneImpression()) {
        zone = *feuille.ZoneImpression();
    } else {
        // Raised to 0 so that a negative last index still gives one cell to draw.
        zone.Fin.Ligne = std::max(0, feuille.DerniereLigne());
        zone.Fin.Colonne = std::max(0, feuille.DerniereColonne());
    }
    // The corners of a zone may come in either order; the loops below need the smaller one first.
    const int l1 = std::min(zone.Debut.Ligne, zone.Fin.Ligne);
    const int l2 = std::max(zone.Debut.Ligne, zone.Fin.Ligne);
    const int c1 = std::min(zone.Debut.Colonne, zone.Fin.Colonne);
    const int c2 = std::max(zone.Debut.Colonne, zone.Fin.Colonne);
    QPainter peintre(&device);
    QFont police(QStringLiteral("Sans Serif"), 9);
    peintre.setFont(police);
    const QFontMetricsF mesure(police, &device);
    const double caractere = mesure.horizontalAdvance(QLatin1Char('0'));
    std::vector<double> largeurs;
    double total = 0;
    for (int c = c1; c <= c2; ++c) {
        // The extra character pays for the half-character margin left on each side of the text
        // when it is drawn.
        largeurs.push_back(feuille.LargeurColonne(c).value_or(kLargeurDefaut) * caractere + caractere);
        total += largeurs.back();
    }
    const QRectF page(0, 0, device.width(), device.height());
    // too wide for the page: everything shrinks in proportion
    const double echelle = total > page.width() ? page.width() / total : 1.0;
    peintre.scale(echelle, echelle);
    const double hauteurLigne = mesure.height() * 1.5;
    // The painter is scaled, so the page is taller in its units: a height of 1400 at scale 0.5
    // holds 140 lines of 20, not 70. At least one row per page keeps the drawing advancing.
    const int parPage = std::max(1, static_cast<int>(page.height() / echelle / hauteurLigne));
    QFont gras = police;
    gras.setBold(true);
    int surPage = 0;
    for (int l = l1; l <= l2; ++l) {
        // The break comes just before a row that no longer fits, so a sheet that exactly fills its
        // last page leaves no blank page after it.
        if (surPage == parPage) {
            device.newPage();
            surPage = 0;
        }
        double x = 0;
        const double y = surPage * hauteurLigne;
        for (int c = c1; c <= c2; ++c) {
            const double largeur = largeurs[static_cast<std::size_t>(c - c1)];
            const QRectF rect(x, y, largeur, hauteurLigne);
            // The grey frame is drawn for empty cells too. The pen and font are set again for each
            // cell because the frame and the previous text changed them.
            peintre.setPen(QColor(200, 200, 200));
            peintre.drawRect(rect);
            if (const auto* cellule = feuille.Trouve(l, c)) {
                peintre.setPen(Qt::black);
                peintre.setFont(cellule->Format.Gras ? gras : police);
                peintre.drawText(rect.adjusted(caractere / 2, 0, -caractere / 2, 0),
                                 static_cast<int>(AlignementDe(*cellule)),
                                 ToQString(reports::Classeur::TexteAffiche(feuille, *cellule)));
            }
            x += largeur;
        }
        ++surPage;
    }
}

} // namespace ardela::ui
