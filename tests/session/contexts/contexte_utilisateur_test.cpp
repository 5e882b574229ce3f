/*
 * Drives the user context over a small local base and checks both what it answers and what it
 * leaves behind. Tests write the saved form straight into the user's Data blob, let the context
 * load or change, then compare its rights, the blob and a count of notifications. A change that
 * takes effect saves the form, recomputes the rights and calls the listeners; read-only contexts
 * and the fake user leave the blob alone. The last tests check the progress reported along the
 * way.
 */
#include "session/contexts/contexte_utilisateur.h"

#include "data/stores/sql_rest_local.h"
#include "testing/foundation/temp_folder.h"
#include "testing/session/session_builders.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace ardela::session {
namespace {

using DA = TDroitAdmin;
using DC = TDroitCompta;
using DF = TDroitFichier;

// A base with three sectors, the fiscal years 2024 and 2025 (IDs are years) and the user
// "marie" (SUID M1, group G1) holding rows on sectors 2 and 3 only; the group holds rows on
// sectors 1 and 3.
class ContexteUtilisateurTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto model = std::make_shared<const data::TSQLModel>(
            std::vector<const foundation::ClassDescriptor*>{
                &data::TSQLAuthGroup::StaticClass(), &data::TSQLUtilisateurBase::StaticClass(),
                &data::TSQLSecteur::StaticClass(), &data::TSQLDroitsSecteur::StaticClass(),
                &data::TSQLExercices::StaticClass()},
            "root");
        rest_ = std::make_unique<data::TSQLRestLocal>((folder_.path() / "base.s3db").string(), model);
        rest_->CreateMissingTables();
        for (int n = 0; n < 3; ++n) {
            data::TSQLSecteur secteur;
            rest_->Add(secteur);
        }
        for (TID year : {2024, 2025}) {
            data::TSQLExercices exercice;
            exercice.ID = year;
            // The result of the comparison is what gets assigned: 2024 is closed, 2025 is open.
            exercice.Cloturee = year == 2024;
            rest_->Add(exercice, true, true);
        }
        data::TSQLUtilisateurBase marie;
        marie.LogonName = "marie@asso.fr";
        marie.SUID = "M1";
        // Added in lower case while the rights below name G1: the tests rely on the two being
        // matched whatever the case.
        marie.AddGroupe("g1");
        userId_ = rest_->Add(marie);
        // The rows are spread so that the source of a right can be told: sector 1 comes only
        // through the group, sector 2 only through marie, and sector 3 through both, where the
        // group alone brings mailing.
        Grant("G1", 1, {}, {DC::dcEdition}, {DA::daSauvegarde});
        Grant("M1", 2, {DF::dfLecture}, {DC::dcLecture}, {});
        Grant("M1", 3, {DF::dfLecture, DF::dfEdition}, {}, {});
        Grant("G1", 3, {DF::dfMailing}, {}, {});
    }

    void Grant(const std::string& suid, TID secteur, TDroitsFichier fichier, TDroitsCompta compta,
               TDroitsAdmin admin)
    {
        ardela::testing::AddRights(*rest_, secteur, {fichier, compta, admin}, suid);
    }

    void Save(const std::string& text)
    {
        rest_->UpdateBlob(data::TSQLUtilisateurBase::StaticClass(), userId_, "Data",
                          foundation::Bytes(text.begin(), text.end()));
    }

    std::string Saved()
    {
        const auto bytes = rest_->RetrieveBlob(data::TSQLUtilisateurBase::StaticClass(), userId_, "Data");
        return {bytes.begin(), bytes.end()};
    }

    std::unique_ptr<TContexteUtilisateur> Contexte(TID user, bool readOnly = false)
    {
        auto contexte = std::make_unique<TContexteUtilisateur>(rest_.get(), user, readOnly);
        // assistance_ is read when the context asks, not when it is built; left empty, it matches
        // no named user.
        contexte->SetMembreAssistance([this](const std::string& logon) { return logon == assistance_; });
        contexte->AddChangeNotify(this, [this](TContexteUtilisateur&) { ++changes_; });
        return contexte;
    }

    ardela::testing::TempFolder folder_;
    std::unique_ptr<data::TSQLRestLocal> rest_;
    TID userId_ = 0;
    int changes_ = 0;
    std::string assistance_;
};

