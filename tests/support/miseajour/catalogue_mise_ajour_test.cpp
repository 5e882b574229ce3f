/*
 * Checks how the rows of the update catalogue become a plan: which rows are offered, which file is
 * to be downloaded, and whether the update is mandatory or carries a stop message. The
 * CatalogueTest cases store rows and their HTML notes in an in-memory reference base and read them
 * back through ChargeMisesAJour, which also filters by server type. The PlanMiseAjourTest cases
 * hand rows straight to PlanMisesAJour, newest first. In a loaded catalogue, NotesHtml has one
 * text for each ID of Plan.Notes.
 */
#include "support/miseajour/catalogue_mise_ajour.h"

#include "data/stores/sql_rest_local.h"
#include "session/reference/model_base_parametrage.h"
#include "session/reference/reference_tables.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ardela::support {
namespace {

using foundation::StrToVersion;
using foundation::TTypeServeur;
using session::TSQLMiseAjour;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The flags default to false and are given by position, so a row that is only mandatory has to
// spell out the two before it: {5, "3.0", false, false, true}.
struct Ligne {
    data::TID ID;
    const char* Version;
    bool Alpha = false;
    bool Release = false;
    bool Obligatoire = false;
    bool Arret = false;
};

TSQLMiseAjour Row(const Ligne& ligne)
{
    TSQLMiseAjour row;
    row.ID = ligne.ID;
    row.Version = ligne.Version;
    row.NomFichierExe = std::string("ardela-") + ligne.Version;
    row.ApplicableAlpha = ligne.Alpha;
    row.ApplicableRelease = ligne.Release;
    row.isObligatoire = ligne.Obligatoire;
    row.MessageArret = ligne.Arret;
    return row;
}

// A reference base holding the catalogue, each row's notes naming its version.
class CatalogueTest : public ::testing::Test {
protected:
    CatalogueTest() : bp_(":memory:", session::CreateModelBaseParametrage("BP"))
    {
        bp_.CreateMissingTables();
    }

    void Publie(const std::vector<Ligne>& lignes)
    {
        for (const auto& ligne : lignes) {
            TSQLMiseAjour row = Row(ligne);
            bp_.Add(row, true, true);
            // The note is attached by the row's ID, so the row has to be added first.
            TSQLMiseAjour::EditorToText(bp_, row.ID, std::string("<p>") + ligne.Version + "</p>");
        }
    }

