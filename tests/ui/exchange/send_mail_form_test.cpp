#include "ui/exchange/send_mail_form.h"

#include "data/model/sql_utilisateur_base.h"
#include "data/stores/sql_rest_local.h"
#include "session/base/base.h"
#include "session/login/reglages_connexion.h"
#include "session/mail/relais_mail.h"
#include "standin_mail.h"
#include "testing/data/standin_fixture.h"
#include "testing/foundation/scripted_interaction.h"
#include "testing/foundation/temp_folder.h"
#include "ui/session/session_startup_fixture.h"
#include "ui/test_scope.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace ardela::ui {
namespace {

using ardela::testing::ScriptedInteraction;

// Real key events are sent, so the box goes through the same path as under a user's hands. Delete
// clears the selection first, which leaves an empty box when the new text is empty.
void Retype(QLineEdit* edit, const char* text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, QString::fromUtf8(text));
}

// The same steps for the multi-line box, which shares no text-editing base class with QLineEdit.
void Retype(QPlainTextEdit* memo, const char* text)
{
    memo->setFocus();
    memo->selectAll();
    QTest::keyClick(memo, Qt::Key_Delete);
    QTest::keyClicks(memo, QString::fromUtf8(text));
}

// Texts in the order shown, to compare the whole list at once and catch an extra row as well as a
// missing one.
std::vector<std::string> Lines(const QListWidget& list)
{
    std::vector<std::string> lines;
    for (int i = 0; i < list.count(); ++i) {
        lines.push_back(list.item(i)->text().toStdString());
    }
    return lines;
}

// Creates the folders on the way to the file, so "janvier/releve.pdf" works in an empty temporary
// folder. The returned path is the full one that the form is given.
std::string Fichier(const ardela::testing::TempFolder& folder, const std::string& relatif,
                    const std::string& contenu)
{
    const auto chemin = folder.path() / relatif;
    std::filesystem::create_directories(chemin.parent_path());
    // The stream is a temporary: it is flushed and closed at the end of this statement, before
    // anything reads the file.
    std::ofstream(chemin, std::ios::binary) << contenu;
    return chemin.string();
}

class SendMailFormTest : public ::testing::Test {
protected:
    ardela::testing::TempFolder folder_;
    ScriptedInteraction interaction_;
};

TEST_F(SendMailFormTest, WhatTheUserEditedInTheModalWindowIsReadBackAfterIt)
{
    TSendMailForm form(nullptr);
    form.SetExpediteur("tresorier@lys.test");
    form.SetDestinataire("partenaire@cedre.test");
    form.SetSujet("Demande de remboursement");
    form.SetTexte("Bonjour,");
    form.SetSignature("Le trésorier");
    form.SetCopieAExpediteur(true);
    EXPECT_EQ(form.Expediteur(), "tresorier@lys.test");
    EXPECT_TRUE(form.CopieAExpediteur());

    // The timer is armed before exec(), which blocks, and fires once the modal loop runs. Without
    // it nothing would type or close the window. The scope object given as context drops the call
    // if it is destroyed first.
    QTimer::singleShot(0, &ardela::testing::TestScope(), [] {
        auto* shown = qobject_cast<TSendMailForm*>(QApplication::activeModalWidget());
        ASSERT_NE(shown, nullptr);
        Retype(shown->EditFrom, "secretaire@lys.test");
        Retype(shown->EditSubject, "Remboursement du 1er trimestre");
        Retype(shown->MemoBody, "Madame,");
        // Return goes in as a key of its own and becomes the "\n" expected in Texte() below.
        QTest::keyClick(shown->MemoBody, Qt::Key_Return);
        QTest::keyClicks(shown->MemoBody, QStringLiteral("voici la demande."));
        Retype(shown->MemoSignature, "La secretaire");
        // A check box reacts on its mark and label, not over its whole width, so the click is
        // aimed two pixels from the left edge at mid-height.
        QTest::mouseClick(shown->CbCopieAMoi, Qt::LeftButton, {},
                          QPoint(2, shown->CbCopieAMoi->height() / 2));
        EXPECT_FALSE(shown->BtnFermer->isEnabled());
        shown->BtnAnnuler->click();
    });
    // Leaving by BtnAnnuler still keeps the edits: the getters read what was typed although the
    // result is Rejected. The recipient, left alone, comes back as it was set.
    EXPECT_EQ(form.exec(), QDialog::Rejected);
    EXPECT_EQ(form.Expediteur(), "secretaire@lys.test");
    EXPECT_EQ(form.Destinataire(), "partenaire@cedre.test");
    EXPECT_EQ(form.Sujet(), "Remboursement du 1er trimestre");
    EXPECT_EQ(form.Texte(), "Madame,\nvoici la demande.");
    EXPECT_EQ(form.Signature(), "La secretaire");
    EXPECT_FALSE(form.CopieAExpediteur());
    // A cancel leaves no message, which lets a caller tell it from a failed sending that is
    // Rejected too.
    EXPECT_TRUE(form.ResultatMessage().empty());
}

