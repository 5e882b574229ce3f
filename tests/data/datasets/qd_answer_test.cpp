/*
 * Feeds JSON answers to ReadAnswer: malformed ones must raise EQDConnection, and a well-formed one
 * must yield its columns and rows.
 */
#include "data/datasets/qd_answer.h"

#include "data/errors/qd_exceptions.h"

#include <gtest/gtest.h>

#include <string>

namespace ardela::data {
namespace {

TEST(QDAnswerTest, AnAnswerThatIsNoResultTableRaisesEQDConnection)
{
    // Brackets nested 150000 deep must end in the same exception, not in an exhausted stack.
    const std::string deep = std::string(150000, '[') + std::string(150000, ']');
    const std::string cases[] = {
        R"({"fieldCount":"1","values":["a",1],"rowCount":1})",
        R"({"fieldCount":1,"values":[2,1],"rowCount":1})",
        R"({"fieldCount":1,"values":{"a":1},"rowCount":1})",
        R"({"fieldCount":1e52,"values":["a",1],"rowCount":1})",
        R"({"fieldCount":-1,"values":["a",1],"rowCount":1})",
        R"({"fieldCount":1,"values":["a",)" + deep + "],\"rowCount\":1}",
        deep,
    };
    for (const auto& json : cases) {
        EXPECT_THROW(ReadAnswer(json), EQDConnection) << json.substr(0, 60);
    }
    // With fieldCount 2 the first two values name the columns, and 1 and "x" fill the single row.
    const auto answer = ReadAnswer(R"({"fieldCount":2,"values":["a","b",1,"x"],"rowCount":1})");
    ASSERT_EQ(answer.Rows.size(), 1u);
    EXPECT_EQ(answer.Columns.at(1).Name, "b");
}

} // namespace
} // namespace ardela::data
