/*
 * Lets the person pick one account out of a dataset and hands back its number and title. The
 * static entry points build a dialog, give it the base's date range and pass it to Lance, which
 * fills the list, runs the dialog and reads the chosen row from the source. The link between the
 * list and the source is the record number stored in each item, so the source must keep its rows
 * and their order while the dialog is open. The source's cursor is shared with the caller: each
 * step that moves it takes a bookmark first and returns to it.
 */
#include "ui/accounting/choisir_un_compte.h"

#include "data/connection/qd_connection_datasets.h"
#include "data/connection/qd_vue.h"
#include "data/orm/sql_record.h"
#include "foundation/core/scope_guard.h"
#include "foundation/messages/interaction.h"
#include "session/roles/role_comptable.h"
#include "ui/foundation/qt_dates.h"

#include <QDate>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace ardela::ui {

namespace {

// Works byte by byte on UTF-8: the bytes of an accented letter lie outside A to Z and pass through
// unchanged, so "SOCIÉTÉ" becomes "sociÉtÉ" and "é" does not match "É".
std::string MinusculesAscii(std::string texte)
{
    std::ranges::transform(texte, texte.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return texte;
}

using MiseAJour = foundation::PairGuard<data::TQDCustomDataSet, &data::TQDCustomDataSet::BeginUpdate,
                                        &data::TQDCustomDataSet::EndUpdate>;

} // namespace

TChoisirUnCompte::TChoisirUnCompte(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Choisissez le compte de référence"));
    auto* disposition = new QVBoxLayout(this);
    lCaption = new QLabel(this);
    lCaption->setWordWrap(true);
    lCaption->hide();
    disposition->addWidget(lCaption);

    auto* recherche = new QHBoxLayout;
    recherche->addWidget(new QLabel(QStringLiteral("Recherche rapide :"), this));
    Edit1 = new QLineEdit(this);
    recherche->addWidget(Edit1, 1);
    RecherchePrior = new QToolButton(this);
    RecherchePrior->setObjectName(QStringLiteral("DBN_PRIOR"));
    RecherchePrior->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    TrouveApres = new QToolButton(this);
    TrouveApres->setObjectName(QStringLiteral("DBN_NEXT"));
    TrouveApres->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    recherche->addWidget(TrouveApres);
    recherche->addWidget(RecherchePrior);
    disposition->addLayout(recherche);

    Liste = new QListWidget(this);
    Liste->setSelectionMode(QAbstractItemView::SingleSelection);
    disposition->addWidget(Liste, 1);

    PanelDate = new QWidget(this);
    auto* date = new QHBoxLayout(PanelDate);
    date->setContentsMargins(0, 0, 0, 0);
    date->addWidget(new QLabel(QStringLiteral("Date d'opération"), PanelDate));
    DapeOperation = new QDateEdit(PanelDate);
    DapeOperation->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    DapeOperation->setCalendarPopup(true);
    date->addWidget(DapeOperation, 1);
    PanelDate->hide();
    disposition->addWidget(PanelDate);

    auto* boutons = new QDialogButtonBox(this);
    OK = boutons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    Annuler = boutons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
    // Enter in the search field confirms the row found, without leaving the keyboard.
    OK->setDefault(true);
    disposition->addWidget(boutons);

    connect(boutons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(boutons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(Liste, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    // The old selection goes before the search, because Cherche changes nothing when it finds no
    // match: a text without a match must leave no row selected, so that RecNoChoisi gives -1. An
    // emptied field matches every item and so selects the first row.
    connect(Edit1, &QLineEdit::textChanged, this, [this] {
        Liste->clearSelection();
        Liste->setCurrentRow(-1);
        Cherche(0, true);
    });
    connect(TrouveApres, &QToolButton::clicked, this, [this] {
        const int courant = Liste->currentRow();
        // Starts just after the current row, or at row 0 when there is none (-1 + 1). On the last
        // row the search starts on that row itself, which therefore stays current whether it
        // matches or not; there is no wrap to the top.
        Cherche(courant >= Liste->count() - 1 ? courant : courant + 1, true);
    });
    connect(RecherchePrior, &QToolButton::clicked, this, [this] {
        const int courant = Liste->currentRow();
        // From row 3 the search runs over 2, 1, 0. Row 0 is tested again in place, and -1 (no
        // current row) ends the loop before its first step.
        Cherche(courant <= 0 ? courant : courant - 1, false);
    });
}

void TChoisirUnCompte::SetShowCaption(const QString& Caption)
{
    lCaption->setText(Caption);
    lCaption->setVisible(!Caption.isEmpty());
}

void TChoisirUnCompte::SetShowDate(bool Show)
{
    PanelDate->setVisible(Show);
}

void TChoisirUnCompte::SetBase(session::IBaseComptable& Base)
{
    DapeOperation->setDateRange(VersQDate(Base.DebutExercice()), VersQDate(Base.FinExercice()));
    // Today when it lies within the fiscal year, else the nearer end: for a year ending
    // 31/12/2023, a dialog opened in March 2024 proposes 31/12/2023. std::clamp needs the start
    // not to be after the end, and returns a reference to one of these temporaries, so its result
    // must be used within this statement.
    DapeOperation->setDate(
        std::clamp(QDate::currentDate(), VersQDate(Base.DebutExercice()), VersQDate(Base.FinExercice())));
}

int TChoisirUnCompte::Remplit(data::TQDCustomDataSet& Source)
{
    Liste->clear();
    const auto marque = Source.GetBookmark();
    {
        // Locals are destroyed in reverse order, so the cursor returns to the bookmark before
        // EndUpdate is called. Swapping these two lines would make that move happen after the
        // update has ended.
        const MiseAJour controles(Source);
        const foundation::ScopeGuard retour([&] { Source.GotoBookmark(marque); });
        for (Source.First(); !Source.Eof(); Source.Next()) {
            // Passing Liste as parent appends the item and gives the list its ownership, so the
            // next clear() deletes it.
            auto* item =
                new QListWidgetItem(QString::fromStdString(Source.FieldValue("Numero").ToTextOr("") + " : " +
                                                           Source.FieldValue("Intitule").ToTextOr("")),
                                    Liste);
            // The record number, not the list index, is what Lance gives to SetRecNo to find the
            // row again.
            item->setData(Qt::UserRole, Source.RecNo());
        }
    }
    return Liste->count();
}

// The current item and the selected one can differ in Qt: a Ctrl+click deselects the item but
// leaves it current. Both are tested, so such a row does not count as chosen.
int TChoisirUnCompte::RecNoChoisi() const
{
    const auto* item = Liste->currentItem();
    return item != nullptr && item->isSelected() ? item->data(Qt::UserRole).toInt() : -1;
}

foundation::TDateTime TChoisirUnCompte::DateOperation() const
{
    return VersTDateTime(DapeOperation->date());
}

// An empty Texte is found at position 0 of any Item and so always matches.
bool TChoisirUnCompte::Correspond(const std::string& Item, const std::string& Texte)
{
    return MinusculesAscii(Item).find(MinusculesAscii(Texte)) != std::string::npos;
}

void TChoisirUnCompte::Cherche(int Depart, bool Avant)
{
    const std::string texte = Edit1->text().toStdString();
    // The bounds are tested before each step, so a Depart of -1, or one equal to the count, is
    // harmless and simply finds nothing.
    for (int i = Depart; i >= 0 && i < Liste->count(); i += Avant ? 1 : -1) {
        if (Correspond(Liste->item(i)->text().toStdString(), texte)) {
            Liste->setCurrentRow(i);
            return;
        }
    }
}

bool TChoisirUnCompte::Lance(TChoisirUnCompte& Dialogue, data::TQDCustomDataSet& Source,
                             std::string& LibelleChoisi, std::string& CompteChoisi)
{
    // Reached with no row mainly through the overload that builds its own view; the others turn an
    // empty source away beforehand, without this message.
    if (Dialogue.Remplit(Source) == 0) {
        foundation::Interaction().MessageDialog(
            {"Il semble que vous n'ayez pas de compte de tiers actif. Merci "
             "d'en ajouter avant de continuer.",
             foundation::DialogType::Error, foundation::kButtonsOk});
        return false;
    }
    Dialogue.Liste->setCurrentRow(0);
    {
        // Emptying a filled field emits textChanged, whose handler would undo the selection of row
        // 0 just made and search again. The block ends before exec, so that typing is heard.
        const QSignalBlocker silence(Dialogue.Edit1);
        Dialogue.Edit1->clear();
    }
    // OK can be pressed after a search without a match; with no row selected this counts as a
    // cancel, and the output strings keep their values.
    if (Dialogue.exec() != QDialog::Accepted || Dialogue.RecNoChoisi() < 0) {
        return false;
    }
    // Remplit has already put the source back, so this bookmark is the caller's own row. The guard
    // returns to it once both fields have been copied.
    const auto marque = Source.GetBookmark();
    const foundation::ScopeGuard retour([&] { Source.GotoBookmark(marque); });
    Source.SetRecNo(Dialogue.RecNoChoisi());
    CompteChoisi = Source.FieldValue("Numero").ToTextOr("");
    LibelleChoisi = Source.FieldValue("Intitule").ToTextOr("");
    return true;
}

bool TChoisirUnCompte::ChoisiUnCompte(session::IBaseComptable& ABase, data::TQDCustomDataSet& Source,
                                      std::string& LibelleChoisi, std::string& CompteChoisi)
{
    // Tested here so that Lance's error message does not appear for an empty source.
    if (Source.IsEmpty()) {
        return false;
    }
    TChoisirUnCompte dialogue;
    dialogue.SetBase(ABase);
    return Lance(dialogue, Source, LibelleChoisi, CompteChoisi);
}

bool TChoisirUnCompte::ChoisiUnCompte(session::IBaseComptable& ABase,
                                      const foundation::ClassDescriptor& aTable, std::string& CompteChoisi,
                                      const std::string& aCaption, const std::string& aWhereSQL)
{
    // The order clause is appended to aWhereSQL, which must therefore not bring one of its own.
    // The view has to live until Lance returns, since the chosen row is read from it after the
    // dialog closes.
    const auto comptes =
        data::CreateViewField(ABase.Connection(), "Numero,Intitule", data::TSQLRecord::SQLTableNameOf(aTable),
                              aWhereSQL + " ORDER BY Ordre");
    TChoisirUnCompte dialogue;
    dialogue.SetBase(ABase);
    dialogue.SetShowCaption(QString::fromStdString(aCaption));
    std::string intitule;
    return Lance(dialogue, *comptes, intitule, CompteChoisi);
}

bool TChoisirUnCompte::ChoisiUnCompteDate(session::IBaseComptable& ABase, data::TQDCustomDataSet& Source,
                                          foundation::TDateTime& DateOp, std::string& LibelleChoisi,
                                          std::string& CompteChoisi)
{
    if (Source.IsEmpty()) {
        return false;
    }
    TChoisirUnCompte dialogue;
    dialogue.SetBase(ABase);
    dialogue.SetShowDate(true);
    // DateOp is written after this test, so a cancel leaves the caller's date as it was.
    if (!Lance(dialogue, Source, LibelleChoisi, CompteChoisi)) {
        return false;
    }
    DateOp = dialogue.DateOperation();
    return true;
}

std::optional<accounting::TCompteChoisi> ChoisirUnCompteQt::ChoisiUnCompte(session::IBaseComptable& ABase,
                                                                           data::TQDCustomDataSet& Source)
{
    accounting::TCompteChoisi choix;
    // The title comes before the number in this call; both are strings, so the compiler would not
    // notice a swap.
    if (!TChoisirUnCompte::ChoisiUnCompte(ABase, Source, choix.Intitule, choix.Numero)) {
        return std::nullopt;
    }
    return choix;
}

} // namespace ardela::ui
