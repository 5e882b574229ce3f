/*
 * Checks the conversions between the three ways of writing a parameter in SQL text: by name (:a),
 * inline (:(5):) and by position (?). Inline turns names into inline values, ToBound turns inline
 * values back into question marks with a list of typed values, and InlineText writes a text so
 * that ToBound can read it again. Many cases place a colon or a question mark inside quotes,
 * brackets or comments, where it is no parameter. The last test covers ValueToSQLString, which
 * gives a plain literal without the inline marks. No database is opened.
 */
#include "data/sql/sql_placeholders.h"

#include "data/errors/qd_exceptions.h"
#include "foundation/core/date_time.h"
#include "foundation/core/money.h"
#include "foundation/core/value.h"

#include <gtest/gtest.h>

#include <map>

namespace ardela::data {
namespace {

// A name missing from the map answers nullopt, and Inline then leaves the placeholder as written:
// "id=:inconnu" comes back unchanged.
std::string InlineWith(const std::string& sql, const std::map<std::string, std::string>& values)
{
    return SqlPlaceholders::Inline(sql, [&](const std::string& name) -> std::optional<std::string> {
        const auto found = values.find(name);
        return found == values.end() ? std::nullopt : std::optional<std::string>(found->second);
    });
}

struct InlineCase {
    const char* sql;
    const char* expected;
};

class InlineTest : public ::testing::TestWithParam<InlineCase> {};

TEST_P(InlineTest, GivesTheInlineForm)
{
    // Inline pastes these replacements as they are, so each must already carry its inline marks;
    // InlineText adds them and doubles the quote, giving :('l''an'):.
    const std::map<std::string, std::string> values = {{"a", ":(5):"},
                                                       {"nom", SqlPlaceholders::InlineText("l'an")},
                                                       {"d", SqlPlaceholders::InlineText("2024-03-15")}};
    EXPECT_EQ(InlineWith(GetParam().sql, values), GetParam().expected);
}

// Blanks at both ends go and a line break becomes one space. In "id=:a -- :nom\r\nand x=1" the
// comment is dropped, but the blank before it and the one made from the line break both stay,
// hence two spaces in the result.
INSTANTIATE_TEST_SUITE_P(
    Cases, InlineTest,
    ::testing::Values(InlineCase{"select * from t where id=:a", "select * from t where id=:(5):"},
                      InlineCase{"  select\r\n* from t \r\n", "select * from t"},
                      InlineCase{"Nom like '%x%' and id=:a", "Nom like '%x%' and id=:(5):"},
                      InlineCase{"Nom=:nom", "Nom=:('l''an'):"},
                      InlineCase{"Heure='10:30' and id=:a", "Heure='10:30' and id=:(5):"},
                      InlineCase{"Texte='quoi ?' and id=:a", "Texte='quoi ?' and id=:(5):"},
                      InlineCase{"id=:inconnu", "id=:inconnu"},
                      InlineCase{"d=:d and e=:d", "d=:('2024-03-15'): and e=:('2024-03-15'):"},
                      InlineCase{"id=:a -- :nom\r\nand x=1", "id=:(5):  and x=1"},
                      InlineCase{"\"col:a\"=:a", "\"col:a\"=:(5):"},
                      InlineCase{"v=:(7): and id=:a", "v=:(7): and id=:(5):"},
                      InlineCase{"t='it''s :a'", "t='it''s :a'"}));

TEST(SqlPlaceholdersTest, NamesEachOnceInOrder)
{
    // x stands twice but is listed once, at its first place. The 10:30 in quotes and the inline
    // :(3): give no name.
    EXPECT_EQ(SqlPlaceholders::Names("a=:x and b=:y or c=:x and d='10:30' and e=:(3):"),
              (std::vector<std::string>{"x", "y"}));
    EXPECT_TRUE(SqlPlaceholders::Names("").empty());
}

TEST(SqlPlaceholdersTest, TurnsInlineValuesBackIntoBoundOnes)
{
    // The form of each literal decides the type of its value: 5 is an integer, 1.5 a double, null
    // a nullptr, and a quoted text loses its doubled quotes. Values passed in fill the bare
    // question marks in reading order, so "pos" comes fifth, after the four inline ones.
    const auto bound = SqlPlaceholders::ToBound(
        "a=:(5): and b=:('l''an'): and c=:(null): and d=:(1.5): and e='?' and f=?", {std::string("pos")});
    EXPECT_EQ(bound.sql, "a=? and b=? and c=? and d=? and e='?' and f=?");
    ASSERT_EQ(bound.values.size(), 5u);
    EXPECT_EQ(std::get<std::int64_t>(bound.values[0]), 5);
    EXPECT_EQ(std::get<std::string>(bound.values[1]), "l'an");
    EXPECT_TRUE(std::holds_alternative<std::nullptr_t>(bound.values[2]));
    EXPECT_EQ(std::get<double>(bound.values[3]), 1.5);
    EXPECT_EQ(std::get<std::string>(bound.values[4]), "pos");
}

TEST(SqlPlaceholdersTest, RefusesMismatchedPositionalValues)
{
    // In turn: too few values, a value with no mark to take it, and an inline content that is no
    // literal.
    EXPECT_THROW(SqlPlaceholders::ToBound("a=? and b=?", {std::int64_t{1}}), EQDConnection);
    EXPECT_THROW(SqlPlaceholders::ToBound("a=1", {std::int64_t{1}}), EQDConnection);
    EXPECT_THROW(SqlPlaceholders::ToBound("a=:(x1):"), EQDConnection);
}

// Only the "?" of the code are parameters, whether the text is cut into pieces or not.
TEST(SqlPlaceholdersTest, CountsTheMarksOfTheCodeOnly)
{
    struct Case {
        const char* sql;
        std::size_t marks;
    };
    const Case cases[] = {
        {"SELECT ID,Nom FROM Personne WHERE ID=? LIMIT 1", 1},
        {"SELECT ID FROM T WHERE a=? AND b IN (?,?)", 3},
        {"SELECT ID FROM T WHERE a='?' AND b=?", 1},
        {"SELECT \"?\" FROM T WHERE b=?", 1},
        {"SELECT [?] FROM T WHERE b=? -- c=?", 1},
        {"SELECT ID FROM T /* ? */ WHERE b=?", 1},
        {"SELECT ID FROM T WHERE b=? AND t='10:30'", 1},
        {"SELECT ID FROM T", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        // The content of the values does not matter here, only how many there are.
        const std::vector<SqlValue> values(c.marks, std::int64_t{7});
        const auto bound = SqlPlaceholders::ToBound(c.sql, values);
        EXPECT_EQ(bound.sql, c.sql);
        EXPECT_EQ(bound.values.size(), c.marks);
        EXPECT_THROW(SqlPlaceholders::ToBound(c.sql, std::vector<SqlValue>(c.marks + 1, nullptr)),
                     EQDConnection);
        // With no mark, marks - 1 would wrap round to a huge unsigned count, so the "one too few"
        // check needs at least one mark.
        if (c.marks > 0) {
            EXPECT_THROW(SqlPlaceholders::ToBound(c.sql, std::vector<SqlValue>(c.marks - 1, nullptr)),
                         EQDConnection);
        }
    }
}

TEST(SqlPlaceholdersTest, InlineTextSurvivesTheRoundTrip)
{
    // The text contains "):", the very sequence that closes an inline value, so the reader must
    // end at the closing quote and not at the first such pair.
    const std::string tricky = "a'b\"c):d%e";
    const auto bound = SqlPlaceholders::ToBound("x=" + SqlPlaceholders::InlineText(tricky));
    EXPECT_EQ(bound.sql, "x=?");
    EXPECT_EQ(std::get<std::string>(bound.values.at(0)), tricky);
}

TEST(ValueToSQLStringTest, QuotesValuesAsSqlLiterals)
{
    using foundation::Value;
    struct Case {
        Value value;
        const char* literal;
    };
    // FromRaw counts ten-thousandths: -123450 is -12.3450, written without its last zero. Doubling
    // the quote in the text keeps all that follows it inside the literal, and each byte takes two
    // hexadecimal digits, so a zero byte is not lost.
    const Case cases[] = {{Value::Null(), "null"},
                          {Value(true), "1"},
                          {Value(-42), "-42"},
                          {Value(2.5), "2.5"},
                          {Value(foundation::Money::FromRaw(-123450)), "-12.345"},
                          {Value("l'an'; DROP TABLE t; --"), "'l''an''; DROP TABLE t; --'"},
                          {Value(foundation::EncodeDate(2024, 3, 15)), "'2024-03-15'"},
                          {Value(foundation::Bytes{0x00, 0xAB}), "X'00AB'"}};
    for (const auto& c : cases) {
        EXPECT_EQ(ValueToSQLString(c.value), c.literal);
    }
}

} // namespace
} // namespace ardela::data
