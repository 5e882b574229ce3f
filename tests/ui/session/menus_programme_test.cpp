// The main window of the program, menu by menu: on the demonstration base of a fresh local server
// as its first user, and on a small base of a stand-in as a member of the support team. Every action shown is
// enabled only when it does something, and triggering it opens its screen, window or question (closed again)
// or says what it did, without an error.
#include "session/aide/gestion_aide.h"
#include "session/base/base.h"
#include "session/services/record_proprietaire.h"
#include "testing/data/standin_fixture.h"
#include "testing/foundation/scoped_env.h"
#include "ui/members/ecran_info_rgpd.h"
#include "ui/session/session_startup_fixture.h"
#include "ui/session/standin_base_fixture.h"
#include "ui/startup/session_startup.h"
#include "ui/window/ecran_ardela.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ardela::ui {
namespace {

using namespace login_steps;

constexpr const char* kLogon = "marie@exemple.fr";
constexpr const char* kMotDePasse = "mot de passe";

// Answers every question by its refusal, as a person who looks and goes back would.
class Refus : public ScriptedInteraction {
public:
    foundation::Answer MessageDialog(const foundation::MessageRequest& request) override
    {
        for (const auto bouton :
             {foundation::Button::Cancel, foundation::Button::No, foundation::Button::Ok}) {
            if (request.buttons.Contains(bouton) && request.buttons != foundation::kButtonsOk) {
                QueueAnswer(foundation::AnswerOf(bouton));
                break;
            }
        }
        return ScriptedInteraction::MessageDialog(request);
    }
    std::optional<std::string> InputBox(const foundation::InputRequest& request) override
    {
        QueueInput(std::nullopt);
        return ScriptedInteraction::InputBox(request);
    }
    std::optional<std::string> ChooseFile(const foundation::FileChoiceRequest& request) override
    {
        QueueFile(std::nullopt);
        return ScriptedInteraction::ChooseFile(request);
    }
};

// What an action did: the windows shown (closed at once), what it asked or said, the screen
// it hosted.
struct Effet {
    std::vector<std::string> fenetres;
    std::vector<ScriptedInteraction::Asked> demandes;
    bool ecran = false;
    bool fichier = false; // it wrote a file (a shortcut, a copy) and says nothing, as designed
    bool Rien() const { return fenetres.empty() && demandes.empty() && !ecran && !fichier; }
};

std::size_t Fichiers(const std::filesystem::path& dossier)
{
    std::size_t nombre = 0;
    for ([[maybe_unused]] const auto& entree : std::filesystem::recursive_directory_iterator(dossier)) {
        ++nombre;
    }
    return nombre;
}

class MenusProgrammeTest : public LocalServerStartupTest {
protected:
    MenusProgrammeTest()
    {
        session::TReglagesAide aide;
        aide.AdresseWiki = "https://aide.exemple.fr/doku.php?id=";
        aide.AdresseWikiAssistance = "https://support.exemple.fr/doku.php?id=";
        session::SetReglagesAide(aide);
        session::TSQLProprietaire::SetReglages({"exemple.fr", "127.0.0.1", central_.port});
    }
    ~MenusProgrammeTest() override
    {
        window_.reset();
        session::TSQLProprietaire::SetReglages({});
        session::SetReglagesAide({});
    }

    void Personnel(bool assistance) { AjoutePersonnel(central_.port, kLogon, assistance); }

    // The main window with the program's screens on the demonstration base of the local server,
    // or on the small base of a stand-in.
    TEcranArDeLa& Ouvre(const login_steps::ParoisseSurStandin* paroisse = nullptr)
    {
        FabriqueCadres fabrique;
        RegisterProgramScreens(fabrique);
        // the GDPR information of the day comes first
        WhenShown<TEcranInfoRGPD>([this](TEcranInfoRGPD& ecran) {
            informationRGPD_ = ecran.JvMemo1->toPlainText().toStdString();
            ecran.btnFermer->click();
        });
        const auto equipe = [](TEcranArDeLa& fenetre) {
            EquipeFenetre(fenetre);
            fenetre.resize(1000, 700);
        };
        if (paroisse == nullptr) {
            window_ = FenetreSurDemo(kLogon, kMotDePasse, std::move(fabrique), equipe);
            return *window_;
        }
        paroisse->EcritListe((home_.path() / "Serveurs.json").string(), kLogon, kMotDePasse);
        LogIn(login_steps::ParoisseSurStandin::kTitre, "Nord",
              [](TConnexionForm& form) { form.Connecter(); });
        window_ = std::make_unique<TEcranArDeLa>(std::move(fabrique), Servers());
        equipe(*window_);
        window_->show();
        for (int passe = 0; passe < 10 && window_->Base() == nullptr; ++passe) {
            QApplication::processEvents();
        }
        EXPECT_NE(window_->Base(), nullptr);
        return *window_;
    }

