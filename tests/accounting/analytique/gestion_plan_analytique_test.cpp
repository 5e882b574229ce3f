/*
 * Exercises the adding, renumbering, deleting and clearing of analytic chart accounts, and the
 * refreshing of their per-user copies, against real base files. A test first writes its accounts,
 * copies and entries straight into the file through seed_, then opens the base through the session
 * and acts on it. The results are mostly read back through seed_ again, so they show what was
 * stored and not what the opened base holds in memory. Scripted dialogues supply the user's
 * answers, in the order the questions come, and keep a record of what was asked.
 */
#include "accounting/analytique/gestion_plan_analytique.h"

#include "data/audit/piste_audit_dataset.h"
#include "data/connection/qd_query.h"
#include "data/connection/qd_session.h"
#include "data/model/model_ardela.h"
#include "data/model/records_accounting.h"
#include "data/model/records_config.h"
#include "data/model/records_member_base.h"
#include "data/model/sql_piste_audit.h"
#include "data/signatures/signature_service.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/core/error_ardela.h"
#include "session/base/base.h"
#include "session/contexts/contexte_comptable.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/reference/model_base_parametrage.h"
#include "session/reference/reference_tables.h"
#include "testing/data/process_state.h"
#include "testing/data/standin_fixture.h"
#include "testing/foundation/scripted_interaction.h"
#include "testing/foundation/temp_folder.h"
#include "testing/session/session_builders.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace ardela::accounting {
namespace {

using foundation::TPlanAnalytiques;
using foundation::Value;

// Serves as the model's root name, the file name and the name the base is opened under, so the
// three stay in agreement.
constexpr const char* kBase = "membres";

// A member base with two sectors, the fiscal years 2024 and 2025, the user who opens it and
// "paul" with a saved context, "jean" without one, and its reference base with the names of the
// analytic charts and two lucrative activities. Each test runs on a local base and on a base of
// the stand-in, reached as its user "alice".
class GestionPlanAnalytique : public ::testing::TestWithParam<bool> {
protected:
    // The session is filled in first because the local file names are derived from it. The member
    // base comes next, then its users, sectors and years, since rights and saved contexts refer to
    // rows already added.
    GestionPlanAnalytique()
    {
        data::SetSignatureSettings({"clé de test"});
        std::string fichierBase;
        std::string fichierBP;
        if (GetParam()) {
            // The seeded files are placed in the fixture's own folder, so that rows written
            // directly by the test are those of the base reached over HTTP.
            standin_ = std::make_unique<data::testing::StandinFixture>(data::CreateModelArdela(kBase));
            const auto dossier = standin_->folder.path();
            fichierBase = (dossier / (std::string(kBase) + ".s3db")).string();
            fichierBP = (dossier / "BP.s3db").string();
            // The stream is a temporary: it is flushed and closed at the end of this statement, so
            // the settings are complete on disk before anything connects.
            std::ofstream(dossier / "standin.json") << nlohmann::json{{"SignatureKey", "clé de test"}}.dump();
            session_.Protocol = data::TProtocol::SynopseHTTP;
            session_.HostName = "127.0.0.1";
            session_.Port = standin_->port;
            session_.User = "alice";
            session_.Password = "secret";
        } else {
            session_.Protocol = data::TProtocol::SynopseLocal;
            session_.SetCheminBase(folder_.str());
            session_.User = "rose";
            // Asking the session for the names, once its folder is set, makes the seeding and the
            // later opening aim at the same files.
            fichierBase = session_.RealBaseName(kBase);
            fichierBP = session_.RealBaseName("BP");
        }
        seed_ = ardela::testing::CreateMemberBase(fichierBase, kBase);
        // The order fixes the indexes the tests use: users_[0] is the one who opens the base
        // (alice or rose), users_[1] is paul and users_[2] is jean.
        for (const std::string& nom : {session_.User, std::string("paul"), std::string("jean")}) {
            users_.push_back(ardela::testing::AddUser(*seed_, nom, "SUID-" + nom));
        }
        // users_[2] is left out on purpose: the tests expect no copies for a user without a saved
        // context.
        for (const data::TID avecContexte : {users_[0], users_[1]}) {
            seed_->UpdateBlob(data::TSQLUtilisateurBase::StaticClass(), avecContexte, "Data",
                              data::ToBytes(R"({"ExerciceID":2024})"));
        }
        // the chart's accounts are renumbered and deleted in the entries of every sector
        for (const char* nom : {"Nord", "Sud"}) {
            // The tests write the sectors as 1 and 2, which relies on Nord and Sud being the first
            // two rows added, in that order. Only the opening user gets rights on them; paul has
            // none and still receives copies.
            ardela::testing::AddRights(*seed_, ardela::testing::AddSector(*seed_, nom),
                                       {.Compta = data::TDroitsCompta::All()}, "SUID-" + session_.User);
        }
        // The year is also the ID of its row: entries refer to it as 2024, and a test retrieves
        // the fiscal year with that number.
        for (const int annee : {2024, 2025}) {
            ardela::testing::AddDefaultFiscalYear(*seed_, annee);
        }
        // A local object, so the reference base is closed again when the constructor ends, before
        // Ouvre opens anything.
        data::TSQLRestLocal bp(fichierBP, session::CreateModelBaseParametrage("BP"));
        bp.CreateMissingTables();
        session::TSQLParametre noms;
        noms.NomEcran = "PlanAnalytique";
        noms.NomObjet = "Nom";
        // One name per line in the order of the charts: the first, "Lieux", is the one quoted in
        // the duplicate message of the LIEU chart.
        noms.Valeur.Document() = "Lieux\nActivités\nLucratif";
        bp.Add(noms);
        for (const char* numero : {"A", "B"}) {
            session::TSQLPlanLucratif activite;
            // Year and base type must match the opened context (2024) and the type set by the
            // lucrative test (13) for these activities to be offered.
            activite.Exercice = 2024;
            activite.IdTypeBase = 13;
            activite.Numero = numero;
            activite.Intitule = std::string("Activité ") + numero;
            bp.Add(activite);
        }
    }
    ~GestionPlanAnalytique() override
    {
        base_.reset();
        standin_.reset();
        data::testing::ResetProcessState();
    }

