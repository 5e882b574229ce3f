// The envelope and label formats without a base: the gaps of a label sheet, numbers read with
// either separator, the merge of the reference formats into the base's own, the defaults of the
// missing keys and the values written back.
#include "session/reports/formats_impression.h"

#include "foundation/serialisation/bloque_file.h"
#include "testing/foundation/french_numbers.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace ardela::session {
namespace {

// Two reference label sheets, the second of them with a key that is missing.
const std::string kEtiquettesReference = "[Planche B]\nM1=10\nM2=15\nM3=7,25\nM4=7.25\nNBC=3\nNBH=7\nL=63,5\n"
                                         "H=38\nZ1=30\nZ2=58\nFontSize=10\n[END]\n\n"
                                         "[Planche A]\nM1=0\nM2=0\nM3=0\nM4=0\nNBC=3\nNBH=8\nL=70\nH=37\n"
                                         "Z1=30\nZ2=60\n[END]\n\n[ENDFILE]\n";
// Brouillon has a key but no Type, and C5 has neither TaillePapier nor Logo, so this one text
// covers both a section that must be skipped and the defaults of an incomplete format.
const std::string kEnveloppesReference = "[DL]\nType=DL\nL1=10\nA1=50\nTaillePapier=27\nLogo=0\n[END]\n\n"
                                         "[Brouillon]\nL1=3\n[END]\n\n"
                                         "[C5]\nType=C5\nL2=12,5\n[END]\n\n[ENDFILE]\n";

// Keeps the order of the list and marks with " *" each entry whose Reference is false, so a single
// comparison checks order, displayed text and origin together.
std::vector<std::string> Textes(const TFormatsImpression& formats)
{
    std::vector<std::string> textes;
    for (const TEntreeFormat& e : formats.Liste()) {
        textes.push_back(e.Texte + (e.Reference ? "" : " *"));
    }
    return textes;
}

// The sheet is 210 wide and 297 high. What the labels and the two margins leave is shared between
// the gaps, one fewer than the labels: M3 and M4 go with the width and give E2, M1 and M2 go with
// the height and give E1.
TEST(FormatsImpression, TheGapsOfALabelSheetFollowItsCountsSizesAndMargins)
{
    struct Cas {
        double NBC, L, M3, M4, E2;
        double NBH, H, M1, M2, E1;
    };
    // In the first case the width leaves 210 - 3 * 70 = 0, so E2 is 0, and the height leaves 297 -
    // 7 * 38 - 10 - 15 = 6 for 6 gaps, so E1 is 1. A count of 1, 0 or 0.5 must give 0 instead of
    // dividing by zero or by a negative number.
    for (const Cas& c : {
             Cas{3, 70, 0, 0, 0, 7, 38, 10, 15, 1},
             Cas{2, 90, 10, 10, 10, 8, 37, 0, 0, 1.0 / 7},
             // one label across or down leaves no gap, whatever the sizes
             Cas{1, 300, 50, 50, 0, 1, 500, 9, 9, 0},
             Cas{0, 70, 0, 0, 0, 0.5, 38, 0, 0, 0},
             Cas{3, 63.5, 7.25, 7.25, 2.5, 8, 33.9, 12.9, 12.9, 0},
             // sizes larger than the sheet give negative gaps: the labels overlap
             Cas{2, 110, 0, 0, -10, 2, 150, 0, 0, -3},
         }) {
        TParametresEtiquette p;
        p.NBC = c.NBC;
        p.L = c.L;
        p.M3 = c.M3;
        p.M4 = c.M4;
        p.NBH = c.NBH;
        p.H = c.H;
        p.M1 = c.M1;
        p.M2 = c.M2;
        p.CalculeEcarts();
        // Sizes such as 63.5 and 33.9 go through products and a division, so the result is
        // compared with a tolerance and not for equality.
        EXPECT_NEAR(p.E2, c.E2, 1e-9) << "NBC " << c.NBC << " L " << c.L;
        EXPECT_NEAR(p.E1, c.E1, 1e-9) << "NBH " << c.NBH << " H " << c.H;
    }
}

TEST(FormatsImpression, NumbersAreReadWithACommaOrAPointAndWrittenWithAComma)
{
    struct Lu {
        const char* texte;
        double valeur;
    };
    // Spaces around a number are ignored, and a text that is empty or only spaces gives the second
    // argument, here 42, which no other case yields.
    for (const Lu& c :
         {Lu{"63,5", 63.5}, Lu{"63.5", 63.5}, Lu{" 7 ", 7}, Lu{"-2,25", -2.25}, Lu{"", 42}, Lu{"   ", 42}}) {
        EXPECT_DOUBLE_EQ(LitNombreFormat(c.texte, 42, "M1"), c.valeur) << c.texte;
    }
    // The whole text must be a plain decimal number: a valid start as in "12 mm" is not enough,
    // and forms that C parsing functions accept, such as "nan", "inf" and "0x10", are refused, as
    // is the huge 1e300.
    for (const char* mauvais : {"abc", "1,2,3", "12 mm", "nan", "inf", "1e300", "0x10"}) {
        EXPECT_THROW(LitNombreFormat(mauvais, 0, "M1"), EFormatImpression) << mauvais;
    }
    try {
        LitNombreFormat("douze", 0, "FontSize");
        FAIL();
    } catch (const EFormatImpression& e) {
        // The third argument plays its part here: it names the key in the message, so the reader
        // knows which value of the file to correct.
        EXPECT_STREQ(e.what(), "La valeur \"douze\" de FontSize n'est pas un nombre");
    }
    struct Ecrit {
        double valeur;
        const char* texte;
    };
    // At most four decimals are written, without trailing zeros: 1/3 gives "0,3333" and 3 gives
    // "3". A negative value that rounds to zero loses its sign, so -0.00001 gives "0" and not
    // "-0".
    for (const Ecrit& c : {Ecrit{63.5, "63,5"}, Ecrit{3, "3"}, Ecrit{0, "0"}, Ecrit{-0.00001, "0"},
                           Ecrit{7.125, "7,125"}, Ecrit{1.0 / 3, "0,3333"}, Ecrit{-2.5, "-2,5"}}) {
        EXPECT_EQ(EcritNombreFormat(c.valeur), c.texte) << c.valeur;
    }
}

// A format's numbers keep their written form whatever the locale the process runs under.
TEST(FormatsImpression, NumbersAreWrittenTheSameUnderAFrenchLocale)
{
    const ardela::testing::FrenchNumbers francais;
    // Without the locale the loop would run under ordinary number rules and prove nothing, so the
    // test is skipped rather than passed.
    if (!francais.Active()) {
        GTEST_SKIP() << "no French locale installed";
    }
    for (const auto& [valeur, texte] :
         {std::pair{5.0, "5"}, std::pair{63.5, "63,5"}, std::pair{-2.25, "-2,25"}}) {
        EXPECT_EQ(EcritNombreFormat(valeur), texte) << valeur;
        // The text just compared is read back under the same locale, so writing and reading are
        // held to the same form.
        EXPECT_DOUBLE_EQ(LitNombreFormat(texte, 0, "M1"), valeur) << texte;
    }
}

// The reference text has "Planche B" before "Planche A", yet every expected list begins with A:
// the label formats are not listed in file order. The section that records the last use sits in
// the base beside the formats and must not be listed as one.
TEST(FormatsImpression, ReferenceFormatsAreCopiedIntoTheBaseAndListedOnce)
{
    struct Cas {
        const char* nom;
        std::string base;
        std::vector<std::string> liste;
        // the M1 of "Planche B" as the list reads it
        double m1;
    };
    for (const Cas& c : {
             Cas{"a base without its file gets every reference format", "", {"Planche A", "Planche B"}, 10},
             Cas{"the base's own formats follow, marked",
                 "[Mon format]\nM1=4\n[END]\n[ARDELA_Last_utilisation_Etiquette]\nNomEtiquette=x\n[END]\n",
                 {"Planche A", "Planche B", "Mon format (Format personalisé) *"},
                 10},
             Cas{"a reference format the person replaced is listed once, with the base's values",
                 "[planche b]\nM1=2,5\n[END]\n",
                 {"Planche A", "Planche B"},
                 2.5},
         }) {
        SCOPED_TRACE(c.nom);
        foundation::TBloqueFile base = foundation::TBloqueFile::CreateFromStr(c.base);
        // Building the object is enough to merge: the checks on base below find both reference
        // sections without any call to Charge. The object works on the caller's base, which must
        // therefore outlive it.
        TFormatsImpression formats(kFormatEtiquette, kEtiquettesReference, base);
        EXPECT_EQ(Textes(formats), c.liste);
        EXPECT_TRUE(base.SectionExists("Planche A"));
        // In the third case the base holds "[planche b]", so this lookup, like the merge, has to
        // ignore case; otherwise the format would appear twice.
        EXPECT_TRUE(base.SectionExists("Planche B"));
        // Index takes the displayed text and not the section name, which matters for the base's
        // own formats because theirs carries a suffix.
        EXPECT_DOUBLE_EQ(LitEtiquette(formats, formats.Index("Planche B")).M1, c.m1);
        // loaded again, nothing is listed twice
        formats.Charge(false);
        EXPECT_EQ(Textes(formats), c.liste);
    }
}

TEST(FormatsImpression, ResetPutsTheReferenceValuesBackAndKeepsTheBasesOwn)
{
    foundation::TBloqueFile base =
        foundation::TBloqueFile::CreateFromStr("[Planche B]\nM1=2\n[END]\n[Mien]\nNBC=2\n[END]\n");
    // Building the object keeps a value that the base already has: M1 stays 2 although the
    // reference says 10.
    TFormatsImpression formats(kFormatEtiquette, kEtiquettesReference, base);
    EXPECT_DOUBLE_EQ(LitEtiquette(formats, formats.Index("Planche B")).M1, 2);
    // With true, the reference values overwrite those of the same section in the base, so M1 goes
    // from 2 to 10. "Mien" has no reference counterpart and keeps its NBC of 2.
    formats.Charge(true);
    EXPECT_DOUBLE_EQ(LitEtiquette(formats, formats.Index("Planche B")).M1, 10);
    EXPECT_DOUBLE_EQ(LitEtiquette(formats, formats.Index("Mien (Format personalisé)")).NBC, 2);
}

TEST(FormatsImpression, MissingKeysGiveTheirDefaults)
{
    foundation::TBloqueFile etiquettes;
    const TFormatsImpression planches(kFormatEtiquette, kEtiquettesReference, etiquettes);
    const TParametresEtiquette a = LitEtiquette(planches, planches.Index("Planche A"));
    EXPECT_EQ(a.Nom, "Planche A");
    EXPECT_DOUBLE_EQ(a.FontSize, TParametresEtiquette().FontSize) << "no FontSize in the file";
    // Reading a format also computes its gaps, which are not keys of the reference text: 3 * 70
    // fills the width of 210, and 8 * 37 = 296 leaves 1 for 7 gaps.
    EXPECT_DOUBLE_EQ(a.E2, 0);
    EXPECT_DOUBLE_EQ(a.E1, 1.0 / 7);
    const TParametresEtiquette b = LitEtiquette(planches, planches.Index("Planche B"));
    EXPECT_DOUBLE_EQ(b.M3, 7.25) << "a comma";
    EXPECT_DOUBLE_EQ(b.M4, 7.25) << "a point";

    foundation::TBloqueFile enveloppes;
    const TFormatsImpression formats(kFormatEnveloppe, kEnveloppesReference, enveloppes);
    // Envelopes come in file order, DL before C5, unlike the label sheets.
    EXPECT_EQ(Textes(formats), (std::vector<std::string>{"DL", "C5"}))
        << "a section without Type is no format";
    const TParametresEnveloppe defaut;
    struct Cas {
        const char* nom;
        bool personnalise;
        double L1, L2, A1;
        int papier;
        bool logo;
    };
    // The customised flag matters only when TaillePapier is missing: DL keeps its 27 either way,
    // while C5 gets the default envelope paper when loaded and the custom paper when customised. A
    // missing Logo counts as true; only DL, with Logo=0, turns it off.
    for (const Cas& c :
         {Cas{"DL", false, 10, defaut.L2, 50, 27, false}, Cas{"DL", true, 10, defaut.L2, 50, 27, false},
          Cas{"C5", false, defaut.L1, 12.5, defaut.A1, kPapierEnveloppeDefaut, true},
          Cas{"C5", true, defaut.L1, 12.5, defaut.A1, kPapierPersonnalise, true}}) {
        SCOPED_TRACE(std::string(c.nom) + (c.personnalise ? " customised" : " loaded"));
        const TParametresEnveloppe p = LitEnveloppe(formats, formats.Index(c.nom), c.personnalise);
        EXPECT_EQ(p.Type, c.nom);
        EXPECT_DOUBLE_EQ(p.L1, c.L1);
        EXPECT_DOUBLE_EQ(p.L2, c.L2);
        EXPECT_DOUBLE_EQ(p.A1, c.A1);
        EXPECT_DOUBLE_EQ(p.A4, defaut.A4);
        EXPECT_EQ(p.FontSize, defaut.FontSize);
        EXPECT_EQ(p.TaillePapier, c.papier);
        EXPECT_EQ(p.Logo, c.logo);
        EXPECT_TRUE(p.AdresseOrg);
    }
}

TEST(FormatsImpression, AValueThatIsNoNumberIsAClearErrorAndTheFileStaysAsItWas)
{
    foundation::TBloqueFile base = foundation::TBloqueFile::CreateFromStr("[Abîmée]\nNBC=trois\n[END]\n");
    // The merge does not parse the numbers, so a damaged format can be listed and the error comes
    // only when that format is read.
    const TFormatsImpression formats(kFormatEtiquette, kEtiquettesReference, base);
    try {
        LitEtiquette(formats, formats.Index("Abîmée (Format personalisé)"));
        FAIL();
    } catch (const EFormatImpression& e) {
        EXPECT_STREQ(e.what(), "La valeur \"trois\" de NBC n'est pas un nombre");
    }
    EXPECT_EQ(base.ReadString("Abîmée", "NBC", ""), "trois");
}

TEST(FormatsImpression, SavingRoundsTheCountsAndTheFontAndErasesOnlyTheBasesOwn)
{
    foundation::TBloqueFile base;
    TFormatsImpression formats(kFormatEtiquette, kEtiquettesReference, base);
    TParametresEtiquette p;
    // Halves round up, as 9.5 gives 10, while 2.6 gives 3 and 6.4 gives 6. Sizes such as L keep
    // their decimals.
    p.NBC = 2.6;
    p.NBH = 6.4;
    p.FontSize = 9.5;
    p.L = 99.1;
    EnregistreEtiquette(formats, "Ma planche", p);
    EXPECT_EQ(base.ReadString("Ma planche", "NBC", ""), "3");
    EXPECT_EQ(base.ReadString("Ma planche", "NBH", ""), "6");
    EXPECT_EQ(base.ReadString("Ma planche", "FontSize", ""), "10");
    EXPECT_EQ(base.ReadString("Ma planche", "L", ""), "99,1");
    EXPECT_EQ(formats.TexteDe("Ma planche"), "Ma planche (Format personalisé)");
    const TParametresEtiquette lu = LitEtiquette(formats, formats.Index("Ma planche (Format personalisé)"));
    EXPECT_DOUBLE_EQ(lu.NBC, 3);
    // The gap comes from the rounded count of 3 and not from the 2.6 that was given: (210 - 297.3)
    // / 2 = -43.65, a negative gap that is kept as it is.
    EXPECT_NEAR(lu.E2, (210 - 3 * 99.1) / 2, 1e-9) << "the gap of the saved counts";

    // saved again under the same name, the old values go
    p.L = 50;
    EnregistreEtiquette(formats, "Ma planche", p);
    // The count of keys shows that the second save replaced the section and did not append a
    // second set of values to it.
    EXPECT_EQ(base.ReadSectionValues("Ma planche").size(), 11U);
    EXPECT_EQ(base.ReadString("Ma planche", "L", ""), "50");

    EXPECT_THROW(formats.Efface(formats.Index("Planche A")), EFormatImpression) << "a reference format";
    formats.Efface(formats.Index("Ma planche (Format personalisé)"));
    EXPECT_FALSE(base.SectionExists("Ma planche"));
    EXPECT_EQ(formats.Liste().size(), 2U);

    // Refused names are those that are blank, contain the brackets of a section header, or would
    // overwrite the section that records the last use.
    for (const char* nom : {"", "  ", "[x]", "ARDELA_Last_utilisation_Etiquette"}) {
        EXPECT_THROW(EnregistreEtiquette(formats, nom, p), EFormatImpression) << nom;
    }

    TParametresEnveloppe e;
    e.FontSize = 11;
    e.L3 = 22.5;
    e.Logo = false;
    e.TaillePapier = kPapierPersonnalise;
    foundation::TBloqueFile fichier;
    TFormatsImpression enveloppes(kFormatEnveloppe, kEnveloppesReference, fichier);
    EnregistreEnveloppe(enveloppes, "Mon enveloppe", e);
    // An envelope of the base is found by its bare name, without the suffix that label sheets get.
    // Its Type was not set above and comes back as the saved name; a section without Type would
    // not be listed at all.
    const TParametresEnveloppe relu = LitEnveloppe(enveloppes, enveloppes.Index("Mon enveloppe"), false);
    EXPECT_EQ(relu.Type, "Mon enveloppe");
    EXPECT_DOUBLE_EQ(relu.L3, 22.5);
    EXPECT_FALSE(relu.Logo);
    EXPECT_EQ(relu.TaillePapier, kPapierPersonnalise);
    EXPECT_EQ(fichier.ReadString("Mon enveloppe", "L3", ""), "22,5");
}

TEST(FormatsImpression, TheLastUsedFormatIsSelectedElseTheFirst)
{
    foundation::TBloqueFile base;
    TFormatsImpression formats(kFormatEtiquette, kEtiquettesReference, base);
    EXPECT_EQ(formats.IndexDernier(), 0);
    // The note is made by name and looked up in the list, where "Planche B" is second. A name that
    // has left the list falls back to index 0.
    formats.NoteDernier("Planche B");
    EXPECT_EQ(formats.IndexDernier(), 1);
    formats.NoteDernier("Disparue");
    EXPECT_EQ(formats.IndexDernier(), 0);
    foundation::TBloqueFile vide;
    const TFormatsImpression aucun(kFormatEtiquette, "", vide);
    EXPECT_EQ(aucun.IndexDernier(), -1);
    // The -1 of an empty list can reach the reader directly, which must throw and not index with
    // it.
    EXPECT_THROW(LitEtiquette(aucun, -1), EFormatImpression);
}

TEST(FormatsImpression, PaperCodesGiveTheirSizes)
{
    struct Cas {
        int code;
        double largeur, hauteur;
    };
    // Sizes are in millimetres, width first, with the short side as the width even for envelopes.
    for (const Cas& c : {Cas{9, 210, 297}, Cas{27, 110, 220}, Cas{28, 162, 229}, Cas{31, 114, 162}}) {
        const auto taille = TaillePapierWindows(c.code);
        // Stops the test here, because the lines below dereference the result.
        ASSERT_TRUE(taille) << c.code;
        EXPECT_DOUBLE_EQ(taille->first, c.largeur);
        EXPECT_DOUBLE_EQ(taille->second, c.hauteur);
    }
    // The custom paper has no size of its own, so it gives an empty result just like an unknown
    // code.
    for (const int code : {0, kPapierPersonnalise, -1, 9999}) {
        EXPECT_FALSE(TaillePapierWindows(code)) << code;
    }
}

} // namespace
} // namespace ardela::session
