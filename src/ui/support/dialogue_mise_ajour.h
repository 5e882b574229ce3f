#pragma once

// The update dialog shown after a login: the notes of every version that the server's
// catalogue offers beyond the running one, and the choice to update now. A program that the
// system's packages installed is only told that a new version exists; a stop message leaves
// nothing but its reading and the end of the program.

#include "data/orm/sql_record.h"
#include "foundation/platform/common_ardela.h"
#include "support/miseajour/catalogue_mise_ajour.h"
#include "support/miseajour/installation_programme.h"

#include <QDialog>

#include <filesystem>

class QLabel;
class QPushButton;
class QTextBrowser;

namespace ardela::data {
class TQDSession;
class TSQLRest;
} // namespace ardela::data

namespace ardela::ui {

class TDialogueMiseAjourArDeLa : public QDialog {
    Q_OBJECT
public:
    static constexpr int kModalMiseAJour = 1;
    static constexpr int kModalNonMiseAJour = 2;
    static constexpr int kModalFermer = 3;

    // What came of the dialog: the catalogue row chosen for the update (0 when the dialog was
    // not shown or the user declined) and whether the new program was started, in which case
    // the caller ends this one.
    struct TIssue {
        data::TID ID = 0;
        bool NouvelleVersionLancee = false;
    };

    // The catalogue of the reference base "BP" of the session's server. A server of no known
    // type is told ("Type de serveur inconnu …") and not read; without any of the maker's host
    // names in the settings nothing is read nor told. Failures of the reference base raise; a
    // stop message closed by the user ends the process with code 0.
    static TIssue Execute(data::TQDSession& session, QWidget* parent = nullptr);

    TDialogueMiseAjourArDeLa(support::TModeInstallation mode, std::filesystem::path dossierProgramme,
                             QWidget* parent = nullptr);

    // Reads the rows offered to the server type and sets the buttons and notes they ask for.
    void ChargeMisesAJour(data::TSQLRest& bp, foundation::TTypeServeur type);
    // The first notes replace the editor's content; the later ones go in at the caret.
    void AjouteNotes(const std::string& html);
    // "Mettre à jour": the download, the check, the rename and the start of the new program;
    // false, after the failure message, when any step did not succeed.
    bool MetAJour();

    const support::TPlanMiseAjour& Plan() const { return fPlan; }
    support::TModeInstallation Mode() const { return fMode; }

    QTextBrowser* RichView1 = nullptr;
    QPushButton* BtNonMiseAJour = nullptr;
    QPushButton* BtMiseAJour = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* BtFermer = nullptr;

protected:
    // No close box and no Escape: only the buttons answer (a stop message cannot be passed by).
    void reject() override {}

private:
    void Button1Click();
    void MessageEchec(int code);

    support::TModeInstallation fMode;
    std::filesystem::path fDossierProgramme;
    support::TPlanMiseAjour fPlan;
    bool fIsPremierAjout = true;
    // the program replaces itself from here: not installed by the packages, a server to reach
    bool fMiseAJourOfferte = false;
};

} // namespace ardela::ui
