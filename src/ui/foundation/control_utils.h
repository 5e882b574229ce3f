#pragma once

class QWidget;

namespace ardela::ui {

// Enables or disables every child widget of `parent`; with `recursif`, their children too.
void ActiveControles(QWidget* parent, bool actif, bool recursif);

// Gives a window about to be shown the size it asks, but no more than its screen holds: a row of
// long tab titles would otherwise push its right edge off a 1280-pixel screen.
void TailleDansEcran(QWidget& fenetre);

} // namespace ardela::ui
