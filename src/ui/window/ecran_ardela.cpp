/*
 * Runs the main window, which holds one base in FBaseCourante and one screen in cadreEnCours_.
 * Menu items call ModeExecute; other requests are posted as MessageEcran events, which event()
 * treats at once or keeps in enAttente_ while an Occupe is alive. Screen changes reach
 * ModeExecuteInterne, which closes the current frame, tests the rights given by TableEcrans and
 * builds the next one. ActionOuvrirBaseExecute repeats EssaiOuverture until a base is open or the
 * person gives up, and ActionFermerBaseExecute takes it down again. EAbort is the quiet refusal,
 * as when a screen is kept over its pending edit.
 */
#include "ui/window/ecran_ardela.h"

#include "data/audit/piste_audit_dataset.h"
#include "data/connection/qd_connection.h"
#include "data/connection/qd_session.h"
#include "data/model/records_accounting.h"
#include "foundation/core/error_ardela.h"
#include "foundation/core/scope_guard.h"
#include "foundation/files/file_util.h"
#include "foundation/langues/langue.h"
#include "foundation/log/ardela_analyse.h"
#include "foundation/log/ardela_log_manager.h"
#include "foundation/messages/gestion_erreur.h"
#include "foundation/messages/interaction.h"
#include "foundation/platform/build_version.h"
#include "foundation/platform/common_ardela.h"
#include "foundation/platform/program_folders.h"
#include "foundation/work/curseur_attente.h"
#include "foundation/work/progress.h"
#include "session/base/base.h"
#include "session/base/correctifs.h"
#include "session/config/info_config.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/login/base_manager.h"
#include "session/reports/fast_report.h"
#include "session/rights/verif_droit.h"
#include "ui/exchange/send_mail_form.h"
#include "ui/foundation/form_progress.h"
#include "ui/foundation/patience_auto.h"
#include "ui/foundation/qt_text.h"
#include "ui/foundation/run_handler.h"
#include "ui/session/connection_dialog.h"
#include "ui/session/dialog_choix_context.h"
#include "ui/shell/couleur_rgpd.h"
#include "ui/shell/gestion_creation_base.h"
#include "ui/window/actions_locales.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <chrono>
#include <exception>

