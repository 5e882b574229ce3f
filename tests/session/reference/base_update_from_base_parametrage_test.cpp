#include "session/reference/base_update_from_base_parametrage.h"

#include "data/audit/piste_audit.h"
#include "data/connection/qd_connection.h"
#include "data/connection/qd_memory_table.h"
#include "data/model/model_ardela.h"
#include "data/model/records_accounting.h"
#include "data/model/records_config.h"
#include "data/model/sql_utilisateur_base.h"
#include "data/signatures/signature_service.h"
#include "foundation/core/date_time.h"
#include "foundation/text/text_case.h"
#include "session/contexts/contexte_comptable.h"
#include "session/reference/model_base_parametrage.h"
#include "session/reference/records_reference.h"
#include "session/reference/reference_tables.h"
#include "testing/data/standin_fixture.h"
#include "testing/foundation/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

namespace ardela::session {
namespace {

using foundation::Value;

// Written both to the member base's configuration and to the reference accounts; the refresh has
// to match the two, so an account of another type must not come across.
constexpr int kType = 7;

// The chart server as the refresh sees it: adds the official and internal accounts straight
// into the charts, and fails on the account it is told to.
class PlansFaux : public IGestionPlanServerEx {
public:
    // The connection is borrowed, not owned, so it must outlive this object.
    explicit PlansFaux(data::TQDConnection& base) : base_(base) {}

    void AddCompteTSQLPlanComptableOfficiel(TContexteComptableCustom& contexte,
                                            const std::string& numero) override
    {
        // Throws before anything is written or recorded, so the failing number never reaches
        // ajouts: with "101" set, the list ends as "1", "10".
        if (numero == echecSur) {
            throw foundation::Error("Le compte " + numero + " ne peut pas être ajouté");
        }
        // Checked on each official account added: the refresh has to act under the system
        // identity, not under one of the two users of the base.
        EXPECT_EQ(contexte.GetUtilisateurID(), -1);
        EXPECT_EQ(contexte.GetUserName(), "ArDeLa - Système");
        data::TSQLPlanComptableOfficiel compte;
        compte.Numero = numero;
        compte.Exercice.value = contexte.GetExerciceID();
        base_.RestClient()->Add(compte);
        ajouts.push_back(numero);
    }
    // Answers false without touching the base, so as far as this fake goes an existing account
    // never counts as modified.
    bool UpdateCompteOffFromBPOfficiel(TContexteComptableCustom&, const TSQLPlanOfficielComplet&) override
    {
        return false;
    }
    void AjouteComptePersoDepuisHistorique(TContexteComptableCustom&) override {}
    void UpdateComptesTSQLPLanCompteOfficielUser(TContexteComptableCustom&) override {}
    void AddCompteTSQLPlanComptableInterne(TContexteComptableCustom& contexte, const std::string& numero,
                                           bool) override
    {
        data::TSQLPlanComptableInterne compte;
        compte.Numero = numero;
        compte.Exercice.value = contexte.GetExerciceID();
        base_.RestClient()->Add(compte);
        // The prefix keeps both kinds apart in the single list: internal account "800" is recorded
        // as "I800". This method ignores echecSur, so only official accounts can be made to fail.
        ajouts.push_back("I" + numero);
    }
    bool UpdateCompteInterneFromBPInterne(TContexteComptableCustom&, const TSQLPlanInterne&) override
    {
        return false;
    }
    void UpdateComptesTSQLPlanCompteInterneUser(TContexteComptableCustom&) override {}

