#pragma once

// The main window's actions, its main menu and the three bars of its left side, and the rule that
// shows them for the type of the open base. The window connects the handlers; an action whose
// screen or window is not in the program is absent: the rule never shows it.

#include <QString>

#include <map>
#include <string>

class QAction;
class QMainWindow;
class QMenu;
class QWidget;

namespace ardela::ui {

// What the menus follow of the open base.
struct EtatMenus {
    bool BaseOuverte = false;
    int TypeBase = 0;
    std::string BaseSUID;
    bool MembreAssistance = false;
    // The base is served by a server with its web portal (not the local server).
    bool Portail = false;
    // The base is one of the local server's, whose work the program does itself.
    bool ServeurLocal = false;
    // The address of the intervention server of the maker's billing is set.
    bool ServeurInterventions = false;
};

class TMenusEcran {
public:
    // The one base that has the Brenmoor contributions.
    static constexpr const char* kSUIDBrenmoor = "2DD11BD480378001";

    // Builds everything on the window (its menu bar and a dock on its left side). Every action is
    // present until SetPresente says otherwise.
    explicit TMenusEcran(QMainWindow& fenetre);

    // The action or menu item of that object name; raises when there is none.
    QAction* Action(const std::string& nom) const;
    // The top-level menu of that title, mnemonic included ("P&lan").
    QMenu* Menu(const QString& titre) const;
    QWidget* Barre(const std::string& nom) const;

    void SetPresente(QAction* action, bool presente);
    bool Presente(const QAction* action) const;

    void GereVisibiliteMenuByTypeBase(const EtatMenus& etat);

private:
    QAction* Cree(const char* nom, const QString& caption, const char* categorie);
    QAction* Item(QMenu* menu, const char* nom, const QString& caption);
    void Place(QMenu* menu, const char* nom);
    // A menu or bar item with its own caption for an action: it follows the action and triggers it.
    void Relais(QWidget* conteneur, const char* nom, const QString& caption);
    void CreeActions();
    void CreeMenus();
    void CreeBarres();
    // The Alt shortcuts of the actions win over the mnemonics of the menu bar.
    void LibereMnemoniques();
    void AfficheActions(bool visible);

    QMainWindow& fenetre_;
    std::map<std::string, QAction*> actions_;
    std::map<QString, QMenu*> menus_;
    std::map<std::string, QWidget*> barres_;
};

} // namespace ardela::ui
