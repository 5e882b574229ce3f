// The cost-sharing window offscreen: the panels save into the party they show, also once a
// party before them was deleted; a base without settings shows the support alone; the summary
// tab offers the requests only when something is left to share; the payments tab holds its frame
// only while it is shown.
#include "ui/accounting/mutualisation_util.h"

#include "accounting/mutualisation/partage_fixture.h"
#include "data/connection/qd_memory_table.h"
#include "data/connection/qd_query.h"
#include "data/files/record_fichier_texte.h"
#include "data/model/records_accounting.h"
#include "ui/accounting/cadre_paiement_factures.h"
#include "ui/accounting/mutualisation_partenaire.h"
#include "ui/exchange/send_mail_form.h"
#include "ui/reports/qt_report_renderer.h"
#include "ui/test_scope.h"
#include "ui/widgets/dialog_combo_box_string.h"
#include "ui/widgets/spin_angle_edit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace ardela::ui {
namespace {

using accounting::TObjetMutualisation;

// Adds to the shared fixture a third partner and a renderer for the documents. The settings are
// written through an object of their own, so that each window opened afterwards has to read them
// from the base.
class FenetreMutualisation : public accounting::testing::Partage {
protected:
    // Three partners A, B and C, each with its organisation and counterparty account.
    void TroisPartenaires()
    {
        TObjetMutualisation mutualisation(*base_);
        Partenaires(mutualisation, 30, 20);
        // The count is raised before partner 3 is filled in: an index beyond the count is refused,
        // as the first test checks.
        mutualisation.SetNbPartenaire(3);
        mutualisation.SetNumeroFamille(3, Famille("Paroisse du Chêne", "chene@exemple.fr"));
        mutualisation.SetCompteTiers(3, "456203");
        mutualisation.SetPourcentage(3, 10);
        const char* abreges[] = {"A", "B", "C"};
        for (int i = 1; i <= 3; ++i) {
            mutualisation.SetAbrege(i, abreges[i - 1]);
            // Gives the accounts 103400001, 103400002 and 103400003, one for each partner.
            mutualisation.SetFondRoulement(i, "10340000" + std::to_string(i));
        }
        // Kept so that a test can recognise C once its index has changed.
        familleC_ = mutualisation.GetNumeroFamille(3);
    }

