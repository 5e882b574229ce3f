// The main window offscreen on the demonstration base of a fresh local server: the base opened
// and closed, screens hosted after their rights check, the closing brackets, the requests that
// screens post, the first showing and the caption.
#include "ui/window/ecran_ardela.h"

#include "data/connection/qd_connection.h"
#include "data/model/model_ardela.h"
#include "data/model/sql_droits_secteur.h"
#include "data/model/sql_piste_audit.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/core/error_ardela.h"
#include "foundation/log/ardela_log_manager.h"
#include "foundation/platform/program_folders.h"
#include "session/base/base.h"
#include "session/contexts/contexte_utilisateur.h"
#include "ui/foundation/form_progress.h"
#include "ui/screens/cadre_accueil.h"
#include "ui/screens/shell_frames.h"
#include "ui/session/session_startup_fixture.h"
#include "ui/shell/manual_tick_source.h"
#include "ui/shell/messages_ecran.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace ardela::ui {
namespace {

using foundation::Value;
using namespace login_steps;

// Drives a real TEcranArDeLa through its public actions and checks it from four sides: its state,
// the questions recorded by interaction_, the audit rows in the base file, and a journal of the
// frames. The fixture's Ouvre queues the login, builds the window with CadreEssai frames added to
// the shell's own, shows it and processes events until a base is open. The dialogs that follow are
// handled by hooks, so each hook must be set before the action that shows its dialog. The frames
// write into the fixture's journal_, which tests clear before a step to read that step alone.
constexpr const char* kLogon = "marie@exemple.fr";
// One value serves both the input queued on interaction_ and the text typed in the login form. The
// debug test also searches the written information for it.
constexpr const char* kMotDePasse = "mot de passe";

// A screen that writes what the window asks of it.
class CadreEssai : public TFrameCadreDetail, public ICadreCharge {
public:
    // The journal is held by reference, so its owner must outlive the frame. echoue makes Connect
    // throw, which plays a screen whose connection fails.
    CadreEssai(QWidget* owner, int numero, std::vector<std::string>& journal, bool echoue)
        : TFrameCadreDetail(owner), numero_(std::to_string(numero)), journal_(journal), echoue_(echoue)
    {
        // This name comes back in the audit trail: number 16 gives "Essai16Cadre", which the
        // rights test counts in "Connexion à l'écran Essai16Cadre".
        setObjectName(QString::fromStdString("Essai" + numero_ + "Cadre"));
    }
    // Writes one line on entry and another once connected, so anything that happens in between
    // shows up between the two. The extra arguments are joined to the first line: 0 and 42 on
    // screen 11 give "Connect 11 0 42", and none gives "Connect 11".
    void Connect(session::IBaseComptable* Base, const foundation::TArrayVarRec& InfoComplementaire) override
    {
        TFrameCadreDetail::Connect(Base, InfoComplementaire);
        std::string infos;
        for (const auto& info : InfoComplementaire) {
            infos += " " + std::to_string(info.ToInt64Or(-1));
        }
        journal_.push_back("Connect " + numero_ + infos);
        // The failure comes after the first line and before SetConnecter, so the journal of a
        // failed frame holds "Connect 21" with no "fin Connect 21".
        if (echoue_) {
            throw std::runtime_error("table absente");
        }
        // The hook runs while the frame is not yet marked connected, which lets a test act in the
        // middle of an opening.
        if (PendantConnect) {
            PendantConnect();
        }
        SetConnecter(true);
        journal_.push_back("fin Connect " + numero_);
    }
    void DeConnect(bool Forcee) override
    {
        // The suffix makes a forced disconnection differ from a plain one. None of the journals
        // expected below holds it, so a change to forced disconnections would fail those
        // comparisons.
        journal_.push_back("DeConnect " + numero_ + (Forcee ? " forcé" : ""));
    }
    // The line carries the record number and not the screen's: "Charge 42" is known to come from
    // screen 3 only by the "Connect 3" before it.
    void Charge(std::int64_t Numero) override { journal_.push_back("Charge " + std::to_string(Numero)); }

