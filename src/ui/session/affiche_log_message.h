#pragma once

#include "session/reference/admin_base_parametrage.h"

#include <QDialog>

#include <cstddef>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;

namespace ardela::data {
class TSQLRest;
}

namespace ardela::ui {

// The editor of the messages that the home screen shows to users, kept in the reference base,
// walked one at a time. The message on screen is written when another is shown, when a message is
// added and when the editor closes; the controls reach the base only then.
class TAfficheLogMessage : public QDialog {
    Q_OBJECT
public:
    // Raises EAdminBaseParametrage for a user outside the support team.
    TAfficheLogMessage(data::TSQLRest& fRest, session::TTestMembreAssistance estMembre,
                       QWidget* parent = nullptr);

    // Shows the editor modally on the reference base; a refusal or an error is shown.
    static void Affiche(data::TSQLRest& RestClient, session::TTestMembreAssistance estMembre,
                        QWidget* parent = nullptr);

    // The row shown, from 1; 0 while the reference base holds no message.
    std::size_t NumeroRowMessageCourant() const { return numeroCourant_; }
    // Shows row N, after writing the message on screen.
    void AfficheRow(std::size_t N);

    QComboBox* cbTypeMessage = nullptr;
    QLineEdit* edtNumeroVersion = nullptr;
    QComboBox* cbTypeBase = nullptr;
    QLineEdit* EdtDate = nullptr; // "dd/mm/yyyy", empty for no date
    QComboBox* cbb1 = nullptr;
    QLineEdit* edt1 = nullptr;
    QCheckBox* chkFondamentalFichier = nullptr;
    QCheckBox* chkFondamentalCompta = nullptr;
    QLabel* lblID = nullptr;
    QTextEdit* EDITOR = nullptr;
    QPushButton* btnFirst = nullptr;
    QPushButton* btnPrevious = nullptr;
    QPushButton* btnNext = nullptr;
    QPushButton* btnLast = nullptr;
    QPushButton* btnAjoute = nullptr;
    QPushButton* btn1 = nullptr;
    QPushButton* btnFermer = nullptr;

    // "Fermer", and any other close: the message on screen is written first; when it cannot
    // be, the error is shown and the editor stays open.
    void done(int result) override;

private:
    // Writes the message on screen, when there is one.
    void SauveMessageCourant();
    void Remplit(const session::TMessageAccueil& message);
    void MetAJourBoutons();

    session::TListeMessagesAccueil fListeMessage;
    std::size_t numeroCourant_ = 0;
};

} // namespace ardela::ui
