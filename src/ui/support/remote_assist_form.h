#pragma once

// The remote-assistance window of the help menus and of the login window: the explanation, the
// support telephone number, and "Continuer", which starts the remote-control program. That
// program is the organisation's own command when the settings name one (direct mode), else the
// maker's tool, downloaded from the update server into the user-data folder and started only
// while its signature checks (download mode); with neither, the assistance page of the settings
// is opened.

#include <QDialog>

#include <filesystem>
#include <string>
#include <vector>

class QLabel;
class QPushButton;

namespace ardela::ui {

class TRemoteAssistForm : public QDialog {
    Q_OBJECT
public:
    // The maker's tool on the update server's root.
    static constexpr const char* kNomAssistance = "ArdelaAssistance.exe";

    enum class TMode { Commande, Telechargement, Page };

    explicit TRemoteAssistForm(QWidget* parent = nullptr);

    // Shows the window modally over `parent`; the user-data folder receives the download.
    static void Execute(QWidget* parent = nullptr);

    // "Continuer"; the window stays open.
    void Continuer();

    TMode Mode() const { return FMode; }

    std::string FText;
    std::string FPhone;
    // The program started: the command's program, or the downloaded tool.
    std::filesystem::path FFileName;
    QLabel* LabelTexte = nullptr;
    QLabel* LabelTelephone = nullptr;
    QPushButton* BtContinuer = nullptr;
    QPushButton* BtAnnuler = nullptr;

private:
    void LanceCommande();
    void Telecharge();
    void Demarre(const std::filesystem::path& programme, const std::vector<std::string>& arguments);
    static void EchecTelechargement(int code);

    TMode FMode = TMode::Page;
    std::vector<std::string> FArguments;
};

} // namespace ardela::ui