namespace ardela::ui {

namespace {

using data::TDroitAdmin;
using data::TDroitCompta;
using data::TDroitFichier;
using Test = DroitsEcran::Test;

// "Base.TypeBase" of the base, -1 when it has none.
std::int64_t TypeBaseConfiguree(session::TBase& base)
{
    // A missing value and one that is not a number both end as -1, so EssaiOuverture can find a
    // base without a type with the single test typeBase <= 0.
    return base.InfoConfig()
        .GetValue("Base.TypeBase", session::ConfigScope::None, foundation::Value(-1))
        .ToInt64Or(-1);
}

// The base of that file (by default the one of `base`) opened anew on the session of `base`,
// which outlives it, from the entry of its server's directory.
std::function<std::shared_ptr<session::TBase>()> Rouverture(const session::TBase& base,
                                                            std::string DBName = {})
{
    // The session and the name are copied now because the function runs later, when EssaiOuverture
    // has already closed the base; holding a reference to the base would leave it dangling.
    const data::TQDSession* session = base.Session();
    if (DBName.empty()) {
        DBName = base.Connection().DBName();
    }
    return [session, DBName]() -> std::shared_ptr<session::TBase> {
        // The directory is searched at the time of the call, so a base created meanwhile can be
        // found. An unknown session and an unknown name give the same error, which
        // ActionOuvrirBaseExecute shows before it offers the login window.
        auto* manager = session::GetMultiBaseManager().findBySession(session);
        const auto entree = manager != nullptr ? manager->InfoBaseParDBName(DBName) : nullptr;
        if (!entree) {
            throw session::EBaseManager("La base " + DBName + " n'est pas dans l'annuaire du serveur");
        }
        return manager->ConnexionToBase(*entree);
    };
}

// Origins of an entry, as VoirSaisie posts them in WParam. TraiteMessage turns them into a screen
// number: 1 and 2 lead to screens 3 and 4, 4 to screen 8, and 6 and 7 to the multi-line edit.
constexpr int kOrigineRecette = 1;
constexpr int kOrigineDepense = 2;
constexpr int kOrigineVirement = 4;
constexpr int kOrigineMultiligneDebit = 6;
constexpr int kOrigineMultiligneCredit = 7;

// This and the next two helpers fill DroitsEcran by position, in the order kind, file rights,
// accounting rights, administrator rights, function name. A change in the order of its fields must
// be followed here.
DroitsEcran Fichier(data::TDroitsFichier droits, const char* fonction)
{
    return {Test::Fichier, droits, {}, {}, fonction};
}

DroitsEcran Compta(data::TDroitsCompta droits, const char* fonction)
{
    return {Test::Compta, {}, droits, {}, fonction};
}

// Rights of the plan screens, which involve both accounting and plan administration. They are
// passed together to TVerifDroit::TestDroit, which decides how they combine.
DroitsEcran Plan(const char* fonction)
{
    return {Test::Combine,
            {},
            {TDroitCompta::dcLecture, TDroitCompta::dcEdition, TDroitCompta::dcAjout,
             TDroitCompta::dcSuppression},
            {TDroitAdmin::daGestionPlan},
            fonction};
}

// Without a log manager the line is dropped, so the window can log at any moment, even during its
// construction or destruction.
void LogEntree(const std::string& text)
{
    if (auto* log = foundation::TArdelaLogManager::Instance()) {
        log->Log(foundation::TSynLogInfo::sllEnter, text);
    }
}

void LogInfo(const std::string& text)
{
    if (auto* log = foundation::TArdelaLogManager::Instance()) {
        log->Log(foundation::TSynLogInfo::sllInfo, text);
    }
}

bool ModeDebug()
{
    const auto* log = foundation::TArdelaLogManager::Instance();
    return log != nullptr && log->ModeDebugAvance();
}

void Affiche(const std::string& texte, foundation::DialogType type)
{
    foundation::Interaction().MessageDialog({texte, type, foundation::kButtonsOk});
}

// Takes the namespace off the name Qt gives: in "ardela::ui::TEcriture" the last "::" is at
// position 10, so the text from 12 on, "TEcriture", is kept. A name without "::" is returned
// whole. The result serves the log, the error messages and, for a frame without an object name,
// the audit trail.
std::string NomClasse(const QObject& objet)
{
    std::string nom = objet.metaObject()->className();
    const auto fin = nom.rfind("::");
    return fin == std::string::npos ? nom : nom.substr(fin + 2);
}

// The steps of the opening in the timing analysis.
class Analyse {
public:
    static constexpr const char* kNom = "TEcranArDeLa.ActionOuvrirBaseExecute";
    // The measure starts here and ends in the destructor, so each way out of
    // ActionOuvrirBaseExecute closes it, the early return on EAbort included. Copies are forbidden
    // because each copy would end the same measure again.
    Analyse() { foundation::TArdelaAnalyse::Instance().Debut(kNom); }
    ~Analyse() { foundation::TArdelaAnalyse::Instance().Fin(kNom); }
    Analyse(const Analyse&) = delete;
    Analyse& operator=(const Analyse&) = delete;
    // Static, so that EssaiOuverture can add its steps without being handed the object.
    static void Etape(const std::string& etape) { foundation::TArdelaAnalyse::Instance().AddEtape(etape); }
};

} // namespace

// The list from which menus, rights and reopening are worked out. The last value of a row is the
// screen to tick and to reopen in its place: 11 gives 10, so the multi-line edit comes back as the
// multi-line list, and 0 means neither, as for 17. A row with an empty action, such as 300, gets
// no menu item here. The table is static, so pointers to its rows stay valid.
const std::vector<InfoEcran>& TableEcrans()
{
    using F = TDroitFichier;
    using C = TDroitCompta;
    static const std::vector<InfoEcran> table{
        {1, "actFamille", "&Famille", "TFamilleDetail", Fichier({F::dfLecture}, "FamilleDetail"), 1},
        {2, "actPersonne", "&Personne", "TPersonneDetail", Fichier({F::dfLecture}, "PersonneDetail"), 2},
        {3, "actRecette", "&Recette", "TRecetteDepense", Compta({C::dcLecture}, "RecetteDepense"), 3},
        {4, "actDepense", "&Dépense", "TRecetteDepense", Compta({C::dcLecture}, "RecetteDepense"), 4},
        {5, "actEcriture", "&Ecriture", "TEcriture", Compta({C::dcLecture}, "Ecriture"), 5},
        {6, "actEtat", "Etat", "TCadreEtat", {}, 6},
        {8, "actVirement", "&Virement", "TRecetteDepense", Compta({C::dcLecture}, "RecetteDepense"), 8},
        {9, "actGroupe", "&Groupe", "TGroupeDetail", Fichier({F::dfLecture}, "GroupeDetail"), 9},
        {10, "actMultiLigne", "&Multi-Lignes", "TMultiLigne", Compta({C::dcLecture}, "MultiLigne"), 10},
        {11, "actMultiLigneEdit", "actMultiLigneEdit", "TMultiLigneEdit",
         Compta({C::dcLecture}, "MultiLigneEdit"), 10},
        {12,
         "actNominative",
         "&Nominative",
         "TNominativeDetail",
         {Test::Combine, {F::dfLecture}, {C::dcAjout}, {}, "NominativeDetail"},
         12},
        {14, "actPointage", "Pointage", "TCadrePointage", Compta({C::dcLecture}, "CadrePointage"), 14},
        {15, "actMailing", "M&ailling", "TCadreMailingDetail",
         Fichier({F::dfLecture, F::dfMailing}, "CadreMailingDetail"), 15},
        {16, "actTache", "Tâche", "TCadreTacheDetail", {}, 16},
        {17, "actTableau", "Tableau", "TFrameTableau", Compta({C::dcLecture}, "FrameTableau"), 0},
        {20, "actAccueil", "Accueil", "TFrameAccueil", {}, 20},
        {21, "actRGPD", "RGPD", "TCadreRGPDDetail", {}, 21},
        {22, "actPointeuse", "Pointeuse", "TCadrePointeuseDetail", {}, 22},
        {23, "actPrevisionnel", "Previsionnel", "TCadrePrevisionels",
         Compta({C::dcLecture}, "CadrePrevisionels"), 23},
        {25,
         "actCerfa",
         "Gestion avancée des reçus fiscaux",
         "TCadreCerfas",
         {Test::Admin, {}, {}, {TDroitAdmin::daGestionPlan}, "CadreCerfas"},
         25},
        {26, "ActCalendrier", "Calendrier ArDeLa", "TCalendrierArDeLa", {}, 0},
        {27, "PlanEditSimplifie", "Edition du plan simplifié", "TCadreEditPlanComptable",
         Plan("CadreEditPlanComptable"), 0},
        {28, "PlanEditPlanInterne", "Edition du plan interne", "TCadreEditPlanInterne",
         Plan("TCadreEditPlanInterne"), 0},
        {29, "PlanEditAnalytiqueLieux", "Edition du plan analytique des lieux", "TCadreEditPlanAnalytiques",
         Plan("CadreEditPlanAnalytiques"), 0},
        {30, "PlanEditAnalytiqueAnim", "Edition du plan analytique des animations",
         "TCadreEditPlanAnalytiques", Plan("CadreEditPlanAnalytiques"), 0},
        {31, "PlanEditAnalytiqueLucr", "Edition du plan analytique des activités lucratives",
         "TCadreEditPlanAnalytiques", Plan("CadreEditPlanAnalytiques"), 0},
        {300, "", "Gestion de l'affichage des champs (\"TableFormat\")", "TCadreBP_TableFormat", {}, 0},
    };
    return table;
}

// Null for a number that is not in the table; the callers test for it.
const InfoEcran* InfoEcranDe(int Numero)
{
    for (const auto& info : TableEcrans()) {
        if (info.Numero == Numero) {
            return &info;
        }
    }
    return nullptr;
}

// Counted and not a flag, since a message being treated can open a screen, which takes an Occupe
// of its own.
TEcranArDeLa::Occupe::Occupe(TEcranArDeLa& ecran) : ecran_(ecran)
{
    ++ecran_.occupe_;
}

TEcranArDeLa::Occupe::~Occupe()
{
    // Only the outermost object hands the kept messages back; an inner one must not, as the work
    // around it is still going on.
    if (--ecran_.occupe_ > 0) {
        return;
    }
    // what came meanwhile is posted again, in order, to run after the current event
    while (!ecran_.enAttente_.empty()) {
        // Copied and taken off the queue before it is posted. Posting, and not treating it here,
        // keeps screens from being opened inside a destructor.
        const MessageEcran message = ecran_.enAttente_.front();
        ecran_.enAttente_.pop_front();
        ecran_.Poste(message.type(), message.WParam, message.LParam);
    }
}

CrochetFermeEcran::~CrochetFermeEcran()
{
    // An exception leaving a destructor would end the program, and EndFermeEcran can throw while
    // it reopens the screen, so the error is shown here instead.
    try {
        ecran_.EndFermeEcran();
    } catch (const std::exception& e) {
        foundation::AfficheException(e);
    }
}

TEcranArDeLa::TEcranArDeLa(FabriqueCadres fabrique, ListeServeurs serveurs, LigneCommande ligne,
                           QWidget* parent)
    : QMainWindow(parent), fabrique_(std::move(fabrique)), serveurs_(std::move(serveurs)),
      ligne_(std::move(ligne))
{
    LogEntree("TEcranArDeLa.FormCreate");
    setObjectName(QStringLiteral("EcranArDeLa"));
    // A function and not a pointer, so that the reports find the base open at the time they ask.
    // The destructor withdraws it, as it refers to this window.
    session::TFastReport::SetBaseFenetrePrincipale([this] { return Base(); });
    hote_ = new QWidget(this);
    hote_->setObjectName(QStringLiteral("HoteEcran"));
    auto* layout = new QVBoxLayout(hote_);
    layout->setContentsMargins(0, 0, 0, 0);
    // without a base the window would be empty: it says how to open one
    sansBase_ = new QLabel(QStringLiteral("Aucune base n'est ouverte.\nPour en ouvrir une : menu « Base », "
                                          "« Ouvrir », « Une base »."),
                           hote_);
    sansBase_->setObjectName(QStringLiteral("SansBase"));
    sansBase_->setAlignment(Qt::AlignCenter);
    layout->addWidget(sansBase_);
    setCentralWidget(hote_);
    // Must come before a base can be opened or closed: ActionFermerBaseExecute and ApresOuverture
    // use inactivite_ without testing it.
    SetTimeOut(std::make_unique<QtTickSource>(), &TDialogTimeOut::execute);
    CreeActions();
    LogInfo("TEcranArDeLa.FormCreate - 1");
    // Installed on the application, so the filter sees the events of dialogs and child widgets as
    // well as those of the window.
    qApp->installEventFilter(this);
    // the formats are French again whenever the program comes back to the front
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [](Qt::ApplicationState etat) {
        if (etat == Qt::ApplicationActive) {
            foundation::InitFormatsLangue(12);
        }
    });
    LogInfo("TEcranArDeLa.FormCreate - 2");
    // Wired once here; ApresOuverture starts the timer and ActionFermerBaseExecute stops it. The
    // test covers a tick that comes when no base is held.
    connect(&vivant_, &QTimer::timeout, this, [this] {
        if (FBaseCourante) {
            FBaseCourante->SignaleVivant();
        }
    });
    // Also sets whether sansBase_ shows, so the label must already exist.
    MetAJourTitre();
    resize(1024, 700);
}