    // Static because the window builds its frames itself through the factory, so a test has no
    // instance to set beforehand. It therefore applies to whichever test frame connects next.
    static inline std::function<void()> PendantConnect;

private:
    std::string numero_;
    std::vector<std::string>& journal_;
    bool echoue_;
};

class EcranArDeLaTest : public LocalServerStartupTest {
protected:
    // The hook is static and would otherwise carry over into the next test when a failure leaves
    // it set. The window goes next, while journal_ still exists for the frames it may hold.
    ~EcranArDeLaTest() override
    {
        CadreEssai::PendantConnect = nullptr;
        window_.reset();
    }

    // Adds the test frames to the shell's own, which provide the home screen. The creators capture
    // this, so a window that received the factory must not outlive the fixture. Number 21 is the
    // one whose connection fails.
    void Ecrans(FabriqueCadres& fabrique)
    {
        RegisterShellFrames(fabrique);
        for (int numero : {1, 2, 3, 6, 11, 16, 21}) {
            fabrique.Enregistre(numero, [this, numero](QWidget* owner) {
                return std::make_unique<CadreEssai>(owner, numero, journal_, numero == 21);
            });
        }
    }

    // The main window shown as the program shows it: its first showing asks for a base, and
    // the first use of the local server opens its demonstration base.
    // `avant` runs on the window before it is shown, which opens the base.
    TEcranArDeLa& Ouvre(const std::function<void(TEcranArDeLa&)>& avant = {})
    {
        // The input and the login must be prepared before show(), because the dialogs run while
        // the events below are processed.
        interaction_.QueueInput(kMotDePasse);
        LogIn("Demo", "Tous les secteurs", Type(kLogon, kMotDePasse));
        FabriqueCadres fabrique;
        Ecrans(fabrique);
        window_ = std::make_unique<TEcranArDeLa>(std::move(fabrique), Servers());
        if (avant) {
            avant(*window_);
        }
        window_->resize(900, 600);
        window_->show();
        // The first showing does not open the base at once, so events are processed until it is
        // there. Ten passes bound the wait, so a base that never opens gives a failed expectation
        // and not an endless loop.
        for (int passe = 0; passe < 10 && window_->Base() == nullptr; ++passe) {
            QApplication::processEvents();
        }
        // An EXPECT and not an ASSERT, since a fatal assertion can only be used in a function
        // returning void. Tests that go on to use the base check it again or rely on this one
        // having passed.
        EXPECT_NE(window_->Base(), nullptr);
        return *window_;
    }

    // The events of the base's audit trail whose description holds that text.
    std::size_t Audit(const std::string& texte) const
    {
        // Reads the file through a client of its own and not through the window's base, so it also
        // works once the window has closed that base. "ID>?" with 0 takes every row with a
        // positive ID.
        data::TSQLRestLocal base((Bases() / "demo.S3DB").string(), data::CreateModelArdela("demo"));
        std::size_t nombre = 0;
        for (const auto& event : base.RetrieveRows<data::TSQLPisteAudit>("ID>?", {Value(std::int64_t{0})})) {
            // A row counts once however often the text occurs in it. The match is on a substring,
            // yet "s'est connecté" does not match a row saying "s'est deconnecté", so logins and
            // logouts are counted apart.
            nombre += event.Description.find(texte) != std::string::npos ? 1 : 0;
        }
        return nombre;
    }

    // Keeps the order in which the window asked, so back() is the latest message.
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> textes;
        for (const auto& asked : interaction_.asked()) {
            textes.push_back(asked.text);
        }
        return textes;
    }

    std::vector<std::string> journal_;
    std::unique_ptr<TEcranArDeLa> window_;
};

