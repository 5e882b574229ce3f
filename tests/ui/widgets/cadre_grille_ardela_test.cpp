// The list frame of an open base: which columns the user's rights hide, the recorded purpose
// of an export (a cancelled purpose writes and records nothing), the origin written in the
// audit trail and the filter bar.
#include "ui/widgets/cadre_grille_ardela.h"

#include "testing/data/sample_people.h"
#include "testing/foundation/scripted_interaction.h"
#include "testing/foundation/temp_folder.h"

#include <QComboBox>
#include <QPushButton>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

namespace ardela::ui {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Champs = std::vector<std::string>;

TEST(CadreGrilleArDeLa, AccountingColumnsAreHiddenFromUsersWhoMayNotConsultTheAccounts)
{
    // The third member is a flag, and only fields that carry true are returned: CerfaNote has
    // false and is in no expected list, although its name starts like the two CERFA columns.
    const std::vector<TChampGrille> champs = {
        {"Nom", "Nom", false},          {"Montant", "Montant", true},
        {"CERFAMontant", "Reçu", true}, {"cerfaDate", "Date reçu", true},
        {"CERF", "Trop court", true},   {"CerfaNote", "Note", false},
    };
    struct Case {
        bool consulterCompta;
        bool voirEstDonateur;
        Champs caches;
    };
    // The right to consult the accounts hides nothing, whatever the second flag is. Without it,
    // voirEstDonateur spares CERFAMontant and cerfaDate, so the case of the prefix does not count,
    // but CERF is one letter short of it and stays hidden.
    const Case cases[] = {
        {true, false, {}},
        {true, true, {}},
        {false, true, {"Montant", "CERF"}},
        {false, false, {"Montant", "CERFAMontant", "cerfaDate", "CERF"}},
    };
    for (const auto& c : cases) {
        EXPECT_THAT(ChampsCachesParDroits(champs, c.consulterCompta, c.voirEstDonateur),
                    ElementsAreArray(c.caches))
            << "compta " << c.consulterCompta << " donateurs " << c.voirEstDonateur;
    }
}

TEST(CadreGrilleArDeLa, TheAuditOriginNamesTheGridKindWithoutItsPrefix)
{
    // The leading gc goes and the rest is kept letter for letter, odd capitals included:
    // gcLoGMessageGeneration gives Cadre "LoGMessageGeneration". gcNone gets a name like the
    // others, not an empty origin.
    const std::pair<TGrilleConfiguration, const char*> cases[] = {
        {TGrilleConfiguration::gcPersonne, "Cadre \"Personne\""},
        {TGrilleConfiguration::gcNone, "Cadre \"None\""},
        {TGrilleConfiguration::gcLoGMessageGeneration, "Cadre \"LoGMessageGeneration\""},
        {TGrilleConfiguration::gcMailingContact, "Cadre \"MailingContact\""},
    };
    for (const auto& [configuration, origine] : cases) {
        EXPECT_EQ(OrigineExport(configuration), origine);
    }
}

class ExportSuivi : public ::testing::Test {
protected:
    ExportSuivi()
    {
        // Set before the dataset is bound, so that of the five columns only ID and Nom start
        // visible; the recorded column list depends on it.
        grid_.SetChampsInitiaux("ID,Nom");
        grid_.SetDataset(people_.get());
        grid_.AddFilterLike(true, "Nom", "Du%");
    }

    // Gives no value when the purpose is cancelled and true once the file is written. The callback
    // only collects the JSON, so the size of enregistres_ is the number of exports recorded.
    std::optional<bool> Exporte(const std::string& fichier)
    {
        return ExporteAvecSuivi(grid_, "VuePersonne", {"rose@exemple.fr", "SUID-ROSE"}, fichier, ".csv",
                                [this](const std::string& json) { enregistres_.push_back(json); });
    }

