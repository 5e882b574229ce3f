/*
 * Formulas are checked as text, which Formule::Lit reads and Texte writes back in one canonical
 * form or after a move, and as results, typed into a small workbook and evaluated by Recalcule. A
 * formula has its value only after Recalcule, so the tests fill the cells first, recalculate, then
 * read Valeur. Rows and columns count from zero, row first: (0, 2) is C1 and (3, 0) is A4.
 */
#include "reports/tableur/formule.h"

#include "foundation/text/text_codec.h"
#include "reports/tableur/classeur.h"

#include <gtest/gtest.h>

#include <string>

namespace ardela::reports {
namespace {

// A sheet of a few numbers and texts, the formula under test in C1 of the first sheet.
class Essai {
public:
    Essai()
    {
        Feuille& f = classeur.FeuilleNumero(0);
        f.SetSaisie(0, 0, "10");    // A1
        f.SetSaisie(1, 0, "2,5");   // A2: a decimal comma as typed
        f.SetSaisie(2, 0, "texte"); // A3
        f.SetSaisie(3, 0, "=1/0");  // A4
        f.SetSaisie(0, 1, "-4");    // B1
        f.SetSaisie(1, 1, "VRAI");  // B2
        Feuille& g = classeur.AjouteFeuille("Mon budget");
        g.SetSaisie(0, 0, "100");
    }

    // C1 is typed over at each call and the workbook recalculated, so a case must not refer to C1
    // itself. SetSaisie has just filled the cell, hence the pointer from Trouve is used unchecked.
    ValeurCellule Calcule(const std::string& formule)
    {
        classeur.FeuilleNumero(0).SetSaisie(0, 2, formule);
        classeur.Recalcule(fonctions);
        return classeur.FeuilleNumero(0).Trouve(0, 2)->Valeur;
    }

