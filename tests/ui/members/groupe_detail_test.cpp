// The group screen in the main window on the demonstration base of a fresh local server: a
// group typed and saved, a session added, three persons inscribed, their presences ticked in the
// presence dialog, saved and read back; the dialogs' rules on their own.
#include "ui/members/groupe_detail.h"

#include "data/connection/qd_connection.h"
#include "data/model/records_member_base.h"
#include "foundation/core/error_ardela.h"
#include "members/gestion/contexte_membres.h"
#include "members/gestion/gere_personne.h"
#include "session/base/base.h"
#include "testing/foundation/temp_folder.h"
#include "ui/exchange/dialog_mailing.h"
#include "ui/lists/cadre_grille_ardela_fc.h"
#include "ui/members/gestion_presence.h"
#include "ui/members/inscription_groupe.h"
#include "ui/members/onglet_groupes.h"
#include "ui/members/periode_charge.h"
#include "ui/members/personne_detail.h"
#include "ui/perso/perso_editeurs.h"
#include "ui/screens/shell_frames.h"
#include "ui/session/session_startup_fixture.h"
#include "ui/test_scope.h"
#include "ui/widgets/vortan_group_box.h"
#include "ui/window/menus_ecran.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>

namespace ardela::ui {
namespace {

using foundation::EncodeDate;
using foundation::EncodeDateTime;
using foundation::Value;
using namespace login_steps;

// Goes from plain rules to whole windows: which actions a state allows, when a period can be
// validated, then scenarios on a real base. The window tests act through the widgets or the
// screen's data module and check the result with SQL counts, so screen and database are both
// covered. Modal dialogs are handled by a callback or a zero timer set before the click that opens
// them, because that click returns only once the dialog is closed. The fixture's helpers need an
// open window.
TEST(ActionsGroupe, FollowTheRightsAndTheState)
{
    // The starting point of each case: all rights, a group, a member and a session, with no typing
    // and no timer running.
    const FaitsGroupe tout{.Ajout = true,
                           .Edition = true,
                           .Suppression = true,
                           .EnSaisie = false,
                           .Timer = false,
                           .Groupe = true,
                           .Membre = true,
                           .Seance = true};
    // change is a plain function pointer, so its lambdas cannot capture. Actions left out of
    // attendu keep their default, and the read-only case leaves them all out.
    struct Cas {
        const char* nom;
        void (*change)(FaitsGroupe&);
        ActionsGroupe attendu;
    };
    // Read against "browsing": the timer takes away only Nouveau, a missing session takes
    // EditerDate and Presences, a missing member takes Retirer and Vider, and the missing right to
    // delete takes Effacer alone. Typing leaves just Valider and Retirer, and without a group
    // Nouveau and Retirer remain.
    const std::vector<Cas> cas{
        {"browsing",
         [](FaitsGroupe&) {},
         {.Nouveau = true,
          .Effacer = true,
          .Retirer = true,
          .AjouterDate = true,
          .Vider = true,
          .EditerDate = true,
          .Presences = true}},
        {"editing", [](FaitsGroupe& f) { f.EnSaisie = true; }, {.Valider = true, .Retirer = true}},
        {"right after Nouveau",
         [](FaitsGroupe& f) { f.Timer = true; },
         {.Effacer = true,
          .Retirer = true,
          .AjouterDate = true,
          .Vider = true,
          .EditerDate = true,
          .Presences = true}},
        {"no session",
         [](FaitsGroupe& f) { f.Seance = false; },
         {.Nouveau = true, .Effacer = true, .Retirer = true, .AjouterDate = true, .Vider = true}},
        {"no member",
         [](FaitsGroupe& f) { f.Membre = false; },
         {.Nouveau = true, .Effacer = true, .AjouterDate = true, .EditerDate = true, .Presences = true}},
        {"no group", [](FaitsGroupe& f) { f.Groupe = false; }, {.Nouveau = true, .Retirer = true}},
        {"read only", [](FaitsGroupe& f) { f.Ajout = f.Edition = f.Suppression = false; }, {}},
        {"no right to delete",
         [](FaitsGroupe& f) { f.Suppression = false; },
         {.Nouveau = true,
          .Retirer = true,
          .AjouterDate = true,
          .Vider = true,
          .EditerDate = true,
          .Presences = true}},
    };
    for (const auto& c : cas) {
        // Each case changes its own copy, so none inherits the state of the one before.
        FaitsGroupe f = tout;
        c.change(f);
        const auto a = CalculeActionsGroupe(f);
        EXPECT_EQ(a.Nouveau, c.attendu.Nouveau) << c.nom;
        EXPECT_EQ(a.Valider, c.attendu.Valider) << c.nom;
        EXPECT_EQ(a.Effacer, c.attendu.Effacer) << c.nom;
        EXPECT_EQ(a.Retirer, c.attendu.Retirer) << c.nom;
        EXPECT_EQ(a.AjouterDate, c.attendu.AjouterDate) << c.nom;
        EXPECT_EQ(a.Vider, c.attendu.Vider) << c.nom;
        EXPECT_EQ(a.EditerDate, c.attendu.EditerDate) << c.nom;
        EXPECT_EQ(a.Presences, c.attendu.Presences) << c.nom;
    }
}

TEST(PeriodeCharge, ValiderWaitsForValidDatesInOrder)
{
    TPeriodeCharge dialogue(nullptr);
    dialogue.PutDate(*dialogue.Date1, *dialogue.Heure1, EncodeDateTime(2026, 3, 2, 10, 0, 0, 0));
    dialogue.PutDate(*dialogue.Date2, *dialogue.Heure2, EncodeDateTime(2026, 3, 2, 11, 30, 0, 0));
    // Called by hand to run the dialog's check on the two dates just put in.
    dialogue.Heure1Change();
    EXPECT_TRUE(dialogue.BtValider->isEnabled());
    EXPECT_EQ(dialogue.Label3->text(), "lundi 02 mars 2026 à 10:00 au lundi 02 mars 2026 à 11:30");
    struct Cas {
        const char* heure2;
        bool valide;
        const char* message;
    };
    // The start is 10:00. "25:00" is no time of day and "09:5" is incomplete, so both are typing
    // errors; "10:00" is a valid time but equals the start, and a period without length is
    // refused. The valid case must stay last, as its value is read back after the loop.
    for (const auto& c : std::vector<Cas>{{"25:00", false, "Erreur de saisie dans les dates"},
                                          {"10:00", false, "Fin de période postérieur au début"},
                                          {"09:5", false, "Erreur de saisie dans les dates"},
                                          {"12:15", true, ""}}) {
        // The field is emptied and typed from its first position, so nothing is left of the
        // preceding time.
        dialogue.Heure2->clear();
        dialogue.Heure2->setCursorPosition(0);
        QTest::keyClicks(dialogue.Heure2, QString::fromUtf8(c.heure2));
        EXPECT_EQ(dialogue.BtValider->isEnabled(), c.valide) << c.heure2;
        EXPECT_EQ(dialogue.LMessage->text().toStdString(), c.message) << c.heure2;
    }
    const auto lue = dialogue.GetDate(*dialogue.Date2, *dialogue.Heure2);
    ASSERT_TRUE(lue.has_value());
    EXPECT_EQ(*lue, EncodeDateTime(2026, 3, 2, 12, 15, 0, 0));
}

// Holds the window and the helpers shared by the scenarios below. A test opens either the group
// screen with Ouvre or builds its own window, as the person screen's test does.
class GroupeDetailTest : public LocalServerStartupTest {
protected:
    // The window has to go first: dossier_ is declared after it and would otherwise be destroyed
    // before it.
    ~GroupeDetailTest() override { window_.reset(); }

