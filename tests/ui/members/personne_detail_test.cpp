// The family and person screens in the main window on the demonstration base of a fresh local
// server: a family typed into screen 1, two persons into screen 2 and put in it, edited, the
// family showing them, and the quick person dialog giving back the chosen person.
#include "ui/members/personne_detail.h"

#include "accounting/saisie/gere_multiligne.h"
#include "data/connection/qd_connection.h"
#include "data/files/record_fichier_texte.h"
#include "data/model/records_accounting.h"
#include "data/model/records_member_base.h"
#include "foundation/core/error_ardela.h"
#include "foundation/core/scope_guard.h"
#include "foundation/messages/interaction.h"
#include "members/fiches/log_fichier.h"
#include "members/gestion/contexte_membres.h"
#include "session/base/base.h"
#include "session/contexts/contexte_comptable.h"
#include "session/contexts/contexte_utilisateur.h"
#include "testing/foundation/temp_folder.h"
#include "ui/accounting/combo_compte.h"
#include "ui/accounting/recette_depense.h"
#include "ui/exchange/dialog_mailing.h"
#include "ui/lists/cadre_grille_ardela_fc.h"
#include "ui/members/adresse.h"
#include "ui/members/cotisation_lirandel.h"
#include "ui/members/famille_detail.h"
#include "ui/members/nominative_detail.h"
#include "ui/members/onglets_personne.h"
#include "ui/perso/perso_editeurs.h"
#include "ui/screens/shell_frames.h"
#include "ui/session/session_startup_fixture.h"
#include "ui/test_scope.h"
#include "ui/widgets/db_currency_calc_edit.h"
#include "ui/widgets/vortan_group_box.h"
#include "ui/window/menus_ecran.h"

#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace ardela::ui {
namespace {

using foundation::Value;
using namespace login_steps;

// Drives the member screens of a logged-in main window with simulated clicks and keystrokes, then
// checks both the widgets and the rows read back through the REST client. A test calls Fenetre()
// first, because the window it stores gives access to the menus, the base, its connection and
// Rest(). Ouvre() then switches screens through their menu actions, and records are saved with the
// screens' own buttons. Questions the program asks are answered from interaction_, so an answer
// has to be queued before the click that leads to the question. Ids read after one save usually
// feed the later steps, so the order inside a test matters.
class FicheMembreTest : public LocalServerStartupTest {
protected:
    ~FicheMembreTest() override { window_.reset(); }

    // The factory has to be filled before it is moved into FenetreSurDemo, so a test that opens a
    // new kind of screen needs its registration added here. A second call in the same test would
    // replace window_, and references obtained from Ouvre() on the earlier window must not be used
    // after that.
    TEcranArDeLa& Fenetre()
    {
        FabriqueCadres fabrique;
        RegisterShellFrames(fabrique);
        RegisterPersonneDetail(fabrique);
        RegisterFamilleDetail(fabrique);
        RegisterRecetteDepense(fabrique);
        RegisterNominativeDetail(fabrique);
        window_ = FenetreSurDemo("marie@exemple.fr", "mot de passe", std::move(fabrique));
        // A fixed size gives the layouts the same room on each run. The row-click test depends on
        // this, since it computes its click positions from the list's geometry.
        window_->resize(1280, 860);
        return *window_;
    }
    // Triggers the menu action as a user would, lets the pending events run, then takes the
    // window's current frame. T may be a base class of the real frame: "actNominative" is also
    // opened as TPersonneDetail below. The cast is therefore what proves that the right kind of
    // screen came up.
    template <class T>
    T& Ouvre(const char* action)
    {
        QAction* menu = window_->Menus().Action(action);
        EXPECT_TRUE(menu->isVisible()) << action;
        menu->trigger();
        QApplication::processEvents();
        auto* ecran = dynamic_cast<T*>(window_->CadreEnCours());
        EXPECT_NE(ecran, nullptr) << action;
        return *ecran;
    }
    // Selecting everything first makes the first key replace the old text instead of adding to it.
    // Real key events are sent rather than setText(), so the edit behaves as under a user's hands
    // and textEdited is emitted.
    static void Tape(QLineEdit* edit, const QString& texte)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, texte);
    }
    // "Nouveau", the name typed, the family chosen, "Valider".
    static void SaisitPersonne(TPersonneDetail& ecran, const QString& prenom, const QString& nom,
                               std::int64_t famille)
    {
        QTest::mouseClick(ecran.BNouveau, Qt::LeftButton);
        ASSERT_TRUE(ecran.Controleur()->EnInsertion());
        Tape(ecran.Nom, nom);
        Tape(ecran.Prenom, prenom);
        const int index = ecran.FamilleCombo->findText(QStringLiteral("Famille Martin"));
        // A failed ASSERT in this helper leaves only the helper, not the calling test, so the
        // caller's own checks on the saved rows still run afterwards.
        ASSERT_GE(index, 0);
        ecran.FamilleCombo->setCurrentIndex(index);
        // Qt emits activated only for a user's choice, not for setCurrentIndex(). Without this
        // hand-made signal the screen would show the family without being told of it; the next
        // line checks that the id really reached the record.
        emit ecran.FamilleCombo->activated(index);
        EXPECT_EQ(ecran.Controleur()->Table().FieldValue("Famille").ToInt64Or(0), famille);
        QTest::mouseClick(ecran.BValider, Qt::LeftButton);
        QApplication::processEvents();
    }
    // The client is looked up through the window's base on each call, so it follows window_ and
    // can be used only once Fenetre() has run.
    data::TSQLRest& Rest() { return window_->Base()->RestClient(); }

    std::unique_ptr<TEcranArDeLa> window_;
    ardela::testing::TempFolder dossier_;
};