    // Triggers the action, every window it shows closed at once.
    Effet Declenche(QAction* action)
    {
        Effet effet;
        const auto avant = refus_->asked().size();
        const auto* cadre = window_->CadreEnCours();
        // the next frame may take the address of the one it replaces: its number tells it too
        const int ecran = window_->EcranActif();
        const std::size_t fichiers = Fichiers(home_.path()) + Fichiers(bureau_.path());
        std::set<QWidget*> visibles;
        for (QWidget* fenetre : QApplication::topLevelWidgets()) {
            if (fenetre->isVisible()) {
                visibles.insert(fenetre);
            }
        }
        const auto fermeNouvelles = [&] {
            if (auto* modale = QApplication::activeModalWidget()) {
                effet.fenetres.emplace_back(modale->metaObject()->className());
                if (auto* dialogue = qobject_cast<QDialog*>(modale)) {
                    dialogue->reject();
                } else {
                    modale->close();
                }
                return;
            }
            // a window of its own beside the main window
            for (QWidget* fenetre : QApplication::topLevelWidgets()) {
                if (fenetre->isVisible() && !visibles.contains(fenetre) && fenetre->isWindow() &&
                    qobject_cast<QMenu*>(fenetre) == nullptr) {
                    effet.fenetres.emplace_back(fenetre->metaObject()->className());
                    fenetre->close();
                }
            }
        };
        QTimer garde;
        QObject::connect(&garde, &QTimer::timeout, fermeNouvelles);
        garde.start(10);
        action->trigger();
        for (int passe = 0; passe < 5; ++passe) {
            QApplication::processEvents();
        }
        fermeNouvelles();
        garde.stop();
        effet.fichier = Fichiers(home_.path()) + Fichiers(bureau_.path()) > fichiers;
        effet.demandes.assign(refus_->asked().begin() + static_cast<std::ptrdiff_t>(avant),
                              refus_->asked().end());
        effet.ecran = window_->CadreEnCours() != nullptr &&
                      (window_->CadreEnCours() != cadre || window_->EcranActif() != ecran);
        return effet;
    }

    // The items of the menu and of its sub-menus that a person sees.
    static void Items(const QMenu& menu, std::vector<QAction*>& items)
    {
        for (QAction* item : menu.actions()) {
            if (item->isSeparator() || !item->isVisible()) {
                continue;
            }
            if (const QMenu* sous = item->menu()) {
                Items(*sous, items);
            } else {
                items.push_back(item);
            }
        }
    }

    // Every shown item of the menu: enabled ones do something without an error.
    void Parcourt(const QString& titre, const std::set<std::string>& aPart)
    {
        SCOPED_TRACE(titre.toStdString());
        QMenu* menu = window_->Menus().Menu(titre);
        ASSERT_TRUE(menu->menuAction()->isVisible());
        std::vector<QAction*> items;
        Items(*menu, items);
        ASSERT_FALSE(items.empty());
        for (QAction* item : items) {
            const std::string nom =
                item->objectName().isEmpty() ? item->text().toStdString() : item->objectName().toStdString();
            if (aPart.contains(nom) || !item->isEnabled() || window_->Base() == nullptr) {
                continue;
            }
            SCOPED_TRACE(nom);
            const Effet effet = Declenche(item);
            EXPECT_FALSE(effet.Rien()) << "shown enabled, doing nothing";
            for (const auto& demande : effet.demandes) {
                EXPECT_NE(demande.type, foundation::DialogType::Error) << demande.text;
            }
            std::string ouvert = "(rien)";
            if (!effet.fenetres.empty()) {
                ouvert = effet.fenetres.front();
            } else if (effet.ecran) {
                ouvert = window_->CadreEnCours()->metaObject()->className();
            } else if (!effet.demandes.empty()) {
                ouvert = effet.demandes.front().text.substr(0, 60);
            } else if (effet.fichier) {
                ouvert = "(un fichier)";
            }
            journal_.push_back(nom + " -> " + ouvert);
        }
    }