TEST_F(EcranArDeLaTest, TheDemonstrationBaseOpensOnTheHomeScreenClosesWithItsLogoutAndOpensAgain)
{
    auto& window = Ouvre();
    auto* base = BaseDe(window);
    EXPECT_TRUE(base->isDemoBase());
    EXPECT_EQ(window.EcranActif(), TEcranArDeLa::kEcranAccueil);
    ASSERT_NE(dynamic_cast<TCadreAccueil*>(window.CadreEnCours()), nullptr);
    EXPECT_TRUE(window.CadreEnCours()->Connecter());
    EXPECT_EQ(window.CadreEnCours()->Base(), base);
    EXPECT_TRUE(window.ActionEcran(20)->isChecked());
    // Copied while the base is open, together with the sector name below; the base pointer must
    // not be used after the closing action further down.
    const std::string intitule = base->ContexteUtilisateur().Exercice()->Intitule;
    EXPECT_THAT(window.CurrentCaption(), ::testing::StartsWith("ArDeLa ("));
    EXPECT_THAT(window.CurrentCaption(),
                ::testing::EndsWith(") - Base : Demo - " + intitule + " - " + base->SecteurCourantNom()));
    EXPECT_EQ(window.windowTitle().toStdString(), window.CurrentCaption());
    auto* sansBase = window.findChild<QLabel*>(QStringLiteral("SansBase"));
    ASSERT_NE(sansBase, nullptr);
    EXPECT_FALSE(sansBase->isVisible());

    // scripts/main-window-screenshot.sh keeps the picture for the documentation
    const char* capture = std::getenv("ARDELA_CAPTURE");
    if (capture != nullptr) {
        window.resize(1120, 620);
    }
    // Pending layout and paint events, including those of the resize above, are handled before the
    // picture is taken.
    QApplication::processEvents();
    const QImage image = window.grab().toImage();
    EXPECT_FALSE(image.isNull());
    if (capture != nullptr) {
        EXPECT_TRUE(image.save(QString::fromLocal8Bit(capture), "PNG"));
    }

    // Closing is synchronous: base, frame, active number and menu check mark are all read straight
    // after it, without processing events.
    window.ActionFermerBaseExecute();
    EXPECT_EQ(window.Base(), nullptr);
    EXPECT_EQ(window.CadreEnCours(), nullptr);
    EXPECT_EQ(window.EcranActif(), TEcranArDeLa::kAucunEcran);
    EXPECT_FALSE(window.ActionEcran(20)->isChecked());
    EXPECT_THAT(window.CurrentCaption(), ::testing::Not(::testing::HasSubstr("Base")));
    EXPECT_THAT(window.CurrentCaption(), ::testing::EndsWith(")")) << "no blank left at the end";
    // the empty window says how to open a base
    EXPECT_TRUE(sansBase->isVisible());
    EXPECT_THAT(sansBase->text().toStdString(), ::testing::HasSubstr("« Base », « Ouvrir », « Une base »"));
    const std::string connexion = std::string("L'utilisateur ") + kLogon + " s'est connecté";
    // Kept as a starting count and only required to be at least 1, because what matters is that
    // the second opening adds to it.
    const auto connexions = Audit(connexion);
    EXPECT_GE(connexions, 1u);
    EXPECT_EQ(Audit("Connexion à l'écran FrameAccueil"), 1u);
    EXPECT_EQ(Audit(std::string("L'utilisateur ") + kLogon + " s'est deconnecté"), 1u);

    // again: one fiscal year and one sector open without the context dialog
    LogIn("Demo", std::nullopt, Type(kLogon, kMotDePasse));
    // Unlike the first showing, this action returns only when the opening is over, so the base is
    // checked without processing events.
    window.ActionOuvrirBaseExecute();
    ASSERT_NE(window.Base(), nullptr);
    EXPECT_EQ(window.EcranActif(), TEcranArDeLa::kEcranAccueil);
    EXPECT_GT(Audit(connexion), connexions);
}

