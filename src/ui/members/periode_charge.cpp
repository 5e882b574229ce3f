/*
 * Edits one session (title, start, end, memo) in a modal dialog and hands back a copy.
 * EditePeriodeGroupe fills the widgets from the given values, runs the check by hand, then waits
 * for the answer and reads the widgets again. Between the two, each change of a date or an hour
 * rebuilds both moments and judges them together, which sets the label, the red message and
 * whether "VALIDER" can be pressed. A moment is split over two widgets, a date and a typed hour,
 * and PutDate and GetDate convert in the two directions.
 */
#include "ui/members/periode_charge.h"

#include "members/groupes/periode_groupe.h"
#include "ui/foundation/qt_dates.h"

#include <QDate>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace ardela::ui {

TPeriodeCharge::TPeriodeCharge(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PeriodeCharge"));
    setWindowTitle(QStringLiteral("Définition d'une période"));
    setWindowFlags(Qt::Tool);
    auto* disposition = new QVBoxLayout(this);
    auto* pages = new QTabWidget(this);
    auto* informations = new QWidget(pages);
    auto* formulaire = new QVBoxLayout(informations);
    auto* ligneTitre = new QHBoxLayout;
    ligneTitre->addWidget(new QLabel(QStringLiteral("Titre :"), informations));
    Titre = new QLineEdit(informations);
    Titre->setObjectName(QStringLiteral("Titre"));
    Titre->setMaxLength(100);
    ligneTitre->addWidget(Titre, 1);
    formulaire->addLayout(ligneTitre);
    auto* horaires = new QGroupBox(QStringLiteral("Horaires :"), informations);
    auto* grille = new QHBoxLayout(horaires);
    const auto date = [&](const char* nom) {
        auto* d = new QDateEdit(horaires);
        d->setObjectName(QString::fromUtf8(nom));
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        d->setCalendarPopup(true);
        return d;
    };
    const auto heure = [&](const char* nom) {
        auto* h = new QLineEdit(horaires);
        h->setObjectName(QString::fromUtf8(nom));
        // The mask requires the first digit and leaves the other three optional; it checks digits,
        // not ranges, so 99:99 can be typed and has to be refused when the hour is read.
        h->setInputMask(QStringLiteral("90:00;_"));
        h->setMaximumWidth(60);
        return h;
    };
    Date1 = date("Date1");
    Heure1 = heure("Heure1");
    Date2 = date("Date2");
    Heure2 = heure("Heure2");
    grille->addWidget(new QLabel(QStringLiteral("Du "), horaires));
    grille->addWidget(Date1);
    grille->addWidget(new QLabel(QStringLiteral("à"), horaires));
    grille->addWidget(Heure1);
    grille->addWidget(new QLabel(QStringLiteral("au"), horaires));
    grille->addWidget(Date2);
    grille->addWidget(new QLabel(QStringLiteral("à"), horaires));
    grille->addWidget(Heure2);
    formulaire->addWidget(horaires);
    Label3 = new QLabel(informations);
    Label3->setObjectName(QStringLiteral("Label3"));
    formulaire->addWidget(Label3);
    formulaire->addStretch(1);
    pages->addTab(informations, QStringLiteral("Informations"));
    auto* pageMemo = new QWidget(pages);
    auto* memo = new QVBoxLayout(pageMemo);
    Memo1 = new QPlainTextEdit(pageMemo);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    memo->addWidget(Memo1);
    pages->addTab(pageMemo, QStringLiteral("Memo"));
    disposition->addWidget(pages, 1);

    auto* bas = new QHBoxLayout;
    LMessage = new QLabel(this);
    LMessage->setObjectName(QStringLiteral("LMessage"));
    LMessage->setStyleSheet(QStringLiteral("color: red"));
    bas->addWidget(LMessage, 1);
    BtValider = new QPushButton(QStringLiteral("VALIDER"), this);
    BtValider->setObjectName(QStringLiteral("BtValider"));
    BtValider->setDefault(true);
    BtAnnuler = new QPushButton(QStringLiteral("ANNULER"), this);
    BtAnnuler->setObjectName(QStringLiteral("BtAnnuler"));
    bas->addWidget(BtValider);
    bas->addWidget(BtAnnuler);
    disposition->addLayout(bas);
    connect(BtValider, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtAnnuler, &QPushButton::clicked, this, &QDialog::reject);
    // Connected last, when the widgets that Heure1Change reads and writes all exist; a signal
    // during construction would reach null pointers.
    for (auto* d : {Date1, Date2}) {
        connect(d, &QDateEdit::dateChanged, this, &TPeriodeCharge::Heure1Change);
    }
    for (auto* h : {Heure1, Heure2}) {
        connect(h, &QLineEdit::textChanged, this, &TPeriodeCharge::Heure1Change);
    }
    resize(520, 260);
}

