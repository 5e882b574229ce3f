/*
 * Finds out after a login whether a newer program exists, shows its notes and, if the user
 * accepts, downloads, installs and starts it. Execute drives the sequence: it settles the server
 * type, connects to the reference base, builds the dialog and has ChargeMisesAJour fill fPlan,
 * then shows the dialog only when the plan names a version. The button pressed comes back as the
 * modal result, and MetAJour runs once the dialog has closed, working from fPlan and the stored
 * program folder. The constructor settles fMiseAJourOfferte, which ChargeMisesAJour later reads to
 * decide whether a mandatory update may still be declined.
 */
#include "ui/support/dialogue_mise_ajour.h"

#include "data/connection/qd_connection.h"
#include "data/connection/qd_session.h"
#include "foundation/core/scope_guard.h"
#include "foundation/log/ardela_log_manager.h"
#include "foundation/messages/interaction.h"
#include "foundation/platform/process_util.h"
#include "foundation/platform/program_folders.h"
#include "foundation/text/version.h"
#include "session/login/reglages_connexion.h"
#include "session/reference/model_base_parametrage.h"
#include "support/miseajour/telechargement.h"
#include "ui/foundation/patience_auto.h"
#include "ui/foundation/qt_text.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextBlockFormat>
#include <QTextBrowser>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextList>
#include <QVBoxLayout>

