#pragma once

#include "session/login/server_list.h"

#include <QDialog>

#include <memory>
#include <vector>

class QAction;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace ardela::ui {

// The editor of the server list ("Edition des serveurs"): it works on copies of the servers,
// so that "Annuler" leaves the list as it was.
class TListServerForm : public QDialog {
    Q_OBJECT
public:
    explicit TListServerForm(const session::TServerList& List, QWidget* parent = nullptr);
    ~TListServerForm() override;

    // Edits a copy of the list; on "OK" the list takes the edited servers and the answer is true.
    static bool Execute(session::TServerList& List, QWidget* parent = nullptr);

    // A copy of the given server, or a new one named "Nouveau serveur %d" (lines plus one);
    // its line is selected.
    void AjouteServeur(const session::TServer* server = nullptr);
    // The list emptied, then a copy of each line's server, in line order.
    void ApplyTo(session::TServerList& List) const;
    // Whether the address field shows its error icon.
    bool AdresseRefusee() const;

    QListWidget* lstServers = nullptr;
    QLineEdit* edNom = nullptr;
    QLineEdit* edURI = nullptr;
    QPushButton* btnAjouter = nullptr;
    QPushButton* btnSupprimer = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnAnnuler = nullptr;

private:
    session::TServer* Selected() const;
    void ShowSelected();
    void CheckAddress();
    void Supprimer();

    std::vector<std::unique_ptr<session::TServer>> servers_; // one per line, in line order
    QAction* addressError_ = nullptr;
};

} // namespace ardela::ui
