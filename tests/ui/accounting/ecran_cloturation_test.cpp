// The closing wizard on the demonstration base of a fresh local server, clicked through as a
// person would: its pages, its month list, its confirmations, the certification of the year
// before written only when the closing goes ahead, and the month closed on the server.
#include "ui/accounting/ecran_cloturation.h"

#include "data/audit/piste_audit_action.h"
#include "data/audit/piste_audit_dataset.h"
#include "data/model/records_accounting.h"
#include "server/services/genere_compta.h"
#include "session/base/base.h"
#include "session/contexts/contexte_utilisateur.h"
#include "testing/session/session_builders.h"
#include "ui/screens/shell_frames.h"
#include "ui/session/session_startup_fixture.h"
#include "ui/test_scope.h"
#include "ui/window/ecran_ardela.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ardela::ui {
namespace {

using namespace login_steps;
using foundation::Answer;
using foundation::EncodeDate;

class EcranCloturationTest : public LocalServerStartupTest {
protected:
    ~EcranCloturationTest() override { window_.reset(); }

    session::TBase& Ouvre()
    {
        FabriqueCadres fabrique;
        RegisterShellFrames(fabrique);
        window_ = FenetreSurDemo("marie@exemple.fr", "mot de passe", std::move(fabrique));
        return *BaseDe(*window_);
    }

    // Runs the wizard, `etapes` clicking through it once shown, then "&Terminer" on its last page.
    TClotureResult Lance(session::TBase& base, std::function<void(TEcranCloturation&)> etapes)
    {
        QTimer::singleShot(0, &ardela::testing::TestScope(), [this, etapes = std::move(etapes)] {
            auto* assistant = dynamic_cast<TEcranCloturation*>(QApplication::activeModalWidget());
            ASSERT_NE(assistant, nullptr);
            etapes(*assistant);
            Termine();
        });
        return TEcranCloturation::Execute(base, window_.get());
    }

    // "&Terminer" once the closing reached its last page; the wizard left otherwise.
    void Termine()
    {
        QTimer::singleShot(5, &ardela::testing::TestScope(), [this] {
            auto* assistant = dynamic_cast<TEcranCloturation*>(QApplication::activeModalWidget());
            if (assistant == nullptr) {
                return;
            }
            const auto page = assistant->PageCourante();
            if (page == TEcranCloturation::Echec || page == TEcranCloturation::Reussite) {
                pages_.push_back(page);
                memo_ = assistant->MemoErreur->toPlainText().toStdString();
                assistant->btnTerminer->click();
            } else if (page == TEcranCloturation::EnCours) {
                Termine();
            } else {
                pages_.push_back(page);
                assistant->btnAnnuler->click();
            }
        });
    }

    bool Certifie(session::TBase& base)
    {
        return static_cast<bool>(base.PisteAuditDataset().GetRecords(&data::TPAClotureExercice::StaticClass(),
                                                                     base.AnneeExercice() - 1, {}, {}));
    }