    std::string echecSur;
    std::vector<std::string> ajouts;

private:
    data::TQDConnection& base_;
};

// A member base of type 7 with two users, an open fiscal year 2024 and a closed one 2023, and a
// reference base with a chart, an internal chart and keywords of that type.
// The member base is of either kind.
enum class Kind { Local, Http };

class BaseUpdateTest : public ::testing::TestWithParam<Kind> {
protected:
    // The initializers run in member declaration order. MemberBase() uses folder_ and may fill
    // standin_, so both must already be constructed, and plans_ needs base_ to exist because it
    // dereferences it.
    BaseUpdateTest()
        : bp_(data::TQDConnection::CreateLocal((folder_.path() / "BP.s3db").string())), base_(MemberBase()),
          plans_(*base_)
    {
        // The model is set before Connect, as MemberBase() also arranges for the local member
        // base.
        bp_->Model = CreateModelBaseParametrage("BP");
        bp_->Connect();
        base_->Connect();
        // Signed with the same signer_ that Update() later passes to the refresh.
        data::TSQLConfig::SetValeur(Base(), signer_, "Base.TypeBase", 0, 0, "", "", Value(kType));
        for (const char* logon : {"rose", "marc"}) {
            data::TSQLUtilisateurBase utilisateur;
            utilisateur.LogonName = logon;
            Base().Add(utilisateur);
        }
        // One closed year and one open one, so a test can tell that 2024 is filled while 2023
        // stays empty.
        Exercice(2023, true);
        Exercice(2024, false);
        for (const char* numero : {"1", "10", "101"}) {
            TSQLPlanOfficielComplet compte;
            compte.IdTypeBase = kType;
            compte.Numero = numero;
            BP().Add(compte);
        }
        // Belongs to type 3, not 7: if the refresh ignored the type, "2" would show up in the list
        // of added accounts.
        TSQLPlanOfficielComplet autreType;
        autreType.IdTypeBase = 3;
        autreType.Numero = "2";
        BP().Add(autreType);
        TSQLPlanInterne interne;
        interne.Numero = "800";
        BP().Add(interne);
        // Returns the ID of the inserted word, which the couple below stores as its reference; the
        // words must therefore be added before the couple, and the couple before the link.
        const auto mot = [&](const std::string& texte) {
            TSQLMots ligne;
            ligne.Mot = texte;
            ligne.MotTri = texte;
            return BP().Add(ligne);
        };
        TSQLCoupleMot couple;
        couple.IdMot1 = mot("Quête");
        couple.IdMot2 = mot("%%INTITULE%%");
        TSQLLienMot lien;
        lien.IdCoupleMot = BP().Add(couple);
        lien.NumeroPlanOfficiel = "101";
        BP().Add(lien);
        // the user's own keyword, which the refresh keeps
        data::TSQLListemotsclefs perso;
        // Perso is left untouched here, whereas the keyword brought in by the refresh is looked up
        // with Perso>0.
        perso.Mot1 = "Kermesse";
        perso.NumeroPlanOfficiel = "101";
        Base().Add(perso);
    }

    std::unique_ptr<data::TQDConnection> MemberBase()
    {
        if (GetParam() == Kind::Http) {
            standin_ = std::make_unique<data::testing::StandinFixture>(data::CreateModelArdela("membres"));
            return standin_->Connection();
        }
        auto local = data::TQDConnection::CreateLocal((folder_.path() / "membres.s3db").string());
        local->Model = data::CreateModelArdela("membres");
        return local;
    }
    data::TSQLRest& Base() { return *base_->RestClient(); }
    data::TSQLRest& BP() { return *bp_->RestClient(); }
    void Exercice(data::TID annee, bool cloture)
    {
        data::TSQLExercices exercice;
        // The year doubles as the row ID, which is why the tests can filter on Exercice=2024
        // without looking up an ID first.
        exercice.ID = annee;
        exercice.DebutExercice = foundation::EncodeDate(static_cast<int>(annee), 1, 1);
        exercice.FinExercice = foundation::EncodeDate(static_cast<int>(annee), 12, 31);
        exercice.Cloturee = cloture;
        Base().Add(exercice, true, true);
    }
    // Every row of the tables the refresh may touch, and of the audit trail.
    std::map<std::string, std::string> Contenu()
    {
        std::map<std::string, std::string> contenu;
        for (const char* table :
             {"Listemotsclefs", "PlanComptableOfficiel", "PlanComptableOfficielUser", "PlanComptableInterne",
              "PlanComptableInterneUser", "PlanAnalytique1", "PlanAnalytique2", "PlanAnalytique3",
              "PlanAnalytique1User", "PlanAnalytique2User", "PlanAnalytique3User", "PisteAudit"}) {
            // every column but the change counter, which a row written back raises
            const auto lignes = base_->CreateMemoryTable(table, "", {});
            // Creates the entry even when the table has no rows, so empty tables take part in the
            // comparison too.
            std::string& texte = contenu[table];
            for (int ligne = 0; ligne < lignes->RecordCount(); ++ligne) {
                for (int champ = 0; champ < lignes->FieldCount(); ++champ) {
                    if (!foundation::SameText(lignes->FieldDefs()[static_cast<std::size_t>(champ)].Name,
                                              "version")) {
                        // Each cell ends with a semicolon and each row with a newline, null being
                        // spelled out: the cells 5 and null give "5;null;".
                        texte += lignes->CellAt(ligne, champ).ToTextOr("null") + ";";
                    }
                }
                texte += "\n";
            }
        }
        return contenu;
    }
    // The values go with the named parameters in order of appearance: in "(Numero=:n) and
    // (Exercice=:e)", the first value is the number and the second the year.
    int Lignes(const std::string& table, const std::string& where = {},
               const std::vector<Value>& valeurs = {})
    {
        return base_->TableRecordCount(table, where, valeurs);
    }
    bool Update(bool& officiel, bool& interne)
    {
        return TBaseUpdateFromBaseParametrage::Update(*base_, BP(), signer_, plans_, officiel, interne);
    }

