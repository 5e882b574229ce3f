/*
 * Feeds TSQLTable::FromJson with result tables in their compact form, a flat list of values with a
 * field count and a row count. Malformed answers must end in an EQDConnection exception, however
 * deeply they nest, and well-formed ones must keep the type of each cell.
 */
#include "data/orm/sql_table.h"

#include "data/errors/qd_exceptions.h"

#include <gtest/gtest.h>

#include <string>

namespace ardela::data {
namespace {

// A value made of `depth` arrays, one inside the other.
std::string Nested(std::size_t depth)
{
    // Nested(2) gives [[]].
    return std::string(depth, '[') + std::string(depth, ']');
}

TEST(SQLTableTest, AnAnswerThatIsNoResultTableRaisesAndNeverKillsTheProgram)
{
    // The list holds the field names first, then the cells row by row, so it needs fieldCount
    // times (rowCount + 1) values. Two fields and one row need four, and the case with "a","b",1
    // has only three.
    const std::string cases[] = {
        R"({"fieldCount":0,"values":[1,2,3],"rowCount":3})",
        R"({"fieldCount":"2","values":["a","b"],"rowCount":0})",
        R"({"fieldCount":-1,"values":["a"],"rowCount":0})",
        R"({"fieldCount":1.5,"values":["a"],"rowCount":0})",
        R"({"fieldCount":2,"values":["a",3],"rowCount":0})",
        R"({"fieldCount":2,"values":["a","b",1],"rowCount":1})",
        R"({"fieldCount":1,"values":["a",{"x":1}],"rowCount":1})",
        R"({"fieldCount":1,"values":["a",[1]],"rowCount":1})",
        R"({"fieldCount":1,"values":{"a":1},"rowCount":1})",
        R"({"fieldCount":1,"values":["a"],"rowCount":1})",
        R"({"fieldCount":1,"values":["a",1],"rowCount":"1"})",
        R"({"fieldCount":1,"values":["a",1],"rowCount":2})",
        R"({"fieldCount":1,"values":["a",)" + Nested(150000) + "],\"rowCount\":1}",
        Nested(200000),
        "not JSON",
    };
    for (const auto& json : cases) {
        // The message is cut to 80 characters because some cases run to hundreds of thousands.
        EXPECT_THROW(TSQLTable::FromJson(json), EQDConnection) << json.substr(0, 80);
    }
}

TEST(SQLTableTest, EachCellKeepsTheKindTheStoreHeldItAs)
{
    // N and T are the field names. The cells follow in pairs, so row 1 is 2.0 and "x".
    const auto table = TSQLTable::FromJson(
        R"({"fieldCount":2,"values":["N","T",1,"1",2.0,"x",null,"￰Af8=",-0.5,""],"rowCount":4})");
    ASSERT_EQ(table.RowCount(), 4u);
    const auto kind = [&](std::size_t row, std::size_t field) { return table.Get(row, field).type; };
    EXPECT_EQ(kind(0, 0), TSQLDBFieldType::ftInt64);
    EXPECT_EQ(kind(0, 1), TSQLDBFieldType::ftUTF8) << "a text of digits stays a text";
    EXPECT_EQ(kind(1, 0), TSQLDBFieldType::ftDouble);
    EXPECT_EQ(table.Get(1, 0).NumberText(), "2.0") << "a floating number keeps its point";
    EXPECT_EQ(table.Get(0, 0).integer, 1);
    EXPECT_EQ(kind(2, 0), TSQLDBFieldType::ftNull);
    EXPECT_TRUE(table.Get(2, 0).null);
    EXPECT_EQ(kind(2, 1), TSQLDBFieldType::ftBlob);
    // The cell's marker character is dropped and the Base64 text after it is decoded into two
    // bytes.
    EXPECT_EQ(table.Get(2, 1).text, std::string("\x01\xFF"));
    EXPECT_EQ(table.Get(3, 0).real, -0.5);
    EXPECT_EQ(table.Get(3, 0).NumberText(), "-0.5");
    EXPECT_EQ(kind(3, 1), TSQLDBFieldType::ftUTF8);
    // The field's type matches its first row, although later rows hold doubles and a null.
    EXPECT_EQ(table.FieldType(0), TSQLDBFieldType::ftInt64);
    EXPECT_EQ(table.FieldType(1), TSQLDBFieldType::ftUTF8);
    EXPECT_EQ(TSQLTable::FromJson(R"({"fieldCount":0,"values":[],"rowCount":0})").RowCount(), 0u);
}

} // namespace
} // namespace ardela::data