TEST_F(FicheMembreTest, AFamilyAndTwoPersonsAreTypedIntoTheScreensAndSaved)
{
    auto& fenetre = Fenetre();
    for (const char* action : {"actFamille", "actPersonne"}) {
        EXPECT_TRUE(fenetre.Menus().Action(action)->isVisible()) << action << " is offered";
    }
    auto& familles = Ouvre<TFamilleDetail>("actFamille");
    EXPECT_EQ(fenetre.EcranActif(), 1);
    EXPECT_TRUE(fenetre.Menus().Menu(QStringLiteral("Action"))->isEnabled())
        << "the screen's actions are offered";
    // The count is taken before the insertion so that the later check is relative (one more than
    // before) and does not depend on how many families the base starts with.
    const int avant = familles.CadreGrille()->RecordCount();
    QTest::mouseClick(familles.BNouveau, Qt::LeftButton);
    ASSERT_TRUE(familles.Controleur()->EnInsertion());
    EXPECT_FALSE(familles.CadreGrille()->isEnabled()) << "the list waits for the save";
    Tape(familles.Intitule, QStringLiteral("Famille Martin"));
    Tape(familles.ClasserSous, QStringLiteral("martin"));
    EXPECT_EQ(familles.ClasserSous->text(), "MARTIN") << "filed in capitals";
    Tape(familles.Adresse->Adresse3, QStringLiteral("12 rue des Lilas"));
    Tape(familles.Adresse->NCodePostal->lineEdit(), QStringLiteral("69001"));
    Tape(familles.Adresse->NVille->lineEdit(), QStringLiteral("LYON"));
    Tape(familles.Email, QStringLiteral("martin@exemple.fr"));
    QTest::mouseClick(familles.BValider, Qt::LeftButton);
    QApplication::processEvents();
    // Leaving edit mode is the sign that the save was accepted. The test stops here otherwise,
    // since the row read next would not exist.
    ASSERT_FALSE(familles.Controleur()->EnSaisie());
    const auto famille = Rest().RetrieveRows<data::TSQLFamille>("Intitule=?", {Value("Famille Martin")});
    ASSERT_EQ(famille.size(), 1u) << "saved through the family object";
    EXPECT_EQ(famille[0].ClasserSous, "MARTIN");
    EXPECT_EQ(famille[0].Ville, "LYON");
    EXPECT_FALSE(famille[0].Signature.empty()) << "signed";
    EXPECT_EQ(familles.CadreGrille()->RecordCount(), avant + 1) << "the list shows it at once";
    EXPECT_EQ(familles.Controleur()->IDCourant(), famille[0].ID);
    const std::int64_t id = famille[0].ID;
    // the family's e-mail opened on an encoded address through the desktop service
    auto* liste = familles.CadreGrille()->DBView();
    liste->selectRow(liste->currentIndex().isValid() ? liste->currentIndex().row() : 0);
    // The mail handler works from the list's selection. The row selected above is the current one,
    // which the earlier IDCourant() check showed to be the new family, and that is why its address
    // is the one expected in the URL.
    ASSERT_GE(familles.CadreGrille()->SelectedCount(), 1);
    familles.CadreGrille()->OnSendMail(*familles.CadreGrille());
    ASSERT_FALSE(interaction_.asked().empty());
    EXPECT_EQ(interaction_.asked().back().kind, ardela::testing::ScriptedInteraction::Kind::Url);
    EXPECT_EQ(interaction_.asked().back().text, "mailto:%22Famille%20Martin%22%20%3Cmartin%40exemple.fr%3E");

    auto& personnes = Ouvre<TPersonneDetail>("actPersonne");
    EXPECT_EQ(fenetre.EcranActif(), 2);
    // Counts the audit rows of this action over the whole table. Only differences between two
    // calls mean something, because the family saved earlier may have left rows too.
    const auto audits = [this] {
        return window_->Base()
            ->Connection()
            .ValueFromSQL("SELECT count(*) FROM PisteAudit WHERE Action=:action", {Value("TPARecordChange")},
                          Value(0))
            .ToInt64();
    };
    const std::int64_t avantPaul = audits();
    SaisitPersonne(personnes, QStringLiteral("Paul"), QStringLiteral("martin"), id);
    // The count is compared with the one taken just before Paul was typed, so a save that wrote
    // the person twice, for instance once from the table and once from the object, would give 2
    // here.
    EXPECT_EQ(audits() - avantPaul, 1) << "a new person is saved once: one audit row";
    SaisitPersonne(personnes, QStringLiteral("Jeanne"), QStringLiteral("martin"), id);
    // Sorting by first name puts Jeanne before Paul although she was typed after him. membres[0]
    // is therefore the last person saved, which the check on the current record and the edit below
    // both rely on.
    const auto membres = Rest().RetrieveRows<data::TSQLPersonne>("Famille=? ORDER BY Prenom", {Value(id)});
    ASSERT_EQ(membres.size(), 2u);
    EXPECT_EQ(membres[0].Prenom, "Jeanne");
    EXPECT_EQ(membres[0].Nom, "MARTIN");
    EXPECT_EQ(membres[0].Ville, "LYON") << "the family's address, used by default";
    EXPECT_EQ(personnes.Controleur()->IDCourant(), membres[0].ID) << "the list is on the person saved";
    EXPECT_EQ(personnes.Secteur->text().isEmpty(), false);

    // an edit of the current person, saved again through the object
    Tape(personnes.Profession, QStringLiteral("Boulanger"));
    EXPECT_TRUE(personnes.BValider->isEnabled());
    QTest::mouseClick(personnes.BValider, Qt::LeftButton);
    data::TSQLPersonne jeanne;
    // The person is read again from the server rather than from the screen, so the check covers
    // what was written. Comparing Ville as well shows that saving one changed field does not blank
    // the others.
    ASSERT_TRUE(Rest().Retrieve(membres[0].ID, jeanne));
    EXPECT_EQ(jeanne.Profession, "Boulanger");
    EXPECT_EQ(jeanne.Ville, "LYON") << "what was not typed is kept";
    // the copy of the main data ends with the family's e-mail
    interaction_.QueueAnswer(foundation::Answer::Ok);
    personnes.ActionCopierFichePressePapier->trigger();
    // No e-mail was typed for Jeanne herself, so the last line carries the family's address and
    // says so with "(famille)". The street and town also come from the family, as she was given
    // none of her own.
    EXPECT_EQ(QApplication::clipboard()->text(),
              "Jeanne MARTIN\n12 rue des Lilas\n69001 LYON\nEmail (famille) : martin@exemple.fr");
    // Optional: when the environment variable is set, its value is the path where a PNG picture of
    // the window is written. When it is not set, the block does nothing.
    if (const char* capture = std::getenv("ARDELA_CAPTURE_PERSONNE"); capture != nullptr) {
        QApplication::processEvents();
        EXPECT_TRUE(fenetre.grab().toImage().save(QString::fromLocal8Bit(capture), "PNG"));
    }

    // the family screen lists them
    auto& retour = Ouvre<TFamilleDetail>("actFamille");
    // The family is loaded by its id instead of trusting the row the screen happens to open on,
    // since the checks below count the members of this family.
    retour.Charge(id);
    QApplication::processEvents();
    EXPECT_EQ(retour.Controleur()->IDCourant(), id);
    EXPECT_EQ(retour.GBPersonne->title(), "2 personnes dans la famille");
    EXPECT_EQ(retour.CadreGrillePersonne()->RecordCount(), 2);
    if (const char* capture = std::getenv("ARDELA_CAPTURE_FAMILLE"); capture != nullptr) {
        // Turning to the first page matters only for the picture; the checks above have already
        // been made.
        retour.PageDroite->setCurrentIndex(0);
        QApplication::processEvents();
        EXPECT_TRUE(fenetre.grab().toImage().save(QString::fromLocal8Bit(capture), "PNG"));
    }
}

// The entries each screen puts in the main window's "Edition" menu before the list's, and the
// GDPR sub-menu closing its "Action" menu.
TEST_F(FicheMembreTest, EachScreenFillsTheEditionMenuWithItsEntriesAndEndsTheActionMenuWithTheGdprOne)
{
    // One screen's menu action and the entries expected at the start of its "Edition" menu, in
    // order. An empty string stands for a separator.
    struct Cas {
        const char* action;
        std::vector<QString> edition;
    };
    const QString aller = QStringLiteral("Aller à la zone de saisie");
    const QString copie = QStringLiteral("Copier les éléments principaux dans le presse papier");
    const Cas cas[] = {
        {"actFamille",
         {"Nouveau", "Valider", "Annuler", "Archiver", "Effacer", "", aller, copie,
          "Copier les éléments principaux dans le presse papier (avec personnes)"}},
        {"actPersonne",
         {"Nouveau", "Ajouter un autre membre à cette famille", "Valider", "Annuler", "Archiver", "Effacer",
          "", "Voir la famille", aller, copie}},
    };
    auto& fenetre = Fenetre();
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.action);
        fenetre.Menus().Action(c.action)->trigger();
        QApplication::processEvents();
        std::vector<QString> entrees;
        // The menu is looked up by its title as written, including the ampersand that marks the
        // keyboard mnemonic.
        for (const QAction* a : fenetre.Menus().Menu(QStringLiteral("Editio&n"))->actions()) {
            // A separator is recorded as a null QString, which compares equal to the "" of the
            // expected list.
            entrees.push_back(a->isSeparator() ? QString() : a->text());
        }
        ASSERT_GE(entrees.size(), c.edition.size());
        // What follows the screen's own entries belongs to the list and is cut off before
        // comparing: the first 9 entries are kept for families, 10 for persons. The size check
        // just above ensures that resize() can only shorten the vector, never pad it with empty
        // strings that would look like separators.
        entrees.resize(c.edition.size());
        EXPECT_EQ(entrees, c.edition);
        const auto actions = fenetre.Menus().Menu(QStringLiteral("Action"))->actions();
        ASSERT_FALSE(actions.isEmpty());
        ASSERT_NE(actions.last()->menu(), nullptr);
        EXPECT_EQ(actions.last()->text(), QStringLiteral("Règlement Général Protection des Données"));
        EXPECT_TRUE(actions.at(actions.size() - 2)->isSeparator());
    }
}

