// The multi-line screens in the main window on the demonstration base of a fresh local server:
// the list opened from the menu, a new classic entry saved and its lines typed on the edit screen,
// the way back to the list, then the entry deleted and restored.
#include "ui/accounting/multi_ligne.h"

#include "accounting/saisie/echange_multiligne.h"
#include "accounting/saisie/saisie_fixture.h"
#include "data/model/records_accounting.h"
#include "foundation/messages/interaction.h"
#include "testing/foundation/temp_folder.h"
#include "ui/accounting/cadre_paiement_factures.h"
#include "ui/accounting/clipboard_multiligne.h"
#include "ui/accounting/combo_compte.h"
#include "ui/accounting/multi_ligne_edit.h"
#include "ui/accounting/nouvelle_multiligne.h"
#include "ui/lists/cadre_grille_ardela_fc.h"
#include "ui/perso/perso_editeurs.h"
#include "ui/screens/shell_frames.h"
#include "ui/session/session_startup_fixture.h"
#include "ui/widgets/db_currency_calc_edit.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDate>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace ardela::ui {
namespace {

using foundation::TMultiLigneType;
using foundation::Value;
using namespace login_steps;

// Runs the real window over the base fixture's local server. The helpers act through the widgets,
// by clicks and typed keys, and the tests then read the rows back from the server, so that the
// screen and the stored data are checked separately.
class MultiLigneTest : public LocalServerStartupTest {
protected:
    // The window is freed here, while the base fixture's members, destroyed after this body, still
    // exist.
    ~MultiLigneTest() override { window_.reset(); }

    // Builds the window with the shell, list and edit screens registered. The factory is moved
    // into the window, so each registration has to come before that call. The returned reference
    // stays valid until the fixture is destroyed or this is called again.
    TEcranArDeLa& Fenetre()
    {
        FabriqueCadres fabrique;
        RegisterShellFrames(fabrique);
        RegisterMultiLigne(fabrique);
        RegisterMultiLigneEdit(fabrique);
        window_ = FenetreSurDemo("marie@exemple.fr", "mot de passe", std::move(fabrique));
        window_->resize(1280, 860);
        return *window_;
    }
    // Waits for the screen of that number and returns it as its own type. The tests use 10 for the
    // list and 11 for the edit screen. The reference belongs to the window, so it is asked for
    // again after each change of screen.
    template <class Ecran>
    Ecran& Actif(int numero)
    {
        // Screens may change through queued events, so the event loop is turned until the number
        // matches, at most 20 times: a screen that never comes fails the test instead of hanging
        // it.
        for (int i = 0; i < 20 && window_->EcranActif() != numero; ++i) {
            QApplication::processEvents();
        }
        // One more turn once the number is right, for the events the new screen has itself queued.
        QApplication::processEvents();
        // EXPECT and not ASSERT: the fatal form returns without a value, which does not compile in
        // a function returning a reference.
        EXPECT_EQ(window_->EcranActif(), numero);
        auto* ecran = dynamic_cast<Ecran*>(window_->CadreEnCours());
        EXPECT_NE(ecran, nullptr);
        return *ecran;
    }
    // Picks an account as a person would. Qt emits activated only for a choice made by the user,
    // not for setCurrentIndex, so the signal is emitted by hand after the index is set.
    static void Choisit(TComboCompte& combo, const QString& numero)
    {
        const int index = combo.findData(numero);
        // A fatal failure leaves this helper only: the calling test goes on.
        ASSERT_GE(index, 0) << numero.toStdString();
        combo.setCurrentIndex(index);
        emit combo.activated(index);
    }
    // "Nouveau" on the line tab, then its account and amount in cents, saved.
    static void Ligne(TMultiLigneEdit& ecran, int onglet, const QString& compte, const QString& centimes)
    {
        // The tab is chosen before "Nouveau" is clicked, so that the new line is begun on that
        // side.
        ecran.TabControl1->setCurrentIndex(onglet);
        QApplication::processEvents();
        QTest::mouseClick(ecran.BNouveau, Qt::LeftButton);
        ASSERT_TRUE(ecran.Controleur()->EnSaisie());
        Choisit(*ecran.CodeArticleOff, compte);
        ecran.MontantEuro->setFocus();
        // The selection makes the typed digits replace the amount already shown instead of being
        // added to it.
        ecran.MontantEuro->selectAll();
        QTest::keyClicks(ecran.MontantEuro, centimes);
        // Hands the typed text over before the save click, without relying on a loss of focus. The
        // digits are cents: "12000" stands for 120,00.
        ecran.MontantEuro->UpdateRecord();
        QTest::mouseClick(ecran.BValider, Qt::LeftButton);
        QApplication::processEvents();
    }

