#pragma once

#include "ui/members/cadre_table_detail.h"
#include "ui/shell/fabrique_cadres.h"

#include <memory>

class QLabel;

namespace ardela::data {
class TQDMemoryTable;
} // namespace ardela::data

namespace ardela::ui {

class DBComboValeur;
class DBDateEdit;
class DBLineEdit;

// Screen 22 of the main window: the time sheet of the exercise current when it connected, the
// hours of a person on a day for a project of the third analytic chart.
class TCadrePointeuseDetail : public TCadreTableDetail {
    Q_OBJECT
public:
    explicit TCadrePointeuseDetail(QWidget* owner);
    ~TCadrePointeuseDetail() override;

    void Connect(session::IBaseComptable* Base, const foundation::TArrayVarRec& InfoComplementaire) override;
    void DeConnect(bool Forcee) override;

    void ActionUpdate() override;
    bool Valider() override;
    void Nouveau();

    DBComboValeur* IdPersonne = nullptr;
    DBComboValeur* IdProjet = nullptr;
    DBDateEdit* Jour = nullptr;
    DBLineEdit* Heures = nullptr;
    DBLineEdit* Exercice = nullptr;
    QPushButton* BNouveau = nullptr;
    QPushButton* BValider = nullptr;
    QPushButton* BAnnuler = nullptr;
    QPushButton* BSupprimer = nullptr;
    QAction* ActionNouveau = nullptr;
    QAction* ActionSupprimer = nullptr;

private:
    std::unique_ptr<data::TQDMemoryTable> actives_;
    std::unique_ptr<data::TQDMemoryTable> personnes_;
    std::unique_ptr<data::TQDMemoryTable> projets_;
    std::unique_ptr<data::TQDMemoryTable> projetsGrille_;
};

void RegisterCadrePointeuseDetail(FabriqueCadres& fabrique);

} // namespace ardela::ui
