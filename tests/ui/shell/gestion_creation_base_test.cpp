// The base creation dialog on the demonstration base of a fresh local server: the dates it
// derives, what it refuses, the base it rebuilds from the reference base, and a failure halfway
// that leaves the base as it was.
#include "ui/shell/gestion_creation_base.h"

#include "data/files/record_fichier_texte.h"
#include "data/model/records_accounting.h"
#include "session/base/base.h"
#include "session/base/base_comptable_fixture.h"
#include "session/config/info_config.h"
#include "session/reference/records_reference.h"
#include "session/reference/reference_tables.h"
#include "testing/foundation/scripted_interaction.h"
#include "ui/foundation/form_progress.h"
#include "ui/screens/shell_frames.h"
#include "ui/session/session_startup_fixture.h"
#include "ui/window/ecran_ardela.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <tuple>

namespace ardela::ui {
namespace {

using foundation::Value;
using namespace login_steps;

// Exercises the creation of an accounting base, from a pure visibility rule to a full rebuild on a
// local server. The first test needs no server: it crosses account flags with the options in use,
// each module case matching the kind of accounting so that the module alone decides. The others
// open a window on the demonstration base, fill its reference base with known rows, drive the
// dialog through its widgets and press Button1Click. Snapshots taken with Lit before and after the
// press show whether anything changed, and interaction_ supplies the answers and records the
// questions.
TEST(VisibiliteCompteOfficiel, TheKindOfAccountingAndTheModulesInUseDecide)
{
    struct Cas {
        const char* Nom;
        bool Paiement, Engagement, Immo, Emprunt, Salaire;
        OptionsCompta Options;
        bool Visible;
    };
    // the values are positional, so reordering the members of OptionsCompta would silently change
    // what the cases test
    const OptionsCompta paiement{true, true, true, false, false};
    const OptionsCompta engagementSansSalaires{false, true, false, true, true};
    const OptionsCompta toutSaufCerfa{true, false, true, true, true};
    for (const Cas& cas : {
             Cas{"a payment account", true, false, false, false, false, paiement, true},
             Cas{"an accrual account on payment accounting", false, true, false, false, false, paiement,
                 false},
             Cas{"an accrual account on accrual accounting", false, true, false, false, false,
                 engagementSansSalaires, true},
             Cas{"a salary account without salaries", false, true, false, false, true, engagementSansSalaires,
                 false},
             Cas{"a depreciation account without depreciation", true, false, true, false, false, paiement,
                 false},
             Cas{"a loan account without loans", true, false, false, true, false, paiement, false},
             Cas{"a loan account with loans", true, false, false, true, false, toutSaufCerfa, true},
             Cas{"the tax receipts play no part", true, false, false, false, true, toutSaufCerfa, true},
         }) {
        session::TSQLPlanOfficielComplet compte;
        compte.Paiement = cas.Paiement;
        compte.Engagement = cas.Engagement;
        compte.Immo = cas.Immo;
        compte.Emprunt = cas.Emprunt;
        compte.Salaire = cas.Salaire;
        EXPECT_EQ(VisibiliteCompteOfficiel(compte, cas.Options), cas.Visible) << cas.Nom;
    }
}

// Registers a recording accounting engine for the whole test. The constructor body runs after the
// member initialisers, so moteur_ already exists when it is handed over.
class GestionCreationBaseTest : public LocalServerStartupTest {
protected:
    GestionCreationBaseTest() { session::TBase::SetMoteurComptable(moteur_); }
    ~GestionCreationBaseTest() override
    {
        // the window goes first, while the engine is still registered; left to the member's own
        // destruction, it would be closed after the engine was cleared
        window_.reset();
        session::TBase::SetMoteurComptable(nullptr);
    }