TEST_F(SendMailFormTest, TheLocksTouchOnlyTheirBoxes)
{
    TSendMailForm form(nullptr);
    // Locks the subject, the recipient and the body. The sender, the copy and the signature stay
    // open. The body turns read-only instead of disabled, hence the different check.
    form.SetModifiable(false);
    EXPECT_FALSE(form.EditSubject->isEnabled());
    EXPECT_FALSE(form.EditTo->isEnabled());
    EXPECT_TRUE(form.MemoBody->isReadOnly());
    EXPECT_TRUE(form.EditFrom->isEnabled());
    EXPECT_TRUE(form.CarbonCopy->isEnabled());
    EXPECT_FALSE(form.MemoSignature->isReadOnly());
    form.SetModifiable(true);
    // The order matters: SetModifiable(true) reopens the recipient too, so its own lock has to
    // come after it.
    form.SetDestinataireModifiable(false);
    EXPECT_FALSE(form.EditTo->isEnabled());
    EXPECT_TRUE(form.EditSubject->isEnabled());
    EXPECT_FALSE(form.MemoBody->isReadOnly());
}

TEST_F(SendMailFormTest, OnlyExistingFilesAreAttachedAndTheListShowsTheirNames)
{
    TSendMailForm form(nullptr);
    const std::string releve = Fichier(folder_, "janvier/releve.pdf", "%PDF");
    form.AddAttachementFile(releve);
    // A missing file, a folder and an empty path. The folder does exist, so a bare test of
    // existence would let it in.
    const std::vector<std::string> refuses = {(folder_.path() / "absent.pdf").string(),
                                              (folder_.path() / "janvier").string(), ""};
    for (const auto& chemin : refuses) {
        try {
            form.AddAttachementFile(chemin);
            // Reached only when no exception came, which would mean the path was accepted.
            ADD_FAILURE() << chemin << " attached";
        } catch (const session::EEnvoiMail& e) {
            // The path is quoted as given: for the empty one the text has two spaces in a row, "Le
            // fichier  n'existe pas".
            EXPECT_EQ(e.what(), "Le fichier " + chemin + " n'existe pas");
        }
    }
    // The form keeps full paths while the list shows bare names, and the three refused paths have
    // left nothing in either.
    EXPECT_EQ(form.Pieces(), std::vector<std::string>{releve});
    EXPECT_EQ(Lines(*form.ListFile), std::vector<std::string>{"releve.pdf"});

    // The answer is queued before the click because the button asks for the file at once and the
    // result is checked right after.
    interaction_.QueueFile(Fichier(folder_, "autre/note.txt", "note"));
    form.SetInitialDir(folder_.str());
    form.BtnAjout->click();
    EXPECT_EQ(Lines(*form.ListFile), (std::vector<std::string>{"releve.pdf", "note.txt"}));
    ASSERT_EQ(interaction_.asked().size(), 1U);
    EXPECT_EQ(interaction_.asked()[0].kind, ScriptedInteraction::Kind::FileChoice);

    // a listed file opens from its full path, not from the name shown
    form.ListFile->setCurrentRow(0);
    // The signal is emitted directly, which spares the test the position of the row on screen.
    emit form.ListFile->itemDoubleClicked(form.ListFile->item(0));
    ASSERT_EQ(interaction_.asked().size(), 2U);
    EXPECT_EQ(interaction_.asked()[1].kind, ScriptedInteraction::Kind::Url);
    EXPECT_EQ(interaction_.asked()[1].text, releve);
}

