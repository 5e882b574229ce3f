// The correction that makes the internal chart of the open fiscal years again on the bases of
// type 13, and tells each user who had copies of it once.
#include "session/base/correctifs.h"

#include "session/base/base_comptable_fixture.h"
#include "session/base/base_parts.h"
#include "testing/foundation/scripted_interaction.h"
#include "testing/session/session_builders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ardela::session {
namespace {

using data::TSQLCorrectif;
using data::TSQLCorrectifEtat;
using foundation::Value;
using ::testing::ElementsAre;

// Starts from a 2024 internal chart holding the single account 61, with one copy for user 1 and
// one for a second user. The tests tell whether the chart was made again by looking at which
// number remains: 61 if untouched, 60 if rebuilt.
class CorrectifPlanInterne : public testing::BaseComptable {
protected:
    CorrectifPlanInterne()
    {
        autre_ = ardela::testing::AddUser(*seed_, "paul", "2C0FFEE000000002");
        data::TSQLPlanComptableInterne plan;
        plan.Numero = "61";
        plan.Intitule = "Services";
        plan.Exercice.value = 2024;
        seed_->Add(plan);
        // User 1 is the one at work in these tests, and so the one who gets the message; the
        // second user stays on the list of people still to be told.
        for (const TID utilisateur : {TID{1}, autre_}) {
            data::TSQLPlanComptableInterneUser copie;
            copie.Numero = "61";
            copie.Intitule = "Services";
            copie.Exercice.value = 2024;
            copie.Secteur.value = 1;
            copie.Utilisateur.value = utilisateur;
            seed_->Add(copie);
        }
    }
    // Serves both the year's chart and the users' copies. The cast holds only for tables whose
    // rows are TSQLPlanComptableInterne or derive from it, and the order by ID keeps the results
    // comparable element by element.
    std::vector<std::string> Numeros(const data::ClassDescriptor& table, TID exercice)
    {
        std::vector<std::string> numeros;
        for (const auto& row : seed_->RetrieveList(table, "Exercice=? ORDER BY ID", {Value(exercice)})) {
            numeros.push_back(static_cast<const data::TSQLPlanComptableInterne&>(*row).Numero);
        }
        return numeros;
    }
    // Counts by the start of the text, so other questions do not matter. The interaction lives as
    // long as the test, which makes the count run on from one pass to the next.
    std::size_t Messages() const
    {
        return static_cast<std::size_t>(
            std::count_if(interaction_.asked().begin(), interaction_.asked().end(), [](const auto& asked) {
                return asked.text.starts_with("Une mise à jour du plan comptable");
            }));
    }

    ardela::testing::ScriptedInteraction interaction_;
    TID autre_ = 0;
};

TEST_F(CorrectifPlanInterne, OtherBaseTypesHaveNothingToCorrect)
{
    TypeBase(7);
    TBase& base = Ouvre();
    // A base of another type still gets a row for correction 2, marked as having no object, while
    // its chart stays as it was.
    PassageCorrectifs::PasseCorrectif(base, 2, false);
    TSQLCorrectif deux;
    ASSERT_TRUE(seed_->Retrieve(2, deux));
    EXPECT_EQ(deux.Statut, TSQLCorrectifEtat::Corr_SansObjet);
    EXPECT_TRUE(moteur_->creations.empty());
    EXPECT_THAT(Numeros(data::TSQLPlanComptableInterne::StaticClass(), 2024), ElementsAre("61"));
}

TEST_F(CorrectifPlanInterne, TheOpenYearsAreMadeAgainAndEachUserIsToldOnce)
{
    TypeBase(13);
    TBase& base = Ouvre();
    // the titles outlive the progress, which reports once more when it goes
    std::vector<std::string> titres;
    foundation::TProgress progress(1);
    progress.SetOnProgress([&](int, int, const std::string& message) {
        // Repeated reports of the same message are folded into one, since the progress may call
        // back several times under one title.
        if (titres.empty() || titres.back() != message) {
            titres.push_back(message);
        }
    });
    PassageCorrectifs::PasseCorrectif(base, 2, false, &progress);
    EXPECT_THAT(titres, ::testing::Contains("Correction du plan comptable interne sur l'exercice 2024 en "
                                            "cours, veuillez patienter ..."));

    ASSERT_EQ(moteur_->creations.size(), 2U) << "the two open years";
    EXPECT_EQ(moteur_->creations[0].exercice, 2024);
    // Both users holding copies in 2024 are handed over, with the sector of those copies, so that
    // the copies are made again along with the chart.
    EXPECT_EQ(moteur_->creations[0].utilisateurs, (std::vector<TID>{1, autre_}));
    EXPECT_EQ(moteur_->creations[0].secteurs, (std::vector<TID>{1}));
    EXPECT_THAT(Numeros(data::TSQLPlanComptableInterne::StaticClass(), 2024), ElementsAre("60"));
    EXPECT_THAT(Numeros(data::TSQLPlanComptableInterneUser::StaticClass(), 2024), ElementsAre("60", "60"));
    TSQLCorrectif deux;
    ASSERT_TRUE(seed_->Retrieve(2, deux));
    // The state stays at "to warn" while somebody remains on the list. User 1 was told during this
    // very pass, so just the second user is left, followed by a line break.
    EXPECT_EQ(deux.Statut, TSQLCorrectifEtat::Corr_Prevenir);
    EXPECT_EQ(deux.ListePersoneAPrevenir, std::to_string(autre_) + "\r\n") << "the user told is off the list";
    EXPECT_EQ(Messages(), 1U);

    // The stored row steers this second pass: the chart is not rebuilt, and user 1, no longer
    // listed, gets no message.
    PassageCorrectifs::PasseCorrectif(base, 2, false);
    EXPECT_EQ(Messages(), 1U) << "told once";
    EXPECT_EQ(moteur_->creations.size(), 2U) << "made once";

    // Putting user 1 back as the sole name plays the part of the last person to be told. The pass
    // shows the message again, finds nobody left and closes the correction.
    seed_->Execute("UPDATE Correctif SET ListePersoneAPrevenir='1' WHERE ID=2");
    PassageCorrectifs::PasseCorrectif(base, 2, false);
    ASSERT_TRUE(seed_->Retrieve(2, deux));
    EXPECT_EQ(deux.Statut, TSQLCorrectifEtat::Corr_Finalise) << "the last user told";
    EXPECT_EQ(Messages(), 2U);
}

TEST_F(CorrectifPlanInterne, AnEmptyModelChartKeepsTheYearsChart)
{
    TypeBase(13);
    moteur_->modeleInterne = false;
    TBase& base = Ouvre();
    // The error has to come before anything is lost: the chart and both copies still hold 61. No
    // row is stored for correction 2, so a later pass can try again.
    EXPECT_THROW(PassageCorrectifs::PasseCorrectif(base, 2, false), EBase);
    EXPECT_THAT(Numeros(data::TSQLPlanComptableInterne::StaticClass(), 2024), ElementsAre("61"));
    EXPECT_THAT(Numeros(data::TSQLPlanComptableInterneUser::StaticClass(), 2024), ElementsAre("61", "61"));
    TSQLCorrectif deux;
    EXPECT_FALSE(seed_->Retrieve(2, deux)) << "still to be done";
    EXPECT_EQ(Messages(), 0U);
}

} // namespace
} // namespace ardela::session