    // Opens the window on the demonstration base and replaces parts of its reference base with a
    // few known rows. The base returned is reached through window_, which the fixture keeps until
    // its destructor.
    session::TBase& Ouvre()
    {
        FabriqueCadres fabrique;
        // the frames must be registered before the factory is moved into the window
        RegisterShellFrames(fabrique);
        window_ = FenetreSurDemo("marie@exemple.fr", "mot de passe", std::move(fabrique));
        auto& base = *BaseDe(*window_);
        // the reference base's types, one internal account and one list, in place of the shipped ones
        auto& bp = base.RestBaseParametrage();
        bp.Execute("DELETE FROM TypeBase");
        bp.Execute("DELETE FROM PlanInterne");
        // two creatable types and one that is not, so the dialog must offer 2 choices out of 3
        // rows
        for (const auto& [id, nom, creable] :
             {std::tuple{13, "Paroisse", true}, std::tuple{16, "Association", true},
              std::tuple{99, "Ancien", false}}) {
            session::TSQLTypeBase type;
            type.ID = id;
            type.Nom = nom;
            type.Creable = creable;
            bp.Add(type, true, true);
        }
        session::TSQLPlanInterne interne;
        interne.Numero = "1";
        interne.Intitule = "Ressources";
        interne.CompteTerminal = true;
        bp.Add(interne);
        // the text is checked again, unchanged, after the base has been rebuilt
        session::TSQLFichierTexteBP::LoadFromString(bp, "M.\nMme", data::TVFormat::tvListeDeroulante,
                                                    "ListeDeroulante/PersonneTitre.Txt", 16);
        return base;
    }

    // The second creatable type of the reference base.
    static void ChoisitType(TGestionCreationBase& form)
    {
        ASSERT_EQ(form.TypeBase->count(), 2) << "the types that may be created";
        form.TypeBase->setCurrentIndex(1);
        // the handler is called directly, so the choice does not depend on the combo box emitting
        // a signal
        form.TypeBaseChange();
        ASSERT_GT(form.TypeBaseChoisi(), 0);
    }

    // What the dialog may change, to compare before and after.
    struct Etat {
        std::vector<data::TID> Exercices;
        std::size_t Officiels = 0;
        std::size_t CopiesOfficielles = 0;
        std::size_t Internes = 0;
        std::int64_t TypeBase = 0;
        friend bool operator==(const Etat&, const Etat&) = default;
        friend void PrintTo(const Etat& etat, std::ostream* os)
        {
            *os << "exercices " << ::testing::PrintToString(etat.Exercices) << ", plan officiel "
                << etat.Officiels << " (copies " << etat.CopiesOfficielles << "), plan interne "
                << etat.Internes << ", type " << etat.TypeBase;
        }
    };
    // Reads everything from the server again on each call, so a snapshot shows what is stored and
    // not what the dialog holds in memory.
    static Etat Lit(session::TBase& base)
    {
        auto& rest = base.RestClient();
        Etat etat;
        for (const auto& exercice : rest.RetrieveList(data::TSQLExercices::StaticClass(), {}, {}, "ID")) {
            etat.Exercices.push_back(exercice->ID);
        }
        etat.Officiels =
            rest.RetrieveList(data::TSQLPlanComptableOfficiel::StaticClass(), {}, {}, "ID").size();
        etat.CopiesOfficielles =
            rest.RetrieveList(data::TSQLPlanComptableOfficielUser::StaticClass(), {}, {}, "ID").size();
        etat.Internes = rest.RetrieveList(data::TSQLPlanComptableInterne::StaticClass(), {}, {}, "ID").size();
        // -1 stands for a missing or non-numeric setting, which keeps it apart from a stored type
        etat.TypeBase =
            base.InfoConfig().GetValue("Base.TypeBase", session::ConfigScope::None, Value(-1)).ToInt64Or(-1);
        return etat;
    }