    data::TSQLRestLocal bp_;
};

TEST_F(CatalogueTest, EachServerTypeOffersTheRowsOfItsFlagsNewestFirst)
{
    // Row 4 carries no flag and is therefore seen by ts_local alone. All four versions are above
    // 9.0, so the differences below come from the server type only.
    Publie({{1, "9.1", true, false}, {2, "9.2", false, true}, {3, "9.3", true, true}, {4, "9.4"}});
    const struct {
        TTypeServeur type;
        std::vector<data::TID> ids;
    } cas[] = {
        {TTypeServeur::ts_local, {4, 3, 2, 1}}, {TTypeServeur::ts_alpha, {3, 1}},
        {TTypeServeur::ts_release, {3, 2}},     {TTypeServeur::ts_inconnu, {}},
        {TTypeServeur::ts_NonInitialise, {}},
    };
    for (const auto& c : cas) {
        const auto catalogue = ChargeMisesAJour(bp_, c.type, StrToVersion("9.0"));
        EXPECT_EQ(catalogue.Plan.Notes, c.ids) << foundation::TCommonArDeLa::NomTypeServeur(c.type);
        ASSERT_EQ(catalogue.NotesHtml.size(), c.ids.size());
        if (!c.ids.empty()) {
            EXPECT_EQ(catalogue.Plan.IDLastVersion, c.ids.front());
            // IDs and versions go in step here: ID 3 is version 9.3, whose note is "<p>9.3</p>".
            EXPECT_EQ(catalogue.NotesHtml.front(), "<p>9." + std::to_string(c.ids.front()) + "</p>");
        } else {
            EXPECT_EQ(catalogue.Plan.IDLastVersion, 0);
        }
    }
}

TEST_F(CatalogueTest, TheNotesOfEveryNewerRowAreReadNewestFirst)
{
    Publie({{10, "9.8"}, {11, "9.9"}, {12, "9.10"}});
    // 9.8.5 lies between the published versions: 9.8 is older and drops out, 9.9 and 9.10 remain.
    // Read as decimals, 9.10 would be below 9.9 and the wrong file would be offered.
    const auto catalogue = ChargeMisesAJour(bp_, TTypeServeur::ts_local, StrToVersion("9.8.5"));
    EXPECT_THAT(catalogue.NotesHtml, ElementsAre("<p>9.10</p>", "<p>9.9</p>"));
    EXPECT_EQ(catalogue.Plan.MiseAjourACharger, "ardela-9.10");
    EXPECT_EQ(catalogue.Plan.LastVersion, StrToVersion("9.10"));
}

TEST(PlanMiseAjourTest, TheRowToDownloadAndTheFlagsFollowTheGreatestVersionMet)
{
    const struct {
        const char* nom;
        std::vector<Ligne> lignes; // newest first, as the catalogue is read
        const char* courante;
        data::TID id;
        bool obligatoire;
        bool arret;
        std::vector<data::TID> notes;
    } cas[] = {
        {"nothing newer", {{3, "2.0"}, {2, "1.5"}}, "2.0", 0, false, false, {}},
        {"equal is not newer", {{3, "2.1"}}, "2.1.0.0", 0, false, false, {}},
        {"two parts read as four", {{3, "2.1.0.1"}}, "2.1", 3, false, false, {3}},
        {"9.10 is after 9.9", {{5, "9.10"}, {4, "9.9"}}, "9.8", 5, false, false, {5, 4}},
        {"a number, not a text", {{5, "9.9"}, {4, "9.10"}}, "9.8", 5, false, false, {5, 4}},
        {"mandatory newest", {{5, "3.0", false, false, true}, {4, "2.5"}}, "2.0", 5, true, false, {5, 4}},
        {"stop message newest", {{5, "3.0", false, false, false, true}}, "2.0", 5, false, true, {5}},
        // a row below the greatest version met gives its notes, not its flags
        {"flags of a lesser row",
         {{5, "3.0"}, {4, "2.5", false, false, true, true}},
         "2.0",
         5,
         false,
         false,
         {5, 4}},
        // an older row of a greater version raises the flags, the file stays the newest row's
        {"greater version in an older row",
         {{5, "3.0"}, {4, "3.1", false, false, true}},
         "2.0",
         5,
         true,
         false,
         {5, 4}},
        {"unreadable version left out", {{6, "9.x"}, {5, "3.0"}}, "2.0", 5, false, false, {5}},
    };
    for (const auto& c : cas) {
        std::vector<TSQLMiseAjour> rows;
        for (const auto& ligne : c.lignes) {
            rows.push_back(Row(ligne));
        }
        const auto plan = PlanMisesAJour(rows, StrToVersion(c.courante));
        EXPECT_EQ(plan.IDLastVersion, c.id) << c.nom;
        EXPECT_EQ(plan.Obligatoire, c.obligatoire) << c.nom;
        EXPECT_EQ(plan.MessageArret, c.arret) << c.nom;
        EXPECT_EQ(plan.Notes, c.notes) << c.nom;
    }
}

TEST(PlanMiseAjourTest, AnIdBeyondThirtyTwoBitsIsKept)
{
    // This is 8589934599; cut to 32 bits it would become 7, a plausible but wrong ID.
    const data::TID grand = (data::TID{1} << 33) + 7;
    const auto plan = PlanMisesAJour({Row({grand, "5.0"}), Row({3, "4.0"})}, StrToVersion("1.0"));
    EXPECT_EQ(plan.IDLastVersion, grand);
    EXPECT_THAT(plan.Illisibles, IsEmpty());
}

} // namespace
} // namespace ardela::support
