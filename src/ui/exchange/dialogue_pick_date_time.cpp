/*
 * Lets the user choose a moment in a modal dialog. The caller's TDateTime is split into date and
 * time fields for the Qt picker and rebuilt from them on the way back, so GetDateTime, the
 * one-call entry, hands back what the picker holds.
 */
#include "ui/exchange/dialogue_pick_date_time.h"

#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QVBoxLayout>

namespace ardela::ui {

namespace {

QDateTime VersQt(foundation::TDateTime value)
{
    const auto d = foundation::DecodeDate(value);
    const auto t = foundation::DecodeTime(value);
    return {QDate(d.Year, d.Month, d.Day), QTime(t.Hour, t.Minute, t.Second)};
}

foundation::TDateTime DepuisQt(const QDateTime& value)
{
    const QDate d = value.date();
    const QTime t = value.time();
    return foundation::EncodeDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), 0);
}

} // namespace

TDialoguePickDateTime::TDialoguePickDateTime(QWidget* AOwner) : QDialog(AOwner)
{
    setObjectName(QStringLiteral("DialoguePickDateTime"));
    auto* disposition = new QVBoxLayout(this);
    Picker = new QDateTimeEdit(this);
    Picker->setObjectName(QStringLiteral("Picker"));
    Picker->setDisplayFormat(QStringLiteral("yyyy MMMM dd  HH:mm"));
    Picker->setCalendarPopup(false);
    // what the server cannot do any more is not offered
    Picker->setMinimumDateTime(QDateTime::currentDateTime());
    disposition->addWidget(Picker);
    auto* boutons = new QDialogButtonBox(this);
    boutons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    boutons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
    connect(boutons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(boutons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    disposition->addWidget(boutons);
}

void TDialoguePickDateTime::SetDateTime(foundation::TDateTime value)
{
    // QDateTimeEdit raises a value below its minimum to that minimum, so a past moment shows as
    // the time at which the dialog was built.
    Picker->setDateTime(VersQt(value));
}

foundation::TDateTime TDialoguePickDateTime::DateTime() const
{
    return DepuisQt(Picker->dateTime());
}

bool TDialoguePickDateTime::GetDateTime(QWidget* AOwner, foundation::TDateTime& DateTime)
{
    TDialoguePickDateTime dialogue(AOwner);
    dialogue.SetDateTime(DateTime);
    const bool ok = dialogue.exec() == QDialog::Accepted;
    // After a cancel the caller's variable may thus have moved up to the minimum, so the result
    // has to be tested before the value is used.
    DateTime = dialogue.DateTime();
    return ok;
}

} // namespace ardela::ui
