#pragma once

// The program's main window: it owns the open base, hosts one screen at a time, opens screens by
// number after their rights check, takes the requests that screens post to it, and opens and
// closes bases. Also the table of the screens (their messages: messages_ecran.h).

#include "data/model/sql_droits_secteur.h"
#include "ui/session/gestion_base_param.h"
#include "ui/shell/fabrique_cadres.h"
#include "ui/shell/inactivite.h"
#include "ui/shell/instances.h"
#include "ui/shell/ligne_commande.h"
#include "ui/shell/messages_ecran.h"
#include "ui/shell/nouvel_exercice_form.h"
#include "ui/support/menu_aide.h"
#include "ui/window/gestion_assistance.h"
#include "ui/window/menus_ecran.h"

#include <QEvent>
#include <QMainWindow>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QMenu;

namespace ardela::session {
class IBaseComptable;
class TBase;
} // namespace ardela::session

namespace ardela::ui {

class IServeursConnexion;

// The rights a screen needs, and the name under which a refusal is written to the audit trail.
struct DroitsEcran {
    enum class Test { Aucun, Fichier, Compta, Admin, Combine };
    Test Kind = Test::Aucun;
    data::TDroitsFichier Fichier;
    data::TDroitsCompta Compta;
    data::TDroitsAdmin Admin;
    const char* Fonction = "";
};

struct InfoEcran {
    int Numero;
    const char* Action; // the action's name, empty when none
    const char* Caption;
    const char* Classe;
    DroitsEcran Droits;
    // The screen whose action is ticked and reopened for this one; 0 when none.
    int Reouverture;
};

const std::vector<InfoEcran>& TableEcrans();
// None for a number outside the table.
const InfoEcran* InfoEcranDe(int Numero);

class TEcranArDeLa : public QMainWindow {
    Q_OBJECT
public:
    static constexpr std::uint8_t kAucunEcran = 99;
    static constexpr int kEcranAccueil = 20;
    static constexpr int kEcranEcriture = 5;
    // Passes of the event loop granted to a frame to end its connection.
    static constexpr int kPassesAttenteCadre = 100;

    using ListeServeurs = std::function<std::unique_ptr<IServeursConnexion>()>;
    // The closing assistant of the fiscal year: true when it made the annual closing.
    using Cloturation = std::function<bool(session::IBaseComptable&, QWidget*)>;

    TEcranArDeLa(FabriqueCadres fabrique, ListeServeurs serveurs, LigneCommande ligne = {},
                 QWidget* parent = nullptr);
    ~TEcranArDeLa() override;

    // The test server's domain: a base served from it is named in the caption (empty: none).
    void SetDomaineServeurTest(std::string domaine) { domaineServeurTest_ = std::move(domaine); }

    // The closing of the fiscal year is offered once its assistant is given.
    void SetCloturation(Cloturation cloturation);
    // The new fiscal year is offered once the preparation of a year is given.
    void SetPreparationExercice(PreparationExercice preparation);
    // The GDPR information screen, shown after an opening when the base says it is due.
    void SetInformationRGPD(std::function<void(session::IBaseComptable&)> affiche)
    {
        informationRGPD_ = std::move(affiche);
    }

    // Screens.
    void ModeExecute(QAction* Sender);
    // Raises what opening the screen raised (an abort is silent for the callers of actions).
    void ModeExecuteInterne(QAction* Sender, const foundation::TArrayVarRec& InfoComplementaire);
    void FermeEcran();
    QAction* ActionEcran(int Numero) const;

    // Brackets around a modal utility: the outermost one closes the screen, its end reopens it.
    void BeginFermeEcran(bool NeedBase);
    void EndFermeEcran();
    void BeginWork();
    void EndWork();
    bool IsOnWork() const { return FOnWork > 0; }

    // Requests of the screens, posted.
    void VoirFamille(std::int64_t ANumero);
    void VoirPersonne(std::int64_t ANumero);
    void VoirMultiligne(std::int64_t ANumeroMultiligne);
    void VoirMultiligneEdit(std::int64_t ANumeroMultiligne, std::int64_t ANumeroSaisie);
    void VoirSaisie(int Origine, std::int64_t ANumero);
    void AssistantResultat();
    void SendOuvreBase();

    void AddExceptionReport(std::vector<std::string>& Lines);

    // Bases.
    void ActionOuvrirBaseExecute();
    // The opening road on the base of that file of the open base's server, in place of the
    // connection dialog's choice: a base just made on the local server.
    void OuvreBaseDuServeur(const std::string& DBName);
    void ActionFermerBaseExecute();
    void ActionChangerContexteExecute();
    void MetAJourTitre();
    void GereVisibiliteMenuByTypeBase();

    // Command actions and menu items.
    void ActionCloturerBaseExecute();
    void ActionFaireArchiveFiscalExecute();
    void ActionNouvelExerciceExecute();
    void actTestModifEcritureExecute();
    void MenuPlanClick();

    TMenusEcran& Menus() const { return *menus_; }
    // The items of the "A&ide" menu.
    TMenuAide& GestionAide() const { return *FGestionAide; }
    // The support toolbox, made at the first opening by a member of the support team.
    TGestionAssistance* GestionAssistance() const { return FGestionAssistance.get(); }