// A person saved without a family: the label of the family made for it is asked with the
// reference base's words, and the family is the one the drop-down shows at once.
TEST_F(FicheMembreTest, AFamilyMadeForANewPersonIsAskedWithItsPromptAndShownInTheDropDown)
{
    Fenetre();
    auto& ecran = Ouvre<TPersonneDetail>("actPersonne");
    QTest::mouseClick(ecran.BNouveau, Qt::LeftButton);
    Tape(ecran.Nom, QStringLiteral("Durand"));
    Tape(ecran.Prenom, QStringLiteral("Luc"));
    // The label has to be queued before "Valider" is clicked, because the question comes up while
    // the click is being handled.
    interaction_.QueueInput("Famille Durand");
    QTest::mouseClick(ecran.BValider, Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_FALSE(ecran.Controleur()->EnSaisie());
    ASSERT_FALSE(interaction_.asked().empty());
    EXPECT_EQ(interaction_.asked().back().text, "Intitulé de la famille de cette personne :");
    EXPECT_EQ(ecran.FamilleCombo->currentText(), QStringLiteral("Famille Durand"));
    // The drop-down's text alone could be right while the record has no family; a positive id
    // shows that the person is really attached to one.
    EXPECT_GT(ecran.Controleur()->Table().FieldValue("Famille").ToInt64Or(0), 0);
}

// Each screen over persons opens with the list on the row the detail shows, counted from 1.
TEST_F(FicheMembreTest, TheListsOfPersonsOpenOnTheRowTheDetailShows)
{
    Fenetre();
    auto& personnes = Ouvre<TPersonneDetail>("actPersonne");
    // Each person is saved without a family, so each pass leads to one question and queues one
    // label for it. The two records are what the "sur 2" of the navigator counts below.
    for (const auto& [prenom, nom] : {std::pair{"Luc", "Durand"}, std::pair{"Anne", "Dupuis"}}) {
        QTest::mouseClick(personnes.BNouveau, Qt::LeftButton);
        Tape(personnes.Nom, QString::fromUtf8(nom));
        Tape(personnes.Prenom, QString::fromUtf8(prenom));
        interaction_.QueueInput(std::string("Famille ") + nom);
        QTest::mouseClick(personnes.BValider, Qt::LeftButton);
        QApplication::processEvents();
    }
    // The nominative view comes first because the persons screen is still open from the typing.
    // Going there and back means both screens are freshly opened before being checked.
    for (const char* action : {"actNominative", "actPersonne"}) {
        SCOPED_TRACE(action);
        auto& ecran = Ouvre<TPersonneDetail>(action);
        QApplication::processEvents();
        auto* liste = ecran.CadreGrille();
        ASSERT_GT(ecran.NumeroCourant(), 0);
        EXPECT_EQ(liste->FocusedRecordId().ToInt64Or(0), ecran.NumeroCourant());
        // The focused row index counts from 0 and the navigator from 1, so index 0 has to read "1
        // sur 2" and index 1 "2 sur 2".
        EXPECT_EQ(liste->Navigateur->text().toStdString(),
                  std::to_string(liste->FocusedRowIndex() + 1) + " sur 2");
        EXPECT_GE(liste->FocusedRowIndex(), 0);
    }
}

// Follows one donation from end to end: it is typed into the receipts screen, then looked for in
// the person's tree, opened from there by a double click, and found again in the family's tree.
// The ids of Luc and of the saved entry tie these steps together.
TEST_F(FicheMembreTest, APersonsDonationShowsInItsHistoryTree)
{
    Fenetre();
    auto* base = window_->Base();
    auto& personnes = Ouvre<TPersonneDetail>("actPersonne");
    QTest::mouseClick(personnes.BNouveau, Qt::LeftButton);
    Tape(personnes.Nom, QStringLiteral("Bernard"));
    Tape(personnes.Prenom, QStringLiteral("Luc"));
    interaction_.QueueInput(std::string("Famille Bernard"));
    QTest::mouseClick(personnes.BValider, Qt::LeftButton);
    const std::int64_t luc = personnes.NumeroCourant();
    ASSERT_GT(luc, 0);

    // a donation of Luc typed into the receipts screen, on an account that gives tax receipts
    const auto& plan = *base->ContexteUtilisateur().ContexteComptable().PlanComptableOfficiel();
    // The account is searched for instead of being written as a fixed number, so the test follows
    // whatever chart the base uses. Among the terminal accounts flagged Cerfa, the sort makes the
    // choice the lowest number; an empty result stops the test just below.
    const std::string compte =
        base->Connection()
            .ValueFromSQL("SELECT Numero FROM " + members::NomTable(plan) +
                              " WHERE (Cerfa=:c) AND (CompteTerminal=:t) ORDER BY Numero",
                          {Value(true), Value(true)}, Value::Null())
            .ToTextOr("");
    ASSERT_FALSE(compte.empty()) << "the chart has a receipt account";
    auto& recettes = Ouvre<TRecetteDepense>("actRecette");
    QTest::mouseClick(recettes.BNouveau, Qt::LeftButton);
    // The year comes from the latest date the field accepts, not from the computer's clock. The
    // date thus stays tied to the base's own range, because a date edit does not take a date
    // outside its limits as given.
    recettes.DateOperation->setDate(QDate(recettes.DateOperation->maximumDate().year(), 3, 14));
    recettes.Libelle->lineEdit()->insert(QStringLiteral("Don de Luc"));
    // Chooses an entry by the value stored with it rather than by its label. findData() gives -1
    // when the value is not offered, which is reported with the value itself. The activated signal
    // is emitted by hand because a change made from code does not emit it.
    const auto choisit = [](TComboCompte& combo, const QString& valeur) {
        const int index = combo.findData(valeur);
        ASSERT_GE(index, 0) << valeur.toStdString();
        combo.setCurrentIndex(index);
        emit combo.activated(index);
    };
    choisit(*recettes.CodeArticleOff, QString::fromStdString(compte));
    choisit(*recettes.ModePai, QStringLiteral("512"));
    ASSERT_NE(recettes.Adherents, nullptr);
    EXPECT_TRUE(recettes.AjoutePersonne->isEnabled()) << "the quick person dialog is offered while typing";
    choisit(*recettes.Adherents, QString::number(luc));
    recettes.MontantEuro->setFocus();
    recettes.MontantEuro->selectAll();
    // The keys "6000" come out as 60,00 € in the trees checked below, so the last two digits typed
    // in this field are the cents. The amount fields of the dialogs in the later tests behave
    // differently: there "25" gives 25 euros.
    QTest::keyClicks(recettes.MontantEuro, "6000");
    // Hands the typed amount to the record before the click on "Valider", without counting on the
    // field losing the focus.
    recettes.MontantEuro->UpdateRecord();
    QTest::mouseClick(recettes.BValider, Qt::LeftButton);
    QApplication::processEvents();
    // The entry is found by its member, which shows that the choice made in Adherents was saved
    // with it. Its ID is compared further down with the one kept in the tree and the one opened by
    // the double click.
    const auto saisies = Rest().RetrieveRows<data::TSQLSaisie>("Adherent=?", {Value(luc)});
    ASSERT_EQ(saisies.size(), 1u);

    auto& retour = Ouvre<TPersonneDetail>("actPersonne");
    retour.Charge(luc);
    QApplication::processEvents();
    ASSERT_EQ(retour.NumeroCourant(), luc);
    ASSERT_TRUE(retour.PageGauche->isTabVisible(retour.PageGauche->indexOf(retour.TSCerfa)));
    retour.PageGauche->setCurrentWidget(retour.TSCerfa);
    QApplication::processEvents();
    // The person's tree has two levels: a node for the year with its total, and the donations
    // under it. A single donation gives one node on each level, and both show the same 60,00 €.
    ASSERT_EQ(retour.CerfaTreeView->topLevelItemCount(), 1);
    auto* annee = retour.CerfaTreeView->topLevelItem(0);
    EXPECT_EQ(annee->text(0), QString::number(base->AnneeExercice()) + " (60,00 €)");
    ASSERT_EQ(annee->childCount(), 1);
    EXPECT_TRUE(annee->child(0)->text(0).endsWith(" (60,00 €)"));
    // The donation's node keeps the id of its entry as user data. This is what leads the double
    // click below to the right record.
    EXPECT_EQ(annee->child(0)->data(0, Qt::UserRole).toLongLong(), saisies[0].ID);
    // a year opens nothing, a donation of the year its entry
    emit retour.CerfaTreeView->itemDoubleClicked(annee, 0);
    QApplication::processEvents();
    // The screen number is still 2, the persons screen: double-clicking the year was accepted
    // without leading anywhere.
    EXPECT_EQ(window_->EcranActif(), 2);
    emit retour.CerfaTreeView->itemDoubleClicked(annee->child(0), 0);
    QApplication::processEvents();
    EXPECT_EQ(window_->EcranActif(), 3) << "the receipts screen";
    // Ouvre() cannot be used here, since going through the menu would hide whether the double
    // click opened the screen. The current frame is taken as it is.
    auto* recu = dynamic_cast<TRecetteDepense*>(window_->CadreEnCours());
    ASSERT_NE(recu, nullptr);
    EXPECT_EQ(recu->Controleur()->Table().FieldValue("ID").ToInt64Or(0), saisies[0].ID) << "on the donation";

    // the family's tree: Luc's receipts are his own, so his root is named after him
    data::TSQLPersonne fiche;
    // The family was made during the save and its id is not known to the test, so the person is
    // read back to get it.
    ASSERT_TRUE(Rest().Retrieve(luc, fiche));
    auto& famille = Ouvre<TFamilleDetail>("actFamille");
    famille.Charge(fiche.Famille.value);
    QApplication::processEvents();
    ASSERT_EQ(famille.Controleur()->IDCourant(), fiche.Famille.value);
    famille.PageGauche->setCurrentWidget(famille.TSCerfa);
    QApplication::processEvents();
    // The family's tree has one level more than the person's: the person, then the year, then the
    // donation. The last node carries no id, unlike the same donation in the person's own tree.
    ASSERT_EQ(famille.CerfaTreeView->topLevelItemCount(), 1);
    auto* racine = famille.CerfaTreeView->topLevelItem(0);
    EXPECT_EQ(racine->text(0), "Luc BERNARD");
    ASSERT_EQ(racine->childCount(), 1);
    EXPECT_EQ(racine->child(0)->text(0), QString::number(base->AnneeExercice()) + " (60,00 €)");
    EXPECT_FALSE(racine->child(0)->child(0)->data(0, Qt::UserRole).isValid())
        << "no entry opens from the family";
}

// The donations of the year beside the record: a person's when its receipt flag of the year is
// set, the family's over its members when the family's is; cancelled lines are no donation.
TEST_F(FicheMembreTest, TheDonationsOfTheYearShowBesideThePersonAndTheFamilyWithTheirReceiptFlag)
{
    Fenetre();
    auto* base = window_->Base();
    const std::int64_t annee = base->AnneeExercice();
    // The receipt flag has one column per year, its name made of "Cerfa" and the accounting year:
    // for the year 2024 it would be Cerfa2024.
    const std::string drapeau = "Cerfa" + std::to_string(annee);
    data::TSQLFamille famille;
    famille.Intitule = "Famille Lebrun";
    const data::TID foyer = Rest().Add(famille);
    // Adds a member of the family and returns its id. The flag is set afterwards by SQL because
    // its column name is known only at run time; only that name is joined into the text, while the
    // flag and the id go in as parameters.
    const auto personne = [&](const char* nom, bool recu) {
        data::TSQLPersonne p;
        p.Nom = nom;
        p.Famille.value = foyer;
        const data::TID id = Rest().Add(p);
        base->Connection().ExecSQL("UPDATE Personne SET " + drapeau + "=:r WHERE ID=:id",
                                   {Value(recu), Value(id)});
        return id;
    };
    const data::TID anne = personne("Lebrun Anne", true);
    const data::TID paul = personne("Lebrun Paul", false);
    // Writes the history line directly, without the receipts screen or any ledger entry, so the
    // test controls the year, the amount and the cancelled mark of each line. Amounts are given in
    // French form, with a decimal comma.
    const auto don = [&](data::TID qui, const char* montant, bool annule) {
        data::TSQLHistoriqueDon ligne;
        ligne.Adherent.value = qui;
        ligne.Exercice.value = annee;
        ligne.DateOperation = foundation::EncodeDate(static_cast<int>(annee), 2, 1);
        ligne.Montant = foundation::Money::Parse(montant);
        ligne.Annule = annule;
        Rest().Add(ligne);
    };
    // Anne's lines make 100,40 + 20,20 = 120,60, her cancelled 30 being left out. Paul has 9,40.
    // Over the whole family this gives 120,60 + 9,40 = 130,00, the figure expected at the end.
    don(anne, "100,40", false);
    don(anne, "20,20", false);
    don(anne, "30", true);
    don(paul, "9,40", false);

    auto& personnes = Ouvre<TPersonneDetail>("actPersonne");
    ASSERT_FALSE(personnes.GroupeDons->isHidden()) << "shown with the receipts page";
    EXPECT_EQ(personnes.GroupeDons->title(), "Don de la personne");
    struct Case {
        data::TID qui;
        const char* montant;
    };
    // Anne and Paul both have valid donations, but only Anne's flag is set. Paul therefore shows
    // 0,00 € and not 9,40 €, which proves that the flag decides and not the presence of lines.
    for (const Case c : {Case{anne, "120,60 €"}, Case{paul, "0,00 €"}}) {
        personnes.Charge(c.qui);
        QApplication::processEvents();
        ASSERT_EQ(personnes.NumeroCourant(), c.qui);
        EXPECT_EQ(personnes.MontantDons->text().toStdString(), c.montant) << "person " << c.qui;
    }

    auto& familles = Ouvre<TFamilleDetail>("actFamille");
    familles.Charge(foyer);
    QApplication::processEvents();
    // the family's picture asks two digits before the comma
    EXPECT_EQ(familles.MontantDons->text().toStdString(), "00,00 €") << "the family's flag is not set";
    // Anne's own flag did not make the family's amount appear; the family has one of its own. It
    // is set straight in the table, unknown to the open screen, so the screen is reopened and the
    // record loaded again before the amount is read.
    base->Connection().ExecSQL("UPDATE Famille SET " + drapeau + "=:r WHERE ID=:id",
                               {Value(true), Value(foyer)});
    auto& rouverte = Ouvre<TFamilleDetail>("actFamille");
    rouverte.Charge(foyer);
    QApplication::processEvents();
    // Paul's 9,40 is part of the total although his own flag is off: once the family's flag is
    // set, the flags of the members play no part.
    EXPECT_EQ(rouverte.MontantDons->text().toStdString(), "130,00 €")
        << "both members, the cancelled line left out";
}

// The donation goes through the dialog of the nominative view, whose display is replaced by a
// function that fills it in. The test then checks each thing the save touched: the entry, its
// ledger lines, the person's bank information and the history tree.
TEST_F(FicheMembreTest, ADonationIsPaidFromTheNominativeViewWithThePersonsBankInformation)
{
    Fenetre();
    auto* base = window_->Base();
    auto& personnes = Ouvre<TPersonneDetail>("actPersonne");
    QTest::mouseClick(personnes.BNouveau, Qt::LeftButton);
    Tape(personnes.Nom, QStringLiteral("Petit"));
    Tape(personnes.Prenom, QStringLiteral("Marc"));
    interaction_.QueueInput(std::string("Famille Petit"));
    QTest::mouseClick(personnes.BValider, Qt::LeftButton);
    const std::int64_t marc = personnes.NumeroCourant();
    ASSERT_GT(marc, 0);
    // an open remittance list of the bank account, with one donation already
    const std::int64_t bordereau = accounting::CreeMultiligneBordereau(
        *base, "Bordereau n° %NUMERO%", "512",
        foundation::EncodeDateTime(static_cast<int>(base->AnneeExercice()), 3, 1, 9, 0, 0, 0));
    // The number returned also replaces %NUMERO% in the title. This is how the list is recognised
    // by its text in the dialog's drop-down below.
    ASSERT_GT(bordereau, 0);
    const auto& plan = *base->ContexteUtilisateur().ContexteComptable().PlanComptableOfficiel();
    // Compared with the account search of the previous donation test, the account must also be
    // visible, since it has to be found in the dialog's drop-down.
    const std::string compte =
        base->Connection()
            .ValueFromSQL("SELECT Numero FROM " + members::NomTable(plan) +
                              " WHERE (Cerfa=:c) AND (CompteTerminal=:t) AND (Visible=:v) ORDER BY Numero",
                          {Value(true), Value(true), Value(true)}, Value::Null())
            .ToTextOr("");
    ASSERT_FALSE(compte.empty());

    auto& vue = Ouvre<TNominativeDetail>("actNominative");
    EXPECT_EQ(window_->EcranActif(), 12);
    vue.Charge(marc);
    QApplication::processEvents();
    ASSERT_EQ(vue.NumeroCourant(), marc);
    EXPECT_EQ(vue.PageGauche->currentWidget(), vue.TSCerfa) << "opened on the donations";
    EXPECT_FALSE(vue.PageDroite->isTabVisible(1)) << "no confidential data";
    // Takes the place of showing the dialog: the view hands over the dialog, this function fills
    // it in and tells whether it was accepted. It has to be set before the button is clicked. It
    // uses the test's local variables by reference, so it is valid only until the test ends.
    vue.AfficheDialogue = [&](TDialogue_AddEcritureMultiligne& d) -> bool {
        EXPECT_EQ(d.InfoCompte->text(), "PETIT Marc : ") << "the name as default bank information";
        const int liste =
            d.Bordereau->findText(QString::fromStdString("Bordereau n° " + std::to_string(bordereau)));
        EXPECT_GE(liste, 0) << "the open remittance list is offered";
        d.Bordereau->setCurrentIndex(liste);
        emit d.Bordereau->activated(liste);
        // The entries are matched on their beginning because the account number is followed by
        // more text. The search gives -1 when the account is missing, hence the check before
        // choosing.
        const int index = d.CodeArticle->findText(QString::fromStdString(compte), Qt::MatchStartsWith);
        EXPECT_GE(index, 0);
        d.CodeArticle->setCurrentIndex(index);
        emit d.CodeArticle->activated(index);
        d.Montant->setFocus();
        d.Montant->selectAll();
        QTest::keyClicks(d.Montant, "25");
        // The form and the nature of the donation are chosen in the same way. The test does not
        // depend on particular entries, only on each list having at least one.
        for (auto* serie : {d.FormeDon, d.NatureDon}) {
            EXPECT_GT(serie->count(), 0);
            serie->setCurrentIndex(0);
            emit serie->activated(0);
        }
        // The default text is selected first, so the insertion replaces "PETIT Marc : " instead of
        // being added to it. This is why the person later holds exactly "Chèque 1234".
        d.InfoCompte->selectAll();
        d.InfoCompte->insert(QStringLiteral("Chèque 1234"));
        d.accept();
        // Returning the dialog's result rather than plain true keeps a refusal visible: if
        // accept() did not go through, the view is told so and nothing is taken as confirmed.
        return d.result() == QDialog::Accepted;
    };
    QTest::mouseClick(vue.JvBitBtn2, Qt::LeftButton);
    QApplication::processEvents();
    // Any message shown during the save counts as a failure, and its text is reported. The reason
    // is thus known before the row checks below fail for lack of a donation.
    for (const auto& d : interaction_.Dialogs()) {
        ADD_FAILURE() << d.text;
    }
    const auto dons = Rest().RetrieveRows<data::TSQLSaisie>("Adherent=?", {Value(marc)});
    ASSERT_EQ(dons.size(), 1u) << "the donation line on the remittance list";
    EXPECT_EQ(dons[0].Montant, foundation::Money::FromUnits(25));
    EXPECT_EQ(std::string(dons[0].CodeArticle), compte);
    // The ledger lines point to the entry through NumeroSaisie. The test asks only that some
    // exist, not how many.
    EXPECT_FALSE(Rest().RetrieveRows<data::TSQLEcriture>("NumeroSaisie=?", {Value(dons[0].ID)}).empty())
        << "its ledger lines";
    data::TSQLPersonne relu;
    ASSERT_TRUE(Rest().Retrieve(marc, relu));
    EXPECT_EQ(relu.Infocompte, "Chèque 1234") << "saved with the donation";
    ASSERT_EQ(vue.CerfaTreeView->topLevelItemCount(), 1) << "the history shows it";
    EXPECT_EQ(vue.CerfaTreeView->topLevelItem(0)->text(0),
              QString::number(base->AnneeExercice()) + " (25,00 €)");
}

TEST_F(FicheMembreTest, AFederationMembersDuesAreItsRemittanceRowsAndItsFieldsSavedTogether)
{
    Fenetre();
    auto* base = window_->Base();
    auto& personnes = Ouvre<TPersonneDetail>("actPersonne");
    QTest::mouseClick(personnes.BNouveau, Qt::LeftButton);
    Tape(personnes.Nom, QStringLiteral("Roux"));
    Tape(personnes.Prenom, QStringLiteral("Eve"));
    interaction_.QueueInput(std::string("Famille Roux"));
    QTest::mouseClick(personnes.BValider, Qt::LeftButton);
    const std::int64_t eve = personnes.NumeroCourant();
    ASSERT_GT(eve, 0);
    // The record as it stood before the dues, kept to compare its signature with the one after the
    // save.
    data::TSQLPersonne avant;
    ASSERT_TRUE(Rest().Retrieve(eve, avant));
    const auto annee = static_cast<int>(base->AnneeExercice());
    const std::int64_t bordereau = accounting::CreeMultiligneBordereau(
        *base, "Bordereau n° %NUMERO%", "512", foundation::EncodeDateTime(annee, 3, 1, 9, 0, 0, 0));
    // A second list with another title, closed just below by setting its Status to 1. It is there
    // only to show that the dialog leaves closed lists out.
    const std::int64_t ferme = accounting::CreeMultiligneBordereau(
        *base, "Bordereau clos n° %NUMERO%", "512", foundation::EncodeDateTime(annee, 2, 1, 9, 0, 0, 0));
    base->Connection().ExecSQL("UPDATE multiligne SET Status=1 WHERE Numero=:n", {Value(ferme)});

    // The display function is a static member of the dialog class here, so it would outlive the
    // test while holding references to its local variables. The guard clears it however the test
    // ends, including when an ASSERT leaves early.
    const foundation::ScopeGuard sansReponse([] { TSaisieCotisationLirandel::AfficheDialogue = {}; });
    int essais = 0;
    TSaisieCotisationLirandel::AfficheDialogue = [&](TSaisieCotisationLirandel& d) -> bool {
        EXPECT_EQ(d.NomCotisant->text(), "Cotisation :  Eve ROUX");
        EXPECT_GE(d.DBLookupBordereau->findText(
                      QString::fromStdString("Bordereau n° " + std::to_string(bordereau))),
                  0)
            << "an open remittance list is offered";
        EXPECT_LT(d.DBLookupBordereau->findText(QStringLiteral("Bordereau clos"), Qt::MatchStartsWith), 0)
            << "a closed one is not";
        // Fills in an amount the way a user would and passes it to the dialog's data at once.
        // Selecting first makes a second call replace the earlier amount, as is done with the
        // twinning amount below.
        const auto montant = [](TDBCurrencyCalcEdit* e, const char* texte) {
            e->setFocus();
            e->selectAll();
            QTest::keyClicks(e, texte);
            e->UpdateRecord();
        };
        montant(d.VMontantLirandel, "50");
        montant(d.VMontantJumelage, "10");
        // a twinning amount needs its committee: refused, nothing written, the dialog stays
        d.Button2Click();
        // Counts the refused attempts. The check for 1 after Execute() also proves that this
        // function ran, and only once; otherwise the checks inside it could be skipped without
        // notice.
        ++essais;
        EXPECT_NE(d.result(), QDialog::Accepted);
        EXPECT_EQ(Rest().RetrieveRows<data::TSQLSaisie>("Ventilation=?", {Value(bordereau)}).size(), 1u)
            << "the counterpart alone";
        // Bringing the twinning amount back to zero lifts the need for a committee, so the second
        // attempt can succeed. It also means that this part must give no row.
        montant(d.VMontantJumelage, "0");
        montant(d.VMontantAutreDon, "5");
        montant(d.DBCurrencyCalcEdit1, "15");
        // The signal is emitted by hand, as the field does not lose the focus here. It makes the
        // dialog work out the number of magazines, 1 for the 15 typed.
        emit d.DBCurrencyCalcEdit1->editingFinished();
        EXPECT_EQ(d.NombreRevue->value(), 1) << "a magazine amount counts one magazine";
        d.Button2Click();
        return d.result() == QDialog::Accepted;
    };
    std::vector<std::string> champs{"fp_Jumelage"};
    // The vector goes in with one field name already in it and comes back with eight, so the
    // dialog adds to the caller's list instead of replacing it.
    ASSERT_TRUE(TSaisieCotisationLirandel::Execute(*base, personnes.Controleur()->GP(), eve, champs,
                                                   foundation::EncodeDate(2019, 5, 2), window_.get()));
    EXPECT_EQ(essais, 1);
    const auto messages = interaction_.Dialogs();
    // The single message is the one from the refused attempt, so the second attempt went through
    // without any complaint.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Initialisez un jumelage");
    EXPECT_EQ(champs.size(), 8u) << "each field named once";

    // the list's rows after its counterpart (the member stays on the rows of the accounts the
    // base holds nominative, which the demonstration chart's are not)
    const auto lignes = Rest().RetrieveRows<data::TSQLSaisie>(
        "(Ventilation=?) AND (CodeArticle<>?) ORDER BY ID", {Value(bordereau), Value("512")});
    // Four amounts were typed: 50, 0 for the twinning, 5 and 15. The zero gives no row and the
    // counterpart on account 512 is filtered out by the query, which leaves three. Sorting by ID
    // gives them in the order they were written, the order of the table below.
    ASSERT_EQ(lignes.size(), 3u) << "a row per part that is not zero";
    const std::vector<std::pair<std::string, std::int64_t>> parts{{"7561", 50}, {"7564", 5}, {"702", 15}};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        EXPECT_EQ(std::string(lignes[i].CodeArticle), parts[i].first);
        EXPECT_EQ(lignes[i].Montant, foundation::Money::FromUnits(parts[i].second));
    }
    data::TSQLPersonne apres;
    ASSERT_TRUE(Rest().Retrieve(eve, apres));
    EXPECT_TRUE(apres.Membreac);
    // The rows total 50 + 5 + 15 = 70, but the person's dues field holds only the 50.
    EXPECT_EQ(apres.PersoGetValue("fp_montant_cotisation").ToMoneyOr({}), foundation::Money::FromUnits(50))
        << "neither the magazine nor the other donations";
    EXPECT_EQ(apres.PersoGetValue("fp_quote_part_kwz_f").ToMoneyOr({}), foundation::Money::FromUnits(50));
    EXPECT_EQ(apres.PersoGetValue("fp_NombreRevue").ToInt64Or(0), 1);
    EXPECT_NE(apres.Signature, avant.Signature) << "the person's update is signed again";
}

