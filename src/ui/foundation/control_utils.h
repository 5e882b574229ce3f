#pragma once

class QWidget;

namespace ardela::ui {

// Enables or disables every child widget of `parent`; with `recursif`, their children too.
void ActiveControles(QWidget* parent, bool actif, bool recursif);

} // namespace ardela::ui