    ardela::testing::TempFolder folder_;
    data::THmacSignatureService signer_{"clé de test"};
    std::unique_ptr<data::testing::StandinFixture> standin_;
    std::unique_ptr<data::TQDConnection> bp_;
    std::unique_ptr<data::TQDConnection> base_;
    PlansFaux plans_;
};

TEST_P(BaseUpdateTest, RefreshesTheOpenYearsAsTheSystemUserAndASecondRunChangesNothing)
{
    bool officiel = false;
    bool interne = false;
    ASSERT_TRUE(Update(officiel, interne));
    EXPECT_TRUE(officiel);
    EXPECT_TRUE(interne);
    // The order matters as well: official accounts from shortest to longest number, then the
    // internal one. Account "2" of type 3 is absent.
    EXPECT_THAT(plans_.ajouts, ::testing::ElementsAre("1", "10", "101", "I800"));
    EXPECT_EQ(Lignes("PlanComptableOfficiel", "Exercice=:e", {Value(2023)}), 0) << "closed year left alone";
    for (const char* plan : {"PlanAnalytique1", "PlanAnalytique2", "PlanAnalytique3"}) {
        SCOPED_TRACE(plan);
        EXPECT_EQ(Lignes(plan, "(Numero=:n) and (Exercice=:e)", {Value("9999"), Value(2024)}), 1);
        // The fixture created two users, rose and marc, so account 9999 of each analytic plan
        // needs two user rows for 2024.
        EXPECT_EQ(
            Lignes(std::string(plan) + "User", "(Numero=:n) and (Exercice=:e)", {Value("9999"), Value(2024)}),
            2)
            << "one per user";
        EXPECT_EQ(Lignes(plan, "Exercice=:e", {Value(2023)}), 0);
    }
    EXPECT_EQ(Lignes("Listemotsclefs", "(Perso>:p) and (Mot1=:m)", {Value(0), Value("Quête")}), 1);
    EXPECT_EQ(Lignes("Listemotsclefs", "Mot1=:m", {Value("Kermesse")}), 1);
    const auto messages = base_->CreateMemoryTable("PisteAudit", "", {})->SaveToString();
    EXPECT_THAT(messages, ::testing::HasSubstr("Fin de la màj plan comptable Officiel sur exercice 2024"));
    EXPECT_THAT(messages, ::testing::Not(::testing::HasSubstr("sur exercice 2023")));

    const auto apres = Contenu();
    // Emptied so that the list shows only what the second run adds.
    plans_.ajouts.clear();
    ASSERT_TRUE(Update(officiel, interne));
    EXPECT_FALSE(officiel);
    EXPECT_FALSE(interne);
    EXPECT_TRUE(plans_.ajouts.empty());
    auto encore = Contenu();
    // The trail is left out of the comparison: only the accounts, plans and keywords have to be
    // identical after a second run.
    encore.erase("PisteAudit");
    auto attendu = apres;
    attendu.erase("PisteAudit");
    EXPECT_EQ(encore, attendu);
}

TEST_P(BaseUpdateTest, ARefreshThatFailsHalfwayLeavesTheBaseAsItWas)
{
    // The keywords are replaced, two accounts added and audit messages written before the third
    // account fails.
    plans_.echecSur = "101";
    auto avant = Contenu();
    bool officiel = false;
    bool interne = false;
    EXPECT_THROW(Update(officiel, interne), foundation::Error);
    // Shows that the failure came after real writes, so the comparison below tests an undo and not
    // a refresh that stopped before starting.
    EXPECT_THAT(plans_.ajouts, ::testing::ElementsAre("1", "10"));
    auto apres = Contenu();
    if (GetParam() == Kind::Http) {
        // no transaction there: the tables are put back, the trail keeps the attempt
        EXPECT_NE(apres["PisteAudit"], avant["PisteAudit"]);
        apres.erase("PisteAudit");
        avant.erase("PisteAudit");
    }
    // For the local base the trail is still in both maps, so the messages written before the
    // failure must have disappeared with the rest.
    EXPECT_EQ(apres, avant);
}

// Each TEST_P runs once per kind, which makes four runs for the two tests.
INSTANTIATE_TEST_SUITE_P(BothKinds, BaseUpdateTest, ::testing::Values(Kind::Local, Kind::Http));

} // namespace
} // namespace ardela::session
