/*
 * Exercises the audit journal of a member base through a fixture that stores two users and two
 * configuration values, then gives the journal the same store. One test reads names back through
 * the journal's lookups and confirms that no audit row results. The other runs a table of events
 * in order and compares the newest stored row after each one. Both read the rows through the
 * fixture in ID order, which the positional checks rely on.
 */
#include "session/journal/jet_journal_ardela.h"

#include "data/audit/piste_audit.h"
#include "data/model/records_config.h"
#include "data/model/sql_piste_audit.h"
#include "data/model/sql_utilisateur_base.h"
#include "testing/data/audit_test_base.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace ardela::session {
namespace {

using data::TSQLPisteAudit;
using foundation::Value;

// A member base with its acting user "Paul" (logon paul@asso.org) and its configuration.
class JetJournalArdelaTest : public data::testing::AuditBase<> {
protected:
    // The journal is built on the store before the body below fills it, so its lookups have to see
    // rows added after its construction.
    JetJournalArdelaTest() : journal(rest, signer)
    {
        data::TSQLUtilisateurBase paul;
        paul.LogonName = "paul@asso.org";
        paul.DisplayName = "Paul Martin";
        paul.SUID = "2C0FFEE000000001";
        rest.Add(paul);
        data::TSQLUtilisateurBase rose;
        // Rose gets no DisplayName; the fallback to the logon in the lookup test depends on that
        // gap.
        rose.LogonName = "rose@asso.org";
        rose.SUID = "2C0FFEE000000002";
        rest.Add(rose);
        for (const auto& [cle, valeur] :
             {std::pair{"Base.Titre", "Paroisse du Lys"}, std::pair{"Structure.SUID", "5TRUC0000000001"}}) {
            data::TSQLConfig::SetValeur(rest, signer, cle, 0, 0, "", "", Value(valeur));
        }
    }
    // Ascending ID order makes the last element the newest row, which back() and at(7) in the
    // event test rely on.
    std::vector<std::unique_ptr<data::TSQLRecord>> Rows()
    {
        return rest.RetrieveList(TSQLPisteAudit::StaticClass(), "ID>0 ORDER BY ID", {});
    }

    JetJournalArdela journal;
};

TEST_F(JetJournalArdelaTest, UsersBaseAndStructureAreNamedFromTheMemberBase)
{
    EXPECT_EQ(journal.UtilisateurSUIDToUtilisateurName("2C0FFEE000000001"), "Paul Martin");
    EXPECT_EQ(journal.UtilisateurSUIDToUtilisateurName("2C0FFEE000000002"), "rose@asso.org")
        << "the logon stands for a missing display name";
    EXPECT_EQ(journal.UtilisateurSUIDToUtilisateurName("INCONNU"), "");
    EXPECT_EQ(journal.UtilisateurSUIDToLogonName("2C0FFEE000000001"), "paul@asso.org");
    EXPECT_EQ(journal.BaseSUIDToBaseName("n'importe"), "Paroisse du Lys");
    EXPECT_EQ(journal.BaseSUIDToStructureSUID("n'importe"), "5TRUC0000000001");
    // Names and values are paired by position and each pair is quoted as name, dot, value. An
    // empty value keeps its line, so "Base" with "" still gives "Base." and its carriage return.
    EXPECT_EQ(journal.ChaineFiltrage({"Utilisateur", "Base"}, {"U1", ""}), "\"Utilisateur.U1\"\r\"Base.\"\r")
        << "every pair, each line ended by a carriage return";
    EXPECT_THROW(journal.Log(80, "a", "", "", "", ""), foundation::Error)
        << "no journal rows in a member base";
    EXPECT_TRUE(Rows().empty());
}

// Each event of the client journal is one audit row under the user it names.
TEST_F(JetJournalArdelaTest, EachEventIsOneAuditRowUnderItsUser)
{
    const std::string paul = "2C0FFEE000000001";
    // Filled through the captured reference when the special function case runs, and read again
    // only after the loop.
    TID fonction = 0;
    const struct {
        const char* nom;
        std::function<void()> ecrit;
        // The expected user is the one the event concerns: the backup cases pass Paul's SUID
        // first, yet the row must stand under Rose's logon.
        std::string user;
        // An empty action is still compared, so the three user management cases require a row
        // without action.
        std::string action;
        // An empty detail means that CodeDetail is not checked for that case.
        std::string detail;
    } cas[] = {
        {"connexion", [&] { EXPECT_EQ(journal.Connexion(paul, "B", "ArDeLa", "9.1"), 0); }, "paul@asso.org",
         "TPAUserLogin", ""},
        {"déconnexion", [&] { journal.Deconnexion(paul, "B", 12, true); }, "paul@asso.org", "TPAUserLogout",
         ""},
        {"ajout",
         [&] { journal.AjoutUtilisateur(paul, "paul@asso.org", "U9", "Léa", "B", "{}", "c", "9.1"); },
         "paul@asso.org", "", "c"},
        {"mot de passe", [&] { journal.ChangementMotPasse(paul, "paul@asso.org", "U9", "c", "9.1"); },
         "paul@asso.org", "", "b"},
        {"suppression", [&] { journal.SupressionUtilisateur(paul, "U9", "Léa", "B", "c", "9.1"); },
         "paul@asso.org", "", "d"},
        {"écran refusé", [&] { journal.EntreEcran("rose@asso.org", "Dons", "refus", journal.Environnement); },
         "rose@asso.org", "TPAUserLogin", "g"},
        {"demande de sauvegarde", [&] { journal.DemandeDeSauvegarde(paul, "rose@asso.org"); },
         "rose@asso.org", "TPASauvegarde", "a"},
        {"échec de sauvegarde", [&] { journal.SauvegardeBaseErreur(paul, "rose@asso.org", "disque plein"); },
         "rose@asso.org", "TPASauvegarde", "c"},
        {"archive fiscale", [&] { journal.ArchiveFiscaleBase(paul, "rose@asso.org"); }, "rose@asso.org",
         "TPAExportFiscal", "b"},
        {"fonction spéciale", [&] { journal.DebutFonctionSpeciale("réparation", "paul@asso.org", fonction); },
         "paul@asso.org", "TPADebutFonctionSpeciale", ""},
        {"restauration", [&] { journal.RestaurationBase("rose@asso.org"); }, "rose@asso.org", "TPARestaure",
         ""},
    };
    for (const auto& c : cas) {
        // Rows pile up from case to case, so each event is judged by the growth of the count:
        // exactly one more than before.
        const std::size_t avant = Rows().size();
        c.ecrit();
        const auto rows = Rows();
        ASSERT_EQ(rows.size(), avant + 1) << c.nom;
        const auto& row = dynamic_cast<const TSQLPisteAudit&>(*rows.back());
        EXPECT_EQ(row.CreatedUser, c.user) << c.nom;
        EXPECT_EQ(row.Action, c.action) << c.nom;
        if (!c.detail.empty()) {
            EXPECT_EQ(row.CodeDetail, c.detail) << c.nom;
        }
    }
    // The special function is the last case but one: 11 cases give 11 rows, and its row has ID 10.
    // Adding a case after it breaks this sum.
    EXPECT_EQ(fonction, static_cast<TID>(Rows().size()) - 1) << "the ID of the row written";
    const auto rows = Rows();
    // Index 7 is the eighth case, the failed backup; inserting or moving cases before it shifts
    // this position.
    const auto& echec = dynamic_cast<const TSQLPisteAudit&>(*rows.at(7));
    EXPECT_THAT(echec.Data, ::testing::HasSubstr("disque plein"));
}

} // namespace
} // namespace ardela::session
