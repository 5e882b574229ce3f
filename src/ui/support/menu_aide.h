#pragma once

// The help menu of a window: the help items of its screen (session/aide/gestion_aide.h) as menu
// items under the window's "Aide" menu, each opening its page, or the remote-assistance window.

#include "session/aide/gestion_aide.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

class QAction;
class QMenu;
class QWidget;

namespace ardela::ui {

class TMenuAide : public QObject {
    Q_OBJECT
public:
    // Without a menu, no item is made: the object only sets the current help page. `fenetre` is
    // the window the remote-assistance window opens over.
    TMenuAide(session::IBaseComptable* Base, QMenu* MenuAide, session::TypeEcranAide IdEcran,
              QWidget* fenetre = nullptr);
    // Takes its items out of the menu; the page current at creation is current again.
    ~TMenuAide() override;

    void ReloadItems(session::IBaseComptable* Base, session::TypeEcranAide IdEcran);
    // Opens the current help page: the windows' help buttons.
    static void ChargeWikiCourant() { session::TGestionAide::ChargeWikiCourant(); }

    const session::TGestionAide& Gestion() const { return *gestion_; }
    // The menu items, in the order of the help items.
    const std::vector<QAction*>& Items() const { return items_; }
    // What the item of that tag does.
    void ClicItem(int Tag);

private:
    void VideItems();
    void CreeItems();

    QPointer<QMenu> fRacineMenuAide;
    QWidget* fenetre_;
    std::unique_ptr<session::TGestionAide> gestion_;
    std::vector<QAction*> items_;
};

} // namespace ardela::ui