    Classeur classeur;
    RepertoireFonctions fonctions;
};

ValeurCellule N(double x)
{
    return ValeurCellule::DuNombre(x);
}
ValeurCellule E(CodeErreur c)
{
    return ValeurCellule::DeLErreur(c);
}

TEST(Formule, TheUsualArithmeticComparisonsAndFunctionsAreEvaluated)
{
    Essai essai;
    // SUM(A1:B2) adds 10, 2.5 and -4 and skips VRAI; COUNT(A1:B3) finds the same three numbers, as
    // the text, the Boolean and the empty B3 do not count. A text given directly, as in SUM("x"),
    // is not skipped but an error. An average over empty cells divides by a count of zero.
    const struct {
        const char* formule;
        // ROUND(2.675,2) has to give 2.68 although the nearest double lies just below 2.675;
        // ARRONDI(-2.5;0) gives -3, so a half goes away from zero.
        ValeurCellule attendu;
    } cases[] = {
        {"=1+2*3", N(7)},
        {"=(1+2)*3", N(9)},
        {"=2^3^2", N(64)}, // left to right, as the usual spreadsheets
        {"=-2^2", N(4)},   // the sign binds first
        {"=10%", N(0.1)},
        {"=A1+A2", N(12.5)},
        {"=$A$1*B1", N(-40)},
        {"=A1/0", E(CodeErreur::Div0)},
        {"=A3+1", E(CodeErreur::Valeur)},
        {"=A4+1", E(CodeErreur::Div0)}, // an error travels
        {"=\"a\"&\"b\"&1", ValeurCellule::DuTexte("ab1")},
        {"=A1>B1", ValeurCellule::DuBooleen(true)},
        {"=A1<>10", ValeurCellule::DuBooleen(false)},
        {"=\"abc\"=\"ABC\"", ValeurCellule::DuBooleen(true)},
        {"=SUM(A1:B2)", N(8.5)}, // texts and Booleans of a range are left out
        {"=SOMME(A1;A2;3)", N(15.5)},
        {"=SUM(A1:A4)", E(CodeErreur::Div0)},
        {"=SUM(\"x\")", E(CodeErreur::Valeur)},
        {"=MIN(A1:B1)", N(-4)},
        {"=MAX(A1:B2)", N(10)},
        {"=AVERAGE(A1:A2)", N(6.25)},
        {"=MOYENNE(Z1:Z9)", E(CodeErreur::Div0)},
        {"=COUNT(A1:B3)", N(3)},
        {"=IF(A1>5,\"grand\",\"petit\")", ValeurCellule::DuTexte("grand")},
        {"=SI(A1<5;1/0;2)", N(2)}, // the branch not taken is not evaluated
        {"=IF(A1)", E(CodeErreur::Valeur)},
        {"=AND(B2,A1>1)", ValeurCellule::DuBooleen(true)},
        {"=OR(A1<1;FAUX)", ValeurCellule::DuBooleen(false)},
        {"=NOT(B2)", ValeurCellule::DuBooleen(false)},
        {"=ROUND(2.675,2)", N(2.68)},
        {"=ARRONDI(-2.5;0)", N(-3)},
        {"=ABS(B1)", N(4)},
        {"='Mon budget'!A1+1", N(101)},
        {"=Absente!A1", E(CodeErreur::Ref)},
        {"=Inconnue(1)", E(CodeErreur::Nom)},
        {"=1+", E(CodeErreur::Nom)}, // a formula that cannot be read
        {"=Z99+0", N(0)},            // an empty cell
    };
    for (const auto& c : cases) {
        const auto v = essai.Calcule(c.formule);
        // Results such as 0.1 have no exact binary form, hence the tolerance. A number where an
        // error was expected falls to the equality below and fails there.
        if (c.attendu.Type() == ValeurCellule::Genre::Nombre && v.Type() == ValeurCellule::Genre::Nombre) {
            EXPECT_NEAR(v.Nombre(), c.attendu.Nombre(), 1e-12) << c.formule;
        } else {
            EXPECT_EQ(v, c.attendu) << c.formule << " gave " << v.CommeTexte();
        }
    }
}

TEST(Formule, ALoopOfReferencesIsMarkedAndALongChainIsEvaluatedInOrder)
{
    Classeur classeur;
    RepertoireFonctions fonctions;
    Feuille& f = classeur.FeuilleNumero(0);
    // A1 and B1 read each other, so neither can have a value; C1 is outside the loop but takes the
    // error of A1.
    f.SetSaisie(0, 0, "=B1+1");
    f.SetSaisie(0, 1, "=A1+1");
    f.SetSaisie(0, 2, "=A1*2");
    // running totals down a long column, typed from the bottom up
    constexpr int kLignes = 20000;
    // Index l is row l+1 and its formula names the row above: index 1 is D2 with =D1+1. Each cell
    // is typed before the one it depends on, so the order of entry is no help, and evaluating by
    // one nested call per cell would go 20000 deep.
    for (int l = kLignes - 1; l >= 1; --l) {
        f.SetSaisie(l, 3, "=D" + std::to_string(l) + "+1");
    }
    f.SetSaisie(0, 3, "1");
    classeur.Recalcule(fonctions);
    EXPECT_EQ(f.Trouve(0, 0)->Valeur, E(CodeErreur::Ref));
    EXPECT_EQ(f.Trouve(0, 1)->Valeur, E(CodeErreur::Ref));
    EXPECT_EQ(f.Trouve(0, 2)->Valeur, E(CodeErreur::Ref)) << "what reads the loop";
    EXPECT_EQ(f.Trouve(kLignes - 1, 3)->Valeur, N(kLignes));
}

// A joined text is no longer than a cell holds (counted in characters, not bytes): longer, it
// is #VALUE!, and a cell joined with itself copied down stops growing there.
TEST(Formule, AJoinedTextStopsAtTheLongestACellHolds)
{
    // One character short of the limit, at two bytes each: one more just fits, while a count in
    // bytes would refuse it.
    std::string presque;
    for (std::size_t i = 0; i + 1 < kTexteCelluleMax; ++i) {
        presque += "\xC3\xA9"; // é
    }
    // The number 1 is joined as a text of one character. The last case passes the limit by one
    // through two joins, of which the first alone would fit.
    const struct {
        const char* formule;
        std::size_t caracteres; // 0: #VALUE!
    } cases[] = {
        {"=A1&\"\xC3\xA9\"", kTexteCelluleMax},
        {"=A1&1", kTexteCelluleMax},
        {"=A1&\"ab\"", 0},
        {"=A1&A1", 0},
        {"=\"a\"&A1&\"b\"", 0},
    };
    for (const auto& c : cases) {
        Classeur classeur;
        Feuille& f = classeur.FeuilleNumero(0);
        f.SetValeur(0, 0, ValeurCellule::DuTexte(presque));
        f.SetSaisie(0, 1, c.formule);
        classeur.Recalcule(RepertoireFonctions());
        const auto& v = f.Trouve(0, 1)->Valeur;
        if (c.caracteres == 0) {
            EXPECT_EQ(v, E(CodeErreur::Valeur)) << c.formule;
        } else {
            ASSERT_EQ(v.Type(), ValeurCellule::Genre::Texte) << c.formule;
            EXPECT_EQ(foundation::Utf8Length(v.Texte()), c.caracteres) << c.formule;
        }
    }
    Classeur classeur;
    Feuille& f = classeur.FeuilleNumero(0);
    f.SetSaisie(0, 0, "ab");
    // Each row joins the cell above with itself, so index l holds 2 to the power l+1 characters:
    // 16384 at index 13. Index 14 would hold 32768, one over the limit of 32767, and the rows
    // below pass its error on.
    for (int l = 1; l < 40; ++l) {
        f.SetSaisie(l, 0, "=A" + std::to_string(l) + "&A" + std::to_string(l));
    }
    classeur.Recalcule(RepertoireFonctions());
    EXPECT_EQ(f.Trouve(13, 0)->Valeur.Texte().size(), 16384u);
    for (int l = 14; l < 40; ++l) {
        EXPECT_EQ(f.Trouve(l, 0)->Valeur, E(CodeErreur::Valeur)) << l;
    }
}

TEST(Formule, TextsAreReadBackAsTheyAreWrittenAndHostileTextsAreRefused)
{
    // Known functions get their English names and arguments their commas. Brackets stay only where
    // dropping them changes the result: 1-(2-3) is 2 but 1-2-3 is -4, while (1-2)-3 needs none. An
    // argument left empty keeps its place.
    const struct {
        const char* saisie;
        const char* canonique;
    } cases[] = {
        {"=somme(a1:B2;3)", "=SUM(A1:B2,3)"},
        {"=1-(2-3)", "=1-(2-3)"},
        {"=(1-2)-3", "=1-2-3"},
        {"=-(1+2)", "=-(1+2)"},
        {"='Mon budget'!$A$1", "='Mon budget'!$A$1"},
        {"=\"dit \"\"oui\"\"\"", "=\"dit \"\"oui\"\"\""},
        {"=ValPI(\"6061\";\"Intitule\")", "=ValPI(\"6061\",\"Intitule\")"},
        {"=_xludf.SumMontantEcriture(2023,\"70\")", "=SumMontantEcriture(2023,\"70\")"},
        {"=IF(A1,,2)", "=IF(A1,,2)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Formule::Lit(c.saisie).Texte(), c.canonique) << c.saisie;
        EXPECT_EQ(Formule::Lit(Formule::Lit(c.saisie).Texte()).Texte(), c.canonique) << c.saisie;
    }
    const std::string profond = "=" + std::string(500, '(') + "1" + std::string(500, ')');
    const std::string long_ = "=1" + std::string(20000, '+');
    // The sum is well formed, 3001 ones joined by 3000 signs, so its size has it refused, as
    // nesting does for the 500 balanced brackets.
    std::string chaine = "=1";
    for (int i = 0; i < 3000; ++i) {
        chaine += "+1";
    }
    // XFE is the first column past XFD, the last of an .xlsx sheet, and 1048577 the first row past
    // its 1048576.
    for (const std::string& hostile :
         {profond, long_, chaine, std::string("=A1:"), std::string("=\"abc"), std::string("=XFE1"),
          std::string("=A1048577"), std::string("=#FOO!"), std::string("=_xludf.(1)")}) {
        EXPECT_THROW(Formule::Lit(hostile), ETableur) << hostile.substr(0, 40);
    }
}

TEST(Formule, AFormulaMovedKeepsItsAbsoluteReferences)
{
    const auto f = Formule::Lit("=A1+$B$2+C$3+$D4+SUM(A1:B2)");
    // A $ holds its own half only: C$3 changes column and $D4 changes row.
    EXPECT_EQ(f.Decale(2, 1).Texte(), "=B3+$B$2+D$3+$D6+SUM(B3:C4)");
    // One row up takes A1 off the sheet, and the range is lost whole with that corner, although B2
    // alone would have become B1.
    EXPECT_EQ(f.Decale(-1, 0).Texte(), "=#REF!+$B$2+C$3+$D3+SUM(#REF!)");
}

TEST(Formule, WhatAPersonTypesBecomesAValue)
{
    // Two commas make no number, so 1,2,3 stays a text; a leading apostrophe forces a text and is
    // dropped from it.
    const struct {
        const char* saisie;
        ValeurCellule attendu;
    } cases[] = {
        {"12", N(12)},
        {"1 234,56", N(1234.56)},
        {"-3.5", N(-3.5)},
        {"15%", N(0.15)},
        {"12,50 \xE2\x82\xAC", N(12.5)},
        {"1,2,3", ValeurCellule::DuTexte("1,2,3")},
        {"'12", ValeurCellule::DuTexte("12")},
        {"faux", ValeurCellule::DuBooleen(false)},
        {"Loyer", ValeurCellule::DuTexte("Loyer")},
        {"", ValeurCellule()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LitSaisie(c.saisie), c.attendu) << c.saisie;
    }
}

TEST(Formule, AValueIsShownByItsFormatWithFrenchSeparators)
{
    Classeur classeur;
    Feuille& f = classeur.FeuilleNumero(0);
    f.SetSaisie(0, 0, "1234,5");
    f.SetSaisie(1, 0, "0");
    f.SetSaisie(2, 0, "=A1*2");
    // Each call leaves its format on the cell, so one cell can be shown under several formats
    // without another Recalcule.
    const auto texte = [&](int ligne, FormatNombre format) {
        FormatCellule fc;
        fc.Nombre = format;
        f.SetFormat(ligne, 0, fc);
        return Classeur::TexteAffiche(f, *f.Trouve(ligne, 0));
    };
    classeur.Recalcule(RepertoireFonctions());
    EXPECT_EQ(texte(0, FormatNombre::Standard), "1234,5");
    const std::string nombre = texte(0, FormatNombre::Nombre);
    // Both ends are checked and the thousands separator between them is left open.
    EXPECT_TRUE(nombre.ends_with("234,50") && nombre.starts_with("1")) << nombre;
    EXPECT_TRUE(texte(0, FormatNombre::Monetaire).ends_with(",50 \xE2\x82\xAC"));
    EXPECT_EQ(texte(1, FormatNombre::Standard), "0");
    // This switch and the next change what the sheet shows, not its values: A3 shows its formula
    // in place of 2469.
    f.AfficheZeros = false;
    EXPECT_EQ(texte(1, FormatNombre::Nombre), "");
    f.AfficheFormules = true;
    EXPECT_EQ(texte(2, FormatNombre::Nombre), "=A1*2");
}

} // namespace
} // namespace ardela::reports