TEST_F(FicheMembreTest, ThePersonsActsLinksAndErrorLogFollowIt)
{
    Fenetre();
    // The kinds of act are read from a text kept in the base, one per line. It is written before
    // the screen opens; its two lines give the two entries counted below.
    data::TSQLFichierTexte::SetTexte(Rest(), "/TypeActe.Txt", "Baptême\r\nMariage\r\n");
    auto& personnes = Ouvre<TPersonneDetail>("actPersonne");
    ASSERT_NE(personnes.FActes, nullptr) << "the reference base gives the acts tab";
    ASSERT_NE(personnes.FLiens, nullptr);
    QTest::mouseClick(personnes.BNouveau, Qt::LeftButton);
    Tape(personnes.Nom, QStringLiteral("Morel"));
    Tape(personnes.Prenom, QStringLiteral("Lea"));
    // an act waits for the person's save
    QTest::mouseClick(personnes.FActes->BNouveau, Qt::LeftButton);
    // The person is still being typed, so there is no saved record for the act to belong to. The
    // click gives only the message, and the acts tab stays out of edit mode.
    ASSERT_FALSE(interaction_.asked().empty());
    EXPECT_EQ(interaction_.asked().back().text, "Valider votre ajout de personne avant de créer un acte");
    EXPECT_FALSE(personnes.FActes->EnSaisie());
    interaction_.QueueInput(std::string("Famille Morel"));
    QTest::mouseClick(personnes.BValider, Qt::LeftButton);
    const std::int64_t lea = personnes.NumeroCourant();
    ASSERT_GT(lea, 0);

    auto& actes = *personnes.FActes;
    personnes.PageGauche->setCurrentWidget(&actes);
    EXPECT_FALSE(actes.InfoParametrageActe->isVisibleTo(&actes)) << "the kinds of the base's list";
    ASSERT_EQ(actes.TypeActe->count(), 2);
    QTest::mouseClick(actes.BNouveau, Qt::LeftButton);
    EXPECT_TRUE(actes.EnSaisie());
    EXPECT_FALSE(personnes.CadreGrille()->isEnabled()) << "the list waits for the act";
    // One button has two uses: it cancels while an act is being typed and deletes once the act is
    // saved. Its caption follows the state, as the check for "Effacer" after the save shows.
    EXPECT_EQ(actes.BAnnulerEffacer->text(), "Annuler");
    // Index 1 is the second line of the text written at the start, "Mariage", which is the kind
    // expected in the saved act.
    actes.TypeActe->setCurrentIndex(1);
    Tape(actes.ActeLieu, QStringLiteral("Lyon"));
    QTest::mouseClick(actes.BValider, Qt::LeftButton);
    EXPECT_FALSE(actes.EnSaisie());
    EXPECT_TRUE(personnes.CadreGrille()->isEnabled());
    auto enregistres = Rest().RetrieveRows<data::TSQLActe>("Personne=?", {Value(lea)});
    ASSERT_EQ(enregistres.size(), 1u);
    EXPECT_EQ(enregistres[0].Lieu, "Lyon");
    EXPECT_EQ(enregistres[0].TypeActe, "Mariage");
    EXPECT_GT(enregistres[0].Numero, 0) << "numbered";
    EXPECT_EQ(actes.BAnnulerEffacer->text(), "Effacer");
    // the deletion asks; Cancel keeps the act
    interaction_.QueueAnswer(foundation::Answer::Cancel);
    QTest::mouseClick(actes.BAnnulerEffacer, Qt::LeftButton);
    EXPECT_EQ(Rest().RetrieveRows<data::TSQLActe>("Personne=?", {Value(lea)}).size(), 1u);
    interaction_.QueueAnswer(foundation::Answer::Ok);
    QTest::mouseClick(actes.BAnnulerEffacer, Qt::LeftButton);
    EXPECT_TRUE(Rest().RetrieveRows<data::TSQLActe>("Personne=?", {Value(lea)}).empty());

    // a link is made with another person; a base without link kinds offers none to make
    QTest::mouseClick(personnes.BNouveau, Qt::LeftButton);
    Tape(personnes.Nom, QStringLiteral("Morel"));
    Tape(personnes.Prenom, QStringLiteral("Hugo"));
    interaction_.QueueInput(std::string("Famille Hugo Morel"));
    QTest::mouseClick(personnes.BValider, Qt::LeftButton);
    // Saving Hugo left the screen on him. Lea is loaded again, because the link dialog must offer
    // the others and leave out the person shown.
    personnes.Charge(lea);
    QApplication::processEvents();
    ASSERT_EQ(personnes.NumeroCourant(), lea);
    auto& liens = *personnes.FLiens;
    personnes.PageGauche->setCurrentWidget(&liens);
    // Set by the function below, to prove that the dialog was really offered. Without it, the
    // checks made inside would pass unnoticed if the button did nothing.
    bool montre = false;
    liens.AfficheDialogue = [&](TDialogueCreationLien& d) {
        montre = true;
        EXPECT_GE(d.GetPersonne->findText(QStringLiteral("Hugo MOREL"), Qt::MatchContains), 0)
            << "the others";
        EXPECT_LT(d.GetPersonne->findText(QStringLiteral("Lea MOREL"), Qt::MatchContains), 0)
            << "not herself";
        EXPECT_EQ(d.TypeDeLien->count(), 0);
        EXPECT_FALSE(d.OKBtn->isEnabled());
        // Answering false stands for a cancelled dialog. With no kind of link to choose and the OK
        // button disabled, there is nothing to confirm.
        return false;
    };
    QTest::mouseClick(liens.BNouveau, Qt::LeftButton);
    EXPECT_TRUE(montre);

    // the error log of the person, cleared from its page
    auto& base = *window_->Base();
    // The error is written directly into the log, tied to Lea by her id and the table name
    // "Personne", so no real mailing has to fail for the tree to have something to show.
    members::TLogFichier::Addlog(base.Connection(), data::TTypeTypeLogFichier::tlf_EmailMailing, "",
                                 foundation::TNiveauErreur::neError, lea, "Personne");
    personnes.PageDroite->setCurrentIndex(personnes.PageDroite->count() - 1);
    // The tree of errors is on the second tab of a tab widget nested in the last page. That inner
    // widget is found by its type, so adding another one to the page could change which is
    // returned.
    auto* audit = personnes.PageDroite->currentWidget()->findChild<QTabWidget*>();
    ASSERT_NE(audit, nullptr);
    audit->setCurrentIndex(1);
    QApplication::processEvents();
    ASSERT_GE(personnes.TVErreurs->topLevelItemCount(), 1);
    EXPECT_EQ(personnes.TVErreurs->topLevelItem(0)->text(0), "Courriel");
    personnes.ActionresetTouteErreur->trigger();
    // One line is still expected after the clearing: the tree shows a text saying that no error is
    // known instead of staying empty. The count alone would not tell the two cases apart, hence
    // the check on the text.
    ASSERT_EQ(personnes.TVErreurs->topLevelItemCount(), 1);
    EXPECT_EQ(personnes.TVErreurs->topLevelItem(0)->text(0), "Pas d'erreur connue");

    // closing over an act being typed asks as for the person: Cancel keeps the screen, No drops it
    personnes.PageGauche->setCurrentWidget(&actes);
    QTest::mouseClick(actes.BNouveau, Qt::LeftButton);
    Tape(actes.ActeLieu, QStringLiteral("Vienne"));
    interaction_.QueueAnswer(foundation::Answer::Cancel);
    // Cancel stops the closing by an exception, so the caller cannot go on as if the screen were
    // closed. The two checks after it show that nothing was lost: the screen is still connected
    // and the act still being typed.
    EXPECT_THROW(personnes.DeConnect(false), foundation::EAbort);
    EXPECT_TRUE(personnes.Connecter());
    EXPECT_TRUE(actes.EnSaisie());
    interaction_.QueueAnswer(foundation::Answer::No);
    // The same call now succeeds, since No gives up the act. Lea's first act was deleted earlier,
    // so an empty result proves that the second was never written.
    personnes.DeConnect(false);
    EXPECT_FALSE(personnes.Connecter());
    EXPECT_TRUE(Rest().RetrieveRows<data::TSQLActe>("Personne=?", {Value(lea)}).empty()) << "nothing saved";
}

