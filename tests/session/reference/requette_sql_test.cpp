/*
 * Checks how stored SQL texts become one executable line. JoinRequetteSQL strips comments and
 * joins the lines, and GetSQL looks a text up by name, joins it, fills in arguments if there are
 * some and ends it with a semicolon. The tests also hold that a plain string cannot slip in as an
 * argument and that a failed lookup or expansion raises EQDConnection with the query's name in it.
 */
#include "session/reference/requette_sql.h"

#include "data/errors/qd_exceptions.h"
#include "data/stores/sql_rest_local.h"
#include "session/reference/model_base_parametrage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ardela::session {
namespace {

using ::testing::HasSubstr;

// Quotes and block comments have to be followed across the whole text, since a comment mark inside
// them is content.
TEST(JoinRequetteSQLTest, DropsCommentsAndBlankLinesButKeepsLiterals)
{
    // Kept lines are trimmed and put after a space, hence the leading space in each result. A line
    // starting with # is dropped and -- cuts the rest of its line, but not inside quotes, brackets
    // or a block comment. A literal that runs over several lines keeps its line breaks and its "--
    // ligne 2", and block comments stay in the result.
    const std::vector<std::pair<std::string, std::string>> cas = {
        {"select *\r\nfrom X where a like '%%b'", " select * from X where a like '%%b'"},
        {"  select a  \n\n# a note\n   # another\nfrom T -- the table\n", " select a from T"},
        {"select 'a -- b' from T -- comment", " select 'a -- b' from T"},
        {"select '/* x' from T where b='--' -- c", " select '/* x' from T where b='--'"},
        {"select \"col--1\", [x--y] from T", " select \"col--1\", [x--y] from T"},
        {"select 'it''s -- kept' -- gone", " select 'it''s -- kept'"},
        {"select /* a -- b */ 1", " select /* a -- b */ 1"},
        {"select 'ligne 1\n  -- ligne 2\n' from T", " select 'ligne 1\n  -- ligne 2\n' from T"},
        {"select /* one\n# two */ 1", " select /* one\n# two */ 1"},
        {"-- only a comment\nselect 1", " select 1"},
    };
    for (const auto& [texte, attendu] : cas) {
        EXPECT_EQ(JoinRequetteSQL(texte), attendu) << texte;
    }
}

class RequetteSQLTest : public ::testing::Test {
protected:
    RequetteSQLTest() : base_(":memory:", CreateModelBaseParametrage("BP")) { base_.CreateMissingTables(); }

    void Stocke(const std::string& nom, const std::string& texte)
    {
        TSQLRequetteSQL ligne;
        ligne.Nom = nom;
        ligne.Requette = texte;
        base_.Add(ligne);
    }

    data::TSQLRestLocal base_;
};

// A text becomes an argument only by naming it the program's own SQL.
static_assert(!std::is_convertible_v<std::string, TArgumentSQL>);
// A pointer converts to bool by itself, so accepting bool would also let string literals through;
// both are ruled out.
static_assert(!std::is_convertible_v<const char*, TArgumentSQL>);
static_assert(!std::is_convertible_v<bool, TArgumentSQL>);
// Integers stay implicit, which is what allows a plain 2024 in the argument lists below.
static_assert(std::is_convertible_v<int, TArgumentSQL>);

TEST_F(RequetteSQLTest, ExpandsArgumentsOnlyWhenThereAreSome)
{
    Stocke("Vue", "select *\r\nfrom %s where a like '%%b' and n=%d");
    // Without arguments no formatting takes place: %s, %d and the doubled %% come back as stored.
    // With arguments the same text is formatted and '%%b' becomes '%b'.
    EXPECT_EQ(TSQLRequetteSQL::GetSQL(base_, "Vue"), " select * from %s where a like '%%b' and n=%d;");
    EXPECT_EQ(TSQLRequetteSQL::GetSQL(base_, "Vue", {TArgumentSQL::Programme("Ecriture"), 2024}),
              " select * from Ecriture where a like '%b' and n=2024;");
    // The semicolon is already there once the comment line is dropped, so a second one must not be
    // added.
    Stocke("Fin", "select 1;\n-- done");
    EXPECT_EQ(TSQLRequetteSQL::GetSQL(base_, "Fin"), " select 1;");
}

TEST_F(RequetteSQLTest, AMissingOrEmptyQueryOrArgumentsThatDoNotFitRaise)
{
    // This query exists but joins to nothing, and it is reported as not found, exactly like an
    // unknown name.
    Stocke("Vide", "  \n# nothing here\n");
    Stocke("Deux", "select %s from %s");
    for (const char* nom : {"Inconnue", "Vide"}) {
        try {
            TSQLRequetteSQL::GetSQL(base_, nom);
            // Reached only if GetSQL returned normally; without it a lookup that raised nothing
            // would pass unnoticed.
            ADD_FAILURE() << nom;
        } catch (const data::EQDConnection& e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string("Requette SQL : TSQLRequetteSQL.GetSQL : ") + nom + " introuvable.");
        }
    }
    try {
        // The text has two %s and gets one argument, so the expansion must raise and name the
        // query rather than return half-filled SQL.
        TSQLRequetteSQL::GetSQL(base_, "Deux", {TArgumentSQL::Programme("a")});
        ADD_FAILURE() << "one argument for two places";
    } catch (const data::EQDConnection& e) {
        EXPECT_THAT(e.what(), HasSubstr("TSQLRequetteSQL.GetSQL : Deux"));
    }
}

} // namespace
} // namespace ardela::session
