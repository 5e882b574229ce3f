#pragma once

// The support staff's toolbox: the two menus "Assistance (niv1)" and "Assistance (niv2)" that the
// main window fills, for members of the maker's support team, from the module's two templates.
// Every item works on the base open in the main window at the moment it runs. One module per
// process: a second one raises "[DEV] Seulement une instance de DevModule".

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QWidget;

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::support {
class IEnvironnementAssistance;
}

namespace ardela::ui {

class TGestionAssistance : public QObject {
    Q_OBJECT
public:
    // `BaseCourante` answers the base open in `fenetre` (none when no base is open).
    TGestionAssistance(std::function<session::IBaseComptable*()> BaseCourante, QWidget* fenetre);
    ~TGestionAssistance() override;
    TGestionAssistance(const TGestionAssistance&) = delete;
    TGestionAssistance& operator=(const TGestionAssistance&) = delete;

    // Once: the items of each template after its first (a placeholder separator) go under the
    // menus, which are made visible. Later calls, whatever base is open, do nothing.
    void AddMenu(QMenu* MenuNiv1, QMenu* MenuNiv2);
    // The SQL console on the open base, once the server made its backup.
    void OuvreConsoleSQL();
    // Closes the windows the items opened on the base, before it goes.
    void FermeFenetres();

    session::IBaseComptable* BaseCourante() const { return baseCourante_(); }

    QMenu* AssistanceNiveau1 = nullptr;
    QMenu* AssistanceNiveau2 = nullptr;

private:
    QAction* Item(QMenu* Menu, const char* Caption, void (TGestionAssistance::*Handler)());
    void CopieMenu(QMenu* Source, QMenu* Target, bool Racine);

    void Wikisurcemenu1Click();
    void Auditduplancomptableofficiel1Click();
    void RequetteurSQLClick();
    void EffacePlanOfficielUserexercicecourantetlerenconstruittoutuser1Click();
    void miEffacePlanInterneUserClick();
    void miEffacePlanAnaUserClick();
    void RecopiePlanNMoins1Click();
    void RecopiePlanNPlus1Click();
    void EffaceleplancomptableINTERNEdelexercicecourantetreprendsce1Click();
    void RecopieAna1Click();
    void RecopieAna2Click();
    void RecopieAna3Click();
    void Wikisurcemenu2Click();
    void AnalyseBilanComptedersultat1Click();
    void Effacelescompteduplananalytiquedunsecreur1Click();
    void CorrigeSensMontantDansEcritureFSQLRestMainFContexte1Click();

    std::function<session::IBaseComptable*()> baseCourante_;
    QWidget* fenetre_;
    std::vector<QAction*> FIgnoreMenu;
    bool fIsInitialized = false;
    std::vector<QPointer<QWidget>> fenetres_;
    std::unique_ptr<support::IEnvironnementAssistance> environnement_;
};

} // namespace ardela::ui
