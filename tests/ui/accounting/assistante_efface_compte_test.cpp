// The account-removal wizard on the demonstration base: an unused personal account erased, a used
// one moved onto its official account, the corrective action of a finding on an entry whose
// account is missing from the chart, and the chart right asked wherever it starts from.
#include "ui/accounting/assistante_efface_compte.h"

#include "accounting/charts/gestion_plan.h"
#include "data/model/records_accounting.h"
#include "data/model/sql_droits_secteur.h"
#include "session/contexts/contexte_utilisateur.h"
#include "ui/accounting/demo_compta_fixture.h"
#include "ui/accounting/log_generation_frame.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <gmock/gmock.h>

namespace ardela::ui {
namespace {

using foundation::Answer;
using foundation::TTypeAction;
using foundation::Value;
using ::testing::ElementsAre;

// The number AddComptePerso is expected to build: parent 401 and identifier 1 give 4010000001, the
// identifier padded to seven digits. SetUp asserts both numbers, so the tests can use the
// constants.
constexpr const char* kDupont = "4010000001";
constexpr const char* kMartin = "4010000002";

// Gives each test two personal accounts under 401, of which only Dupont is used by an entry. That
// difference decides whether the wizard offers to erase an account or asks for a replacement.
class AssistanteEffaceCompte : public DemoComptaTest {
protected:
    void SetUp() override
    {
        Fenetre();
        accounting::TGestionPlan plan(Base());
        ASSERT_EQ(plan.AddComptePerso("401", 1, "Fournisseur Dupont", true), kDupont);
        ASSERT_EQ(plan.AddComptePerso("401", 2, "Fournisseur Martin", true), kMartin);
        saisie_ = Saisie(kDupont, "512");
    }
    // Stores a minimal expense entry on the first day of the current fiscal year and returns its
    // ID. The article is not checked against the chart here, which lets a test store an entry on
    // an account that does not exist.
    data::TID Saisie(const std::string& article, const std::string& paiement)
    {
        auto& base = Base();
        data::TSQLSaisie saisie;
        saisie.Libelle = "Facture";
        saisie.CodeArticle = article;
        saisie.ModePaiement = paiement;
        saisie.Origine = foundation::TTypeOperation::C_OPERATION_DEPENSE;
        saisie.Exercice.value = base.AnneeExercice();
        saisie.Secteur.value = base.SecteurCourant();
        saisie.DateOperation = base.DebutExercice();
        return base.RestClient().Add(saisie);
    }
    // Looks the account up in the current fiscal year only. The result of Retrieve is ignored: a
    // missing account comes back as a default record, so an ID of 0 means it is not in the chart.
    data::TSQLPlanComptableOfficiel Compte(const std::string& numero)
    {
        data::TSQLPlanComptableOfficiel compte;
        Base().RestClient().Retrieve("(Numero=?) AND (Exercice=?)",
                                     {Value(numero), Value(Base().AnneeExercice())}, compte);
        return compte;
    }
    // Reads the entry back from the base, so the tests compare what was really written.
    std::string Article(data::TID id)
    {
        data::TSQLSaisie saisie;
        Base().RestClient().Retrieve(id, saisie);
        return saisie.CodeArticle;
    }
    std::vector<std::string> Textes() const
    {
        std::vector<std::string> textes;
        for (const auto& question : interaction_.asked()) {
            textes.push_back(question.text);
        }
        return textes;
    }