// A value of zero or less stands for no date and shows today at 00:00, so a session with neither
// end set opens with two equal moments. The hour field has room for hours and minutes only, so
// seconds do not survive the trip through the dialog.
void TPeriodeCharge::PutDate(QDateEdit& Dat, QLineEdit& Her, foundation::TDateTime VDate)
{
    if (VDate.Value() <= 0) {
        Dat.setDate(QDate::currentDate());
        Her.setText(QStringLiteral("00:00"));
        return;
    }
    Dat.setDate(VersQDate(VDate));
    Her.setText(QString::fromStdString(members::EcritHeure(VDate)));
}

std::optional<foundation::TDateTime> TPeriodeCharge::GetDate(const QDateEdit& Dat, const QLineEdit& Her) const
{
    // displayText keeps the mask's blanks where text() would drop them: after typing only 9,
    // LitHeure receives "9_:__" and not "9:", so an unfinished hour can be told from a finished
    // one.
    const auto heure = members::LitHeure(Her.displayText().toStdString());
    if (!heure || !Dat.date().isValid()) {
        return std::nullopt;
    }
    // The hour counts as a fraction of a day added to the whole day: 18:00 adds 0.75, so day 45000
    // becomes 45000.75.
    return VersTDateTime(Dat.date()) + heure->Value();
}

// Both moments are read on each call, whichever field changed, because the verdict is about the
// pair: correcting the end can make valid a start that was not touched. An unreadable moment is
// passed on as none, and the check decides what to say of it.
void TPeriodeCharge::Heure1Change()
{
    const auto controle = members::ControleDatesPeriode(GetDate(*Date1, *Heure1), GetDate(*Date2, *Heure2));
    Label3->setText(QString::fromStdString(controle.Libelle));
    LMessage->setText(QString::fromStdString(controle.Message));
    BtValider->setEnabled(controle.Valide);
}

std::optional<members::TPeriodeSaisie> EditePeriodeGroupe(const members::TPeriodeSaisie& Initial,
                                                          QWidget* parent)
{
    TPeriodeCharge dialogue(parent);
    dialogue.Titre->setText(QString::fromStdString(Initial.Titre));
    dialogue.PutDate(*dialogue.Date1, *dialogue.Heure1, Initial.Debut);
    dialogue.PutDate(*dialogue.Date2, *dialogue.Heure2, Initial.Fin);
    dialogue.Memo1->setPlainText(QString::fromStdString(Initial.Memo));
    // The setters signal only real changes, and those signals judged a half-filled pair; this call
    // gives the verdict on the final values before the dialog appears.
    dialogue.Heure1Change();
    if (dialogue.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    // The dates begin as the initial ones and are replaced only by moments that can be read, so
    // neither is ever left unset by a failed reading.
    members::TPeriodeSaisie saisie{.Titre = dialogue.Titre->text().toStdString(),
                                   .Memo = dialogue.Memo1->toPlainText().toStdString(),
                                   .Debut = Initial.Debut,
                                   .Fin = Initial.Fin};
    if (const auto debut = dialogue.GetDate(*dialogue.Date1, *dialogue.Heure1)) {
        saisie.Debut = *debut;
    }
    if (const auto fin = dialogue.GetDate(*dialogue.Date2, *dialogue.Heure2)) {
        saisie.Fin = *fin;
    }
    return saisie;
}

} // namespace ardela::ui
