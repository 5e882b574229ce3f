#pragma once

#include "members/groupes/dm_groupe.h"
#include "ui/shell/fabrique_cadres.h"
#include "ui/shell/frame_cadre_detail.h"

#include <QTimer>

#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableView;

namespace ardela::ui {

class DBDateEdit;
class DBLienChamp;
class DBLineEdit;
class DBMemo;
class TCadreGrille_ArDeLaFC;
class TGridDataSetModel;
class TVortanGroupBox;

// What the group screen shows enabled, from the file rights and the state of its datasets.
struct FaitsGroupe {
    bool Ajout = false;
    bool Edition = false;
    bool Suppression = false;
    bool EnSaisie = false; // the group is inserted or edited
    bool Timer = false;    // a new group was asked for less than a second ago
    bool Groupe = false;   // a current group
    bool Membre = false;   // a current member row
    bool Seance = false;   // a current session
};
struct ActionsGroupe {
    bool Nouveau = false;
    bool Valider = false; // and "Annuler"
    bool Effacer = false;
    bool Retirer = false;
    bool AjouterDate = false;
    bool Vider = false;
    bool EditerDate = false;
    bool Presences = false;
};
ActionsGroupe CalculeActionsGroupe(const FaitsGroupe& F);

// Screen 9 of the main window: the groups of the current sector, and for the current one its
// information, its calendar of sessions with the presences, its members and a memo.
class TGroupeDetail : public TFrameCadreDetail {
    Q_OBJECT
public:
    explicit TGroupeDetail(QWidget* owner);
    ~TGroupeDetail() override;

    void Connect(session::IBaseComptable* Base, const foundation::TArrayVarRec& InfoComplementaire) override;
    void DeConnect(bool Forcee) override;
    void AddDefaultMenu() override;

    members::TDMGroupe* DMGroupe() const { return FDMGroupe.get(); }
    TCadreGrille_ArDeLaFC* CadreGrille() const { return FCadreGrille.get(); }
    TCadreGrille_ArDeLaFC* CadreGrilleMembre() const { return FCadreGrilleMembre.get(); }
    bool Verouille() const { return FVerouille; }
    ActionsGroupe Actions() const;
    // Enables the actions after a change of state.
    void ActionUpdate();

    // The session dialog; the program's own unless a test gives another.
    members::TDMGroupe::EditePeriode EditePeriode;
    // The presence dialog for the current group.
    std::function<void()> GestionPresence;

    QTabWidget* PCGroupes = nullptr;
    DBLineEdit* Intitule = nullptr;
    DBLineEdit* Mnemonique = nullptr;
    DBLineEdit* Lieu = nullptr;
    DBLineEdit* Contact = nullptr;
    DBLineEdit* NbPlace = nullptr;
    QLabel* NbInscrit = nullptr;
    TVortanGroupBox* SGBDates = nullptr;
    DBDateEdit* DateDebut = nullptr;
    DBDateEdit* DateFin = nullptr;
    QCheckBox* CBMontant = nullptr;
    QCheckBox* CBRappelle = nullptr;
    QSpinBox* SEDelai = nullptr;
    QComboBox* CBModeDelai = nullptr;
    QTableView* GrillePeriode = nullptr;
    QCheckBox* CBAfficheTsMembre = nullptr;
    DBMemo* Memo = nullptr;
    QPushButton* BNouveau = nullptr;
    QPushButton* BValider = nullptr;
    QPushButton* BAnnuler = nullptr;
    QPushButton* BEffacer = nullptr;
    QPushButton* BVider = nullptr;
    QPushButton* BRetirer = nullptr;
    QPushButton* BAjouterDate = nullptr;
    QPushButton* BEditerDate = nullptr;
    QPushButton* BPresence = nullptr;
    QAction* ActionNouveau = nullptr;
    QAction* ActionSupprimer = nullptr;
    QAction* ActionAjouterDate = nullptr;
    QAction* ActionEditerDate = nullptr;
    QAction* ActionGestionPresence = nullptr;
    QAction* ActionRemoveMember = nullptr;
    QAction* ActionClearGroupe = nullptr;
    QTimer TimerSaisie;

    void Nouveau();
    // False when the group stays in edit.
    bool Valider();
    void Supprimer();
    void RemoveMember();
    void ClearGroupe();
    void AjouteDate(bool Ajout);

private:
    class Fermeture;
    void CreePages();
    QWidget* CreePageInfoGen();
    QWidget* CreePageComptabilite();
    QWidget* CreePageCalendrier();
    QWidget* CreePageMembres();
    void ConnectMembre();
    void GroupeScroll();
    void SetVerouille(bool Value);
    void BeginUpdate();
    void EndUpdate();
    // Runs the work; a failure is shown, the screen refreshed after.
    void Action(const char* Nom, const std::function<void()>& Travail);
    void AfficheDelai();

    std::unique_ptr<members::TDMGroupe> FDMGroupe;
    std::unique_ptr<Fermeture> fermeture_;
    std::unique_ptr<TCadreGrille_ArDeLaFC> FCadreGrille;
    std::unique_ptr<TCadreGrille_ArDeLaFC> FCadreGrilleMembre;
    TGridDataSetModel* modelePeriode_ = nullptr;
    // the editors of the group row, bound while connected
    std::vector<DBLienChamp*> lies_;
    QWidget* panelGroupes_ = nullptr;
    QWidget* pageMembres_ = nullptr;
    QWidget* boutonsCalendrier_ = nullptr;
    QWidget* pageInfo_ = nullptr;
    QWidget* pageMemo_ = nullptr;
    bool FVerouille = false;
    int FUpdating = 0;
    bool FDeconnecting = false;
};

void RegisterGroupeDetail(FabriqueCadres& fabrique);

} // namespace ardela::ui
