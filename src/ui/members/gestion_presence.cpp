/*
 * Lets the user mark who attended which session of a group, in a grid with members as rows and
 * sessions as columns. The constructor loads the matrix, then fills the grid from it. Each click
 * changes the matrix first and then redraws the cells concerned from it, so the matrix holds the
 * truth and the grid only mirrors it. Saving happens on VALIDER alone; leaving by ANNULER skips
 * it. Row 0 and column 0 are headings, so grid indexes are one higher than matrix indexes, and two
 * rows under the members act as buttons for a whole session.
 */
#include "ui/members/gestion_presence.h"

#include "foundation/messages/gestion_erreur.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ardela::ui {

namespace {

constexpr int kHauteurEntete = 160;
constexpr int kHauteurBouton = 50;
constexpr int kLargeurNoms = 200;
// Just short of upright: a text 100 pixels long drifts about 9 pixels to the right as it climbs.
constexpr double kAngle = 85.0;

// The session headers written upwards, one line per part, each next line to the right of the
// previous; the cells that act as buttons in the button-face colour.
class DessinPresence : public QStyledItemDelegate {
public:
    // The dialog is kept by reference and asked for its button row at each paint, so it must be
    // alive whenever the grid is drawn.
    DessinPresence(const TGestionPresence& Dialogue, QObject* parent)
        : QStyledItemDelegate(parent), dialogue_(Dialogue)
    {}

    // The cases are tested from the most specific to the most general: session headings, then the
    // corner and the button cells, then the empty names column beside the buttons, and last the
    // ordinary cells. Those that return early draw no selection or focus mark, since only the base
    // class does that.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const int ligButton = dialogue_.LigButton();
        const bool boutons = index.row() >= ligButton;
        const QColor face = option.palette.color(QPalette::Button);
        if (index.row() == 0 && index.column() > 0) {
            painter->save();
            painter->fillRect(option.rect, face);
            QFont police(QStringLiteral("Tahoma"));
            police.setPixelSize(15);
            painter->setFont(police);
            painter->setPen(option.palette.color(QPalette::ButtonText));
            const int pas = QFontMetrics(police).height();
            const QStringList lignes = index.data().toString().split(QLatin1Char('\n'));
            for (int i = 0; i < lignes.size(); ++i) {
                // Each line gets its own save and restore, otherwise the shift and rotation of one
                // line would add to those of the next.
                painter->save();
                // The start point moves right by one font height per line: with a height of 18,
                // the first line starts 18 pixels from the left edge and the second 36. It sits 10
                // pixels above the bottom edge.
                painter->translate(option.rect.left() + pas * (i + 1), option.rect.bottom() - 10);
                // In Qt a positive angle turns clockwise, so the minus sign makes the text climb.
                painter->rotate(-kAngle);
                painter->drawText(0, 0, lignes[i]);
                painter->restore();
            }
            painter->restore();
            return;
        }
        if ((index.row() == 0 && index.column() == 0) || (boutons && index.column() > 0)) {
            painter->fillRect(option.rect, face);
            painter->setPen(option.palette.color(QPalette::ButtonText));
            painter->drawText(option.rect, Qt::AlignCenter | Qt::TextWordWrap, index.data().toString());
            return;
        }
        // Only column 0 of the two button rows gets here, and it is left blank.
        if (boutons) {
            painter->fillRect(option.rect, Qt::white);
            return;
        }
        QStyledItemDelegate::paint(painter, option, index);
    }

private:
    const TGestionPresence& dialogue_;
};

} // namespace