    // A classic entry of that label saved on the list, its lines left for later.
    static void NouvelleClassique(TMultiLigne& liste, const QString& libelle)
    {
        // Answers in place of the dialog that asks for the kind of entry, which would otherwise
        // wait for a person.
        liste.ChoixType = [](const std::string&, foundation::TMultiLigneTypeOption) {
            return std::optional<TMultiLigneType>(TMultiLigneType::MultiLigneClassique);
        };
        // An empty handler keeps the window on the list after the save, where the first test lets
        // the edit screen open. Both handlers stay set on this list afterwards.
        liste.OuvreEdition = [](session::TID) {};
        QTest::mouseClick(liste.BNouveau, Qt::LeftButton);
        liste.Libelle->lineEdit()->insert(libelle);
        // 14 March of the latest year the editor accepts, so the date follows the demonstration
        // base instead of a fixed year.
        liste.DBDateEdit2->setDate(QDate(liste.DBDateEdit2->maximumDate().year(), 3, 14));
        QTest::mouseClick(liste.BValider, Qt::LeftButton);
        QApplication::processEvents();
    }

    // Empty until Fenetre() is called: Actif() must not be used before.
    std::unique_ptr<TEcranArDeLa> window_;
};

// Follows one entry through its whole life: made on the list, filled on the edit screen, found
// again on the list, deleted, then restored. Each stage works on the entry left by the one before,
// so the order of the blocks cannot change.
TEST_F(MultiLigneTest, AClassicEntryIsMadeItsLinesTypedThenItIsDeletedAndRestored)
{
    auto& fenetre = Fenetre();
    QAction* menu = fenetre.Menus().Action("actMultiLigne");
    ASSERT_TRUE(menu->isVisible());
    menu->trigger();
    auto& liste = Actif<TMultiLigne>(10);
    EXPECT_TRUE(liste.Controleur()->Verrouille());
    EXPECT_TRUE(liste.BNouveau->isEnabled());
    EXPECT_FALSE(liste.BValider->isEnabled());
    EXPECT_FALSE(liste.Libelle->isEnabled()) << "locked: the editors are disabled";

    // Stays empty unless the handler runs, which tells "the kind was never asked" from "asked with
    // no kinds offered".
    std::optional<foundation::TMultiLigneTypeOption> offerts;
    liste.ChoixType = [&](const std::string&, foundation::TMultiLigneTypeOption o) {
        offerts = o;
        return std::optional<TMultiLigneType>(TMultiLigneType::MultiLigneClassique);
    };
    QTest::mouseClick(liste.BNouveau, Qt::LeftButton);
    ASSERT_TRUE(offerts.has_value());
    EXPECT_FALSE(offerts->Contains(TMultiLigneType::MultiLigneDupliquer)) << "nothing to duplicate yet";
    ASSERT_TRUE(liste.Controleur()->EnSaisie());
    EXPECT_TRUE(liste.Libelle->isEnabled());
    // The label may already hold a text: selecting it first makes the insertion replace it.
    liste.Libelle->lineEdit()->selectAll();
    liste.Libelle->lineEdit()->insert(QStringLiteral("Paye de mars"));
    liste.DBDateEdit2->setDate(QDate(liste.DBDateEdit2->maximumDate().year(), 3, 14));
    QTest::mouseClick(liste.BValider, Qt::LeftButton);

    // the saved entry opens on the edit screen
    auto& edition = Actif<TMultiLigneEdit>(11);
    // Read from the server and not from the screen: this proves the save, and gives the ID the
    // later checks rely on.
    const auto entetes =
        fenetre.Base()->RestClient().RetrieveRows<data::TSQLMultiligne>("Libelle=?", {Value("Paye de mars")});
    ASSERT_EQ(entetes.size(), 1u);
    EXPECT_EQ(edition.Controleur()->Numero(), entetes[0].ID);
    EXPECT_TRUE(edition.TabControl1->isVisible()) << "a classic entry has its debit and credit tabs";
    EXPECT_FALSE(edition.PanelContrepartie->isVisible());
    Ligne(edition, 0, "512", "12000");
    // 11999 against the 12000 of the other tab leaves one cent of difference, the smallest gap
    // that must still be reported.
    Ligne(edition, 1, "706", "11999");
    EXPECT_EQ(edition.Difference->text().toStdString(), edition.Controleur()->TexteDifference());
    EXPECT_FALSE(edition.Difference->text().isEmpty()) << "one cent apart";
    EXPECT_TRUE(edition.Controleur()->Desequilibre());
    const auto lignes =
        fenetre.Base()->RestClient().RetrieveRows<data::TSQLSaisie>("Ventilation=?", {Value(entetes[0].ID)});
    EXPECT_EQ(lignes.size(), 2u);
    // Saves a picture of the window only when this environment variable holds a path; otherwise
    // the test runs the same without it.
    if (const char* capture = std::getenv("ARDELA_CAPTURE_EDIT"); capture != nullptr) {
        QApplication::processEvents();
        EXPECT_TRUE(fenetre.grab().toImage().save(QString::fromLocal8Bit(capture), "PNG"));
    }

    // back to the list on the same entry
    QTest::mouseClick(edition.BQuitter, Qt::LeftButton);
    // Looked up again: liste is not used any more once the edit screen has been opened.
    auto& retour = Actif<TMultiLigne>(10);
    EXPECT_EQ(retour.Controleur()->Gere().Numero(), entetes[0].ID);
    EXPECT_EQ(retour.CadreGrille()->RecordCount(), 1);
    if (const char* capture = std::getenv("ARDELA_CAPTURE"); capture != nullptr) {
        QApplication::processEvents();
        EXPECT_TRUE(fenetre.grab().toImage().save(QString::fromLocal8Bit(capture), "PNG"));
    }
    ASSERT_TRUE(retour.cxButton1->isEnabled());
    // the deleted entries listed, so that it can be restored
    retour.CadreGrille()->SetShowSupprime(true);
    // The answer is queued before the click, because the question is asked and answered while the
    // click is handled.
    interaction_.QueueAnswer(foundation::Answer::Ok);
    QTest::mouseClick(retour.cxButton1, Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_FALSE(interaction_.Dialogs().empty());
    EXPECT_EQ(interaction_.Dialogs().back().text, "Confirmer la suppression ?");
    EXPECT_EQ(retour.Controleur()->Gere().GetStatus(), foundation::TStatusSaisie::statusSupprimee);
    // The same button deletes and restores: its text follows the status of the current entry.
    EXPECT_EQ(retour.cxButton1->text(), QStringLiteral("Restaurer"));
    for (const auto& ligne : fenetre.Base()->RestClient().RetrieveRows<data::TSQLSaisie>(
             "Ventilation=?", {Value(entetes[0].ID)})) {
        EXPECT_EQ(ligne.Status, foundation::TStatusSaisie::statusSupprimee) << "its lines go with it";
    }
    // Each question uses up its own answer, so restoring needs a second one.
    interaction_.QueueAnswer(foundation::Answer::Ok);
    QTest::mouseClick(retour.cxButton1, Qt::LeftButton);
    QApplication::processEvents();
    // Restoring brings the entry back to the draft status, and the button offers deletion again.
    EXPECT_EQ(retour.Controleur()->Gere().GetStatus(), foundation::TStatusSaisie::statusBrouillard);
    EXPECT_EQ(retour.cxButton1->text(), QStringLiteral("Effacer"));
}

// Takes an invoice from its header to its payment and checks the ledger in cents at both stages.
// The lines typed are 100,00 and 20,50, so 120,50 is expected on each side, first for the invoice,
// then for its payment.
TEST_F(MultiLigneTest, AnInvoiceItsLinesItsCustomerLineAndItsPaymentGiveBalancedLedgerLines)
{
    auto& fenetre = Fenetre();
    auto& base = *fenetre.Base();
    fenetre.Menus().Action("actMultiLigne")->trigger();
    auto& liste = Actif<TMultiLigne>(10);
    liste.ChoixType = [](const std::string&, foundation::TMultiLigneTypeOption) {
        return std::optional<TMultiLigneType>(TMultiLigneType::MultiLigneFacture);
    };
    accounting::testing::ChoixCompteScripte choix;
    choix.Reponse = "418";
    // Installed for the rest of the test: it answers for the account chooser, first with 418 for
    // the customer line, later with 512 for the payment. It refers to choix, so it is declared
    // after it.
    const accounting::ScopedChoisirUnCompte installe(choix);
    QTest::mouseClick(liste.BNouveau, Qt::LeftButton);
    ASSERT_TRUE(liste.Controleur()->EnSaisie());
    EXPECT_FALSE(liste.NumeroPiece->text().isEmpty()) << "an invoice is numbered at once";
    QTest::mouseClick(liste.BValider, Qt::LeftButton);

    auto& edition = Actif<TMultiLigneEdit>(11);
    // Copied now, as the number is still needed after the edit screen has been left.
    const data::TID numero = edition.Controleur()->Numero();
    EXPECT_TRUE(edition.PanelContrepartie->isVisible());
    EXPECT_FALSE(edition.TabControl1->isVisible());
    EXPECT_EQ(edition.Controleur()->CompteContrePartie(), "418") << "the customer line came with the header";
    // Both lines go on tab 0: unlike the classic entry, this one hides its tabs and is balanced by
    // its customer line.
    Ligne(edition, 0, "706", "10000");
    Ligne(edition, 0, "706", "2050");
    // 100,00 and 20,50 are matched by the customer line without any further typing, so no
    // difference is shown.
    EXPECT_FALSE(edition.Controleur()->Desequilibre());
    EXPECT_TRUE(edition.Difference->text().isEmpty());
    EXPECT_EQ(edition.Controleur()->TexteDebit(), edition.Controleur()->TexteCredit());
    if (const char* capture = std::getenv("ARDELA_CAPTURE_FACTURE"); capture != nullptr) {
        QApplication::processEvents();
        EXPECT_TRUE(fenetre.grab().toImage().save(QString::fromLocal8Bit(capture), "PNG"));
    }

    // leaving asks the server for the ledger lines of the whole entry
    QTest::mouseClick(edition.BQuitter, Qt::LeftButton);
    // Called only to wait for the list: the ledger lines are read once the edit screen has been
    // left.
    Actif<TMultiLigne>(10);
    // Adds up the debits and the credits of the ledger lines matching a condition. No parameters
    // are bound, so the values are written into the condition itself.
    const auto totaux = [&](const std::string& where) {
        foundation::Money debit;
        foundation::Money credit;
        for (const auto& e : base.RestClient().RetrieveRows<data::TSQLEcriture>(where, {})) {
            debit += e.MontantDebit;
            credit += e.MontantCredit;
        }
        return std::pair{debit, credit};
    };
    // Joins the IDs of the entry's lines with commas, as in "12,13,14", for the IN list below.
    std::string saisies;
    for (const auto& l : base.RestClient().RetrieveRows<data::TSQLSaisie>("Ventilation=?", {Value(numero)})) {
        saisies += (saisies.empty() ? "" : ",") + std::to_string(l.ID);
    }
    const auto facture = totaux("NumeroSaisie IN (" + saisies + ")");
    // 10000 + 2050 = 12050 cents. Comparing money built from whole cents leaves no room for a
    // rounding gap.
    EXPECT_EQ(facture.first, foundation::Money::FromCents(12050));
    EXPECT_EQ(facture.second, foundation::Money::FromCents(12050)) << "balanced to the cent";

    // its payment on the bank
    TCadrePaiementFactures paiement;
    paiement.Connect(base);
    // Makes the invoice the current row: the label and the payment below both work on that row.
    ASSERT_TRUE(paiement.Table()->Locate("Numero", {Value(numero)}));
    EXPECT_EQ(paiement.Label3->text(), QStringLiteral("Montant :   120,50 €"));
    // The chooser installed above reads this new answer: the payment goes to 512 instead of 418.
    choix.Reponse = "512";
    ASSERT_TRUE(paiement.EnregistrePaiement());
    const auto payees = base.RestClient().RetrieveRows<data::TSQLSaisie>(
        "Libelle LIKE ?", {Value(std::string("% - Paiement"))});
    // Exactly one row, so payees[0] is the payment just recorded.
    ASSERT_EQ(payees.size(), 1u);
    const auto reglement = totaux("NumeroSaisie=" + std::to_string(payees[0].ID));
    EXPECT_EQ(reglement.first, foundation::Money::FromCents(12050));
    EXPECT_EQ(reglement.second, foundation::Money::FromCents(12050));
    EXPECT_TRUE(paiement.Table()->IsEmpty()) << "the paid invoice leaves the list";
}

// Puts a copied entry back as a second one, then tries two commands that must be refused. The
// refusals are told by their message, and for the opening balance also by the absence of any such
// entry on the server.
TEST_F(MultiLigneTest, CopiedEntriesArePastedAsNewOnesAndTheForcedGenerationAsksTheRightAgain)
{
    // what the program registers at start-up
    RegisterClipboardMultiligne(ClipboardEx());
    // The clipboard is shared by the whole process: emptying it keeps the content of another test
    // from enabling the paste action.
    QGuiApplication::clipboard()->clear();
    auto& fenetre = Fenetre();
    auto& base = *fenetre.Base();
    fenetre.Menus().Action("actMultiLigne")->trigger();
    auto& liste = Actif<TMultiLigne>(10);
    NouvelleClassique(liste, QStringLiteral("Loyer"));
    ASSERT_EQ(liste.CadreGrille()->RecordCount(), 1);

    // The actions are refreshed before their state is read, here for copying and again below for
    // pasting.
    liste.Rafraichit();
    ASSERT_TRUE(liste.ActionCopierMultiligne->isEnabled());
    liste.ActionCopierMultiligne->trigger();
    liste.Rafraichit();
    ASSERT_TRUE(liste.ActionCollerMultiligne->isEnabled());
    liste.ActionCollerMultiligne->trigger();
    QApplication::processEvents();
    // Two rows under one label: the original and the pasted one, which has not replaced it.
    EXPECT_EQ(base.RestClient().RetrieveRows<data::TSQLMultiligne>("Libelle=?", {Value("Loyer")}).size(), 2u);

    // the person is no support member when the action runs: nothing is asked of the server
    const auto avant = interaction_.Dialogs().size();
    EXPECT_FALSE(liste.Controleur()->GenerationForcee());
    // One dialog more than before, so the refusal below is the one just given and not an older
    // one.
    ASSERT_EQ(interaction_.Dialogs().size(), avant + 1);
    EXPECT_EQ(interaction_.Dialogs().back().text, accounting::ControleurMultiligne::kReserveAssistance);

    // the demonstration base has no year before its first: no opening balance is rebuilt
    liste.actUpdateANouveaux->trigger();
    EXPECT_EQ(interaction_.Dialogs().back().text, accounting::ControleurMultiligne::kRefusPremierExercice);
    EXPECT_TRUE(base.RestClient()
                    .RetrieveRows<data::TSQLMultiligne>(
                        "TypeMultiligne=?", {Value(static_cast<int>(TMultiLigneType::MultiLigneANouveau))})
                    .empty());
}

// Sends one entry out to a file and back, with three imports that must not all succeed: a
// cancelled one, one where a wrong file is refused before the right one, and a truncated one. The
// count of "Loyer" entries goes 1, 1, 2, 2.
TEST_F(MultiLigneTest, ExportedEntriesComeBackFromTheirExchangeFileAsNewOnes)
{
    // what the program registers at start-up
    accounting::RegisterEchangeMultiligne();
    auto& fenetre = Fenetre();
    auto& base = *fenetre.Base();
    fenetre.Menus().Action("actMultiLigne")->trigger();
    auto& liste = Actif<TMultiLigne>(10);
    liste.Rafraichit();
    EXPECT_FALSE(liste.ActionExporterMultiligne->isEnabled()) << "an empty list has nothing to export";
    EXPECT_TRUE(liste.ActionImporterMultiligne->isEnabled());
    NouvelleClassique(liste, QStringLiteral("Loyer"));
    ASSERT_EQ(liste.CadreGrille()->RecordCount(), 1);
    // Asks the server again at each call, so every count below is the stored one at that moment.
    const auto loyers = [&base] {
        return base.RestClient().RetrieveRows<data::TSQLMultiligne>("Libelle=?", {Value("Loyer")});
    };

    liste.Rafraichit();
    ASSERT_TRUE(liste.ActionExporterMultiligne->isEnabled());
    ardela::testing::TempFolder dossier;
    // The name is given with .txt on purpose: the export is expected under its own extension, as
    // loyer.ardelabf.
    interaction_.QueueFile((dossier.path() / "loyer.txt").string());
    liste.ActionExporterMultiligne->trigger();
    ASSERT_FALSE(interaction_.Dialogs().empty());
    EXPECT_EQ(interaction_.Dialogs().back().text, "Exportation réussi");
    const auto fichier = dossier.path() / "loyer.ardelabf";
    ASSERT_TRUE(std::filesystem::exists(fichier));

    // cancelled, nothing is read
    interaction_.QueueFile(std::nullopt);
    liste.ActionImporterMultiligne->trigger();
    EXPECT_EQ(loyers().size(), 1U);

    // a file of no exchange is refused while the dialog stays open, the export is then taken
    const auto avant = interaction_.Dialogs().size();
    // Two answers for one import: the first file is refused and the dialog asks again, the second
    // is accepted.
    interaction_.QueueFile(dossier.Write("notes.ardelabf", "Numero;Libelle\r\n").string());
    interaction_.QueueFile(fichier.string());
    liste.ActionImporterMultiligne->trigger();
    QApplication::processEvents();
    ASSERT_GT(interaction_.Dialogs().size(), avant);
    // avant was the count before the import, so it is also the index of the first dialog the
    // import opened.
    EXPECT_EQ(interaction_.Dialogs()[avant].type, foundation::DialogType::Error);
    const auto apres = loyers();
    ASSERT_EQ(apres.size(), 2U);
    // The imported entry is the newer of the two, so it has the larger ID, whatever order the
    // server returns them in.
    EXPECT_EQ(liste.Controleur()->Table().FieldValue("ID").ToInt64Or(0), std::max(apres[0].ID, apres[1].ID))
        << "the list stands on the imported entry";

    // a file cut after its header is refused whole
    const std::string octets = dossier.Write("coupe.ardelabf", "").string();
    {
        // The inner block closes the input before the import opens the file. Both streams are
        // binary, so the bytes are copied unchanged.
        std::ifstream in(fichier, std::ios::binary);
        const std::string tout{std::istreambuf_iterator<char>(in), {}};
        // Drops the last nine bytes. The output stream is a temporary, written out and closed at
        // the end of this statement.
        std::ofstream(octets, std::ios::binary) << tout.substr(0, tout.size() - 9);
    }
    interaction_.QueueFile(octets);
    liste.ActionImporterMultiligne->trigger();
    EXPECT_EQ(interaction_.Dialogs().back().text, "Les informations du fichier importé ne sont pas valides.");
    // Still two: nothing of the truncated file was kept.
    EXPECT_EQ(loyers().size(), 2U);
}

// Builds the dialog directly, without showing it, over a set of three allowed kinds. The radio
// buttons follow Ordre() index by index: 3 is the duplicate and 5 the invoice.
TEST_F(MultiLigneTest, TheKindDialogOffersOnlyTheGivenKindsAndKeepsTheCopyOfAmounts)
{
    auto& fenetre = Fenetre();
    auto& base = *fenetre.Base();
    const foundation::TMultiLigneTypeOption offerts{TMultiLigneType::MultiLigneRecette,
                                                    TMultiLigneType::MultiLigneDupliquer,
                                                    TMultiLigneType::MultiLigneFacture};
    TNouvelleMultiLigne dialogue(base, "Quête", offerts);
    ASSERT_EQ(dialogue.Radios.size(), TNouvelleMultiLigne::Ordre().size());
    for (std::size_t i = 0; i < dialogue.Radios.size(); ++i) {
        // Every button exists whatever is offered; those outside the set are disabled.
        EXPECT_EQ(dialogue.Radios[i]->isEnabled(), offerts.Contains(TNouvelleMultiLigne::Ordre()[i])) << i;
    }
    EXPECT_EQ(dialogue.Radios[3]->text(), QStringLiteral("Dupliquer la multi-lignes \"Quête\""));
    EXPECT_EQ(dialogue.Choix(), TMultiLigneType::MultiLigneClassique) << "none ticked";
    EXPECT_FALSE(dialogue.CBRecopierMontant->isEnabled());
    dialogue.Radios[3]->setChecked(true);
    EXPECT_TRUE(dialogue.CBRecopierMontant->isEnabled()) << "only a duplicate copies amounts";
    // Both values are saved in turn, true then false, so the result cannot come from a value
    // already stored in the base.
    for (const bool coche : {true, false}) {
        dialogue.CBRecopierMontant->setChecked(coche);
        dialogue.Enregistre();
        EXPECT_EQ(base.GetTypeRecopie(foundation::TTypeOperation::C_OPERATION_NULL)
                      .Contains(session::TRecopie::TRMontant),
                  coche);
    }
    dialogue.Radios[5]->setChecked(true);
    EXPECT_EQ(dialogue.Choix(), TMultiLigneType::MultiLigneFacture);
    // Moving from the duplicate to another kind takes the choice about amounts away again.
    EXPECT_FALSE(dialogue.CBRecopierMontant->isEnabled());
}

} // namespace
} // namespace ardela::ui
