/*
 * Checks the two headers that describe a signed file, one as a JSON member and one as lines of
 * HTML. The fixture stores base-wide settings full of quotes, backslashes, tags and ampersands,
 * and each test adds its own awkward names. The JSON test parses the result and compares the
 * decoded values, while the HTML test looks for exact escaped lines. A new value in either header
 * should get an awkward sample here, since plain text would pass without any escaping.
 */
#include "session/config/info_fichier_signe.h"

#include "data/model/model_ardela.h"
#include "data/model/records_member_base.h"
#include "data/signatures/signature_service.h"
#include "data/stores/sql_rest_local.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <regex>

namespace ardela::session {
namespace {

using data::TSQLConfig;
using foundation::Value;

// Values that break JSON or HTML when written as they are.
class InfoFichierSigneTest : public ::testing::Test {
protected:
    InfoFichierSigneTest() : rest((folder.path() / "base.s3db").string(), data::CreateModelArdela("test"))
    {
        rest.CreateMissingTables();
        Stocke("Base.Version", "2.1 \"bêta\" \\ fin");
        Stocke("Base.Titre", "<script>alert(1)</script>");
        Stocke("Base.SUID", "B&1");
        Stocke("NF203.CategorieProduit", "Catégorie \"A\"");
    }

    // Year 0 and an empty user store the value for the whole base, so the calls made for U1 in
    // 2024 find it.
    void Stocke(const std::string& key, const std::string& value)
    {
        TSQLConfig::SetValeur(rest, signer, key, 0, 0, "", "", Value(value));
    }

    ::ardela::testing::TempFolder folder;
    data::TSQLRestLocal rest;
    data::THmacSignatureService signer{"clé de test"};
};

TEST_F(InfoFichierSigneTest, TheJsonHeaderEscapesEveryValueAndKeepsItsMembersInOrder)
{
    // A control character may not stand raw in a JSON string, so parsing fails unless it is
    // written as an escape.
    Stocke("NF203.NumeroCertificat", "N\x01");
    // The file name carries a backslash, a quote and the byte 0xFF, which cannot occur in UTF-8.
    const std::string header = Info_FichierSigneAndCo(rest, signer, nullptr, 0, 2024, "Zoé \"admin\"", "U1",
                                                      "export\\2024\"\xff.json", TTypeFichier::tf_FEC);
    ASSERT_TRUE(header.starts_with("\"Infos\":{"));
    // The header is a bare member without outer braces, made to be placed inside a larger object,
    // so the test adds them. The ordered type matters: the default json type sorts its keys and
    // would hide a wrong order.
    const auto document = nlohmann::ordered_json::parse("{" + header + "}");
    const auto& infos = document.at("Infos");
    std::vector<std::string> tags;
    for (const auto& member : infos.items()) {
        tags.push_back(member.key());
    }
    EXPECT_EQ(tags, (std::vector<std::string>{"TAG-FIC-DON", "TAG-APP-EDIT_NON", "TAG-APP-EDIT_ADRESSE",
                                              "TAG-APP-EDIT_COURRIEL", "TAG-APP-NOM", "TAG-APP-VER",
                                              "TAG-CER-NUM-CAT", "TAG-CER-NUM", "TAG-FIC-TYP", "TAG-FIC-NOM",
                                              "TAG-FIC-GDH", "TAG-FIC-EME"}));
    EXPECT_EQ(infos.at("TAG-FIC-DON"), "Fichier des écritures comptables (FEC)");
    EXPECT_EQ(infos.at("TAG-FIC-TYP"), "FEC");
    EXPECT_EQ(infos.at("TAG-APP-NOM"), "ArDeLa WEB");
    EXPECT_EQ(infos.at("TAG-APP-VER"), "2.1 \"bêta\" \\ fin");
    EXPECT_EQ(infos.at("TAG-CER-NUM-CAT"), "Catégorie \"A\"");
    EXPECT_EQ(infos.at("TAG-CER-NUM"), "N\x01");
    // a byte that is no UTF-8 is replaced
    EXPECT_EQ(infos.at("TAG-FIC-NOM"), "export\\2024\"\xEF\xBF\xBD.json");
    // The issuer joins the name of the person and the user's identifier in brackets; the quotes in
    // the name must survive.
    EXPECT_EQ(infos.at("TAG-FIC-EME"), "Zoé \"admin\" (U1)");
    // The time depends on when the test runs, so only its shape is checked: day, month, four-digit
    // year, then hours and minutes.
    EXPECT_TRUE(std::regex_match(infos.at("TAG-FIC-GDH").get<std::string>(),
                                 std::regex(R"(\d\d \d\d \d{4} : \d\d:\d\d)")));
}

TEST_F(InfoFichierSigneTest, TheHtmlHeaderEscapesTheValuesOfTheBaseAndTheOrganisation)
{
    data::TSQLSecteur organisation;
    organisation.ID = 1;
    organisation.Nom = "Tous les secteurs";
    // This official name is the one expected in the header, not Nom.
    organisation.NomStructureOfficiel = "Les <b>Amis</b> & co";
    organisation.add1 = "1 rue <Haute>";
    // A second address line of spaces counts as empty: the expected cell goes from the street
    // directly to "75001 Paris".
    organisation.add2 = "   ";
    organisation.CP = "75001";
    organisation.Ville = "Paris";
    organisation.Courriel = "a@b.fr";
    rest.Add(organisation, true, true);

    // One line is present beforehand, to show that the function appends and does not replace.
    std::vector<std::string> lines{"avant"};
    Info_FichierSigneAndCo_HTML(rest, signer, nullptr, lines, 0, 2024, "Zoé <admin>", "U1", "f.json",
                                TTypeFichier::tf_RGPD_PERS);
    // Compares whole lines, so the six leading spaces and the closing tag are part of the check.
    const auto has = [&lines](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    EXPECT_EQ(lines.front(), "avant");
    EXPECT_EQ(lines[1], "<h2> Informations sur l'organisation utilisatrice<h2>");
    EXPECT_TRUE(has("      <td>Les &lt;b&gt;Amis&lt;/b&gt; &amp; co</td>"));
    EXPECT_TRUE(has("      <td>1 rue &lt;Haute&gt;<p>75001 Paris<p></td>"));
    EXPECT_TRUE(has("      <td>a@b.fr<p></td>"));
    EXPECT_TRUE(has("      <td>&lt;script&gt;alert(1)&lt;/script&gt;</td>"));
    EXPECT_TRUE(has("      <td>B&amp;1</td>"));
    EXPECT_TRUE(has("      <td>Zoé &lt;admin&gt;</td>"));
    EXPECT_TRUE(has("      <td>RGPD - fichier de portabilité d'une personne</td>"));
    // Quotes and backslashes stay as they are in the text of a cell; only the characters that form
    // markup or entities are replaced.
    EXPECT_TRUE(has("      <td>2.1 \"bêta\" \\ fin</td>"));
    // The line break comes from the header itself and must stay real markup, next to a value that
    // came from the settings.
    EXPECT_TRUE(has("      <td>Catégorie \"A\"<br>Norme ISO/CEI 25051 : 2014</td>"));
    // Searches every line for the raw tags, so a value that is also printed in a place not listed
    // above is caught too.
    for (const auto& line : lines) {
        EXPECT_EQ(line.find("<script>"), std::string::npos) << line;
        EXPECT_EQ(line.find("<admin>"), std::string::npos) << line;
    }
    EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
              (std::vector<std::string>{"</table>", "<br>", "<p>"}));
}

} // namespace
} // namespace ardela::session