    data::TID saisie_ = 0;
};

// The order of the two wizards matters: Martin is erased first, which leaves Dupont as the last
// child of 401. The second half relies on this for its list of candidates and for the final state
// of 401.
TEST_F(AssistanteEffaceCompte, AnUnusedPersonalAccountIsErasedAndAUsedOneMovesOntoItsOfficialAccount)
{
    {
        TAssistanteEffaceCompteForm form(nullptr, Base(), TTypeAction::taDeleteCompte, kMartin);
        form.Suivant();
        ASSERT_EQ(form.PageCourante(), TAssistanteEffaceCompteForm::InfoCompte)
            << "the account given is found";
        EXPECT_TRUE(form.CBEffaceCompte->isChecked() && form.CBEffaceCompte->isEnabled());
        EXPECT_FALSE(form.NouveauCompte->isEnabled());
        EXPECT_THAT(form.TexteInfo->text().toStdString(),
                    ::testing::HasSubstr("Il n'est pas utilisé dans votre comptabilité."));
        // The confirmation is asked inside Suivant, so its answer has to be queued before the
        // call. After No the same form is still usable and the next Suivant asks again.
        interaction_.QueueAnswer(Answer::No);
        form.Suivant();
        EXPECT_EQ(form.PageCourante(), TAssistanteEffaceCompteForm::InfoCompte) << "No stays";
        interaction_.QueueAnswer(Answer::Yes);
        form.Suivant();
        EXPECT_EQ(form.PageCourante(), TAssistanteEffaceCompteForm::Termine);
    }
    EXPECT_EQ(Compte(kMartin).ID, 0);
    EXPECT_FALSE(Compte("401").CompteTerminal) << "Dupont is left under it";

    TAssistanteEffaceCompteForm form(nullptr, Base(), TTypeAction::taDeleteCompte, kDupont);
    form.Suivant();
    ASSERT_EQ(form.PageCourante(), TAssistanteEffaceCompteForm::InfoCompte);
    EXPECT_FALSE(form.CBEffaceCompte->isEnabled()) << "used: it cannot be erased";
    EXPECT_THAT(form.Candidats(), ElementsAre("401")) << "its last child: only its official account";
    // The box widens the list to accounts outside the family, such as 512. It is cleared again so
    // that 401 is picked from the narrow list.
    form.CBShowAllCompte->setChecked(true);
    EXPECT_THAT(form.Candidats(), ::testing::Contains("512"));
    form.CBShowAllCompte->setChecked(false);
    ASSERT_TRUE(form.ChoisitCandidat("401"));
    EXPECT_TRUE(form.CBCreerPerso->isEnabled()) << "the last child may be made again under it";
    interaction_.QueueAnswer(Answer::Yes);
    form.Suivant();
    ASSERT_EQ(form.PageCourante(), TAssistanteEffaceCompteForm::Termine);
    EXPECT_EQ(Article(saisie_), "401");
    EXPECT_EQ(Compte(kDupont).ID, 0) << "a personal account is deleted once moved";
    // Read again after the move: 401 was not terminal while Dupont was under it, and becomes a
    // terminal, visible account once its last child is gone.
    const auto officiel = Compte("401");
    EXPECT_TRUE(officiel.CompteTerminal && officiel.Visible) << "no child left";
    EXPECT_THAT(Textes(),
                ::testing::Contains(::testing::HasSubstr("Le compte est utilisé dans votre comptabilité.")));
}

TEST_F(AssistanteEffaceCompte, TheCorrectiveActionOfAnEntryReplacesItsMissingAccount)
{
    // This number looks like a child of 401 but was never added to the chart, so the entry points
    // at a missing account.
    const data::TID orpheline = Saisie("4019999999", "512");
    EXPECT_FALSE(TAssistanteEffaceCompteForm::Execute(nullptr, Base(), "512", kDupont))
        << "both accounts are in the chart: nothing to do";
    // Execute blocks in the dialog's own event loop, so the gestures are queued beforehand and run
    // once that loop turns. Without them nothing would close the dialog and the test would hang.
    QTimer::singleShot(0, [this] {
        auto* form = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        auto* assistante = dynamic_cast<TAssistanteEffaceCompteForm*>(form);
        ASSERT_NE(assistante, nullptr);
        EXPECT_EQ(assistante->windowTitle(), "Assistante de remplacement d'un compte");
        assistante->Suivant();
        // Only the entry's ID is handed to the corrective action; the wizard finds the account to
        // replace from the entry itself.
        EXPECT_EQ(assistante->CompteSelectionne(), "4019999999");
        ASSERT_TRUE(assistante->ChoisitCandidat(kMartin));
        interaction_.QueueAnswer(Answer::Yes);
        assistante->Suivant();
        assistante->btnTerminer->click();
    });
    EXPECT_TRUE(TActionCorrective::Execute(window_.get(), Base(), TTypeAction::taReplaceCompteSaisie,
                                           orpheline, "saisie"));
    EXPECT_EQ(Article(orpheline), kMartin);
    EXPECT_EQ(Article(saisie_), kDupont) << "another entry keeps its account";
}

TEST_F(AssistanteEffaceCompte, WithoutTheChartRightNothingIsShownWhereverItStarts)
{
    auto& rest = Base().RestClient();
    // Every stored rights row with a positive ID loses its administration rights, whichever user
    // or sector it belongs to.
    for (auto droits : rest.RetrieveRows<data::TSQLDroitsSecteur>("ID>?", {Value(std::int64_t{0})})) {
        droits.DroitsAdmin = {};
        rest.Update(droits);
    }
    // The rows were changed directly in the base, so the user context is refreshed before the
    // rights are asked for.
    Base().ContexteUtilisateur().UpdateContexte();
    // Counted just before the two attempts, so that avant + 2 means one dialog for each entry
    // point. No gesture is queued for a modal wizard, since none should open.
    const auto avant = interaction_.asked().size();
    const data::TID orpheline = Saisie("4019999999", "512");
    EXPECT_FALSE(TAssistanteEffaceCompteForm::Execute(nullptr, Base(), TTypeAction::taDeleteCompte, kDupont));
    EXPECT_FALSE(TActionCorrective::Execute(window_.get(), Base(), TTypeAction::taReplaceCompteSaisie,
                                            orpheline, "saisie"));
    EXPECT_EQ(interaction_.asked().size(), avant + 2) << "the rights dialog each time, nothing else";
    EXPECT_EQ(Compte(kDupont).Intitule, "Fournisseur Dupont");
    EXPECT_EQ(Article(orpheline), "4019999999");
}

} // namespace
} // namespace ardela::ui
