// The saved grid configurations of a view across the reference base, the whole base and each
// user's folder: what a user's list shows, how a name is matched, and who may change the
// support configurations.
#include "ui/lists/grid_configurations.h"

#include "data/files/record_fichier_texte.h"
#include "data/stores/sql_rest_local.h"
#include "session/reference/model_base_parametrage.h"
#include "session/reference/reference_tables.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

namespace ardela::ui {
namespace {

using ::testing::ElementsAre;
using ::testing::Field;

// The type of the base given to every store here. A reference row is listed when its IdTypeBase is
// this value or 0; a row of type 13 is not.
constexpr std::int64_t kTypeBase = 2;

// Two databases stand behind a store: bp_ holds the reference rows, base_ those of the whole base
// and of the users' folders. Tests write rows directly or through a store, then build stores for
// several logons over the same data to compare what each user sees.
class GridConfigurationsTest : public ::testing::Test {
protected:
    GridConfigurationsTest()
        : base_(
              ":memory:",
              std::make_shared<const data::TSQLModel>(
                  std::vector<const data::ClassDescriptor*>{&data::TSQLFichierTexte::StaticClass()}, "root")),
          bp_(":memory:", session::CreateModelBaseParametrage("BP"))
    {
        base_.CreateMissingTables();
        bp_.CreateMissingTables();
    }

    GridConfigurationStore Store(const std::string& logon, const std::string& vue = "VuePersonne")
    {
        // The lambda reads assistance_ when the store calls it, not when the store is built, so a
        // test can change the flag under an existing store. It captures the fixture, which must
        // therefore outlive the store.
        return GridConfigurationStore(base_, &bp_, logon, kTypeBase, vue, [this] { return assistance_; });
    }

    void Reference(const std::string& nom, std::int64_t typeBase,
                   data::TVFormat format = data::TVFormat::tvFiltreGrille)
    {
        session::TSQLFichierTexteBP row;
        row.nomfichier = nom;
        row.IdTypeBase = typeBase;
        row.vformat = format;
        // The content is 'r' here and "b" in Base, so reading a configuration tells which database
        // it came from.
        row.memo = {'r'};
        bp_.Add(row);
    }

    void Base(const std::string& nom, data::TVFormat format = data::TVFormat::tvFiltreGrille)
    {
        data::TSQLFichierTexte::AddOrUpdateFileContent(base_, nom, std::string("b"), format);
    }

    // The order of the list is kept, and ElementsAre checks it along with the names.
    static std::vector<std::string> Noms(const std::vector<GridConfiguration>& liste)
    {
        std::vector<std::string> noms;
        for (const auto& configuration : liste) {
            noms.push_back(configuration.Nom);
        }
        return noms;
    }

    std::size_t ReferenceRows()
    {
        return bp_.RetrieveList(session::TSQLFichierTexteBP::StaticClass(), "", {}).size();
    }

