// The main window's command actions on the demonstration base of a fresh local server: the
// closing of the fiscal year refused before its time, and an action refused by its own rights
// check when it is triggered while hidden.
#include "data/files/record_fichier_texte.h"
#include "data/model/records_directory.h"
#include "data/model/sql_droits_secteur.h"
#include "foundation/core/date_time.h"
#include "server/dispatch/service_registry.h"
#include "session/aide/gestion_aide.h"
#include "session/base/base.h"
#include "session/contexts/contexte_utilisateur.h"
#include "testing/foundation/scripted_interaction.h"
#include "testing/session/session_builders.h"
#include "ui/accounting/cadre_paiement_factures.h"
#include "ui/accounting/ecran_cadre_paiement_facture.h"
#include "ui/screens/shell_frames.h"
#include "ui/session/dialog_choix_context.h"
#include "ui/session/session_startup_fixture.h"
#include "ui/shell/nouvel_exercice_form.h"
#include "ui/test_scope.h"
#include "ui/window/ecran_ardela.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <QWheelEvent>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace ardela::ui {
namespace {

using data::TID;
using foundation::IncMonth;
using foundation::TDateTime;
using foundation::Value;
using namespace login_steps;

// The grid layout test spells this same logon in its file paths, so the two must change together.
constexpr const char* kLogon = "marie@exemple.fr";
constexpr const char* kMotDePasse = "mot de passe";

// Logs in to the local demonstration server and opens the main window on it. Dialogs do not wait
// for a user: interaction_ supplies answers queued beforehand and records what was asked, which is
// what the tests inspect.
class ActionsEcranTest : public LocalServerStartupTest {
protected:
    // Destroys the window first, while the members its closing callback reaches through this, and
    // the servers and interaction of the base fixture, still exist.
    ~ActionsEcranTest() override { window_.reset(); }

    // Logs in, builds the window and returns it with its base open. The optional callback
    // registers further screens, which must happen here because the factory is moved into the
    // window.
    TEcranArDeLa& Ouvre(const std::function<void(FabriqueCadres&)>& ecrans = {})
    {
        interaction_.QueueInput(kMotDePasse);
        LogIn("Demo", "Tous les secteurs", Type(kLogon, kMotDePasse));
        FabriqueCadres fabrique;
        RegisterShellFrames(fabrique);
        if (ecrans) {
            ecrans(fabrique);
        }
        window_ = std::make_unique<TEcranArDeLa>(std::move(fabrique), Servers());
        // Stands in for the closing assistant: it counts the runs and reports the result held in
        // annuelle_. Setting it is also what makes the closing action visible.
        window_->SetCloturation([this](session::IBaseComptable&, QWidget*) {
            ++clotures_;
            return annuelle_;
        });
        window_->show();
        // The base opens while events are processed, so the loop gives it up to ten passes and
        // stops as soon as it is there.
        for (int passe = 0; passe < 10 && window_->Base() == nullptr; ++passe) {
            QApplication::processEvents();
        }
        // An ASSERT would need a function returning void, so a failure here is reported but the
        // window is still returned.
        EXPECT_NE(window_->Base(), nullptr);
        return *window_;
    }

    // Gives an empty text when nothing has been asked yet, so a missing message fails a comparison
    // instead of reading past an empty list.
    std::string DernierMessage() const
    {
        return interaction_.asked().empty() ? std::string() : interaction_.asked().back().text;
    }