TEST_F(ContexteUtilisateurTest, TheSavedFormIsCompactInMemberOrderAndAMissingMemberKeepsItsValue)
{
    auto contexte = Contexte(userId_);
    Save(R"({"ExerciceID":2025,"SecteurID":3,"AutoOpen":true})");
    ASSERT_TRUE(contexte->Load(nullptr, false));
    EXPECT_EQ(contexte->ToJson(), R"({"UtilisateurID":1,"ExerciceID":2025,"SecteurID":3,"AutoOpen":true})");

    // The cases run on one context, so each starts from what the previous one left: after the
    // first, the sector stays 2. A member of the wrong type counts as missing, as with the year
    // given as text and AutoOpen given as 1. UtilisateurID is not taken from the text, so 99
    // leaves 1.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"SecteurID":2})", R"({"UtilisateurID":1,"ExerciceID":2025,"SecteurID":2,"AutoOpen":true})"},
        {R"({"AutoOpen":false,"UtilisateurID":99})",
         R"({"UtilisateurID":1,"ExerciceID":2025,"SecteurID":2,"AutoOpen":false})"},
        {R"({"ExerciceID":"2024","AutoOpen":1})",
         R"({"UtilisateurID":1,"ExerciceID":2025,"SecteurID":2,"AutoOpen":false})"},
        {R"({})", R"({"UtilisateurID":1,"ExerciceID":2025,"SecteurID":2,"AutoOpen":false})"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_TRUE(contexte->FromJson(text)) << text;
        EXPECT_EQ(contexte->ToJson(), expected) << text;
    }
    // Text that is empty, broken or not a JSON object is refused as a whole, unlike the empty
    // object above.
    for (const char* text : {"", "[1]", "42", "{\"ExerciceID\":", "null"}) {
        EXPECT_FALSE(contexte->FromJson(text)) << text;
    }
    auto copie = Contexte(userId_);
    ASSERT_TRUE(copie->FromJson(contexte->ToJson()));
    EXPECT_EQ(copie->ToJson(), contexte->ToJson());
}

TEST_F(ContexteUtilisateurTest, LoadReplacesASectorNoLongerAllowedAndComputesTheRights)
{
    Save(R"({"UtilisateurID":1,"ExerciceID":2025,"SecteurID":5,"AutoOpen":false})");
    auto contexte = Contexte(userId_);
    EXPECT_TRUE(contexte->Load(nullptr, false));
    // Sector 5 is not among marie's, so the first allowed one takes its place. The group's row on
    // sector 1 does not open that sector to her.
    EXPECT_EQ(contexte->SecteurID(), 2);
    EXPECT_EQ(contexte->GetSecteurIDAutorise(), (std::vector<TID>{2, 3}));
    EXPECT_TRUE(contexte->ConsulterFichier());
    EXPECT_FALSE(contexte->EditerFichier());
    EXPECT_TRUE(contexte->ConsulterCompta());
    EXPECT_FALSE(contexte->EditerCompta());
    // This right is granted on sector 1 only, yet it holds while the context is on sector 2: it is
    // not tied to the current sector.
    EXPECT_TRUE(contexte->Droits().DroitsAdmin.Contains(DA::daSauvegarde));
    EXPECT_EQ(changes_, 0);
    EXPECT_EQ(Saved(), R"({"UtilisateurID":1,"ExerciceID":2025,"SecteurID":5,"AutoOpen":false})");
    ASSERT_NE(contexte->Exercice(), nullptr);
    EXPECT_EQ(contexte->Exercice()->ID, 2025);

    // With true, the replaced sector is also saved and announced; the Load above, with false,
    // corrected it in memory only.
    EXPECT_TRUE(contexte->Load(nullptr, true));
    EXPECT_EQ(changes_, 1);
    EXPECT_EQ(Saved(), R"({"UtilisateurID":1,"ExerciceID":2025,"SecteurID":2,"AutoOpen":false})");
}

TEST_F(ContexteUtilisateurTest, AnEmptyOrBrokenSavedContextLoadsFalse)
{
    // The last text is valid JSON, but it names no year and is refused too. Each text gets a new
    // context, so no year is left over from an earlier one.
    for (const char* text : {"", "not json", R"([2025,2])", R"({"SecteurID":2})"}) {
        Save(text);
        auto contexte = Contexte(userId_);
        EXPECT_FALSE(contexte->Load(nullptr, true)) << text;
        EXPECT_EQ(changes_, 0) << text;
    }
}