session::IBaseComptable* TEcranArDeLa::Base() const
{
    // Lent, not given: FBaseCourante keeps ownership, and the pointer is void once the base is
    // closed. Callers should ask again after anything that can close it.
    return FBaseCourante.get();
}

TEcranArDeLa::~TEcranArDeLa()
{
    LogEntree("TEcranArDeLa.FormDestroy");
    // The function and the event filter both refer to this window, so they are withdrawn before
    // its parts are taken down.
    session::TFastReport::SetBaseFenetrePrincipale({});
    qApp->removeEventFilter(this);
    try {
        if (FGestionAssistance) {
            FGestionAssistance->FermeFenetres();
        }
        // the screen goes first: its engines still write the person's choices into the base
        if (auto* cadre = std::exchange(cadreEnCours_, nullptr)) {
            const std::unique_ptr<TFrameCadreDetail> libere(cadre);
            cadre->DeConnect(true);
        }
        // Moved out before closing, so that Base() already answers null while FermeBase runs.
        if (auto base = std::move(FBaseCourante)) {
            base->FermeBase();
        }
    } catch (const std::exception& e) {
        if (auto* log = foundation::TArdelaLogManager::Instance()) {
            log->LogActionErreur("TEcranArDeLa.FormDestroy", e);
        }
    }
}

void TEcranArDeLa::CreeActions()
{
    // Comes first, since the named menus and actions below are taken from it, and ConnecteActions
    // needs them in place.
    menus_ = std::make_unique<TMenusEcran>(*this);
    auto& menus = *menus_;
    FMenuEdition = menus.Menu(QStringLiteral("Editio&n"));
    FMenuAction = menus.Menu(QStringLiteral("Action"));
    ActionOuvrirBase = menus.Action("ActionOuvrirBase");
    ActionFermerBase = menus.Action("ActionFermerBase");
    ActionChangerContexte = menus.Action("ActionChangerContexte");
    ActionQuitterArdela = menus.Action("ActionQuitterArdela");
    actGenere = menus.Action("actGenere");
    ActionAffectionResultat = menus.Action("ActionAffectionResultat");
    for (const auto& info : TableEcrans()) {
        // Such a screen is opened by an item built elsewhere; see AjouteMenuBaseParametrage.
        if (info.Action[0] == '\0') {
            continue;
        }
        QAction* action = menus.Action(info.Action);
        // a screen that no unit registered is not offered
        menus.SetPresente(action, fabrique_.Existe(info.Numero));
        // The lambda keeps the action, because ModeExecute reads the screen number from it.
        connect(action, &QAction::triggered, this, [this, action] { ModeExecute(action); });
        actionsEcrans_.push_back(action);
    }
    ConnecteActions();
    FGestionAide = std::make_unique<TMenuAide>(nullptr, menus.Menu(QStringLiteral("A&ide")),
                                               session::TypeEcranAide::ea_acceuil, this);
    GereVisibiliteMenuByTypeBase();
}

// Finds the action by its "Tag" and gives null when there is none. Passed on to
// ModeExecuteInterne, that null means "close the current screen and open no other".
QAction* TEcranArDeLa::ActionEcran(int Numero) const
{
    for (QAction* action : actionsEcrans_) {
        if (action->property("Tag").toInt() == Numero) {
            return action;
        }
    }
    return nullptr;
}

void TEcranArDeLa::Coche(int Numero, bool Checked)
{
    // The tick goes to the action of the reopening screen: for 11 it is the item of screen 10 that
    // is ticked. An unknown screen or a reopening number of 0 changes nothing.
    const InfoEcran* info = InfoEcranDe(Numero);
    if (info == nullptr || info->Reouverture == 0) {
        return;
    }
    if (QAction* action = ActionEcran(info->Reouverture)) {
        action->setChecked(Checked);
    }
}

void TEcranArDeLa::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    // A window can be shown many times, after being hidden for instance, but the login is offered
    // the first time only.
    if (!premierAffichage_) {
        return;
    }
    premierAffichage_ = false;
    FEcranActif = kAucunEcran;
    // a value handed over by "/f" has no other running instance to go to: it stays here, and
    // the window stays empty
    if (ligne_.ValeursF.empty()) {
        // Posted, so the login window opens after this event has ended and not from inside the
        // showing of the main window.
        Poste(kMsgConnexion);
    }
}

