#pragma once

class QWidget;

namespace ardela::ui {

// Hides the sub-menus that would open empty: an item without sub-items counts as shown when it is
// visible and is not a separator; an item with a sub-menu is made visible exactly when one of its
// items counts as shown, recursively. `menu` is a QMenu (its own item is set too) or a QMenuBar.
// Returns whether anything of the menu is shown.
bool MasqueMenusVides(QWidget* menu);

// The same with the enabled state: a sub-menu whose items are all disabled is disabled.
bool DesactiveMenusVides(QWidget* menu);

} // namespace ardela::ui
