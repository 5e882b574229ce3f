#pragma once

// The address frame of the person, family and loan screens: the lines of a French postal address
// held in the columns of any dataset, with the postcode and town lists of the communes.

#include "ui/perso/perso_editeurs.h"

#include <QComboBox>
#include <QWidget>

#include <string>

class QGroupBox;
class QLabel;
class QPushButton;

namespace ardela::data {
class TQDMemoryTable;
}

namespace ardela::ui {

// An editable drop-down list bound to a text field: what is typed or chosen is written to the
// row; `Quitte` tells the frame that the control was left.
class DBComboSaisie : public QComboBox, public DBLienChamp {
    Q_OBJECT
public:
    explicit DBComboSaisie(QWidget* parent = nullptr);
    DBComboSaisie(const DBComboSaisie&) = delete;
    DBComboSaisie& operator=(const DBComboSaisie&) = delete;

    // The text shown, written to the row when it differs from the field's value.
    void EcritTexte(const QString& texte);
    // The items offered, the text shown kept.
    void RemplaceItems(const QStringList& items);

signals:
    void Quitte();

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    void Affiche() override;
};

class TAdresse : public QWidget {
    Q_OBJECT
public:
    explicit TAdresse(QWidget* parent = nullptr);
    ~TAdresse() override;
    TAdresse(const TAdresse&) = delete;
    TAdresse& operator=(const TAdresse&) = delete;

    // Binds the controls to the columns PrefixeChamp + "Adresse1" … "Ville" of the dataset (names
    // compared without regard to case) and keeps the two commune tables, which the caller keeps
    // as long as the frame; either may be null: no list is offered then.
    void Connect(data::TQDCustomDataSet* Value, data::TQDMemoryTable* TableCodePostal,
                 const std::string& PrefixeChamp, data::TQDMemoryTable* TableVille);
    // Both lists rebuilt from the postcode and the town shown, after a move of the row.
    void Refresh();
    // The four address lines, the postcode and the town are empty.
    bool EstVide() const;
    bool AfficherCodeRueRoutage() const { return FAfficherCodeRueRoutage; }
    // The fields, which follow the lock of the screen; the map stays usable.
    QGroupBox* Champs() const { return groupe_; }
    // The address in the map service, through the desktop's default handler.
    void Google();
    void SetAfficherCodeRueRoutage(bool Value);

    // The postcode was left: the towns of that postcode are offered.
    void NCodePostalExit();
    // The town was left: it is written in capitals and the postcodes of that town are offered.
    void NVilleExit();

    DBLineEdit* Adresse1 = nullptr;
    DBLineEdit* Adresse2 = nullptr;
    DBLineEdit* Adresse3 = nullptr;
    DBLineEdit* Adresse4 = nullptr;
    DBComboSaisie* NCodePostal = nullptr;
    DBComboSaisie* NVille = nullptr;
    DBLineEdit* Pays = nullptr;
    DBLineEdit* CodeRue = nullptr;
    DBLineEdit* Routage = nullptr;
    QPushButton* GoogleMapsFrance = nullptr;

signals:
    // The person typed or chose something that was written to the row.
    void Change();

private:
    // Filters the table on the column holding the text (none for an empty text); true when
    // the rows it shows changed.
    static bool Filtre(data::TQDMemoryTable& table, const char* colonne, const std::string& texte);
    // The values of the column in the table's visible rows, in their order.
    static QStringList GetList(data::TQDMemoryTable& table, const char* colonne);

    bool FAfficherCodeRueRoutage = true;
    data::TQDMemoryTable* fTableCodePostal = nullptr;
    data::TQDMemoryTable* fTableCodeVille = nullptr;
    QLabel* labelCodeRue_ = nullptr;
    QGroupBox* groupe_ = nullptr;
};

} // namespace ardela::ui