TEST_F(FicheMembreTest, ARowClickedInTheListIsTheOneTheDetailShows)
{
    Fenetre();
    auto& personnes = Ouvre<TPersonneDetail>("actPersonne");
    for (const char* prenom : {"Paul", "Claire"}) {
        QTest::mouseClick(personnes.BNouveau, Qt::LeftButton);
        Tape(personnes.Nom, QStringLiteral("Garnier"));
        Tape(personnes.Prenom, QString::fromUtf8(prenom));
        interaction_.QueueInput(std::string("Famille ") + prenom);
        QTest::mouseClick(personnes.BValider, Qt::LeftButton);
        QApplication::processEvents();
    }
    auto* vue = personnes.CadreGrille()->DBView();
    // With two rows, going 0, 1, 0 makes sure the row really changes at least twice, whichever one
    // was current at the start, and in both directions.
    for (int r : {0, 1, 0}) {
        // Column 1 holds the first name. It is read from the list before the click, then compared
        // with the detail's field, so the test does not depend on how the list is sorted.
        const QModelIndex index = vue->model()->index(r, 1);
        const QString prenom = index.data().toString();
        // visualRect() gives coordinates inside the viewport, so the click is sent to the viewport
        // and not to the view itself.
        QTest::mouseClick(vue->viewport(), Qt::LeftButton, {}, vue->visualRect(index).center());
        QApplication::processEvents();
        EXPECT_EQ(personnes.Prenom->text(), prenom) << "row " << r;
        EXPECT_EQ(personnes.NumeroCourant(), personnes.CadreGrille()->FocusedRecordId().ToInt64Or(0));
    }
}

