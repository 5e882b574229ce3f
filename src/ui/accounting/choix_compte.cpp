/*
 * Offers the accounts of a dataset in a drop-down and returns the number of the one confirmed.
 * Execute drives it all: it refuses an empty dataset, has Remplit build the items, runs the dialog
 * and reads the choice from the item's data, without going back to the dataset.
 */
#include "ui/accounting/choix_compte.h"

#include "foundation/core/scope_guard.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ardela::ui {

TChoixCompte::TChoixCompte(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Choix"));
    auto* disposition = new QVBoxLayout(this);
    Label1 = new QLabel(this);
    Label1->setWordWrap(true);
    disposition->addWidget(Label1);
    ListeComptes = new QComboBox(this);
    disposition->addWidget(ListeComptes);
    auto* bas = new QHBoxLayout;
    bas->addStretch(1);
    Ok = new QPushButton(QStringLiteral("Ok"), this);
    Ok->setDefault(true);
    bas->addWidget(Ok);
    disposition->addLayout(bas);
    connect(Ok, &QPushButton::clicked, this, &QDialog::accept);
}

void TChoixCompte::Remplit(data::TQDCustomDataSet& DataSet)
{
    ListeComptes->clear();
    // Read before the loop moves the cursor, since it decides the preselection below.
    const std::string courant = DataSet.FieldValue("numero").ToTextOr("");
    const auto marque = DataSet.GetBookmark();
    const foundation::ScopeGuard retour([&] { DataSet.GotoBookmark(marque); });
    for (DataSet.First(); !DataSet.Eof(); DataSet.Next()) {
        const std::string numero = DataSet.FieldValue("numero").ToTextOr("");
        ListeComptes->addItem(
            QString::fromStdString(numero + ":" + DataSet.FieldValue("intitule").ToTextOr("")),
            QString::fromStdString(numero));
    }
    // findData gives -1 when no item carries that number; max turns this into the first item. With
    // duplicate numbers the first one is selected.
    ListeComptes->setCurrentIndex(std::max(0, ListeComptes->findData(QString::fromStdString(courant))));
}

std::string TChoixCompte::CompteChoisi() const
{
    // Taken from the item's data, as the visible text also holds the title ("401:Fournisseurs").
    return ListeComptes->currentData().toString().toStdString();
}

bool TChoixCompte::Execute(data::TQDCustomDataSet& DataSet, const std::string& Texte, std::string& Compte)
{
    if (DataSet.IsEmpty()) {
        return false;
    }
    TChoixCompte dialogue;
    dialogue.Label1->setText(QString::fromStdString(Texte));
    dialogue.Remplit(DataSet);
    if (dialogue.exec() != QDialog::Accepted) {
        return false;
    }
    Compte = dialogue.CompteChoisi();
    return true;
}

} // namespace ardela::ui