    ardela::testing::TempFolder folder_;
    ardela::testing::ScriptedInteraction interaction_;
    // Declared before grid_, which gets a raw pointer to it: members are destroyed in reverse
    // order, so the table is still there when the grid goes.
    std::unique_ptr<data::TQDMemoryTable> people_ = ardela::testing::SamplePeople();
    TCadreGrilleQuantumGrid grid_;
    std::vector<std::string> enregistres_;
};

TEST_F(ExportSuivi, ACancelledPurposeExportsNothingAndRecordsNothing)
{
    const std::string fichier = (folder_.path() / "liste.csv").string();
    interaction_.QueueInput(std::nullopt);
    EXPECT_EQ(Exporte(fichier), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(fichier));
    EXPECT_TRUE(enregistres_.empty());
    ASSERT_EQ(interaction_.asked().size(), 1U);
    EXPECT_EQ(interaction_.asked()[0].text, "Indiquez la finalité de cet export.");
}

TEST_F(ExportSuivi, AnExportRecordsItsPurposeTheVisibleColumnsAndTheShownRows)
{
    const std::string fichier = (folder_.path() / "liste.csv").string();
    interaction_.QueueInput(std::string("Campagne de dons"));
    EXPECT_EQ(Exporte(fichier), true);
    EXPECT_TRUE(std::filesystem::exists(fichier));
    ASSERT_EQ(enregistres_.size(), 1U);
    const auto json = nlohmann::json::parse(enregistres_[0]);
    EXPECT_EQ(json["Exporteur"], "rose@exemple.fr");
    EXPECT_EQ(json["SUIDExporteur"], "SUID-ROSE");
    EXPECT_EQ(json["NomTable"], "VuePersonne");
    EXPECT_EQ(json["NomColonnes"], "ID,Nom");
    // Of the five people, Nom LIKE 'Du%' keeps 1, 4 and 5. The fixture gives no key field names,
    // and the ids are listed all the same.
    EXPECT_EQ(json["IdLignes"], "1,4,5") << "only the rows the filter shows";
    EXPECT_EQ(json["Finalite"], "Campagne de dons");
    EXPECT_EQ(json["NomFichier"], fichier);
    EXPECT_EQ(json["Extension"], ".csv");
    EXPECT_FALSE(json["DateExport"].get<std::string>().empty());
}

TEST(CadreGrilleArDeLa, TheBarListsTheOpeningFirstAndEitherItOrTheThinBarShows)
{
    ardela::testing::ScriptedInteraction interaction;
    TCadreGrilleArDeLaCustom frame(nullptr, nullptr);
    frame.InitListeFiltre();
    ASSERT_EQ(frame.ChangeFiltrage->count(), 1);
    EXPECT_EQ(frame.ChangeFiltrage->itemText(0).toStdString(), "Pas de filtre sélectionné");
    // The entry at index 0 is only a label: as a filter name it counts as empty, and a name
    // missing from the list, such as Inconnu, leaves it selected.
    EXPECT_EQ(frame.GetFilterName(), "");
    frame.SetFilterDefaut("Inconnu");
    EXPECT_EQ(frame.ChangeFiltrage->currentIndex(), 0);

    frame.cxButton1->click();
    ASSERT_EQ(interaction.asked().size(), 1U);
    EXPECT_EQ(interaction.asked()[0].text, "Selectionnez le filtre à effacer");

    // isVisible is false for a child of a window that is not shown, so the frame has to be shown
    // before the two bars can be compared.
    frame.show();
    EXPECT_TRUE(frame.PanelFiltre->isVisible());
    EXPECT_FALSE(frame.ButtonFlipFlop2->isVisible());
    frame.ButtonFlipFlop1->click();
    EXPECT_FALSE(frame.PanelFiltre->isVisible());
    EXPECT_TRUE(frame.ButtonFlipFlop2->isVisible());
    frame.ButtonFlipFlop2->click();
    EXPECT_TRUE(frame.PanelFiltre->isVisible());
    EXPECT_FALSE(frame.ButtonFlipFlop2->isVisible());
}

} // namespace
} // namespace ardela::ui
