// The generation requests: followed over HTTP against the stand-in, which steps a request's row
// through its statuses; their where-clauses run on a local member base; their state texts.
#include "accounting/generation/parametre_generation.h"

#include "data/connection/qd_connection.h"
#include "data/model/model_ardela.h"
#include "data/model/records_config.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/core/date_time.h"
#include "testing/data/standin_fixture.h"
#include "testing/foundation/temp_folder.h"
#include "testing/session/session_builders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <vector>

namespace ardela::accounting {
namespace {

using foundation::EncodeDate;
using foundation::EncodeDateTime;
using foundation::TGEOption;
using foundation::TNiveauErreur;
using foundation::TStatusGeneration;
using foundation::TTypeGeneration;
using std::chrono::milliseconds;
using S = TStatusGeneration;

// Serves both as the root of the model and as the first part of the scripted service path, which
// have to agree.
constexpr const char* kRoot = "base1";

// A member base behind the stand-in; the wait's clock moves only with its pauses.
class GenerationSuivie : public ::testing::Test {
protected:
    GenerationSuivie()
    {
        connection_ = standin_.Connection();
        connection_->Connect();
        attente_.Horloge = [this] { return maintenant_; };
        // Adds the requested duration to the counter and returns at once, so a two-minute wait
        // costs no real time. The number of pauses is kept as well, because it shows how many
        // times the wait went round.
        attente_.Pause = [this](milliseconds duree) {
            maintenant_ += duree;
            ++pauses_;
        };
        // Keeps the whole sequence of reported values, so a test can check what was skipped as
        // well as the last one.
        attente_.OnAvancement = [this](int valeur) { avancements_.push_back(valeur); };
    }

    data::TSQLRest& Rest() { return *connection_->RestClient(); }

    // Stores a request of user 7 for the whole of 2024 on sector 1 and returns its ID. As storing
    // replaces that user's earlier request of the same year, repeated calls in a loop do not pile
    // up rows.
    TID Demande()
    {
        return EnregistreParam(Rest(), TTypeGeneration::tgTout,
                               foundation::TPeriodeGeneration::pgToutExercice, 2024, EncodeDate(2024, 1, 1),
                               EncodeDate(2024, 12, 31), 7, "(Secteur = 1)", false, TGEOption::geoDateOp);
    }

    // Sets the states the request goes through once the service is called. Successive polls find
    // successive steps, and the last step stays in place, which is how a short script feeds a long
    // wait. A script serves one run, so it has to be set again before the request is followed a
    // second time.
    void Script(std::vector<standin::GenerationStep> steps)
    {
        standin_.server.InjectGeneration(std::string("/") + kRoot + "/GenereCompta", std::move(steps));
    }

    // Counts the calls made on this request's own address since the server started; compare the
    // value before and after a run to get the reads of that run.
    std::size_t LecturesDe(TID id)
    {
        return standin_.CallsTo("ParametreGeneration/" + std::to_string(id)).size();
    }

