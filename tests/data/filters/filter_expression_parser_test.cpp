/*
 * Exercises the filter parser from both ends. Accepted texts are parsed into a tree, whose text
 * form, shape or literals are then checked; refused texts must throw an EFilterExpression with a
 * given message, code, line and column. The case tables are walked in loops with the filter
 * streamed into the failure message, and the checks inside are non-fatal, so one wrong case does
 * not hide those after it.
 */
#include "data/filters/filter_expression_parser.h"

#include "data/filters/filter_expression_writer.h"

#include <gtest/gtest.h>

namespace ardela::data {
namespace {

using foundation::Value;
using foundation::ValueKind;

// Every filter form the screens and engines write, as they write it.
const std::vector<const char*> kFiltersInUse = {
    "1=2",
    " 1=2",
    "(1=1)",
    "Numero = '28*'",
    "Numero = '6*'",
    "Numero = '68*'",
    "Numero = '1068*'",
    "numero<>'401'",
    "(numero like '58%')",
    "NomEcran like 'Ecran'",
    "Email like 'jean.dupont@exemple.fr'",
    "(ClasserSous like 'Famille Dupont') and (Adresse1 like 'nc') and (Ville like 'nc')",
    "SaisieExiste<>'Oui'",
    "(Numero = '10*')",
    "(Numero = '2*')and(Numero <> '28*')and(Numero <> '29*')",
    "NumeroPlanOfficiel like '41*'",
    "Nom LIKE 'Dup%'",
    "(Compte like '401%')",
    "Compte like '512'",
    "(numero like '41%') or (numero like '45%')",
    "not ((numero like '50%') or (numero like '51%')or(numero like '53%'))",
    "(numero<>'401') and (numero like '401**') and (CompteTerminal)",
    "(Numero like '4**')",
    "(TypeActivite like 'A%') or (TypeActivite like 'B%')or(Numero='9999')",
    "(NomEcran like 'Ecran') AND (NomObjet like 'Objet')",
    "(Nom like 'O?Brien') and (Prenom like 'nc')",
    "(NomTable Like 'Personne') and (FieldName like 'Nom')",
    "Visible and CompteTerminal",
    "(IDPere=12) and IsFichier",
    "(IDPere=12) and not IsFichier",
    "((IDPere is null) or (IDPere=0)) and IsFichier",
    "Groupe = 3",
    "Groupe is null",
    "Actif<>0",
    "Personne =5",
    "PersonneOrigine =7",
    "ID=4",
    "ID = 12",
    "ID in (3, 5, 8)",
    "ID in ()",
    "ID IN ('3','5')",
    "(Compte NOT IN ('6','7'))",
    "(NOT ((Compte IN ('6','7'))))",
    "(Adherent=12)and(Groupe=3)",
    "NImmobilisation=2 and NComposante=1",
    "Numero_Immobilisation = '2'",
    "NumeroMailing=0",
    "(Nom = 'x') AND ((Archive <> 1))",
    "(Nom = 'x') AND ((Status <> 1))",
    "(NumCerfa = \"\")",
    "ExisteDsHistorique<>'Oui'",
    "(ExisteDsHistorique<>'Oui') and (NumCerfa<>NULL)",
    "(NumCerfa<>NULL) and (Status=0)",
    "(ErreurDsHistorique<>NULL)",
    "(NumCerfa<>NULL) and ((IDSynthese<=0) or not fixe)",
    "Fixe and ((NumCerfa=NULL) or (IDSynthese<=0))",
    "(SyntheseExiste='NON')",
    "(Compte='706') or (Compte='754')",
    "Montant >= 12.50",
    "DateNaissance < '1980-01-01'",
    "Libelle = 'l''été'",
    "true",
};

TEST(FilterParser, FiltersInUseRoundTripThroughTheirCanonicalText)
{
    for (const char* filter : kFiltersInUse) {
        // Three steps feed the checks: the source is parsed, its tree is written as canonical
        // text, and that text is parsed again.
        const FilterNodePtr tree = ParseFilter(filter);
        const std::string canonical = FilterToText(*tree);
        const FilterNodePtr again = ParseFilter(canonical);
        // Compares trees rather than texts, because the writer is free to change case, spacing and
        // parentheses while the meaning must stay.
        EXPECT_TRUE(*tree == *again) << filter << " -> " << canonical;
        // The canonical form must be a fixed point: "Groupe is null" becomes "Groupe IS NULL",
        // which has to be written back unchanged.
        EXPECT_EQ(FilterToText(*again), canonical) << filter;
    }
}

// Pins the spelling that a round trip alone would leave free: keywords in capitals, field names as
// typed, texts in single quotes with inner ones doubled. Outer parentheses go, but an AND or OR
// nested in another connective keeps a pair even where precedence makes it needless, as in "a = 1
// OR (b = 2 AND c)".
TEST(FilterParser, CanonicalTexts)
{
    struct CanonicalCase {
        const char* filter;
        const char* canonical;
    };
    // Numbers are rewritten from their value, not copied: 12.50 loses its last zero, while 3.0
    // keeps a decimal, without which it would read back as an integer. Equality with NULL turns
    // into IS NULL whichever side the NULL is on.
    const std::vector<CanonicalCase> cases = {
        {"(Numero = '2*')and(Numero <> '28*')", "Numero = '2*' AND Numero <> '28*'"},
        {"not ((numero like '50%') or (numero like '51%'))", "NOT (numero LIKE '50%' OR numero LIKE '51%')"},
        {"(a=1 or b=2) and c", "(a = 1 OR b = 2) AND c"},
        {"a=1 or b=2 and c", "a = 1 OR (b = 2 AND c)"},
        {"((a=1 and b=2)) and c", "(a = 1 AND b = 2) AND c"},
        {"NumCerfa<>NULL", "NumCerfa IS NOT NULL"},
        {"NULL = NumCerfa", "NumCerfa IS NULL"},
        {"(NumCerfa = \"\")", "NumCerfa = ''"},
        {"Nom = \"Dit \"\"Jo\"\"\"", "Nom = 'Dit \"Jo\"'"},
        {"Libelle = 'l''été'", "Libelle = 'l''été'"},
        {"(Compte NOT IN ('6','7'))", "Compte NOT IN ('6', '7')"},
        {"ID in ()", "ID IN ()"},
        {"Montant >= 12.50", "Montant >= 12.5"},
        {"Montant = -3", "Montant = -3"},
        {"Montant = 3.0", "Montant = 3.0"},
        {"Taux = 0.000015", "Taux = 0.000015"},
        {"Taux = 1000001000.000000008", "Taux = 1000001000.00000"},
        {"Taux = 99999999999999999999", "Taux = 100000000000000000000.00000"},
        {"Groupe is null", "Groupe IS NULL"},
        {"x not like 'a%'", "x NOT LIKE 'a%'"},
        {"not not x", "NOT NOT x"},
        {"(a = 1) = true", "(a = 1) = TRUE"},
        {"Nom\r\n  = 'a'\tand\nb", "Nom = 'a' AND b"},
    };
    for (const CanonicalCase& c : cases) {
        EXPECT_EQ(FilterToText(*ParseFilter(c.filter)), c.canonical) << c.filter;
    }
}

// The text must read as (NOT (a = 1)) OR (b AND c): NOT takes the whole comparison, not just the
// field a, and AND binds tighter than OR.
TEST(FilterParser, PrecedenceOrBelowAndBelowNotBelowComparison)
{
    const FilterNodePtr tree = ParseFilter("not a = 1 or b and c");
    // These two checks are fatal because the lines below index Children, which would be out of
    // range for a node of another shape.
    ASSERT_EQ(tree->Kind, FilterNodeKind::Or);
    ASSERT_EQ(tree->Children.size(), 2u);
    EXPECT_EQ(tree->Children[0]->Kind, FilterNodeKind::Not);
    EXPECT_EQ(tree->Children[0]->Children[0]->Kind, FilterNodeKind::Compare);
    EXPECT_EQ(tree->Children[1]->Kind, FilterNodeKind::And);
    // A chain of one operator is one node.
    EXPECT_EQ(ParseFilter("a and b AND c")->Children.size(), 3u);
}

// The digits decide the kind: 12 is an Int64, up to four decimals give Money, and a fifth decimal
// or an integer too large for 64 bits gives Double. The expected texts have a decimal comma
// because ToText writes one, although filters use a point.
TEST(FilterParser, LiteralsKeepTheirKind)
{
    struct LiteralCase {
        const char* filter;
        ValueKind kind;
        std::string text;
    };
    const std::vector<LiteralCase> cases = {
        {"x = 12", ValueKind::Int64, "12"},
        {"x = -12", ValueKind::Int64, "-12"},
        {"x = 12.5", ValueKind::Money, "12,5"},
        {"x = 1.2345", ValueKind::Money, "1,2345"},
        {"x = 1.23456", ValueKind::Double, "1,23456"},
        {"x = 99999999999999999999", ValueKind::Double, "1E20"},
        {"x = 'it''s'", ValueKind::Text, "it's"},
        {"x = \"\"", ValueKind::Text, ""},
        {"x = TRUE", ValueKind::Boolean, "true"},
        {"x = False", ValueKind::Boolean, "false"},
        {"x < null", ValueKind::Null, ""},
    };
    for (const LiteralCase& c : cases) {
        const FilterNodePtr tree = ParseFilter(c.filter);
        // The literal is the right operand in these cases, hence the second child. The tree is
        // held in a variable because this reference points into it.
        const Value& literal = tree->Children[1]->Literal;
        EXPECT_EQ(literal.Kind(), c.kind) << c.filter;
        EXPECT_EQ(literal.ToText(), c.text) << c.filter;
    }
}

// Columns start at 1, restart after a line break and count characters rather than UTF-8 bytes: in
// "Nom = 'é' ; 1" the semicolon is at 11. A missing token at the end is placed one past the last
// character, so "Nom = " gives 7, whereas an unterminated text is placed at its opening quote.
TEST(FilterParser, ErrorsGiveLinePositionAndCode)
{
    struct ErrorCase {
        const char* filter;
        const char* message;
        FilterErrorCode code;
        int line;
        int column;
    };
    const std::vector<ErrorCase> cases = {
        {"", "Champ ou valeur attendu à la position 1, trouvé la fin du texte",
         FilterErrorCode::UnexpectedToken, 1, 1},
        {"Nom = ", "Champ ou valeur attendu à la position 7, trouvé la fin du texte",
         FilterErrorCode::UnexpectedToken, 1, 7},
        {"Nom = 'abc", "Texte non terminé commencé à la position 7", FilterErrorCode::UnterminatedText, 1, 7},
        {"Nom = 'l''abc", "Texte non terminé commencé à la position 7", FilterErrorCode::UnterminatedText, 1,
         7},
        {"(Nom = 'a'", "Parenthèse fermante attendue à la position 11, trouvé la fin du texte",
         FilterErrorCode::MissingClosingParenthesis, 1, 11},
        {"Nom = 'a')", "Fin de l'expression attendue à la position 10, trouvé ')'",
         FilterErrorCode::UnexpectedToken, 1, 10},
        {"Nom # 1", "Caractère inattendu '#' à la position 5", FilterErrorCode::UnexpectedCharacter, 1, 5},
        {"Nom = 'é' ; 1", "Caractère inattendu ';' à la position 11", FilterErrorCode::UnexpectedCharacter, 1,
         11},
        {"Nom LIKE Prenom", "Motif entre apostrophes attendu après LIKE à la position 10, trouvé 'Prenom'",
         FilterErrorCode::PatternExpected, 1, 10},
        {"ID IN 1", "Parenthèse ouvrante attendue après IN à la position 7, trouvé '1'",
         FilterErrorCode::UnexpectedToken, 1, 7},
        {"ID IN (1,)", "Champ ou valeur attendu à la position 10, trouvé ')'",
         FilterErrorCode::UnexpectedToken, 1, 10},
        {"Nom IS 'a'", "NULL attendu après IS à la position 8, trouvé 'a'", FilterErrorCode::UnexpectedToken,
         1, 8},
        {"Nom = 'a' AND", "Champ ou valeur attendu à la position 14, trouvé la fin du texte",
         FilterErrorCode::UnexpectedToken, 1, 14},
        {"AND Nom = 1", "Champ ou valeur attendu à la position 1, trouvé 'AND'",
         FilterErrorCode::UnexpectedToken, 1, 1},
        {"Nom = = 1", "Champ ou valeur attendu à la position 7, trouvé '='", FilterErrorCode::UnexpectedToken,
         1, 7},
        {"a = 1 = 2", "Fin de l'expression attendue à la position 7, trouvé '='",
         FilterErrorCode::UnexpectedToken, 1, 7},
        {"Nom = 'a'\nAND Prenom = ", "Champ ou valeur attendu à la position 14, trouvé la fin du texte",
         FilterErrorCode::UnexpectedToken, 2, 14},
        {"Nom - 1", "Caractère inattendu '-' à la position 5", FilterErrorCode::UnexpectedCharacter, 1, 5},
        {"Montant = 1.", "Caractère inattendu '.' à la position 12", FilterErrorCode::UnexpectedCharacter, 1,
         12},
    };
    for (const ErrorCase& c : cases) {
        try {
            ParseFilter(c.filter);
            // Reached only if the parser accepted the text.
            ADD_FAILURE() << c.filter;
        } catch (const EFilterExpression& error) {
            // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
            EXPECT_STREQ(error.what(), c.message) << c.filter;
            EXPECT_EQ(error.code(), static_cast<int>(c.code)) << c.filter;
            EXPECT_EQ(error.Line(), c.line) << c.filter;
            EXPECT_EQ(error.Column(), c.column) << c.filter;
        }
    }
}

// The limit is 200 levels, and parentheses and NOT draw on the same count: 200 of either pass, 201
// NOTs fail, and 150 times "NOT (" fails because it opens 300 levels.
TEST(FilterParser, NestingIsBounded)
{
    // Puts depth openings before an x and as many closings after it: a depth of 2 with "not " and
    // "" gives "not not x".
    const auto nested = [](int depth, const char* open, const char* close) {
        std::string text;
        for (int i = 0; i < depth; ++i) {
            text += open;
        }
        text += "x";
        for (int i = 0; i < depth; ++i) {
            text += close;
        }
        return text;
    };
    EXPECT_NO_THROW(ParseFilter(nested(200, "(", ")")));
    EXPECT_NO_THROW(ParseFilter(nested(200, "not ", "")));
    for (const std::string& deep :
         {nested(100000, "(", ")"), nested(201, "NOT ", ""), nested(150, "NOT (", ")")}) {
        try {
            ParseFilter(deep);
            // Prints the length only, since the longest of these texts has 200001 characters.
            ADD_FAILURE() << deep.size();
        } catch (const EFilterExpression& error) {
            EXPECT_EQ(error.code(), static_cast<int>(FilterErrorCode::TooDeep));
        }
    }
}

// MessageLine puts the line in front of the message and the numeric code behind it. The 4 is
// written out, so renumbering the error codes makes this test fail.
TEST(FilterParser, ErrorLineOfTheMessageList)
{
    try {
        ParseFilter("(Nom = 'a'");
        FAIL();
    } catch (const EFilterExpression& error) {
        EXPECT_EQ(error.MessageLine(),
                  "Ligne 1 : Parenthèse fermante attendue à la position 11, trouvé la fin du "
                  "texte (CodeErr=4)");
    }
}

} // namespace
} // namespace ardela::data