    // Opens the base on fiscal year 2024 and sector 1, the context that the expectations on
    // "current" year and sector rest on. Tests seed their rows before calling it. The reference
    // belongs to base_, so a second call would leave an earlier one dangling.
    session::TBase& Ouvre()
    {
        base_ = std::make_unique<session::TBase>(kBase, "Paroisse du Lys", session_);
        base_->ContexteUtilisateur().SetMembreAssistance({});
        base_->MetAJourContexteAndCo(2024, 1, false, nullptr);
        base_->ChargeInfo();
        return *base_;
    }
    // Must come before Ouvre, so that the row exists when the base loads its information.
    void TypeBase(std::int64_t type)
    {
        data::TSQLConfig config;
        config.Name = "Base.TypeBase";
        config.ValueData.Document() = type;
        seed_->Add(config);
    }
    // Adds an account to the shared chart. The table is picked at run time from the chart, and the
    // cast on the enum carries the number over, so both enumerations have to number the charts
    // alike.
    void Compte(TPlanAnalytiques plan, const std::string& numero, int exercice = 2024)
    {
        auto compte = data::TSQLRecord::CreateOf(session::TContexteComptableCustom::GetPlanAnalytiqueGlobal(
            static_cast<session::TPlanAnalytiques>(plan)));
        // Valid as long as the record classes of the charts derive from this common base, which
        // holds the fields filled in below.
        auto& ligne = static_cast<data::TSQLPlanAnalytiqueBase&>(*compte);
        ligne.Numero = numero;
        ligne.Intitule = "Compte " + numero;
        ligne.Exercice.value = exercice;
        seed_->Add(ligne);
    }
    // Adds a copy of a LIEU account, always for users_[0]. The title is not filled in, so a title
    // found later on such a copy came from the shared chart.
    void Copie(const std::string& numero, data::TID secteur, int exercice = 2024)
    {
        data::TSQLPlanAnalytique1User copie;
        copie.Numero = numero;
        copie.Exercice.value = exercice;
        copie.Utilisateur.value = users_[0];
        copie.Secteur.value = secteur;
        seed_->Add(copie);
    }
    // Adds an entry and its one ledger line with the same code, year, sector, date and amount, so
    // a renumbering has to reach both tables. The default month places the entry on 1 March, which
    // the closed period test relies on.
    void Saisie(const std::string& code, data::TID secteur, foundation::TStatusSaisie status,
                int exercice = 2024, int mois = 3)
    {
        data::TSQLSaisie saisie;
        saisie.Numero = ++numero_;
        saisie.CodeArticle = "606";
        saisie.Libelle = "Achat";
        saisie.DateOperation = foundation::EncodeDate(exercice, mois, 1);
        saisie.Montant = foundation::Money::Parse("10");
        saisie.Exercice.value = exercice;
        saisie.Secteur.value = secteur;
        saisie.Status = status;
        saisie.CodeAnalytique1 = code;
        seed_->Add(saisie);
        // The status is set on the entry alone. The line's number is built from the entry's: entry
        // 1 has line "1-1".
        data::TSQLEcriture ligne;
        ligne.Numero = std::to_string(numero_) + "-1";
        ligne.Compte = "606";
        ligne.CodeArticle = "606";
        ligne.Libelle = "Achat";
        ligne.DateOperation = saisie.DateOperation;
        ligne.Montant = saisie.Montant;
        ligne.Exercice.value = exercice;
        ligne.Secteur.value = secteur;
        ligne.CodeAnalytique1 = code;
        seed_->Add(ligne);
    }
    // Gives the codes of one year's rows as a multiset, so that two entries with the same code
    // count twice. Any column name other than "Numero" reads CodeAnalytique1, and T needs both
    // fields because both branches are compiled.
    template <class T>
    std::multiset<std::string> Codes(const std::string& colonne, int exercice = 2024)
    {
        std::multiset<std::string> codes;
        for (const auto& ligne : seed_->RetrieveRows<T>("Exercice=?", {exercice})) {
            codes.insert(colonne == "Numero" ? Value(ligne.Numero).ToText() : ligne.CodeAnalytique1);
        }
        return codes;
    }
    // Works for the shared charts and for the user copies, since the table is given by its
    // descriptor; its records must derive from the base class used in the cast.
    std::multiset<std::string> Numeros(const data::ClassDescriptor& table, int exercice = 2024)
    {
        std::multiset<std::string> numeros;
        for (const auto& ligne : seed_->RetrieveList(table, "Exercice=?", {exercice})) {
            numeros.insert(static_cast<const data::TSQLPlanAnalytiqueBase&>(*ligne).Numero);
        }
        return numeros;
    }
    // The copies as (number, user, sector).
    std::set<std::tuple<std::string, data::TID, data::TID>> Copies()
    {
        // No filter on the year: copies that differ only by their year collapse into one element,
        // so a test that mixes years has to count them separately.
        std::set<std::tuple<std::string, data::TID, data::TID>> copies;
        for (const auto& ligne : seed_->RetrieveRows<data::TSQLPlanAnalytique1User>({}, {})) {
            copies.emplace(ligne.Numero, ligne.Utilisateur.value, ligne.Secteur.value);
        }
        return copies;
    }

