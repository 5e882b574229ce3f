#include "ui/accounting/combo_compte.h"

#include <QSignalBlocker>

namespace ardela::ui {

using foundation::Value;

TComboCompte::TComboCompte(data::TQDCustomDataSet& Entrees, std::string Champ, data::TQDCustomDataSet& Liste,
                           std::string ChampListe, std::string ChampIntitule, QWidget* parent)
    : QComboBox(parent), entrees_(Entrees), champ_(std::move(Champ)), liste_(Liste),
      champListe_(std::move(ChampListe)), champIntitule_(std::move(ChampIntitule))
{
    connect(this, &QComboBox::activated, this, &TComboCompte::Choisi);
    Redessine();
}

void TComboCompte::AfficheColonne(int colonne)
{
    colonne_ = colonne;
    Redessine();
}

void TComboCompte::Redessine()
{
    const QSignalBlocker bloque(this);
    clear();
    const int cle = liste_.FindField(champListe_);
    const int intitule = liste_.FindField(champIntitule_);
    if (cle < 0) {
        return;
    }
    const std::string valeur = entrees_.IsEmpty() ? std::string() : entrees_.FieldValue(champ_).ToTextOr("");
    for (int r = 0; r < liste_.RecordCount(); ++r) {
        const QString numero = QString::fromStdString(liste_.CellAt(r, cle).ToTextOr(""));
        const QString libelle =
            intitule >= 0 ? QString::fromStdString(liste_.CellAt(r, intitule).ToTextOr("")) : QString();
        addItem(colonne_ == 1 ? libelle + " - " + numero : numero + " - " + libelle, numero);
    }
    setCurrentIndex(findData(QString::fromStdString(valeur)));
}

void TComboCompte::Choisi(int index)
{
    if (index < 0 || entrees_.IsEmpty()) {
        return;
    }
    if (entrees_.State() == data::TDataSetState::dsBrowse) {
        entrees_.Edit();
    }
    entrees_.SetFieldValue(champ_, Value(itemData(index).toString().toStdString()));
}

} // namespace ardela::ui