TEST_F(SendMailFormTest, AnInvalidSenderOrRecipientIsShownAndTheWindowStaysOpen)
{
    struct Cas {
        const char* Expediteur;
        const char* Destinataire;
        const char* Message;
    };
    // The sender is checked with an empty address and with a "+" before the "@", the recipient
    // with an empty address and with two "@". The other address of each row is valid, so the
    // message can come from one box only.
    const std::vector<Cas> cas = {
        {"", "partenaire@cedre.test", "Votre courriel n'est pas valide, vérifiez le"},
        {"tresorier+lys@lys.test", "partenaire@cedre.test", "Votre courriel n'est pas valide, vérifiez le"},
        {"tresorier@lys.test", "", "Le courriel mail de votre destinataire n'est pas valide, vérifiez le"},
        {"tresorier@lys.test", "partenaire@cedre@test",
         "Le courriel mail de votre destinataire n'est pas valide, vérifiez le"},
    };
    for (const auto& c : cas) {
        // Fresh for each case, so exactly one message must have been shown by this click.
        ScriptedInteraction interaction;
        TSendMailForm form(nullptr);
        form.SetExpediteur(c.Expediteur);
        form.SetDestinataire(c.Destinataire);
        // Shown without a modal loop: click() runs the handler before it returns, and the test can
        // then look at the window still open.
        form.show();
        form.BtnEnvoyer->click();
        ASSERT_EQ(interaction.asked().size(), 1U) << c.Expediteur << " " << c.Destinataire;
        EXPECT_EQ(interaction.asked()[0].text, c.Message);
        EXPECT_TRUE(form.isVisible()) << c.Expediteur << " " << c.Destinataire;
        EXPECT_TRUE(form.ResultatMessage().empty());
    }
}

// The relay over TLS on the stand-in.
class SendMailFormRelaisTest : public SendMailFormTest {
protected:
    SendMailFormRelaisTest() : relais_(session::ModelMail(), true)
    {
        session::SetReglagesRelaisMail({"127.0.0.1", relais_.port, "systeme@ardela.test"});
    }
    ~SendMailFormRelaisTest() override { session::SetReglagesRelaisMail({}); }

    // Reads the relay's own database, that is what it received, not what the form believes it
    // sent.
    std::vector<session::TSQLMail> Mails()
    {
        return relais_.server.Base("mail")->RetrieveRows<session::TSQLMail>("", {});
    }
    std::vector<session::TSQLPiece> Pieces()
    {
        return relais_.server.Base("mail")->RetrieveRows<session::TSQLPiece>("", {});
    }

    data::testing::StandinFixture relais_;
};