    std::unique_ptr<TEcranArDeLa> window_;
    // Runs of the closing assistant; a refused closing must leave it at 0.
    int clotures_ = 0;
    bool annuelle_ = true;
};

// Checks the two grounds for refusal one at a time, the sector and then the date, before letting
// the closing through. The clock is replaced on the base, so the dates are relative to the end of
// its fiscal year.
TEST_F(ActionsEcranTest, TheClosingWaitsTwoMonthsAfterTheEndOfTheFiscalYear)
{
    auto& window = Ouvre();
    QAction* cloture = window.Menus().Action("ActionCloturerBase");
    EXPECT_TRUE(cloture->isVisible()) << "offered once its assistant is there";
    auto* base = BaseDe(window);
    const TDateTime fin = base->FinExercice();
    // Three months after the end is late enough, which leaves the sector as the reason for the
    // first refusal.
    base->SetClock([fin] { return IncMonth(fin, 3); });

    // in time, but on another sector than the principal one
    const TID exercice = base->AnneeExercice();
    const TID autre = ardela::testing::AddSector(base->RestClient(), "Annexe");
    base->MetAJourContexteAndCo(exercice, autre, false, nullptr);
    cloture->trigger();
    EXPECT_EQ(clotures_, 0);
    EXPECT_EQ(DernierMessage(),
              "La clôture doit être faite sur le secteur principal (Secteur 1 : \"Tous secteurs\")");
    // Back on sector 1, so that the refusals in the loop come from the date.
    base->MetAJourContexteAndCo(exercice, 1, false, nullptr);
    struct Cas {
        const char* Nom;
        TDateTime Maintenant;
    };
    // The last case sits just under the limit: two months after the end, less one day. Exactly two
    // months is accepted further down.
    for (const Cas& cas : {Cas{"the day of the end", fin}, Cas{"one month after", IncMonth(fin, 1)},
                           Cas{"the day before two months", TDateTime(IncMonth(fin, 2).Value() - 1)}}) {
        SCOPED_TRACE(cas.Nom);
        // The clock refers to the loop's own case, so it is valid only within this pass; the next
        // SetClock replaces it before the closing is triggered again.
        base->SetClock([&cas] { return cas.Maintenant; });
        cloture->trigger();
        EXPECT_EQ(clotures_, 0);
        EXPECT_THAT(DernierMessage(), ::testing::HasSubstr("notre certification NF203"));
        EXPECT_THAT(
            DernierMessage(),
            ::testing::EndsWith("Si vous avez néanmoins cette nécessité : Merci de contacter l'assistance"));
        // Stops the test if a refusal closed the base, because the following passes still use the
        // base pointer.
        ASSERT_EQ(window.Base(), base) << "the base stays open";
    }

    // two months after: the assistant runs, the fiscal archive is offered (declined here), then
    // the base is closed
    base->SetClock([fin] { return IncMonth(fin, 2); });
    const auto avant = interaction_.asked().size();
    // The archive question comes up during trigger(), so its answer has to be queued before.
    interaction_.QueueAnswer(foundation::Answer::Cancel);
    cloture->trigger();
    EXPECT_EQ(clotures_, 1);
    // The closing ends with the base closed, so the base pointer is not used past this point.
    EXPECT_EQ(window.Base(), nullptr);
    ASSERT_EQ(interaction_.asked().size(), avant + 1);
    EXPECT_EQ(interaction_.asked().back().text, "Voulez-vous réalisez une archive fiscale ?");
}

// Removes the administration rights, then triggers the hidden action from code. The handler must
// refuse by itself instead of relying on the menu to keep the action out of reach.
TEST_F(ActionsEcranTest, AHandlerChecksItsRightsEvenWhenItsActionIsTriggeredDirectly)
{
    auto& window = Ouvre();
    auto* base = BaseDe(window);
    // Late enough for the date check to pass, so that the refusal comes from the rights.
    base->SetClock([base] { return IncMonth(base->FinExercice(), 3); });
    auto& rest = base->RestClient();
    // Each row is a copy, so the change counts only once Update sends it back to the server.
    for (auto droits : rest.RetrieveRows<data::TSQLDroitsSecteur>("ID>?", {Value(std::int64_t{0})})) {
        droits.DroitsAdmin = {};
        rest.Update(droits);
    }
    // Makes the session take up the rights just changed on the server.
    base->ContexteUtilisateur().UpdateContexte();
    const auto avant = interaction_.asked().size();
    QAction* cloture = window.Menus().Action("ActionCloturerBase");
    cloture->setVisible(false);
    cloture->trigger();
    EXPECT_EQ(clotures_, 0);
    EXPECT_EQ(interaction_.asked().size(), avant + 1) << "the rights dialog, nothing else";
    EXPECT_EQ(window.Base(), base);
}

// Tries read plus add, then read plus edit, and expects a refusal for each; the window opens once
// the three rights are held together.
TEST_F(ActionsEcranTest, TheInvoicePaymentWindowNeedsTheRightsToEditAndAddEntries)
{
    auto& window = Ouvre(RegisterEcranCadrePaiementFacture);
    auto* base = BaseDe(window);
    QAction* paiement = window.Menus().Action("ActionTEcranCadrePaiementFacture");
    auto& rest = base->RestClient();
    // Gives the same accounting rights to the rows of every sector and refreshes the user's
    // context, so the next trigger is judged by them.
    const auto droits = [&](data::TDroitsCompta compta) {
        for (auto d : rest.RetrieveRows<data::TSQLDroitsSecteur>("ID>?", {Value(std::int64_t{0})})) {
            d.DroitsCompta = compta;
            rest.Update(d);
        }
        base->ContexteUtilisateur().UpdateContexte();
    };
    // every payment window shown is counted and closed
    int ouvertures = 0;
    // The payment window is modal, so trigger() does not return until it closes. The timer fires
    // inside the window's own event loop, where it can count the window and press its close
    // button.
    QTimer fermeture;
    QObject::connect(&fermeture, &QTimer::timeout, [&] {
        // The cast gives null when no modal window is open or when it is another dialog, which is
        // then left alone.
        if (auto* fenetre = qobject_cast<TEcranCadrePaiementFacture*>(QApplication::activeModalWidget())) {
            ++ouvertures;
            EXPECT_TRUE(fenetre->CadrePaiementFactures1->Connecter());
            fenetre->BtFermer->click();
        }
    });
    fermeture.start(0);
    for (const auto& compta :
         {data::TDroitsCompta{data::TDroitCompta::dcLecture, data::TDroitCompta::dcAjout},
          data::TDroitsCompta{data::TDroitCompta::dcLecture, data::TDroitCompta::dcEdition}}) {
        droits(compta);
        const auto avant = interaction_.asked().size();
        paiement->trigger();
        // The counter is cumulative and must still be 0 after both refused attempts; it reaches 1
        // after the accepted one.
        EXPECT_EQ(ouvertures, 0);
        EXPECT_EQ(interaction_.asked().size(), avant + 1) << "the rights dialog, nothing else";
    }
    droits({data::TDroitCompta::dcLecture, data::TDroitCompta::dcEdition, data::TDroitCompta::dcAjout});
    paiement->trigger();
    EXPECT_EQ(ouvertures, 1);
    EXPECT_EQ(window.Base(), base);
}

// Both menu items ask for confirmation and then delete files of the logged-in user: the first the
// grid layouts, the second the grid styles. Other users' files and the user's options must remain.
TEST_F(ActionsEcranTest, TheGridItemsDeleteOnlyTheUsersLayoutsOrTheirStyles)
{
    auto& window = Ouvre();
    auto& rest = window.Base()->RestClient();
    // The third name ends in "Styles" without the underscore, so it counts as a layout. An
    // underscore matches any single character in an SQL LIKE, so a pattern that did not escape it
    // would take this file for a style.
    const std::vector<std::string> fichiers{
        "/USERS/marie@exemple.fr/CadreFamille",        "/USERS/marie@exemple.fr/CadreFamille_Styles",
        "/USERS/marie@exemple.fr/CadreFamilleXStyles", "/USERS/marie@exemple.fr/Options",
        "/USERS/paul@exemple.fr/CadreFamille",         "/USERS/paul@exemple.fr/CadreFamille_Styles"};
    struct Cas {
        const char* Item;
        foundation::Answer Reponse;
        // Files expected to be left. The first item removes entries 0 and 2, the second removes
        // entry 1, and a cancelled question removes nothing.
        std::vector<std::string> Restent;
    };
    for (const Cas& cas : {
             Cas{"Remettrelechoixdescolonnespardfaut1",
                 foundation::Answer::Ok,
                 {fichiers[1], fichiers[3], fichiers[4], fichiers[5]}},
             Cas{"Effacerlestylepersonnalisdetouteslesgrilles1",
                 foundation::Answer::Ok,
                 {fichiers[0], fichiers[2], fichiers[3], fichiers[4], fichiers[5]}},
             Cas{"Remettrelechoixdescolonnespardfaut1", foundation::Answer::Cancel, fichiers},
         }) {
        SCOPED_TRACE(cas.Item);
        // Each case starts from the same six files, whatever the previous one deleted.
        data::DeleteRows(rest, data::TSQLFichierTexte::StaticClass(), data::kNomFichierLike,
                         {Value("/USERS/%")});
        for (const auto& fichier : fichiers) {
            data::TSQLFichierTexte::SetTexte(rest, fichier, "{}");
        }
        interaction_.QueueAnswer(cas.Reponse);
        window.Menus().Action(cas.Item)->trigger();
        std::vector<std::string> restent;
        for (const auto& fichier :
             rest.RetrieveRows<data::TSQLFichierTexte>(data::kNomFichierLike, {Value("/USERS/%")})) {
            restent.push_back(fichier.nomfichier);
        }
        EXPECT_THAT(restent, ::testing::UnorderedElementsAreArray(cas.Restent));
    }
    EXPECT_EQ(window.EcranActif(), TEcranArDeLa::kEcranAccueil) << "the screen is back after the bracket";
}

// Runs the creation of a fiscal year with recording steps in place of the real preparation, then
// checks their order, the final message and the change of context.
TEST_F(ActionsEcranTest, TheNewFiscalYearIsOfferedWithItsPreparationAndOpensTheContextChange)
{
    auto& window = Ouvre();
    QAction* nouvel = window.Menus().Action("ActionNouvelExercice");
    EXPECT_FALSE(nouvel->isVisible()) << "absent until the year can be prepared";
    std::vector<std::string> journal;
    // Builds a step that writes its label and the identifier of the year it was given, so the
    // journal shows both the order of the calls and their target.
    const auto note = [&journal](const char* quoi) {
        return [&journal, quoi](session::IBaseComptable&, TID id) {
            journal.push_back(quoi + std::to_string(id));
        };
    };
    // Supplying the steps is what makes the action visible. The middle one also receives a
    // progress object and returns true, so the sequence goes on.
    window.SetPreparationExercice({note("generation "),
                                   [&journal](session::IBaseComptable&, TID id, foundation::TProgress&) {
                                       journal.push_back("balance " + std::to_string(id));
                                       return true;
                                   },
                                   note("copies ")});
    EXPECT_TRUE(nouvel->isVisible());
    const TID courant = window.Base()->AnneeExercice();

    // Scheduled before trigger(), which blocks in the modal form; the zero delay runs the lambda
    // inside that form's event loop.
    QTimer::singleShot(0, &ardela::testing::TestScope(), [] {
        auto* form = dynamic_cast<TNouvelExerciceForm*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        // Prepared before OK is pressed, because the context dialog appears as a result of that
        // click.
        WhenShown<TDialogChoixContextForm>(
            [](TDialogChoixContextForm& context) { context.btnLoadContext->click(); });
        form->btnOK->click();
    });
    nouvel->trigger();
    const std::string suivant = std::to_string(courant + 1);
    // The first step runs twice: on the current year at the start and on the new one at the end.
    // With current year 5 the journal would read generation 5, balance 6, copies 6, generation 6.
    EXPECT_THAT(journal, ::testing::ElementsAre("generation " + std::to_string(courant), "balance " + suivant,
                                                "copies " + suivant, "generation " + suivant));
    EXPECT_THAT(DernierMessage(), ::testing::Not(::testing::HasSubstr("Erreur")));
    std::vector<std::string> textes;
    for (const auto& asked : interaction_.asked()) {
        textes.push_back(asked.text);
    }
    EXPECT_THAT(textes, ::testing::Contains("Le nouvel exercice a bien été créé."));
    EXPECT_FALSE(window.Base()->ContexteUtilisateur().AutoOpen());
}

// Exports once with the rights in place and once without, to show that the rights are checked
// before a file is asked for.
TEST_F(ActionsEcranTest, TheAccountingExportWritesTheYearsEntriesOnceItsRightsAreChecked)
{
    auto& window = Ouvre();
    QAction* export_ = window.Menus().Action("ActionExportFormatExpertComptable");
    const auto fichier = home_.path() / "coala";
    // The chosen name has no extension; the export adds it, which is why the file is read back as
    // "coala.csv".
    interaction_.QueueFile(fichier.string());
    export_->trigger();
    EXPECT_EQ(DernierMessage(), "Fichier enregistré");
    std::ifstream csv(fichier.string() + ".csv");
    std::string entete;
    // Just the header line is read: the test is about the column names and their order, not the
    // entries.
    std::getline(csv, entete);
    EXPECT_THAT(entete, ::testing::HasSubstr("\"journal\";\"compte\";\"numeropiece\";\"libelle\";"
                                             "\"montantdebit\";\"montantcredit\";\"devise\""));

    // without the export right, no file is asked for
    auto& rest = window.Base()->RestClient();
    for (auto droits : rest.RetrieveRows<data::TSQLDroitsSecteur>("ID>?", {Value(std::int64_t{0})})) {
        droits.DroitsAdmin = {};
        rest.Update(droits);
    }
    window.Base()->ContexteUtilisateur().UpdateContexte();
    const auto avant = interaction_.asked().size();
    export_->trigger();
    // One new interaction, and the next check shows that it is not the file choice.
    ASSERT_EQ(interaction_.asked().size(), avant + 1);
    EXPECT_NE(interaction_.asked().back().kind, ScriptedInteraction::Kind::FileChoice);
}

// The page address is built around a token obtained from the server. A token that is empty,
// refused or able to alter the path must give an error message instead of an opened page.
TEST_F(ActionsEcranTest, ThePortalPagesOpenWithTheServersTokenOnly)
{
    session::TBase::SetAdressePortail("https://portail.exemple.fr/");
    std::string reponse;
    int statut = 200;
    // The service captures the status and answer by reference, so each case below changes what it
    // replies without registering it again.
    server::TServiceRegistry::Instance().Register(
        "fw_AutorisePelix",
        [&](const server::TServiceRequest& requete, data::TSQLRestLocal&, const server::TServeurContexte&) {
            // Checked on each request: the window must say for which user it asks the token.
            EXPECT_FALSE(requete.Param("UserSUID").empty());
            return statut == 200 ? server::TServiceAnswer{200, reponse, "application/json"}
                                 : server::TServiceAnswer::Error(statut, "service indisponible");
        },
        server::TAutorisation::Utilisateur());
    auto& window = Ouvre();
    struct Cas {
        const char* Nom;
        int Statut;
        const char* Reponse;
        const char* Adresse; // empty: an error instead
    };
    // A plain token such as jeton-42 lands between "auto" and "Tickets" in the address. The second
    // case carries slashes, parent steps and a question mark, which would lead to another page if
    // inserted as they are.
    for (const Cas& cas : {
             Cas{"a token", 200, R"({"result":"jeton-42"})",
                 "https://portail.exemple.fr/auto/jeton-42/Tickets"},
             Cas{"a token that would change the address", 200, R"({"result":"x/../../admin?a=1"})", ""},
             Cas{"no token", 200, R"({"result":""})", ""},
             Cas{"a refusal", 500, "", ""},
         }) {
        SCOPED_TRACE(cas.Nom);
        statut = cas.Statut;
        reponse = cas.Reponse;
        window.Menus().Action("ActionMessageAssistance")->trigger();
        // Taken after the trigger and within the pass, so it refers to the outcome of this case.
        const auto& dernier = interaction_.asked().back();
        if (cas.Adresse[0] != '\0') {
            EXPECT_EQ(dernier.kind, ScriptedInteraction::Kind::Url);
            EXPECT_EQ(dernier.text, cas.Adresse);
        } else {
            EXPECT_NE(dernier.kind, ScriptedInteraction::Kind::Url);
            EXPECT_THAT(dernier.text, ::testing::StartsWith("Erreur : "));
        }
    }
    // The portal address is static, so it is emptied to keep it from reaching other tests.
    session::TBase::SetAdressePortail({});
}

// Points the desktop folder at a directory of the test home, so the shortcut is not written to the
// real desktop.
TEST_F(ActionsEcranTest, TheDesktopShortcutOpensTheProgram)
{
    auto& window = Ouvre();
    const auto bureau = home_.path() / "Bureau";
    // The directory and the variable must be in place before the action runs; the variable's scope
    // ends with the test.
    std::filesystem::create_directories(bureau);
    const ardela::testing::ScopedEnv env("XDG_DESKTOP_DIR", bureau.string());
    window.Menus().Action("AdminCreerRaccourci")->trigger();
    std::ifstream lien(bureau / "ArDeLa.desktop");
    const std::string contenu((std::istreambuf_iterator<char>(lien)), std::istreambuf_iterator<char>());
    // The program here is the test executable itself, so its own path is the one to find in the
    // shortcut.
    EXPECT_THAT(contenu, ::testing::HasSubstr(QCoreApplication::applicationFilePath().toStdString()));
}

// What the window's filter of the program's events does to other windows' controls.
class FiltreEvenements : public ::testing::Test {
protected:
    // The window is built without screens or server connections and is not shown: its presence is
    // enough for its filter to act on a separate list.
    FiltreEvenements() : window_(FabriqueCadres{}, [] { return std::unique_ptr<IServeursConnexion>(); })
    {
        liste_.addItems({QStringLiteral("un"), QStringLiteral("deux"), QStringLiteral("trois")});
        // Starts on the middle of three entries, so the choice can move either way.
        liste_.setCurrentIndex(1);
        liste_.installEventFilter(&touches_);
        liste_.show();
        liste_.activateWindow();
        liste_.setFocus();
        // Lets the activation and the focus take effect; the help test requires the list to have
        // the focus.
        QApplication::processEvents();
    }

