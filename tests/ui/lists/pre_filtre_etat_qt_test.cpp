// The report module's pre-filter through the filter wizard: a cancelled wizard stops the run,
// a validated one hands back its clauses, and the pre-filter is installed for its lifetime only.
#include "ui/lists/pre_filtre_etat_qt.h"

#include "ui/lists/cadre_grille_ardela_fc.h"
#include "ui/lists/filter_wizard.h"
#include "ui/lists/liste_sur_base.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace ardela::ui {
namespace {

class PreFiltreEtat : public testing::ListeSurBase {};

TEST_F(PreFiltreEtat, TheWizardsCancelStopsTheRunAndItsValidationGivesTheClauses)
{
    const auto avant = session::InstallPreFiltreEtat(nullptr);
    EXPECT_EQ(avant, nullptr);
    {
        PreFiltreEtatQt installe;
        session::IPreFiltreEtat* preFiltre = session::InstallPreFiltreEtat(&installe);
        ASSERT_EQ(preFiltre, &installe);
        for (const bool valide : {false, true}) {
            std::string where = "ID IN ('1')";
            std::string order;
            std::string nom;
            // the gesture goes with this scope: a call that shows no window leaves nothing queued
            const QObject portee;
            QTimer::singleShot(0, &portee, [&] {
                auto* wizard = qobject_cast<TFilterWizard*>(QApplication::activeModalWidget());
                ASSERT_NE(wizard, nullptr);
                wizard->CadreGrille()->AddFilterEqual(true, "nom", foundation::Value("Martin"));
                (valide ? wizard->BoutonValider : wizard->BoutonAnnuler)->click();
            });
            const bool suite = preFiltre->FilterWizard(base_.get(), personnes_, false, "Personne",
                                                       data::TFilterSQLType::ftXQuery, where, order, nom);
            EXPECT_EQ(suite, valide);
            EXPECT_EQ(where, valide ? "ID IN ('8')" : "ID IN ('1')");
        }
    }
    EXPECT_EQ(session::InstallPreFiltreEtat(nullptr), nullptr) << "the one before is put back";
}

} // namespace
} // namespace ardela::ui