    data::TSQLRestLocal base_;
    data::TSQLRestLocal bp_;
    bool assistance_ = false;
};

TEST_F(GridConfigurationsTest, AUserSeesTheSupportOnesOfHisBaseTypeTheBaseOnesAndOnlyHisOwn)
{
    // The first two rows fit. The next three each miss on one point: the base type, the format,
    // then the view.
    Reference("/Filtres/VuePersonne/Donateurs", kTypeBase);
    Reference("/Filtres/VuePersonne/Tous types", 0);
    Reference("/Filtres/VuePersonne/Autre type", 13);
    Reference("/Filtres/VuePersonne/Pas un filtre", 0, data::TVFormat::tvRichEdit);
    Reference("/Filtres/VueFamille/Autre vue", 0);
    Base("/Filtres/VuePersonne/Commun");
    // In an SQL LIKE pattern "_" stands for one character and "%" for any run of them. Used raw,
    // the logon x_y would also match the folder xzy, and x% would match every logon starting with
    // x.
    Base("/USERS/x_y/Filtres/VuePersonne/Le mien");
    Base("/USERS/x_y/Filtres/VuePersonne/Le second");
    Base("/USERS/xzy/Filtres/VuePersonne/Celui de xzy");
    Base("/USERS/x%/Filtres/VuePersonne/Celui de x%");
    Base("/USERS/x_y/Filtres/VuePersonneBis/Autre vue");

    const auto liste = Store("x_y").Liste();
    // Reference rows come first, then those of the whole base, then the user's own. The indexes
    // used below rely on it: 0 is a reference row, 2 the base's, 3 the user's.
    EXPECT_THAT(Noms(liste), ElementsAre("Donateurs", "Tous types", "Commun", "Le mien", "Le second"));
    EXPECT_GT(liste[0].ID, 0) << "reference rows are signed +";
    EXPECT_LT(liste[2].ID, 0) << "base rows are signed -";
    // The sign of the ID picks the database to read, so the same numeric key in both cannot be
    // confused.
    EXPECT_EQ(Store("x_y").Contenu(liste[0].ID), "r");
    EXPECT_EQ(Store("x_y").Contenu(liste[3].ID), "b");

    // Neither "_" nor "%" of a logon reaches another user's folder.
    EXPECT_THAT(Noms(Store("xzy").Liste()), ElementsAre("Donateurs", "Tous types", "Commun", "Celui de xzy"));
    EXPECT_THAT(Noms(Store("x%").Liste()), ElementsAre("Donateurs", "Tous types", "Commun", "Celui de x%"));
    EXPECT_THAT(Noms(Store("x").Liste()), ElementsAre("Donateurs", "Tous types", "Commun"));
    // Nor does a "_" of the view's name reach another view.
    Base("/Filtres/VueXPersonne/Voisine");
    // As a pattern, Vue_Personne would match VueXPersonne. The view has no rows of its own here,
    // so the list must be empty.
    EXPECT_THAT(Noms(Store("x_y", "Vue_Personne").Liste()), ElementsAre());
}

TEST_F(GridConfigurationsTest, SavingUnderAnExistingNameReplacesOnlyWhenTheUserAgrees)
{
    auto store = Store("rose");
    int questions = 0;
    // Counting the calls separates a question that was refused from one that was never put.
    const auto refuse = [&] {
        ++questions;
        return false;
    };
    EXPECT_TRUE(store.Sauve(GridConfigurationPlace::User, 0, "Actifs", "v1", refuse));
    EXPECT_EQ(questions, 0) << "a new name is not asked about";
    EXPECT_FALSE(store.Sauve(GridConfigurationPlace::User, 0, "Actifs", "v2", refuse));
    EXPECT_EQ(questions, 1);
    auto liste = store.Liste();
    ASSERT_EQ(liste.size(), 1U);
    EXPECT_EQ(store.Contenu(liste[0].ID), "v1") << "a refusal keeps the old row";

    EXPECT_TRUE(store.Sauve(GridConfigurationPlace::User, 0, "Actifs", "v3", [] { return true; }));
    liste = store.Liste();
    ASSERT_EQ(liste.size(), 1U) << "replaced, not added";
    EXPECT_EQ(store.Contenu(liste[0].ID), "v3");
    // Reading by full path shows how the place User is stored: the logon's folder, then the view,
    // then the name.
    EXPECT_EQ(data::TSQLFichierTexte::GetTexte(base_, "/USERS/rose/Filtres/VuePersonne/Actifs"), "v3");

    // The refusing callback does no harm here, because the name is new and the question is not
    // put.
    EXPECT_TRUE(store.Sauve(GridConfigurationPlace::Base, 0, "Pour tous", "b", refuse));
    EXPECT_THAT(Noms(Store("marie").Liste()), ElementsAre("Pour tous")) << "the whole base's is everyone's";
    // Index 0 is "Pour tous" because base rows precede the user's. With another order this would
    // erase "Actifs" instead.
    store.Efface(store.Liste()[0].ID);
    EXPECT_THAT(Noms(store.Liste()), ElementsAre("Actifs"));
}

TEST_F(GridConfigurationsTest, TheSupportConfigurationsChangeOnlyForASupportMember)
{
    auto store = Store("rose");
    // This answer agrees to any replacement, so a failure below can come from the support check
    // alone.
    const auto oui = [] { return true; };
    EXPECT_THROW(store.Sauve(GridConfigurationPlace::Reference, kTypeBase, "Officiel", "c", oui),
                 EGridConfiguration);
    EXPECT_EQ(ReferenceRows(), 0U) << "refused where it runs, whatever the dialog offered";

    assistance_ = true;
    EXPECT_TRUE(store.Sauve(GridConfigurationPlace::Reference, kTypeBase, "Officiel", "c", oui));
    const auto liste = store.Liste();
    ASSERT_EQ(liste.size(), 1U);
    EXPECT_GT(liste[0].ID, 0);
    session::TSQLFichierTexteBP row;
    // A positive ID is the key of the row in the reference base as it stands, so it can be used
    // directly to retrieve the row.
    ASSERT_TRUE(bp_.Retrieve(liste[0].ID, row));
    EXPECT_EQ(row.IdTypeBase, kTypeBase);
    EXPECT_EQ(row.vformat, data::TVFormat::tvFiltreGrille);
    EXPECT_EQ(row.nomfichier, "/Filtres/VuePersonne/Officiel");

    assistance_ = false;
    // Erasing asks for membership again at the time of the call; having saved the row earlier
    // gives no lasting right to it.
    EXPECT_THROW(store.Efface(liste[0].ID), EGridConfiguration);
    EXPECT_EQ(ReferenceRows(), 1U);
    assistance_ = true;
    store.Efface(liste[0].ID);
    EXPECT_EQ(ReferenceRows(), 0U);
    // liste is a copy taken before the deletion, so it still carries the ID of a row that no
    // longer exists.
    EXPECT_THROW(store.Contenu(liste[0].ID), EGridConfiguration) << "a row gone is reported";
}

} // namespace
} // namespace ardela::ui