    // Builds a new window at each call, unlike a plain change of screen, so a test calls it once.
    TGroupeDetail& Ouvre()
    {
        FabriqueCadres fabrique;
        RegisterShellFrames(fabrique);
        RegisterGroupeDetail(fabrique);
        window_ = FenetreSurDemo("marie@exemple.fr", "mot de passe", std::move(fabrique));
        window_->resize(1280, 860);
        QAction* menu = window_->Menus().Action("actGroupe");
        EXPECT_TRUE(menu->isVisible());
        menu->trigger();
        QApplication::processEvents();
        auto* ecran = dynamic_cast<TGroupeDetail*>(window_->CadreEnCours());
        EXPECT_NE(ecran, nullptr);
        return *ecran;
    }
    // Saves a person through the members module, without the screen, and returns the new ID. The
    // family's name is queued first because the save asks for it; an input left unused would be
    // there for a later question.
    data::TID Personne(const std::string& prenom, const std::string& nom)
    {
        interaction_.QueueInput("Famille " + nom);
        members::TGerePersonne gere(members::ContexteMembres(*window_->Base()));
        auto personne = gere.Nouveau();
        personne.Prenom = prenom;
        personne.Nom = nom;
        return gere.Valider(personne);
    }
    // Selecting the old content first makes the typed text replace it.
    static void Tape(QLineEdit* edit, const QString& texte)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, texte);
    }
    // Reads one number straight from the database, past the screen's data sets. The fallback is 0,
    // so an expected 0 does not tell a stored zero from a missing row.
    std::int64_t Entier(const std::string& sql)
    {
        return window_->Base()->Connection().ValueFromSQL(sql, {}, Value(0)).ToInt64Or(0);
    }

