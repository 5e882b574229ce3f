#pragma once

// The program's road to its main window: what the login needs registered at start-up, the
// user's server list, and the main window with the screens of the program.

#include "ui/session/connection_dialog.h"
#include "ui/shell/fabrique_cadres.h"
#include "ui/shell/ligne_commande.h"

#include <memory>

namespace ardela::ui {

class TEcranArDeLa;

// Once at start-up: the base manager's exception class, the open base made on a mounted base.
// The connection settings have no built-in value: they stay unset until a configuration gives
// them.
void RegisterLogin();

// The user's server list, "Serveurs.json" of the settings folder, the local server first.
std::unique_ptr<IServeursConnexion> UserServerList();

// The screens and the utilities that the program's main window offers.
void RegisterProgramScreens(FabriqueCadres& fabrique);
// What the main window is given at start-up besides its screens: the preparation of a new fiscal
// year, the GDPR information screen.
void EquipeFenetre(TEcranArDeLa& fenetre);

// The main window after the program's start-up steps, until the person leaves; the exit code.
int RunInterface(int& argc, char** argv, const LigneCommande& ligne);

} // namespace ardela::ui
