#pragma once

// The base class of every screen that the main window hosts, the shortcut action that puts the
// focus on a control, and what a control tells the screen about the Enter and Escape keys.

#include "foundation/core/var_args.h"
#include "ui/widgets/controle_detail.h"

#include <QAction>
#include <QPointer>
#include <QWidget>

#include <vector>

class QKeyEvent;
class QMenu;

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::ui {

// Through it the main grid of a screen adds its items to the main window's menus.
class ICadreDetail {
public:
    virtual ~ICadreDetail() = default;
    virtual QAction* CreateMenuFromAction(QAction* aAction, QMenu* MenuParent) = 0;
    virtual QAction* AddSeparteur(QMenu* MenuParent) = 0;
};

// The main grid of a screen, as the frame sees it when it builds its default menus.
class IGrilleMenus {
public:
    virtual ~IGrilleMenus() = default;
    virtual void AddMenuEdition(ICadreDetail& Cadre, QMenu* Menu) = 0;
    virtual void AddMenuAction(ICadreDetail& Cadre, QMenu* Menu) = 0;
};

// An action that puts the focus on its control, unless it has a handler of its own; it is
// enabled exactly when the control exists and can take the focus.
class TDetailAction : public QAction {
    Q_OBJECT
public:
    explicit TDetailAction(QObject* owner);

    QWidget* Control() const { return FControl; }
    void SetControl(QWidget* value);
    void SetOnExecute(std::function<void()> handler) { onExecute_ = std::move(handler); }

    // True when the action did something.
    bool Execute();
    void Update();

private:
    QPointer<QWidget> FControl;
    QMetaObject::Connection destroyed_;
    std::function<void()> onExecute_;
};

class TFrameCadreDetail : public QWidget, public ICadreDetail {
    Q_OBJECT
public:
    explicit TFrameCadreDetail(QWidget* owner = nullptr);
    ~TFrameCadreDetail() override;

    // Keeps the base; screens override it, call it, build their content and set FConnecter. A
    // screen reaches the other roles of the base (files, reports, numbering, rights) from it.
    virtual void Connect(session::IBaseComptable* Base, const foundation::TArrayVarRec& InfoComplementaire);
    // Forcee: the program is being closed by the inactivity time-out, the screen asks nothing.
    virtual void DeConnect(bool Forcee) = 0;
    virtual void AddDefaultMenu();
    virtual void removeDefaultMenu();
    virtual void AddExceptionReport(std::vector<std::string>& Lines);

    QAction* CreateMenuFromAction(QAction* aAction, QMenu* MenuParent) override;
    QAction* AddSeparteur(QMenu* MenuParent) override;
    QMenu* AddSousMenu(const QString& Caption, const QString& Hint, QMenu* Parent);
    QAction* AddDetailAction(const QString& Caption, const QString& Hint, QMenu* MenuParent, QWidget* Control,
                             const QString& ShortCutText);
    QAction* CopieMenu(QMenu* Source, QMenu* Parent);

    // Enter and Escape of the main window; Handled is set when the frame took the key.
    void AECadreDeailShortCut(QKeyEvent& Key, bool& Handled);

    // The main window gives its "Editio&n" and "Action" menus at creation.
    void SetMenus(QMenu* Edition, QMenu* Action);
    bool Connecter() const { return FConnecter; }
    // The main window's menus given at creation; none before.
    QMenu* MenuEdition() const { return FMenuEdition; }
    QMenu* MenuAction() const { return FMenuAction; }
    session::IBaseComptable* Base() const { return FBase; }
    // The objects the frame made for the main window's menus that still exist.
    std::vector<QObject*> ObjetsMenus() const;

    QWidget* PanelBoutton = nullptr;
    QWidget* PanelCadreGrille = nullptr;
    QAction* ActionValider = nullptr;
    QAction* ActionAnnuler = nullptr;

protected:
    void SetConnecter(bool value) { FConnecter = value; }
    void SetMainGrille(IGrilleMenus* grille) { FMainGrille = grille; }

private:
    bool LaisseEchap(QWidget* actif) const;
    bool LaisseEntree(QWidget* actif, const QKeyEvent& Key) const;
    static bool ListeDeroulee(QWidget* actif);
    // The exit notification; false when the control refused its value.
    static bool NotifieSortie(QWidget* actif);
    void Enregistre(QObject* objet);

    bool FConnecter = false;
    std::vector<QPointer<QObject>> FListObj;
    QMenu* FMenuAction = nullptr;
    QMenu* FMenuEdition = nullptr;
    IGrilleMenus* FMainGrille = nullptr;
    session::IBaseComptable* FBase = nullptr;
};

} // namespace ardela::ui
