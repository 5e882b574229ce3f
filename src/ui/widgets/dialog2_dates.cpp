/*
 * Asks for two dates in one small dialog and hands them back as TDateTime values. The constructor
 * turns the starting values into QDate and puts each in its own date field; the two getters read
 * the fields and turn them back. Both directions count whole days from kOrigine, so a time of day
 * given at the start does not come back.
 */
#include "ui/widgets/dialog2_dates.h"

#include <QDate>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace ardela::ui {

namespace {

// Day 0 of TDateTime.
const QDate kOrigine(1899, 12, 30);

// DateOf drops the time of day before the cast, so only a whole number of days is added: day 2
// gives 1 January 1900.
QDate VersQDate(foundation::TDateTime date)
{
    return kOrigine.addDays(static_cast<qint64>(foundation::DateOf(date).Value()));
}

// The inverse of VersQDate: 1 January 1900 lies 2 days after kOrigine and gives 2.0, which is
// midnight.
foundation::TDateTime VersTDateTime(const QDate& date)
{
    return foundation::TDateTime(static_cast<double>(kOrigine.daysTo(date)));
}

QDateEdit* EditDate(foundation::TDateTime date, QWidget* parent)
{
    auto* edit = new QDateEdit(parent);
    edit->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    edit->setCalendarPopup(true);
    // Set before the date, so a starting value earlier than day 0 is raised to day 0 and the
    // getters return no negative value.
    edit->setMinimumDate(kOrigine);
    edit->setDate(VersQDate(date));
    return edit;
}

} // namespace

TDialog2Dates::TDialog2Dates(const QString& Caption1, const QString& Caption2, foundation::TDateTime Date1,
                             foundation::TDateTime Date2, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("Dialog2Dates"));
    Label1 = new QLabel(Caption1, this);
    JvDateEdit1 = EditDate(Date1, this);
    Label2 = new QLabel(Caption2, this);
    JvDateEdit2 = EditDate(Date2, this);
    auto* bevel = new QFrame(this);
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Annuler"), this);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto* grille = new QGridLayout(this);
    grille->addWidget(Label1, 0, 0);
    grille->addWidget(JvDateEdit1, 0, 1);
    grille->addWidget(Label2, 1, 0);
    grille->addWidget(JvDateEdit2, 1, 1);
    grille->addWidget(bevel, 2, 0, 1, 2);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    boutons->addWidget(OKBtn);
    boutons->addWidget(CancelBtn);
    grille->addLayout(boutons, 3, 0, 1, 2);
}

foundation::TDateTime TDialog2Dates::Date1() const
{
    return VersTDateTime(JvDateEdit1->date());
}

foundation::TDateTime TDialog2Dates::Date2() const
{
    return VersTDateTime(JvDateEdit2->date());
}

} // namespace ardela::ui