    // Zero until TroisPartenaires() has run.
    std::int64_t familleC_ = 0;
    // the requests' documents are real PDF files
    QtReportRenderer rendu_;
    // Declared after rendu_, which it refers to, so it is destroyed first and the renderer is
    // never left installed after its own end.
    ScopedReportRenderer installe_{rendu_};
};

// Partner indices close up after a deletion: C goes from 3 to 2. Edits made before the deletion
// must survive it, and edits made after it must reach C under its new index, not the party that
// held it before.
TEST_F(FenetreMutualisation, APanelSavesIntoThePartnerItShowsAfterADeletion)
{
    TroisPartenaires();
    TUtilMutualisation fenetre(*base_);
    fenetre.Connect();
    fenetre.PageControl1->setCurrentIndex(TUtilMutualisation::ongParametres);
    // Four panels for three partners: panel 0 is the support, so panel i shows partner i.
    ASSERT_EQ(fenetre.NombrePanneaux(), 4);
    EXPECT_EQ(fenetre.Panneau(3)->EdAbrege->text(), QStringLiteral("C"));

    // edits not saved yet, then the deletion of B
    fenetre.Panneau(1)->EdAbrege->setText(QStringLiteral("A modifié"));
    fenetre.Panneau(3)->EdAbrege->setText(QStringLiteral("C modifié"));
    // The confirmation is asked during the click, so its answer has to be waiting already.
    interaction_.QueueAnswer(foundation::Answer::Yes);
    fenetre.Panneau(2)->BtSupprimer->click();
    // The panels are counted only after the queued events have run.
    QApplication::processEvents();

    ASSERT_EQ(fenetre.NombrePanneaux(), 3);
    // Fetched again by its new index, as no panel pointer is kept across the deletion.
    auto* panneauC = fenetre.Panneau(2);
    EXPECT_EQ(panneauC->NumeroFichier(), 2);
    EXPECT_EQ(panneauC->EdAbrege->text(), QStringLiteral("C modifié"));
    EXPECT_EQ(panneauC->LbCompteTiers->text(), QStringLiteral("456203"));
    // an edit after the deletion goes to C, now party 2; the percentage loses its sign while it
    // is edited
    QFocusEvent entree(QEvent::FocusIn);
    // The focus events are sent by hand, so the test does not depend on which window is active
    // offscreen.
    QApplication::sendEvent(panneauC->EdPourcentage, &entree);
    EXPECT_EQ(panneauC->EdPourcentage->text(), QStringLiteral("10,00"));
    panneauC->EdPourcentage->SetValue(15);
    QFocusEvent sortie(QEvent::FocusOut);
    // Leaving the field takes the new value in and puts the percent sign back.
    QApplication::sendEvent(panneauC->EdPourcentage, &sortie);
    QApplication::processEvents();
    EXPECT_EQ(panneauC->EdPourcentage->text(), QStringLiteral("15,00 %"));
    // The settings are read after leaving the parameters tab, once the panels have handed over
    // their edits.
    fenetre.PageControl1->setCurrentIndex(TUtilMutualisation::ongSorties);

    auto& m = fenetre.Mutualisation();
    ASSERT_EQ(m.NbPartenaire(), 2);
    EXPECT_EQ(m.GetAbrege(1), "A modifié");
    EXPECT_EQ(m.GetAbrege(2), "C modifié");
    EXPECT_EQ(m.GetPourcentage(2), 15);
    // The organisation and the account moved along with C, not only the short name that was
    // edited.
    EXPECT_EQ(m.GetNumeroFamille(2), familleC_);
    EXPECT_EQ(m.GetCompteTiers(2), "456203");
    // Partner 1 keeps its 30: the deletion shifts those after it only.
    EXPECT_EQ(m.GetPourcentage(1), 30);
    EXPECT_THROW(m.GetAbrege(3), accounting::EMutualisation);
    EXPECT_EQ(fenetre.LbNombre->text(), QStringLiteral("Nombre de structures partenaires : 2"));

    // what the window leaves is read by the next opening of the base
    fenetre.Deconnect();
    // The window's settings file is released first, so that the new object below reads what was
    // stored.
    base_->LibereBloquefile(base_->Bloquefile("Mutualisation", false));
    TObjetMutualisation relu(*base_);
    EXPECT_EQ(relu.NbPartenaire(), 2);
    EXPECT_EQ(relu.GetAbrege(2), "C modifié");
}

// Two cases where nothing may be lost: a base without settings, which still shows the support, and
// a deletion answered with No.
TEST_F(FenetreMutualisation, ADeletionRefusedOrAWindowWithoutSettingsKeepsEveryParty)
{
    {
        // The inner block destroys this first window before the settings are written, so the
        // second one starts from them.
        TUtilMutualisation fenetre(*base_);
        fenetre.Connect();
        ASSERT_EQ(fenetre.NombrePanneaux(), 1) << "the support alone";
        auto* support = fenetre.Panneau(0);
        EXPECT_EQ(support->EdAbrege->text(), QStringLiteral("SUPPORT"));
        EXPECT_TRUE(support->EdAbrege->isReadOnly());
        // isHidden() is asked instead of isVisible(), which is false for every child of a window
        // that is not shown.
        EXPECT_TRUE(support->BtSupprimer->isHidden());
        EXPECT_EQ(support->LbTitre->text(), QStringLiteral("Information sur le Support"));
        EXPECT_FALSE(fenetre.ERREUR->isHidden()) << "no group bank, no percentage";
        EXPECT_EQ(fenetre.ERREUR->text(), QStringLiteral("Erreur à corriger dans l'ergot \"Paramètres\""));
        fenetre.Deconnect();
    }
    TroisPartenaires();
    TUtilMutualisation fenetre(*base_);
    fenetre.Connect();
    fenetre.PageControl1->setCurrentIndex(TUtilMutualisation::ongParametres);
    // Same click as in the deletion test, but with the refusing answer.
    interaction_.QueueAnswer(foundation::Answer::No);
    fenetre.Panneau(1)->BtSupprimer->click();
    QApplication::processEvents();
    EXPECT_EQ(fenetre.NombrePanneaux(), 4);
    EXPECT_EQ(fenetre.Mutualisation().NbPartenaire(), 3);
    EXPECT_EQ(interaction_.asked().back().text, "Voulez-vous vraiment supprimer ce partenaire ?");
}

// Shares one purchase of 100 out completely: the button is enabled before the run and disabled
// after it, when the first partner owes nothing more.
TEST_F(FenetreMutualisation, TheRequestsAreOfferedWhileSomethingIsLeftToShare)
{
    for (auto* dossier : {&moteur_->factures, &moteur_->clients, &moteur_->devis}) {
        *dossier = folder_.str() + "/Pieces/";
    }
    // The purchases folder has to exist before the run writes into it; the other folders are
    // pointed to the test's own directory above.
    std::filesystem::create_directories(moteur_->achats);
    TroisPartenaires();
    Partagee("606000", "100", "60-100");
    TUtilMutualisation fenetre(*base_);
    fenetre.Connect();
    fenetre.PageControl1->setCurrentIndex(TUtilMutualisation::ongDDR);
    ASSERT_NE(fenetre.Recapitulatif(), nullptr);
    EXPECT_TRUE(fenetre.BtGenere->isEnabled());

    // On paper no mail window opens, so the click returns without anybody answering one.
    fenetre.RbPapier->setChecked(true);
    fenetre.BtGenere->click();
    EXPECT_FALSE(fenetre.BtGenere->isEnabled()) << "everything is shared out";
    EXPECT_EQ(fenetre.Mutualisation().GetMontantARembourser(1), foundation::Money());
    // As many entries in the table as there are partners.
    EXPECT_EQ(Nombre("SELECT count(*) FROM Multiligne"), 3);
    fenetre.Deconnect();
}

// Runs the requests by e-mail for two partners of whom only one has an address, then checks the
// mail window, the files it carries and the texts it leaves behind.
TEST_F(FenetreMutualisation, EachPartnerGetsItsDocumentAndTheMailWindowCarriesItWithTheStatement)
{
    for (auto* dossier : {&moteur_->factures, &moteur_->clients, &moteur_->devis}) {
        *dossier = folder_.str() + "/Pieces/";
    }
    std::filesystem::create_directories(moteur_->achats);
    {
        TObjetMutualisation mutualisation(*base_);
        Partenaires(mutualisation, 30, 20);
        mutualisation.SetMailExpediteur("tresorier@support.test");
        mutualisation.SetMailSujet("Votre quote-part");
        mutualisation.SetMailTexte("Madame, Monsieur,");
        mutualisation.SetMailSignature("Le trésorier");
        // Stored before the window is made, which reads the sender, subject, text and signature
        // from the base.
        mutualisation.Enregistre();
    }
    Partagee("606000", "100", "60-100");
    TUtilMutualisation fenetre(*base_);
    fenetre.Connect();
    fenetre.PageControl1->setCurrentIndex(TUtilMutualisation::ongDDR);
    fenetre.RbEmail->setChecked(true);

    int fenetres = 0;
    std::vector<std::string> pieces;
    // watches for the mail window, which the run shows modally, and closes it
    QTimer guet;
    // The click on BtGenere does not return while the mail window is open, so the checks run from
    // this timer, inside the window's own event loop. The lambda uses local variables by
    // reference: both have to live until the click has returned.
    QObject::connect(&guet, &QTimer::timeout, [&] {
        auto* courriel = qobject_cast<TSendMailForm*>(QApplication::activeModalWidget());
        // With an interval of zero the timer fires at every idle turn, mostly with no mail window
        // open yet.
        if (courriel == nullptr) {
            return;
        }
        ++fenetres;
        EXPECT_EQ(courriel->Destinataire(), "lys@exemple.fr");
        EXPECT_EQ(courriel->Expediteur(), "tresorier@support.test");
        EXPECT_EQ(courriel->Sujet(), "Votre quote-part");
        EXPECT_EQ(courriel->Texte(), "Madame, Monsieur,");
        EXPECT_EQ(courriel->Signature(), "Le trésorier");
        EXPECT_TRUE(courriel->CopieAExpediteur());
        // Copied before the window is closed; the files themselves are examined after the run.
        pieces = courriel->Pieces();
        courriel->EditSubject->setText(QStringLiteral("Votre quote-part de mai"));
        courriel->MemoSignature->setPlainText(QStringLiteral("La trésorière"));
        // Cancelled, so no mail leaves; the subject and signature changed just above must be kept
        // all the same.
        courriel->BtnAnnuler->click();
    });
    guet.start(0);
    fenetre.BtGenere->click();

    EXPECT_EQ(fenetres, 1) << "the partner without an address gets no window";
    bool sansCourriel = false;
    // Searched among all the messages, as its place depends on what else the run has asked.
    for (const auto& question : interaction_.asked()) {
        sansCourriel |= question.text ==
                        "Pas de courriel initialisé pour Paroisse de la Rose. Faites l'envoi manuellement";
    }
    EXPECT_TRUE(sansCourriel);
    // one document per partner with the pieces, the statement with the purchases
    std::vector<std::string> documents;
    // Counts only the PDF files, whatever else lies in this folder.
    for (const auto& entree : std::filesystem::directory_iterator(moteur_->factures)) {
        if (entree.path().extension() == ".pdf") {
            documents.push_back(entree.path().string());
        }
    }
    // Two documents for one mail window: the partner without an address gets its document too.
    EXPECT_EQ(documents.size(), 2U);
    // The first piece is one of the documents just listed, the second is the statement from the
    // purchases folder.
    ASSERT_EQ(pieces.size(), 2U);
    EXPECT_NE(std::ranges::find(documents, pieces[0]), documents.end()) << pieces[0];
    EXPECT_TRUE(pieces[1].starts_with(moteur_->achats)) << pieces[1];
    EXPECT_TRUE(pieces[1].ends_with(" Etats générique DDR.pdf")) << pieces[1];
    for (const auto& piece : pieces) {
        std::ifstream fichier(piece, std::ios::binary);
        // Filled with zero bytes, so a file that is missing or shorter than four bytes cannot pass
        // for a PDF.
        std::string debut(4, '\0');
        fichier.read(debut.data(), 4);
        EXPECT_EQ(debut, "%PDF") << piece;
    }
    std::ifstream etat(pieces[1], std::ios::binary);
    const std::string octets{std::istreambuf_iterator<char>(etat), std::istreambuf_iterator<char>()};
    // PDF sizes are in points of 1/72 inch: 297 mm / 25.4 x 72 gives about 842, and 210 mm about
    // 595. The width comes first, hence landscape.
    EXPECT_NE(octets.find("/MediaBox [0 0 842.000000 595.000000]"), std::string::npos)
        << "a landscape A4 page";
    // what the window was left with is the next mails' text
    EXPECT_EQ(fenetre.Mutualisation().MailSujet(), "Votre quote-part de mai");
    EXPECT_EQ(fenetre.Mutualisation().MailSignature(), "La trésorière");
    // A fresh object reads the base, which tells a stored subject from one held by the window
    // alone.
    EXPECT_EQ(TObjetMutualisation(*base_).MailSujet(), "Votre quote-part de mai") << "stored";
    fenetre.Deconnect();
}

// Reads the two trees of entries before and after a run. Only the shared lines count: 100 + 20 on
// 60-100 and 30 on 70-100, while the line of 999 passed with false must appear in no total.
TEST_F(FenetreMutualisation, TheEntriesTabsShowTheLinesStillToShareThenThoseSharedOut)
{
    for (auto* dossier : {&moteur_->factures, &moteur_->clients, &moteur_->devis}) {
        *dossier = folder_.str() + "/Pieces/";
    }
    std::filesystem::create_directories(moteur_->achats);
    TroisPartenaires();
    Partagee("606000", "100", "60-100");
    Partagee("606000", "20", "60-100");
    Partagee("708000", "30", "70-100");
    Partagee("606000", "999", "60-100", false);
    TUtilMutualisation fenetre(*base_);
    fenetre.Connect();

    const auto texte = [](const QTreeWidgetItem* item) { return item->text(0).toStdString(); };
    auto& aMutualiser = *fenetre.Arbres[TUtilMutualisation::ongAMutualiser];
    ASSERT_EQ(aMutualiser.topLevelItemCount(), 2) << "one node per internal account";
    EXPECT_TRUE(texte(aMutualiser.topLevelItem(0)).starts_with("60-100 : "))
        << texte(aMutualiser.topLevelItem(0));
    EXPECT_TRUE(texte(aMutualiser.topLevelItem(0)).ends_with(" 120 €)"))
        << texte(aMutualiser.topLevelItem(0));
    EXPECT_EQ(aMutualiser.topLevelItem(0)->childCount(), 2);
    const std::string totaux = fenetre.Totaux[TUtilMutualisation::ongAMutualiser]->text().toStdString();
    EXPECT_NE(totaux.find("TOTAL DEPENSE = "), std::string::npos) << totaux;
    // Income less expenditure: 30 - 120 = -90. The sign and the figure are checked in two steps,
    // without fixing the spacing between them.
    EXPECT_NE(totaux.find(" 120 €   TOTAL RECETTE =   30 €   SOLDE = -"), std::string::npos) << totaux;
    EXPECT_TRUE(totaux.ends_with(" 90 €")) << totaux;

    fenetre.PageControl1->setCurrentIndex(TUtilMutualisation::ongDDR);
    // The run moves the lines from the first tree to the second, which is read only after it.
    fenetre.BtGenere->click();
    fenetre.PageControl1->setCurrentIndex(TUtilMutualisation::ongMutualisees);
    auto& mutualisees = *fenetre.Arbres[TUtilMutualisation::ongMutualisees];
    ASSERT_GE(mutualisees.topLevelItemCount(), 2);
    // Fatal, because the next check takes the first child of that node.
    ASSERT_GT(mutualisees.topLevelItem(0)->childCount(), 0);
    EXPECT_TRUE(texte(mutualisees.topLevelItem(0)->child(0)).ends_with("Mutualisé le 31/12/2024"))
        << texte(mutualisees.topLevelItem(0)->child(0));
    EXPECT_TRUE(fenetre.Totaux[TUtilMutualisation::ongMutualisees]->text().startsWith("TOTAL DEPENSE = "));
    fenetre.Deconnect();
}

// Replaces three partners by the single one of bob's settings, through a list dialog that is first
// cancelled, then accepted.
TEST_F(FenetreMutualisation, AnotherUsersSettingsReplaceTheShownOnes)
{
    TroisPartenaires();
    // Stored as an INI text under bob's path before the window opens, so that the list has
    // somebody to offer.
    data::TSQLFichierTexte::AddOrUpdateFileContent(
        base_->RestClient(), "/USERS/bob/Mutualisation",
        "[General]\r\nNbPartenaire=1\r\n[Partenaire1]\r\nAbrege=Z\r\nPourcentage=40\r\n",
        data::TVFormat::tvInconnu0);
    TUtilMutualisation fenetre(*base_);
    fenetre.Connect();
    ASSERT_EQ(fenetre.NombrePanneaux(), 4);
    // the list offers bob; the first pass chooses nobody and changes nothing
    for (const bool choisit : {false, true}) {
        // Set before the click, which blocks while the dialog is open: the call then runs inside
        // the dialog's event loop. TestScope() is the context object the call is tied to.
        QTimer::singleShot(0, &ardela::testing::TestScope(), [choisit] {
            auto* dialogue = qobject_cast<TDialogComboBoxString*>(QApplication::activeModalWidget());
            // A fatal failure returns from the lambda only, not from the test.
            ASSERT_NE(dialogue, nullptr);
            EXPECT_EQ(dialogue->cbb1->findText(QStringLiteral("bob")), 0);
            if (choisit) {
                dialogue->cbb1->setCurrentIndex(0);
                dialogue->OKBtn->click();
            } else {
                dialogue->CancelBtn->click();
            }
        });
        fenetre.btn1->click();
        // Cancelled, the support and three partners remain, 4 panels; accepted, the support and Z,
        // 2 panels.
        EXPECT_EQ(fenetre.NombrePanneaux(), choisit ? 2 : 4);
    }
    EXPECT_EQ(fenetre.Panneau(1)->EdAbrege->text(), QStringLiteral("Z"));
    EXPECT_EQ(fenetre.Mutualisation().GetPourcentage(1), 40);
    fenetre.Deconnect();
}

// The payments frame is made when its tab is entered and gone when it is left. Two rounds show
// that it can be made again, and each leaves for a different tab.
TEST_F(FenetreMutualisation, ThePaymentsTabHoldsItsFrameOnlyWhileItIsShown)
{
    // an unpaid repayment request of the group
    data::TSQLMultiligne demande;
    demande.Libelle = "DDR Lys";
    demande.Exercice.value = 2024;
    demande.Secteur.value = 1;
    demande.DateOperation = foundation::EncodeDate(2024, 5, 2);
    demande.TypeMultiligne = foundation::TMultiLigneType::MultiLigneFacture;
    // Debit and credit are equal, 120,00 each, as in a balanced invoice.
    demande.TotalDebit = foundation::Money::FromCents(12000);
    demande.TotalCredit = foundation::Money::FromCents(12000);
    // Added before the window opens, so the frame finds exactly one invoice to pay.
    seed_->Add(demande);

    TUtilMutualisation fenetre(*base_);
    fenetre.Connect();
    EXPECT_EQ(fenetre.CadrePaiementFactures(), nullptr);
    for (int passe = 0; passe < 2; ++passe) {
        fenetre.PageControl1->setCurrentIndex(TUtilMutualisation::ongPaiements);
        auto* cadre = fenetre.CadrePaiementFactures();
        ASSERT_NE(cadre, nullptr);
        // The frame has to be a child of the tab's own page to be laid out there.
        EXPECT_EQ(cadre->parentWidget(), fenetre.PageControl1->widget(TUtilMutualisation::ongPaiements));
        EXPECT_TRUE(cadre->Connecter());
        ASSERT_NE(cadre->Table(), nullptr);
        EXPECT_EQ(cadre->Table()->RecordCount(), 1);
        EXPECT_EQ(cadre->Label1->text(), QStringLiteral("DDR Lys"));
        fenetre.PageControl1->setCurrentIndex(passe == 0 ? TUtilMutualisation::ongDDR
                                                         : TUtilMutualisation::ongParametres);
        EXPECT_EQ(fenetre.CadrePaiementFactures(), nullptr);
    }
    // The tab is left open this time, so that Deconnect() itself has a frame to free.
    fenetre.PageControl1->setCurrentIndex(TUtilMutualisation::ongPaiements);
    fenetre.Deconnect();
    EXPECT_EQ(fenetre.CadrePaiementFactures(), nullptr) << "closing the window frees it";
}

} // namespace
} // namespace ardela::ui
