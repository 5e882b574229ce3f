#pragma once

#include "ui/members/cadre_table_detail.h"
#include "ui/shell/fabrique_cadres.h"

#include <memory>

class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace ardela::data {
class TQDMemoryTable;
} // namespace ardela::data

namespace ardela::ui {

class DBCheckBox;
class DBComboValeur;
class DBDateEdit;
class DBLineEdit;
class DBMemo;

// What the tasks screen shows enabled, from the file rights and the current task.
struct FaitsTache {
    bool Ajout = false;
    bool Edition = false;
    bool Suppression = false;
    bool EnSaisie = false;    // the task is inserted or edited
    bool EnInsertion = false; // the task is a new one
    bool Faite = false;       // the current task is finalised
    bool Lignes = false;      // the list has at least one task
};
struct ActionsTache {
    bool Ajouter = false;
    bool Valider = false; // and "Annuler"
    bool Supprimer = false;
    bool Finaliser = false;
    bool Grille = false;
    bool Finalisation = false; // the group " Finalisation " is shown
    bool Pages = false;        // the pages "Informations" and "Réalisation" are enabled
};
ActionsTache CalculeActionsTache(const FaitsTache& F);

// Screen 16 of the main window: the tasks that the users of the base give each other, the list
// at the top and the current task below. A finalised task is read-only here.
class TCadreTacheDetail : public TCadreTableDetail {
    Q_OBJECT
public:
    explicit TCadreTacheDetail(QWidget* owner);
    ~TCadreTacheDetail() override;

    void Connect(session::IBaseComptable* Base, const foundation::TArrayVarRec& InfoComplementaire) override;
    void DeConnect(bool Forcee) override;
    void AddDefaultMenu() override;

    ActionsTache Actions() const;
    void ActionUpdate() override;
    bool Valider() override;

    void Ajouter();
    void Finaliser();

    QTabWidget* pgcTache = nullptr;
    DBLineEdit* Titre = nullptr;
    DBComboValeur* Emetteur = nullptr;
    DBComboValeur* Realisateur = nullptr;
    DBCheckBox* TachePerso = nullptr;
    DBDateEdit* FinPrevue = nullptr;
    DBComboValeur* Priorite = nullptr;
    QLineEdit* Categorie = nullptr;
    QGroupBox* GBFinalisation = nullptr;
    DBCheckBox* TacheFaite = nullptr;
    DBDateEdit* FaiteLe = nullptr;
    DBMemo* Realisation = nullptr;
    DBLineEdit* PourcentageRealise = nullptr;
    DBMemo* Description = nullptr;
    QPlainTextEdit* Lien = nullptr;
    DBMemo* Log = nullptr;
    QPushButton* BAjouter = nullptr;
    QPushButton* BValider = nullptr;
    QPushButton* BAnnuler = nullptr;
    QPushButton* BSupprimer = nullptr;
    QPushButton* BFinaliser = nullptr;
    QAction* ActionAjouter = nullptr;
    QAction* ActionSupprimer = nullptr;
    QAction* ActionFinaliser = nullptr;

private:
    void CreePages();

    std::unique_ptr<data::TQDMemoryTable> emetteurs_;
    std::unique_ptr<data::TQDMemoryTable> realisateurs_;
    std::unique_ptr<data::TQDMemoryTable> priorites_;
    QWidget* pageInformations_ = nullptr;
    QWidget* pageRealisation_ = nullptr;
};

void RegisterCadreTacheDetail(FabriqueCadres& fabrique);

} // namespace ardela::ui