TEST_F(EcranArDeLaTest, TheContextDialogShowsUncoveredAndGivingItUpLeadsBackToTheConnection)
{
    interaction_.QueueInput(kMotDePasse);
    // The expectations inside the hooks would pass unnoticed if a dialog never appeared, so each
    // flag proves that its hook ran.
    bool contexte = false;
    bool retour = false;
    // The three hooks are nested in the order of the dialogs: login, context, login again. Each
    // inner one is set just before the click or key that leads to its dialog, because that call
    // does not come back until the dialog has been dealt with.
    WhenShown<TConnexionForm>([&](TConnexionForm& form) {
        Type(kLogon, kMotDePasse)(form);
        ASSERT_TRUE(form.SurListeBases());
        const auto lines = form.lstListeBases->findItems(QStringLiteral("Demo"), Qt::MatchExactly);
        // In a lambda a fatal assertion leaves only the lambda, and the test goes on to the flags
        // at the end.
        ASSERT_EQ(lines.size(), 1);
        form.lstListeBases->setCurrentItem(lines.front());
        WhenShown<TDialogChoixContextForm>([&](TDialogChoixContextForm& dialog) {
            contexte = true;
            for (auto* progress : QApplication::topLevelWidgets()) {
                if (auto* fenetre = qobject_cast<TFormProgress*>(progress)) {
                    EXPECT_FALSE(fenetre->isVisible()) << "the progress window covers the dialog";
                }
            }
            WhenShown<TConnexionForm>([&](TConnexionForm& encore) {
                retour = true;
                // Giving up the second login ends the chain; without it the opening would wait for
                // another choice.
                encore.reject();
            });
            QTest::keyClick(&dialog, Qt::Key_Escape);
        });
        form.btnOuvrir->click();
    });
    FabriqueCadres fabrique;
    Ecrans(fabrique);
    TEcranArDeLa window(std::move(fabrique), Servers());
    // The window is not shown here, so the action alone starts the opening and the request made by
    // a first showing does not interfere.
    window.ActionOuvrirBaseExecute();
    EXPECT_TRUE(contexte);
    EXPECT_TRUE(retour) << "the connection dialog comes back for another choice";
    EXPECT_EQ(window.Base(), nullptr);
    EXPECT_EQ(window.CadreEnCours(), nullptr);
}

TEST_F(EcranArDeLaTest, AScreenIsHostedOnlyAfterItsRightsCheckAndAConnectionThatWorked)
{
    auto& window = Ouvre();
    // Screen 16 needs no rights and screen 1 does. Going from one to the other shows the order
    // kept in the journal: the old frame is disconnected before the new one connects. The home
    // screen leaves no line, not being a CadreEssai.
    window.ModeExecute(window.ActionEcran(16));
    ASSERT_NE(dynamic_cast<CadreEssai*>(window.CadreEnCours()), nullptr);
    window.ModeExecute(window.ActionEcran(1));
    EXPECT_EQ(window.EcranActif(), 1);
    EXPECT_TRUE(window.ActionEcran(1)->isChecked());
    EXPECT_FALSE(window.ActionEcran(16)->isChecked());
    window.FermeEcran();
    EXPECT_EQ(window.CadreEnCours(), nullptr);
    EXPECT_EQ(window.EcranActif(), TEcranArDeLa::kAucunEcran);
    EXPECT_THAT(journal_, ::testing::ElementsAre("Connect 16", "fin Connect 16", "DeConnect 16", "Connect 1",
                                                 "fin Connect 1", "DeConnect 1"));

    // without the right to read the files, neither the screen nor a request for it is hosted
    auto* base = BaseDe(window);
    auto& rest = base->RestClient();
    // The rights are emptied on every sector row, so the outcome does not depend on the sector in
    // use. Each row is a copy and has to be sent back with Update.
    for (auto droits : rest.RetrieveRows<data::TSQLDroitsSecteur>("ID>?", {Value(std::int64_t{0})})) {
        droits.DroitsFichier = {};
        rest.Update(droits);
    }
    // The context is refreshed after the rows are written; the window's check is then made against
    // the emptied rights.
    base->ContexteUtilisateur().UpdateContexte();
    journal_.clear();
    const auto avant = interaction_.asked().size();
    window.ModeExecute(window.ActionEcran(1));
    EXPECT_EQ(window.CadreEnCours(), nullptr);
    EXPECT_EQ(window.EcranActif(), 1) << "the number asked is kept";
    EXPECT_EQ(interaction_.asked().size(), avant + 1) << "the rights dialog";
    // The request is only posted, so events must be processed before the refusal can be observed.
    window.VoirFamille(7);
    QApplication::processEvents();
    EXPECT_EQ(window.CadreEnCours(), nullptr);
    EXPECT_TRUE(journal_.empty()) << "no frame, no Charge";
    window.ModeExecute(window.ActionEcran(16));
    EXPECT_NE(window.CadreEnCours(), nullptr) << "a screen without rights to check";

    // The frame is built and its Connect entered, then the exception ends in a message. The window
    // still calls DeConnect on it, which is why "DeConnect 21" closes the journal.
    window.ModeExecute(window.ActionEcran(21));
    EXPECT_EQ(window.CadreEnCours(), nullptr) << "a frame whose connection failed is not left hosted";
    EXPECT_THAT(Messages().back(), ::testing::StartsWith("ERREUR lors de la connection à "));
    EXPECT_THAT(Messages().back(), ::testing::EndsWith(": table absente"));
    EXPECT_THAT(journal_, ::testing::ElementsAre("Connect 16", "fin Connect 16", "DeConnect 16", "Connect 21",
                                                 "DeConnect 21"));
    window.ActionFermerBaseExecute();
    // The trail is compared with the steps above: screen 16 was entered twice, screen 1 once
    // before its right was removed, and screen 21 never got past its connection.
    EXPECT_EQ(Audit("FamilleDetail"), 2u) << "the screen and the request refused";
    EXPECT_EQ(Audit("Connexion à l'écran Essai16Cadre"), 2u);
    EXPECT_EQ(Audit("Connexion à l'écran Essai1Cadre"), 1u) << "and the failed one was not entered";
    EXPECT_EQ(Audit("Connexion à l'écran Essai21Cadre"), 0u);
}

