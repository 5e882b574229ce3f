// Accounts added from the reference model with their missing ancestors, all or nothing;
// personal accounts restored from the history; the model's changes merged into the base.
#include "accounting/charts/gestion_plan_server_ex.h"

#include "data/model/records_config.h"
#include "plan_fixture.h"
#include "session/reference/model_base_parametrage.h"
#include "session/reference/records_reference.h"

#include <gmock/gmock.h>

namespace ardela::accounting {
namespace {

using data::TSQLPlanComptableInterne;
using data::TSQLPlanComptableOfficiel;
using foundation::Value;
using session::TSQLPlanInterne;
using session::TSQLPlanOfficielComplet;
using testing::kExercice;

// Base type shared by the model rows and the object under test. The last test sets it against 0,
// whose rows are accepted too, and 3, whose rows are not.
constexpr int kTypeBase = 7;

// The chart lives in rest_ and the reference model in bp_, two separate databases, so a test can
// remove an account from one without touching the other. The constructor fills both; each test
// then builds the object under test through Ex().
class GestionPlanServerEx : public testing::PlanFixture {
protected:
    GestionPlanServerEx()
    {
        bp_.CreateMissingTables();
        data::TSQLConfig::SetValeur(rest_, signer_, "Base.TypeBase", 0, 0, "", "",
                                    Value(std::int64_t{kTypeBase}));
        Secteurs(1);
        Utilisateur("rose", {1});
        contexte_.SetUserName("rose");
        for (const auto& [numero, pere, terminal] :
             std::vector<std::tuple<std::string, std::string, bool>>{{"6", "", false},
                                                                     {"60", "6", false},
                                                                     {"606", "60", false},
                                                                     {"6061", "606", false},
                                                                     {"60611", "6061", true},
                                                                     {"4", "", false},
                                                                     {"41", "4", false},
                                                                     {"411", "41", true}}) {
            Modele(numero, pere, terminal);
        }
        // The chart receives five of the eight model accounts and stops at 60 in class 6, so
        // adding 60611 has to bring 606 and 6061 with it.
        Compte("6", "", false);
        Compte("60", "6", false);
        Compte("4", "", false);
        Compte("41", "4", false);
        Compte("411", "41", true);
    }

    data::TID Modele(const std::string& numero, const std::string& pere, bool terminal,
                     std::int64_t typeBase = kTypeBase)
    {
        TSQLPlanOfficielComplet modele;
        modele.IdTypeBase = typeBase;
        modele.Numero = numero;
        modele.ComptePere = pere;
        modele.Intitule = "Modèle " + numero;
        modele.CompteTerminal = terminal;
        modele.Journal = "J" + numero;
        return bp_.Add(modele);
    }
    // Must return void, since ASSERT_TRUE leaves the function with a bare return. It ends this
    // helper alone, and the calling test goes on.
    void SansModele(const std::string& numero)
    {
        TSQLPlanOfficielComplet modele;
        ASSERT_TRUE(bp_.Retrieve("Numero=?", {Value(numero)}, modele));
        bp_.Delete(TSQLPlanOfficielComplet::StaticClass(), modele.ID);
    }
    // A missing account comes back as a default record, because the result of Retrieve is ignored;
    // callers tell the two apart by ID, which is then 0.
    TSQLPlanComptableOfficiel Officiel(const std::string& numero, data::TID exercice = kExercice)
    {
        TSQLPlanComptableOfficiel compte;
        rest_.Retrieve("(Numero=?) and (Exercice=?)", {Value(numero), Value(exercice)}, compte);
        return compte;
    }
    std::vector<std::string> Plan()
    {
        std::vector<std::string> numeros;
        for (const auto& compte : rest_.RetrieveRows<TSQLPlanComptableOfficiel>(
                 "(Exercice=?) ORDER BY Numero", {Value(kExercice)})) {
            numeros.push_back(compte.Numero + ":" + compte.ComptePere);
        }
        return numeros;
    }
    // Builds a new object on each call and destroys the one before, so a reference kept from an
    // earlier call is no longer valid. A null signer makes an object that cannot sign the audit.
    TGestionPlanServerEx& Ex(data::ISignatureService* signer)
    {
        ex_ = std::make_unique<TGestionPlanServerEx>(rest_, bp_, kTypeBase, signer);
        return *ex_;
    }
    TGestionPlanServerEx& Ex() { return Ex(&signer_); }

