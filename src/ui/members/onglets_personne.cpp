/*
 * Provides the tabs of the person screen for acts and for links between persons, over a common
 * base that handles the selection, the typing state and the closing question. Suit receives the
 * state of the screen and, when the person changes, calls the tab's Recharge, which reads the rows
 * and passes them to Remplit; that fills the grid and ends in Affiche, which copies the current
 * row to the fields. A change in a field sets saisie_, and saving or cancelling clears it.
 * ActiveBoutons follows these steps, sets the buttons and reports a change of the typing state.
 * Rows are kept in vectors in the order of the grid, so a row number serves as an index into both.
 */
#include "ui/members/onglets_personne.h"

#include "foundation/core/format_date_time.h"
#include "foundation/core/format_settings.h"
#include "foundation/messages/gestion_erreur.h"
#include "foundation/messages/interaction.h"
#include "session/ecrans/controleur_ecran.h"
#include "ui/foundation/qt_dates.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ardela::ui {

namespace {

// Starts without rows, as Remplit sets their number. Cells cannot be edited in place: changes go
// through the fields under the grid or through a dialog.
QTableWidget* Grille(const QStringList& colonnes, QWidget* parent)
{
    auto* g = new QTableWidget(0, static_cast<int>(colonnes.size()), parent);
    g->setHorizontalHeaderLabels(colonnes);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->hide();
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

// The row must already exist. The grid takes ownership of the new items and deletes those they
// replace.
void Ligne(QTableWidget* grille, int r, const std::vector<QString>& valeurs)
{
    for (std::size_t c = 0; c < valeurs.size(); ++c) {
        grille->setItem(r, static_cast<int>(c), new QTableWidgetItem(valeurs[c]));
    }
}

// The third button gets no text here, because it has two roles: each tab's ActiveBoutons names it
// as a cancel while typing and as a deletion otherwise. The layout has no parent until the caller
// adds it to its own.
QHBoxLayout* Boutons(QPushButton*& nouveau, QPushButton*& valider, QPushButton*& partage, QWidget* parent)
{
    auto* b = new QHBoxLayout;
    nouveau = new QPushButton(QStringLiteral("Nouveau"), parent);
    valider = new QPushButton(QStringLiteral("Valider"), parent);
    partage = new QPushButton(parent);
    b->addWidget(nouveau);
    b->addWidget(valider);
    b->addWidget(partage);
    b->addStretch();
    return b;
}

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

// Gives an empty text when the person cannot be read, so a missing person leaves a blank instead
// of an error.
std::string Description(data::TSQLRest& rest, data::TID personne)
{
    data::TSQLPersonne p;
    return rest.Retrieve(personne, p) ? members::TGereLiens::DescriptionPersonne(p) : std::string();
}

// Keeps the order of the rows, on which Remplit relies to match an ID with its line in the grid.
template <class Rangee>
std::vector<data::TID> Ids(const std::vector<Rangee>& Rangees)
{
    std::vector<data::TID> ids;
    ids.reserve(Rangees.size());
    for (const auto& r : Rangees) {
        ids.push_back(r.ID);
    }
    return ids;
}

} // namespace

// Gathers the rights, the lock, the typing state and the number of rows, and leaves the decision
// to one function, so that both tabs follow the same rules.
members::ActionsOnglet TOngletPersonne::Actions() const
{
    return members::CalculeActionsOnglet({.Ajout = etat_.Ajout,
                                          .Suppression = etat_.Suppression,
                                          .Verrouille = etat_.Verrouille,
                                          .EnSaisie = saisie_,
                                          .Lignes = Lignes()});
}

void TOngletPersonne::Suit(const EtatPersonne& Etat)
{
    // Compared before etat_ is overwritten, since afterwards the two would be equal.
    const bool autre = Etat.Personne != etat_.Personne;
    etat_ = Etat;
    if (autre) {
        // Typing on the former person is dropped here without a question; the question belongs to
        // PeutFermer, to be asked before the person changes. When only the rights or the lock
        // change, the typing and the selection are kept.
        saisie_ = false;
        Recharge(0);
    }
    ActiveBoutons();
}

// Fills the grid and selects the row whose ID is Selection, or the first one if it is not found.
// With the IDs 4, 7 and 9, a Selection of 7 gives row 1 and a Selection of 0 gives row 0; an empty
// list gives -1, meaning no current row. The vector behind Cellules must already hold the new
// rows.
void TOngletPersonne::Remplit(QTableWidget& Grille, const std::vector<data::TID>& IDs, data::TID Selection,
                              const std::function<std::vector<QString>(std::size_t)>& Cellules)
{
    {
        // Changing the rows and the current cell would emit currentCellChanged and call Affiche in
        // the middle of the filling. The block ends before the single call to Affiche below.
        const QSignalBlocker bloque(Grille);
        Grille.setRowCount(static_cast<int>(IDs.size()));
        int choisie = IDs.empty() ? -1 : 0;
        for (std::size_t r = 0; r < IDs.size(); ++r) {
            Ligne(&Grille, static_cast<int>(r), Cellules(r));
            if (IDs[r] == Selection) {
                choisie = static_cast<int>(r);
            }
        }
        Grille.setCurrentCell(choisie, 0);
    }
    Affiche();
}

// Question 103 over the row being typed: Yes saves it (a refused save keeps the screen), No
// cancels it, Cancel keeps the screen; a forced close cancels.
bool TOngletPersonne::PeutFermer(bool Forcee)
{
    if (!saisie_) {
        return true;
    }
    if (Forcee) {
        AbandonneSaisie();
        return true;
    }
    return session::ConfirmeAbandonSaisie(
        Insertion() ? session::ControleurEcran::kEtatInsertion : session::ControleurEcran::kEtatEdition, true,
        [this] {
            // Valider returns nothing, so the typing flag is read after it: as long as it is set,
            // the tab does not agree to close.
            Valider();
            return !saisie_;
        },
        [this] { AbandonneSaisie(); });
}

// Tells the caller whether there was typing to cancel, which lets one button serve both for
// cancelling and for deleting. The flag is cleared before Affiche, which restores the fields from
// the rows in memory and updates the buttons.
bool TOngletPersonne::AbandonneSaisie()
{
    if (!saisie_) {
        return false;
    }
    saisie_ = false;
    Affiche();
    return true;
}

// Called from each ActiveBoutons, which runs far more often than the typing state changes;
// signale_ holds the last state reported, so Change runs on a transition only. It is updated
// before the call, so that a Change leading back here does not report the same transition twice.
void TOngletPersonne::SignaleSaisie()
{
    if (saisie_ != signale_) {
        signale_ = saisie_;
        if (Change) {
            Change();
        }
    }
}

TOngletActes::TOngletActes(members::TContexteMembres Contexte, const std::vector<std::string>& TypesActe,
                           QWidget* parent)
    : TOngletPersonne(parent), gere_(std::move(Contexte))
{
    setObjectName(QStringLiteral("TSActes"));
    auto* disposition = new QVBoxLayout(this);
    InfoParametrageActe =
        new QLabel(QStringLiteral("Le paramétrage de la liste des actes se fait dans le menu "
                                  "\"Administration/ Options de la base courante\""),
                   this);
    InfoParametrageActe->setObjectName(QStringLiteral("InfoParametrageActe"));
    InfoParametrageActe->setWordWrap(true);
    disposition->addWidget(InfoParametrageActe);
    SDBGrilleActes = Grille({QStringLiteral("Date"), QStringLiteral("Acte"), QStringLiteral("Lieu")}, this);
    SDBGrilleActes->setObjectName(QStringLiteral("SDBGrilleActes"));
    disposition->addWidget(SDBGrilleActes, 1);
    auto* f = new QFormLayout;
    TypeActe = new QComboBox(this);
    TypeActe->setObjectName(QStringLiteral("TypeActe"));
    // Filled before the signals are connected, so adding the kinds does not count as typing.
    for (const auto& type : TypesActe) {
        TypeActe->addItem(Q(type));
    }
    ActeLieu = new QLineEdit(this);
    ActeLieu->setObjectName(QStringLiteral("ActeLieu"));
    ActeDate = new QDateEdit(this);
    ActeDate->setObjectName(QStringLiteral("ActeDate"));
    ActeDate->setCalendarPopup(true);
    ActeDate->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    ActeMemo = new QPlainTextEdit(this);
    ActeMemo->setObjectName(QStringLiteral("ActeMemo"));
    ActeMemo->setMaximumHeight(70);
    f->addRow(QStringLiteral("Acte :"), TypeActe);
    f->addRow(QStringLiteral("Lieu :"), ActeLieu);
    f->addRow(QStringLiteral("Date :"), ActeDate);
    f->addRow(QStringLiteral("Memo :"), ActeMemo);
    disposition->addLayout(f);
    disposition->addLayout(Boutons(BNouveau, BValider, BAnnulerEffacer, this));
    // no kind of act configured: the hint instead of the list
    const bool types = !TypesActe.empty();
    InfoParametrageActe->setVisible(!types);
    SDBGrilleActes->setVisible(types);
    if (!types) {
        // Takes up, just under the hint, the space that the hidden grid no longer fills.
        disposition->insertStretch(1);
    }

    // Another row is shown in the fields unless something is being typed, which Affiche would
    // overwrite.
    connect(SDBGrilleActes, &QTableWidget::currentCellChanged, this, [this] {
        if (!saisie_) {
            Affiche();
        }
    });
    // The combo, date and memo signals are also emitted when the code sets a value, unlike
    // textEdited, which follows the user alone. Modifie therefore relies on affiche_ to tell the
    // two apart.
    connect(TypeActe, &QComboBox::currentIndexChanged, this, [this] { Modifie(); });
    connect(ActeLieu, &QLineEdit::textEdited, this, [this] { Modifie(); });
    connect(ActeDate, &QDateEdit::dateChanged, this, [this] { Modifie(); });
    connect(ActeMemo, &QPlainTextEdit::textChanged, this, [this] { Modifie(); });
    connect(BNouveau, &QPushButton::clicked, this, [this] { Nouveau(); });
    connect(BValider, &QPushButton::clicked, this, [this] { Valider(); });
    connect(BAnnulerEffacer, &QPushButton::clicked, this, [this] { AnnulerEffacer(); });
    ActiveBoutons();
}

// The rows are replaced before Remplit, because both the cells and Affiche read them from actes_.
// An act without a date gets an empty cell.
void TOngletActes::Recharge(data::TID Selection)
{
    actes_ = gere_.Actes(etat_.Personne);
    Remplit(*SDBGrilleActes, Ids(actes_), Selection, [this](std::size_t r) -> std::vector<QString> {
        const auto& a = actes_[r];
        return {a.Dateacte ? Q(foundation::FormatDateTime("dd/mm/yyyy", *a.Dateacte,
                                                          foundation::FrenchFormatSettings()))
                           : QString(),
                Q(a.TypeActe), Q(a.Lieu)};
    });
}

void TOngletActes::Affiche()
{
    const int r = SDBGrilleActes->currentRow();
    // A copy, so that typing does not alter the rows read. Without a current row it is an empty
    // act with ID 0, which the other methods take as no saved act.
    courant_ = r >= 0 && r < static_cast<int>(actes_.size()) ? actes_[static_cast<std::size_t>(r)]
                                                             : data::TSQLActe{};
    affiche_ = true;
    // An act whose kind is not in the list gives -1 here, and the combo then shows no choice.
    TypeActe->setCurrentIndex(TypeActe->findText(Q(courant_.TypeActe)));
    ActeLieu->setText(Q(courant_.Lieu));
    if (courant_.Dateacte) {
        ActeDate->setDate(VersQDate(*courant_.Dateacte));
    } else {
        // A QDateEdit has no empty state, so the present day is shown for an act without a date.
        ActeDate->setDate(QDate::currentDate());
    }
    ActeMemo->setPlainText(Q(courant_.Memo));
    affiche_ = false;
    ActiveBoutons();
}

// Turns the first change made by the user into typing. Changes made while the code fills the
// fields are ignored, and so are later ones, as the state is already set. It takes either the
// right to create an act, or a saved act on an unlocked screen.
void TOngletActes::Modifie()
{
    if (affiche_ || saisie_) {
        return;
    }
    if (Actions().Nouveau || (!etat_.Verrouille && courant_.ID != 0)) {
        saisie_ = true;
        ActiveBoutons();
    }
}

void TOngletActes::Nouveau()
{
    // A person still being added has no saved row yet to which an act could be attached.
    if (etat_.EnInsertion) {
        foundation::Interaction().ShowMessage("Valider votre ajout de personne avant de créer un acte");
        return;
    }
    // Leaves the current row, which may call Affiche through the grid's signal; the fields are
    // therefore filled after it. Emptying courant_ makes sure that saving does not post the ID of
    // the act shown before.
    SDBGrilleActes->setCurrentCell(-1, 0);
    courant_ = {};
    affiche_ = true;
    // Proposes the first kind of act, or nothing when the list is empty.
    TypeActe->setCurrentIndex(TypeActe->count() > 0 ? 0 : -1);
    ActeLieu->clear();
    ActeDate->setDate(QDate::currentDate());
    ActeMemo->clear();
    affiche_ = false;
    // Set directly and not through Modifie: a new act counts as typing before a field is touched,
    // so it can be saved or cancelled at once.
    saisie_ = true;
    ActiveBoutons();
    // Comes after ActiveBoutons has enabled the combo, since a disabled widget does not take the
    // focus.
    TypeActe->setFocus();
}

void TOngletActes::Valider()
{
    Action("TPersonneDetail.ActionValiderActesExecute", [this] {
        courant_.TypeActe = TypeActe->currentText().toStdString();
        courant_.Lieu = ActeLieu->text().toStdString();
        courant_.Dateacte = VersTDateTime(ActeDate->date());
        courant_.Memo = ActeMemo->toPlainText().toStdString();
        // The typing flag is cleared after Post, so an exception leaves the act in typing with its
        // fields as they are. The ID returned lets Recharge select the saved act, a new one
        // included.
        const data::TID id = gere_.Post(courant_, etat_.Personne);
        saisie_ = false;
        Recharge(id);
    });
}

// While typing, the button cancels and stops there; a second press is needed to delete.
void TOngletActes::AnnulerEffacer()
{
    if (AbandonneSaisie()) {
        return;
    }
    // Without a saved act there is nothing to delete, and the question is not asked.
    if (courant_.ID == 0 || !members::ConfirmeOkAnnuler("Confirmer la suppression ?")) {
        return;
    }
    Action("TPersonneDetail.ActionSupprimerActesExecute", [this] {
        gere_.Delete(courant_.ID);
        Recharge(0);
    });
}

// Called after each change of row, state or typing, and sets everything again from the current
// values, so the callers need not know what changed.
void TOngletActes::ActiveBoutons()
{
    SignaleSaisie();
    const auto a = Actions();
    // an act needs its kind: none to make without the base's list
    BNouveau->setEnabled(a.Nouveau && TypeActe->count() > 0);
    BValider->setEnabled(a.Valider);
    BAnnulerEffacer->setText(a.Valider ? QStringLiteral("Annuler") : QStringLiteral("Effacer"));
    BAnnulerEffacer->setEnabled(a.Valider || a.Effacer);
    // While an act can be saved, the grid is disabled, so the selection cannot move away from the
    // one being typed.
    SDBGrilleActes->setEnabled(!a.Valider);
    const bool editable = !etat_.Verrouille && etat_.Personne > 0;
    // The explicit list type gives the four different widget classes a common pointer type. The
    // fields open for a saved act or for one being typed, and stay closed when no act is shown.
    for (QWidget* w : std::initializer_list<QWidget*>{TypeActe, ActeLieu, ActeDate, ActeMemo}) {
        w->setEnabled(editable && (saisie_ || courant_.ID != 0));
    }
}

TOngletLiens::TOngletLiens(members::TGereLiens Liens, data::TSQLRest& Rest, QWidget* parent)
    : TOngletPersonne(parent), gere_(std::move(Liens)), rest_(Rest)
{
    setObjectName(QStringLiteral("TSLiens"));
    auto* disposition = new QVBoxLayout(this);
    SDBGrilleLiens =
        Grille({QStringLiteral("Lien"), QStringLiteral("Personne"), QStringLiteral("Valide")}, this);
    SDBGrilleLiens->setObjectName(QStringLiteral("SDBGrilleLiens"));
    disposition->addWidget(SDBGrilleLiens, 1);
    auto* f = new QFormLayout;
    MemoLien = new QPlainTextEdit(this);
    MemoLien->setObjectName(QStringLiteral("MemoLien"));
    MemoLien->setMaximumHeight(70);
    DBCheckBox1 = new QCheckBox(QStringLiteral("Valide ?"), this);
    DBCheckBox1->setObjectName(QStringLiteral("DBCheckBox1"));
    f->addRow(QStringLiteral("Information :"), MemoLien);
    f->addRow(DBCheckBox1);
    disposition->addLayout(f);
    disposition->addLayout(Boutons(BNouveau, BValider, BAnnulerSupprimer, this));

    connect(SDBGrilleLiens, &QTableWidget::currentCellChanged, this, [this] {
        if (!saisie_) {
            Affiche();
        }
    });
    // Opens the other person of the link, if the screen has set a handler. The index is checked
    // because the row comes from the grid and not from liens_.
    connect(SDBGrilleLiens, &QTableWidget::cellDoubleClicked, this, [this](int r) {
        if (VoirPersonne && r >= 0 && r < static_cast<int>(liens_.size())) {
            VoirPersonne(liens_[static_cast<std::size_t>(r)].PersonneDestinataire.value);
        }
    });
    // Typing here is the edit of an existing link, hence the need for a current row: a new link is
    // made in its own dialog. As with the acts, affiche_ keeps the filling of the fields from
    // counting as typing.
    const auto modifie = [this] {
        if (!affiche_ && !saisie_ && !etat_.Verrouille && SDBGrilleLiens->currentRow() >= 0) {
            saisie_ = true;
            ActiveBoutons();
        }
    };
    connect(MemoLien, &QPlainTextEdit::textChanged, this, modifie);
    connect(DBCheckBox1, &QCheckBox::toggled, this, modifie);
    connect(BNouveau, &QPushButton::clicked, this, [this] { Nouveau(); });
    connect(BValider, &QPushButton::clicked, this, [this] { Valider(); });
    connect(BAnnulerSupprimer, &QPushButton::clicked, this, [this] { AnnulerSupprimer(); });
    ActiveBoutons();
}

// The name of the linked person is read from the base for each row, so a list of 20 links makes 20
// reads; a person who cannot be found leaves the cell empty.
void TOngletLiens::Recharge(data::TID Selection)
{
    liens_ = gere_.Liens(etat_.Personne);
    Remplit(*SDBGrilleLiens, Ids(liens_), Selection, [this](std::size_t r) -> std::vector<QString> {
        const auto& l = liens_[r];
        return {Q(l.Lien), Q(Description(rest_, l.PersonneDestinataire.value)),
                l.Valide ? QStringLiteral("Oui") : QStringLiteral("Non")};
    });
}

// Without a current row the memo is emptied and the box unchecked. No copy of the link is kept:
// Valider takes it again from liens_ by its row.
void TOngletLiens::Affiche()
{
    const int r = SDBGrilleLiens->currentRow();
    const bool ligne = r >= 0 && r < static_cast<int>(liens_.size());
    affiche_ = true;
    MemoLien->setPlainText(ligne ? Q(liens_[static_cast<std::size_t>(r)].Memo) : QString());
    DBCheckBox1->setChecked(ligne && liens_[static_cast<std::size_t>(r)].Valide);
    affiche_ = false;
    ActiveBoutons();
}

void TOngletLiens::Nouveau()
{
    if (etat_.EnInsertion) {
        foundation::Interaction().ShowMessage("Valider votre ajout de personne avant de créer des liens");
        return;
    }
    // The dialog is built inside the handler too, because its constructor already reads persons.
    // It writes the link itself when accepted, so the list has only to be read again, with the
    // first row selected since no ID is known here.
    Action("TPersonneDetail.ActionNouveauLienExecute", [this] {
        TDialogueCreationLien dialogue(gere_, rest_, etat_.Personne, this);
        const bool ok = AfficheDialogue ? AfficheDialogue(dialogue) : dialogue.exec() == QDialog::Accepted;
        if (ok) {
            Recharge(0);
        }
    });
}

void TOngletLiens::Valider()
{
    const int r = SDBGrilleLiens->currentRow();
    if (r < 0 || r >= static_cast<int>(liens_.size())) {
        return;
    }
    Action("TPersonneDetail.ActionValiderLienExecute", [this, r] {
        // Works on a copy that keeps the other columns of the link; liens_ changes when the list
        // is read again.
        auto lien = liens_[static_cast<std::size_t>(r)];
        lien.Memo = MemoLien->toPlainText().toStdString();
        lien.Valide = DBCheckBox1->isChecked();
        saisie_ = false;
        gere_.Post(lien);
        Recharge(lien.ID);
    });
}

void TOngletLiens::AnnulerSupprimer()
{
    if (AbandonneSaisie()) {
        return;
    }
    // The row is read after the cancel case and checked against the vector, as an empty list gives
    // -1.
    const int r = SDBGrilleLiens->currentRow();
    if (r < 0 || r >= static_cast<int>(liens_.size())) {
        return;
    }
    Action("TPersonneDetail.ActionSupprimerLienExecute", [this, r] {
        gere_.Delete(liens_[static_cast<std::size_t>(r)].ID);
        Recharge(0);
    });
}

// The memo and the box need a current row, as there is no new link to type in them. While a link
// can be saved, the grid is disabled and the last button cancels instead of deleting.
void TOngletLiens::ActiveBoutons()
{
    SignaleSaisie();
    const auto a = Actions();
    BNouveau->setEnabled(a.Nouveau);
    BValider->setEnabled(a.Valider);
    BAnnulerSupprimer->setText(a.Valider ? QStringLiteral("Annuler") : QStringLiteral("Supprimer"));
    BAnnulerSupprimer->setEnabled(a.Valider || a.Effacer);
    SDBGrilleLiens->setEnabled(!a.Valider);
    const bool editable = !etat_.Verrouille && SDBGrilleLiens->currentRow() >= 0;
    MemoLien->setEnabled(editable);
    DBCheckBox1->setEnabled(editable);
}

// Liens is kept by reference and used again for the information text and in accept, so it must
// outlive the dialog; Rest serves during construction, for the name in the label.
TDialogueCreationLien::TDialogueCreationLien(members::TGereLiens& Liens, data::TSQLRest& Rest,
                                             data::TID PersonneA, QWidget* parent)
    : QDialog(parent), liens_(Liens), personneA_(PersonneA)
{
    setWindowTitle(QStringLiteral("Création d'un lien"));
    auto* disposition = new QVBoxLayout(this);
    MsgPersonneA = new QLabel(QStringLiteral("Choisissez la personne à mettre en lien avec \n") +
                                  Q(Description(Rest, PersonneA)),
                              this);
    MsgPersonneA->setObjectName(QStringLiteral("MsgPersonneA"));
    disposition->addWidget(MsgPersonneA);
    auto* f = new QFormLayout;
    GetPersonne = new QComboBox(this);
    GetPersonne->setObjectName(QStringLiteral("GetPersonne"));
    // An empty first entry with the value 0 keeps the first person from being chosen by default;
    // MetAJourInformation and accept both read 0 as no choice.
    GetPersonne->addItem(QString(), QVariant::fromValue<qlonglong>(0));
    for (const auto& p : Liens.Personnes(PersonneA)) {
        GetPersonne->addItem(Q(members::TGereLiens::DescriptionPersonne(p)),
                             QVariant::fromValue<qlonglong>(p.ID));
    }
    f->addRow(QStringLiteral("Personne :"), GetPersonne);
    TypeDeLien = new QComboBox(this);
    TypeDeLien->setObjectName(QStringLiteral("TypeDeLien"));
    for (const auto& type : Liens.Description().Types()) {
        TypeDeLien->addItem(Q(type.Titre), type.Code);
    }
    f->addRow(QStringLiteral("Définition du lien :"), TypeDeLien);
    Commentaire = new QLineEdit(this);
    Commentaire->setObjectName(QStringLiteral("Commentaire"));
    f->addRow(QStringLiteral("Commentaire : "), Commentaire);
    disposition->addLayout(f);
    MsgInformation = new QLabel(this);
    MsgInformation->setObjectName(QStringLiteral("MsgInformation"));
    MsgInformation->setWordWrap(true);
    disposition->addWidget(MsgInformation);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    OKBtn = new QPushButton(QStringLiteral("Valider"), this);
    CancelBtn = new QPushButton(QStringLiteral("Annuler"), this);
    boutons->addWidget(OKBtn);
    boutons->addWidget(CancelBtn);
    disposition->addLayout(boutons);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(GetPersonne, &QComboBox::currentIndexChanged, this, [this] { MetAJourInformation(); });
    connect(TypeDeLien, &QComboBox::currentIndexChanged, this, [this] { MetAJourInformation(); });
    // The signals were connected after the combos were filled, so this call sets the first message
    // and the first state of the OK button.
    MetAJourInformation();
}

// Runs at each change of person or kind of link. The button is disabled first, so the early
// returns leave it off; after them, TexteInformation gives the message and, through valide,
// decides whether OK is enabled.
void TDialogueCreationLien::MetAJourInformation()
{
    OKBtn->setEnabled(false);
    const data::TID b = GetPersonne->currentData().toLongLong();
    if (b <= 0) {
        MsgInformation->setText(QStringLiteral("Choissez la personne à mettre en lien"));
        return;
    }
    // The combo selects its first entry by itself when filled, so this case arises when there is
    // no kind of link to offer.
    if (TypeDeLien->currentIndex() < 0) {
        MsgInformation->setText(QStringLiteral("Choissez le le type de lien entre les deux personnes"));
        return;
    }
    bool valide = false;
    const std::string texte =
        liens_.TexteInformation(personneA_, b, TypeDeLien->currentData().toInt(), valide);
    MsgInformation->setText(Q(texte));
    OKBtn->setEnabled(valide);
}

void TDialogueCreationLien::accept()
{
    const data::TID b = GetPersonne->currentData().toLongLong();
    // Checked again because accept can be called without going through the OK button; the dialog
    // then stays open.
    if (b <= 0 || TypeDeLien->currentIndex() < 0) {
        return;
    }
    // The pair is written before the dialog closes, so an accepted dialog means that the links
    // exist. An exception here skips the closing.
    liens_.CreePaire(personneA_, b, -1, TypeDeLien->currentData().toInt(), Commentaire->text().toStdString());
    QDialog::accept();
}

} // namespace ardela::ui