TEST_F(EcranArDeLaTest, TheWindowRefusesToCloseInsideABracketAndAsksOutside)
{
    auto& window = Ouvre();
    {
        // The bracket counts from construction to destruction, so the braces of this test decide
        // when the screen comes back. Counts go 1, 2, back to 1 after the inner block and 0 after
        // the outer one.
        const CrochetFermeEcran crochet(window, true);
        EXPECT_EQ(window.CadreEnCours(), nullptr) << "the bracket closes the screen";
        {
            const CrochetFermeEcran imbrique(window, true);
            EXPECT_EQ(window.CountFermeEcran(), 2);
        }
        EXPECT_EQ(window.CadreEnCours(), nullptr) << "only the outermost end reopens";
        // The number of questions is noted first, because a refusal with a question and one
        // without both make close() return false.
        const auto avant = interaction_.asked().size();
        EXPECT_FALSE(window.close());
        EXPECT_EQ(interaction_.asked().size(), avant) << "refused without a question";
        EXPECT_NE(window.Base(), nullptr);
    }
    EXPECT_EQ(window.CountFermeEcran(), 0);
    EXPECT_EQ(window.EcranActif(), TEcranArDeLa::kEcranAccueil);
    EXPECT_NE(window.CadreEnCours(), nullptr) << "the home screen is back";

    // The answers are queued one at a time before each close(). AllAnswersUsed below then proves
    // that both questions were really asked.
    interaction_.QueueAnswer(foundation::Answer::No);
    EXPECT_FALSE(window.close());
    EXPECT_EQ(Messages().back(), "Voulez-vous vraiment quitter ArDeLa ?");
    EXPECT_NE(window.Base(), nullptr);
    interaction_.QueueAnswer(foundation::Answer::Yes);
    EXPECT_TRUE(window.close());
    EXPECT_EQ(window.Base(), nullptr) << "closing the window closes the base";
    EXPECT_EQ(Audit(std::string("L'utilisateur ") + kLogon + " s'est deconnecté"), 1u);
    EXPECT_TRUE(interaction_.AllAnswersUsed());

    // after a downloaded update the window closes without the question
    TEcranArDeLa vide(FabriqueCadres{}, Servers());
    vide.show();
    vide.SetFermetureForcee(true);
    const auto avant = interaction_.asked().size();
    EXPECT_TRUE(vide.close());
    EXPECT_EQ(interaction_.asked().size(), avant);
}