TEST_F(SendMailFormRelaisTest, EnvoyerHandsTheMailToTheRelayAndClosesAccepted)
{
    // The same mail goes twice, with and without the sender's copy, so the blind-copy field is the
    // one expected difference.
    for (const bool copie : {true, false}) {
        // Both tables are emptied at each pass; otherwise the second would find two mails and four
        // attachments.
        relais_.server.Base("mail")->Execute("DELETE FROM Piece");
        relais_.server.Base("mail")->Execute("DELETE FROM Mail");
        TSendMailForm form(nullptr);
        form.SetExpediteur("tresorier@lys.test");
        form.SetDestinataire("partenaire@cedre.test");
        form.SetCopieA("president@lys.test");
        form.SetSujet("Demande de remboursement");
        form.SetTexte("Bonjour,\nci-joint la demande.");
        form.SetSignature("Le trésorier");
        form.SetCopieAExpediteur(copie);
        form.AddAttachementFile(Fichier(folder_, "ddr/DDR-12.pdf", "ddr"));
        form.AddAttachementFile(Fichier(folder_, "releves/releve.pdf", "releve"));
        form.show();
        // Sending is done within the click, so result() and the relay's rows can be checked on the
        // next lines without waiting.
        form.BtnEnvoyer->click();

        EXPECT_EQ(form.result(), QDialog::Accepted) << copie;
        EXPECT_EQ(form.ResultatMessage(), "") << copie;
        EXPECT_FALSE(form.isVisible());
        const auto mails = Mails();
        ASSERT_EQ(mails.size(), 1U) << copie;
        EXPECT_EQ(mails[0].Emetteur, "tresorier@lys.test");
        EXPECT_EQ(mails[0].Destinataires, "partenaire@cedre.test");
        EXPECT_EQ(mails[0].DestinatairesCC, "president@lys.test");
        // The sender's own copy is a blind one, kept out of the visible copy field, which holds
        // CopieA.
        EXPECT_EQ(mails[0].DestinatairesCCB, copie ? "tresorier@lys.test" : "") << copie;
        EXPECT_EQ(mails[0].Titre, "Demande de remboursement");
        // The signature follows the body after an empty line written "\r\n\r\n", while the "\n"
        // typed inside the body stays as it is.
        EXPECT_EQ(mails[0].Texte, "Bonjour,\nci-joint la demande.\r\n\r\nLe trésorier");
        EXPECT_EQ(mails[0].TexteHTML, "");
        std::vector<std::string> noms;
        for (const auto& piece : Pieces()) {
            noms.push_back(piece.NomFichier);
        }
        // Attachments arrive in the order they were added, under their bare names:
        // "ddr/DDR-12.pdf" becomes "DDR-12.pdf".
        EXPECT_EQ(noms, (std::vector<std::string>{"DDR-12.pdf", "releve.pdf"}));
        // The form itself says nothing on success. The confirmations seen further down come from
        // the static entry points.
        EXPECT_TRUE(interaction_.asked().empty());
    }
}

TEST_F(SendMailFormRelaisTest, ASendingErrorClosesTheWindowAndLeavesItsTextForTheCaller)
{
    // The service answers with an error status and a text of its own, which must come out at the
    // end of the message below.
    relais_.server.RegisterService("envoiMail", [](const auto&, auto&) {
        return standin::ServiceAnswer::Error(503, "File d'attente pleine");
    });
    TSendMailForm form(nullptr);
    form.SetExpediteur("tresorier@lys.test");
    form.SetDestinataire("partenaire@cedre.test");
    form.show();
    form.BtnEnvoyer->click();
    // Unlike an invalid address, a failed sending closes the window. Rejected alone looks like a
    // cancel; the text in ResultatMessage makes the difference, and showing it is left to the
    // caller.
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.ResultatMessage(),
              "Erreur lors de l'envoi \"Le relais n'a pas accepté l'envoi du mail : File d'attente pleine\"");
}

// The demonstration base of the local server open in the main window, and the relay over TLS.
class SendMailOperationsTest : public login_steps::LocalServerStartupTest {
protected:
    // The relay settings and the support contact are in place before the login and the opening of
    // the base, so the window is ready for a sending when a test starts.
    SendMailOperationsTest() : relais_(session::ModelMail(), true)
    {
        session::SetReglagesRelaisMail({"127.0.0.1", relais_.port, "systeme@ardela.test"});
        // The current settings are copied, changed and put back, which keeps the fields not
        // touched here.
        auto reglages = session::ReglagesConnexion();
        reglages.EmailAssistance = "assistance@ardela.test";
        reglages.TelephoneAssistance = "01 23 45 67 89";
        session::SetReglagesConnexion(reglages);
        // Queued ahead of the login steps, since a question has to find its answer waiting.
        interaction_.QueueInput("mot de passe");
        login_steps::LogIn("Demo", "Tous les secteurs", Type("marie@exemple.fr", "mot de passe"));
        window_ = login_steps::OpenBase(Servers());
    }
    ~SendMailOperationsTest() override
    {
        window_.reset();
        session::TBase::SetReglages({});
        session::SetReglagesRelaisMail({});
    }

    session::IBaseComptable& Base() { return *window_->Base(); }
    std::vector<session::TSQLMail> Mails()
    {
        return relais_.server.Base("mail")->RetrieveRows<session::TSQLMail>("", {});
    }
    // The text and look of the dialogs shown since `depuis`.
    std::vector<std::pair<std::string, foundation::DialogType>> Dialogues(std::size_t depuis) const
    {
        std::vector<std::pair<std::string, foundation::DialogType>> dialogues;
        for (std::size_t i = depuis; i < interaction_.asked().size(); ++i) {
            dialogues.emplace_back(interaction_.asked()[i].text, interaction_.asked()[i].type);
        }
        return dialogues;
    }