TEST_F(FicheMembreTest, AnEditLeftOpenIsCancelledAndTheTableNeverWritesByItself)
{
    Fenetre();
    auto& familles = Ouvre<TFamilleDetail>("actFamille");
    const int avant = familles.CadreGrille()->RecordCount();
    QTest::mouseClick(familles.BNouveau, Qt::LeftButton);
    Tape(familles.Intitule, QStringLiteral("Famille Durand"));
    // a post of the table itself is refused: only the object writes
    EXPECT_THROW(familles.Controleur()->Table().Post(), std::exception);
    // The refused post must leave the edit as it was: the cancel button still has to end it, with
    // the list back to its count and no row in the table.
    QTest::mouseClick(familles.BAnnuler, Qt::LeftButton);
    EXPECT_FALSE(familles.Controleur()->EnSaisie());
    EXPECT_EQ(familles.CadreGrille()->RecordCount(), avant);
    EXPECT_TRUE(Rest().RetrieveRows<data::TSQLFamille>("Intitule=?", {Value("Famille Durand")}).empty());
}

TEST_F(FicheMembreTest, TheQuickPersonDialogGivesBackThePersonTypedInItOrNothing)
{
    Fenetre();
    auto* base = window_->Base();
    // The order of the passes matters. The first saves the person; the second cancels and still
    // finds exactly one, showing that a cancelled dialog adds nobody.
    for (const bool valide : {true, false}) {
        // GetPersonne() does not return until its modal dialog closes, so what is to be done in
        // the dialog is scheduled beforehand. The timer fires inside the dialog's own event loop,
        // when it is the active modal window.
        QTimer::singleShot(0, &ardela::testing::TestScope(), [valide] {
            auto* dialogue = qobject_cast<TSaisiePersonne*>(QApplication::activeModalWidget());
            ASSERT_NE(dialogue, nullptr);
            auto& cadre = dialogue->Cadre();
            if (valide) {
                QTest::mouseClick(cadre.BNouveau, Qt::LeftButton);
                Tape(cadre.Nom, QStringLiteral("Lefort"));
                Tape(cadre.Prenom, QStringLiteral("Anne"));
                QTest::mouseClick(cadre.BValider, Qt::LeftButton);
                dialogue->accept();
            } else {
                dialogue->reject();
            }
        });
        if (valide) {
            // the family made for her is named as proposed
            interaction_.QueueInput(std::string("Famille Lefort"));
        }
        const std::int64_t choisi = TSaisiePersonne::GetPersonne(*base, 0, window_.get());
        const auto anne = Rest().RetrieveRows<data::TSQLPersonne>("Nom=?", {Value("LEFORT")});
        ASSERT_EQ(anne.size(), 1u);
        EXPECT_EQ(choisi, valide ? anne[0].ID : 0) << "the person saved, or 0 when cancelled";
    }
}