TEST_F(EcranArDeLaTest, TheContextChangeReopensTheHomeScreenAndABaseThatBecameInvalidIsClosed)
{
    auto& window = Ouvre();
    window.ModeExecute(window.ActionEcran(16));
    bool contexte = false;
    // Screen 16 is left on purpose before the change: had the window simply restored the screen it
    // left, 16 would come back and not the home screen.
    WhenShown<TDialogChoixContextForm>([&](TDialogChoixContextForm& dialog) {
        contexte = true;
        EXPECT_EQ(window.CadreEnCours(), nullptr) << "the screen is closed while the dialog shows";
        dialog.btnLoadContext->click();
    });
    window.ActionChangerContexteExecute();
    EXPECT_TRUE(contexte);
    EXPECT_EQ(window.EcranActif(), TEcranArDeLa::kEcranAccueil) << "the home screen, not the one left";
    EXPECT_NE(dynamic_cast<TCadreAccueil*>(window.CadreEnCours()), nullptr);
    EXPECT_EQ(window.CountFermeEcran(), 0);

    // the base became unusable while a utility ran: its end closes it and asks for a base again
    bool connexion = false;
    {
        const CrochetFermeEcran crochet(window, true);
        // The base is closed behind the window's back, inside the bracket, so the window finds out
        // only when the bracket ends. The login hook must be set before that end, which asks for a
        // base again.
        BaseDe(window)->FermeBase();
        WhenShown<TConnexionForm>([&](TConnexionForm& form) {
            connexion = true;
            form.reject();
        });
    }
    EXPECT_EQ(window.Base(), nullptr);
    EXPECT_EQ(window.CadreEnCours(), nullptr);
    // The new request for a base is posted, so it needs events; the loop stops as soon as the
    // login window has been seen.
    for (int passe = 0; passe < 5 && !connexion; ++passe) {
        QApplication::processEvents();
    }
    EXPECT_TRUE(connexion);
    EXPECT_EQ(Audit(std::string("L'utilisateur ") + kLogon + " s'est deconnecté"), 0u)
        << "no logout is written on a base that is no longer valid";

    // without a base, the brackets that need one and the context change do nothing
    EXPECT_THROW(window.BeginFermeEcran(true), foundation::EAbort);
    EXPECT_EQ(window.CountFermeEcran(), 0);
    const auto avant = interaction_.asked().size();
    window.ActionChangerContexteExecute();
    EXPECT_EQ(interaction_.asked().size(), avant);
}

TEST_F(EcranArDeLaTest, RequestsOfTheScreensRunAfterTheCurrentEventOneAtATime)
{
    auto& window = Ouvre();
    struct Cas {
        const char* quoi;
        std::function<void()> demande;
        int ecran;
        std::vector<std::string> journal;
    };
    // The cases run in order on one window, and each starts from the screen the previous one left.
    // That is why "DeConnect 3" opens the journal of the second case and the refused kinds 3 and 5
    // still expect screen 1. Moving a case means rewriting its neighbours.
    const std::vector<Cas> cas{
        {"a receipt", [&] { window.VoirSaisie(1, 42); }, 3, {"Connect 3", "fin Connect 3", "Charge 42"}},
        {"a family",
         [&] { window.VoirFamille(7); },
         1,
         {"DeConnect 3", "Connect 1", "fin Connect 1", "Charge 7"}},
        {"an entry of a general operation opens nothing", [&] { window.VoirSaisie(3, 42); }, 1, {}},
        {"an opening balance neither", [&] { window.VoirSaisie(5, 42); }, 1, {}},
        {"a multi-line debit opens the multi-line edit",
         [&] { window.VoirSaisie(6, 42); },
         11,
         {"DeConnect 1", "Connect 11 0 42", "fin Connect 11"}},
        {"a multi-line edit",
         [&] { window.VoirMultiligneEdit(5, 9); },
         11,
         {"DeConnect 11", "Connect 11 5 9", "fin Connect 11"}},
        {"the reports",
         [&] { QCoreApplication::postEvent(&window, new MessageEcran(kMsgEtat, 0, 0)); },
         6,
         {"DeConnect 11", "Connect 6", "fin Connect 6"}},
    };
    for (const auto& c : cas) {
        journal_.clear();
        c.demande();
        EXPECT_TRUE(journal_.empty()) << c.quoi << ": posted, not run at once";
        QApplication::processEvents();
        // The second pass gives a turn to whatever the first one posted in its turn.
        QApplication::processEvents();
        EXPECT_EQ(window.EcranActif(), c.ecran) << c.quoi;
        EXPECT_EQ(journal_, c.journal) << c.quoi;
    }

    // a request posted while a screen connects waits for the end of the opening
    journal_.clear();
    // The hook processes events in the middle of screen 16's connection. Were the request handled
    // there, "DeConnect 16" or "Connect 2" would come before "événements traités"; the expected
    // journal has them after "fin Connect 16".
    CadreEssai::PendantConnect = [&] {
        CadreEssai::PendantConnect = nullptr;
        window.VoirPersonne(5);
        QApplication::processEvents();
        journal_.push_back("événements traités");
    };
    window.ModeExecute(window.ActionEcran(16));
    QApplication::processEvents();
    EXPECT_THAT(journal_,
                ::testing::ElementsAre("DeConnect 6", "Connect 16", "événements traités", "fin Connect 16",
                                       "DeConnect 16", "Connect 2", "fin Connect 2", "Charge 5"));
}

