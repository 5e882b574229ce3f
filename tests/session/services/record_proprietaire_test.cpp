#include "session/services/record_proprietaire.h"

#include "data/stores/sql_rest_http.h"
#include "foundation/errors/error.h"
#include "testing/data/standin_fixture.h"

#include <gtest/gtest.h>

namespace ardela::session {
namespace {

class ProprietaireTest : public ::testing::Test {
protected:
    ProprietaireTest() : central_(TSQLProprietaire::Model(), true)
    {
        // The capital in the domain is deliberate, as the rows use lower case and the comparison
        // must ignore it.
        TSQLProprietaire::SetReglages({"Ardela.fr", "127.0.0.1", central_.port});
        data::TSQLRestHttp staff(TSQLProprietaire::Model(), "127.0.0.1", central_.port, true);
        data::testing::ConnecteOperateur(staff);
        Add(staff, "xavier@ardela.fr", false, true);
        Add(staff, "x_y@ardela.fr", false, false);
        Add(staff, "ancien@ardela.fr", true, true);
        Add(staff, "dev@ardela.fr", false, false);
    }
    ~ProprietaireTest() override { TSQLProprietaire::SetReglages({}); }

    static void Add(data::TSQLRest& rest, const std::string& courriel, bool archive, bool assistance)
    {
        TSQLProprietaire row;
        row.Courriel = courriel;
        row.IsArchive = archive;
        row.IsMembreAssistance = assistance;
        rest.Add(row);
    }

    data::testing::StandinFixture central_;
};

TEST_F(ProprietaireTest, RecognisesOnlyCurrentSupportMembersOfTheWholeDomain)
{
    // The signs "%" and "_" are wildcards in an SQL LIKE, yet "x%@ardela.fr" must not find xavier.
    // The domain has to match as a whole, neither prefixed nor extended.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"xavier@ardela.fr", true},       {"Xavier@ARDELA.fr", true},       {"x%@ardela.fr", false},
        {"%@ardela.fr", false},           {"xy@ardela.fr", false},          {"x@ardela.fr.evil", false},
        {"xavier@ardela.fr.evil", false}, {"xavier@evil-ardela.fr", false}, {"@ardela.fr", false},
        {"ancien@ardela.fr", false},      {"dev@ardela.fr", false},
    };
    for (const auto& [courriel, membre] : cases) {
        EXPECT_EQ(TSQLProprietaire::_IsMembreAssistance(courriel), membre) << courriel;
    }
}

TEST_F(ProprietaireTest, AnOutsiderIsRefusedWithoutContactingTheServer)
{
    const auto before = central_.CallsTo("Proprietaire").size() + central_.CallsTo("TimeStamp").size();
    EXPECT_FALSE(TSQLProprietaire::_IsMembreAssistance("xavier@evil-ardela.fr"));
    EXPECT_FALSE(TSQLProprietaire::_IsMembreAssistance("xavier@ardela.fr.evil"));
    EXPECT_EQ(central_.CallsTo("Proprietaire").size() + central_.CallsTo("TimeStamp").size(), before);
    // An unknown address inside the domain does reach the server, which proves that the counters
    // compared above would have moved.
    EXPECT_FALSE(TSQLProprietaire::_IsMembreAssistance("inconnu@ardela.fr"));
    EXPECT_GT(central_.CallsTo("TimeStamp").size(), 0U);
}

TEST_F(ProprietaireTest, AnUnreachableServerRaises)
{
    TSQLProprietaire::SetReglages({"ardela.fr", "127.0.0.1", 1});
    EXPECT_THROW(TSQLProprietaire::_IsMembreAssistance("xavier@ardela.fr"), foundation::Error);
}

} // namespace
} // namespace ardela::session
