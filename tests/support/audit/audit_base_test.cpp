// The database audit of a small member base against a small reference chart: a corrupted page
// or a quick check that cannot run is a failure, the values quoted from the base are escaped,
// and an ID jump is flagged only beyond the threshold; the report of an open base goes, as HTML,
// to its user.
#include "support/audit/audit_base.h"

#include "data/model/records_accounting.h"
#include "data/sql/sqlite_database.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/core/scope_guard.h"
#include "server/registration.h"
#include "server/services/assistance.h"
#include "session/base/base.h"
#include "session/reference/model_base_parametrage.h"
#include "session/reference/records_reference.h"
#include "session/services/envoi_mail_assistance.h"
#include "testing/data/process_state.h"
#include "testing/foundation/scripted_interaction.h"
#include "testing/foundation/temp_folder.h"
#include "testing/session/member_base_session.h"
#include "testing/session/session_builders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace ardela::support {
namespace {

// Holds a member base and a reference base with the same two accounts, so that the audit has
// nothing to report until a test spoils one thing.
class AuditBaseTest : public ::testing::Test {
protected:
    AuditBaseTest()
    {
        base_ = ardela::testing::CreateMemberBase(fichier_.string(), "asso");
        reference_ = std::make_unique<data::TSQLRestLocal>(
            (folder_.path() / "BP.s3db").string(),
            std::shared_ptr<const data::TSQLModel>(session::CreateModelBaseParametrage("BP")));
        reference_->CreateMissingTables();
        for (const auto& [numero, intitule] : std::vector<std::pair<std::string, std::string>>{
                 {"512000", "Banque"}, {"706000", "Prestations"}}) {
            session::TSQLPlanOfficielComplet compte;
            compte.IdTypeBase = 1;
            compte.Numero = numero;
            compte.Intitule = intitule;
            compte.CompteTerminal = true;
            reference_->Add(compte);
        }
        // The same numbers and labels as in the reference; a difference here would show up as an
        // error in the test of the sound base.
        for (const auto& [numero, intitule] : std::vector<std::pair<std::string, std::string>>{
                 {"512000", "Banque"}, {"706000", "Prestations"}}) {
            AjouteCompte(numero, intitule);
        }
    }

    // Adds to the member base only and for 2024, the year that Rapport hands to the audit. A
    // number that the reference lacks is thus a discrepancy.
    void AjouteCompte(const std::string& numero, const std::string& intitule)
    {
        data::TSQLPlanComptableOfficiel compte;
        compte.Exercice.value = 2024;
        compte.Numero = numero;
        compte.Intitule = intitule;
        compte.CompteTerminal = true;
        base_->Add(compte);
    }

    // The quick check runs on the file given here while the other checks keep reading base_. A
    // test can therefore hand over a damaged or absent file without disturbing the rest of the
    // report.
    std::string Rapport(const std::filesystem::path& controle)
    {
        // The name of the base carries angle brackets on purpose: the title of the report must
        // show them escaped.
        const TSourceAudit source{*base_,
                                  *reference_,
                                  "Asso <test>",
                                  "Association",
                                  1,
                                  "A",
                                  2024,
                                  [controle] {
                                      // The check opens a connection of its own, at the moment the
                                      // audit calls it; a failure to open then happens inside the
                                      // audit, which has to turn it into an error line. The path
                                      // is captured by copy.
                                      data::SqliteDatabase db(controle.string(), true);
                                      return db.FirstColumnTexts("PRAGMA quick_check");
                                  },
                                  foundation::TDateTime(45600.5)};
        return RapportAudit(source, nullptr);
    }