void TEcranArDeLa::closeEvent(QCloseEvent* e)
{
    // The order of the tests matters: a forced closing asks nothing, and while a CrochetFermeEcran
    // holds the screen closed the answer is no, without a question.
    const bool accepte = fFermetureForcee ||
                         (FCountFermeEcran <= 0 &&
                          foundation::Interaction().MessageDialog(
                              {"Voulez-vous vraiment quitter ArDeLa ?", foundation::DialogType::Confirmation,
                               foundation::kButtonsYesNo}) == foundation::Answer::Yes);
    // The count is tested again because a forced closing skips the first test, and because it may
    // have changed while the question was on screen.
    if (!accepte || FCountFermeEcran > 0) {
        e->ignore();
        return;
    }
    try {
        // The base is closed before the event is accepted. A person who keeps a screen with its
        // pending edit therefore keeps the window as well, through the exception caught below.
        ActionFermerBaseExecute();
    } catch (const std::exception& ex) {
        // the window stays open with what could not be closed
        foundation::AfficheException(ex);
        e->ignore();
        return;
    }
    e->accept();
}

bool TEcranArDeLa::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::Wheel) {
        // the wheel over a lookup list moves its choice as the arrow keys do, whatever the style
        auto* liste = qobject_cast<QComboBox*>(watched);
        // With its list unfolded the box is left to scroll in the usual way; the keys replace the
        // wheel only when it is folded.
        if (liste != nullptr && !liste->view()->isVisible()) {
            // A negative angle is a turn towards the user: -120 sends the Down key and moves to
            // the next entry. The wheel event itself is then swallowed, or the choice would move
            // twice.
            const bool versUtilisateur = static_cast<QWheelEvent*>(e)->angleDelta().y() < 0;
            QKeyEvent touche(QEvent::KeyPress, versUtilisateur ? Qt::Key_Down : Qt::Key_Up, Qt::NoModifier);
            QCoreApplication::sendEvent(liste, &touche);
            return true;
        }
    }
    // Qt offers an unhandled key to the parents of the focused widget one after the other, and
    // this filter sees each attempt. Comparing with the focused widget treats the key once.
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F1 &&
        watched == QApplication::focusWidget()) {
        // the help page of the current screen instead of the standard help
        TMenuAide::ChargeWikiCourant();
        return true;
    }
    // The current screen sees the key before the focused widget does. A key it reports as handled
    // goes no further; the others follow their normal course.
    if (e->type() == QEvent::KeyPress && cadreEnCours_ != nullptr && watched == QApplication::focusWidget()) {
        bool handled = false;
        cadreEnCours_->AECadreDeailShortCut(*static_cast<QKeyEvent*>(e), handled);
        if (handled) {
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

void TEcranArDeLa::Poste(int message, std::int64_t wParam, std::int64_t lParam)
{
    // Qt takes ownership of the event and deletes it after delivery, so it must come from new and
    // not be used afterwards.
    QCoreApplication::postEvent(this, new MessageEcran(message, wParam, lParam));
}

bool TEcranArDeLa::event(QEvent* e)
{
    const int type = e->type();
    // The cast below relies on this range holding MessageEcran events alone. A new message needs a
    // value between these two bounds, or it would go to QMainWindow and be lost.
    if (type < kMsgVoirFamille || type > kMsgEtat) {
        return QMainWindow::event(e);
    }
    const auto& message = *static_cast<MessageEcran*>(e);
    // A dialog or processEvents runs the event loop in the middle of some work, and a message
    // treated then could replace the screen that work is using. A copy is kept, since Qt deletes
    // the event after this call, and the last Occupe posts it again.
    if (occupe_ > 0) {
        enAttente_.push_back(message);
        return true;
    }
    const Occupe occupe(*this);
    RunHandler([&] { TraiteMessage(message); });
    return true;
}

void TEcranArDeLa::TraiteMessage(const MessageEcran& message)
{
    switch (static_cast<int>(message.type())) {
    case kMsgVoirFamille:
        OuvreEcranEtCharge(1, message.WParam);
        break;
    case kMsgVoirPersonne:
        OuvreEcranEtCharge(2, message.WParam);
        break;
    case kMsgVoirMultiligneEdit:
        // Both numbers go to the frame through Connect and not through Charge: first the
        // multi-line number, then that of the entry.
        ModeExecuteInterne(ActionEcran(11),
                           {foundation::Value(message.WParam), foundation::Value(message.LParam)});
        break;
    case kMsgVoirMultiligne:
        OuvreEcranEtCharge(10, message.LParam);
        break;
    case kMsgOuvreBase:
        ActionOuvrirBaseExecute();
        break;
    case kMsgVoirSaisie:
        // Only the low byte holds the origin; higher bits are ignored.
        switch (message.WParam & 0xFF) {
        case kOrigineRecette:
        case kOrigineDepense:
        case kOrigineVirement:
            // Recette and depense are two below their screens, 1 + 2 = 3 and 2 + 2 = 4, but
            // virement would give 6, which is the state screen, so it is set to 8 by hand.
            OuvreEcranEtCharge(static_cast<int>(message.WParam & 0xFF) == kOrigineVirement
                                   ? 8
                                   : static_cast<int>(message.WParam & 0xFF) + 2,
                               message.LParam);
            break;
        case kOrigineMultiligneDebit:
        case kOrigineMultiligneCredit:
            // The number of the multi-line is not known here, so 0 is sent in its place along with
            // the number of the entry.
            Poste(kMsgVoirMultiligneEdit, 0, message.LParam);
            break;
        default:
            break;
        }
        break;
    case kMsgGenere:
        // Goes through the action, so the work is the same as from the menu.
        actGenere->trigger();
        break;
    case kMsgAffectationResultat:
        ActionAffectionResultat->trigger();
        break;
    case kMsgConnexion:
        // Posted again and not called, which leaves the event loop one more turn before the login
        // window.
        Poste(kMsgOuvreBase);
        break;
    case kMsgEtat:
        ModeExecuteInterne(ActionEcran(6), {});
        AttendCadre(6);
        break;
    case kMsgConnexionFermee:
        // the login window sent the person to the site to make a new password: the program ends,
        // without the question, as no base is open while it shows
        if (message.WParam == 1) {
            // Set before close(), because closeEvent reads it to skip the question.
            fFermetureForcee = true;
            close();
        }
        break;
    default:
        // the "/f" hand-over asks nothing of the window
        break;
    }
}

void TEcranArDeLa::OuvreEcranEtCharge(int Numero, std::int64_t Numero2)
{
    ModeExecuteInterne(ActionEcran(Numero), {});
    AttendCadre(Numero);
    // The screen may not have come: the rights were refused, no frame is registered, or its
    // connection failed. Charging a number into another frame, or into none, is avoided here.
    if (FEcranActif != Numero || cadreEnCours_ == nullptr) {
        return;
    }
    // Screens that do not take a number lack this interface and are left as they opened.
    if (auto* cadre = dynamic_cast<ICadreCharge*>(cadreEnCours_)) {
        cadre->Charge(Numero2);
    }
}

void TEcranArDeLa::AttendCadre(int Numero)
{
    // The number of passes is limited, so a frame that does not connect cannot hold the program
    // here. User input is kept out, so that no click can change the screen during the wait.
    for (int passe = 0; passe < kPassesAttenteCadre && cadreEnCours_ != nullptr &&
                        !cadreEnCours_->Connecter() && FEcranActif != Numero;
         ++passe) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

// This request and those after it are posted because opening a screen deletes the current frame,
// which may be the very caller: it has returned by the time the message is treated.
void TEcranArDeLa::VoirFamille(std::int64_t ANumero)
{
    Poste(kMsgVoirFamille, ANumero, 0);
}

void TEcranArDeLa::VoirPersonne(std::int64_t ANumero)
{
    Poste(kMsgVoirPersonne, ANumero, 0);
}

void TEcranArDeLa::VoirMultiligne(std::int64_t ANumeroMultiligne)
{
    // The number goes in LParam, where TraiteMessage reads it for this message; for a family or a
    // person it is read in WParam.
    Poste(kMsgVoirMultiligne, 0, ANumeroMultiligne);
}

void TEcranArDeLa::VoirMultiligneEdit(std::int64_t ANumeroMultiligne, std::int64_t ANumeroSaisie)
{
    Poste(kMsgVoirMultiligneEdit, ANumeroMultiligne, ANumeroSaisie);
}

void TEcranArDeLa::VoirSaisie(int Origine, std::int64_t ANumero)
{
    Poste(kMsgVoirSaisie, Origine, ANumero);
}

void TEcranArDeLa::AssistantResultat()
{
    Poste(kMsgAffectationResultat);
}

void TEcranArDeLa::SendOuvreBase()
{
    Poste(kMsgOuvreBase);
}

void TEcranArDeLa::AddExceptionReport(std::vector<std::string>& Lines)
{
    // Base and screen are each optional, since an error can occur before the login or between two
    // screens.
    if (FBaseCourante) {
        Lines.push_back("Base courante : " + FBaseCourante->NomBase());
    }
    if (cadreEnCours_ != nullptr) {
        cadreEnCours_->AddExceptionReport(Lines);
    }
}

void TEcranArDeLa::ModeExecute(QAction* Sender)
{
    RunHandler([&] { ModeExecuteInterne(Sender, {}); });
}

void TEcranArDeLa::FermeEcran()
{
    // Calls the inner method directly, without RunHandler, so that the EAbort of a screen kept by
    // its person reaches the caller. BeginFermeEcran and ActionFermerBaseExecute count on it to
    // stop before they change anything.
    ModeExecuteInterne(nullptr, {});
}

void TEcranArDeLa::FermeCadreCourant()
{
    if (auto* cadre = cadreEnCours_) {
        const TPatienceAuto patience(QStringLiteral("Déconnexion du cadre, veuillez patienter ..."), this);
        // the frame goes whatever its disconnection raises
        foundation::ScopeGuard libere([this, cadre] {
            cadreEnCours_ = nullptr;
            const std::unique_ptr<TFrameCadreDetail> detruit(cadre);
            cadre->removeDefaultMenu();
        });
        try {
            // After an inactivity closing the disconnection is forced, as nobody is there to
            // answer.
            cadre->DeConnect(fFermetureForceeOnTimeOut);
        } catch (const foundation::EAbort&) {
            // but the person kept the screen over its pending edit: it stays as it is
            libere.Dismiss();
            // Passed on so that the caller learns the screen is still there; without it the next
            // screen would be built beside this one.
            throw;
        }
    }
    // The tick is removed while FEcranActif still tells which item it belongs to, so the reset
    // must come second.
    Coche(FEcranActif, false);
    FEcranActif = kAucunEcran;
}

void TEcranArDeLa::ModeExecuteInterne(QAction* Sender, const foundation::TArrayVarRec& InfoComplementaire)
{
    // Keeps posted messages waiting until the change of screen is complete, as the closing and the
    // connection both let the event loop run.
    const Occupe occupe(*this);
    const foundation::PairGuard<TEcranArDeLa, &TEcranArDeLa::BeginWork, &TEcranArDeLa::EndWork> travail(
        *this);
    // No action means no screen, which is how FermeEcran uses this method.
    const int numero = Sender != nullptr ? Sender->property("Tag").toInt() : kAucunEcran;
    LogEntree("TEcranArDeLa.ModeExecute - Ecran n° " + std::to_string(numero));
    if (!FBaseCourante) {
        return;
    }
    {
        // A click has already changed the tick of a menu item when this runs. If the person keeps
        // the current screen, the exception passes here and its item is ticked again; once the
        // frame is closed the guard is cancelled.
        foundation::ScopeGuard annule([&] { Coche(FEcranActif, true); });
        FermeCadreCourant();
        annule.Dismiss();
    }
    // Set before the frame exists, so that FermeCadreCourant can remove the right tick if the
    // building fails.
    FEcranActif = static_cast<std::uint8_t>(numero);
    Coche(numero, true);
    if (numero == kAucunEcran) {
        return;
    }
    if (!FBaseCourante->Connection().Connected()) {
        Affiche("La commication avec le serveur à été coupée, veuillez essayer ultérieurement",
                foundation::DialogType::Error);
        // The message has just been shown, so the caller is stopped without a second one.
        throw foundation::EAbort();
    }
    const InfoEcran* info = InfoEcranDe(numero);
    if (info == nullptr) {
        FEcranActif = kAucunEcran;
        return;
    }
    try {
        // A refusal opens nothing: the former screen is already closed and the window stays empty.
        if (DroitsAccordes(*info)) {
            CreeCadre(numero, InfoComplementaire);
        }
    } catch (const foundation::EAbort&) {
    } catch (const std::exception& e) {
        try {
            // A frame that was partly built is removed before the error is shown, so it does not
            // stay under the message.
            FermeCadreCourant();
        } catch (const std::exception&) {
            // the first error is the one to show
        }
        foundation::AfficheException(e);
    }
}

bool TEcranArDeLa::DroitsAccordes(const InfoEcran& info)
{
    using session::TVerifDroit;
    auto& base = *FBaseCourante;
    const auto& droits = info.Droits;
    // One call for each kind of test, with the rights the table holds for the screen. Leaving the
    // switch without a match refuses the screen, so a new kind stays closed until it has its case.
    switch (droits.Kind) {
    case Test::Aucun:
        return true;
    case Test::Fichier:
        return TVerifDroit::TestDroitFichier(base, droits.Fichier, droits.Fonction, true);
    case Test::Compta:
        return TVerifDroit::TestDroitCompta(base, droits.Compta, droits.Fonction, true);
    case Test::Admin:
        return TVerifDroit::TestDroitAdmin(base, droits.Admin, droits.Fonction);
    case Test::Combine:
        return TVerifDroit::TestDroit(base, droits.Admin, droits.Compta, droits.Fichier, {}, droits.Fonction,
                                      true);
    }
    return false;
}

void TEcranArDeLa::CreeCadre(int Numero, const foundation::TArrayVarRec& InfoComplementaire)
{
    // Null when no unit has registered the screen; the window then stays empty.
    std::unique_ptr<TFrameCadreDetail> cadre = fabrique_.Cree(Numero, hote_);
    if (!cadre) {
        return;
    }
    // Hidden until Connect has filled it, so that the person does not see an empty form being
    // built.
    cadre->hide();
    if (Numero == kEcranAccueil) {
        // a new home frame held no base before its connection
        FGestionAide->ReloadItems(nullptr, session::TypeEcranAide::ea_acceuil);
    }
    cadre->SetMenus(FMenuEdition, FMenuAction);
    hote_->layout()->addWidget(cadre.get());
    // From here the frame is reached through cadreEnCours_, and FermeCadreCourant deletes it. It
    // is set before the connection so that a failure below can be cleaned up by that method.
    cadreEnCours_ = cadre.release();
    // Lets the wait window and the layout be drawn. User input stays out, and posted messages are
    // kept by the Occupe of ModeExecuteInterne.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const std::string classe = NomClasse(*cadreEnCours_);
    LogEntree("Connexion au cadre \"" + classe + "\"");
    try {
        const TPatienceAuto patience(QStringLiteral("Connection du cadre, veuillez patienter ..."), this);
        const auto debut = std::chrono::system_clock::now();
        cadreEnCours_->Connect(FBaseCourante.get(), InfoComplementaire);
        // After Connect, because the colours are applied to the fields the frame has by then.
        MetAJourCouleurRGPD(*cadreEnCours_,
                            [this](const std::string& cle) { return FBaseCourante->CouleurRGPD(cle); });
        const QString nom = cadreEnCours_->objectName();
        // The audit trail records the frame's object name, or its class when it has none, once the
        // connection has worked: a screen that failed to connect is not recorded as entered.
        FBaseCourante->PisteAuditDataset().EntreEcran(nom.isEmpty() ? classe : nom.toStdString());
        cadreEnCours_->show();
        if (auto* log = foundation::TArdelaLogManager::Instance()) {
            log->LogDuree(debut, "******* TEMPS DE CHARGEMENT " + classe + " = % ms");
        }
    } catch (const std::exception& e) {
        Affiche("ERREUR lors de la connection à " + classe + ": " + e.what(), foundation::DialogType::Error);
        // a screen that could not connect is not left half built in the window
        FermeCadreCourant();
        // The error has been shown and the frame deleted, so the method must not reach
        // AddDefaultMenu below.
        return;
    }
    cadreEnCours_->AddDefaultMenu();
}

void TEcranArDeLa::BeginWork()
{
    // Calls can be nested; the first one alone freezes the drawing and sets the wait cursor, and
    // EndWork undoes both when the count is back to 0. The menus are brought up to date before the
    // freeze.
    if (FOnWork++ == 0) {
        GereVisibiliteMenuByTypeBase();
        setUpdatesEnabled(false);
        foundation::DebutCurseurAttente();
    }
}

void TEcranArDeLa::EndWork()
{
    // A call without its BeginWork is ignored, which keeps the count from going below zero and the
    // next freeze from being missed.
    if (FOnWork <= 0) {
        return;
    }
    if (--FOnWork == 0) {
        setUpdatesEnabled(true);
        foundation::FinCurseurAttente();
    }
}

void TEcranArDeLa::BeginFermeEcran(bool NeedBase)
{
    if (!FBaseCourante) {
        // A caller that needs a base is stopped quietly. For the others nothing is counted, as
        // there is no screen to close.
        if (NeedBase) {
            throw foundation::EAbort();
        }
        return;
    }
    if (FCountFermeEcran == 0) {
        // Noted before FermeEcran, which resets FEcranActif. Nested calls find the screen already
        // closed and must not replace the number noted by the first.
        FLastEcran = FEcranActif;
        FermeEcran();
    }
    // Counted after the closing: if the person keeps the screen, the exception leaves with the
    // count unchanged and the window can still be closed.
    ++FCountFermeEcran;
}

void TEcranArDeLa::EndFermeEcran()
{
    if (--FCountFermeEcran > 0) {
        return;
    }
    // Brings the count back from -1 when BeginFermeEcran found no base and counted nothing.
    FCountFermeEcran = 0;
    if (FBaseCourante && FBaseCourante->Valide()) {
        // Reopens the screen the table names for the last one: after 11 it is 10, after 17 none.
        // Without an action, ModeExecuteInterne leaves the window empty.
        const InfoEcran* info = InfoEcranDe(FLastEcran);
        QAction* action =
            info != nullptr && info->Reouverture != 0 ? ActionEcran(info->Reouverture) : nullptr;
        ModeExecuteInterne(action, {});
    } else {
        // The base was lost or made invalid while the screen was closed, so what remains is taken
        // down and a new opening is asked for, by a message that runs later.
        ActionFermerBaseExecute();
        Poste(kMsgOuvreBase);
    }
    MetAJourTitre();
}

void TEcranArDeLa::ActionOuvrirBaseExecute()
{
    LogEntree("TEcranArDeLa.ActionOuvrirBaseExecute");
    const Occupe occupe(*this);
    const Analyse analyse;
    bool ouverte = false;
    // Goes round again when the attempt asks for it or fails with an error, which is shown first.
    // An opened base, a dropped choice or an EAbort ends the loop.
    for (bool fini = false; !fini;) {
        try {
            const Ouverture issue = EssaiOuverture();
            ouverte = issue == Ouverture::Faite;
            fini = issue != Ouverture::AReprendre;
        } catch (const foundation::EAbort&) {
            return;
        } catch (const std::exception& e) {
            // the connection dialog comes back for a new attempt
            foundation::AfficheException(e);
        }
    }
    if (ouverte && FBaseCourante) {
        // Kept apart from the loop, because the base is open by now: an error in this last part is
        // shown and the base stays, where the loop would close it and start again.
        try {
            ApresOuverture();
        } catch (const std::exception& e) {
            foundation::AfficheException(e);
        }
    }
}

void TEcranArDeLa::OuvreBaseDuServeur(const std::string& DBName)
{
    if (FBaseCourante) {
        // Built while the current base is still open, as its session is needed to find the other
        // one. EssaiOuverture then closes the current base before it calls the function.
        FBaseSuivante = Rouverture(*FBaseCourante, DBName);
        ActionOuvrirBaseExecute();
    }
}

TEcranArDeLa::Ouverture TEcranArDeLa::EssaiOuverture()
{
    Analyse::Etape("DemandeOuvrirBase");
    if (fFermetureForceeOnTimeOut) {
        return Ouverture::Abandonnee;
    }
    // Taken out at once, so it serves for one attempt. If that reopening fails, the next turn
    // shows the login window and does not repeat the same error without end.
    auto suivante = std::exchange(FBaseSuivante, {});
    // One base at a time: the former is closed before another is chosen. If its screen is kept by
    // the person, the EAbort ends the opening and the base stays.
    ActionFermerBaseExecute();
    Analyse::Etape("ActionFermerBaseExecute");
    std::shared_ptr<session::TBase> base;
    {
        // the login window stands where the text telling how to open a base would show
        sansBase_->hide();
        const foundation::ScopeGuard remontre([this] { sansBase_->setVisible(!FBaseCourante); });
        base = suivante ? suivante() : TConnexionForm::Execute(serveurs_(), this);
    }
    Analyse::Etape("Création de la base (dont choix par l'utilisateur)");
    if (!base) {
        return Ouverture::Abandonnee;
    }
    TFormProgress fenetre(this);
    fenetre.SetTitre(QStringLiteral("Chargement en cours, veuillez patienter ..."));
    fenetre.show();
    auto& progress = fenetre.Progress();
    // Five steps for the five calls to progress.Next() in this method; adding or removing one
    // changes this number.
    progress.SetMaximum(5);
    // Held by the window from here on, so each later way out that gives up must close it through
    // ActionFermerBaseExecute.
    FBaseCourante = std::move(base);
    auto& courante = *FBaseCourante;
    const auto typeBase = TypeBaseConfiguree(courante);
    if (typeBase <= 0) {
        // on the local server, where no support member is, its new base is given its type by the
        // user it was made for, who alone has rights on it
        const bool local = SurServeurLocal(&courante);
        if (courante.IsMembreAssistance() || local) {
            try {
                // The progress window would cover the creation window.
                fenetre.hide();
                TGestionCreationBase::Execute(courante, this);
            } catch (const std::exception& e) {
                foundation::AfficheException(e);
            }
        } else {
            Affiche("Paramétrage de la base incorrecte : Contactez l'assistance",
                    foundation::DialogType::Error);
        }
        // a base left held unopened would let screens open on it: it is closed in every case,
        // and a local base that now has its type opens again at once
        if (local && TypeBaseConfiguree(courante) > 0) {
            // Prepared before the closing on the next line, after which neither courante nor its
            // session can be reached through the base. The type is read again from the
            // configuration, as the user may have left the creation window without choosing one.
            FBaseSuivante = Rouverture(courante);
        }
        ActionFermerBaseExecute();
        if (FBaseSuivante) {
            // The next turn of the loop finds FBaseSuivante and opens the base without a login.
            return Ouverture::AReprendre;
        }
        throw foundation::EAbort();
    }
    Analyse::Etape("Initialisation phase 1");
    GereVisibiliteMenuByTypeBase();
    Analyse::Etape("GereVisibiliteMenuByTypeBase");
    progress.Next();
    auto& contexte = courante.ContexteUtilisateur();
    const bool charge = contexte.Load(&progress, true);
    Analyse::Etape("Chargement du contexte utilisateur");
    progress.Next();
    TID exercice = contexte.ExerciceID();
    TID secteur = contexte.SecteurID();
    // With one fiscal year and one sector there is nothing to choose, so the dialog is skipped;
    // two years and one sector bring it up, unless the context opens by itself.
    const bool unSeul = charge && courante.Connection().TableRecordCount("Exercices", "") == 1 &&
                        courante.SecteurNombre() == 1;
    if (charge && (contexte.AutoOpen() || unSeul)) {
        exercice = courante.AnneeExercice();
        secteur = courante.SecteurCourant();
    } else {
        // the progress window would stay over the dialog the user has to answer
        fenetre.hide();
        if (!TDialogChoixContextForm::Execute(&courante.RestClient(), contexte, exercice, secteur, this)) {
            // no fiscal year to work on, so no base to show: the user chooses again or gives up
            ActionFermerBaseExecute();
            return Ouverture::AReprendre;
        }
        fenetre.show();
    }
    // The same test as at the start: once inactivity has closed the base, courante may refer to an
    // object already released, so nothing below may use it.
    if (fFermetureForceeOnTimeOut) {
        return Ouverture::Abandonnee;
    }
    // The fiscal year and the sector are put in place before OuvreBase, which opens the base for
    // them.
    courante.MetAJourContexteAndCo(exercice, secteur, false, &progress);
    if (courante.IsMembreAssistance()) {
        contexte.UpdateDroitAssistance();
    }
    Analyse::Etape("Mise à jour du contexte and co");
    courante.OuvreBase();
    Analyse::Etape("Ouverture de la base");
    progress.Next();
    session::PassageCorrectifs::Execute(courante, &progress);
    Analyse::Etape("Passage des correctifs");
    progress.Next();
    MetAJourTitre();
    // The steps above show progress and can let events run; if the base went meanwhile, the
    // opening ends without reporting success.
    if (!FBaseCourante) {
        throw foundation::EAbort();
    }
    progress.Next();
    return Ouverture::Faite;
}

void TEcranArDeLa::SetInstances(Instances* instances)
{
    instances_ = instances;
    if (instances_ != nullptr) {
        // the other running instances are listed under "Ouvrir" of "Base"
        QMenu* ouvrir = nullptr;
        // The submenu is found by its exact title, so renaming it means changing this text too.
        // With no match the pointer stays null.
        for (QMenu* sous : menus_->Menu(QStringLiteral("Base"))->findChildren<QMenu*>()) {
            if (sous->title() == QStringLiteral("Ouvrir")) {
                ouvrir = sous;
            }
        }
        instances_->SetMenu(ouvrir);
    }
}

void TEcranArDeLa::SetTimeOut(std::unique_ptr<ITickSource> source, Inactivite::TAvertissement avertit)
{
    inactivite_ = std::make_unique<Inactivite>(
        *this, [this] { return ToQString(fCurrentCaption); },
        [this] {
            // the base is closed and the logout audited before the program ends
            fFermetureForceeOnTimeOut = true;
            ActionFermerBaseExecute();
        },
        std::move(source), std::move(avertit));
}

void TEcranArDeLa::ApresOuverture()
{
    // Both timers run while a base is open; ActionFermerBaseExecute stops them.
    inactivite_->Start();
    vivant_.start(session::TBase::kIntervalleVivantMs);
    auto& base = *FBaseCourante;
    if (base.IsMembreAssistance()) {
        // Created at the first opening by a support member and kept for the next ones. It receives
        // a function and not the base, so it follows each change of base.
        if (!FGestionAssistance) {
            FGestionAssistance = std::make_unique<TGestionAssistance>([this] { return Base(); }, this);
        }
        FGestionAssistance->AddMenu(menus_->Menu(QStringLiteral("Assistance (niv1)")),
                                    menus_->Menu(QStringLiteral("Assistance (niv2)")));
        AjouteMenuBaseParametrage();
        // Called again because the menus just added were not there when the opening set the
        // visibility.
        GereVisibiliteMenuByTypeBase();
    }
    if (instances_ != nullptr) {
        const auto* session = base.Session();
        instances_->OpenBase(base.NomBase(), base.Connection().DataBase,
                             session != nullptr ? session->Nom : "");
    }
    if (base.Cloturee()) {
        Affiche("Attention ! La base a été clôturée, aucune modification n'est possible !",
                foundation::DialogType::Warning);
    }
    if (auto* log = foundation::TArdelaLogManager::Instance()) {
        log->SetEmailUtilisateurCourant(base.NomUtilisateur());
    }
    if (informationRGPD_) {
        base.AfficherEcranRGPD(informationRGPD_);
    }
    // Last, because the home screen needs the base, its rights and the menus in their final state.
    ModeExecute(ActionEcran(kEcranAccueil));
}

void TEcranArDeLa::EcritInfoTechnique()
{
    // what helps the support staff, never a password nor a key
    auto& base = *FBaseCourante;
    std::string texte = "Version : " + foundation::TCommonArDeLa::VersionSoft() + "\r\n";
    texte += "Base : " + base.NomBase() + "\r\n";
    texte += "Type de base : " + std::to_string(base.TypeBaseNum()) + "\r\n";
    texte += "Utilisateur : " + base.NomUtilisateur() + "\r\n";
    // The base can be held without being valid, when its opening stopped halfway; year, sector and
    // the mail details are then left out.
    if (base.Valide()) {
        texte += "Exercice : " + std::to_string(base.AnneeExercice()) + "\r\n";
        texte += "Secteur : " + base.SecteurCourantNom() + "\r\n";
    }
    if (const auto* session = base.Session()) {
        texte += "Serveur : " + session->HostName + "\r\n";
    }
    if (base.Valide()) {
        texte += TSendMailForm::InitMemoInfo(base);
    }
    // The octal mode 0600 lets the owner of the file read and write it and gives nothing to other
    // accounts.
    foundation::EcritFichierSur(foundation::DossierUserData() + "Log/Info.txt", texte, 0600);
}

void TEcranArDeLa::ActionFermerBaseExecute()
{
    LogEntree("TEcranArDeLa.ActionFermerBaseExecute");
    // a screen kept by its person over a pending edit keeps the base open too
    if (FBaseCourante && FBaseCourante->Valide()) {
        // Done before anything is stopped: if the person keeps the screen, the EAbort leaves here
        // with the timers, the base and the instance list as they were.
        FermeEcran();
    }
    // This part and the end of the method also run when no base is open, so the method can be
    // called at any time and simply brings the menus and the title up to date.
    inactivite_->Stop();
    vivant_.stop();
    if (FBaseCourante && instances_ != nullptr) {
        instances_->CloseBase();
    }
    if (FBaseCourante) {
        if (ModeDebug()) {
            // Before the closing, since it reads the name, the user and the session from the base.
            EcritInfoTechnique();
        }
        const foundation::PairGuard<TEcranArDeLa, &TEcranArDeLa::BeginWork, &TEcranArDeLa::EndWork> travail(
            *this);
        if (FGestionAssistance) {
            FGestionAssistance->FermeFenetres();
        }
        if (FBaseCourante->Valide()) {
            FermeEcran();
            // The logout is written while the base can still take it, and only for a base whose
            // opening was completed.
            FBaseCourante->PisteAuditDataset().UserLogout(data::TArDeLaClientType::lctDesktop, false, 0);
        }
        // The member is empty before FermeBase runs, so Base() answers null from here on even if
        // the closing fails. The local pointer keeps the object alive until the end of the block.
        const auto base = std::move(FBaseCourante);
        try {
            base->FermeBase();
        } catch (const std::exception& e) {
            // the window no longer holds the base: nothing is shown
            if (auto* log = foundation::TArdelaLogManager::Instance()) {
                log->LogActionErreur("TEcranArDeLa.ActionFermerBaseExecute", e);
            }
        }
        FGestionAide->ReloadItems(nullptr, session::TypeEcranAide::ea_acceuil);
    }
    GereVisibiliteMenuByTypeBase();
    MetAJourTitre();
}

void TEcranArDeLa::ActionChangerContexteExecute()
{
    RunHandler([&] {
        const CrochetFermeEcran crochet(*this, true);
        // Replaces the number that the hook has just noted, so its end opens the home screen and
        // not the previous one, which showed the former year or sector. This holds even when the
        // dialog is cancelled.
        FLastEcran = kEcranAccueil;
        auto& contexte = FBaseCourante->ContexteUtilisateur();
        TID exercice = contexte.ExerciceID();
        TID secteur = contexte.SecteurID();
        if (TDialogChoixContextForm::Execute(&FBaseCourante->RestClient(), contexte, exercice, secteur,
                                             this)) {
            // The context changes while no screen is open, so no frame holds data of the former
            // one.
            FBaseCourante->MetAJourContexteAndCo(exercice, secteur, false, nullptr);
        }
    });
}

void TEcranArDeLa::MetAJourTitre()
{
    // the product's name where the web product's empty version would stand, so that the
    // title neither starts nor ends with a blank
    std::string titre =
        std::string(foundation::build::kProductName) + " (" + foundation::TCommonArDeLa::VersionSoft() + ")";
    // A base still being opened or closed is not named: its year and sector may not be readable
    // yet.
    if (FBaseCourante && FBaseCourante->Valide()) {
        auto& base = *FBaseCourante;
        titre += " - Base : " + base.Caption();
        if (const auto* exercice = base.ContexteUtilisateur().Exercice()) {
            titre += " - " + exercice->Intitule;
        }
        if (const std::string secteur = base.SecteurCourantNom(); !secteur.empty()) {
            titre += " - " + secteur;
        }
        const auto* session = base.Session();
        // The empty domain is tested first, because find() matches an empty text in any host name
        // and each server would be taken for the test one.
        if (!domaineServeurTest_.empty() && session != nullptr &&
            session->HostName.find(domaineServeurTest_) != std::string::npos) {
            titre += " - CONNEXION AU SERVEUR ALPHA";
        }
    }
    if (ModeDebug()) {
        titre += " - MODE DEBUG ACTIVE";
    }
    // Kept for the inactivity warning, which reads it through the function given in SetTimeOut.
    fCurrentCaption = titre;
    setWindowTitle(ToQString(titre));
    // The text that tells how to open a base shows exactly while none is held, so a method that
    // changes FBaseCourante should end by calling this one.
    sansBase_->setVisible(!FBaseCourante);
}

} // namespace ardela::ui