TEST_F(EcranArDeLaTest, TheFirstShowingAsksForABaseUnlessAValueWasHandedOver)
{
    // Each pass builds a new window, since the request belongs to a window's first showing.
    for (const bool avecF : {false, true}) {
        LigneCommande ligne;
        if (avecF) {
            ligne.ValeursF = {"valeur"};
        }
        bool connexion = false;
        bool texteSousLaConnexion = false;
        WhenShown<TConnexionForm>([&](TConnexionForm& form) {
            connexion = true;
            const auto* texte = form.parentWidget()->findChild<QLabel*>(QStringLiteral("SansBase"));
            // Read while the login window is up and checked after the loop, when that window has
            // gone. It stays false when no login appears, so it tells something only in the pass
            // without a value.
            texteSousLaConnexion = texte != nullptr && texte->isVisible();
            form.reject();
        });
        TEcranArDeLa window(FabriqueCadres{}, Servers(), ligne);
        window.show();
        for (int passe = 0; passe < 5; ++passe) {
            QApplication::processEvents();
        }
        EXPECT_EQ(connexion, !avecF) << avecF;
        EXPECT_EQ(window.Base(), nullptr);
        // the text on how to open a base is not under the login window, and is back once it goes
        EXPECT_FALSE(texteSousLaConnexion);
        EXPECT_TRUE(window.findChild<QLabel*>(QStringLiteral("SansBase"))->isVisible());
        if (avecF) {
            // the queued step of the dialog is not left for the next window
            window.SendOuvreBase();
            QApplication::processEvents();
            EXPECT_TRUE(connexion);
        }
    }
}

TEST_F(EcranArDeLaTest, TheLoginWindowClosingItselfForTheWebSiteEndsTheProgramWithoutTheQuestion)
{
    // what "Mot de passe oublié" of a web server posts to the login window once the site is open
    WhenShown<TConnexionForm>([](TConnexionForm& form) {
        QCoreApplication::postEvent(&form, new MessageEcran(kMsgConnexionFermee, 0, 0));
    });
    TEcranArDeLa window(FabriqueCadres{}, Servers());
    window.show();
    for (int passe = 0; passe < 10 && window.isVisible(); ++passe) {
        QApplication::processEvents();
    }
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.Base(), nullptr);
    EXPECT_THAT(Messages(), ::testing::Not(::testing::Contains("Voulez-vous vraiment quitter ArDeLa ?")));
}