    // Keeps the keys that reach the list.
    class Touches : public QObject {
    public:
        std::vector<int> Recues;

    protected:
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::KeyPress) {
                Recues.push_back(static_cast<QKeyEvent*>(e)->key());
            }
            // Returning false passes the event on, so the list still reacts to the keys being
            // recorded.
            return false;
        }
    };

    // Sends one wheel movement to the list. Qt counts the angle in eighths of a degree, so 120 is
    // one notch of a usual wheel; a negative angle turns towards the user.
    void Molette(int angle)
    {
        QWheelEvent molette(QPointF(5, 5), liste_.mapToGlobal(QPointF(5, 5)), {}, QPoint(0, angle),
                            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&liste_, &molette);
    }

    // Declared before the window, so it exists when the window is built and is destroyed after it.
    ScriptedInteraction interaction_;
    TEcranArDeLa window_;
    QComboBox liste_;
    Touches touches_;
};

// One notch down moves from entry 1 to 2, then two notches up reach 0. The recorded keys show that
// each notch arrived at the list as an arrow key press.
TEST_F(FiltreEvenements, TheWheelOverADropDownListMovesItsChoiceAsTheArrowKeysDo)
{
    Molette(-120);
    EXPECT_EQ(liste_.currentIndex(), 2) << "towards the user: the next one";
    Molette(120);
    Molette(120);
    EXPECT_EQ(liste_.currentIndex(), 0);
    EXPECT_THAT(touches_.Recues, ::testing::ElementsAre(Qt::Key_Down, Qt::Key_Up, Qt::Key_Up));
}

TEST_F(FiltreEvenements, F1OpensTheHelpPageOfTheCurrentScreen)
{
    // F1 is sent to the list as the focused control, so the test stops if the focus did not
    // arrive.
    ASSERT_EQ(QApplication::focusWidget(), &liste_);
    // the help page current in the whole program: here the wiki's start page
    session::TReglagesAide reglages;
    reglages.AdresseWiki = "https://aide.exemple.fr/ecran-famille";
    session::SetReglagesAide(reglages);
    // Restores the help settings, which are shared by the program, on leaving the test, including
    // when the ASSERT below ends it early.
    const struct Remet {
        ~Remet() { session::SetReglagesAide({}); }
    } remet;
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QCoreApplication::sendEvent(&liste_, &f1);
    // Exactly one request must have been recorded before front() is read.
    ASSERT_EQ(interaction_.asked().size(), 1u);
    EXPECT_EQ(interaction_.asked().front().kind, ScriptedInteraction::Kind::Url);
    EXPECT_EQ(interaction_.asked().front().text, "https://aide.exemple.fr/ecran-famille");
    EXPECT_TRUE(touches_.Recues.empty()) << "the standard help is not asked";
}

} // namespace
} // namespace ardela::ui
