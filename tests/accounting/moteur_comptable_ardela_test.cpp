// The accounting engine of the open bases: the split of account numbers, the parts not yet
// served, and a demonstration base of the local server opened with it end to end.
#include "accounting/moteur_comptable_ardela.h"

#include "data/audit/piste_audit_dataset.h"
#include "data/connection/qd_connection.h"
#include "data/connection/qd_memory_table.h"
#include "data/connection/qd_session.h"
#include "data/model/model_ardela.h"
#include "data/model/records_accounting.h"
#include "data/model/records_config.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/core/date_time.h"
#include "server/dispatch/service_registry.h"
#include "server/registration.h"
#include "session/base/base.h"
#include "session/contexts/contexte_comptable.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/login/local_server.h"
#include "session/reference/base_update_from_base_parametrage.h"
#include "testing/data/process_state.h"
#include "testing/foundation/temp_folder.h"
#include "testing/session/session_builders.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace ardela::accounting {
namespace {

using foundation::Value;

class MoteurComptable : public ::testing::Test {
protected:
    // The engine pointer is static on TBase and would outlive the test, so it is cleared here,
    // even when an ASSERT ended the test early. The body runs before the members are destroyed, so
    // the temporary folder still exists while the process state is reset.
    ~MoteurComptable() override
    {
        session::TBase::SetMoteurComptable(nullptr);
        data::testing::ResetProcessState();
    }