    data::TSQLRestLocal bp_{":memory:", session::CreateModelBaseParametrage("BP")};
    session::TContexteComptableSimple contexte_{1, 1, kExercice};
    std::unique_ptr<TGestionPlanServerEx> ex_;
};

TEST_F(GestionPlanServerEx, AnAccountComesWithItsMissingAncestorsLabelledByTheModel)
{
    const auto audits = Lignes("PisteAudit");
    // The -1 asks for the official account itself; a positive value there, as with 5 further down,
    // asks for a personal sub-account.
    ASSERT_TRUE(
        Ex().AddCompteTSQLPlanComptableOfficiel(contexte_, "60611", -1, "Fournitures", false, false, 0));
    EXPECT_THAT(Plan(), ::testing::ElementsAre("4:", "41:4", "411:41", "6:", "60:6", "606:60", "6061:606",
                                               "60611:6061"));
    EXPECT_EQ(Officiel("606").Intitule, "Modèle 606");
    EXPECT_EQ(Officiel("6061").Intitule, "Modèle 6061");
    EXPECT_EQ(Officiel("60611").Intitule, "Fournitures") << "the given label goes to the account only";
    EXPECT_EQ(Officiel("60611").Journal, "J60611") << "the columns come from the model";
    EXPECT_TRUE(Officiel("606").Visible);
    EXPECT_TRUE(Officiel("60611").CompteTerminal);
    // One level per account in the chain with the root at 1: 6, 60, 606, 6061, 60611 gives 5.
    EXPECT_EQ(Officiel("60611").Niveau, 5) << "the tree order is rebuilt";
    EXPECT_EQ(Lignes("PisteAudit"), audits + 3) << "each addition is audited";
}

TEST_F(GestionPlanServerEx, AnAdditionThatCannotBeFinishedLeavesTheChartUnchanged)
{
    // avecSignature decides whether Ex() gets a signer, and leve says how the refusal shows: as an
    // exception when the audit cannot be signed, as a false result otherwise.
    struct Cas {
        const char* nom;
        const char* sansModele; // the model row taken away, or nullptr
        bool bypass;
        const char* intitule;
        bool avecSignature;
        bool leve;
    };
    // In the second case 606 is in the model and 6061 is not, so an addition that kept what it had
    // found would leave 606 behind. In the third, bypassing lets the account be absent from the
    // model, but then no label can come from there either.
    const std::vector<Cas> cas = {
        {"the account lacks in the model", "60611", false, "Fournitures", true, false},
        {"an ancestor lacks in the model", "6061", false, "Fournitures", true, false},
        {"bypassed but without a label the row is refused", "60611", true, "", true, false},
        {"the audit cannot be signed", nullptr, false, "Fournitures", false, true},
    };
    const auto avant = Plan();
    const auto audits = Lignes("PisteAudit");
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        if (c.sansModele != nullptr) {
            SansModele(c.sansModele);
        }
        auto& ex = Ex(c.avecSignature ? &signer_ : nullptr);
        if (c.leve) {
            EXPECT_THROW(
                ex.AddCompteTSQLPlanComptableOfficiel(contexte_, "60611", -1, c.intitule, false, c.bypass, 0),
                EGestionPlanServer);
        } else {
            EXPECT_FALSE(ex.AddCompteTSQLPlanComptableOfficiel(contexte_, "60611", -1, c.intitule, false,
                                                               c.bypass, 0));
        }
        EXPECT_EQ(Plan(), avant);
        EXPECT_EQ(Lignes("PisteAudit"), audits);
        if (c.sansModele != nullptr) {
            // Puts the removed row back for the next case, with the parent got by dropping the
            // last digit: 6061 returns under 606.
            const std::string numero = c.sansModele;
            Modele(numero, numero.substr(0, numero.size() - 1), numero == "60611");
        }
    }
    // bypassed, a labelled account missing from the model is added
    SansModele("60611");
    EXPECT_TRUE(
        Ex().AddCompteTSQLPlanComptableOfficiel(contexte_, "60611", -1, "Fournitures", false, true, 0));
    EXPECT_EQ(Officiel("60611").Intitule, "Fournitures");
}

TEST_F(GestionPlanServerEx, APersonalSubAccountHidesItsOfficialAccount)
{
    // The flags are set on the chart's row and not in the model, so a personal account that has
    // them can only have taken them from the chart.
    auto compte = Officiel("411");
    compte.Nominatif = true;
    compte.Cerfa = true;
    rest_.Update(compte);
    // Run while 4110000005 does not exist yet; finding it later in the user's copy therefore shows
    // that the addition passed it on.
    Serveur().PrepareAllPlans(contexte_, false);
    // The number is 411 padded to six digits, 411000, followed by 5 on four digits, 0005:
    // 4110000005.
    ASSERT_TRUE(Ex().AddCompteTSQLPlanComptableOfficiel(contexte_, "411", 5, "Dupont", true, false, 0));
    const auto perso = Officiel("4110000005");
    EXPECT_EQ(perso.ComptePere, "411");
    EXPECT_TRUE(perso.CompteTerminal);
    EXPECT_EQ(perso.Intitule, "Dupont");
    EXPECT_TRUE(perso.Nominatif) << "taken from the base's own account";
    EXPECT_TRUE(perso.Cerfa);
    EXPECT_FALSE(Officiel("411").Visible);
    EXPECT_FALSE(Officiel("411").CompteTerminal);
    EXPECT_THAT(Numeros<data::TSQLPlanComptableOfficielUser>(1, 1), ::testing::Contains("4110000005"))
        << "sent to the users' copies";
    EXPECT_THROW(Ex().AddCompteTSQLPlanComptableOfficiel(contexte_, "4110000005", -1, "", false, false, 0),
                 EGestionPlanServer)
        << "a personal number is no official account";
}

TEST_F(GestionPlanServerEx, AnInsertedAccountAdoptsTheAccountsThatExtendIt)
{
    // 60611 and 606110 begin with 6061 and sit under 606 until it is added; 6071 does not begin
    // with it and must keep its parent 60.
    Compte("606", "60", false);
    Compte("60611", "606", true);
    Compte("606110", "606", true);
    Compte("6071", "60", true);
    // The empty label is accepted here because the model has the account; the same empty label is
    // refused when the model is bypassed and lacks it.
    ASSERT_TRUE(Ex().AddCompteTSQLPlanComptableOfficiel(contexte_, "6061", -1, "", false, false, 0));
    EXPECT_EQ(Officiel("60611").ComptePere, "6061");
    EXPECT_EQ(Officiel("606110").ComptePere, "6061");
    EXPECT_EQ(Officiel("6071").ComptePere, "60");
}

TEST_F(GestionPlanServerEx, APersonalAccountOfTheHistoryIsRestored)
{
    data::TSQLPlanComptableOfficielHistorique historique;
    historique.Numero = "4110000007";
    historique.Exercice.value = kExercice;
    historique.Secteur.value = 1;
    rest_.Add(historique);
    historique.Numero = "411"; // an official account is not restored
    rest_.Add(historique);
    TSQLPlanComptableOfficiel suivant;
    suivant.Numero = "4110000007";
    suivant.ComptePere = "411";
    suivant.Intitule = "Martin";
    suivant.Exercice.value = kExercice + 1;
    rest_.Add(suivant);

    Ex().AjouteComptePersoDepuisHistorique(contexte_);
    const auto restaure = Officiel("4110000007");
    EXPECT_NE(restaure.ID, 0);
    EXPECT_EQ(restaure.Intitule, "Martin") << "the label of the next fiscal year";
    EXPECT_EQ(restaure.ComptePere, "411");
    const auto plan = Plan();
    // A second run finds the account in the chart and must add no duplicate, which would show in
    // the list as a repeated 4110000007:411.
    Ex().AjouteComptePersoDepuisHistorique(contexte_);
    EXPECT_EQ(Plan(), plan) << "restored once";
}

TEST_F(GestionPlanServerEx, TheModelsChangesReachTheAccountAndItsPersonalSubAccounts)
{
    Compte("4110000001", "411", true, 0, "ID1");
    auto perso = Officiel("4110000001");
    // Edited in memory and not written back to bp_: the method works from the record it is given,
    // not from the stored model row.
    TSQLPlanOfficielComplet modele;
    ASSERT_TRUE(bp_.Retrieve("Numero=?", {Value("411")}, modele));
    modele.Intitule = "Clients nouveaux";
    modele.IdSoldeCreditPlus = "CP9";
    EXPECT_TRUE(Ex().UpdateCompteOffFromBPOfficiel(contexte_, modele));
    // The model marks 411 as terminal, but the chart holds 4110000001 under it, and the chart
    // wins.
    EXPECT_FALSE(Officiel("411").CompteTerminal) << "an account with sub-accounts is not terminal";
    EXPECT_EQ(Officiel("411").Intitule, "Clients nouveaux");
    const auto apres = Officiel("4110000001");
    EXPECT_EQ(apres.Intitule, perso.Intitule);
    EXPECT_EQ(apres.ComptePere, "411");
    EXPECT_EQ(apres.IdSoldeCreditPlus, "");
    EXPECT_FALSE(Ex().UpdateCompteOffFromBPOfficiel(contexte_, modele)) << "nothing left to change";
}

TEST_F(GestionPlanServerEx, AnInternalAccountTakesTheParentTheModelGivesIt)
{
    // A has the common type 0, A1 and A1X have the base's own type, and B has type 3, which this
    // base must not take.
    for (const auto& [numero, pere, type] : std::vector<std::tuple<std::string, std::string, std::int64_t>>{
             {"A", "", 0}, {"A1", "A", kTypeBase}, {"A1X", "A", kTypeBase}, {"B", "", 3}}) {
        TSQLPlanInterne modele;
        modele.IdTypeBase = type;
        modele.Numero = numero;
        modele.ComptePere = pere;
        modele.Intitule = "Interne modèle " + numero;
        bp_.Add(modele);
    }
    auto& ex = Ex();
    ASSERT_TRUE(ex.AddCompteTSQLPlanComptableInterne(contexte_, "A1X", false));
    TSQLPlanComptableInterne compte;
    ASSERT_TRUE(rest_.Retrieve("Numero=?", {Value("A1X")}, compte));
    // Cutting one character from A1X would give A1, which the model also holds, so the expected A
    // can only come from the ComptePere column.
    EXPECT_EQ(compte.ComptePere, "A") << "the model's parent, not the number one character shorter";
    EXPECT_TRUE(rest_.Retrieve("Numero=?", {Value("A")}, compte)) << "the common model row";
    EXPECT_FALSE(ex.AddCompteTSQLPlanComptableInterne(contexte_, "B", false)) << "another base type's row";

    // Here a refused account raises EGestionPlanServer, where the object above returned false. No
    // model row at all exists for 709.
    TPlansDepuisReference plans(rest_, bp_, kTypeBase, &signer_);
    EXPECT_THROW(plans.AddCompteTSQLPlanComptableInterne(contexte_, "B", false), EGestionPlanServer);
    EXPECT_THROW(plans.AddCompteTSQLPlanComptableOfficiel(contexte_, "709"), EGestionPlanServer);
}

} // namespace
} // namespace ardela::accounting