    // shared with TBase, so the tests can read what the engine recorded while the dialog was using
    // it
    std::shared_ptr<session::testing::MoteurEnregistreur> moteur_ =
        std::make_shared<session::testing::MoteurEnregistreur>();
    std::unique_ptr<TEcranArDeLa> window_;
};

// The proposed end is one year after the start, less one day. From 29 February 2024 the year leads
// to 28 February 2025, as 2025 has no 29th, and the day less gives the 27th. The year of the
// exercise is that of the end date: July 2024 to June 2025 counts as 2025.
TEST_F(GestionCreationBaseTest, TheEndDateFollowsTheStartAndAYearBeyondTwentyThreeMonthsIsRefused)
{
    auto& base = Ouvre();
    TGestionCreationBase form(base, nullptr);
    EXPECT_EQ(form.DatePicker1->date(), QDate(QDate::currentDate().year(), 1, 1));
    struct Cas {
        QDate Debut;
        QDate Fin;
        int Annee;
    };
    for (const Cas& cas : {Cas{{2025, 1, 1}, {2025, 12, 31}, 2025}, Cas{{2024, 7, 1}, {2025, 6, 30}, 2025},
                           Cas{{2024, 2, 29}, {2025, 2, 27}, 2025}}) {
        form.DatePicker1->setDate(cas.Debut);
        EXPECT_EQ(form.DatePicker2->date(), cas.Fin) << cas.Debut.toString().toStdString();
        EXPECT_EQ(form.AnneeExercice(), cas.Annee);
    }

    const Etat avant = Lit(base);
    // the start is set first, because changing it rewrites the end date
    form.DatePicker1->setDate({2024, 1, 1});
    // 23 months from 1 January 2024 end on 1 December 2025, so this is one day too long
    form.DatePicker2->setDate({2025, 12, 2});
    form.Button1Click();
    EXPECT_EQ(interaction_.asked().back().text, "Durée d'exercice > 23 mois");
    EXPECT_EQ(Lit(base), avant);

    // exactly 23 months is accepted; with every box unchecked only the trail is written
    form.DatePicker2->setDate({2025, 12, 1});
    for (QCheckBox* boite :
         {form.CkTypeBase, form.CkExercice, form.CKPlanInterne, form.CKListe, form.TousComptesVisibles}) {
        boite->setChecked(false);
    }
    form.CKPLanOff->setChecked(false);
    // the progress window is gone when "Fait" is told, not left over the message
    struct VoitLaProgression : ardela::testing::ScriptedInteraction {
        foundation::Answer MessageDialog(const foundation::MessageRequest& request) override
        {
            // the list includes hidden windows, hence the visibility test beside the type test
            for (QWidget* fenetre : QApplication::topLevelWidgets()) {
                progressionVisible |=
                    qobject_cast<TFormProgress*>(fenetre) != nullptr && fenetre->isVisible();
            }
            return ScriptedInteraction::MessageDialog(request);
        }
        bool progressionVisible = false;
    } vue;
    // queued beforehand, because the press asks its question before it returns
    vue.QueueAnswer(foundation::Answer::Ok);
    form.Button1Click();
    ASSERT_FALSE(vue.asked().empty());
    EXPECT_EQ(vue.asked().back().text, "Fait");
    EXPECT_FALSE(vue.progressionVisible);
    EXPECT_EQ(Lit(base), avant);
}

// Stores a type that matches no entry, so the dialog opens without a selection and the press must
// be refused.
TEST_F(GestionCreationBaseTest, WithoutATypeChosenNothingIsWritten)
{
    auto& base = Ouvre();
    // a type that no item offers
    base.InfoConfig().SetValeur("Base.TypeBase", session::ConfigScope::None, "essai",
                                Value(std::int64_t{9999}));
    // reloaded so that the base holds the new type before the dialog is built on it
    base.LoadTypeBase();
    TGestionCreationBase form(base, nullptr);
    EXPECT_EQ(form.TypeBaseChoisi(), -1);
    // the field shows no internal name, only what to choose
    EXPECT_EQ(form.TypeBase->currentText(), QString());
    EXPECT_EQ(form.TypeBase->lineEdit()->placeholderText(), QStringLiteral("Choisissez le type de base"));
    const Etat avant = Lit(base);
    // counted from here, as opening the base may already have asked questions
    const auto demandes = interaction_.asked().size();
    form.Button1Click();
    EXPECT_EQ(interaction_.asked().size(), demandes + 1) << "the refusal, no confirmation";
    EXPECT_EQ(Lit(base), avant);
    // shows that the snapshot really read the stored type; two failed reads would also compare
    // equal, at -1 each
    EXPECT_EQ(avant.TypeBase, 9999);
}

// Breaks the rebuild partway and expects the exception to reach the caller with the years, charts
// and type unchanged.
TEST_F(GestionCreationBaseTest, TheBaseIsRebuiltFromTheReferenceBaseOrLeftAsItWasOnAFailure)
{
    auto& base = Ouvre();
    const Etat avant = Lit(base);
    {
        TGestionCreationBase form(base, nullptr);
        ChoisitType(form);
        form.DatePicker1->setDate({2025, 1, 1});
        // the internal chart's histories cannot be emptied: the whole press is undone
        base.RestClient().Execute("DROP TABLE PlanComptableInterneHistorique");
        interaction_.QueueAnswer(foundation::Answer::Ok);
        EXPECT_THROW(form.Button1Click(), std::exception);
        EXPECT_EQ(Lit(base), avant);
    }
}

// The complete path: choose a type, confirm, then compare the years, the charts, the lists and the
// engine's record with what the reference base and the dates call for.
TEST_F(GestionCreationBaseTest, ApplyingRebuildsTheYearTheChartsAndTheLists)
{
    auto& base = Ouvre();
    TGestionCreationBase form(base, nullptr);
    ChoisitType(form);
    form.DatePicker1->setDate({2025, 1, 1});
    // opening the base may already have prepared charts, so the last check looks for one more and
    // not for a total
    const auto preparations = moteur_->plansPrepares.size();
    interaction_.QueueAnswer(foundation::Answer::Ok);
    form.Button1Click();
    EXPECT_EQ(interaction_.asked().back().text, "Fait");
    const Etat apres = Lit(base);
    // exactly one year may remain, and its ID is the year itself
    EXPECT_THAT(apres.Exercices, ::testing::ElementsAre(2025));
    EXPECT_GT(apres.Officiels, 0u);
    const auto secteurs =
        base.RestClient().RetrieveList(data::TSQLSecteur::StaticClass(), {}, {}, "ID").size();
    const auto utilisateurs =
        base.RestClient().RetrieveList(data::TSQLUtilisateurBase::StaticClass(), {}, {}, "ID").size();
    // each official account is copied for every pair of sector and user: 10 accounts, 2 sectors
    // and 3 users would give 60 copies
    EXPECT_EQ(apres.CopiesOfficielles, apres.Officiels * secteurs * utilisateurs);
    EXPECT_GT(apres.Internes, 0u);
    EXPECT_EQ(apres.TypeBase, form.TypeBaseChoisi());
    for (const char* liste : TGestionCreationBase::ListesParDefaut()) {
        // the names are stored with a leading slash; a size of 1 rules out both a missing list and
        // a duplicate
        EXPECT_EQ(base.RestClient()
                      .RetrieveList(data::TSQLFichierTexte::StaticClass(), "nomfichier=?",
                                    {Value(std::string("/") + liste)}, "ID")
                      .size(),
                  1u)
            << liste;
    }
    // keeps the loop above from passing on an empty or shortened set of lists
    EXPECT_EQ(TGestionCreationBase::ListesParDefaut().size(), 21u);
    // the text put in the reference base by Ouvre, found here under its name in the accounting
    // base
    EXPECT_EQ(data::TSQLFichierTexte::GetTexte(base.RestClient(), "/PersonneTitre.Txt"), "M.\nMme");
    EXPECT_EQ(moteur_->plansPrepares.size(), preparations + 1)
        << "the user copies of every chart built again";
}

} // namespace
} // namespace ardela::ui
