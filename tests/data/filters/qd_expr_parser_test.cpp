/*
 * Checks the parser that turns a filter text into an expression once and then evaluates it against
 * whatever row its source currently stands on. A movable cursor over the test persons plays that
 * source, and a helper collects the IDs that pass. Syntax errors surface in the constructor,
 * unknown fields when a row is evaluated.
 */
#include "data/filters/qd_expr_parser.h"

#include "data/filters/filter_expression_writer.h"
#include "testing/data/filter_rows.h"

#include <gtest/gtest.h>

namespace ardela::data {
namespace {

using testing::FilterRow;
using testing::PersonRows;

// A source whose current row moves, as a view walks its rows while it filters.
class RowCursor : public IFilterRow {
public:
    explicit RowCursor(std::vector<FilterRow> rows) : rows_(std::move(rows)) {}
    // The index is not checked; callers stay below Count().
    void MoveTo(std::size_t index) { current_ = index; }
    std::size_t Count() const { return rows_.size(); }
    std::int64_t Id() const { return rows_[current_].Id(); }

    bool HasField(std::string_view name) const override { return rows_[current_].HasField(name); }
    foundation::Value FieldValue(std::string_view name) const override
    {
        return rows_[current_].FieldValue(name);
    }

private:
    std::vector<FilterRow> rows_;
    std::size_t current_ = 0;
};

std::vector<std::int64_t> Passing(std::string_view text, FilterOptions options = {})
{
    RowCursor cursor(PersonRows());
    // The parser reads its row through the cursor at evaluation time, so one parser serves all
    // rows and the cursor is declared first to outlive it.
    const TQDExprParser parser(cursor, text, options);
    std::vector<std::int64_t> ids;
    for (std::size_t i = 0; i < cursor.Count(); ++i) {
        cursor.MoveTo(i);
        if (parser.Evaluate()) {
            ids.push_back(cursor.Id());
        }
    }
    return ids;
}

TEST(QDExprParser, EmptyTextLetsEveryRowPass)
{
    // Control characters such as 0x01 count as blanks too.
    for (const char* text : {"", "   ", "\t\r\n \x01"}) {
        EXPECT_EQ(Passing(text), (std::vector<std::int64_t>{1, 2, 3, 4, 5})) << "[" << text << "]";
    }
}

TEST(QDExprParser, TrailingPercentOfALikePatternIsReadAsStar)
{
    RowCursor cursor(PersonRows());
    EXPECT_EQ(FilterToText(TQDExprParser(cursor, "Nom LIKE 'Dup%'").Expression()), "Nom LIKE 'Dup*'");
    // One trailing "%" is replaced, so "%a%%" becomes "%a%*" with the others kept.
    EXPECT_EQ(FilterToText(TQDExprParser(cursor, "Nom LIKE '%a%%'").Expression()), "Nom LIKE '%a%*'");
    EXPECT_EQ(FilterToText(TQDExprParser(cursor, "Nom LIKE '%'").Expression()), "Nom LIKE '*'");
    EXPECT_EQ(Passing("Nom LIKE 'Dup%'"), (std::vector<std::int64_t>{1}));
    // Only LIKE patterns: an equality with a text ending in "%" stays exact (Remise 100 does
    // not pass).
    EXPECT_EQ(FilterToText(TQDExprParser(cursor, "Libelle = 'Remise 10%'").Expression()),
              "Libelle = 'Remise 10%'");
    EXPECT_EQ(Passing("Libelle = 'Remise 10%'"), (std::vector<std::int64_t>{4}));
}

TEST(QDExprParser, EvaluateConvertsTheValueOfTheExpression)
{
    // An expression need not be a comparison: the value itself is turned into yes or no, so 0
    // rejects each row while a text constant accepts them.
    EXPECT_EQ(Passing("0"), (std::vector<std::int64_t>{}));
    EXPECT_EQ(Passing("'oui'"), (std::vector<std::int64_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(Passing("Age"), (std::vector<std::int64_t>{1, 2, 4, 5}));
    EXPECT_EQ(Passing("NumCerfa"), (std::vector<std::int64_t>{1, 4}));
    EXPECT_EQ(Passing("Montant"), (std::vector<std::int64_t>{1, 3, 4, 5}));
    EXPECT_EQ(Passing("DateNaissance"), (std::vector<std::int64_t>{}));
    EXPECT_EQ(Passing("Ville = 'évry'", {.CaseInsensitive = true}), (std::vector<std::int64_t>{1, 3, 5}));
}

TEST(QDExprParser, TextThatDoesNotParseIsAnInvalidExpression)
{
    RowCursor cursor(PersonRows());
    try {
        TQDExprParser parser(cursor, "  Nom = ");
        FAIL();
    } catch (const EExpressionInvalid& error) {
        EXPECT_STREQ(error.what(), "Expression invalid.");
        // "  Nom = " has 8 characters, so its end is reported as position 9.
        EXPECT_EQ(error.ErreurMessage(),
                  (std::vector<std::string>{"Ligne 1 : Champ ou valeur attendu à la position "
                                            "9, trouvé la fin du texte (CodeErr=3)"}));
    }
}

TEST(QDExprParser, UnknownFieldRaisesWhenARowIsEvaluated)
{
    RowCursor cursor(PersonRows());
    // Built outside the try block: the unknown field must not stop the construction.
    const TQDExprParser parser(cursor, "Numero = '28*' and\n  Compte = '6'");
    try {
        parser.Evaluate();
        FAIL();
    } catch (const EFilterExpression& error) {
        EXPECT_EQ(error.MessageLine(), "Ligne 2 : Champ 'Compte' non trouvé (CodeErr=6)");
        // The column counts from 1 within its own line: two blanks precede Compte.
        EXPECT_EQ(error.Column(), 3);
    }
}

} // namespace
} // namespace ardela::data