    data::testing::StandinFixture relais_;
    ardela::testing::TempFolder folder_;
    std::unique_ptr<TEcranArDeLa> window_;
};

TEST_F(SendMailOperationsTest, TheSupportRequestGoesFromTheUserWithTheBaseInformationAndIsConfirmed)
{
    ASSERT_NE(window_->Base(), nullptr);
    const auto avant = interaction_.asked().size();
    // Registered before SendMailAssistance, which opens the window itself and hands none to the
    // test. The checks and the click run while that window is up.
    login_steps::WhenShown<TSendMailForm>([](TSendMailForm& form) {
        EXPECT_EQ(form.Mode(), TSendMailMode::smHotline);
        EXPECT_EQ(form.Expediteur(), "marie@exemple.fr");
        EXPECT_EQ(form.Destinataire(), "assistance@ardela.test");
        EXPECT_FALSE(form.EditTo->isEnabled());
        EXPECT_TRUE(form.CBInfoPoste->isVisible());
        EXPECT_TRUE(form.CBInfoPoste->isChecked());
        // The subject is a prompt to be replaced. Left untouched, it is sent as it stands, as the
        // title checked below shows.
        EXPECT_EQ(form.Sujet(), "Inscrivez ici le titre de votre demande");
        form.SetTexte("La balance ne tombe pas juste.");
        form.BtnEnvoyer->click();
    });
    TSendMailForm::SendMailAssistance(Base());

    const auto mails = Mails();
    ASSERT_EQ(mails.size(), 1U);
    EXPECT_EQ(mails[0].Emetteur, "marie@exemple.fr");
    EXPECT_EQ(mails[0].Destinataires, "assistance@ardela.test");
    EXPECT_EQ(mails[0].Titre, "Inscrivez ici le titre de votre demande");
    // The information block takes its place after the body and an empty line. It is built again
    // here for the comparison, so InitMemoInfo has to give the same text on both calls.
    EXPECT_EQ(mails[0].Texte, "La balance ne tombe pas juste.\r\n\r\n" + TSendMailForm::InitMemoInfo(Base()));
    EXPECT_THAT(mails[0].Texte, ::testing::HasSubstr("\r\nBase : Demo"));
    // Exactly one dialog, an information one, its lines parted by a lone "\r". The telephone
    // number is the one set in the constructor.
    EXPECT_EQ(Dialogues(avant),
              (std::vector<std::pair<std::string, foundation::DialogType>>{
                  {"Vous allez recevoir un mail de l'assistance de prise en compte de cet envoi\r"
                   "et nous vous répondrons au plus vite\r"
                   "si ce n'est pas le cas contactez-nous au 01 23 45 67 89",
                   foundation::DialogType::Information}}));
}

TEST_F(SendMailOperationsTest, ACancelledRequestIsNotConfirmedAndAFailedOneIsSaid)
{
    ASSERT_NE(window_->Base(), nullptr);
    auto avant = interaction_.asked().size();
    // The cancel must leave neither a message nor a mail, although the request came from the same
    // entry point as the confirmed one.
    login_steps::WhenShown<TSendMailForm>([](TSendMailForm& form) { form.BtnAnnuler->click(); });
    TSendMailForm::SendMailAssistance(Base());
    EXPECT_TRUE(Dialogues(avant).empty());
    EXPECT_TRUE(Mails().empty());

    relais_.server.InjectFault("/mail/envoiMail", {.Status = 500});
    avant = interaction_.asked().size();
    login_steps::WhenShown<TSendMailForm>([](TSendMailForm& form) { form.BtnEnvoyer->click(); });
    TSendMailForm::SendMailAssistance(Base());
    // The caller shows the form's result text as a warning, and the confirmation does not follow
    // it.
    EXPECT_EQ(Dialogues(avant), (std::vector<std::pair<std::string, foundation::DialogType>>{
                                    {"Erreur lors de l'envoi \"Le relais n'a pas accepté l'envoi du mail : "
                                     "Erreur simulée\"",
                                     foundation::DialogType::Warning}}));
}