    // The order of these members matters: fichier_ is computed from folder_, and the two bases,
    // declared last, are closed before the folder goes away.
    ardela::testing::TempFolder folder_;
    std::filesystem::path fichier_ = folder_.path() / "asso.s3db";
    std::unique_ptr<data::TSQLRestLocal> base_;
    std::unique_ptr<data::TSQLRestLocal> reference_;
};

std::size_t Compte(const std::string& texte, const std::string& motif)
{
    std::size_t n = 0;
    // The search resumes one character after the last hit, so overlapping matches count: "aa" is
    // found twice in "aaa".
    for (auto p = texte.find(motif); p != std::string::npos; p = texte.find(motif, p + 1)) {
        ++n;
    }
    return n;
}

TEST_F(AuditBaseTest, ASoundBaseHasSixSummaryLinesOkAndNoDetail)
{
    const std::string rapport = Rapport(fichier_);
    // The spaces before and the tags after are part of the motif, so that only the summary lines
    // are counted and not an OK elsewhere in the text.
    EXPECT_EQ(Compte(rapport, "  OK</b><br>"), 6U) << rapport;
    EXPECT_EQ(Compte(rapport, "***ERREUR***"), 0U) << rapport;
    // With nothing to detail, the title of the detail section is the very end of the report.
    EXPECT_TRUE(rapport.ends_with("<h2>Détail de l'analyse</h2>")) << rapport;
    EXPECT_NE(rapport.find("<h1>ANALYSE DE LA BASE \"Asso &lt;test&gt;\"</h1>"), std::string::npos)
        << rapport;
}

TEST_F(AuditBaseTest, ACorruptedPageOrACheckThatCannotRunIsAFailure)
{
    // a table of many pages, one of which is then overwritten
    {
        data::SqliteDatabase db(fichier_.string(), true);
        db.Execute("CREATE TABLE Vrac (v TEXT)");
        // A single transaction spares a commit for each of the 400 rows. With 200 characters each
        // they hold 80,000 bytes of text, enough to spread over many pages.
        data::SqliteTransaction transaction(db);
        for (int i = 0; i < 400; ++i) {
            db.Execute("INSERT INTO Vrac VALUES (?)",
                       {data::SqlValue(std::string(200, static_cast<char>('a' + i % 26)))});
        }
        transaction.Commit();
    }
    const auto corrompu = folder_.path() / "corrompu.s3db";
    // The copy is made once the block above has committed and closed its connection. The damage
    // goes to the copy, so the member base stays readable for the other checks.
    std::filesystem::copy_file(fichier_, corrompu);
    const auto taille = std::filesystem::file_size(corrompu);
    {
        // Opening for both reading and writing keeps the content; output alone would empty the
        // file.
        std::fstream f(corrompu, std::ios::in | std::ios::out | std::ios::binary);
        // With pages of 4096 bytes this falls 8 bytes into the third page from the end. For a file
        // of 30 pages that is 122880 - 12288 + 8 = 110600. In an SQLite table leaf the header
        // takes 8 bytes and the cell pointers follow, so the header survives and the pointers are
        // destroyed.
        f.seekp(static_cast<std::streamoff>(taille - 3 * 4096 + 8));
        const std::string garbage(64, '\xFF');
        f.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    }
    // The second file is never created. A check that cannot be carried out must give the same
    // error line as a check that finds damage.
    for (const auto& controle : {corrompu, folder_.path() / "absent.s3db"}) {
        const std::string rapport = Rapport(controle);
        EXPECT_NE(rapport.find("PRAGMA quick_check  ***ERREUR***"), std::string::npos) << controle << rapport;
        // The first and last positions differ only if the title occurs at least twice, once in the
        // summary and once in the detail. A title that is absent gives npos on both sides and
        // fails as well.
        EXPECT_NE(rapport.find("<h3>Analyse de la base de données</h3>"),
                  rapport.rfind("<h3>Analyse de la base de données</h3>"))
            << "the section is in the detail too";
    }
}

TEST_F(AuditBaseTest, TheChartChecksQuoteTheBaseEscaped)
{
    // A number unknown to the reference brings the account into the report, and its label holds
    // the characters that HTML treats specially.
    AjouteCompte("999000", "<script>alert('x')</script> & co");
    const std::string rapport = Rapport(fichier_);
    EXPECT_NE(
        rapport.find(
            "Liste des racines de compte présents dans le local et pas dans la référence  ***ERREUR***"),
        std::string::npos);
    EXPECT_EQ(rapport.find("<script>"), std::string::npos) << rapport;
    // Each character is escaped once: the ampersand of &lt; must not become &amp; in its turn.
    EXPECT_NE(rapport.find("&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; co"), std::string::npos)
        << rapport;
    EXPECT_NE(rapport.find("<td><b>Numero</b></td>"), std::string::npos) << "the header row is bold";
    EXPECT_NE(rapport.find("<td>999000</td>"), std::string::npos) << "the other rows are not";
}

TEST_F(AuditBaseTest, AnIDJumpIsFlaggedOnlyBeyondTheThreshold)
{
    struct Cas {
        std::vector<data::TID> ids;
        bool saut;
    };
    // The gaps are 10006 - 5 = 10001, flagged, and 10005 - 5 = 10000, not flagged. A single row at
    // 20000 has no predecessor, so it is no jump either: the first ID is not measured from zero.
    for (const auto& [ids, saut] :
         std::vector<Cas>{{{5, 10006}, true}, {{5, 10005}, false}, {{20000}, false}}) {
        // Emptied for each case, otherwise rows already there or left by the previous case would
        // change the gaps.
        base_->DB().Execute("DELETE FROM Secteur");
        for (const auto id : ids) {
            base_->DB().Execute("INSERT INTO Secteur (ID, Nom) VALUES (?, 'S')", {data::SqlValue(id)});
        }
        const std::string rapport = Rapport(fichier_);
        // One or two spaces before the table name are both accepted, so the test does not depend
        // on that detail of layout.
        EXPECT_EQ(rapport.find("***ERREUR***  Secteur") != std::string::npos ||
                      rapport.find("***ERREUR*** Secteur") != std::string::npos,
                  saut)
            << ids.back() << rapport;
        // The message names the row after the gap and, as LastID, the one before it; only the
        // first case may produce it.
        EXPECT_EQ(rapport.find("Saut de important à l'ID 10006 (LastID=5) Rang = 1") != std::string::npos,
                  ids.back() == 10006);
    }
}

} // namespace
} // namespace ardela::support

