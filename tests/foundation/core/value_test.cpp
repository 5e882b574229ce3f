#include "foundation/core/value.h"

#include "testing/foundation/core_values.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>

namespace ardela::foundation {
namespace {

using ardela::testing::Fr;
using ardela::testing::M;

TEST(Value, KindsOfWhatIsStored)
{
    EXPECT_EQ(Value().Kind(), ValueKind::Unassigned);
    EXPECT_EQ(Value::Null().Kind(), ValueKind::Null);
    EXPECT_EQ(Value(true).Kind(), ValueKind::Boolean);
    EXPECT_EQ(Value(3).Kind(), ValueKind::Int64);
    EXPECT_EQ(Value(3u).Kind(), ValueKind::Int64);
    EXPECT_EQ(Value(2.5).Kind(), ValueKind::Double);
    EXPECT_EQ(Value(M("1")).Kind(), ValueKind::Money);
    EXPECT_EQ(Value(EncodeDate(2026, 1, 1)).Kind(), ValueKind::DateTime);
    EXPECT_EQ(Value("abc").Kind(), ValueKind::Text);
    EXPECT_EQ(Value(Bytes{1, 2}).Kind(), ValueKind::Blob);
    EXPECT_EQ(Value(nlohmann::json::parse(R"({"a":1})")).Kind(), ValueKind::Json);
    EXPECT_TRUE(Value(nlohmann::json()).HoldsNoValue());
    EXPECT_TRUE(Value::Null().HoldsNoValue());
    EXPECT_FALSE(Value("").HoldsNoValue());
    // Parenthesised, or clang reads the statement as a declaration of `max`.
    EXPECT_THROW((Value(std::numeric_limits<std::uint64_t>::max())), EOverflow);
    EXPECT_EQ(*Value("abc").Get<std::string>(), "abc");
    EXPECT_EQ(Value("abc").Get<double>(), nullptr);
}

TEST(Value, ToTextUsesTheSettings)
{
    struct Case {
        Value value;
        const char* text;
    };
    const Case cases[] = {
        {Value(), ""},
        {Value::Null(), ""},
        {Value(true), "true"},
        {Value(-12), "-12"},
        {Value(12.5), "12,5"},
        {Value(M("1234,50")), "1234,5"},
        {Value(EncodeDate(2026, 3, 5)), "05/03/2026"},
        {Value(EncodeDateTime(2026, 3, 5, 14, 7, 9, 0)), "05/03/2026 14:07:09"},
        {Value("été"), "été"},
        {Value(Bytes{'a', 'b'}), "ab"},
        {Value(nlohmann::json("txt")), "txt"},
        {Value(nlohmann::json::parse(R"({"a":[1,2]})")), R"({"a":[1,2]})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.value.ToText(Fr()), c.text);
    }
    EXPECT_EQ(Value::Null().ToTextOr("défaut"), "défaut");
}

TEST(Value, NumbersFromEveryKind)
{
    struct Case {
        Value value;
        std::int64_t integer;
        double real;
        const char* amount;
    };
    const Case cases[] = {
        {Value(), 0, 0, "0"},
        {Value(true), 1, 1, "1"},
        {Value(false), 0, 0, "0"},
        {Value(7), 7, 7, "7"},
        {Value(2.5), 2, 2.5, "2,5"},
        {Value(3.5), 4, 3.5, "3,5"},
        {Value(-2.5), -2, -2.5, "-2,5"},
        {Value(M("12,5")), 12, 12.5, "12,5"},
        {Value(M("13,5")), 14, 13.5, "13,5"},
        {Value("12,5"), 12, 12.5, "12,5"},
        {Value("12.5"), 12, 12.5, "12,5"},
        {Value(" 42 "), 42, 42, "42"},
        {Value("123456789012345"), 123456789012345, 123456789012345.0, "123456789012345"},
        {Value(nlohmann::json(5)), 5, 5, "5"},
        {Value(nlohmann::json("0,25")), 0, 0.25, "0,25"},
        {Value(TDateTime(45000.75)), 45001, 45000.75, "45000,75"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.ToText(Fr()));
        EXPECT_EQ(c.value.ToInt64(), c.integer);
        EXPECT_EQ(c.value.ToDouble(), c.real);
        EXPECT_EQ(c.value.ToMoney(), M(c.amount));
    }
    // Integer texts keep every digit, beyond what a double holds.
    EXPECT_EQ(Value("9007199254740993").ToInt64(), 9007199254740993);
    EXPECT_THROW(Value("9007199254740993").ToMoney(), EConvertError);
}

TEST(Value, NullGivesTheCallersDefaultAndFailuresRaise)
{
    for (const Value& none : {Value(), Value::Null(), Value(nlohmann::json())}) {
        EXPECT_EQ(none.ToInt64Or(5), 5);
        EXPECT_EQ(none.ToDoubleOr(1.5), 1.5);
        EXPECT_EQ(none.ToMoneyOr(M("2")), M("2"));
        EXPECT_TRUE(none.ToBooleanOr(true));
        EXPECT_EQ(none.ToDateTimeOr(EncodeDate(2026, 1, 1)), EncodeDate(2026, 1, 1));
    }
    EXPECT_EQ(Value(3).ToInt64Or(5), 3);
    EXPECT_THROW(Value::Null().ToInt64(), EConvertError);
    EXPECT_THROW(Value::Null().ToDouble(), EConvertError);
    EXPECT_THROW(Value::Null().ToDateTime(), EConvertError);
    EXPECT_THROW(Value("abc").ToInt64(), EConvertError);
    EXPECT_THROW(Value("abc").ToInt64Or(5), EConvertError);
    EXPECT_THROW(Value("").ToDouble(), EConvertError);
    EXPECT_THROW(Value("12,5.1").ToMoney(), EConvertError);
    EXPECT_THROW(Value(1e300).ToInt64(), EConvertError);
    EXPECT_THROW(Value(Bytes{1}).ToInt64(), EConvertError);
    EXPECT_THROW(Value(true).ToDateTime(), EConvertError);
    EXPECT_THROW(Value(nlohmann::json::array()).ToDouble(), EConvertError);
    try {
        Value::Null().ToInt64();
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "Impossible de convertir une valeur de type (Null) en type (Int64)");
    }
}

TEST(Value, BooleansAndDates)
{
    EXPECT_TRUE(Value("true").ToBoolean());
    EXPECT_FALSE(Value("0").ToBoolean());
    EXPECT_TRUE(Value(M("0,01")).ToBoolean());
    EXPECT_FALSE(Value(0.0).ToBoolean());
    EXPECT_THROW(Value("peut-être").ToBoolean(), EConvertError);

    const TDateTime t = EncodeDateTime(2026, 3, 5, 14, 7, 9, 0);
    EXPECT_EQ(Value("2026-03-05T14:07:09").ToDateTime(Fr()), t);
    EXPECT_EQ(Value("05/03/2026 14:07:09").ToDateTime(Fr()), t);
    EXPECT_EQ(Value("2026-03-05").ToDateTime(Fr()), EncodeDate(2026, 3, 5));
    EXPECT_EQ(Value("").ToDateTime(Fr()), kNoDate);
    EXPECT_EQ(Value("46086,5").ToDateTime(Fr()), TDateTime(46086.5));
    EXPECT_EQ(Value(46086).ToDateTime(Fr()), TDateTime(46086));
    EXPECT_THROW(Value("31/02/2026").ToDateTime(Fr()), EConvertError);
}

TEST(Value, VariantEquality)
{
    struct Case {
        Value a;
        Value b;
        bool equal;
    };
    const Case cases[] = {
        {Value(), Value(), true},
        {Value::Null(), Value::Null(), true},
        {Value(), Value::Null(), false},
        {Value::Null(), Value(0), false},
        {Value(), Value(""), false},
        {Value(1), Value(1.0), true},
        {Value(1), Value(M("1")), true},
        {Value(M("0,1")), Value(0.1), true},
        {Value(M("0,1")), Value(M("0,10")), true},
        {Value(2), Value(2.5), false},
        {Value(std::numeric_limits<std::int64_t>::max()), Value(9223372036854775807.0), false},
        {Value(EncodeDate(2026, 1, 1)), Value(46023), true},
        {Value("12"), Value(12), true},
        {Value(12.5), Value("12,5"), true},
        {Value("abc"), Value(12), false},
        {Value("abc"), Value("ABC"), false},
        {Value("abc"), Value("abc"), true},
        {Value(true), Value(true), true},
        {Value(true), Value(1), false},
        {Value(true), Value("true"), true},
        {Value(Bytes{1, 2}), Value(Bytes{1, 2}), true},
        {Value(nlohmann::json(3)), Value(3), true},
        {Value(nlohmann::json::parse("[1]")), Value(nlohmann::json::parse("[1]")), true},
        {Value(nlohmann::json::parse("[1]")), Value(nlohmann::json::parse("[2]")), false},
        {Value(nlohmann::json::parse(R"({"a":1,"b":2})")), Value(nlohmann::json::parse(R"({"b":2,"a":1})")),
         true},
        {Value(nlohmann::json()), Value::Null(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a.ToText(Fr()) + " / " + c.b.ToText(Fr()));
        EXPECT_EQ(c.a == c.b, c.equal);
        EXPECT_EQ(c.b == c.a, c.equal);
    }
}

// The document sits behind a pointer: copies must still be deep and a moved-from one readable.
TEST(Value, JsonDocumentsBehaveAsValues)
{
    const nlohmann::json document = nlohmann::json::parse(R"({"a":[1,2]})");
    Value copy;
    {
        const Value original(document);
        copy = original;
        EXPECT_NE(copy.Get<nlohmann::json>(), original.Get<nlohmann::json>());
    }
    ASSERT_NE(copy.Get<nlohmann::json>(), nullptr);
    EXPECT_EQ(*copy.Get<nlohmann::json>(), document);
    EXPECT_EQ(Value("{}").Get<nlohmann::json>(), nullptr);

    Value target(nlohmann::json::parse("[3]"));
    target = copy;
    const Value& alias = target;
    target = alias;
    EXPECT_EQ(target.ToText(), R"({"a":[1,2]})");

    JsonValue moved(document);
    const JsonValue into(std::move(moved));
    EXPECT_EQ(into.Document(), document);
    // A moved-from wrapper must still read as a JSON null.
    EXPECT_TRUE(moved.Document().is_null()); // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(moved, JsonValue());
}

} // namespace
} // namespace ardela::foundation
