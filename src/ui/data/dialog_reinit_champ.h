#pragma once

#include "data/audit/reinit_champ.h"

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QWidget;

namespace ardela::data {
class TPisteAudit;
class TSQLRest;
} // namespace ardela::data

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::ui {

// "Dialogue de re-initialisation de la valeur d'un champ": sets one field of every row of the
// persons or the families table to a fixed value or to the value of another field, in four
// pages (table, field, value, summary) and one operation.
class TDialogReinitChamp : public QDialog {
public:
    TDialogReinitChamp(QWidget* owner, session::IBaseComptable& aBase);
    // aReference describes the columns, aMember holds the rows and the user fields.
    TDialogReinitChamp(QWidget* owner, data::TSQLRest& aMember, data::TSQLRest* aReference,
                       data::TPisteAudit& aPisteAudit);

    const std::string& TableDest() const { return FTableDest; }
    const std::string& TableRecopie() const { return FTableRecopie; }
    const std::optional<data::FieldResetChoice>& ChampDest() const { return FChampDestination; }
    const std::optional<data::FieldResetChoice>& ChampRecopie() const { return FChampRecopie; }
    const foundation::Value& Value() const { return FValue; }

    // The page shown (0 to 3); moving on runs the page's leaving step, which may refuse.
    int Page() const;
    void Suivant();
    void Precedent();
    // Runs the operation ("FAIRE"); answers the number of rows changed, none on failure.
    std::optional<std::size_t> Faire();
    // The summary of the last page, one line per entry.
    std::vector<std::string> Resume() const;

    // The address of the documentation server, for the help button.
    std::string AdresseDocumentation;

    QListWidget* ListeTables = nullptr;
    QListWidget* ListeChamps = nullptr;
    QListWidget* ListeRecopieMeme = nullptr;
    QListWidget* ListeRecopieAutre = nullptr;
    QRadioButton* ChoixMeme = nullptr;
    QRadioButton* ChoixAutre = nullptr;
    QRadioButton* ChoixValeur = nullptr;
    QCheckBox* SaufRempli = nullptr;
    QLineEdit* ValeurTexte = nullptr;
    QDoubleSpinBox* ValeurNombre = nullptr;
    QComboBox* ValeurCoche = nullptr;
    QDateTimeEdit* ValeurDate = nullptr;
    QPushButton* BtFaire = nullptr;
    QPushButton* BtTerminer = nullptr;
    QPushButton* BtSuivant = nullptr;
    QPushButton* BtPrecedent = nullptr;
    QPushButton* BtAide = nullptr;

private:
    void Build();
    bool QuitteChoixTable();
    bool QuitteChamp();
    bool EntreValeur();
    bool QuitteValeur();
    void Refus(const std::string& message);
    static void Remplit(QListWidget& liste, const std::vector<data::FieldResetChoice>& choix);
    std::optional<data::FieldResetChoice> Choisi(const QListWidget& liste,
                                                 const std::vector<data::FieldResetChoice>& choix) const;
    std::string ValeurTapee() const;

    data::TSQLRest& fMember;
    data::TSQLRest* fReference;
    data::TPisteAudit& fPisteAudit;
    std::string FTableDest;
    std::string FTableRecopie;
    std::optional<data::FieldResetChoice> FChampDestination;
    std::optional<data::FieldResetChoice> FChampRecopie;
    foundation::Value FValue;
    std::vector<data::FieldResetChoice> champs_;
    std::vector<data::FieldResetChoice> champsAutre_;
    QStackedWidget* pages_ = nullptr;
    QLabel* tableChamp_ = nullptr;
    QLabel* tableValeur_ = nullptr;
    QLabel* resume_ = nullptr;
    std::vector<QWidget*> panneaux_;
};

} // namespace ardela::ui