    std::unique_ptr<TEcranArDeLa> window_;
    ardela::testing::TempFolder dossier_;
};

// One long scenario: the group's ID is needed by the session, the session by the presences, and
// the three members by the mailing and the grid. A step moved or dropped changes the counts
// expected after it.
TEST_F(GroupeDetailTest, AGroupWithASessionAndThreeMembersGetsItsPresencesSavedAndReadBack)
{
    auto& ecran = Ouvre();
    EXPECT_EQ(window_->EcranActif(), 9);
    EXPECT_FALSE(ecran.PCGroupes->isTabVisible(1)) << "the accounting page stays hidden";

    QTest::mouseClick(ecran.BNouveau, Qt::LeftButton);
    // The click opens an insertion in the data set; nothing is in the database until Valider
    // brings it back to browsing.
    ASSERT_EQ(ecran.DMGroupe()->TableGroupe().State(), data::TDataSetState::dsInsert);
    EXPECT_FALSE(ecran.ActionNouveau->isEnabled()) << "Nouveau waits a second";
    Tape(ecran.Intitule, QStringLiteral("Atelier theatre"));
    Tape(ecran.Lieu, QStringLiteral("Salle des fetes"));
    QTest::mouseClick(ecran.BValider, Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(ecran.DMGroupe()->TableGroupe().State(), data::TDataSetState::dsBrowse);
    const data::TID groupe = ecran.DMGroupe()->GroupeCourant();
    ASSERT_GT(groupe, 0);

    // a session through the screen's session action
    ecran.EditePeriode = [](const members::TPeriodeSaisie&) {
        return std::optional<members::TPeriodeSaisie>(
            members::TPeriodeSaisie{"Répétition", "", EncodeDateTime(2026, 3, 2, 18, 0, 0, 0),
                                    EncodeDateTime(2026, 3, 2, 20, 0, 0, 0)});
    };
    ecran.PCGroupes->setCurrentIndex(2);
    // Called directly so that the button's state reflects the saved group before it is checked.
    ecran.ActionUpdate();
    ASSERT_TRUE(ecran.BAjouterDate->isEnabled());
    QTest::mouseClick(ecran.BAjouterDate, Qt::LeftButton);
    EXPECT_EQ(Entier("SELECT Duree FROM groupeperiode WHERE Groupe=" + std::to_string(groupe)), 120);

    // three persons inscribed through the module of the screen
    for (const auto& [prenom, nom] : std::vector<std::pair<std::string, std::string>>{
             {"Anne", "Roux"}, {"Bruno", "Martin"}, {"Carla", "Petit"}}) {
        // The order matters: the row is opened for the person, its fields are set while it is
        // being inserted, and only then is it posted.
        ecran.DMGroupe()->AppendInscription(Personne(prenom, nom));
        ecran.DMGroupe()->TableInscription().SetFieldValue("Groupe", Value(groupe));
        ecran.DMGroupe()->TableInscription().SetFieldValue("Active", Value(true));
        ecran.DMGroupe()->PostInscription();
    }
    // Places the table on the group again, then lets the screen catch up before its count and its
    // list are read.
    ecran.DMGroupe()->TableGroupe().Locate("ID", {Value(groupe)});
    QApplication::processEvents();
    EXPECT_EQ(ecran.NbInscrit->text(), "3");
    EXPECT_EQ(ecran.CadreGrilleMembre()->RecordCount(), 3);
    ecran.ActionUpdate();
    EXPECT_TRUE(ecran.BPresence->isEnabled());

    // the members all added to a mailing, by paper to each person
    {
        data::TSQLMailing mailing;
        mailing.Sujet = "Atelier de mai";
        mailing.Expediteur = "tresorier@asso.org";
        const data::TID numero = window_->Base()->RestClient().Add(mailing);
        bool montre = false;
        // Set before the action is triggered, as the choice of the mailing is made inside that
        // call. The montre flag proves that the callback ran.
        login_steps::WhenShown<TDialogMailing>([&montre](TDialogMailing& dialogue) {
            montre = true;
            dialogue.EnvoiPapier->SetChecked(true);
            dialogue.RBPapierPersonne->setChecked(true);
            dialogue.accept();
        });
        // A single row is selected, yet three contacts are expected: the action takes the whole
        // list and not the selection.
        ecran.CadreGrilleMembre()->DBView()->selectRow(0);
        QApplication::processEvents();
        ASSERT_TRUE(ecran.CadreGrilleMembre()->ActionAjouteMailingTous->isVisible());
        ASSERT_TRUE(ecran.CadreGrilleMembre()->ActionAjouteMailingTous->isEnabled());
        ecran.CadreGrilleMembre()->ActionAjouteMailingTous->trigger();
        EXPECT_TRUE(montre) << "the choice of the mailing is asked";
        EXPECT_EQ(Entier("SELECT count(*) FROM Mailingcontact WHERE NumeroMailing=" + std::to_string(numero) +
                         " AND NumeroPersonne>0"),
                  3)
            << interaction_.asked().back().text;
        EXPECT_EQ(ecran.CadreGrilleMembre()->RecordCount(), 3) << "the list is as it was";
    }

    {
        // The members do not start at row 0: Bruno Martin is in row 1, Carla Petit in row 2 and
        // Anne Roux in row 3, in order of surname and not of inscription. Column 0 holds the names
        // and column 1 the only session.
        TGestionPresence presence(window_->Base()->Connection(), groupe, QStringLiteral("Atelier"), &ecran);
        ASSERT_EQ(presence.Grid->rowCount(), 6);
        ASSERT_EQ(presence.Grid->columnCount(), 2);
        EXPECT_EQ(presence.Grid->item(1, 0)->text(), "Bruno Martin");
        // All are marked first, then the click on Carla's cell takes her mark off. In the other
        // order the button would mark her again.
        presence.GridClick(presence.LigButton(), 1); // "Tous présents"
        presence.GridClick(2, 1);                    // Carla is absent
        EXPECT_EQ(presence.Grid->item(1, 1)->text(), "Prèsent");
        EXPECT_EQ(presence.Grid->item(2, 1)->text(), "");
        // Shown without a loop of its own, so the test goes on, clicks Valider itself and reads
        // the result.
        presence.show();
        QApplication::processEvents();
        if (const char* capture = std::getenv("ARDELA_CAPTURE_PRESENCE"); capture != nullptr) {
            EXPECT_TRUE(presence.grab().toImage().save(QString::fromLocal8Bit(capture), "PNG"));
        }
        QTest::mouseClick(presence.BtValider, Qt::LeftButton);
        EXPECT_EQ(presence.result(), QDialog::Accepted);
    }
    // Three members less Carla: only presences are stored as rows, and the session's own count
    // must agree.
    EXPECT_EQ(Entier("SELECT count(*) FROM groupepresence WHERE Groupe=" + std::to_string(groupe)), 2);
    EXPECT_EQ(Entier("SELECT Nbpers FROM groupeperiode WHERE Groupe=" + std::to_string(groupe)), 2);
    // A second dialog on the same group has only the database to read from, which proves that the
    // marks were saved and not just kept on screen.
    TGestionPresence relue(window_->Base()->Connection(), groupe, QStringLiteral("Atelier"), &ecran);
    EXPECT_EQ(relue.Grid->item(1, 1)->text(), "Prèsent");
    EXPECT_EQ(relue.Grid->item(2, 1)->text(), "");
    EXPECT_EQ(relue.Grid->item(3, 1)->text(), "Prèsent");

    ecran.PCGroupes->setCurrentIndex(3);
    QApplication::processEvents();
    if (const char* capture = std::getenv("ARDELA_CAPTURE_GROUPE"); capture != nullptr) {
        EXPECT_TRUE(window_->grab().toImage().save(QString::fromLocal8Bit(capture), "PNG"));
    }

    // a group with members is kept, and says why
    const auto avant = interaction_.Dialogs().size();
    // Back to the first page before the deletion is asked for.
    ecran.PCGroupes->setCurrentIndex(0);
    QTest::mouseClick(ecran.BEffacer, Qt::LeftButton);
    // One message and no more: the refusal comes without a confirmation, and none was queued.
    ASSERT_EQ(interaction_.Dialogs().size(), avant + 1);
    EXPECT_NE(interaction_.Dialogs().back().text.find("Des membres sont inscrits"), std::string::npos);
    EXPECT_EQ(Entier("SELECT count(*) FROM groupes WHERE ID=" + std::to_string(groupe)), 1);
}

// The refusal must not lose the typing: the data set stays in insertion, and the same group is
// saved once its dates are gone.
TEST_F(GroupeDetailTest, AnEndBeforeTheStartIsRefusedAndTheGroupStaysInEdit)
{
    auto& ecran = Ouvre();
    QTest::mouseClick(ecran.BNouveau, Qt::LeftButton);
    Tape(ecran.Intitule, QStringLiteral("Chorale"));
    ecran.SGBDates->SetChecked(true);
    auto& g = ecran.DMGroupe()->TableGroupe();
    // The dates are set in the data set itself, with the end on 30 June 2026 and the start on 1
    // September 2026.
    g.SetFieldValue("DateDebut", Value(EncodeDate(2026, 9, 1)));
    g.SetFieldValue("DateFin", Value(EncodeDate(2026, 6, 30)));
    const auto avant = interaction_.Dialogs().size();
    QTest::mouseClick(ecran.BValider, Qt::LeftButton);
    ASSERT_EQ(interaction_.Dialogs().size(), avant + 1);
    EXPECT_NE(interaction_.Dialogs().back().text.find("antérieur au"), std::string::npos);
    EXPECT_EQ(g.State(), data::TDataSetState::dsInsert);
    // unchecking the box clears both dates
    auto* coche = ecran.SGBDates->CheckBox();
    // A click without a position lands in the middle of the widget, which can fall outside the box
    // and its text when the widget is wide, so this one aims near the left edge at half height.
    QTest::mouseClick(coche, Qt::LeftButton, {}, QPoint(6, coche->height() / 2));
    EXPECT_FALSE(ecran.SGBDates->Checked());
    EXPECT_TRUE(g.FieldValue("DateDebut").HoldsNoValue());
    EXPECT_TRUE(g.FieldValue("DateFin").HoldsNoValue());
    // Without dates there is no order left to refuse, so the pending insertion goes through and
    // leaves one row.
    QTest::mouseClick(ecran.BValider, Qt::LeftButton);
    EXPECT_EQ(g.State(), data::TDataSetState::dsBrowse) << interaction_.Dialogs().back().text;
    EXPECT_EQ(Entier("SELECT count(*) FROM groupes WHERE Intitule='Chorale'"), 1);
}

// Follows one inscription from a failed save to its removal. The group is added through the REST
// client, and the person screen is used for the rest.
TEST_F(GroupeDetailTest, ThePersonScreenInscribesAPersonForTheGroupsPeriodAndKeepsOneWithPresences)
{
    FabriqueCadres fabrique;
    RegisterShellFrames(fabrique);
    RegisterPersonneDetail(fabrique);
    window_ = FenetreSurDemo("marie@exemple.fr", "mot de passe", std::move(fabrique));
    window_->resize(1280, 860);
    auto& rest = window_->Base()->RestClient();
    data::TSQLGroupes groupe;
    groupe.Intitule = "Danse";
    groupe.Mnemonique = "Danse";
    // The group is put in the current sector of the base, the one the window works in.
    groupe.Secteur.value = window_->Base()->SecteurCourant();
    groupe.DateDebut = EncodeDate(2025, 9, 1);
    groupe.DateFin = EncodeDate(2026, 6, 30);
    const data::TID idGroupe = rest.Add(groupe);
    // Needs the window already open, since the helper works on its base.
    const data::TID anne = Personne("Anne", "Roux");

    window_->Menus().Action("actPersonne")->trigger();
    QApplication::processEvents();
    auto* ecran = dynamic_cast<TPersonneDetail*>(window_->CadreEnCours());
    ASSERT_NE(ecran, nullptr);
    ecran->Charge(anne);
    QApplication::processEvents();
    auto* onglet = ecran->findChild<TOngletGroupes*>();
    ASSERT_NE(onglet, nullptr);
    EXPECT_EQ(ecran->PageGauche->tabText(1), "Groupes");
    ASSERT_TRUE(onglet->BNouvelle->isEnabled());
    EXPECT_FALSE(onglet->BEditer->isEnabled()) << "no inscription yet";

    // a refused save keeps the dialog open with what was chosen
    rest.Execute("CREATE TRIGGER refus BEFORE INSERT ON inscription BEGIN SELECT RAISE(ABORT, 'refus'); END");
    bool vu = false;
    // A timer of zero fires in the event loop of the modal dialog, which the click below opens, so
    // it must be set before that click. An ASSERT in the lambda leaves only the lambda; vu tells
    // the test outside whether the dialog was reached.
    QTimer::singleShot(0, [&] {
        auto* dialogue = dynamic_cast<TBDInscriptionGroupe*>(QApplication::activeModalWidget());
        ASSERT_NE(dialogue, nullptr);
        vu = true;
        const auto messages = interaction_.Dialogs().size();
        dialogue->BPValider->click();
        EXPECT_TRUE(dialogue->isVisible());
        EXPECT_EQ(interaction_.Dialogs().size(), messages + 1) << "the refusal is shown";
        // The dialog has to be closed here, or the click that opened it would never return.
        dialogue->BPAnnuler->click();
    });
    onglet->BNouvelle->click();
    ASSERT_TRUE(vu);
    EXPECT_EQ(Entier("SELECT count(*) FROM inscription"), 0);
    rest.Execute("DROP TRIGGER refus");

    vu = false;
    QTimer::singleShot(0, [&] {
        auto* dialogue = dynamic_cast<TBDInscriptionGroupe*>(QApplication::activeModalWidget());
        ASSERT_NE(dialogue, nullptr);
        vu = true;
        EXPECT_EQ(dialogue->windowTitle(), "Nouvelle inscription");
        EXPECT_EQ(dialogue->BPValider->text(), "Inscrire");
        EXPECT_TRUE(dialogue->FFrameDuree->SGBDureeDate->Checked());
        EXPECT_EQ(dialogue->FFrameDuree->CBPeriode->currentText(), "Mois");
        // Taken from the group: 1 September 2025 to 30 June 2026 is ten whole months.
        EXPECT_EQ(dialogue->FFrameDuree->SEPeriode->value(), 10);
        // two weeks from the start end on the Sunday
        dialogue->FFrameDuree->CBPeriode->setCurrentIndex(1);
        dialogue->FFrameDuree->SEPeriode->setValue(2);
        // Both ends count: 14 days starting on Monday 1 September end on the 14th, not the 15th.
        EXPECT_EQ(dialogue->FFrameDuree->DateFin->text(), "14/09/2025");
        dialogue->BPValider->click();
    });
    onglet->BNouvelle->click();
    ASSERT_TRUE(vu);
    // Read back from the server, to compare with what the dialog showed: the shortened period is
    // stored, not the group's own.
    const auto inscriptions = rest.RetrieveRows<data::TSQLInscription>("Adherent=?", {Value(anne)});
    ASSERT_EQ(inscriptions.size(), 1U);
    EXPECT_EQ(inscriptions[0].Groupe.value, idGroupe);
    EXPECT_TRUE(inscriptions[0].Active);
    EXPECT_EQ(inscriptions[0].DateDebut, EncodeDate(2025, 9, 1));
    EXPECT_EQ(inscriptions[0].DateFin, EncodeDate(2025, 9, 14));
    // The group row keeps its own count of inscriptions, which must follow each addition and, at
    // the end, the removal.
    EXPECT_EQ(Entier("SELECT NbInscrit FROM groupes WHERE ID=" + std::to_string(idGroupe)), 1);
    EXPECT_TRUE(onglet->BEditer->isEnabled());

    vu = false;
    QTimer::singleShot(0, [&] {
        auto* dialogue = dynamic_cast<TBDInscriptionGroupe*>(QApplication::activeModalWidget());
        ASSERT_NE(dialogue, nullptr);
        vu = true;
        EXPECT_EQ(dialogue->windowTitle(), "Edition d'une inscription");
        // In edition the group and the period are both locked; only a new inscription lets them be
        // chosen.
        EXPECT_FALSE(dialogue->SDBGroupe->isEnabled());
        EXPECT_FALSE(dialogue->FFrameDuree->SGBDureeDate->isEnabled())
            << "the period of an inscription stays";
        if (const char* capture = std::getenv("ARDELA_CAPTURE_INSCRIPTION"); capture != nullptr) {
            EXPECT_TRUE(dialogue->grab().toImage().save(QString::fromLocal8Bit(capture), "PNG"));
        }
        dialogue->BPAnnuler->click();
    });
    onglet->BEditer->click();
    ASSERT_TRUE(vu);

    data::TSQLGroupeperiode seance;
    seance.Groupe.value = idGroupe;
    seance.Debut = EncodeDateTime(2025, 9, 3, 18, 0, 0, 0);
    seance.Fin = EncodeDateTime(2025, 9, 3, 19, 0, 0, 0);
    data::TSQLGroupepresence presence;
    presence.Adherent.value = anne;
    presence.Groupe.value = idGroupe;
    // The session is added at this point because the presence has to carry its ID.
    presence.Periode.value = rest.Add(seance);
    const data::TID idPresence = rest.Add(presence);
    const auto avant = interaction_.Dialogs().size();
    // No answer is queued: with a presence recorded, the refusal is shown before any confirmation,
    // and the inscription stays.
    onglet->BSupprimer->click();
    ASSERT_EQ(interaction_.Dialogs().size(), avant + 1);
    EXPECT_NE(interaction_.Dialogs().back().text.find("Impossible de supprimer l'inscription"),
              std::string::npos);
    EXPECT_EQ(Entier("SELECT count(*) FROM inscription WHERE Adherent=" + std::to_string(anne)), 1);

    // With its only presence gone the inscription can be removed, and this time a confirmation is
    // asked, so Yes is queued first.
    rest.Delete(data::TSQLGroupepresence::StaticClass(), idPresence);
    interaction_.QueueAnswer(foundation::Answer::Yes);
    onglet->BSupprimer->click();
    EXPECT_EQ(Entier("SELECT count(*) FROM inscription WHERE Adherent=" + std::to_string(anne)), 0);
    EXPECT_EQ(Entier("SELECT NbInscrit FROM groupes WHERE ID=" + std::to_string(idGroupe)), 0);
    // With no inscription left in the list, there is nothing to edit.
    EXPECT_FALSE(onglet->BEditer->isEnabled());
}

} // namespace
} // namespace ardela::ui