namespace ardela::ui {

namespace fs = std::filesystem;
using support::TModeInstallation;

namespace {

// Without a log manager the text is dropped, so callers need no test of their own.
void LogInfo(const std::string& texte)
{
    if (auto* log = foundation::TArdelaLogManager::Instance()) {
        log->Log(foundation::TSynLogInfo::sllInfo, texte);
    }
}

} // namespace

TDialogueMiseAjourArDeLa::TDialogueMiseAjourArDeLa(TModeInstallation mode, fs::path dossierProgramme,
                                                   QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), fMode(mode),
      fDossierProgramme(std::move(dossierProgramme))
{
    setWindowTitle(QStringLiteral("Dialogue de mise à jour"));
    resize(769, 356);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    RichView1 = new QTextBrowser(this);
    // Otherwise a click on a link in the notes would load its target in place of the notes.
    RichView1->setOpenLinks(false);
    colonne->addWidget(RichView1, 1);

    auto* panneau = new QWidget(this);
    // 68 pixels high, more when the remark needs its lines
    panneau->setMinimumHeight(68);
    auto* ligne = new QHBoxLayout(panneau);
    BtNonMiseAJour = new QPushButton(QStringLiteral("Ne pas mettre à jour"), panneau);
    BtMiseAJour = new QPushButton(QStringLiteral("Mettre à jour (conseillé)"), panneau);
    BtMiseAJour->setDefault(true);
    auto* remarque = new QVBoxLayout;
    Label1 = new QLabel(
        QStringLiteral("REMARQUE : Si la mise à jour ne passe pas. Faire une reinstallation à partir "
                       "du lien ci-dessous. Bien fermer le logiciel avant de lancer l'installation."),
        panneau);
    Label1->setWordWrap(true);
    Label1->setStyleSheet(QStringLiteral("font-weight: bold; color: red;"));
    const auto& reglages = support::ReglagesTelechargement();
    Button1 = new QPushButton(ToQString(reglages.AdressePageTelechargement), panneau);
    // Push buttons in a dialog are auto-default, so Enter would open the download page whenever
    // this one had the focus.
    Button1->setAutoDefault(false);
    Button1->setVisible(!reglages.AdressePageTelechargement.empty());
    remarque->addWidget(Label1);
    remarque->addWidget(Button1);
    BtFermer = new QPushButton(QStringLiteral("Fermer le message"), panneau);
    BtFermer->hide();
    ligne->addWidget(BtNonMiseAJour);
    ligne->addWidget(BtMiseAJour);
    ligne->addLayout(remarque, 1);
    ligne->addWidget(BtFermer);
    colonne->addWidget(panneau);

    // done() ends exec() with the given value without passing through reject(), which is
    // overridden to do nothing. These three connections are therefore the ways the user can leave
    // the dialog, and Execute tells them apart by value.
    connect(BtNonMiseAJour, &QPushButton::clicked, this, [this] { done(kModalNonMiseAJour); });
    connect(BtMiseAJour, &QPushButton::clicked, this, [this] { done(kModalMiseAJour); });
    connect(BtFermer, &QPushButton::clicked, this, [this] { done(kModalFermer); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });

    // a program the packages installed, or one with no update server to reach, is not replaced
    // from here: the notes are shown and the update is left to the packages or a reinstallation
    fMiseAJourOfferte = fMode == TModeInstallation::miAutonome && !support::AdresseTelechargements().empty();
    // With a single button left, "Continuer" still ends with kModalNonMiseAJour, so Execute
    // reports no chosen row. For example, miAutonome with an empty download address lands here and
    // gets the reinstallation text, while miPaquet gets the text about the system's updates.
    if (!fMiseAJourOfferte) {
        BtMiseAJour->hide();
        BtNonMiseAJour->setText(QStringLiteral("Continuer"));
        Label1->setText(
            fMode == TModeInstallation::miPaquet
                ? QStringLiteral("Une nouvelle version est disponible : mettez à jour le logiciel par "
                                 "les mises à jour de votre système.")
                : QStringLiteral("Une nouvelle version est disponible : réinstallez le logiciel depuis "
                                 "sa page de téléchargement ou contactez l'assistance."));
        BtNonMiseAJour->setDefault(true);
    }
}

// Meant to be called once on a freshly built dialog: what it hides, disables or relabels is not
// put back, and a second call would append its notes to the first ones.
void TDialogueMiseAjourArDeLa::ChargeMisesAJour(data::TSQLRest& bp, foundation::TTypeServeur type)
{
    const auto catalogue = support::ChargeMisesAJour(
        bp, type, foundation::StrToVersion(foundation::TCommonArDeLa::VersionSoft()));
    fPlan = catalogue.Plan;
    if (fPlan.Obligatoire) {
        // refused only where the update is offered: the packages' users cannot take it from here
        BtNonMiseAJour->setEnabled(!fMiseAJourOfferte);
        BtMiseAJour->setText(QStringLiteral("Mettre à jour (obligatoire)"));
    }
    // Tested after the mandatory case so that it wins: with both flags set, the relabelled update
    // button is hidden again and BtFermer is the one button left.
    if (fPlan.MessageArret) {
        BtFermer->show();
        BtNonMiseAJour->hide();
        BtMiseAJour->hide();
        Label1->hide();
        Button1->hide();
        BtFermer->setDefault(true);
    }
    for (const auto& notes : catalogue.NotesHtml) {
        AjouteNotes(notes);
    }
    // Adding notes leaves the caret at the end of the text; going back to the start makes the
    // dialog open on the newest version.
    RichView1->moveCursor(QTextCursor::Start);
}

void TDialogueMiseAjourArDeLa::AjouteNotes(const std::string& html)
{
    if (fIsPremierAjout) {
        RichView1->setHtml(ToQString(html));
        // the caret after the newest notes: the older ones follow them
        RichView1->moveCursor(QTextCursor::End);
        fIsPremierAjout = false;
        return;
    }
    // This is a copy of the browser's cursor, standing where the previous call left the caret. If
    // the earlier notes ended in the middle of a paragraph, a new block with empty formats is
    // opened, so that neither their alignment nor their character style carries over.
    QTextCursor curseur = RichView1->textCursor();
    // each version's notes in paragraphs of their own, outside the list the notes before ended with
    if (!curseur.atBlockStart()) {
        curseur.insertBlock(QTextBlockFormat(), QTextCharFormat());
    }
    if (QTextList* liste = curseur.currentList()) {
        liste->remove(curseur.block());
    }
    // A block taken out of a list can keep the list's indentation in its own format; the plain
    // format brings the next notes back to the margin.
    curseur.setBlockFormat(QTextBlockFormat());
    curseur.insertHtml(ToQString(html));
    // Handing the copy back places the browser's caret after the notes just added, where the next
    // call resumes.
    RichView1->setTextCursor(curseur);
}

void TDialogueMiseAjourArDeLa::Button1Click()
{
    foundation::Interaction().OpenUrl(support::ReglagesTelechargement().AdressePageTelechargement);
}

// The code is either the one the download returned or kErreurTelechargement for the later steps. A
// failed rename and a failed start thus show the same number, and the log tells them apart: only
// the rename writes a failure line.
void TDialogueMiseAjourArDeLa::MessageEchec(int code)
{
    foundation::Interaction().ShowMessage(
        "Le téléchargement n'a pas réussi.\rVous pouvez : \r  * Réessayer dans quelques instants\r  * "
        "Reinstaller "
        "le logiciel depuis l'adresse " +
        support::ReglagesTelechargement().AdressePageTelechargement + "\r  * Contacter l'assistance sur " +
        session::ReglagesConnexion().EmailAssistance + "\rLe code erreur est " + std::to_string(code));
}

// Needs fPlan filled by ChargeMisesAJour, since the file to fetch is named there. Each step runs
// only if the one before succeeded, and every failure is shown here, so the caller has nothing
// more to report.
bool TDialogueMiseAjourArDeLa::MetAJour()
{
    support::TResultatTelechargement resultat;
    {
        // The inner block ends the wait notice before a failure message can appear. Its parent is
        // the dialog's parent because Execute calls this after exec() has returned, when the
        // dialog itself is no longer on screen.
        const TPatienceAuto patience(QStringLiteral("Téléchargement en cours... Veuillez patienter"),
                                     parentWidget());
        resultat = support::TelechargeFichier(support::AdresseTelechargements(), fPlan.MiseAjourACharger,
                                              fDossierProgramme);
    }
    if (resultat.Code != support::kTelechargementReussi) {
        MessageEchec(resultat.Code);
        return false;
    }
    LogInfo("Nouvelle version téléchargée \"" + resultat.Fichier.string() + "\"");
    fs::path nouveau;
    // An exception from the installation is turned into a message and false, so a failed rename
    // does not travel up through Execute and the running program carries on.
    try {
        nouveau = support::InstalleNouveauProgramme(resultat.Fichier, fDossierProgramme);
    } catch (const std::exception& e) {
        LogInfo(std::string("Renommage de la nouvelle version impossible : ") + e.what());
        MessageEchec(support::kErreurTelechargement);
        return false;
    }
    LogInfo("Renomée en \"" + nouveau.string() + "\"");
    if (!foundation::LanceProgramme(nouveau.string(), {"MiseAJourEnCours"})) {
        MessageEchec(support::kErreurTelechargement);
        return false;
    }
    return true;
}

TDialogueMiseAjourArDeLa::TIssue TDialogueMiseAjourArDeLa::Execute(data::TQDSession& session, QWidget* parent)
{
    const auto type = foundation::TCommonArDeLa::TypeServeurCourant(session.HostName);
    if (type == foundation::TTypeServeur::ts_inconnu) {
        const auto serveurs = foundation::TCommonArDeLa::Reglages();
        if (serveurs.production.empty() && serveurs.test.empty() && serveurs.motFormation.empty()) {
            // a program that knows none of the maker's servers has no catalogue to trust
            LogInfo("Pas de recherche de mise à jour : aucun serveur de l'éditeur n'est réglé");
            return {};
        }
        foundation::Interaction().ShowMessage(
            "Type de serveur inconnu : Contactez l'assistance (Ecran \"TProposeMiseAjourArDeLa\")");
        return {};
    }
    auto connexion = data::TQDConnection::CreateSession(session, "BP");
    connexion->Model = session::CreateModelBaseParametrage("BP");
    connexion->Connect();
    // Created after Connect, so it covers every later way out, including an exception while
    // reading the catalogue. The connection therefore stays open while the dialog is shown and
    // during the download. The lambda holds connexion by reference, so connexion must stay
    // declared before the guard.
    const foundation::ScopeGuard deconnecte([&] { connexion->Disconnect(); });
    const fs::path dossier = foundation::DossierProgramme();
    TDialogueMiseAjourArDeLa dialogue(support::ModeInstallation(dossier), dossier, parent);
    dialogue.ChargeMisesAJour(*connexion->RestClient(), type);
    TIssue issue;
    // No version to propose: with an IDLastVersion of 0 the dialog is destroyed without being
    // shown and the caller gets the default result, ID 0 and nothing started.
    if (dialogue.Plan().IDLastVersion <= 0) {
        return issue;
    }
    const int choix = dialogue.exec();
    if (choix == kModalFermer) {
        session::FinDuProgramme(0);
    }
    if (choix == kModalMiseAJour) {
        // The ID is recorded before the attempt, so a failed update returns the chosen row with
        // NouvelleVersionLancee false. Callers must test the flag, not the ID, to know whether the
        // new program runs.
        issue.ID = dialogue.Plan().IDLastVersion;
        issue.NouvelleVersionLancee = dialogue.MetAJour();
    }
    return issue;
}

} // namespace ardela::ui
