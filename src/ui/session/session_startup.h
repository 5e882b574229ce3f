#pragma once

// The program's road to an open base: what the login needs registered at start-up, the user's
// server list, the connection dialog then the context dialog, and the window of the open base.

#include "ui/session/connection_dialog.h"

#include <QMainWindow>

#include <memory>

class QLabel;

namespace ardela::session {
class TBase;
}

namespace ardela::ui {

// Once at start-up: the base manager's exception class, the open base made on a mounted base.
// The connection settings have no built-in value: they stay unset until a configuration gives
// them.
void RegisterLogin();

// The user's server list, "Serveurs.json" of the settings folder, the local server first.
std::unique_ptr<IServeursConnexion> UserServerList();

// The connection dialog, then the context dialog: the open base on the chosen fiscal year and
// sector, none when the person gave up. Errors of the opening go up to the caller.
std::shared_ptr<session::TBase> OpenBase(std::unique_ptr<IServeursConnexion> servers,
                                         QWidget* parent = nullptr);

// The window of the open base, until the main window exists: which base, fiscal year and
// sector are open. It keeps the base open while it lives.
class OpenBaseWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit OpenBaseWindow(std::shared_ptr<session::TBase> base, QWidget* parent = nullptr);
    ~OpenBaseWindow() override;

    session::TBase& Base() const { return *base_; }

    QLabel* lblBase = nullptr;
    QLabel* lblExercice = nullptr;
    QLabel* lblSecteur = nullptr;

private:
    std::shared_ptr<session::TBase> base_;
};

// The program's windows after its start-up steps, until the person leaves; the exit code.
int RunInterface(int& argc, char** argv);

} // namespace ardela::ui
