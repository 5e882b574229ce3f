// The account numbers of the open base: widths and join by base type, the split through the
// chart engine, default accounts, the account lists of the fiscal year and single chart reads.
#include "foundation/core/error_ardela.h"
#include "session/base/base_comptable_fixture.h"
#include "session/base/base_parts.h"
#include "session/config/info_config.h"
#include "session/contexts/contexte_comptable.h"
#include "session/contexts/contexte_utilisateur.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace ardela::session {
namespace {

using foundation::TCompteDefaut;
using foundation::Value;
using testing::BaseComptable;

// Only the program makes a clause: a text never turns into one by itself.
static_assert(!std::is_convertible_v<std::string, TBase::TClauseProgramme>);
// The assertion above rules out a silent conversion; this one also rules out writing the
// constructor call with a text. A caller has to name TClauseProgramme::Programme, as the totals
// test does, which keeps such places easy to find.
static_assert(!std::is_constructible_v<TBase::TClauseProgramme, std::string>);

using BaseComptes = BaseComptable;

TEST_F(BaseComptes, WidthsAndJoinFollowTheBaseType)
{
    struct Cas {
        std::optional<std::int64_t> type; // none: the configuration lacks the key
        int offi, pers;
        std::vector<std::tuple<std::string, std::int64_t, std::string>> joints;
    };
    // The official part is filled with zeros on the right, the personal one on the left. Type 20
    // makes "4010000" and "005" from 401 and 5; type 1 makes "401000" and "0005", the same ten
    // digits cut elsewhere. The widths are minimums: for type 20, 1234 needs four places and gives
    // eleven digits. A personal number of zero or less returns the official part without filling.
    const std::vector<Cas> cas = {
        {20,
         7,
         3,
         {{"401", 5, "4010000005"},
          {"411", 12, "4110000012"},
          {"4011001", 5, "4011001005"},
          {"411", 1234, "41100001234"}, // a longer number keeps its digits
          {"411", 0, "411"},
          {"411", -3, "411"}}},
        {1,
         6,
         4,
         {{"401", 5, "4010000005"},
          {"411", 12, "4110000012"},
          {"4011001", 5, "40110010005"}, // an official part longer than the width is not cut
          {"411", 1234, "4110001234"},
          {"411", 0, "411"}}},
        {std::nullopt, 6, 4, {{"6061", 3, "6061000003"}}},
    };
    for (const auto& c : cas) {
        // Clears the type left by the previous pass; in the last case the key stays absent. Both
        // steps come before Ouvre, since the base reads its configuration on opening.
        seed_->DB().Execute("DELETE FROM Config");
        if (c.type) {
            TypeBase(*c.type);
        }
        TBase& base = Ouvre();
        const std::string type = c.type ? std::to_string(*c.type) : "absent";
        // A missing key reads as -1, and the base then takes the widths 6 and 4, as for type 1.
        EXPECT_EQ(base.TypeBaseNum(), c.type.value_or(-1)) << type;
        EXPECT_EQ(base.TaillecompteOffi(), c.offi) << type;
        EXPECT_EQ(base.TailleComptePers(), c.pers) << type;
        EXPECT_EQ(base.TaillecompteAnal(), 4) << type;
        EXPECT_EQ(base.TailleCompte(), 10) << type;
        // Personal widths differ by type but the total stays at ten, so joined accounts of
        // ordinary size keep one length.
        for (const auto& [officiel, perso, attendu] : c.joints) {
            EXPECT_EQ(base.EncodeCompte(officiel, perso), attendu) << type << " " << officiel << "+" << perso;
        }
    }
}

TEST_F(BaseComptes, TheSplitGivesThePersonalNumberOnlyWhenTheEngineFoundOne)
{
    TBase& base = Ouvre();
    struct Cas {
        std::string officiel;
        std::int64_t perso;
        std::string persoTexte;
        std::int64_t persoEntier;
    };
    // Zero is a number that was found, -1 means none. The text form keeps them apart, as "0" and
    // "", whereas the integer form gives 0 for both, so a caller that must know the difference
    // needs the text.
    for (const auto& c : {Cas{"411", 12, "12", 12}, Cas{"512", 0, "0", 0}, Cas{"512", -1, "", 0}}) {
        moteur_->officiel = c.officiel;
        moteur_->perso = c.perso;
        // The outputs start with "avant" and 99, so a call that left them untouched would not
        // pass. This matters most for -1, where the text must be emptied and the integer brought
        // to 0.
        std::string officiel = "avant";
        std::string perso = "avant";
        base.DecodeComptePO("4110000012", officiel, perso, false);
        EXPECT_EQ(officiel, c.officiel);
        EXPECT_EQ(perso, c.persoTexte) << c.perso;
        std::int64_t entier = 99;
        base.DecodeComptePO("4110000012", officiel, entier);
        EXPECT_EQ(entier, c.persoEntier) << c.perso;
        std::string seul;
        base.DecodeComptePO("4110000012", seul);
        EXPECT_EQ(seul, c.officiel);
    }
    EXPECT_EQ(moteur_->decodes.front(), "4110000012");
    // the caller's choice, then the chart's parent account for the two short forms
    EXPECT_EQ(moteur_->useRef, (std::vector<bool>{false, true, true, false, true, true, false, true, true}));
}

TEST_F(BaseComptes, WithoutTheEngineTheSplitRaises)
{
    TBase& base = Ouvre();
    // Removed after the opening, because changing the context calls the engine to prepare the
    // charts. The fixture still holds its own reference, so the object survives.
    TBase::SetMoteurComptable(nullptr);
    std::string officiel;
    EXPECT_THROW(base.DecodeComptePO("4110000012", officiel), EBase);
}

TEST_F(BaseComptes, DefaultAccountKindsComeFromTheRoots)
{
    // A longer number takes the kind of its root, as 411000 does for clients. "42" is shorter than
    // the root that 4210 matches, so it gives no kind, like the empty number and 512.
    const std::vector<std::pair<std::string, TCompteDefaut>> cas = {
        {"4210", TCompteDefaut::compteRemunerationdu},  {"4011", TCompteDefaut::compteFournisseur},
        {"512", TCompteDefaut::compteSansDefaut},       {"411000", TCompteDefaut::compteClient},
        {"5800", TCompteDefaut::compteVirementInterne}, {"42", TCompteDefaut::compteSansDefaut},
        {"", TCompteDefaut::compteSansDefaut}};
    for (const auto& [numero, kind] : cas) {
        EXPECT_EQ(TBase::GetTypeCompteDefaut(numero), kind) << numero;
    }
}

TEST_F(BaseComptes, ASetDefaultAccountIsTheOnlyOneOfItsKind)
{
    // The accounts must be in the chart before one can be marked. Two supplier accounts are needed
    // to see the mark move from one to the other.
    CompteOfficiel("401", 2024);
    CompteOfficiel("4011", 2024);
    CompteOfficiel("411", 2024);
    TBase& base = Ouvre();
    EXPECT_EQ(base.GetCompteDefaut(TCompteDefaut::compteFournisseur), "");
    // False while neither third-party default is set; the same call returns true below, once
    // supplier and client both have one.
    EXPECT_FALSE(base.InitialiseCompteDefautTiers());
    base.SetCompteDefaut(TCompteDefaut::compteFournisseur, "401");
    base.SetCompteDefaut(TCompteDefaut::compteClient, "411");
    // The third call must take the mark off 401 and leave that of 411, which belongs to another
    // kind.
    base.SetCompteDefaut(TCompteDefaut::compteFournisseur, "4011");
    EXPECT_EQ(base.GetCompteDefaut(TCompteDefaut::compteFournisseur), "4011");
    EXPECT_EQ(base.GetCompteDefaut(TCompteDefaut::compteClient), "411") << "another kind keeps its own";
    EXPECT_TRUE(base.InitialiseCompteDefautTiers());
    EXPECT_FALSE(base.JournauxAvecTiers()) << "a base in payment accounting by default";
    base.InfoConfig().SetBooleen("Base_EstEnComptaPaiement", false);
    EXPECT_TRUE(base.JournauxAvecTiers());
    // Counted in the table itself: three marks were set, and two remain, on 4011 and 411. Reading
    // the default through the base would not show a stale mark on 401.
    EXPECT_EQ(seed_->OneFieldValue("SELECT COUNT(*) FROM plancomptableofficiel WHERE defaut = 1")->ToInt64(),
              2);
    // a pattern in the value is a number, not a wildcard
    base.SetCompteDefaut(TCompteDefaut::compteFournisseur, "40%");
    EXPECT_EQ(base.GetCompteDefaut(TCompteDefaut::compteFournisseur), "");
    // The kind without a default changes nothing: 411 remains the client account.
    base.SetCompteDefaut(TCompteDefaut::compteSansDefaut, "411");
    EXPECT_EQ(base.GetCompteDefaut(TCompteDefaut::compteClient), "411");
}

TEST_F(BaseComptes, TheAccountListsFollowTheFiscalYear)
{
    const auto drapeaux = [&](const std::string& numero, int exercice, bool cerfa, bool nominatif,
                              bool terminal) {
        data::TSQLPlanComptableOfficiel compte;
        compte.Numero = numero;
        compte.Exercice.value = exercice;
        compte.Cerfa = cerfa;
        compte.Nominatif = nominatif;
        compte.CompteTerminal = terminal;
        seed_->Add(compte);
    };
    // Cerfa decides IsCotisation and Nominatif decides IsNominatif, the latter for terminal
    // accounts only. 756 exists in 2024 alone and 754 in 2025 alone, so each answer shows which
    // year's chart was read.
    drapeaux("756", 2024, true, false, true);
    drapeaux("4110000001", 2024, false, true, true);
    drapeaux("411", 2024, false, true, false); // not terminal
    drapeaux("754", 2025, true, true, true);
    TBase& base = Ouvre();
    EXPECT_TRUE(base.IsCotisation(std::string("756")));
    EXPECT_FALSE(base.IsCotisation(std::string("754")));
    EXPECT_TRUE(base.IsNominatif(std::string("4110000001")));
    EXPECT_FALSE(base.IsNominatif(std::string("411")));
    // A null value belongs to no list and gives false, not an error.
    EXPECT_FALSE(base.IsNominatif(Value::Null()));
    EXPECT_TRUE(base.IsCotisation(Value("756")));
    // The lists for 2024 have been read by now, so this also shows that a change of fiscal year
    // replaces them.
    base.MetAJourContexteAndCo(2025, 1, false, nullptr);
    EXPECT_TRUE(base.IsNominatif(std::string("754"))) << "the new fiscal year's chart is read";
    EXPECT_FALSE(base.IsCotisation(std::string("756")));
    // After closing, even an account that was in the list a moment ago raises: lists already
    // loaded must not answer for a closed base.
    base.FermeBase();
    EXPECT_THROW(base.IsCotisation(std::string("754")), EBase);
}

TEST_F(BaseComptes, ChartReadsBindTheNumber)
{
    data::TSQLPlanComptableOfficiel credit;
    credit.Numero = "706";
    credit.Exercice.value = 2024;
    credit.Credit = true;
    seed_->Add(credit);
    CompteOfficiel("6061", 2024);
    TBase& base = Ouvre();
    EXPECT_TRUE(base.IsCompteCredit("706"));
    EXPECT_FALSE(base.IsCompteCredit("6061"));
    try {
        // Pasted into the SQL, the quote would end the text and the OR would match every row, so
        // an answer would come back. Bound as a value, it is an account number that the chart
        // lacks, which gives error 109.
        base.IsCompteCredit("7' or '1'='1");
        ADD_FAILURE() << "an account that does not exist";
    } catch (const foundation::ErrorArdeLa& e) {
        EXPECT_EQ(e.ErrorCode(), 109);
        ASSERT_EQ(e.Args().size(), 3u);
        EXPECT_EQ(e.Args()[2].ToText(), "plancomptableofficiel") << "the table as the message names it";
    }
    EXPECT_EQ(base.FindComptePlanSimple("60"), "6061");
    // Here "_" must stand for itself. As a LIKE wildcard, "6_6" would match the start of 6061 and
    // return it.
    EXPECT_EQ(base.FindComptePlanSimple("6_6"), "") << "no wildcard in the prefix";
    EXPECT_EQ(base.FindComptePlanSimple("8"), "");
    EXPECT_EQ(TBase::GetFichierPlanAnalytiqueTree(foundation::TPlanAnalytiques::PLAN_ANALYTIQUE_LUCR),
              "plananalytique3.tree");
    // "1001" is the fixed answer of the recording engine, so this shows that the base passes on
    // the engine's number.
    EXPECT_EQ(base.AjouteCompteAna(foundation::TPlanAnalytiques::PLAN_ANALYTIQUE_LIEU), "1001");
}

TEST_F(BaseComptes, TotalsOfTheLedgerLinesUnderTheContextsClause)
{
    int numero = 0;
    // The 2025 line is the control: if the clause were lost, the totals would be 19.50 and 109.25
    // instead of 12.50 and 100.25.
    for (const auto& [exercice, debit, credit] :
         {std::tuple{2024, "12.50", "0"}, std::tuple{2024, "0", "100.25"}, std::tuple{2025, "7", "9"}}) {
        data::TSQLEcriture ligne;
        ligne.Numero = "1-" + std::to_string(++numero);
        ligne.Exercice.value = exercice;
        ligne.MontantDebit = foundation::Money::Parse(debit);
        ligne.MontantCredit = foundation::Money::Parse(credit);
        seed_->Add(ligne);
    }
    TBase& base = Ouvre();
    foundation::Money debit;
    foundation::Money credit;
    // The clause is made by the context and only wrapped here. It limits the sum to the open
    // fiscal year, 2024.
    base.CalculTotalDebitCredit(TBase::TClauseProgramme::Programme(base.ContexteComptable().GetWhereClause(
                                    TContexteWhereClauseSet{TContexteWhereClause::wcExercice})),
                                debit, credit);
    EXPECT_EQ(debit, foundation::Money::Parse("12.50"));
    EXPECT_EQ(credit, foundation::Money::Parse("100.25"));
}

TEST_F(BaseComptes, TheUsersChartsAreBuiltWhileTheyHoldFewerThanTenRows)
{
    TBase& base = Ouvre();
    // opening changed the context, which prepared the charts already
    EXPECT_EQ(moteur_->plansPrepares, std::vector<TID>{2024});
    // Drops the preparation made by the opening, so that the next check sees only what the direct
    // call did.
    moteur_->plansPrepares.clear();
    // The user has no chart rows yet, and the recording engine adds none, so the charts are asked
    // for again.
    base.ConstruitPlanPremiereUtilisation();
    EXPECT_EQ(moteur_->plansPrepares, std::vector<TID>{2024});
    // Ten rows, numbered 600 to 609, reach the limit exactly. They carry fiscal year 2024, user 1
    // and sector 1, the year and sector on which Ouvre opened the base.
    for (int i = 0; i < 10; ++i) {
        data::TSQLPlanComptableOfficielUser copie;
        copie.Numero = std::to_string(600 + i);
        copie.Exercice.value = 2024;
        copie.Utilisateur.value = 1;
        copie.Secteur.value = 1;
        seed_->Add(copie);
    }
    base.ConstruitPlanPremiereUtilisation();
    // The list was not cleared this time: its single entry is the one from the call before the
    // rows were added.
    EXPECT_EQ(moteur_->plansPrepares.size(), 1u) << "ten rows: the charts are there";
}

} // namespace
} // namespace ardela::session
