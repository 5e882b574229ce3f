/*
 * Walks a menu tree depth first, taking the visible or the enabled state as a getter and setter
 * pair, so both public functions share one traversal.
 */
#include "ui/foundation/menu_utils.h"

#include <QAction>
#include <QMenu>

namespace ardela::ui {

namespace {

using Getter = bool (QAction::*)() const;
using Setter = void (QAction::*)(bool);

bool ApplyToItems(QWidget* menu, Getter state, Setter setState)
{
    bool anyShown = false;
    for (QAction* item : menu->actions()) {
        bool shown = false;
        if (QMenu* subMenu = item->menu()) {
            // The sub-menu's own earlier state is never read, only what its items give: one hidden
            // by a former pass comes back as soon as an item in it is visible.
            shown = ApplyToItems(subMenu, state, setState);
            (item->*setState)(shown);
        } else {
            shown = (item->*state)() && !item->isSeparator();
        }
        anyShown = anyShown || shown;
    }
    return anyShown;
}

bool ApplyToMenu(QWidget* menu, Getter state, Setter setState)
{
    const bool shown = ApplyToItems(menu, state, setState);
    if (auto* asMenu = qobject_cast<QMenu*>(menu)) {
        (asMenu->menuAction()->*setState)(shown);
    }
    return shown;
}

} // namespace

bool MasqueMenusVides(QWidget* menu)
{
    return ApplyToMenu(menu, &QAction::isVisible, &QAction::setVisible);
}

bool DesactiveMenusVides(QWidget* menu)
{
    return ApplyToMenu(menu, &QAction::isEnabled, &QAction::setEnabled);
}

} // namespace ardela::ui
