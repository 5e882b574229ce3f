#pragma once

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QListWidget;
class QPushButton;

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::ui {

// "Gestion des droits utilisateurs" on the local server: the users of the open base, each one's
// rights per sector through the server's rights services, a new user and a new password for a
// user. The server checks again that the person holds the right to manage the users.
class TFenetreDroitsUtilisateurs : public QDialog {
    Q_OBJECT
public:
    TFenetreDroitsUtilisateurs(session::IBaseComptable& base, QWidget* parent);
    ~TFenetreDroitsUtilisateurs() override;

    // Shown modally; nothing when the person lacks the right to manage the users.
    static void Execute(session::IBaseComptable& base, QWidget* parent);

    void AjouteUtilisateur();
    void NouveauMotDePasse();
    void EnregistreDroits();
    // Shows the rights of the chosen user on the chosen sector.
    void AfficheDroits();

    QListWidget* Utilisateurs = nullptr;
    QComboBox* Secteur = nullptr;
    QPushButton* BtAjouter = nullptr;
    QPushButton* BtMotDePasse = nullptr;
    QPushButton* BtEnregistrer = nullptr;
    // One box per right, by set, in the order of the sets' members.
    std::vector<QCheckBox*> Fichier;
    std::vector<QCheckBox*> Compta;
    std::vector<QCheckBox*> Admin;
    std::vector<QCheckBox*> Specifique;

private:
    void ChargeUtilisateurs(const std::string& choisi);
    std::string SUIDChoisi() const;
    std::string LogonChoisi() const;
    // The password typed twice, or none when the person gave up or typed two different ones.
    std::optional<std::string> DemandeMotDePasse(const std::string& pour);

    session::IBaseComptable& base_;
};

} // namespace ardela::ui
