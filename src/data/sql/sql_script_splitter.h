#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <string_view>

namespace ardela::data {

// Cuts SQL text into its statements as it comes, piece by piece, so that a script is never held
// whole: each statement keeps its closing ";" (the last one may lack it); blanks, comments and
// empty statements between them are left out; a ";" inside a literal or a comment ends nothing.
class SqlScriptSplitter {
public:
    using Sink = std::function<void(std::string&&)>;

    // With `triggerBodies`, a ";" inside the body of a trigger does not end it (SQLite says when
    // the statement is whole); without, every ";" outside a literal or comment ends one. A
    // statement longer than `maxStatement` bytes raises.
    explicit SqlScriptSplitter(std::size_t maxStatement = std::numeric_limits<std::size_t>::max(),
                               bool triggerBodies = true);

    // Hands each statement that the text completes to `sink`.
    void Feed(std::string_view text, const Sink& sink);
    // The end of the text: hands the last statement, even without its ";".
    void Finish(const Sink& sink);

private:
    enum class State { Code, Quote, LineComment, BlockComment };

    void Code(char c, const Sink& sink);
    void Append(char c);
    void End(const Sink& sink);

    std::size_t maxStatement_;
    bool triggerBodies_;
    State state_ = State::Code;
    char close_ = 0;
    char pending_ = 0; // a "-" or "/" that may open a comment
    bool star_ = false;
    bool holdsCode_ = false;
    std::string current_;
};

// Hands each statement of a script file to `sink`, reading the file in pieces: its text is
// decoded by its byte-order mark (UTF-8), else as ANSI. A file in UTF-16 is refused.
void ForEachStatementOfFile(const std::string& fileName, std::size_t maxStatement, bool triggerBodies,
                            const SqlScriptSplitter::Sink& sink);

} // namespace ardela::data