    data::testing::StandinFixture central_{session::TSQLProprietaire::Model(), true};
    // the server of the support member's base, stopped after the window
    std::optional<login_steps::ParoisseSurStandin> paroisse_;
    ardela::testing::TempFolder bureau_;
    ardela::testing::ScopedEnv envBureau_{"XDG_DESKTOP_DIR", bureau_.str()};
    std::unique_ptr<TEcranArDeLa> window_;
    std::optional<Refus> refus_;
    std::vector<std::string> journal_;
    std::string informationRGPD_;
};

// Actions tried apart: a new instance would start another program; the closing and opening of a
// base and the user-defined fields (which close the base) come last.
const std::set<std::string> kAPart = {"UnenouvelleinstancedeArDeLa1", "ActionFermerBase", "ActionOuvrirBase",
                                      "ActionGestionTablePersonneFamille"};

TEST_F(MenusProgrammeTest, EveryActionShownToTheFirstUserDoesItsWork)
{
    Personnel(false);
    auto& window = Ouvre();
    EXPECT_THAT(informationRGPD_, ::testing::HasSubstr("acquis pour une nouvelle période de 36  mois."));
    refus_.emplace();
    for (const char* titre : {"Base", "Ecrans", "Utilitaires", "&Administration", "A&ide"}) {
        Parcourt(QString::fromUtf8(titre), kAPart);
    }
    // the support menus are not the first user's
    for (const char* titre : {"Assistance (niv1)", "Assistance (niv2)", "Gestion \"BaseParametrage\""}) {
        EXPECT_FALSE(window.Menus().Menu(QString::fromUtf8(titre))->menuAction()->isVisible()) << titre;
    }
    EXPECT_FALSE(window.Menus().Action("ActionMessageAssistance")->isVisible())
        << "a local base has no portal";
    EXPECT_FALSE(std::filesystem::is_empty(bureau_.path())) << "the shortcut on the desktop";

    // the user-defined fields close the base and ask for one again
    const Effet champs = Declenche(window.Menus().Action("ActionGestionTablePersonneFamille"));
    EXPECT_THAT(champs.fenetres, ::testing::Contains("ardela::ui::TDBEditTablesPerso"));
    EXPECT_EQ(window.Base(), nullptr);
    const Effet ouvrir = Declenche(window.Menus().Action("ActionOuvrirBase"));
    EXPECT_THAT(ouvrir.fenetres, ::testing::Contains("ardela::ui::TConnexionForm"));
    EXPECT_TRUE(refus_->AllAnswersUsed());
    for (const auto& ligne : journal_) {
        std::cout << ligne << "\n";
    }
}

TEST_F(MenusProgrammeTest, EveryActionShownToASupportMemberDoesItsWork)
{
    Personnel(true);
    paroisse_.emplace(kLogon, kMotDePasse);
    // a server that makes the backup asked before the console opens
    paroisse_->server.RegisterService("SendSauvegarde",
                                      [](const standin::ServiceCall&, data::TSQLRestLocal&) {
                                          return standin::ServiceAnswer::Result("paroisse");
                                      });
    auto& window = Ouvre(&*paroisse_);
    ASSERT_NE(window.Base(), nullptr);
    EXPECT_EQ(window.Base()->NomBase(), login_steps::ParoisseSurStandin::kTitre);
    refus_.emplace();
    // the correction of the amounts' sides works on the entries and, as designed, says nothing
    std::set<std::string> aPart = kAPart;
    aPart.insert("CorrigeSensMontantDansEcriture(FSQLRestMain,FContexte);");
    // the audit mails its report through a relay that this setting has not (support/audit tests)
    aPart.insert("Audit complet de la base : résultats par mail");
    // the menus of every user, then those of the support team
    for (const char* titre : {"Base", "Ecrans", "Utilitaires", "&Administration", "A&ide",
                              "Assistance (niv1)", "Assistance (niv2)", "Gestion \"BaseParametrage\""}) {
        Parcourt(QString::fromUtf8(titre), aPart);
    }
    EXPECT_THAT(journal_, ::testing::Contains(::testing::HasSubstr("TCadreBP_TableFormat")))
        << "screen 300 of the table formats";
    EXPECT_THAT(journal_, ::testing::Contains("Requetteur SQL -> ardela::ui::TRequetteSQL"));
    EXPECT_FALSE(window.Menus().Action("InterventionFacturation1")->isVisible())
        << "the billing tool without the address of its server";

    Declenche(window.Menus().Action("ActionFermerBase"));
    EXPECT_EQ(window.Base(), nullptr);
    EXPECT_FALSE(
        window.Menus().Menu(QStringLiteral("Gestion \"BaseParametrage\""))->menuAction()->isVisible());
    for (const auto& ligne : journal_) {
        std::cout << ligne << "\n";
    }
}

} // namespace
} // namespace ardela::ui
