/*
 * Keeps three states in step: the box's own enabled flag, the tick of the optional caption check
 * box, and the state last given to the children. Children are enabled only when both the box and
 * its tick allow it. The check box is itself a child, so code that disables the children enables
 * it again afterwards.
 */
#include "ui/widgets/vortan_group_box.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QResizeEvent>

#include <algorithm>

namespace ardela::ui {

TVortanGroupBox::TVortanGroupBox(QWidget* AOwner) : QGroupBox(AOwner), FAllEnabled(Enabled()) {}

bool TVortanGroupBox::Enabled() const
{
    return !testAttribute(Qt::WA_ForceDisabled);
}

void TVortanGroupBox::EnableChildren(bool Value)
{
    // Comparing with the last state given, not with each child, leaves alone a child that was
    // changed on its own since.
    if (Value == FAllEnabled) {
        return;
    }
    FAllEnabled = Value;
    for (auto* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        child->setEnabled(Value);
    }
}

void TVortanGroupBox::SetEnabled(bool Value)
{
    EnableChildren(Value && (FCheckBox == nullptr || FCheckBox->isChecked()));
    setEnabled(Value);
    if (FCheckBox != nullptr) {
        // Undoes what EnableChildren did to the check box: on an enabled but unticked box it must
        // stay clickable.
        FCheckBox->setEnabled(Value);
    }
}

bool TVortanGroupBox::Checked() const
{
    return FCheckBox != nullptr ? FCheckBox->isChecked() : Enabled();
}

void TVortanGroupBox::SetChecked(bool Value)
{
    if (FCheckBox == nullptr) {
        return;
    }
    EnableChildren(Value && Enabled());
    FCheckBox->setEnabled(true);
    // Only a click of the user raises `clicked`: ticking here leaves the click handler out.
    FCheckBox->setChecked(Value);
    if (FClickOnCheck) {
        DoClickCheckBox();
    }
}

void TVortanGroupBox::CheckBoxClick()
{
    SetChecked(FCheckBox->isChecked());
    // With FClickOnCheck set, SetChecked has already called the handler, so a click calls it once
    // either way.
    if (!FClickOnCheck) {
        DoClickCheckBox();
    }
}

void TVortanGroupBox::DoClickCheckBox()
{
    if (FClickCheckBox) {
        FClickCheckBox(*this);
    }
}

QString TVortanGroupBox::Caption() const
{
    return FCheckBox != nullptr ? FCheckBox->text() : title();
}

void TVortanGroupBox::SetCaption(const QString& Value)
{
    if (FCheckBox == nullptr) {
        setTitle(Value);
        return;
    }
    FCheckBox->setText(Value);
    PlaceCheckBox();
}

void TVortanGroupBox::SetCheckBoxVisible(bool Value)
{
    if (Value == FCheckBoxVisible) {
        return;
    }
    FCheckBoxVisible = Value;
    if (Value) {
        // Read before the box is enabled below: the old enabled state becomes the tick.
        const bool etaitActif = Enabled();
        FCheckBox = new QCheckBox(title(), this);
        FCheckBox->setObjectName(QStringLiteral("CheckBox"));
        setTitle({});
        FCheckBox->setChecked(etaitActif);
        setEnabled(true);
        EnableChildren(FCheckBox->isChecked());
        connect(FCheckBox, &QCheckBox::clicked, this, &TVortanGroupBox::CheckBoxClick);
        PlaceCheckBox();
        FCheckBox->show();
        return;
    }
    setTitle(FCheckBox->text());
    // The way back: the tick becomes the box's enabled state before the check box is deleted.
    setEnabled(FCheckBox->isChecked());
    delete FCheckBox;
    FCheckBox = nullptr;
    setContentsMargins(0, 0, 0, 0);
}

void TVortanGroupBox::PlaceCheckBox()
{
    if (FCheckBox == nullptr) {
        return;
    }
    FCheckBox->setFont(font());
    const QFontMetrics metrics(font());
    const int hauteurTexte = metrics.boundingRect(QStringLiteral("0")).height();
    const int hauteur = hauteurTexte + 2;
    // Leaves 20 pixels beside the text for the indicator and 8 at each side of the box: 200 wide
    // allows at most 184.
    const int largeur = std::min(metrics.horizontalAdvance(FCheckBox->text()) + 20, width() - 16);
    FCheckBox->setGeometry(8, (hauteurTexte - hauteur) / 2 + 1, largeur, hauteur);
    // The children's layout starts below the check box.
    setContentsMargins(0, hauteur, 0, 0);
}

void TVortanGroupBox::resizeEvent(QResizeEvent* event)
{
    QGroupBox::resizeEvent(event);
    PlaceCheckBox();
}

} // namespace ardela::ui