namespace ardela::support {
namespace {

// Keeps the mails it is handed.
class EnvoiRetenu : public session::IEnvoiMailAssistance {
public:
    struct Mail {
        std::string Sujet, Corps, Destinataire;
        bool HTML;
    };
    // Nothing is sent: the arguments are copied in the order of the calls, so that the test can
    // read them after the audit has returned.
    void EnvoiMailDepuisAssistance(const std::string& Sujet, const std::string& Corps,
                                   const std::string& Destinataire, bool HTML) override
    {
        mails.push_back({Sujet, Corps, Destinataire, HTML});
    }
    std::vector<Mail> mails;
};

TEST(AuditCompletBaseTest, TheReportOfTheOpenBaseIsMailedToItsUserAsHTML)
{
    server::RegisterServerLayer();
    ardela::testing::TempFolder folder;
    auto ouverte = session::testing::OuvreBaseLocale(folder, "membres", "clé de test", {2024});
    server::SetTestMembreAssistanceServeur([](const std::string&) { return true; });
    // A failed ASSERT leaves the test at once; the guard still takes the hook away and resets the
    // process state for the tests that follow.
    const foundation::ScopeGuard remet([] {
        server::SetTestMembreAssistanceServeur({});
        data::testing::ResetProcessState();
    });
    ardela::testing::ScriptedInteraction interaction;
    foundation::ScopedInteraction installe(interaction);
    EnvoiRetenu envoi;
    AuditCompletBase(*ouverte->Base, envoi, nullptr);
    ASSERT_EQ(envoi.mails.size(), 1U);
    EXPECT_EQ(envoi.mails[0].Sujet, "ANALYSE DE LA BASE Paroisse du Lys");
    EXPECT_EQ(envoi.mails[0].Destinataire, ouverte->Session.User);
    EXPECT_TRUE(envoi.mails[0].HTML);
    EXPECT_NE(envoi.mails[0].Corps.find("PRAGMA quick_check  OK"), std::string::npos) << envoi.mails[0].Corps;
    // Only the last message is pinned, and back() needs at least one.
    ASSERT_FALSE(interaction.asked().empty());
    EXPECT_EQ(interaction.asked().back().text, "Le mail est parti");
    // Closes the base before the guard resets the process state. Left to the end of the scope, the
    // order would be the reverse, since the guard was declared later.
    ouverte.reset();
}

} // namespace
} // namespace ardela::support
