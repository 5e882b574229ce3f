/*
 * Fills a combo box from the rows of one dataset and ties its selection to a field of another.
 * Redessine rebuilds the items and ends in Selectionne, which picks the item matching the current
 * field value; Choisi and the Delete key go the other way and write into the entry dataset,
 * putting it into edit state first when it is browsing. Notifications from the entry dataset only
 * move the selection, so changed list rows show up after the next Redessine.
 */
#include "ui/accounting/combo_compte.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QSignalBlocker>

#include <algorithm>

namespace ardela::ui {

using foundation::Value;

namespace {

// The account number sits in Qt::UserRole, where addItem puts its user data, so the row in the
// list takes the next role.
constexpr int kRoleLigne = Qt::UserRole + 1;

} // namespace

TComboCompte::TComboCompte(data::TQDCustomDataSet& Entrees, std::string Champ, data::TQDCustomDataSet& Liste,
                           std::string ChampListe, std::string ChampIntitule, QWidget* parent)
    : QComboBox(parent), entrees_(Entrees), champ_(std::move(Champ)), liste_(Liste),
      champListe_(std::move(ChampListe)), champIntitule_(std::move(ChampIntitule))
{
    // The longest label of a chart would set the width of every window showing the combo; the
    // list that drops down is as wide as its items instead.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(24);
    // activated fires on a user's choice and not on setCurrentIndex, so Selectionne never writes
    // back to the field.
    connect(this, &QComboBox::activated, this, &TComboCompte::Choisi);
    entrees_.AddDataLink(*this);
    Redessine();
}

TComboCompte::~TComboCompte()
{
    // Once the entry dataset has been destroyed the reference dangles, so the link is removed only
    // while lie_ holds.
    if (lie_) {
        entrees_.RemoveDataLink(*this);
    }
}

void TComboCompte::SetAutresColonnes(std::vector<std::string> colonnes)
{
    autres_ = std::move(colonnes);
    Redessine();
}

void TComboCompte::AfficheColonne(int colonne)
{
    colonne_ = colonne;
    Redessine();
}

void TComboCompte::Redessine()
{
    // Blocks the index changes caused by clear and addItem; the nested blocker in Selectionne
    // restores this blocked state when it ends.
    const QSignalBlocker bloque(this);
    clear();
    const int cle = liste_.FindField(champListe_);
    const int intitule = liste_.FindField(champIntitule_);
    // Without the key column the combo stays empty; a missing label column only leaves the label
    // blank.
    if (cle < 0) {
        return;
    }
    std::vector<int> autres;
    for (const auto& nom : autres_) {
        if (const int champ = liste_.FindField(nom); champ >= 0) {
            autres.push_back(champ);
        }
    }
    int largeur = 0;
    for (int r = 0; r < liste_.RecordCount(); ++r) {
        const QString numero = QString::fromStdString(liste_.CellAt(r, cle).ToTextOr(""));
        QString libelle =
            intitule >= 0 ? QString::fromStdString(liste_.CellAt(r, intitule).ToTextOr("")) : QString();
        for (const int champ : autres) {
            const std::string texte = liste_.CellAt(r, champ).ToTextOr("");
            if (!texte.empty()) {
                libelle += " " + QString::fromStdString(texte);
            }
        }
        // Order 1 gives "Banque - 512", any other gives "512 - Banque". The number is also the
        // item's data, so the lookup in Selectionne works in either order.
        addItem(colonne_ == 1 ? libelle + " - " + numero : numero + " - " + libelle, numero);
        setItemData(count() - 1, r, kRoleLigne);
        largeur = std::max(largeur, view()->fontMetrics().horizontalAdvance(itemText(count() - 1)));
    }
    view()->setMinimumWidth(largeur + 2 * view()->fontMetrics().averageCharWidth());
    Selectionne();
}

void TComboCompte::Selectionne()
{
    const QSignalBlocker bloque(this);
    // A dataset without records still has a current row while one is being inserted.
    const bool ligne = lie_ && entrees_.Active() &&
                       (!entrees_.IsEmpty() || entrees_.State() == data::TDataSetState::dsInsert);
    const std::string valeur = ligne ? entrees_.FieldValue(champ_).ToTextOr("") : std::string();
    // An account that the list does not hold gives -1: the combo shows nothing and the field keeps
    // its value.
    setCurrentIndex(valeur.empty() ? -1 : findData(QString::fromStdString(valeur)));
}

void TComboCompte::Choisi(int index)
{
    if (index < 0 || !lie_ || (entrees_.IsEmpty() && entrees_.State() != data::TDataSetState::dsInsert)) {
        return;
    }
    if (entrees_.State() == data::TDataSetState::dsBrowse) {
        entrees_.Edit();
    }
    // the list's own value, so that a number field gets a number
    const int ligne = itemData(index, kRoleLigne).toInt();
    const int cle = liste_.FindField(champListe_);
    // The list may have become shorter since the items were built; the number kept in the item
    // then stands in for the row's value.
    entrees_.SetFieldValue(champ_, cle >= 0 && ligne < liste_.RecordCount()
                                       ? liste_.CellAt(ligne, cle)
                                       : Value(itemData(index).toString().toStdString()));
}

void TComboCompte::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete && lie_ && isEnabled() &&
        (!entrees_.IsEmpty() || entrees_.State() == data::TDataSetState::dsInsert)) {
        if (entrees_.State() == data::TDataSetState::dsBrowse) {
            entrees_.Edit();
        }
        entrees_.SetFieldValue(champ_, Value::Null());
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void TComboCompte::ActiveChanged(data::TQDCustomDataSet&)
{
    Selectionne();
}

void TComboCompte::DataChanged(data::TQDCustomDataSet&, int field)
{
    // A negative index counts as a change to the whole row, this field included.
    if (field < 0 || field == entrees_.FindField(champ_)) {
        Selectionne();
    }
}

void TComboCompte::DataSetDestroyed(data::TQDCustomDataSet&)
{
    // Must come before Selectionne, which then clears the selection without reading the dataset
    // that is going away.
    lie_ = false;
    Selectionne();
}

} // namespace ardela::ui
