#pragma once

// The pop-up menus of the entry screens' controls: the account menu of a lookup control over
// its menu module, and the amount edit's menu of its entry mode with the label beside it.
#include "accounting/saisie/gestion_saisie_dm.h"
#include "accounting/saisie/mode_saisie_montant.h"

#include <QObject>
#include <QTimer>

#include <map>

class QAction;
class QLabel;
class QMenu;
class QWidget;

namespace ardela::ui {

// The items, ticks and groups as the module gives them; a click goes to the module; the list is
// filtered again 100 ms after the menu is made and after each change of the entry rows.
class TMenuComptes : public QObject {
    Q_OBJECT

public:
    // The menu opens on the control's context-menu request; both are owned by the control.
    TMenuComptes(accounting::TGestionSaisieDM& Module, QWidget* Controle);

    QMenu* Menu() const { return menu_; }
    QAction* Action(accounting::TItemMenuCompte Item) const { return actions_.at(Item); }
    // The separator before the item, which has one.
    QAction* Separateur(accounting::TItemMenuCompte Item) const { return separateurs_.at(Item); }
    bool FiltrageEnAttente() const { return timer_.isActive(); }

    // Ticks and visibility from the module.
    void Synchronise();
    // The entry rows changed state.
    void EtatChange();

private:
    void Clic(accounting::TItemMenuCompte Item);

    accounting::TGestionSaisieDM& module_;
    QMenu* menu_;
    std::map<accounting::TItemMenuCompte, QAction*> actions_;
    std::map<accounting::TItemMenuCompte, QAction*> separateurs_;
    QTimer timer_;
};

// The one item "Saisir la virgule", ticked in the comma mode; a click switches the mode, the
// label's example and its hint.
class TMenuMontant : public QObject {
    Q_OBJECT

public:
    TMenuMontant(accounting::TModeSaisieMontant& Mode, QWidget* Montant, QLabel* Label);

    QMenu* Menu() const { return menu_; }
    QAction* ItemVirgule() const { return item_; }
    void Synchronise();

private:
    accounting::TModeSaisieMontant& mode_;
    QMenu* menu_;
    QAction* item_;
    QLabel* label_;
};

} // namespace ardela::ui
