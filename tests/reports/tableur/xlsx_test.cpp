/*
 * Workbooks are written to .xlsx bytes, read back and compared cell by cell, and files built by
 * hand are read to check what is accepted from other programs and what is refused. EcritXlsx and
 * LitXlsx work on a string of bytes, their Fichier forms on a path. For the built files
 * AvecFeuille puts the parts a workbook needs around the given rows, and Fabrique zips them. No
 * test recalculates after reading, so the values compared are those that reading gives.
 */
#include "reports/tableur/xlsx.h"

#include "foundation/files/zip_archive.h"
#include "testing/foundation/french_numbers.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace ardela::reports {
namespace {

// A budget: labels, amounts, formulas over them and over another sheet, formats and widths.
Classeur Budget()
{
    Classeur c;
    Feuille& f = c.FeuilleNumero(0);
    f.SetSaisie(0, 0, "Budget 2024");
    f.SetSaisie(1, 0, "Cotisations");
    f.SetSaisie(1, 1, "1500,5");
    f.SetSaisie(2, 0, "Dons \"libres\"");
    f.SetSaisie(2, 1, "=ValPO(\"754100\")");
    f.SetSaisie(3, 0, "Total");
    // Détail is added only further down, so the formula names a sheet that is not there yet; it
    // gets its value at the Recalcule that ends the function.
    f.SetSaisie(3, 1, "=SUM(B2:B3)+'Détail'!A1");
    f.SetSaisie(4, 1, "=IF(B4>1000,\"ok\",\"bas\")");
    f.SetSaisie(5, 1, "VRAI");
    // The apostrophe keeps 0123 a text; without it the leading zero would be lost in the number
    // 123.
    f.SetSaisie(6, 1, "'0123");
    FormatCellule titre;
    titre.Gras = true;
    titre.Aligne = Alignement::Centre;
    f.SetFormat(0, 0, titre);
    FormatCellule euros;
    euros.Nombre = FormatNombre::Monetaire;
    euros.Aligne = Alignement::Droite;
    for (int l = 1; l <= 3; ++l) {
        f.SetFormat(l, 1, euros);
    }
    FormatCellule nombre;
    nombre.Nombre = FormatNombre::Nombre;
    f.SetFormat(8, 2, nombre); // a formatted empty cell
    f.SetLargeurColonne(0, 30);
    f.SetLargeurColonne(1, 14); // widths are kept to the pixel
    f.SetZoneImpression(LitPlage("A1:B5"));
    Feuille& d = c.AjouteFeuille("Détail");
    d.SetSaisie(0, 0, "12");
    RepertoireFonctions fonctions;
    // ValPO gives 99.5 whatever its argument. B4 is then 1500.5 + 99.5 + 12 = 1612, and B5, which
    // tests B4 against 1000, is "ok".
    fonctions.Enregistre("ValPO", [](const AppelFonction&) { return ValeurCellule::DuNombre(99.5); });
    c.Recalcule(fonctions);
    return c;
}

void AttendMemes(const Classeur& a, const Classeur& b)
{
    // A failed ASSERT leaves only this function, and the calling test goes on. It is used where
    // going on here would read a sheet, a cell or a range that is not there.
    ASSERT_EQ(a.NombreFeuilles(), b.NombreFeuilles());
    for (std::size_t i = 0; i < a.NombreFeuilles(); ++i) {
        const Feuille& fa = a.FeuilleNumero(i);
        const Feuille& fb = b.FeuilleNumero(i);
        EXPECT_EQ(fa.Nom(), fb.Nom());
        // With equal counts, finding every cell of a in b also proves that b has no cell of its
        // own.
        ASSERT_EQ(fa.Cellules().size(), fb.Cellules().size()) << fa.Nom();
        for (const auto& [cle, ca] : fa.Cellules()) {
            const Cellule* cb = fb.Trouve(cle.first, cle.second);
            ASSERT_NE(cb, nullptr) << NomColonne(cle.second) << cle.first + 1;
            EXPECT_EQ(ca.Saisie, cb->Saisie) << NomColonne(cle.second) << cle.first + 1;
            EXPECT_EQ(ca.Valeur, cb->Valeur) << NomColonne(cle.second) << cle.first + 1;
            EXPECT_EQ(ca.Format, cb->Format) << NomColonne(cle.second) << cle.first + 1;
        }
        EXPECT_EQ(fa.Largeurs(), fb.Largeurs());
        ASSERT_EQ(fa.ZoneImpression().has_value(), fb.ZoneImpression().has_value());
        if (fa.ZoneImpression()) {
            EXPECT_EQ(TextePlage(*fa.ZoneImpression()), TextePlage(*fb.ZoneImpression()));
        }
    }
}

TEST(Xlsx, AWorkbookIsReadBackWithItsCellsFormulasAndFormats)
{
    const Classeur budget = Budget();
    // Checked before writing, so that computed values are compared and not two workbooks that both
    // lack them.
    ASSERT_EQ(budget.FeuilleNumero(0).Trouve(3, 1)->Valeur, ValeurCellule::DuNombre(1612));
    Classeur lu;
    LitXlsx(lu, EcritXlsx(budget));
    AttendMemes(budget, lu);
    // and through a file of the disk, replacing the one there
    const ardela::testing::TempFolder dossier;
    const std::string fichier = (dossier.path() / "budget.xlsx").string();
    // The stream is a temporary, closed at the end of the statement, so the old content is in the
    // file before the workbook replaces it.
    std::ofstream(fichier) << "ancien";
    EcritXlsxFichier(budget, fichier);
    Classeur luFichier;
    LitXlsxFichier(luFichier, fichier);
    AttendMemes(budget, luFichier);
}

// A text as long as a cell holds, of characters of two bytes, is written and read back.
TEST(Xlsx, ATextAsLongAsACellHoldsIsWrittenAndReadBack)
{
    std::string texte;
    // 32767 characters make 65534 bytes here: a limit counted in bytes would refuse the text.
    for (std::size_t i = 0; i < kTexteCelluleMax; ++i) {
        texte += "\xC3\xA9";
    }
    Classeur c;
    c.FeuilleNumero(0).SetValeur(0, 0, ValeurCellule::DuTexte(texte));
    Classeur lu;
    LitXlsx(lu, EcritXlsx(c));
    EXPECT_EQ(lu.FeuilleNumero(0).Trouve(0, 0)->Valeur, ValeurCellule::DuTexte(texte));
}

// Under a French locale the numbers of the file keep their point: the workbook reads back.
TEST(Xlsx, AWorkbookWrittenUnderAFrenchLocaleReadsBack)
{
    // Created before anything is written, so that both the writing and the reading run under the
    // locale. 1.5 and its triple 4.5 both need a decimal sign in the file.
    const ardela::testing::FrenchNumbers francais;
    if (!francais.Active()) {
        GTEST_SKIP() << "no French locale installed";
    }
    Classeur c;
    c.FeuilleNumero(0).SetSaisie(0, 0, "1,5");
    c.FeuilleNumero(0).SetSaisie(0, 1, "=A1*3");
    c.FeuilleNumero(0).SetLargeurColonne(0, 14);
    c.Recalcule(RepertoireFonctions());
    Classeur lu;
    LitXlsx(lu, EcritXlsx(c));
    AttendMemes(c, lu);
}

// A workbook file made of these parts, as another program may write one.
std::string Fabrique(const std::vector<std::pair<std::string, std::string>>& parties)
{
    const ardela::testing::TempFolder dossier;
    const auto chemin = dossier.path() / "f.xlsx";
    foundation::TZipWriter zip(chemin);
    for (const auto& [nom, contenu] : parties) {
        zip.AddBuffer(contenu, nom, 9);
    }
    // A zip archive ends with its directory, so the bytes are complete only once the writer is
    // closed.
    zip.Close();
    std::ifstream flux(chemin, std::ios::binary);
    return {std::istreambuf_iterator<char>(flux), std::istreambuf_iterator<char>()};
}

constexpr const char* kClasseur =
    R"(<workbook xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
    R"(<sheets><sheet name="Feuil1" sheetId="1" r:id="rId1"/></sheets></workbook>)";
// rId1 ties the sheet of kClasseur to its part. Target is relative to xl/, hence the name
// xl/worksheets/sheet1.xml in AvecFeuille.
constexpr const char* kRelations =
    R"(<Relationships><Relationship Id="rId1" Type="x/worksheet" Target="worksheets/sheet1.xml"/>)"
    R"(</Relationships>)";

std::string AvecFeuille(const std::string& donnees,
                        std::vector<std::pair<std::string, std::string>> autres = {})
{
    // autres is a copy, so adding to it leaves the caller's list alone. The extra parts come first
    // and must not bear one of these three names.
    autres.emplace_back("xl/workbook.xml", kClasseur);
    autres.emplace_back("xl/_rels/workbook.xml.rels", kRelations);
    autres.emplace_back("xl/worksheets/sheet1.xml",
                        "<worksheet><sheetData>" + donnees + "</sheetData></worksheet>");
    return Fabrique(autres);
}

TEST(Xlsx, AFileOfAnotherProgramIsRead)
{
    // shared strings with runs, a shared formula moved down, inline strings, no cell references
    const std::string fichier = AvecFeuille(
        R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1"><v>2</v></c></row>)"
        R"(<row r="2"><c r="B2"><f t="shared" si="0" ref="B2:B3">B1*2</f><v>4</v></c></row>)"
        R"(<row r="3"><c r="B3"><f t="shared" si="0"/><v>8</v></c><c t="inlineStr"><is><t>x</t></is></c></row>)",
        {{"xl/sharedStrings.xml", R"(<sst><si><r><t>Lo</t></r><r><t>yer</t></r></si></sst>)"}});
    Classeur lu;
    LitXlsx(lu, fichier);
    const Feuille& f = lu.FeuilleNumero(0);
    EXPECT_EQ(f.Trouve(0, 0)->Valeur, ValeurCellule::DuTexte("Loyer"));
    // The formula B1*2 is shared from B2; one row down it has to become B2*2.
    EXPECT_EQ(f.Trouve(2, 1)->Saisie, "=B2*2");
    // This cell bears no reference and takes the column after B3, hence C3.
    EXPECT_EQ(f.Trouve(2, 2)->Valeur, ValeurCellule::DuTexte("x"));
}

TEST(Xlsx, AHostileFileIsRefusedWithItsReasonAndTheWorkbookKept)
{
    // Spaces shrink to almost nothing in the archive, so it is the unpacked size that goes over
    // the limit.
    std::string bombe(kXlsxEntreeMax + 1024, ' ');
    std::string profond;
    for (int i = 0; i < 200; ++i) {
        profond = "<a>" + profond + "</a>";
    }
    // within the size of a part: tags enough for a tree of hundreds of MiB, ranges of columns
    // whose widths would be written hundreds of millions of times, rows without cells
    std::string balises = "<sst>";
    for (std::size_t i = 0; i <= kXlsxBalisesMax; ++i) {
        balises += "<a/>";
    }
    balises += "</sst>";
    std::string colonnes;
    // Each element covers 255 columns and the loop makes one more than the quotient, so their
    // total passes the limit: a limit of 1000 would give 4 elements, or 1020 columns.
    for (std::size_t i = 0; i <= kXlsxCellulesMax / 255; ++i) {
        colonnes += R"(<col min="1" max="255" width="9"/>)";
    }
    // Built by Fabrique directly, since cols has to stand before sheetData and AvecFeuille puts
    // all it is given inside it.
    const std::string largeurs = Fabrique(
        {{"xl/workbook.xml", kClasseur},
         {"xl/_rels/workbook.xml.rels", kRelations},
         {"xl/worksheets/sheet1.xml", "<worksheet><cols>" + colonnes + "</cols><sheetData/></worksheet>"}});
    std::string lignes;
    for (std::size_t i = 0; i <= kXlsxCellulesMax; ++i) {
        lignes += "<row/>";
    }
    const std::string long_texte(kTexteCelluleMax + 1, 'x');
    // raison is a piece of the expected message, so a file refused for another cause still fails
    // the test. The small sheets each break one rule: text 3 where there are no shared texts,
    // style 4 without a styles part, a cell A1 inside row 2, a Boolean of 2.
    const struct {
        std::string octets;
        const char* raison;
    } cases[] = {
        {AvecFeuille("", {{"xl/sharedStrings.xml", "<sst>" + bombe + "</sst>"}}), "trop volumineuse"},
        {AvecFeuille(R"(<row r="1"><c r="A1">)" + profond + "</c></row>"), "trop imbriqué"},
        {AvecFeuille("", {{"xl/sharedStrings.xml", balises}}), "trop de balises"},
        {largeurs, "trop de cellules"},
        {AvecFeuille(lignes), "trop de cellules"},
        {AvecFeuille(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>)" + long_texte + "</t></is></c></row>"),
         "texte de plus de 32767 caractères"},
        {AvecFeuille(R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>)",
                     {{"xl/sharedStrings.xml", "<sst><si><t>" + long_texte + "</t></si></sst>"}}),
         "texte de plus de 32767 caractères"},
        {AvecFeuille(R"(<row r="1"><c r="A1"><v>douze</v></c></row>)"), "non numérique"},
        {AvecFeuille(R"(<row r="1"><c r="A1" t="s"><v>3</v></c></row>)"), "texte partagé"},
        {AvecFeuille(R"(<row r="1"><c r="A1" t="b"><v>2</v></c></row>)"), "booléenne"},
        {AvecFeuille(R"(<row r="1"><c r="A1" t="z"><v>2</v></c></row>)"), "type de cellule"},
        {AvecFeuille(R"(<row r="1"><c r="ZZZZ1"><v>2</v></c></row>)"), "référence de cellule"},
        {AvecFeuille(R"(<row r="2"><c r="A1"><v>2</v></c></row>)"), "référence de cellule"},
        {AvecFeuille(R"(<row r="1"><c r="A1" s="4"><v>2</v></c></row>)"), "style"},
        {AvecFeuille(R"(<row r="0"><c><v>2</v></c></row>)"), "numéro de ligne"},
        {AvecFeuille(R"(<row><c><f t="shared" si="5"/></c></row>)"), "formule partagée"},
        {AvecFeuille("<row"), "XML"},
        {Fabrique({{"xl/workbook.xml", "<workbook><sheets/></workbook>"}}), "aucune feuille"},
        {"PK\x03\x04 pas une archive", "archive"},
        {"texte simple", "pas un fichier .xlsx"},
        {std::string("\xD0\xCF\x11\xE0 ancien", 10), "97-2003"},
    };
    for (const auto& c : cases) {
        Classeur classeur;
        // This cell has to survive the refusal, so reading may not replace the workbook's content
        // before the whole file is accepted.
        classeur.FeuilleNumero(0).SetSaisie(0, 0, "gardé");
        try {
            LitXlsx(classeur, c.octets);
            // Reached only when the file was accepted; an exception of another type is not caught
            // here and fails the test too.
            ADD_FAILURE() << c.raison;
        } catch (const ETableur& e) {
            EXPECT_EQ(e.code(), kErreurFichier);
            EXPECT_NE(std::string(e.what()).find(c.raison), std::string::npos) << e.what();
        }
        EXPECT_EQ(classeur.FeuilleNumero(0).Trouve(0, 0)->Saisie, "gardé") << c.raison;
    }
}

} // namespace
} // namespace ardela::reports
