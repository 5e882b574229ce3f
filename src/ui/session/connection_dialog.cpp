/*
 * Runs the login in two pages: server and credentials first, then the list of bases open to that
 * user. Connecter puts one session in the shared session manager, tests it and has lignes_ filled;
 * RemplitListe mirrors lignes_ row for row in the list widget, and BaseChoisie turns the current
 * row back into an entry. Disconnect resets the dialogue to the first page and is called on
 * construction, before each attempt and on destruction. Execute shows the form and turns an
 * accepted choice into a connection. FServers holds the known servers with their logins, and its
 * indexes are those of the server combo.
 */
#include "ui/session/connection_dialog.h"

#include "data/connection/qd_session.h"
#include "foundation/core/scope_guard.h"
#include "foundation/log/ardela_log_manager.h"
#include "foundation/messages/interaction.h"
#include "foundation/platform/common_ardela.h"
#include "foundation/platform/program_folders.h"
#include "session/login/base_manager.h"
#include "session/login/reglages_connexion.h"
#include "session/login/server_list.h"
#include "session/login/uri_serveur.h"
#include "ui/foundation/qt_text.h"
#include "ui/foundation/run_handler.h"
#include "ui/session/local_server_login.h"
#include "ui/shell/messages_ecran.h"
#include "ui/support/dialogue_mise_ajour.h"
#include "ui/support/remote_assist_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QStringList>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace ardela::ui {

using foundation::Interaction;
using foundation::TArdelaLogManager;
using foundation::TSynLogInfo;

namespace {

// Without a log manager the text is dropped.
void Journal(const std::string& text)
{
    if (auto* log = TArdelaLogManager::Instance()) {
        log->Log(TSynLogInfo::sllInfo, text);
    }
}

// Not auto-default, so that Enter in a field goes to the page's main button and not to a link.
QPushButton* Lien(const QString& caption, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setFlat(true);
    button->setAutoDefault(false);
    return button;
}

} // namespace