TGestionPresence::TGestionPresence(data::TQDConnection& Connection, data::TID Groupe,
                                   const QString& Mnemonique, QWidget* parent)
    : QDialog(parent), connection_(Connection)
{
    setObjectName(QStringLiteral("GestionPresence"));
    setWindowTitle(QStringLiteral("Gestion des Présences"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(617, 430);
    auto* disposition = new QVBoxLayout(this);
    Grid = new QTableWidget(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->horizontalHeader()->hide();
    Grid->verticalHeader()->hide();
    Grid->horizontalHeader()->setDefaultSectionSize(55);
    Grid->horizontalHeader()->setSectionsMovable(true);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setItemDelegate(new DessinPresence(*this, Grid));
    // the wheel does not scroll the grid
    Grid->viewport()->installEventFilter(this);
    disposition->addWidget(Grid, 1);
    auto* bas = new QHBoxLayout;
    bas->addStretch(1);
    BtValider = new QPushButton(QStringLiteral("VALIDER"), this);
    BtValider->setObjectName(QStringLiteral("BtValider"));
    BtAnnuler = new QPushButton(QStringLiteral("ANNULER"), this);
    BtAnnuler->setObjectName(QStringLiteral("BtAnnuler"));
    bas->addWidget(BtValider);
    bas->addWidget(BtAnnuler);
    disposition->addLayout(bas);
    connect(BtValider, &QPushButton::clicked, this, [this] {
        // The dialog closes only if the save succeeded; after a failure it stays open with the
        // marks still in place.
        if (Sauve()) {
            accept();
        }
    });
    connect(BtAnnuler, &QPushButton::clicked, this, &QDialog::reject);
    connect(Grid, &QTableWidget::cellClicked, this, &TGestionPresence::GridClick);
    // Must come before ChargeTablePresence, which sizes and fills the grid from the loaded members
    // and sessions.
    matrice_.Charge(connection_, Groupe);
    ChargeTablePresence(Mnemonique);
}

bool TGestionPresence::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel) {
        // Returning true stops the event here, so the viewport does not see it.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TGestionPresence::ChargeTablePresence(const QString& Mnemonique)
{
    const auto& membres = matrice_.Membres();
    const auto& seances = matrice_.Seances();
    const int n = static_cast<int>(membres.size());
    const int m = static_cast<int>(seances.size());
    // One heading row and two button rows surround the members: 12 members and 5 sessions make 15
    // rows and 6 columns, with the buttons in rows 13 and 14. LigButton() must stay equal to n +
    // 1, since both painting and clicks rely on it.
    Grid->setRowCount(n + 3);
    Grid->setColumnCount(m + 1);
    Grid->setRowHeight(0, kHauteurEntete);
    Grid->setRowHeight(n + 1, kHauteurBouton);
    Grid->setRowHeight(n + 2, kHauteurBouton);
    Grid->setColumnWidth(0, kLargeurNoms);
    Grid->setItem(0, 0, new QTableWidgetItem(Mnemonique));
    for (int r = 0; r < n; ++r) {
        Grid->setItem(r + 1, 0,
                      new QTableWidgetItem(QString::fromStdString(membres[static_cast<std::size_t>(r)].Nom)));
    }
    for (int c = 0; c < m; ++c) {
        Grid->setItem(0, c + 1,
                      new QTableWidgetItem(QString::fromStdString(
                          members::TMatricePresence::Entete(seances[static_cast<std::size_t>(c)]))));
        Grid->setItem(n + 1, c + 1,
                      new QTableWidgetItem(QString::fromUtf8(members::TMatricePresence::kTousPresents)));
        Grid->setItem(n + 2, c + 1,
                      new QTableWidgetItem(QString::fromUtf8(members::TMatricePresence::kTousAbsents)));
        for (int r = 0; r < n; ++r) {
            AfficheCellule(r + 1, c + 1);
        }
    }
}

// Takes grid indexes of a real attendance cell, from 1 upwards. They are not checked: a 0 would
// wrap round to a huge unsigned index once 1 is taken off.
void TGestionPresence::AfficheCellule(int Row, int Column)
{
    const bool present =
        matrice_.Present(static_cast<std::size_t>(Row - 1), static_cast<std::size_t>(Column - 1));
    auto* cellule = Grid->item(Row, Column);
    // The first call for a cell creates its item, which the table then owns; later calls only
    // change the text. An absence is shown as an empty cell.
    if (cellule == nullptr) {
        cellule = new QTableWidgetItem;
        Grid->setItem(Row, Column, cellule);
    }
    cellule->setText(present ? QString::fromUtf8(members::TMatricePresence::kPresent) : QString());
}

void TGestionPresence::GridClick(int Row, int Column)
{
    const int n = static_cast<int>(matrice_.Membres().size());
    // Headings, names and anything beyond the last session or the second button row are ignored,
    // which keeps the conversions to unsigned below from going negative.
    if (Row <= 0 || Column <= 0 || Column > static_cast<int>(matrice_.Seances().size()) || Row > n + 2) {
        return;
    }
    const auto seance = static_cast<std::size_t>(Column - 1);
    if (Row == LigButton()) {
        matrice_.TousPresents(seance);
    } else if (Row == LigButton() + 1) {
        matrice_.TousAbsents(seance);
    } else {
        // A click on row 3, column 2 toggles the third member for the second session, matrix
        // indexes 2 and 1. Only that cell needs redrawing.
        matrice_.Bascule(static_cast<std::size_t>(Row - 1), seance);
        AfficheCellule(Row, Column);
        return;
    }
    // A button changes the whole session, so the column is redrawn for all members; the headings
    // and buttons keep their text.
    for (int r = 1; r <= n; ++r) {
        AfficheCellule(r, Column);
    }
}

// Reports a failure to the user itself and returns false, so the caller has only to decide whether
// to close.
bool TGestionPresence::Sauve()
{
    try {
        matrice_.Sauve(connection_);
        return true;
    } catch (const std::exception& e) {
        foundation::AfficheException(e);
        return false;
    }
}

void OuvreGestionPresence(data::TQDConnection& Connection, data::TID Groupe, const QString& Mnemonique,
                          QWidget* parent)
{
    // The connection serves from the load in the constructor to the save on VALIDER, so it must
    // stay open for as long as the dialog is shown. The caller isn't told whether anything was
    // saved.
    TGestionPresence dialogue(Connection, Groupe, Mnemonique, parent);
    dialogue.exec();
}

} // namespace ardela::ui