TEST_F(SendMailOperationsTest, FilesGoToTheirFixedRecipientAndEveryOutcomeIsSaid)
{
    const std::string releve = Fichier(folder_, "releves/releve.pdf", "releve");
    // the organisation's address, an alias the user proved
    session::TBase::SetReglages({{}, {}, "lys.test", "Éditeur"});
    window_->Base()->Utilisateur()->ListeAliasValide = "tresorier@lys.test";
    auto avant = interaction_.asked().size();
    // The recipient given to SendFichiers is locked in the window and the file is already
    // attached; the sender remains open to change.
    login_steps::WhenShown<TSendMailForm>([&](TSendMailForm& form) {
        EXPECT_EQ(form.Destinataire(), "partenaire@cedre.test");
        EXPECT_FALSE(form.EditTo->isEnabled());
        EXPECT_EQ(form.Pieces(), std::vector<std::string>{releve});
        form.SetExpediteur("tresorier@lys.test");
        form.BtnEnvoyer->click();
    });
    TSendMailForm::SendFichiers(&Base(), releve, "partenaire@cedre.test");
    ASSERT_EQ(Mails().size(), 1U);
    EXPECT_EQ(Mails()[0].NbPiece, 1);
    EXPECT_EQ(Dialogues(avant), (std::vector<std::pair<std::string, foundation::DialogType>>{
                                    {"Votre email est bien parti", foundation::DialogType::Information}}));

    // a file that is gone stops everything before the window shows
    avant = interaction_.asked().size();
    // One good path does not save the other: no mail goes out with releve.pdf alone. No action is
    // registered for the window, as none should open. The count below is still the mail sent
    // earlier.
    TSendMailForm::SendFichiers(&Base(), {releve, (folder_.path() / "absent.pdf").string()},
                                "partenaire@cedre.test");
    EXPECT_EQ(Dialogues(avant), (std::vector<std::pair<std::string, foundation::DialogType>>{
                                    {"Une erreur est survenue ...", foundation::DialogType::Warning}}));
    EXPECT_EQ(Mails().size(), 1U);
}

// From an open base a mail goes from the user's own address or a proved alias of the allowed
// domains only; any other sender is told why and nothing reaches the relay.
TEST_F(SendMailOperationsTest, TheSenderIsTheUserOrAProvedAliasOfTheAllowedDomains)
{
    session::TBase::SetReglages({{}, {}, "lys.test", "Éditeur"});
    window_->Base()->Utilisateur()->ListeAliasValide = "tresorier@lys.test";
    struct Cas {
        const char* expediteur;
        bool part;
    };
    // The last address begins with the user's own, so a comparison by prefix would wrongly let it
    // through.
    const Cas cas[] = {
        {"marie@exemple.fr", true},     // the user's own address
        {"MARIE@exemple.fr", true},     // the same, case aside
        {"tresorier@lys.test", true},   // a proved alias of the organisation's domain
        {"president@gmail.com", false}, // someone else's address
        {"marie@exemple.fr.pirate.test", false},
    };
    for (const auto& c : cas) {
        relais_.server.Base("mail")->Execute("DELETE FROM Mail");
        const auto avant = interaction_.asked().size();
        TSendMailForm form(&Base());
        form.SetExpediteur(c.expediteur);
        form.SetDestinataire("partenaire@cedre.test");
        form.SetSujet("Facture");
        form.show();
        form.BtnEnvoyer->click();
        EXPECT_EQ(Mails().size(), c.part ? 1U : 0U) << c.expediteur;
        if (!c.part) {
            // Guards the index on the next line: without a new dialog, asked()[avant] would lie
            // past the end.
            ASSERT_GT(interaction_.asked().size(), avant) << c.expediteur;
            EXPECT_THAT(interaction_.asked()[avant].text,
                        ::testing::StartsWith("Afin de rendre les remises de mails plus acceptables"))
                << c.expediteur;
            EXPECT_TRUE(form.isVisible()) << "the window stays open on a refused sender";
        } else {
            EXPECT_EQ(Mails()[0].Emetteur, c.expediteur) << c.expediteur;
        }
    }
}

} // namespace
} // namespace ardela::ui
