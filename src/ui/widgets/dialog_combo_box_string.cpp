/*
 * Lets the user pick one string from a list in a modal dialog. Input builds the dialog, fills the
 * list, runs it and, on OK, asks ItemChoisi for the answer. The text field is free to hold
 * anything, so ItemChoisi checks it against the items before returning it.
 */
#include "ui/widgets/dialog_combo_box_string.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ardela::ui {

TDialogComboBoxString::TDialogComboBoxString(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DialogComboBoxString"));
    setWindowTitle(QStringLiteral("Dialogue"));
    lbl1 = new QLabel(this);
    cbb1 = new QComboBox(this);
    cbb1->setEditable(true);
    // Typing chooses among the items, it never adds one.
    cbb1->setInsertPolicy(QComboBox::NoInsert);
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Annuler"), this);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto* disposition = new QVBoxLayout(this);
    disposition->addWidget(lbl1);
    disposition->addWidget(cbb1);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    boutons->addWidget(OKBtn);
    boutons->addWidget(CancelBtn);
    disposition->addLayout(boutons);
}

// Looks up the visible text rather than the current index, since typing can leave the two apart.
// The match is whole and case-sensitive: with an item "Rouge", the text "rouge" gives -1 and so an
// empty string.
QString TDialogComboBoxString::ItemChoisi() const
{
    const int index = cbb1->findText(cbb1->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    return index >= 0 ? cbb1->itemText(index) : QString();
}

QString TDialogComboBoxString::Input(const QString& Caption, const QString& Libelle,
                                     const QStringList& ListeValeur)
{
    TDialogComboBoxString dialogue;
    dialogue.setWindowTitle(Caption);
    dialogue.lbl1->setText(Libelle);
    dialogue.cbb1->addItems(ListeValeur);
    // With an empty list there is nothing to select, and ItemChoisi later finds no match.
    if (!ListeValeur.isEmpty()) {
        dialogue.cbb1->setCurrentIndex(0);
    }
    return dialogue.exec() == QDialog::Accepted ? dialogue.ItemChoisi() : QString();
}

} // namespace ardela::ui