TEST_F(FicheMembreTest, TheGdprSubMenuExportsForgetsAndImportsThePersonAgain)
{
    auto& fenetre = Fenetre();
    auto& personnes = Ouvre<TPersonneDetail>("actPersonne");
    QTest::mouseClick(personnes.BNouveau, Qt::LeftButton);
    Tape(personnes.Nom, QStringLiteral("Oubliee"));
    Tape(personnes.Prenom, QStringLiteral("Claire"));
    interaction_.QueueInput(std::string("Famille Oubliee"));
    QTest::mouseClick(personnes.BValider, Qt::LeftButton);
    QApplication::processEvents();
    const std::int64_t id = personnes.Controleur()->IDCourant();
    ASSERT_GT(id, 0);

    // The sub-menu is found by its caption among the entries of the "Action" menu. It is kept for
    // the rest of the test, as each GDPR entry is triggered from it.
    QMenu* rgpd = nullptr;
    for (QAction* item : fenetre.Menus().Menu(QStringLiteral("Action"))->actions()) {
        if (item->menu() != nullptr && item->text() == "Règlement Général Protection des Données") {
            rgpd = item->menu();
        }
    }
    ASSERT_NE(rgpd, nullptr) << "the screen's action menu holds the GDPR rights";
    // the right to manage personal data asks the password again at each use
    const auto declenche = [this, rgpd](const QString& texte, bool motDePasse = true) {
        // The password is queued only for the entries that ask for it. The import passes false,
        // because an answer left over would make the AllAnswersUsed() check at the end fail.
        if (motDePasse) {
            interaction_.QueueInput(std::string("mot de passe"));
        }
        for (QAction* item : rgpd->actions()) {
            if (item->text() == texte) {
                EXPECT_TRUE(item->isEnabled()) << texte.toStdString();
                item->trigger();
                QApplication::processEvents();
                return;
            }
        }
        ADD_FAILURE() << "no item " << texte.toStdString();
    };
    const std::string acces = (dossier_.path() / "acces").string();
    interaction_.QueueFile(acces);
    declenche(QStringLiteral("Fichier d'export RGPD (droit à l'accés aux données)"));
    // The file name was given without an extension, and the export is read back with ".html" added
    // to it.
    std::ifstream html(acces + ".html");
    EXPECT_NE(std::string(std::istreambuf_iterator<char>(html), {}).find("Claire OUBLIEE"),
              std::string::npos);

    const std::string portabilite = (dossier_.path() / "portabilite.txt").string();
    // Here the name has its extension and is used as it is. The file must outlive the erasure
    // below, since it is then the only source from which the person is brought back.
    interaction_.QueueFile(portabilite);
    declenche(QStringLiteral("Fichier d'export RGPD (droit à la portabilité)"));
    ASSERT_TRUE(std::filesystem::exists(portabilite));

    // alone in her family, then the confirmation
    interaction_.QueueAnswer(foundation::Answer::Ok);
    interaction_.QueueAnswer(foundation::Answer::Ok);
    declenche(QStringLiteral("Effacement RGPD (droit à l'oubli)"));
    data::TSQLPersonne oubliee;
    // The record is kept under the same id rather than deleted. Its name is replaced by a text
    // ending in that id, and DroitOubli marks it.
    ASSERT_TRUE(Rest().Retrieve(id, oubliee));
    EXPECT_TRUE(oubliee.DroitOubli);
    EXPECT_EQ(oubliee.Nom, "RGPD : Droit à l'oubli #" + std::to_string(id));

    interaction_.QueueFile(portabilite);
    declenche(QStringLiteral("Import d'un fichier d'export RGPD (droit à la portabilité)"), false);
    // The forgotten record no longer has this name, so the single row found can only be the one
    // made by the import.
    const auto claire = Rest().RetrieveRows<data::TSQLPersonne>("Nom=?", {Value("OUBLIEE")});
    ASSERT_EQ(claire.size(), 1U);
    EXPECT_EQ(claire[0].Prenom, "Claire");
    EXPECT_NE(claire[0].Famille.value, oubliee.Famille.value) << "with the family of the file, made again";
    EXPECT_EQ(personnes.Controleur()->IDCourant(), claire[0].ID) << "the screen shows her";
    EXPECT_TRUE(interaction_.AllAnswersUsed());
}