TEST_F(ContexteUtilisateurTest, EveryEffectiveChangeIsSavedRecomputedAndAnnounced)
{
    auto contexte = Contexte(userId_);
    contexte->SetExerciceSecteur(2025, 3);
    EXPECT_EQ(changes_, 1);
    EXPECT_EQ(Saved(), R"({"UtilisateurID":1,"ExerciceID":2025,"SecteurID":3,"AutoOpen":false})");
    // Rights on a sector add up: marie's own row gives reading and editing, the group's gives
    // mailing. Her accounting right is on sector 2, so it is gone here.
    EXPECT_TRUE(contexte->EditerFichier());
    EXPECT_TRUE(contexte->Droits().DroitsFichier.Contains(DF::dfMailing));
    EXPECT_FALSE(contexte->ConsulterCompta());

    // The blob is emptied so that a needless save would show: asking again for year 2025 and
    // sector 3 must neither write nor notify.
    Save("");
    contexte->SetExerciceSecteur(2025, 3);
    EXPECT_EQ(changes_, 1);
    EXPECT_EQ(Saved(), "");

    contexte->SetSecteurID(2);
    EXPECT_EQ(changes_, 2);
    EXPECT_EQ(contexte->ExerciceID(), 2025);
    EXPECT_TRUE(contexte->ConsulterCompta());
    contexte->SetAutoOpen(false);
    EXPECT_EQ(Saved(), R"({"UtilisateurID":1,"ExerciceID":2025,"SecteurID":2,"AutoOpen":false})");

    contexte->RemoveChangeNotify(this);
    contexte->SetExerciceID(2024);
    EXPECT_EQ(changes_, 2);
    EXPECT_TRUE(contexte->ContexteComptable().GetExerciceCloture());
    EXPECT_EQ(contexte->GetWhereClause(true, true, "S"), "((S.Exercice=:(2024):) and (S.Secteur=:(2):))");
    contexte->SetSecteurID(1);
    // Sector 1 puts no sector condition in the clause, where sector 2 did just before.
    EXPECT_EQ(contexte->GetWhereClause(true, true), "((Exercice=:(2024):))");
    EXPECT_EQ(contexte->NomFichierParametrageUser(), "DefautUser1.ini");
}

TEST_F(ContexteUtilisateurTest, AReadOnlyContextSavesNothingAndCallsNobody)
{
    auto contexte = Contexte(userId_, true);
    contexte->SetExerciceSecteur(2025, 3);
    contexte->SetAutoOpen(true);
    EXPECT_EQ(changes_, 0);
    EXPECT_EQ(Saved(), "");
    // marie may read files in sector 3, but a read-only context does not recompute its rights on a
    // change.
    EXPECT_FALSE(contexte->ConsulterFichier());
}

TEST_F(ContexteUtilisateurTest, TheFakeUserHasNoRowNoRightsAndSavesNothing)
{
    auto contexte = Contexte(-1);
    // Load succeeds for ID -1 although there is no saved form to read, whereas an empty form makes
    // it fail for a real user.
    EXPECT_TRUE(contexte->Load(nullptr, true));
    EXPECT_EQ(contexte->Utilisateur(), nullptr);
    contexte->SetExerciceSecteur(2025, 2);
    EXPECT_TRUE(contexte->Droits().DroitsFichier.Empty());
    EXPECT_EQ(Saved(), "");
    // Asking for no right is granted even to a user who holds none; asking for a single one is
    // enough to be refused.
    EXPECT_TRUE(contexte->IsAllowed({}, {}, {}));
    EXPECT_FALSE(contexte->IsAllowed({DF::dfLecture}, {}, {}));

    const auto comptable = TContexteComptable::CreateFakeUser(rest_.get());
    EXPECT_EQ(comptable->GetUtilisateurID(), 0);
    EXPECT_THROW(comptable->SetUtilisateurID(3), foundation::Error);
}