    // The roles of the open base, for the screens and the menu actions; none when no base is open.
    session::IBaseComptable* Base() const;
    TFrameCadreDetail* CadreEnCours() const { return cadreEnCours_; }
    std::uint8_t EcranActif() const { return FEcranActif; }
    int CountFermeEcran() const { return FCountFermeEcran; }
    const std::string& CurrentCaption() const { return fCurrentCaption; }
    void SetFermetureForcee(bool value) { fFermetureForcee = value; }
    bool FermetureForceeOnTimeOut() const { return fFermetureForceeOnTimeOut; }
    // Set when the inactivity time-out closes the program: screens are disconnected without a
    // question and no base is opened any more.
    void SetFermetureForceeOnTimeOut(bool value) { fFermetureForceeOnTimeOut = value; }
    // The inactivity time-out, counting while a base is open. Tests give it their own ticks and
    // warning before a base is opened.
    Inactivite& TimeOut() const { return *inactivite_; }
    // The running instances, told which base this window has open (not owned; none in tests
    // that do not look at them).
    void SetInstances(Instances* instances);
    void SetTimeOut(std::unique_ptr<ITickSource> source, Inactivite::TAvertissement avertit);

    QMenu* FMenuEdition = nullptr;
    QMenu* FMenuAction = nullptr;
    QAction* ActionOuvrirBase = nullptr;
    QAction* ActionFermerBase = nullptr;
    QAction* ActionChangerContexte = nullptr;
    QAction* ActionQuitterArdela = nullptr;
    QAction* actGenere = nullptr;
    QAction* ActionAffectionResultat = nullptr;

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    // Holds the window busy: requests posted meanwhile wait for the end of the outermost one.
    class Occupe {
    public:
        explicit Occupe(TEcranArDeLa& ecran);
        ~Occupe();
        Occupe(const Occupe&) = delete;
        Occupe& operator=(const Occupe&) = delete;

    private:
        TEcranArDeLa& ecran_;
    };

    void CreeActions();
    // Connects the handlers that the program has; the other actions stay absent.
    void ConnecteActions();
    // The items whose work is a window of the program: the user-defined fields, the field reset,
    // the annexes edited in the generic record form.
    void ConnecteOutils();
    // For a member of the support team: the reference base's administration menu, made once.
    void AjouteMenuBaseParametrage();
    void TraiteMessage(const MessageEcran& message);
    void OuvreEcranEtCharge(int Numero, std::int64_t Numero2);
    void AttendCadre(int Numero);
    void FermeCadreCourant();
    void CreeCadre(int Numero, const foundation::TArrayVarRec& InfoComplementaire);
    bool DroitsAccordes(const InfoEcran& info);
    void Coche(int Numero, bool Checked);
    // How one attempt of the opening ended: a base to show, the action given up, or back to
    // the connection dialog for another choice.
    enum class Ouverture { Faite, Abandonnee, AReprendre };
    Ouverture EssaiOuverture();
    // The next attempt's base when it is not the connection dialog's choice.
    std::function<std::shared_ptr<session::TBase>()> FBaseSuivante;
    void ApresOuverture();
    void EcritInfoTechnique();
    void Poste(int message, std::int64_t wParam = 0, std::int64_t lParam = 0);

    FabriqueCadres fabrique_;
    ListeServeurs serveurs_;
    LigneCommande ligne_;
    QWidget* hote_ = nullptr;
    QLabel* sansBase_ = nullptr;
    std::vector<QAction*> actionsEcrans_;
    std::unique_ptr<TMenusEcran> menus_;
    Cloturation cloturation_;
    PreparationExercice preparationExercice_;
    std::unique_ptr<TMenuAide> FGestionAide;
    std::unique_ptr<TGestionAssistance> FGestionAssistance;
    std::unique_ptr<TGestionBaseParam> gestionBaseParam_;
    std::function<void(session::IBaseComptable&)> informationRGPD_;

    int FCountFermeEcran = 0;
    std::uint8_t FEcranActif = kAucunEcran;
    std::uint8_t FLastEcran = kAucunEcran;
    std::string fCurrentCaption;
    std::shared_ptr<session::TBase> FBaseCourante;
    int FOnWork = 0;
    bool fFermetureForceeOnTimeOut = false;
    bool fFermetureForcee = false;
    TFrameCadreDetail* cadreEnCours_ = nullptr;

    std::unique_ptr<Inactivite> inactivite_;
    // the open base's sign of life to the server's registry of connected users
    QTimer vivant_;
    Instances* instances_ = nullptr;
    std::string domaineServeurTest_;
    bool premierAffichage_ = true;
    int occupe_ = 0;
    std::deque<MessageEcran> enAttente_;
};

// Opens and closes a screen-closing bracket with the scope.
class CrochetFermeEcran {
public:
    CrochetFermeEcran(TEcranArDeLa& ecran, bool NeedBase) : ecran_(ecran)
    {
        ecran_.BeginFermeEcran(NeedBase);
    }
    ~CrochetFermeEcran();
    CrochetFermeEcran(const CrochetFermeEcran&) = delete;
    CrochetFermeEcran& operator=(const CrochetFermeEcran&) = delete;

private:
    TEcranArDeLa& ecran_;
};

} // namespace ardela::ui