TEST_F(FicheMembreTest, TheListOfPersonsAddsItsCurrentOneToAMailingChosenInTheDialog)
{
    Fenetre();
    auto& personnes = Ouvre<TPersonneDetail>("actPersonne");
    // Read as a rule: if the action is visible, its handler must be set. A hidden action without a
    // handler would be accepted.
    ASSERT_FALSE(personnes.CadreGrille()->ActionAjouteMailingCourant->isVisible() &&
                 !personnes.CadreGrille()->OnAddOneMailing)
        << "an action shown does something";
    QTest::mouseClick(personnes.BNouveau, Qt::LeftButton);
    Tape(personnes.Nom, QStringLiteral("Durand"));
    Tape(personnes.Prenom, QStringLiteral("Luc"));
    interaction_.QueueInput(std::string("Famille Durand"));
    QTest::mouseClick(personnes.BValider, Qt::LeftButton);
    QApplication::processEvents();
    const std::int64_t luc = personnes.NumeroCourant();
    ASSERT_GT(luc, 0);
    data::TSQLPersonne personne;
    ASSERT_TRUE(Rest().Retrieve(luc, personne));

    // without a mailing the user is told to make one first
    const auto avant = interaction_.asked().size();
    // The handler is called directly, as the list would do. The number of questions is compared
    // with the one before the call, because saving the person has already left some in the record.
    personnes.CadreGrille()->OnAddOneMailing(*personnes.CadreGrille());
    ASSERT_EQ(interaction_.asked().size(), avant + 1);
    EXPECT_EQ(interaction_.asked().back().text,
              "Impossible aucun mailing n'existe. Commencez par en créer un dans l'écran \"Mailing\"");

    data::TSQLMailing mailing;
    mailing.Expediteur = "marie@exemple.fr";
    mailing.Sujet = "Assemblée";
    const std::int64_t id = Rest().Add(mailing);
    // Registered before the call that opens the dialog, since that call waits for the dialog to
    // close. Only sending on paper is ticked, then the dialog is accepted.
    WhenShown<TDialogMailing>([](TDialogMailing& dialogue) {
        QTest::mouseClick(dialogue.EnvoiPapier->CheckBox(), Qt::LeftButton);
        dialogue.accept();
    });
    personnes.CadreGrille()->OnAddOneMailing(*personnes.CadreGrille());
    // The contact is searched for by the id of the mailing just added, so the check covers both
    // ends of the link: this mailing and, on the next lines, this person.
    const auto contacts = Rest().RetrieveRows<data::TSQLMailingcontact>("NumeroMailing=?", {Value(id)});
    ASSERT_EQ(contacts.size(), 1U);
    EXPECT_EQ(contacts[0].NumeroPersonne.value, luc);
    EXPECT_EQ(contacts[0].Adresse, "Luc DURAND\r\nFrance");                   // the block, trimmed
    EXPECT_EQ(" " + contacts[0].Adresse, exchange::AdressePostale(personne)); // no title
    // Luc was given no e-mail address and only the paper sending was chosen, so the contact is
    // saved with its postal address alone.
    EXPECT_TRUE(contacts[0].Courriel.empty());
}

} // namespace
} // namespace ardela::ui