TEST_F(ContexteUtilisateurTest, RowsAndNeighbourYearsOfAnAccountingContext)
{
    // Sector 9 has no row: the context can still be built on it, and GetSecteur below returns
    // null.
    TContexteComptableSimple contexte(userId_, 9, 2025);
    EXPECT_TRUE(contexte.ExisteExerciceNMoins1(*rest_));
    EXPECT_FALSE(contexte.ExisteExerciceNPlus1(*rest_));
    EXPECT_TRUE(contexte.EstUneBaseSectorisee(*rest_));
    ASSERT_NE(contexte.GetExercice(*rest_), nullptr);
    EXPECT_EQ(contexte.GetSecteur(*rest_), nullptr);
    EXPECT_EQ(contexte.GetUtilisateur(*rest_)->LogonName, "marie@asso.fr");
    // Only sector 1 remains after these two deletions, and a base with a single sector does not
    // count as divided.
    rest_->Delete(data::TSQLSecteur::StaticClass(), 2);
    rest_->Delete(data::TSQLSecteur::StaticClass(), 3);
    EXPECT_FALSE(contexte.EstUneBaseSectorisee(*rest_));
}

TEST_F(ContexteUtilisateurTest, ASupportMemberSeesEverySectorAndHoldsEveryRight)
{
    const TID supportId = ardela::testing::AddUser(*rest_, "xavier@ardela.fr", "S1");
    assistance_ = "xavier@ardela.fr";
    auto contexte = Contexte(supportId);
    EXPECT_EQ(contexte->GetSecteurIDAutorise(), (std::vector<TID>{1, 2, 3}));
    // The order makes each sector differ from the one before, since asking for the current pair
    // again is ignored. The test grants this user no rights row, so the rights come from the
    // support check.
    for (TID secteur : {1, 3, 2}) {
        contexte->SetExerciceSecteur(2025, secteur);
        EXPECT_EQ(contexte->Droits().DroitsAdmin, TDroitsAdmin::All()) << secteur;
        EXPECT_TRUE(contexte->IsDeveloppeur()) << secteur;
    }
}

TEST_F(ContexteUtilisateurTest, LoadAndChangeReportTheirStepsAndPublishTheChangeProgress)
{
    Save(R"({"ExerciceID":2025,"SecteurID":3})");
    struct Case {
        const char* name;
        bool faireDoChange;
        std::vector<std::string> reports;
    };
    const std::vector<Case> cases{
        {"with the change",
         true,
         {"0/100 ", "7/100 ", "23/100 ", "100/100 Mise à jour des autres contextes"}},
        {"without", false, {"0/100 ", "33/100 ", "100/100 "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> reports;
        foundation::TProgress parent(1);
        parent.SetOnProgress([&](int position, int maximum, const std::string& msg) {
            reports.push_back(std::to_string(position) + "/" + std::to_string(maximum) + " " + msg);
        });
        auto contexte = Contexte(userId_);
        // The starting text keeps three outcomes distinct: never called, called with no published
        // progress, and called with its message.
        std::string vu = "not called";
        contexte->AddChangeNotify(&vu, [&](TContexteUtilisateur&) {
            const auto* published = TContexteUtilisateur::ProgressChangementContexte();
            vu = published != nullptr ? published->Msg() : "none";
        });
        EXPECT_TRUE(contexte->Load(&parent, c.faireDoChange));
        EXPECT_EQ(reports, c.reports);
        EXPECT_EQ(vu, c.faireDoChange ? "Mise à jour des autres contextes" : "not called");
        // The progress is published only while the change runs, so a listener must not keep the
        // pointer.
        EXPECT_EQ(TContexteUtilisateur::ProgressChangementContexte(), nullptr);
    }
}

TEST_F(ContexteUtilisateurTest, AChangeReportsItsThreeSteps)
{
    std::vector<std::string> reports;
    foundation::TProgress parent(1);
    parent.SetOnProgress([&](int position, int maximum, const std::string& msg) {
        reports.push_back(std::to_string(position) + "/" + std::to_string(maximum) + " " + msg);
    });
    auto contexte = Contexte(userId_);
    // Of 102 units, 1/102 rounds down to 0 percent and 2/102 to 1, which is why the second report
    // stands at 1.
    contexte->SetExerciceSecteur(2025, 2, &parent);
    // Weighted 1, 1 and 100: the update step ends below one percent, so only its neighbours show.
    EXPECT_EQ(reports, (std::vector<std::string>{"0/100 Sauvegarde du contexte",
                                                 "1/100 Mise à jour des autres contextes",
                                                 "100/100 Mise à jour des autres contextes"}));
}

} // namespace
} // namespace ardela::session