TConnexionForm::TConnexionForm(std::unique_ptr<IServeursConnexion> servers, QWidget* parent)
    : QDialog(parent), FServers(std::move(servers))
{
    setWindowTitle(QStringLiteral("Connexion"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setMinimumSize(440, 500);

    auto* informations = new QGroupBox(QStringLiteral("Informations"), this);
    lUtilisateur = new QLabel(QStringLiteral("Utilisateur : "), informations);
    // this program has no web version of its own: the line would stay empty
    lblVersion1 = new QLabel(QStringLiteral("Version ArDeLa-Web : "), informations);
    lblVersion1->hide();
    Version2 = new QLabel(QStringLiteral("Version de cette interface : ") +
                              ToQString(foundation::TCommonArDeLa::VersionSoft()),
                          informations);
    auto* infoLayout = new QVBoxLayout(informations);
    infoLayout->addWidget(lUtilisateur);
    infoLayout->addWidget(lblVersion1);
    infoLayout->addWidget(Version2);

    pages_ = new QStackedWidget(this);
    auto* tsConnection = new QWidget(pages_);
    cbbServeurs = new QComboBox(tsConnection);
    btnEditerListe = Lien(QStringLiteral("Editer la liste"), tsConnection);
    cbbLogin = new QComboBox(tsConnection);
    cbbLogin->setEditable(true);
    edPassword = new QLineEdit(tsConnection);
    edPassword->setEchoMode(QLineEdit::Password);
    // a word, not a symbol the installed fonts may lack
    btnVoirPassword = new QPushButton(QStringLiteral("Voir"), tsConnection);
    btnVoirPassword->setToolTip(QStringLiteral("Maintenir appuyé pour voir le mot de passe"));
    btnVoirPassword->setAutoDefault(false);
    btnMotDePasseOublie = Lien(QStringLiteral("Mot de passe oublié"), tsConnection);
    chkEnregistrer = new QCheckBox(QStringLiteral("Enregistrer le mot de passe"), tsConnection);
    chkLog = new QCheckBox(QStringLiteral("Activer le log (debug)"), tsConnection);
    btnConnecter = new QPushButton(QStringLiteral("Se connecter"), tsConnection);
    auto* assistance = new QGroupBox(QStringLiteral("Assistance"), tsConnection);
    btnAssistance = new QPushButton(QStringLiteral("Prise en main à distance"), assistance);
    btnAssistance->setAutoDefault(false);
    txtAide = new QTextBrowser(assistance);
    auto* assistanceLayout = new QVBoxLayout(assistance);
    assistanceLayout->addWidget(btnAssistance);
    assistanceLayout->addWidget(txtAide);

    auto* serveurLigne = new QHBoxLayout;
    serveurLigne->addWidget(cbbServeurs, 1);
    serveurLigne->addWidget(btnEditerListe);
    auto* passwordLigne = new QHBoxLayout;
    passwordLigne->addWidget(edPassword, 1);
    passwordLigne->addWidget(btnVoirPassword);
    passwordLigne->addWidget(btnMotDePasseOublie);
    auto* connexionLayout = new QVBoxLayout(tsConnection);
    connexionLayout->addWidget(new QLabel(QStringLiteral("Se connecter au serveur :"), tsConnection));
    connexionLayout->addLayout(serveurLigne);
    connexionLayout->addWidget(new QLabel(QStringLiteral("Votre identifiant (email) :"), tsConnection));
    connexionLayout->addWidget(cbbLogin);
    connexionLayout->addWidget(new QLabel(QStringLiteral("Votre mot de passe :"), tsConnection));
    connexionLayout->addLayout(passwordLigne);
    connexionLayout->addWidget(chkEnregistrer);
    connexionLayout->addWidget(chkLog);
    connexionLayout->addWidget(btnConnecter);
    connexionLayout->addWidget(assistance);

    auto* tsListeBases = new QWidget(pages_);
    lstListeBases = new QListWidget(tsListeBases);
    edtFiltre = new QLineEdit(tsListeBases);
    btnOuvrir = new QPushButton(QStringLiteral("Ouvrir"), tsListeBases);
    btnDeconnecter = new QPushButton(QStringLiteral("Se déconnecter"), tsListeBases);
    btnDeconnecter->setAutoDefault(false);
    auto* boutons = new QHBoxLayout;
    boutons->addWidget(btnOuvrir);
    boutons->addWidget(btnDeconnecter);
    auto* listeLayout = new QVBoxLayout(tsListeBases);
    listeLayout->addWidget(new QLabel(QStringLiteral("Choisissez votre base :"), tsListeBases));
    listeLayout->addWidget(lstListeBases, 1);
    listeLayout->addWidget(new QLabel(QStringLiteral("Filtre :"), tsListeBases));
    listeLayout->addWidget(edtFiltre);
    listeLayout->addLayout(boutons);

    // The order counts: AfficheListe, SurListeBases and Tick use index 0 for the credentials and 1
    // for the list of bases.
    pages_->addWidget(tsConnection);
    pages_->addWidget(tsListeBases);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(informations);
    layout->addWidget(pages_, 1);

    timer_ = new QTimer(this);
    // One tick a second, so kTicksInactivite is a number of seconds without input. AfficheListe
    // starts the timer, not this constructor.
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, &TConnexionForm::Tick);
    // Set on the application and not on this window, so input to any widget resets the idle count,
    // and the loss of focus of the two combos is seen without subclassing them.
    qApp->installEventFilter(this);

    connect(cbbServeurs, &QComboBox::currentIndexChanged, this, [this] { ChoixServeur(); });
    // The combo is editable, so this signal also comes at each key typed, not just when an entry
    // is picked.
    connect(cbbLogin, &QComboBox::currentTextChanged, this, [this] { ChoixLogin(); });
    connect(btnConnecter, &QPushButton::clicked, this, [this] { RunHandler([this] { Connecter(); }); });
    connect(btnDeconnecter, &QPushButton::clicked, this, [this] { SeDeconnecter(); });
    connect(btnOuvrir, &QPushButton::clicked, this, [this] { RunHandler([this] { Ouvrir(); }); });
    // Goes through the button, whose click does nothing while it is disabled, so a double click
    // obeys the same condition as "Ouvrir".
    connect(lstListeBases, &QListWidget::itemDoubleClicked, btnOuvrir, &QPushButton::click);
    connect(edtFiltre, &QLineEdit::textChanged, this, [this] { RunHandler([this] { FiltreChange(); }); });
    connect(btnEditerListe, &QPushButton::clicked, this, [this] {
        if (FServers->Editer(this)) {
            RemplitServeurs();
            RunHandler([this] { FServers->Save(); });
        }
    });
    connect(btnMotDePasseOublie, &QPushButton::clicked, this, [this] { MotDePasseOublie(); });
    connect(btnAssistance, &QPushButton::clicked, this, [this] { PriseEnMainADistance(); });
    connect(chkLog, &QCheckBox::clicked, this, [this] { ActiverLog(); });
    connect(btnVoirPassword, &QPushButton::pressed, this,
            [this] { edPassword->setEchoMode(QLineEdit::Normal); });
    connect(btnVoirPassword, &QPushButton::released, this,
            [this] { edPassword->setEchoMode(QLineEdit::Password); });

    // These calls touch the widgets of both pages and timer_, so they come after all of them are
    // made. The two indexes are noted last, so that the first loss of focus finds no change and
    // does not reload the fields.
    RemplitServeurs();
    Disconnect();
    fCurrentServeur = cbbServeurs->currentIndex();
    fCurrentUser = cbbLogin->currentIndex();
}

// The filter goes first, so that no event reaches eventFilter while the dialogue is being taken
// down.
TConnexionForm::~TConnexionForm()
{
    qApp->removeEventFilter(this);
    Disconnect();
}

// Gives null when the dialogue is refused or closed, and also when no row is selected.
std::shared_ptr<session::TBase> TConnexionForm::Execute(std::unique_ptr<IServeursConnexion> servers,
                                                        QWidget* parent)
{
    TConnexionForm form(std::move(servers), parent);
    if (form.exec() != QDialog::Accepted) {
        return nullptr;
    }
    form.FServers->Save();
    const auto* base = form.BaseChoisie();
    // The connection is taken while form is alive: base points into its lignes_, which the
    // destructor empties through Disconnect.
    return base == nullptr ? nullptr : base->ConnexionToBase();
}

void TConnexionForm::showEvent(QShowEvent* event)
{
    // Read at each show and not in the constructor, so settings changed in between are taken into
    // account.
    const auto& reglages = session::ReglagesConnexion();
    // only the contacts that are set: without any, the help text has nothing to offer
    QStringList contacts;
    for (const std::string& contact : {reglages.TelephoneAssistance, reglages.EmailAssistance}) {
        if (!contact.empty()) {
            // Escaped because the text is set inside HTML: an ampersand or an angle bracket in a
            // contact would otherwise be read as markup.
            contacts << QStringLiteral("<b>%1</b>").arg(ToQString(contact).toHtmlEscaped());
        }
    }
    txtAide->setVisible(!contacts.isEmpty());
    // without the key that enciphers it no password is saved: the box would promise it in vain
    chkEnregistrer->setVisible(!reglages.CleConnexion.empty());
    // The separator closes one paragraph and opens the next with "ou": two contacts give two
    // paragraphs, the second starting with "ou", and a single contact gives one without it.
    txtAide->setHtml(QStringLiteral("<p>Besoin d'aide ?</p><p>Contactez-nous au %1</p>")
                         .arg(contacts.join(QStringLiteral("</p><p>ou "))));
    QDialog::showEvent(event);
}

// Is -1 while no server is selected; the methods that index FServers with it test for that first.
int TConnexionForm::ServeurCourant() const
{
    return cbbServeurs->currentIndex();
}

void TConnexionForm::RemplitServeurs()
{
    // clear and the first addItem would each emit a change of index and run ChoixServeur on a
    // half-filled list. It is called once by hand at the end instead.
    const QSignalBlocker bloque(cbbServeurs);
    cbbServeurs->clear();
    // An empty list is given the online server of the settings, so that there is something to
    // connect to.
    if (FServers->Count() == 0) {
        FServers->Add("En ligne", session::ReglagesConnexion().AdresseServeurEnLigne);
    }
    // Falls back to the first server when the last one used is no longer listed. With servers A, B
    // and C and "B" as the last, choisi ends at 1.
    int choisi = 0;
    for (int i = 0; i < FServers->Count(); ++i) {
        const auto name = FServers->Name(i);
        Journal("Serveur " + name);
        cbbServeurs->addItem(ToQString(name));
        if (name == FServers->LastServer()) {
            choisi = i;
        }
    }
    cbbServeurs->setCurrentIndex(choisi);
    // With a single server there is nothing to choose.
    cbbServeurs->setEnabled(FServers->Count() > 1);
    ChoixServeur();
}

// Replaces the logins with those kept for the server and selects the first. As the login combo's
// signals are blocked meanwhile, ChoixLogin has to be called at the end to bring in the password.
void TConnexionForm::ChoixServeur()
{
    const QSignalBlocker bloque(cbbLogin);
    cbbLogin->clear();
    const int serveur = ServeurCourant();
    if (serveur < 0) {
        return;
    }
    for (const auto& email : FServers->Logins(serveur)) {
        cbbLogin->addItem(ToQString(email));
    }
    chkEnregistrer->setChecked(false);
    edPassword->clear();
    cbbLogin->setCurrentIndex(cbbLogin->count() > 0 ? 0 : -1);
    ChoixLogin();
}

// Brings in the saved password of the login shown, or empties the field when there is none. Since
// this runs at each key typed in the login, a password entered before the email is wiped as soon
// as the email changes. The box follows the entry: ticked only if a password was kept.
void TConnexionForm::ChoixLogin()
{
    const int serveur = ServeurCourant();
    const auto login = cbbLogin->count() > 0 && serveur >= 0
                           ? FServers->FindLogin(serveur, ToStdString(cbbLogin->currentText()))
                           : std::nullopt;
    chkEnregistrer->setChecked(login && !login->Password.empty());
    edPassword->setText(login ? ToQString(login->Password) : QString());
}

// Called when either combo loses the focus. The server is tested first because ChoixServeur
// reloads the login as well. Noting the indexes afterwards means that leaving a combo without a
// change keeps a password already typed.
void TConnexionForm::cbbExit()
{
    if (cbbServeurs->currentIndex() != fCurrentServeur) {
        ChoixServeur();
    } else if (cbbLogin->currentIndex() != fCurrentUser) {
        ChoixLogin();
    }
    fCurrentServeur = cbbServeurs->currentIndex();
    fCurrentUser = cbbLogin->currentIndex();
}

// Builds one session from the fields and puts it through three tests: the connection itself, the
// update check (not for the local server) and a list with at least one base. Only after the last
// one are the login kept and the second page shown. As Disconnect runs first, an early return
// leaves the credentials page on screen.
void TConnexionForm::Connecter()
{
    Disconnect();
    const int serveur = ServeurCourant();
    if (serveur < 0) {
        return;
    }
    const auto uriTexte = FServers->URI(serveur);
    const auto email = ToStdString(cbbLogin->currentText());
    std::unique_ptr<data::TQDSession> nouvelle;
    if (uriTexte == session::kLocalServerUri) {
        // the local server is made on its first use, with the logon typed as its first user
        nouvelle = LocalServerSession(FServers->Name(serveur), email, ToStdString(edPassword->text()));
        // No session means that the local logon did not go through; the session manager has not
        // been touched yet.
        if (!nouvelle) {
            return;
        }
    } else {
        const auto uri = session::TUriServeur::Parse(uriTexte);
        if (!uri) {
            return;
        }
        nouvelle = std::make_unique<data::TQDSession>();
        nouvelle->Nom = FServers->Name(serveur);
        nouvelle->Protocol = data::TProtocol::SynopseHTTP;
        nouvelle->HostName = uri->Host;
        nouvelle->Port = uri->Port;
        nouvelle->HTTPS = uri->HTTPS;
        nouvelle->User = email;
        nouvelle->Password = ToStdString(edPassword->text());
    }
    auto& sessions = session::GetSessionManager();
    auto& multi = session::GetMultiBaseManager();
    // Emptied before the addition so that the new session is number 0, the index used for it below
    // and in Disconnect. From the Add on, nouvelle is moved from and must not be used.
    sessions.Clear();
    sessions.Add(std::move(nouvelle));
    try {
        multi.GetBaseManager(0).TestValiditeConnexion(uriTexte, email);
    } catch (const std::exception& e) {
        // Nothing to undo here: the Disconnect at the top has already reset the dialogue.
        Interaction().ShowMessage(e.what());
        return;
    }
    if (uriTexte != session::kLocalServerUri) {
        // the update check of the server's catalogue; a reference base that cannot be read
        // abandons the connection
        try {
            if (TDialogueMiseAjourArDeLa::Execute(sessions.GetSession(0), this).NouvelleVersionLancee) {
                // the new program takes over: this one ends without its quit question
                Disconnect();
                // Posted and not sent, so the window is closed from the event loop and not in the
                // middle of this method. Qt owns a posted event and deletes it.
                QCoreApplication::postEvent(this, new MessageEcran(kMsgConnexionFermee, 0, 0));
                return;
            }
        } catch (const std::exception& e) {
            Interaction().ShowMessage(e.what());
            Disconnect();
            return;
        }
    }
    {
        // Covers an exception in the steps below: the dialogue then goes back to the first page
        // with an empty list. The two normal exits dismiss it.
        foundation::ScopeGuard annule([&] { Disconnect(); });
        const bool avecBases = multi.ListeBase(lignes_, ToStdString(edtFiltre->text())) > 0;
        RemplitListe();
        btnOuvrir->setEnabled(avecBases);
        if (!avecBases) {
            Interaction().ShowMessage(
                "Utilisateur inconnu, mot de passe incorrect ou aucune base accessible pour cet utilisateur");
            annule.Dismiss();
            return;
        }
        FListeBaseUpdate = false;
        // The base remembered for this login is carried over into the new entry, or it would be
        // lost at each connection. With the box unticked the entry holds an empty password.
        const auto ancien = FServers->FindLogin(serveur, email);
        TLoginConnexion login{email,
                              chkEnregistrer->isChecked() ? ToStdString(edPassword->text()) : std::string(),
                              ancien ? ancien->Base : std::string()};
        FServers->AddLogins(serveur, login);
        // Selects the line whose text is exactly the base remembered, so that Enter opens it
        // again; if it is not in the list, row 0 is taken.
        const auto trouve = lstListeBases->findItems(ToQString(login.Base), Qt::MatchExactly);
        lstListeBases->setCurrentRow(trouve.isEmpty() ? 0 : lstListeBases->row(trouve.front()));
        AfficheListe(true);
        lUtilisateur->setText(QStringLiteral("Utilisateur : ") + ToQString(email));
        FServers->SetLastServer(FServers->Name(serveur));
        FServers->Save();
        // Dismissed last, so that a Save that raises still brings the user back to the first page.
        annule.Dismiss();
    }
}

// Resets the dialogue only: no line here takes the session out of the manager, which Connecter
// does with Clear before it adds the next. It can be called with no session at all, as the
// constructor may do; the journal then gets a plain line.
void TConnexionForm::Disconnect()
{
    auto& sessions = session::GetSessionManager();
    if (sessions.Count() > 0) {
        const auto& first = sessions.GetSession(0);
        Journal("Déconnexion de " + first.HostName + " (" + std::string(data::ProtocolName(first.Protocol)) +
                ", port " + std::to_string(first.Port) + ", " + first.User + ")");
    } else {
        Journal("TConnexionForm.Disconnect");
    }
    btnOuvrir->setEnabled(false);
    session::TBaseManager::ListeBaseClear(lignes_);
    // Run on the emptied lignes_, so that the widget holds no row without an entry behind it.
    RemplitListe();
    AfficheListe(false);
    lUtilisateur->setText(QStringLiteral("Utilisateur : "));
}

// Filling the servers again also reloads the login and its saved password, so a password that was
// typed but not kept disappears from the field.
void TConnexionForm::SeDeconnecter()
{
    Disconnect();
    RemplitServeurs();
}

// The default button moves with the page, so that Enter acts on the one that is visible. The idle
// count starts again from 0, and the timer is started only for the list of bases.
void TConnexionForm::AfficheListe(bool liste)
{
    pages_->setCurrentIndex(liste ? 1 : 0);
    btnOuvrir->setDefault(liste);
    btnConnecter->setDefault(!liste);
    inactivite_ = 0;
    if (liste) {
        timer_->start();
    } else {
        timer_->stop();
    }
}

// Asks the page itself and not a flag, so the answer also holds after Tick, which changes the page
// directly.
bool TConnexionForm::SurListeBases() const
{
    return pages_->currentIndex() == 1;
}

// To be called after each change to lignes_, or the row selected would lead BaseChoisie to another
// entry. Lines with the same text keep the order they had before the sort.
void TConnexionForm::RemplitListe()
{
    // the list is sorted by title and each line keeps its entry at the same position
    std::stable_sort(
        lignes_.begin(), lignes_.end(),
        [](const session::TLigneBase& a, const session::TLigneBase& b) { return a.Texte < b.Texte; });
    lstListeBases->clear();
    for (const auto& ligne : lignes_) {
        lstListeBases->addItem(ToQString(ligne.Texte));
    }
}

// Null when no row is selected or the row is outside lignes_. The pointer is not owned by the
// caller and holds only until lignes_ is cleared or filled again.
const session::TSQLDbList* TConnexionForm::BaseChoisie() const
{
    const int row = lstListeBases->currentRow();
    return row < 0 || row >= static_cast<int>(lignes_.size())
               ? nullptr
               : lignes_[static_cast<std::size_t>(row)].Base.get();
}

// A locked base shows its own message, or a general one if it has none, and the list stays open
// for another choice.
void TConnexionForm::Ouvrir()
{
    const auto* base = BaseChoisie();
    if (base == nullptr) {
        return;
    }
    if (base->Locked) {
        Interaction().ShowMessage(base->MsgLocked.empty()
                                      ? "La base est en cours de maintenance\rMerci de contacter "
                                        "l'assistance si l'arrêt persiste"
                                      : base->MsgLocked);
        return;
    }
    const int serveur = ServeurCourant();
    if (serveur >= 0) {
        // login is a copy, so the new title counts only once AddLogins has handed it back.
        // Connecter reads it at the next login to select the same base; Execute does the saving
        // after accept.
        if (auto login = FServers->FindLogin(serveur, ToStdString(cbbLogin->currentText()))) {
            login->Base = base->Titre;
            FServers->AddLogins(serveur, *login);
        }
    }
    accept();
}

// Asks the base manager for the list again at each change of the filter. It does nothing on the
// credentials page, without a base manager, or when called again while a refresh is running.
void TConnexionForm::FiltreChange()
{
    if (FListeBaseUpdate || session::GetMultiBaseManager().Count() == 0 || !SurListeBases()) {
        return;
    }
    FListeBaseUpdate = true;
    {
        // Resets the flag if the query raises; left at true, it would make the method ignore each
        // later change of the filter.
        foundation::ScopeGuard annule([&] { FListeBaseUpdate = false; });
        session::TBaseManager::ListeBaseClear(lignes_);
        session::GetMultiBaseManager().ListeBase(lignes_, ToStdString(edtFiltre->text()));
        RemplitListe();
        // The first row is selected again after each change, whatever was chosen before. With an
        // empty list the row is -1, and Ouvrir then stops on the null from BaseChoisie.
        lstListeBases->setCurrentRow(lignes_.empty() ? -1 : 0);
        annule.Dismiss();
    }
    FListeBaseUpdate = false;
}

void TConnexionForm::MotDePasseOublie()
{
    // the local server has no web site: its recovery code gives a new password
    if (const int serveur = ServeurCourant();
        serveur >= 0 && FServers->URI(serveur) == session::kLocalServerUri) {
        // True means that a new password was set, so the one in the field no longer serves and the
        // user is placed there to type the new one.
        if (RecuperationServeurLocal(ToStdString(cbbLogin->currentText()))) {
            edPassword->clear();
            edPassword->setFocus();
        }
        return;
    }
    const auto& reglages = session::ReglagesConnexion();
    Interaction().ShowMessage(
        "Vous allez être redirigé sur le site " + reglages.NomSiteWeb +
        ", vous cliquerez sur le bouton\r \"SE CONNECTER\" en haut à droite de l'écran et "
        "suivrez les étapes de réinitialisation.");
    if (!reglages.AdresseSiteWeb.empty()) {
        Interaction().OpenUrl(reglages.AdresseSiteWeb + "/vkr/Identification#ResetPass");
    }
    // the new password is made on the site: the window closes itself and the program ends
    QCoreApplication::postEvent(this, new MessageEcran(kMsgConnexionFermee, 0, 0));
}

// Handles the message that Connecter and MotDePasseOublie post. reject ends exec, so Execute
// returns null; the message then goes on to the parent window, if there is one, with 1 as its
// first argument instead of 0.
bool TConnexionForm::event(QEvent* e)
{
    if (static_cast<int>(e->type()) != kMsgConnexionFermee) {
        return QDialog::event(e);
    }
    reject();
    if (QWidget* fenetre = parentWidget()) {
        QCoreApplication::postEvent(fenetre, new MessageEcran(kMsgConnexionFermee, 1, 0));
    }
    return true;
}

void TConnexionForm::PriseEnMainADistance()
{
    // before any login: the remote-assistance window of the help menus
    TRemoteAssistForm::Execute(this);
}

// Runs on clicked, which a change made by code does not emit, so unticking the box after a refusal
// does not bring this method back in.
void TConnexionForm::ActiverLog()
{
    if (chkLog->isChecked()) {
        const foundation::MessageRequest question{
            "Vous avez demandez de mettre en place le log avancé.\rSi tout se passe bien vous recevrais à la "
            "fin du "
            "programme un mail ainsi que l'assistance contenant les derniers logs\rAu cas ou les logs sont "
            "stockés "
            "dans le répertoire \"" +
                foundation::DossierLog() +
                "\"\rPour continuer tel que défini -> \"OK\"\rPour annuler la demande -> \"CANCEL\"",
            foundation::DialogType::Confirmation,
            {foundation::Button::Ok, foundation::Button::Cancel}};
        if (Interaction().MessageDialog(question) != foundation::Answer::Ok) {
            chkLog->setChecked(false);
        }
    }
    // Reached after a refusal too: the box is then unticked and both settings are turned off. They
    // follow the final state of the box.
    if (auto* log = TArdelaLogManager::Instance()) {
        log->SetEnvoiLogByEmail(chkLog->isChecked());
        log->SetModeDebugAvance(chkLog->isChecked());
    }
}

// Brings back the credentials page once the idle time is reached and empties the password, so that
// an unattended screen asks for it again. lignes_ is left as it is, and the timer goes on: the
// steps repeat at each tick until some input resets the count.
void TConnexionForm::Tick()
{
    if (++inactivite_ >= kTicksInactivite) {
        pages_->setCurrentIndex(0);
        btnOuvrir->setDefault(false);
        btnConnecter->setDefault(true);
        edPassword->clear();
    }
}

// Only watches: it holds back no event itself and leaves the result to QDialog. As the filter is
// on the application, watched may be any object, hence the comparison with the two combos.
bool TConnexionForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && (watched == cbbServeurs || watched == cbbLogin)) {
        cbbExit();
    }
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::TouchBegin:
        // Mouse, wheel, keyboard and touch count as presence; other events, such as paints and
        // timers, do not, or the idle time would never be reached.
        inactivite_ = 0;
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace ardela::ui