    std::unique_ptr<TEcranArDeLa> window_;
    std::vector<TEcranCloturation::Page> pages_;
    std::string memo_;
};

TEST_F(EcranCloturationTest, AMonthIsClosedAfterTheFirstYearIsCertifiedAndConfirmed)
{
    auto& base = Ouvre();
    const auto annee = base.AnneeExercice();
    std::vector<std::string> mois;
    // the user answers "No" to the closing of March: nothing is closed nor certified
    interaction_.QueueAnswer(Answer::No);
    EXPECT_EQ(Lance(base,
                    [&](TEcranCloturation& assistant) {
                        // the year is not over: only the monthly closing is offered
                        EXPECT_FALSE(assistant.RBClotureAnnuel->isEnabled());
                        EXPECT_TRUE(assistant.RBClotureMensuel->isChecked());
                        EXPECT_EQ(assistant.lblMessageClotureAnnuelle->text().toStdString(),
                                  "Vous ne pouvez pas clôturer une base avant la fin de son exercice");
                        assistant.btnSuivant->click();
                        ASSERT_EQ(assistant.PageCourante(), TEcranCloturation::ExerciceAnterieur);
                        EXPECT_EQ(assistant.NomOldExercice->text().toStdString(), "Aucun exercice");
                        EXPECT_EQ(assistant.EtatOldExercice->text().toStdString(), "Inconnu");
                        EXPECT_FALSE(assistant.GBPasInfo->isHidden());
                        EXPECT_FALSE(assistant.btnSuivant->isEnabled());
                        assistant.CBForceCloture->setChecked(true);
                        EXPECT_TRUE(assistant.btnSuivant->isEnabled());
                        assistant.btnSuivant->click();
                        ASSERT_EQ(assistant.PageCourante(), TEcranCloturation::ClotureMensuelle);
                        EXPECT_EQ(assistant.InfoLastPeriode->text().toStdString(),
                                  "Aucune période de votre exercice n'est clôturé");
                        EXPECT_EQ(assistant.InfoDebutPeriode->text().toStdString(),
                                  "janvier " + std::to_string(annee));
                        for (int i = 0; i < assistant.ListeMois->count(); ++i) {
                            mois.push_back(assistant.ListeMois->itemText(i).toStdString());
                        }
                        EXPECT_FALSE(assistant.btnSuivant->isEnabled());
                        assistant.ListeMois->setCurrentIndex(2);
                        assistant.btnSuivant->click();
                        EXPECT_EQ(assistant.PageCourante(), TEcranCloturation::ClotureMensuelle);
                    }),
              TClotureResult::clotureAnnule);
    const auto a = " " + std::to_string(annee);
    EXPECT_THAT(mois, ::testing::ElementsAre("janvier" + a, "février" + a, "mars" + a, "avril" + a, "mai" + a,
                                             "juin" + a, "juillet" + a, "août" + a, "septembre" + a,
                                             "octobre" + a, "novembre" + a, "décembre" + a));
    EXPECT_THAT(interaction_.Dialogs().back().text,
                ::testing::StartsWith("Vous avez demandé de clôturer du mois de janvier" + a +
                                      " au mois de mars" + a + ".\r\nCette procédure est irréversible"));
    EXPECT_FALSE(Certifie(base)) << "certified only when the closing goes ahead";

    // the same, confirmed
    interaction_.QueueAnswer(Answer::Yes);
    EXPECT_EQ(Lance(base,
                    [](TEcranCloturation& assistant) {
                        assistant.btnSuivant->click();
                        assistant.CBForceCloture->setChecked(true);
                        assistant.btnSuivant->click();
                        assistant.ListeMois->setCurrentIndex(2);
                        assistant.btnSuivant->click();
                    }),
              TClotureResult::clotureMensuel)
        << memo_;
    server::AttendGenerationsEnCours();
    EXPECT_THAT(pages_, ::testing::Contains(TEcranCloturation::Reussite));
    EXPECT_TRUE(Certifie(base));
    data::TSQLExercices exercice;
    ASSERT_TRUE(base.RestClient().Retrieve(annee, exercice));
    EXPECT_EQ(exercice.DateFinPeriodeCloture, EncodeDate(static_cast<int>(annee), 3, 31));
    EXPECT_EQ(base.DateFinPeriodeCloture(), EncodeDate(static_cast<int>(annee), 3, 31));

    // a second run starts afresh from April, the year before now certified
    mois.clear();
    EXPECT_EQ(Lance(base,
                    [&](TEcranCloturation& assistant) {
                        assistant.btnSuivant->click();
                        EXPECT_EQ(assistant.EtatOldExercice->text().toStdString(), "Clôturé");
                        assistant.btnSuivant->click();
                        EXPECT_EQ(assistant.InfoLastPeriode->text().toStdString(),
                                  "Votre exercice est clôturé jusqu'au 31 mars" + a);
                        mois.push_back(assistant.ListeMois->itemText(0).toStdString());
                    }),
              TClotureResult::clotureAnnule);
    EXPECT_THAT(mois, ::testing::ElementsAre("avril" + a));
}

TEST_F(EcranCloturationTest, OffTheGlobalSectorTheWizardDoesNotOpen)
{
    auto& base = Ouvre();
    base.ContexteUtilisateur().SetSecteurID(ardela::testing::AddSector(base.RestClient(), "Deux"));
    EXPECT_EQ(TEcranCloturation::Execute(base, window_.get()), TClotureResult::clotureAnnule);
    EXPECT_EQ(interaction_.Dialogs().back().text, "Vous devez basculer sur le secteur global pour continuer");
}

} // namespace
} // namespace ardela::ui