    // Declared before seed_ and base_, hence destroyed after them, when the files inside are no
    // longer held open. Used by the local case only.
    ardela::testing::TempFolder folder_;
    // Null in the local case.
    std::unique_ptr<data::testing::StandinFixture> standin_;
    data::TQDSession session_;
    // Direct access to the base's file in both cases, beside the connection that base_ uses.
    std::unique_ptr<data::TSQLRestLocal> seed_;
    std::unique_ptr<session::TBase> base_;
    std::vector<data::TID> users_;
    // Raised before each use, so that the entries of a test are numbered 1, 2, 3 and so on.
    std::int32_t numero_ = 0;
};

TEST_P(GestionPlanAnalytique, AddingProposesTheFirstFreeCodeAsksAgainOnADuplicateAndCopiesForEveryUser)
{
    for (const char* numero : {"1", "2", "4"}) {
        Compte(TPlanAnalytiques::PLAN_ANALYTIQUE_LIEU, numero);
    }
    auto& base = Ouvre();
    ardela::testing::ScriptedInteraction dialogue;
    dialogue.QueueInput("Chapelle");
    dialogue.QueueInput("2");
    dialogue.QueueInput("7");
    EXPECT_EQ(AddCompte(base, TPlanAnalytiques::PLAN_ANALYTIQUE_LIEU), "7");

    const auto& asked = dialogue.asked();
    // Three answers but four records: the message refusing "2" is recorded too and consumes no
    // answer.
    ASSERT_EQ(asked.size(), 4U);
    EXPECT_EQ(asked[0].text, "Intitulé du nouveau compte");
    EXPECT_EQ(asked[1].text, "Indiquez le numéro de compte souhaité");
    EXPECT_EQ(asked[2].text,
              "Ce numéro de compte existe déjà dans le plan \"Lieux\", veuillez en choisir un autre.");
    EXPECT_EQ(asked[3].text, "Indiquez le numéro de compte souhaité");
    data::TSQLPlanAnalytique1 ajoute;
    // "7" is accepted although 3 is free: the code chosen need not fill the first gap.
    ASSERT_TRUE(seed_->Retrieve("Numero=?", {"7"}, ajoute));
    EXPECT_EQ(ajoute.Intitule, "Chapelle");
    EXPECT_TRUE(ajoute.Visible);
    EXPECT_EQ(ajoute.Exercice.value, 2024);
    // the user and paul have a saved context, jean none: two users in both sectors
    EXPECT_EQ(Copies(),
              (std::set<std::tuple<std::string, data::TID, data::TID>>{
                  {"7", users_[0], 1}, {"7", users_[0], 2}, {"7", users_[1], 1}, {"7", users_[1], 2}}));
}

TEST_P(GestionPlanAnalytique, TheProposedCodeIsTheFirstGapAndCancellingAddsNothing)
{
    for (const char* numero : {"1", "2", "4"}) {
        Compte(TPlanAnalytiques::PLAN_ANALYTIQUE_ANIM, numero);
    }
    auto& base = Ouvre();
    // The chart can also be given by its table name, here in capitals.
    TGestionPlanAnalytique gestion(base, "PLANANALYTIQUE2");
    EXPECT_EQ(gestion.TypePlan(), TPlanAnalytiques::PLAN_ANALYTIQUE_ANIM);
    {
        // An empty answer stands for a cancelled question. Cancelling the title ends quietly with
        // an empty code; each attempt has its own script, dropped at the end of its block.
        ardela::testing::ScriptedInteraction dialogue;
        dialogue.QueueInput(std::nullopt);
        EXPECT_EQ(gestion.AddCompte(TPlanAnalytiques::PLAN_ANALYTIQUE_ANIM), "");
    }
    {
        ardela::testing::ScriptedInteraction dialogue;
        dialogue.QueueInput("Catéchisme");
        dialogue.QueueInput(std::nullopt);
        // Cancelling at the second question, the number, raises EAbort instead of returning an
        // empty code.
        EXPECT_THROW(gestion.AddCompte(TPlanAnalytiques::PLAN_ANALYTIQUE_ANIM), foundation::EAbort);
    }
    EXPECT_EQ(Numeros(data::TSQLPlanAnalytique2::StaticClass()), (std::multiset<std::string>{"1", "2", "4"}));
    EXPECT_EQ(gestion.PlanAnalytique().RecordCount(), 3);
    // Another chart can be read through the same object; it is empty because this test seeds only
    // the ANIM chart.
    EXPECT_EQ(gestion.GetPlanAnalytiques(TPlanAnalytiques::PLAN_ANALYTIQUE_LIEU).RecordCount(), 0);
}

TEST_P(GestionPlanAnalytique, ACodeOutsideOneToSeventeenCharactersIsAskedAgainOrRefused)
{
    Compte(TPlanAnalytiques::PLAN_ANALYTIQUE_LIEU, "12");
    auto& base = Ouvre();
    ardela::testing::ScriptedInteraction dialogue;
    dialogue.QueueInput("Chapelle");
    dialogue.QueueInput("");
    // 18 characters, one too many; the next answer has exactly 17 and is accepted.
    dialogue.QueueInput("123456789012345678");
    dialogue.QueueInput("12345678901234567");
    EXPECT_EQ(AddCompte(base, TPlanAnalytiques::PLAN_ANALYTIQUE_LIEU), "12345678901234567");
    const auto& asked = dialogue.asked();
    // The title, then three questions for the number with a refusal after each of the first two: 1
    // + 3 + 2 = 6, which puts the messages at indexes 2 and 4.
    ASSERT_EQ(asked.size(), 6U);
    for (const std::size_t message : {2U, 4U}) {
        EXPECT_EQ(asked[message].text, "Le numéro de compte analytique doit compter de 1 à 17 caractères.");
    }

    TGestionPlanAnalytique gestion(base, TPlanAnalytiques::PLAN_ANALYTIQUE_LIEU);
    // UpdateNumeroCompte takes only the new number: the account it changes is the one the dataset
    // stands on.
    ASSERT_TRUE(gestion.PlanAnalytique().Locate("Numero", {Value("12")}));
    for (const char* numero : {"", "123456789012345678"}) {
        // Renumbering has no dialogue to ask again, so a bad length raises.
        EXPECT_THROW(gestion.UpdateNumeroCompte(numero), EGestionPlanAnalytique) << numero;
    }
    // Each é takes two bytes in UTF-8, so this code exceeds 17 bytes and still passes: the limit
    // counts characters.
    EXPECT_TRUE(gestion.UpdateNumeroCompte("éééééééééééééééé"));
    EXPECT_EQ(Numeros(data::TSQLPlanAnalytique1::StaticClass()),
              (std::multiset<std::string>{"éééééééééééééééé", "12345678901234567"}));
}

TEST_P(GestionPlanAnalytique, TheLucrativeChartOfBaseType13AsksForAKnownActivityType)
{
    TypeBase(13);
    auto& base = Ouvre();
    ardela::testing::ScriptedInteraction dialogue;
    dialogue.QueueInput("Vente");
    dialogue.QueueInput("1");
    dialogue.QueueInput("Z");
    dialogue.QueueInput("b");
    EXPECT_EQ(AddCompte(base, TPlanAnalytiques::PLAN_ANALYTIQUE_LUCR), "1");
    const auto& asked = dialogue.asked();
    // Title, number, type, refusal of "Z", type again. The answer "b" is then matched whatever its
    // case and stored as "B".
    ASSERT_EQ(asked.size(), 5U);
    EXPECT_EQ(asked[2].text, "Indiquez le type d'activité lucrative \r  A : Activité A\r  B : Activité B");
    EXPECT_EQ(asked[3].text, "\"Z\" n'est pas un type correct d'activité lucrative");
    data::TSQLPlanAnalytique3 ajoute;
    ASSERT_TRUE(seed_->Retrieve("Numero=?", {"1"}, ajoute));
    EXPECT_EQ(ajoute.TypeActivite, "B");
    // other charts ask no activity type
    ardela::testing::ScriptedInteraction autre;
    // The first script is still alive here; the two questions counted on this one show that the
    // latest script receives them.
    autre.QueueInput("Chapelle");
    autre.QueueInput("1");
    EXPECT_EQ(AddCompte(base, TPlanAnalytiques::PLAN_ANALYTIQUE_LIEU), "1");
    EXPECT_EQ(autre.asked().size(), 2U);
}

TEST_P(GestionPlanAnalytique, DeletingIsRefusedWhileAnEntryOfAnySectorUsesTheAccount)
{
    Compte(TPlanAnalytiques::PLAN_ANALYTIQUE_LIEU, "12");
    Compte(TPlanAnalytiques::PLAN_ANALYTIQUE_LIEU, "13");
    Copie("12", 1);
    Copie("12", 2);
    // the base works in sector 1, whose only entry is deleted: the live entries of sector 2 use
    // the account all the same
    Saisie("12", 2, foundation::TStatusSaisie::statusBrouillard);
    Saisie("12", 2, foundation::TStatusSaisie::statusApprouvee);
    Saisie("12", 2, foundation::TStatusSaisie::statusCloturee);
    Saisie("12", 1, foundation::TStatusSaisie::statusSupprimee);
    Saisie("12", 2, foundation::TStatusSaisie::statusSupprimee);
    Saisie("12", 1, foundation::TStatusSaisie::statusBrouillard, 2025);
    auto& base = Ouvre();
    TGestionPlanAnalytique gestion(base, TPlanAnalytiques::PLAN_ANALYTIQUE_LIEU);
    // Of the six entries on "12", three count: those of 2024 that are not deleted. The two deleted
    // ones and the one of 2025 do not. A result above zero without forcing means that nothing was
    // removed.
    EXPECT_EQ(gestion.DelCompte("12"), 3);
    EXPECT_EQ(Numeros(data::TSQLPlanAnalytique1::StaticClass()), (std::multiset<std::string>{"12", "13"}));
    EXPECT_EQ(Copies().size(), 2U);

    // With the last argument true the account and its copies go, and the result still tells how
    // many entries used it.
    EXPECT_EQ(gestion.DelCompte(TPlanAnalytiques::PLAN_ANALYTIQUE_LIEU, "12", true), 3);
    EXPECT_EQ(Numeros(data::TSQLPlanAnalytique1::StaticClass()), (std::multiset<std::string>{"13"}));
    EXPECT_TRUE(Copies().empty());
    // an unused account goes at once
    EXPECT_EQ(gestion.DelCompte("13"), 0);
    EXPECT_TRUE(Numeros(data::TSQLPlanAnalytique1::StaticClass()).empty());
}

TEST_P(GestionPlanAnalytique, RenumberingChangesTheEntriesLedgerLinesChartAndCopiesOfTheYear)
{
    Compte(TPlanAnalytiques::PLAN_ANALYTIQUE_LIEU, "12");
    Compte(TPlanAnalytiques::PLAN_ANALYTIQUE_LIEU, "14");
    // The same code in the next year, with an entry below, shows whether a renumbering stays
    // within its own year.
    Compte(TPlanAnalytiques::PLAN_ANALYTIQUE_LIEU, "12", 2025);
    Copie("12", 1);
    Copie("12", 2);
    Saisie("12", 1, foundation::TStatusSaisie::statusBrouillard);
    Saisie("12", 2, foundation::TStatusSaisie::statusBrouillard);
    Saisie("14", 1, foundation::TStatusSaisie::statusBrouillard);
    Saisie("12", 1, foundation::TStatusSaisie::statusBrouillard, 2025);
    auto& base = Ouvre();
    TGestionPlanAnalytique gestion(base, TPlanAnalytiques::PLAN_ANALYTIQUE_LIEU);
    auto& plan = gestion.PlanAnalytique();
    ASSERT_TRUE(plan.Locate("Numero", {Value("12")}));
    // "14" is taken in this year's chart: the result is false, without an exception, and the
    // entries keep their codes.
    EXPECT_FALSE(gestion.UpdateNumeroCompte("14"));
    EXPECT_EQ(Codes<data::TSQLSaisie>("CodeAnalytique1"), (std::multiset<std::string>{"12", "12", "14"}));

    ASSERT_TRUE(gestion.UpdateNumeroCompte("15"));
    EXPECT_EQ(Codes<data::TSQLSaisie>("CodeAnalytique1"), (std::multiset<std::string>{"15", "15", "14"}));
    EXPECT_EQ(Codes<data::TSQLEcriture>("CodeAnalytique1"), (std::multiset<std::string>{"15", "15", "14"}));
    EXPECT_EQ(Numeros(data::TSQLPlanAnalytique1::StaticClass()), (std::multiset<std::string>{"15", "14"}));
    EXPECT_EQ(Numeros(data::TSQLPlanAnalytique1User::StaticClass()),
              (std::multiset<std::string>{"15", "15"}));
    // the other year keeps its codes
    EXPECT_EQ(Codes<data::TSQLSaisie>("CodeAnalytique1", 2025), (std::multiset<std::string>{"12"}));
    EXPECT_EQ(Codes<data::TSQLEcriture>("CodeAnalytique1", 2025), (std::multiset<std::string>{"12"}));
    EXPECT_EQ(Numeros(data::TSQLPlanAnalytique1::StaticClass(), 2025), (std::multiset<std::string>{"12"}));
    // The dataset already open sees the new number, with no reopening by the caller.
    EXPECT_TRUE(plan.Locate("Numero", {Value("15")}));
}

// A closed period keeps its signed entries as they are; an open one gets its entries and
// ledger lines re-signed, each change in the audit trail.
TEST_P(GestionPlanAnalytique, RenumberingRefusesEntriesOfAClosedPeriodAndReSignsTheOthersWithTheirAudit)
{
    data::TSQLExercices exercice;
    ASSERT_TRUE(seed_->Retrieve(2024, exercice));
    // Closes January to April: the entry on "12" dated 1 March falls inside, while those on "14",
    // in May and June, stay open.
    exercice.DateFinPeriodeCloture = foundation::EncodeDate(2024, 4, 30);
    seed_->Update(exercice);
    Compte(TPlanAnalytiques::PLAN_ANALYTIQUE_LIEU, "12");
    Compte(TPlanAnalytiques::PLAN_ANALYTIQUE_LIEU, "14");
    Saisie("12", 1, foundation::TStatusSaisie::statusBrouillard); // March: closed
    Saisie("14", 1, foundation::TStatusSaisie::statusBrouillard, 2024, 5);
    Saisie("14", 2, foundation::TStatusSaisie::statusBrouillard, 2024, 6);
    // Counted after the seeding, so the final check measures only what the renumbering adds.
    const auto audits = seed_->RetrieveRows<data::TSQLPisteAudit>({}, {}).size();
    auto& base = Ouvre();
    TGestionPlanAnalytique gestion(base, TPlanAnalytiques::PLAN_ANALYTIQUE_LIEU);
    auto& plan = gestion.PlanAnalytique();

    ASSERT_TRUE(plan.Locate("Numero", {Value("12")}));
    // The refusal leaves no partial change: entries, ledger lines and chart are all compared with
    // their seeded codes below.
    EXPECT_THROW(gestion.UpdateNumeroCompte("15"), EGestionPlanAnalytique);
    EXPECT_EQ(Codes<data::TSQLSaisie>("CodeAnalytique1"), (std::multiset<std::string>{"12", "14", "14"}));
    EXPECT_EQ(Codes<data::TSQLEcriture>("CodeAnalytique1"), (std::multiset<std::string>{"12", "14", "14"}));
    EXPECT_EQ(Numeros(data::TSQLPlanAnalytique1::StaticClass()), (std::multiset<std::string>{"12", "14"}));

    ASSERT_TRUE(plan.Locate("Numero", {Value("14")}));
    ASSERT_TRUE(gestion.UpdateNumeroCompte("16"));
    EXPECT_EQ(Codes<data::TSQLSaisie>("CodeAnalytique1"), (std::multiset<std::string>{"12", "16", "16"}));
    EXPECT_EQ(Codes<data::TSQLEcriture>("CodeAnalytique1"), (std::multiset<std::string>{"12", "16", "16"}));
    // Signatures are checked with the base's own signer, on rows read back from the file.
    auto& signataire = base.PisteAuditDataset().Signer();
    for (const auto& saisie : seed_->RetrieveRows<data::TSQLSaisie>("CodeAnalytique1=?", {Value("16")})) {
        EXPECT_TRUE(saisie.SignatureCorrecte(*seed_, signataire)) << saisie.ID;
    }
    for (const auto& ligne : seed_->RetrieveRows<data::TSQLEcriture>("CodeAnalytique1=?", {Value("16")})) {
        EXPECT_TRUE(ligne.SignatureCorrecte(*seed_, signataire)) << ligne.ID;
    }
    // one audit row per entry and per ledger line rewritten
    EXPECT_EQ(seed_->RetrieveRows<data::TSQLPisteAudit>({}, {}).size(), audits + 4);
}

TEST_P(GestionPlanAnalytique, ClearingTheYearOrTheSectorsCopiesLeavesTheOtherYearsAndSectors)
{
    Compte(TPlanAnalytiques::PLAN_ANALYTIQUE_LIEU, "12");
    Compte(TPlanAnalytiques::PLAN_ANALYTIQUE_LIEU, "13");
    Compte(TPlanAnalytiques::PLAN_ANALYTIQUE_LIEU, "12", 2025);
    Copie("12", 1);
    Copie("12", 2);
    Copie("13", 1);
    Copie("12", 1, 2025);
    Saisie("12", 1, foundation::TStatusSaisie::statusBrouillard);
    auto& base = Ouvre();
    TGestionPlanAnalytique::DelCompte_UsersSecteurExercice(base);
    // Both copies of sector 1 in 2024 are gone. The tuple for sector 1 that remains is the 2025
    // copy, as the set ignores years; the next check confirms it.
    EXPECT_EQ(Copies(), (std::set<std::tuple<std::string, data::TID, data::TID>>{{"12", users_[0], 2},
                                                                                 {"12", users_[0], 1}}));
    EXPECT_EQ(seed_->RetrieveRows<data::TSQLPlanAnalytique1User>("Exercice=?", {2025}).size(), 1U);

    // forced: the used account goes too
    TGestionPlanAnalytique::EffaceCompteSurExercice(base, TPlanAnalytiques::PLAN_ANALYTIQUE_LIEU);
    EXPECT_TRUE(Numeros(data::TSQLPlanAnalytique1::StaticClass()).empty());
    EXPECT_EQ(Numeros(data::TSQLPlanAnalytique1::StaticClass(), 2025), (std::multiset<std::string>{"12"}));
    EXPECT_EQ(Numeros(data::TSQLPlanAnalytique1User::StaticClass(), 2025),
              (std::multiset<std::string>{"12"}));
    EXPECT_TRUE(Numeros(data::TSQLPlanAnalytique1User::StaticClass()).empty());
}

TEST_P(GestionPlanAnalytique, TheCopiesTakeTheChangesOfTheSharedChart)
{
    Compte(TPlanAnalytiques::PLAN_ANALYTIQUE_LIEU, "12");
    Copie("12", 1);
    Copie("12", 2);
    // The dates are forced by SQL so that the shared account (2001) is more recent than its copies
    // (2000), which makes them due for a refresh.
    seed_->Execute("UPDATE PlanAnalytique1User SET Modified='2000-01-01T00:00:00'");
    seed_->Execute(
        "UPDATE PlanAnalytique1 SET Intitule='Chapelle', SoldeCourant=5, Modified='2001-01-01T00:00:00'");
    Compte(TPlanAnalytiques::PLAN_ANALYTIQUE_ANIM, "3");
    auto& base = Ouvre();
    // Built for the LIEU chart, yet the call also handles the ANIM account seeded above.
    TGestionPlanAnalytique(base, TPlanAnalytiques::PLAN_ANALYTIQUE_LIEU).UpdComptes_User();
    const auto copies = seed_->RetrieveRows<data::TSQLPlanAnalytique1User>({}, {});
    // Still two: a chart that already has copies gets them refreshed, and paul is given none.
    ASSERT_EQ(copies.size(), 2U);
    for (const auto& copie : copies) {
        EXPECT_EQ(copie.Intitule, "Chapelle");
        EXPECT_EQ(copie.SoldeCourant, foundation::Money::Parse("5"));
    }
    // a chart without copies gets them for every user with a saved context and every sector
    EXPECT_EQ(seed_->RetrieveRows<data::TSQLPlanAnalytique2User>({}, {}).size(), 4U);
}

INSTANTIATE_TEST_SUITE_P(Kinds, GestionPlanAnalytique, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& kind) {
                             // Ends the name of each test, so a failure tells which kind of base
                             // it ran on.
                             return kind.param ? "Http" : "Local";
                         });

} // namespace
} // namespace ardela::accounting