    data::testing::StandinFixture standin_{
        std::shared_ptr<const data::TSQLModel>(data::CreateModelArdela(kRoot))};
    // Declared after standin_, so it is destroyed first and the server is still there when the
    // connection goes.
    std::unique_ptr<data::TQDConnection> connection_;
    TAttenteGeneration attente_;
    milliseconds maintenant_{0};
    int pauses_ = 0;
    std::vector<int> avancements_;
};

TEST_F(GenerationSuivie, TheWaitFollowsTheRequestThroughItsStatusesAndItsProgressOnlyMovesForward)
{
    const struct {
        const char* what;
        std::vector<standin::GenerationStep> steps;
        // What OnAvancement receives. In the first case 0 is no advance and is not reported, 30
        // is, the 100 read while still running is held at 99, and the end brings 100. In the
        // third, 40 after 60 is dropped and the end still brings 100, although the run failed.
        std::vector<int> avancements;
        TStatusGeneration status;
        // The severity stored in the row counts when the status is sgValide. With sgErreur or
        // sgException the result is neError, even where the row says neNone or neWarning.
        TNiveauErreur niveau;
        int pauses; // the one after the call, then one per poll that found the work running
    } cases[] = {
        {"stored, running, then done with warnings",
         {{S::sgObsolete, 0},
          {S::sgEnCours, 30},
          {S::sgEnCours, 100},
          {S::sgValide, 100, TNiveauErreur::neWarning}},
         {30, 99, 100},
         S::sgValide,
         TNiveauErreur::neWarning,
         4},
        {"already done at the first poll",
         {{S::sgValide, 100}},
         {100},
         S::sgValide,
         TNiveauErreur::neNone,
         1},
        {"a progression going back is not shown; a failure is an error whatever the severity written",
         {{S::sgEnCours, 60}, {S::sgEnCours, 40}, {S::sgErreur, 40, TNiveauErreur::neNone}},
         {60, 100},
         S::sgErreur,
         TNiveauErreur::neError,
         3},
        {"a negative progression moves nothing",
         {{S::sgEnCours, -5}, {S::sgException, 0, TNiveauErreur::neWarning}},
         {100},
         S::sgException,
         TNiveauErreur::neError,
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The records belong to the fixture and not to the case, so they are emptied before each
        // run.
        avancements_.clear();
        pauses_ = 0;
        const TID id = Demande();
        Script(c.steps);
        const auto resultat = Suivre(Rest(), id, attente_);
        EXPECT_TRUE(resultat.Termine);
        EXPECT_EQ(resultat.Status, c.status);
        EXPECT_EQ(resultat.Niveau, c.niveau);
        EXPECT_EQ(avancements_, c.avancements);
        EXPECT_EQ(pauses_, c.pauses);
        Script(c.steps);
        // A failed generation comes back as neError rather than as an exception; Execute throws
        // when the wait itself did not reach an end.
        EXPECT_EQ(Execute(Rest(), id, attente_), c.niveau) << "a finished request answers its severity";
    }
}

TEST_F(GenerationSuivie, ARequestThatNeverEndsIsReportedUnfinishedAfterTwoMinutes)
{
    const TID id = Demande();
    // The second step is the last, so the later polls go on finding a running request at 100.
    Script({{S::sgEnCours, 10}, {S::sgEnCours, 100}});
    const auto resultat = Suivre(Rest(), id, attente_);
    EXPECT_FALSE(resultat.Termine);
    // The status is the last one read, so a caller can tell that the work was still running when
    // the wait gave up.
    EXPECT_EQ(resultat.Status, S::sgEnCours);
    // The 100 found at the later polls is reported a single time as 99, since a repeated value is
    // no advance.
    EXPECT_EQ(avancements_, (std::vector<int>{10, 99})) << "capped below 100 while running";
    // One second for the pause after the call, then the two-minute limit. The 121 pauses add up to
    // 121,000 ms, one second each on average.
    EXPECT_EQ(maintenant_, milliseconds(1000 + 120000));
    EXPECT_EQ(pauses_, 121);

    Script({{S::sgEnCours, 10}});
    try {
        Execute(Rest(), id, attente_);
        // FAIL returns from the test instead of throwing, so the catch below cannot swallow it.
        FAIL() << "an unfinished wait passed for a success";
    } catch (const EParametreGeneration& e) {
        EXPECT_EQ(e.code(), EParametreGeneration::kInachevee);
    }
}

TEST_F(GenerationSuivie, AStoppedWaitEndsAtOnceAndIsNeverTakenForASuccess)
{
    const TID id = Demande();
    Script({{S::sgEnCours, 10}, {S::sgEnCours, 20}, {S::sgEnCours, 30}});
    int lectures = 0;
    // Answers yes the second time it is asked: pause, 10 read, no; pause, 20 read, yes. The step
    // at 30 is not reached.
    attente_.Abandon = [&lectures] { return ++lectures == 2; };
    const auto resultat = Suivre(Rest(), id, attente_);
    EXPECT_TRUE(resultat.Abandonnee);
    EXPECT_FALSE(resultat.Termine);
    EXPECT_EQ(pauses_, 2) << "the pause after the call and one between the two reads";

    Script({{S::sgEnCours, 10}});
    attente_.Abandon = [] { return true; };
    try {
        Execute(Rest(), id, attente_);
        FAIL() << "a stopped wait passed for a success";
    } catch (const EParametreGeneration& e) {
        // A stopped wait has its own code, distinct from the one of a wait that ran out of time,
        // so callers can word the two differently.
        EXPECT_EQ(e.code(), EParametreGeneration::kAbandonnee);
        // Stopping ends the wait and not the generation, and the message has to tell the user that
        // the work goes on at the server.
        EXPECT_THAT(e.what(), ::testing::HasSubstr("se poursuit sur le serveur"));
    }

    // The hook still answers yes here. The status read is looked at before the hook's answer, so a
    // request already finished gives its result.
    Script({{S::sgValide, 100}});
    EXPECT_EQ(Execute(Rest(), id, attente_), TNiveauErreur::neNone) << "a finished request is no stop";
}

TEST_F(GenerationSuivie, TheRunIsAskedWithTheRequestIDAloneAndARefusalEndsWithoutWaiting)
{
    const TID id = Demande();
    Script({{S::sgValide, 100}});
    Suivre(Rest(), id, attente_);
    const auto appels = standin_.CallsTo("GenereCompta");
    // An assertion that ends the test, because the next line indexes the first call.
    ASSERT_EQ(appels.size(), 1U);
    // The whole parameter list is compared, so an extra parameter would fail: the dates, sectors
    // and options travel in the stored row and not in the call.
    EXPECT_EQ(appels[0].Params, (data::THttpParams{{"IDParametreGeneration", std::to_string(id)}}));

    // Three forms of refusal: a text given as the result, an HTTP error status, and a body without
    // a result. All have to give the same outcome.
    const struct {
        const char* what;
        standin::ServiceAnswer answer;
    } refus[] = {
        {"a reason", standin::ServiceAnswer::Result("Base verrouillée")},
        {"an error status", standin::ServiceAnswer::Error(500, "panne")},
        {"no result", standin::ServiceAnswer::Text("{}")},
    };
    for (const auto& c : refus) {
        SCOPED_TRACE(c.what);
        // Answers the service name in place of the scripted generation. The handler holds its own
        // copy of the answer, so it does not depend on the loop variable.
        standin_.server.RegisterService(
            "GenereCompta",
            [answer = c.answer](const standin::ServiceCall&, data::TSQLRestLocal&) { return answer; });
        // Earlier runs have already read this request, so the count is taken just before the call
        // and compared as a difference.
        const auto lectures = LecturesDe(id);
        pauses_ = 0;
        const auto resultat = Suivre(Rest(), id, attente_);
        EXPECT_EQ(resultat.Niveau, TNiveauErreur::neError);
        // The pause that follows the call still takes place; what a refusal avoids is the polling
        // after it.
        EXPECT_EQ(pauses_, 1);
        EXPECT_EQ(LecturesDe(id), lectures + 1) << "only the load before the call";
    }
}

TEST_F(GenerationSuivie, StoringARequestReplacesTheUsersRequestsOfThatYearAndOfYearZero)
{
    // Adds the row directly, without EnregistreParam, so that storing one does not remove the
    // others and the four can stand side by side.
    const auto stocke = [&](TID utilisateur, int exercice) {
        data::TSQLParametreGeneration param;
        param.Utilisateur.value = utilisateur;
        param.Exercice.value = exercice;
        return Rest().Add(param);
    };
    // Of the four, this one and the year-zero one belong to user 7 within reach of the new
    // request. The others differ by year or by user and have to remain.
    const TID memeAnnee = stocke(7, 2024);
    const TID annee0 = stocke(7, 0);
    const TID autreAnnee = stocke(7, 2023);
    const TID autreUtilisateur = stocke(8, 2024);
    const TID id = Demande();
    data::TSQLParametreGeneration lu;
    EXPECT_FALSE(Rest().Retrieve(memeAnnee, lu));
    EXPECT_FALSE(Rest().Retrieve(annee0, lu));
    EXPECT_TRUE(Rest().Retrieve(autreAnnee, lu));
    EXPECT_TRUE(Rest().Retrieve(autreUtilisateur, lu));
    // The fields below are read from lu, so the test stops here if the request was not loaded.
    ASSERT_TRUE(Rest().Retrieve(id, lu));
    // A new request begins as sgObsolete: it is stored, and no generation has run for it yet.
    EXPECT_EQ(lu.Status, S::sgObsolete);
    EXPECT_EQ(lu.ListeSecteurs, "(Secteur = 1)");
    EXPECT_EQ(lu.Secteur.value, 1) << "a request of one sector is that sector's";
    EXPECT_EQ(lu.DateDebut, EncodeDate(2024, 1, 1));
    EXPECT_EQ(lu.DateFin, EncodeDate(2024, 12, 31));
    EXPECT_TRUE(lu.geoOptions.Contains(TGEOption::geoDateOp));

    // The sector is recognised from the exact text that ListeSecteur writes. "(Secteur = 12)"
    // gives 12, while two sectors, the same form without spaces and an empty list all give 0.
    for (const auto& [liste, secteur] : std::vector<std::pair<std::string, TID>>{
             {ListeSecteur(12), 12}, {"(Secteur = 1) or (Secteur = 2)", 0}, {"(Secteur=3)", 0}, {"", 0}}) {
        // Stored for user 9, so these requests replace one another and leave the row of user 8 for
        // the last check.
        const TID autre = EnregistreParam(
            Rest(), TTypeGeneration::tgTout, foundation::TPeriodeGeneration::pgToutExercice, 2024,
            EncodeDate(2024, 1, 1), EncodeDate(2024, 12, 31), 9, liste, false, TGEOption::geoDateOp);
        ASSERT_TRUE(Rest().Retrieve(autre, lu));
        EXPECT_EQ(lu.Secteur.value, secteur) << liste;
    }
    EXPECT_EQ(ListeSecteur(12), "(Secteur = 12)");

    // Takes neither user nor year, so the row looked at is one of another user than the requests
    // stored above.
    InvalidAllCompta(Rest());
    ASSERT_TRUE(Rest().Retrieve(autreUtilisateur, lu));
    EXPECT_EQ(lu.Status, S::sgObsolete);
}

// The clauses over ledger lines of a local member base.
class GenerationClauses : public ::testing::Test {
protected:
    GenerationClauses()
        : rest_((folder_.path() / "membres.s3db").string(), data::CreateModelArdela("membres"))
    {
        rest_.CreateMissingTables();
        // A plain request for 2024 on sector 1, by operation date; a test changes just the fields
        // its clause depends on.
        param_.Exercice.value = 2024;
        param_.Utilisateur.value = 7;
        param_.Secteur.value = 1;
        param_.DateDebut = EncodeDate(2024, 1, 1);
        param_.DateFin = EncodeDate(2024, 12, 31);
        param_.geoOptions = foundation::TGEOptions{TGEOption::geoDateOp};
    }

    void Ligne(const char* numero, foundation::TDateTime operation, foundation::TDateTime valeur,
               const char* journal = "BQ", bool pointer = false, TID secteur = 1)
    {
        data::TSQLEcriture ligne;
        ligne.Numero = numero;
        ligne.Compte = "512";
        // The fiscal year stays 2024 whatever the dates, so a line outside the period is left out
        // by its date and not by its year.
        ligne.Exercice.value = 2024;
        ligne.DateOperation = operation;
        ligne.DateValeur = valeur;
        ligne.Journal = journal;
        ligne.Pointer = pointer;
        ligne.Secteur.value = secteur;
        rest_.Add(ligne);
    }

    // Runs the clause in a real query and returns the line numbers in order, separated by spaces.
    // The table's alias is e, so the clause has to be built with "e" too. No match and no result
    // both give an empty text.
    std::string Lignes(const std::string& where)
    {
        const auto values =
            rest_.OneFieldValues("SELECT e.Numero FROM Ecriture e WHERE " + where + " ORDER BY e.Numero");
        std::string texte;
        // value_or returns a vector by value, which the range-based for keeps alive until the loop
        // ends.
        for (const auto& value : values.value_or(std::vector<foundation::Value>{})) {
            texte += (texte.empty() ? "" : " ") + value.ToText();
        }
        return texte;
    }

    ardela::testing::TempFolder folder_;
    data::TSQLRestLocal rest_;
    data::TSQLParametreGeneration param_;
};

TEST_F(GenerationClauses, TheLedgerClauseTakesThePeriodUpToItsLastDayAndTheKindsLines)
{
    Ligne("1-1", EncodeDate(2023, 12, 31), EncodeDate(2024, 1, 2));
    Ligne("2-1", EncodeDate(2024, 1, 1), EncodeDate(2024, 1, 1), "BQ", true);
    Ligne("3-1", EncodeDateTime(2024, 12, 31, 18, 30, 0, 0), EncodeDate(2025, 1, 1));
    // Reconciled but dated after the period, which shows that the reconciled kind still applies
    // the date bounds.
    Ligne("4-1", EncodeDate(2025, 1, 1), EncodeDate(2024, 12, 30), "BQ", true);
    Ligne("5-1", EncodeDate(2024, 6, 1), EncodeDate(2024, 6, 1), "AN");
    // The one line of sector 3. It tells a request on sector 1, which takes the lines of both
    // sectors, from a request on sector 3.
    Ligne("6-1", EncodeDate(2024, 6, 2), EncodeDate(2024, 6, 2), "BQ", false, 3);

    const struct {
        const char* what;
        TTypeGeneration type;
        TGEOption date;
        TID secteur;
        const char* lignes;
    } cases[] = {
        {"the last day is in, at any hour; the day after is out", TTypeGeneration::tgTout,
         TGEOption::geoDateOp, 1, "2-1 3-1 5-1 6-1"},
        {"by value date", TTypeGeneration::tgTout, TGEOption::geoDateVal, 1, "1-1 2-1 4-1 5-1 6-1"},
        {"reconciled lines", TTypeGeneration::tgPointe, TGEOption::geoDateOp, 1, "2-1"},
        {"lines not reconciled", TTypeGeneration::tgNonPointe, TGEOption::geoDateOp, 1, "3-1 5-1 6-1"},
        {"a sector above 1", TTypeGeneration::tgTout, TGEOption::geoDateOp, 3, "6-1"},
        {"opening balances: the journal alone", TTypeGeneration::tgANouveaux, TGEOption::geoDateOp, 3, "5-1"},
    };
    for (const auto& c : cases) {
        param_.TypeGeneration = c.type;
        param_.geoOptions = foundation::TGEOptions{c.date};
        param_.Secteur.value = c.secteur;
        EXPECT_EQ(Lignes(GetEcritureWhere(param_, "e")), c.lignes) << c.what;
    }
    param_.TypeGeneration = TTypeGeneration::tgNonPointe;
    param_.Secteur.value = 1;
    // The upper bound is the day after DateFin, excluded: with an end on 31 December 2024 it is <
    // '2025-01-01', so a line at 18:30 on the last day counts. An empty alias leaves the column
    // names without a prefix.
    EXPECT_EQ(GetEcritureWhere(param_, {}),
              "(exercice = 2024) and (DateOperation >= '2024-01-01') and (DateOperation < '2025-01-01') and "
              "(pointer = 0)");
    param_.TypeGeneration = TTypeGeneration::tgANouveaux;
    // No dates and no sector for opening balances. The missing space before "and" is valid SQL, as
    // the bracket already separates the words; the comparison is on the exact text.
    EXPECT_EQ(GetEcritureWhere(param_, "e"), "(e.exercice = 2024)and (e.Journal = 'AN')");
}

TEST_F(GenerationClauses, TheContextAndChartClausesHoldTheRequestsValues)
{
    using W = foundation::TContexteWhereClause;
    param_.Secteur.value = 1;
    // This function takes the prefix with its dot, "pa.", whereas the chart functions below take
    // the bare alias and add the dot themselves. Sector 1 again adds no condition.
    EXPECT_EQ(GetWhereClause(param_, {W::wcExercice, W::wcSecteurDefaut}, "pa."), "(pa.Exercice=2024)");
    param_.Secteur.value = 3;
    // The previous year is 2024 less one, 2023. When both years are asked for, the current one
    // wins and a single year condition is written. An empty set gives an empty text, so there is
    // then nothing to put after a WHERE.
    const struct {
        foundation::TContexteWhereClauseSet set;
        const char* texte;
    } contextes[] = {
        {{W::wcExercice, W::wcSecteurDefaut}, "(Exercice=2024) and (Secteur=3)"},
        {{W::wcExerciceNMoins1, W::wcUtilisateur}, "(Exercice=2023) and (Utilisateur=7)"},
        {{W::wcExercice, W::wcExerciceNMoins1}, "(Exercice=2024)"},
        {{}, ""},
    };
    for (const auto& c : contextes) {
        EXPECT_EQ(GetWhereClause(param_, c.set, {}), c.texte);
    }
    // The shared chart takes no sector condition although the request is on 3; true adds the limit
    // to terminal accounts.
    EXPECT_EQ(PlanComptableOfficielWhere(param_, true, "p"), "(p.CompteTerminal=1) and (p.Exercice=2024)");
    EXPECT_EQ(PlanComptableOfficielUserWhere(param_, false, {}),
              "(Exercice=2024) and (Utilisateur=7) and (Secteur=3)");
    // The last argument is added to the request's year: -1 gives 2023 here, and 1 gives 2025 for
    // the internal accounts below. Histories are not filtered by user.
    EXPECT_EQ(GetPlanComptableOfficielHistoriqueWhere(param_, {}, -1), "(Exercice=2023) and (Secteur=3)");
    EXPECT_EQ(GetPlanComptableInterneUserWhere(param_, true, {}),
              "(Utilisateur=7) and (Secteur=3) and (comptable=1) and (Exercice=2024)");
    EXPECT_EQ(GetPlanComptableInterneHistoriqueWhere(param_, true, {}, 1),
              "(comptable=1) and (Exercice=2025) and (Secteur=3)");
    EXPECT_EQ(PlanAnalytiqueWhere(param_, "pa", false),
              "(pa.Utilisateur=7) AND (pa.Secteur=3) AND (pa.Exercice=2024)");
    // With true the user and sector conditions drop out and the year alone remains.
    EXPECT_EQ(PlanAnalytiqueWhere(param_, "pa", true), "(pa.Exercice=2024)");
    EXPECT_EQ(GetEcritureClotureeWhere(param_, {}), "(Exercice=2024)and(Status=3)");
    // The 1 is written in the clause itself and does not come from the request, whose sector is 3.
    EXPECT_EQ(FiltreBudgetSectoriseSecteur1(param_), "(Exercice = 2024) AND (Secteur<>1)");
}

TEST_F(GenerationClauses, ARequestLoadsWithTheBaseTitleTheUserAndTheWholeYear)
{
    // The year's own row has to exist, as loading a whole-year request takes its dates.
    ardela::testing::AddDefaultFiscalYear(rest_, 2024);
    param_.Utilisateur.value = ardela::testing::AddUser(rest_, "alice@asso.fr");
    for (const auto& [cle, valeur] : {std::pair{"Base.Titre", foundation::Value("Paroisse")},
                                      std::pair{"Base.TypeBase", foundation::Value(3)},
                                      std::pair{"Base.BilanParSecteur", foundation::Value(1)}}) {
        data::TSQLConfig config;
        config.Name = cle;
        // Values are stored as JSON, so text needs quotes around it and numbers go in bare:
        // Paroisse becomes "Paroisse", while 3 stays 3.
        config.ValueData.Document() =
            nlohmann::json::parse(valeur.IsText() ? "\"" + valeur.ToText() + "\"" : valeur.ToText());
        rest_.Add(config);
    }
    // Starts two months late on purpose, to show that loading puts the start back to 1 January.
    param_.DateDebut = EncodeDate(2024, 3, 1);
    // The text for a finished request is the one expected below; other statuses give other
    // wordings.
    param_.Status = S::sgValide;
    param_.TypeGeneration = TTypeGeneration::tgTout;
    const TID id = rest_.Add(param_);

    auto charge = CreateAndInit(rest_, id);
    EXPECT_EQ(charge.fNomBase, "Paroisse");
    EXPECT_EQ(charge.fTypeBase, 3);
    EXPECT_TRUE(charge.fBilanParSecteur);
    EXPECT_EQ(charge.fUserName, "alice@asso.fr");
    EXPECT_EQ(charge.Param.DateDebut, EncodeDate(2024, 1, 1)) << "a whole-year request covers the year";
    InitMessageComplet(charge.Param, charge.fNomBase, charge.fUserName);
    // The start, the title and the end are checked apart, because the time of generation stands
    // between the title and the user's name.
    EXPECT_TRUE(charge.Param.MessageComplet.starts_with("Données générées du 01/01/2024 au 31/12/2024"));
    EXPECT_NE(charge.Param.MessageComplet.find("(Paroisse)\r"), std::string::npos);
    EXPECT_TRUE(charge.Param.MessageComplet.ends_with(" pour alice@asso.fr"));

    EXPECT_FALSE(ExisteExerciceNPlus1(charge.Param, rest_));
    EXPECT_FALSE(ExerciceCloture(charge.Param, rest_));
    try {
        // The table holds a single request, so this ID belongs to none.
        CreateAndInit(rest_, id + 100);
        FAIL() << "a missing request loaded";
    } catch (const EParametreGeneration& e) {
        EXPECT_EQ(e.code(), EParametreGeneration::kIntrouvable);
    }
}

TEST(GenerationMessage, TheStateTextSaysWhereTheRequestStands)
{
    data::TSQLParametreGeneration param;
    param.DateDebut = EncodeDate(2024, 1, 1);
    param.DateFin = EncodeDate(2024, 12, 31);
    param.DateDeGeneration = EncodeDateTime(2025, 1, 15, 9, 5, 7, 0);
    // The progression and the error text are set for all the cases, which shows that the first
    // appears just in the running text and the second just in the error text.
    param.Progression = 42;
    param.ErrorMessage = "compte 999 inconnu";
    // A closing has its own wording while it runs, but once done it gives the common text with an
    // empty place for the kind of lines. An exception reads like a finished request. The date
    // option is spelled out in the finished texts alone, and \r separates their parts.
    const struct {
        TStatusGeneration status;
        TTypeGeneration type;
        TGEOption date;
        const char* texte;
    } cases[] = {
        {S::sgInvalide, TTypeGeneration::tgTout, TGEOption::geoDateOp,
         "Les données comptables n'ont pas été générées"},
        {S::sgErreur, TTypeGeneration::tgTout, TGEOption::geoDateOp,
         "Une erreur s'est produite : compte 999 inconnu"},
        {S::sgObsolete, TTypeGeneration::tgTout, TGEOption::geoDateOp,
         "Des modifications n'ont pas été prises en compte, il faut générer"},
        {S::sgEnCours, TTypeGeneration::tgCloture, TGEOption::geoDateOp,
         "Clôture en cours  du 01/01/2024 au 31/12/2024 (42%)"},
        {S::sgEnCours, TTypeGeneration::tgPointe, TGEOption::geoDateOp,
         "La génération est en cours  du 01/01/2024 au 31/12/2024 (42%)"},
        {S::sgValide, TTypeGeneration::tgNonPointe, TGEOption::geoDateVal,
         "Données générées du 01/01/2024 au 31/12/2024 (Date de valeur)\rpour les lignes non pointées "
         "(Asso)\r"
         "15/01/2025 09:05:07 pour alice"},
        {S::sgException, TTypeGeneration::tgANouveaux, TGEOption::geoDateOp,
         "Données générées du 01/01/2024 au 31/12/2024 (Date d'opération)\rpour les 'à nouveaux' (Asso)\r"
         "15/01/2025 09:05:07 pour alice"},
        {S::sgValide, TTypeGeneration::tgCloture, TGEOption::geoDateOp,
         "Données générées du 01/01/2024 au 31/12/2024 (Date d'opération)\r (Asso)\r15/01/2025 09:05:07 pour "
         "alice"},
    };
    for (const auto& c : cases) {
        param.Status = c.status;
        param.TypeGeneration = c.type;
        param.geoOptions = foundation::TGEOptions{c.date};
        // The same record serves all the cases, so the message has to be replaced at each call and
        // not appended to.
        InitMessageComplet(param, "Asso", "alice");
        EXPECT_EQ(param.MessageComplet, c.texte);
    }

    foundation::TCountNvErreur compte{};
    // With all counts at zero there is no severity to report.
    InitResultatGeneration(param, compte);
    EXPECT_EQ(param.NiveauErreurGeneration, TNiveauErreur::neNone);
    compte[TNiveauErreur::neInformation] = 2;
    compte[TNiveauErreur::neWarning] = 1;
    // The most severe level with a count above zero wins, not the most frequent: one warning
    // outweighs two informations.
    InitResultatGeneration(param, compte);
    EXPECT_EQ(param.NiveauErreurGeneration, TNiveauErreur::neWarning);
}

} // namespace
} // namespace ardela::accounting
