/*
 * Shows the support telephone number and, on "Continuer", starts a remote-control program or opens
 * a web page. The constructor picks one of three modes from the settings and prepares FFileName
 * and FArguments; Continuer then only follows that mode. The command and download paths both end
 * in Demarre, which launches the program and reports a failed start. Nothing on these paths closes
 * the window, so the user can try again after a failure.
 */
#include "ui/support/remote_assist_form.h"

#include "foundation/messages/interaction.h"
#include "foundation/platform/process_util.h"
#include "foundation/platform/program_folders.h"
#include "session/login/reglages_connexion.h"
#include "support/miseajour/telechargement.h"
#include "ui/foundation/patience_auto.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ardela::ui {

namespace fs = std::filesystem;

namespace {

// Shared by three cases: a configured path that is not a file, a program that does not start, and
// settings that give no command, server or page.
void MessageAbsent()
{
    foundation::Interaction().MessageDialog(
        {"Erreur: Il semblerait que le fichier d'assistance ne soit pas présent dans votre dossier "
         "d'installation. Merci de communiquer ce message à la personne vous prêtant assistance",
         foundation::DialogType::Error, foundation::kButtonsOk});
}

} // namespace

TRemoteAssistForm::TRemoteAssistForm(QWidget* parent)
    : QDialog(parent),
      FText("Cet écran vous permet de lancer le programme de prise en main à distance. Avant de continuer, "
            "merci de prendre contact avec l'assistance en composant le numéro suivant :"),
      FPhone(session::ReglagesConnexion().TelephoneAssistance)
{
    setWindowTitle(QStringLiteral("Assistance à distance"));
    auto* colonne = new QVBoxLayout(this);
    LabelTexte = new QLabel(QString::fromStdString(FText), this);
    LabelTexte->setWordWrap(true);
    colonne->addWidget(LabelTexte);
    LabelTelephone = new QLabel(QString::fromStdString(FPhone), this);
    LabelTelephone->setAlignment(Qt::AlignCenter);
    LabelTelephone->setStyleSheet(QStringLiteral("font-weight: bold; color: blue;"));
    colonne->addWidget(LabelTelephone);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    BtContinuer = new QPushButton(QStringLiteral("Continuer"), this);
    BtContinuer->setDefault(true);
    BtAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    boutons->addWidget(BtContinuer);
    boutons->addWidget(BtAnnuler);
    boutons->addStretch();
    colonne->addLayout(boutons);
    connect(BtContinuer, &QPushButton::clicked, this, [this] { Continuer(); });
    connect(BtAnnuler, &QPushButton::clicked, this, &QDialog::reject);

    // The order sets the priority: a configured command wins even when a download server is also
    // set. A command of {"outil", "-a", "1"} gives FFileName "outil" and FArguments {"-a", "1"};
    // begin() + 1 is valid because the list is known not to be empty. With neither setting, FMode
    // keeps its initial value Page and FFileName stays empty.
    const auto& commande = session::ReglagesConnexion().CommandeAssistance;
    if (!commande.empty()) {
        FMode = TMode::Commande;
        FFileName = commande.front();
        FArguments.assign(commande.begin() + 1, commande.end());
    } else if (!support::ReglagesTelechargement().AdresseServeur.empty()) {
        FMode = TMode::Telechargement;
        FFileName = fs::path(foundation::DossierUserData()) / kNomAssistance;
    }
}

void TRemoteAssistForm::Execute(QWidget* parent)
{
    TRemoteAssistForm fenetre(parent);
    fenetre.exec();
}

void TRemoteAssistForm::Continuer()
{
    switch (FMode) {
    case TMode::Commande:
        LanceCommande();
        break;
    case TMode::Telechargement:
        Telecharge();
        break;
    case TMode::Page:
        if (const auto& adresse = session::ReglagesConnexion().AdresseAssistance; !adresse.empty()) {
            foundation::Interaction().OpenUrl(adresse);
        } else {
            // nothing to reach the assistance with: said, not left silent
            MessageAbsent();
        }
        break;
    }
}

void TRemoteAssistForm::LanceCommande()
{
    // a bare name is looked up in PATH as the command line would; a path must name a program
    std::error_code erreur;
    // The error_code overload does not throw: a path that cannot be examined counts as missing and
    // gets the same message. For example, "/opt/outil" is tested here, while "outil" has no parent
    // path and goes straight to Demarre.
    if (FFileName.has_parent_path() && !fs::is_regular_file(FFileName, erreur)) {
        MessageAbsent();
        return;
    }
    Demarre(FFileName, FArguments);
}

void TRemoteAssistForm::Telecharge()
{
    std::error_code erreur;
    // The question is asked only when a file from an earlier run is there. Answering No falls
    // through to a new download into the same folder, and a failed existence test is treated as no
    // file.
    if (fs::exists(FFileName, erreur) &&
        foundation::Interaction().MessageDialog(
            {"Il semble que vous avez déjà procédé au téléchargement, voulez-vous exécuter ce fichier ?",
             foundation::DialogType::Confirmation, foundation::kButtonsYesNo}) == foundation::Answer::Yes) {
        // started only while it is still the publisher's file
        if (!support::SignatureEditeurValide(FFileName)) {
            // A refused file is neither deleted nor replaced here; pressing "Continuer" again and
            // answering No fetches another copy.
            EchecTelechargement(support::kSignatureRefusee);
            return;
        }
        Demarre(FFileName, {});
        return;
    }
    // Declared outside the inner block so that the result outlives the wait notice, which is gone
    // before an error message or the start of the tool.
    support::TResultatTelechargement resultat;
    {
        const TPatienceAuto patience(QStringLiteral("Téléchargement en cours... Veuillez patienter"), this);
        resultat = support::TelechargeFichier(support::ReglagesTelechargement().AdresseServeur,
                                              kNomAssistance, FFileName.parent_path());
    }
    if (resultat.Code != support::kTelechargementReussi) {
        EchecTelechargement(resultat.Code);
        return;
    }
    // the very file that was checked, under the name the file system gave it
    Demarre(resultat.Fichier, {});
}

// Last step of both the command and the download paths; the downloaded tool is started without
// arguments. A successful start shows nothing, only a failure is reported.
void TRemoteAssistForm::Demarre(const fs::path& programme, const std::vector<std::string>& arguments)
{
    if (!foundation::LanceProgramme(programme.string(), arguments)) {
        MessageAbsent();
    }
}

// Receives the download's own code or kSignatureRefusee when a kept file is turned down, so the
// number shown tells the assistance which step stopped.
void TRemoteAssistForm::EchecTelechargement(int code)
{
    foundation::Interaction().MessageDialog(
        {"Le téléchargement à échoué : \rContactez l'assistance (Code erreur = " + std::to_string(code) + ")",
         foundation::DialogType::Error, foundation::kButtonsOk});
}

} // namespace ardela::ui