    // Declared before moteur_, whose initialiser builds its document path from this folder.
    ardela::testing::TempFolder folder_;
    MoteurComptableArdela moteur_{(folder_.path() / "Documents").string() + "/"};
};

// The split is checked on a bare member base with the engine called directly, without opening a
// TBase.
TEST_F(MoteurComptable, AnOfficialAccountHasNoPersonalPartAndAPersonalOneKeepsItsNumber)
{
    const auto membres =
        ardela::testing::CreateMemberBase((folder_.path() / "membres.s3db").string(), "membres");
    auto& rest = *membres;
    // Two accounts are enough: 411 without a parent, and 4110000012 whose parent is 411. Both
    // carry the year 2024 that is also given to the context below.
    for (const auto& [numero, pere] : {std::pair{"411", ""}, std::pair{"4110000012", "411"}}) {
        data::TSQLPlanComptableOfficiel compte;
        compte.Numero = numero;
        compte.ComptePere = pere;
        compte.Exercice.value = 2024;
        rest.Add(compte);
    }
    session::TContexteComptableSimple contexte(1, 1, 2024);
    // Taking 411 off 4110000012 leaves 0000012, which reads as 12, with either value of the flag.
    // An official number gives -1, which keeps it apart from 41100000AB, whose remainder is no
    // number and gives 0. Neither 512 nor 41100000AB was added to the chart, so the split must
    // also cope with numbers it cannot find there.
    const struct {
        const char* numero;
        bool useRef;
        const char* officiel;
        std::int64_t perso;
    } cases[] = {
        {"512", true, "512", -1},         {"411", false, "411", -1},       {"4110000012", true, "411", 12},
        {"4110000012", false, "411", 12}, {"41100000AB", false, "411", 0},
    };
    for (const auto& c : cases) {
        // Both outputs start with values no case expects, so an output the engine left untouched
        // would fail the comparison.
        std::string officiel = "avant";
        std::int64_t perso = 99;
        moteur_.DecodeCompteOfficiel(rest, contexte, c.useRef, perso, officiel, c.numero);
        EXPECT_EQ(officiel, c.officiel) << c.numero;
        EXPECT_EQ(perso, c.perso) << c.numero;
    }
}

// The steps build on each other: server, session, engine, context, opening, user charts, then the
// refresh. ASSERT guards the results the later steps cannot do without.
TEST_F(MoteurComptable, TheDemonstrationBaseOpensWithTheUsersCopiesOfItsCharts)
{
    server::RegisterServerLayer();
    const std::string dossier = (folder_.path() / "Bases").string() + "/";
    const session::LocalServer serveur(dossier);
    serveur.Create("rose@exemple.fr", "mot de passe",
                   std::string(ARDELA_REFERENCE_DATA) + "/PlanOfficielComplet.json");
    serveur.Install();
    const auto connexion = serveur.Session("Serveur local", "rose@exemple.fr", "mot de passe");
    // The engine is installed before the base is built and opened. TBase shares ownership of it
    // until the fixture's destructor sets the pointer back to null.
    session::TBase::SetMoteurComptable(
        std::make_shared<MoteurComptableArdela>((folder_.path() / "Documents").string() + "/"));

    session::TBase base("demo", "Demo", *connexion);
    base.ContexteUtilisateur().SetMembreAssistance({});
    const data::TID exercice = data::TSQLExercices::FindLastExercice(base.RestClient());
    base.MetAJourContexteAndCo(exercice, 1, false, nullptr);
    ASSERT_TRUE(base.OuvreBase());
    base.ConstruitPlanPremiereUtilisation();

    // Counted for the opened year and required to be above zero, since otherwise the comparison
    // with the user's copies could pass as 0 against 0.
    const auto comptes =
        base.Connection().TableRecordCount("PlanComptableOfficiel", "Exercice=:Exercice", {Value(exercice)});
    ASSERT_GT(comptes, 0);
    EXPECT_EQ(base.Connection().TableRecordCount("PlanComptableOfficielUser",
                                                 "Exercice=:Exercice AND Utilisateur=:Utilisateur",
                                                 {Value(exercice), Value(base.Utilisateur()->ID)}),
              comptes)
        << "sector 1 gets every account";

    // The base gives the personal part as text: the -1 of an official account becomes an empty
    // string, and 12 comes without its leading zeros. Starting from "avant" proves that the empty
    // string was written.
    std::string officiel;
    std::string perso = "avant";
    base.DecodeComptePO("512", officiel, perso, false);
    EXPECT_EQ(officiel, "512");
    EXPECT_EQ(perso, "") << "an official account";
    base.DecodeComptePO("4110000012", officiel, perso, false);
    EXPECT_EQ(officiel, "411");
    EXPECT_EQ(perso, "12");

    // the refresh from the reference base puts back a model account through the engine's chart
    // server
    const auto enleve = base.RestClient().RetrieveRows<data::TSQLPlanComptableOfficiel>(
        "(Exercice=?) AND (CompteTerminal=?) AND (length(Numero)>3) ORDER BY Numero",
        {Value(exercice), Value(true)});
    // The query may match nothing, and front() on an empty vector is undefined, so the test stops
    // here in that case.
    ASSERT_FALSE(enleve.empty());
    // The row goes from the official chart, but its copy in enleve stays and later tells which
    // number and parent account must come back.
    ASSERT_TRUE(base.RestClient().Delete(data::TSQLPlanComptableOfficiel::StaticClass(), enleve.front().ID));
    data::TSQLConfig::SetValeur(base.RestClient(), base.PisteAuditDataset().Signer(), "Base.TypeBase", 0, 0,
                                "", "", Value(std::int64_t{0}));
    // This comes from the fixture's own engine, not the one installed in TBase; the base to work
    // on is passed as an argument.
    const auto plans = moteur_.GestionPlanServerEx(base);
    // Both flags start false, so a true officielModifie can only come from the update. The
    // internal flag is passed along but not checked.
    bool officielModifie = false;
    bool interneModifie = false;
    ASSERT_TRUE(session::TBaseUpdateFromBaseParametrage::Update(base.Connection(), base.RestBaseParametrage(),
                                                                base.PisteAuditDataset().Signer(), *plans,
                                                                officielModifie, interneModifie, exercice));
    EXPECT_TRUE(officielModifie);
    // The restored account is looked up by number and year, because the ID of the deleted row need
    // not be the ID of the new one.
    data::TSQLPlanComptableOfficiel remis;
    EXPECT_TRUE(base.RestClient().Retrieve("(Numero=?) AND (Exercice=?)",
                                           {Value(enleve.front().Numero), Value(exercice)}, remis));
    EXPECT_EQ(remis.ComptePere, enleve.front().ComptePere);
    base.FermeBase();
}

} // namespace
} // namespace ardela::accounting