TEST_F(EcranArDeLaTest, InDebugModeTheCaptionSaysSoAndClosingWritesTheBaseInformationWithoutSecrets)
{
    // The log manager is set up before the window opens, so the caption already carries the debug
    // mark when it is first read.
    foundation::TArdelaLogManager::CreateAuto(true, foundation::DossierUserData());
    foundation::TArdelaLogManager::Instance()->SetModeDebugAvance(true);
    auto& window = Ouvre();
    EXPECT_THAT(window.CurrentCaption(), ::testing::EndsWith(" - MODE DEBUG ACTIVE"));
    window.ActionFermerBaseExecute();
    // The manager is released after the closing has written its information and before the file is
    // read.
    foundation::TArdelaLogManager::Libere();
    std::ifstream fichier(foundation::DossierUserData() + "Log/Info.txt");
    ASSERT_TRUE(fichier.good());
    std::stringstream texte;
    texte << fichier.rdbuf();
    EXPECT_THAT(texte.str(), ::testing::HasSubstr("Base : Demo"));
    EXPECT_THAT(texte.str(), ::testing::HasSubstr(std::string("Utilisateur : ") + kLogon));
    EXPECT_THAT(texte.str(), ::testing::HasSubstr("\r\nSecteur courant : "));
    std::ifstream reglages(Bases() / "ServeurLocal.json");
    std::stringstream secrets;
    secrets << reglages.rdbuf();
    const auto json = nlohmann::json::parse(secrets.str());
    // The two keys are taken from the settings of this run's server, so the search uses values
    // really in use. at() throws on a missing name, which fails the test where an absent secret
    // would pass for a hidden one.
    for (const std::string& secret : {std::string(kMotDePasse), json.at("SignatureKey").get<std::string>(),
                                      json.at("PasswordSalt").get<std::string>()}) {
        EXPECT_THAT(texte.str(), ::testing::Not(::testing::HasSubstr(secret)));
    }
}

TEST_F(EcranArDeLaTest, AfterTheIdleLimitTheBaseIsClosedWithItsLogoutBeforeTheUserIsTold)
{
    // The window takes ownership through the unique_ptr in SetTimeOut. The raw pointer stays valid
    // as long as the window lives, which covers the last check on Active().
    auto* ticks = new ManualTickSource;
    bool averti = false;
    auto& window = Ouvre([&](TEcranArDeLa& ecran) {
        ecran.SetTimeOut(std::unique_ptr<ITickSource>(ticks), [&](QWidget*) {
            averti = true;
            EXPECT_EQ(ecran.Base(), nullptr) << "the base is closed first";
        });
    });
    ASSERT_NE(window.Base(), nullptr);
    EXPECT_TRUE(ticks->Active());

    ticks->Tick(1000);
    EXPECT_THAT(window.windowTitle().toStdString(), ::testing::HasSubstr("Timeout dans"));
    // typing, not only moving the mouse, keeps the session
    QTest::keyClick(&window, Qt::Key_A);
    EXPECT_EQ(window.TimeOut().Count(), 0);
    // The limit falls on tick 1771 after the last activity: 1770 ticks leave the base open and one
    // more closes it. The 1000 ticks before the key no longer count, otherwise the total of 2770
    // would have passed the limit already.
    ticks->Tick(1770);
    EXPECT_NE(window.Base(), nullptr);
    ticks->Tick(1);
    EXPECT_TRUE(averti);
    EXPECT_EQ(window.Base(), nullptr);
    EXPECT_TRUE(window.FermetureForceeOnTimeOut());
    EXPECT_FALSE(ticks->Active());
    EXPECT_EQ(Audit(std::string("L'utilisateur ") + kLogon + " s'est deconnecté"), 1u);
}

TEST_F(EcranArDeLaTest, TheRunningInstancesKnowWhichBaseTheWindowHasOpen)
{
    const std::string dossier = (Bases().parent_path() / "ARDELA_9_APP_LIST").string();
    Instances instances(
        std::make_unique<foundation::TArDeLaAppList>(dossier, foundation::CurrentInstanceIdentity()));
    // The list is handed over before the window is shown, so that the opening of the base is
    // reported to it.
    auto& window = Ouvre([&](TEcranArDeLa& ecran) { ecran.SetInstances(&instances); });
    ASSERT_NE(window.Base(), nullptr);
    EXPECT_EQ(instances.List().Current().Caption, "Demo");
    ASSERT_NE(instances.Menu(), nullptr);
    EXPECT_EQ(instances.Menu()->title(), "Ouvrir");
    EXPECT_EQ(instances.List().Current().DbName, window.Base()->Connection().DataBase);
    window.ActionFermerBaseExecute();
    EXPECT_EQ(instances.List().Current().Caption, "<Pas de base>");
}

} // namespace
} // namespace ardela::ui
