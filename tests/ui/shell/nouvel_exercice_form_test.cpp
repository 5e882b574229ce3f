// The new fiscal-year dialog on the demonstration base of a fresh local server: the open years
// it lists, the year it proposes, and the order of the preparation, which never reports a missing
// opening balance as a success.
#include "ui/shell/nouvel_exercice_form.h"

#include "accounting/exercices/gestion_exercice.h"
#include "data/model/records_directory.h"
#include "foundation/core/error.h"
#include "session/base/base.h"
#include "ui/session/session_startup_fixture.h"
#include "ui/shell/ecran_ardela.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ardela::ui {
namespace {

using namespace login_steps;

class NouvelExerciceFormTest : public LocalServerStartupTest {
protected:
    ~NouvelExerciceFormTest() override { window_.reset(); }

    session::TBase& Ouvre()
    {
        interaction_.QueueInput("mot de passe");
        LogIn("Demo", "Tous les secteurs", Type("marie@exemple.fr", "mot de passe"));
        FabriqueCadres fabrique;
        RegisterShellFrames(fabrique);
        window_ = std::make_unique<TEcranArDeLa>(std::move(fabrique), Servers());
        window_->show();
        for (int passe = 0; passe < 10 && window_->Base() == nullptr; ++passe) {
            QApplication::processEvents();
        }
        EXPECT_NE(window_->Base(), nullptr);
        return *window_->Base();
    }

    PreparationExercice Journal(bool balanceEcrite)
    {
        return {
            [this](session::TBase&, data::TID id) { journal_.push_back("generation " + std::to_string(id)); },
            [this, balanceEcrite](session::TBase&, data::TID id, foundation::TProgress&) {
                journal_.push_back("balance " + std::to_string(id));
                return balanceEcrite;
            },
            [this](session::TBase&, data::TID id) { journal_.push_back("copies " + std::to_string(id)); }};
    }

    std::unique_ptr<TEcranArDeLa> window_;
    std::vector<std::string> journal_;
};

TEST_F(NouvelExerciceFormTest, TheNextYearIsAddedBeforeItsBalanceCopiesAndGeneration)
{
    auto& base = Ouvre();
    const TNouvelExerciceForm form(base, nullptr);
    ASSERT_GT(form.ListeExercices->count(), 0);
    for (int ligne = 0; ligne < form.ListeExercices->count(); ++ligne) {
        EXPECT_THAT(form.ListeExercices->item(ligne)->text().toStdString(),
                    ::testing::MatchesRegex("[^#]+#[^#]*#[0-9]+"));
    }
    ASSERT_TRUE(form.btnOK->isEnabled()) << form.lCreerNonAutorise->text().toStdString();
    ASSERT_NE(form.ExerciceN1(), nullptr);
    const data::TID courant = base.AnneeExercice();
    const std::size_t avant = accounting::TGestionExercice(base.RestClient()).ExercicesOuverts().size();

    TNouvelExerciceForm creation(base, nullptr);
    EXPECT_TRUE(creation.Creation(Journal(true)));
    const std::string nouvel = std::to_string(creation.ExerciceN1()->ID);
    EXPECT_THAT(journal_, ::testing::ElementsAre("generation " + std::to_string(courant), "balance " + nouvel,
                                                 "copies " + nouvel, "generation " + nouvel));
    EXPECT_EQ(accounting::TGestionExercice(base.RestClient()).ExercicesOuverts().size(), avant + 1);
}

TEST_F(NouvelExerciceFormTest, AnOpeningBalanceNotWrittenIsAFailureAndTheYearIsNotGenerated)
{
    auto& base = Ouvre();
    TNouvelExerciceForm form(base, nullptr);
    ASSERT_TRUE(form.btnOK->isEnabled()) << form.lCreerNonAutorise->text().toStdString();
    EXPECT_THROW(form.Creation(Journal(false)), foundation::Error);
    const std::string nouvel = std::to_string(form.ExerciceN1()->ID);
    EXPECT_THAT(journal_, ::testing::Not(::testing::Contains("generation " + nouvel)));
    EXPECT_THAT(journal_, ::testing::Not(::testing::Contains("copies " + nouvel)));
}

TEST_F(NouvelExerciceFormTest, MoreThanTwelveOpenMonthsOrAnotherSectorShowTheReasonsInPlaceOfTheYear)
{
    auto& base = Ouvre();
    const data::TID exercice = base.AnneeExercice();
    data::TSQLSecteur annexe;
    annexe.Nom = "Annexe";
    const data::TID autre = base.RestClient().Add(annexe);
    const std::string mois =
        "Le nombre de mois ouverts est supérieur à 12, vous ne pouvez pas créer de nouvel exercice.";
    const std::string secteur = "Vous devez avoir sélectionné le contexte \"Tous les secteurs\".";

    base.MetAJourContexteAndCo(exercice, autre, false, nullptr);
    {
        const TNouvelExerciceForm form(base, nullptr);
        EXPECT_FALSE(form.btnOK->isEnabled());
        EXPECT_EQ(form.lCreerNonAutorise->text().toStdString(), secteur);
        EXPECT_FALSE(form.lCreerNonAutorise->isHidden());
        EXPECT_TRUE(form.edtInituleEx->isHidden());
        EXPECT_EQ(form.ExerciceN1(), nullptr);
    }

    // a second open year: 24 open months, both reasons one after the other
    base.MetAJourContexteAndCo(exercice, 1, false, nullptr);
    {
        TNouvelExerciceForm creation(base, nullptr);
        ASSERT_TRUE(creation.btnOK->isEnabled());
        creation.chkBypass->setChecked(true);
        ASSERT_TRUE(creation.Creation(Journal(true)));
    }
    EXPECT_TRUE(journal_.empty()) << "the support member's bypass adds the year only";
    base.MetAJourContexteAndCo(exercice, autre, false, nullptr);
    const TNouvelExerciceForm form(base, nullptr);
    EXPECT_EQ(form.lNbMoisOuverts->text(), QStringLiteral("24"));
    EXPECT_EQ(form.lCreerNonAutorise->text().toStdString(), mois + secteur);
    EXPECT_FALSE(form.btnOK->isEnabled());
}

} // namespace
} // namespace ardela::ui
