#pragma once

// The remote-assistance window of the help menus: the explanation, the support telephone number,
// and "Continuer", which opens the remote-assistance page of the settings. The program of the
// remote control is the desktop's business: nothing is downloaded nor started here.

#include <QDialog>

#include <string>

class QLabel;
class QPushButton;

namespace ardela::ui {

class TRemoteAssistForm : public QDialog {
    Q_OBJECT
public:
    explicit TRemoteAssistForm(QWidget* parent = nullptr);

    // Shows the window modally over `parent`.
    static void Execute(QWidget* parent = nullptr);

    // "Continuer": the page of the remote assistance; without one, the message that the assistance
    // is missing. The window stays open.
    void Continuer();

    std::string FText;
    std::string FPhone;
    QLabel* LabelTexte = nullptr;
    QLabel* LabelTelephone = nullptr;
    QPushButton* BtContinuer = nullptr;
    QPushButton* BtAnnuler = nullptr;
};

} // namespace ardela::ui
