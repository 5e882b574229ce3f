/*
 * Checks the helper functions that report scripts can use: account titles, padding, amounts in
 * words, number formats and filters. The first tests call them directly from C++, and the last two
 * go through TMoteurScript, which evaluates expressions and lists its functions. Those two first
 * call RegisterReportsLayer and then ChargeModulesStandard on the engine, so that the functions
 * are known to it.
 */
#include "reports/script/fonctions_etat.h"

#include "foundation/core/date_time.h"
#include "foundation/core/money.h"
#include "reports/registration.h"
#include "reports/script/moteur_script.h"

#include <gtest/gtest.h>

#include <string>

namespace ardela::reports {
namespace {

using foundation::Money;

TEST(FonctionsEtat, DonneClasseCompteGivesTheTitleOfTheClassOrGroup)
{
    // A longer number is looked up by its first two digits, so "512000" gives the title of group
    // 51, and a single digit gives the class. An unknown group such as "25" yields an empty text
    // and doesn't fall back to its class.
    const struct {
        const char* numero;
        const char* attendu;
    } cases[] = {
        {"6", "COMPTES DE CHARGES"},
        {"6061", "ACHATS ( SAUF 603 )"},
        {"33", "EN-COURS DE PRODCTION DE BIENS"},
        {"49", "PROVISIONS POUR DEPRECIATION DES COMPTES DE TIERS"},
        {"512000", "BANQUES, ETABLISSEMENTS FINANCIERS ET ASSIMILES"},
        {"25", ""},
        {"", ""},
        {"9", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DonneClasseCompte(c.numero), c.attendu) << c.numero;
    }
}

TEST(FonctionsEtat, CompleteChainePadsToOneMoreThanTheSize)
{
    // The result is at least taille + 1 characters long: "ab" with 5 becomes 6 characters, and
    // "abcdef" already has 6. A filler of several characters is cut to fit, so "abcde" takes just
    // the "-" of "-=".
    const struct {
        const char* chaine;
        int taille;
        const char* avec;
        const char* attendu;
    } cases[] = {
        {"ab", 5, "*", "ab****"}, {"abcdef", 5, "*", "abcdef"}, {"abcde", 5, "-=", "abcde-"},
        {"", 0, ".", "."},        {"é", 2, "ç", "éçç"}, // characters, not bytes
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CompleteChaine(c.chaine, c.taille, c.avec), c.attendu) << c.chaine;
    }
    // An empty filler could never lengthen the text, so it is refused with an exception.
    EXPECT_THROW(CompleteChaine("ab", 5, ""), EScript);
}

TEST(FonctionsEtat, CurrencyToLettreWritesEurosAndTruncatedCents)
{
    // Euros and cents each carry their own sign: "moins" for a negative amount, a space otherwise,
    // hence the leading space and the double space in the middle. Cents are cut, not rounded:
    // 1.999 gives 99. With no cents, the text ends after "euros ".
    const struct {
        const char* montant;
        const char* attendu;
    } cases[] = {
        {"12.50", " douze euros  cinquante centimes"},
        {"1", " un euros "},
        {"0", " zéro euros "},
        {"0.5", " zéro euros  cinquante centimes"},
        {"1.999", " un euros  quatre-vingt dix neuf centimes"},
        {"-12.5", "moins douze euros moins cinquante centimes"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CurrencyToLettre(Money::Parse(c.montant)), c.attendu) << c.montant;
    }
}

TEST(FonctionsEtat, NumbersAreReadWithEitherSeparatorAndFormattedTheFrenchWay)
{
    // Spaces and the euro sign are skipped on reading, and text that is no number counts as 0.
    const struct {
        const char* format;
        const char* valeur;
        const char* attendu;
    } cases[] = {
        {"0.00", "1 234,5 €", "1234,50"},     {"0.00", "1234.5", "1234,50"},
        {"0.00", "pas un nombre", "0,00"},    {"0.00", "-3,2", "-3,20"},
        {"# ##0.00", "-1234,5", "-1 234,50"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatFloat_SI(c.format, c.valeur), c.attendu) << c.valeur;
    }
    // The percent sign is dropped without dividing by 100.
    EXPECT_EQ(Float_SI("12 %"), Money::FromUnits(12));
    EXPECT_EQ(Float_SI("1,25"), Money::Parse("1.25"));
    EXPECT_EQ(Float_SI(""), Money());
}

TEST(FonctionsEtat, AppendFilterJoinsWithAndInParentheses)
{
    // The two sides aren't alike: a lone second filter is put in parentheses, a lone first one is
    // returned as it is.
    const struct {
        const char* a;
        const char* b;
        const char* attendu;
    } cases[] = {{"", "", ""}, {"a", "b", "(a) AND (b)"}, {"", "b", "(b)"}, {"a", "", "a"}};
    for (const auto& c : cases) {
        EXPECT_EQ(AppendFilter(c.a, c.b), c.attendu) << c.a << "|" << c.b;
    }
}

// The functions as a script calls them, case of the name ignored as the reports write them.
TEST(FonctionsEtat, ScriptsCallTheRegisteredFunctions)
{
    RegisterReportsLayer();
    TMoteurScript moteur;
    moteur.ChargeModulesStandard();
    const double janvier31 = foundation::EncodeDateTime(2024, 1, 31, 10, 30, 0, 0).Value();
    // Adding months to 31 January stops at the last day of the target month, 29 February 2024 or
    // 30 November 2023, and keeps the 10:30. AnsiSameText ignores case for plain letters but not
    // for accented ones.
    const struct {
        std::string expression;
        foundation::Value attendu;
    } cases[] = {
        {"BoolToStr(true)", foundation::Value("-1")},
        {"BoolToStr(false)", foundation::Value("0")},
        {"StrToBool('True')", foundation::Value(true)},
        {"DonneMois(2)", foundation::Value("Février")},
        {"DonneMois(13)", foundation::Value("")},
        {"StringReplace('a-b-c', '-', '+')", foundation::Value("a+b+c")},
        {"donneclassecompte('6061')", foundation::Value("ACHATS ( SAUF 603 )")},
        {"CurrencyToLettre(12.5)", foundation::Value(" douze euros  cinquante centimes")},
        {"TypeDeRapport()", foundation::Value(std::int64_t{3})},
        {"OuvreQuery(1, true)", foundation::Value(std::int64_t{0})},
        {"IncMonth(" + std::to_string(janvier31) + ", 1)",
         foundation::Value(foundation::EncodeDateTime(2024, 2, 29, 10, 30, 0, 0).Value())},
        {"IncMonth(" + std::to_string(janvier31) + ", -2)",
         foundation::Value(foundation::EncodeDateTime(2023, 11, 30, 10, 30, 0, 0).Value())},
        {"EndOfTheMonth(" + std::to_string(janvier31) + ")",
         foundation::Value(foundation::EncodeDateTime(2024, 1, 31, 23, 59, 59, 999).Value())},
        {"TestMail('tresorier@exemple.fr')", foundation::Value(true)},
        {"AnsiSameText('Étude', 'étude')", foundation::Value(false)},
        {"AnsiSameText('abc', 'ABC')", foundation::Value(true)},
        {"Email_Etat(0, 'tresorier@exemple.fr')", foundation::Value(std::int64_t{0})},
    };
    for (const auto& c : cases) {
        const foundation::Value v = moteur.Evalue(c.expression);
        // Dates travel through the script as doubles written out in decimal, so they are compared
        // with a tolerance; other kinds are compared by their text.
        if (c.attendu.Kind() == foundation::ValueKind::Double) {
            EXPECT_NEAR(v.ToDouble(), c.attendu.ToDouble(), 1e-8) << c.expression;
        } else {
            EXPECT_EQ(v.ToText(), c.attendu.ToText()) << c.expression;
        }
    }
}

TEST(FonctionsEtat, TheListOfFunctionsShowsSignaturesCategoriesAndHelp)
{
    RegisterReportsLayer();
    TMoteurScript moteur;
    moteur.ChargeModulesStandard();
    // The flags prove that the loop met these entries; without them an empty list would pass.
    bool valpo = false;
    bool mois = false;
    for (const DescriptionFonction& f : moteur.Fonctions()) {
        if (f.Nom == "ValPO") {
            valpo = true;
            EXPECT_EQ(f.Signature, "Function ValPO(Numero:string;Champ:String='SoldeCourant'):Currency");
            EXPECT_EQ(f.Categorie, "Valeurs");
            EXPECT_EQ(f.Aide, "Montant de \"Champ\" pour le compte \"Numero\" du \"Plan Officiel\"");
        }
        if (f.Nom == "Email_Etat") {
            EXPECT_EQ(f.Categorie, "Etat");
            EXPECT_EQ(f.Aide, "Envoi en PDF l'état");
        }
        if (f.Nom == "DonneMois") {
            mois = true;
            EXPECT_EQ(f.Categorie, "Conversions");
            EXPECT_EQ(f.Aide, "Donne le mois en toute lettre");
        }
    }
    EXPECT_TRUE(valpo);
    EXPECT_TRUE(mois);
}

} // namespace
} // namespace ardela::reports
