/*
 * Cuts SQL text into statements one character at a time with a small state machine. The state, a
 * held-back character and the unfinished statement live in the object, so a literal or comment may
 * run across two calls of Feed. Feed follows literals and comments to their end and passes other
 * characters to Code, which hands a statement to the sink through End at its semicolon. Finish
 * must follow the last Feed, or a statement without its semicolon stays behind.
 * ForEachStatementOfFile drives this over a file.
 */
#include "data/sql/sql_script_splitter.h"

#include "data/errors/qd_exceptions.h"
#include "foundation/text/text_codec.h"

#include <sqlite3.h>

#include <array>
#include <cctype>
#include <fstream>

namespace ardela::data {

namespace {

bool IsBlank(char c)
{
    // std::isspace is undefined for negative values, which a plain char gives for UTF-8 bytes
    // above 127 where char is signed.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

} // namespace

SqlScriptSplitter::SqlScriptSplitter(std::size_t maxStatement, bool triggerBodies)
    : maxStatement_(maxStatement), triggerBodies_(triggerBodies)
{}

void SqlScriptSplitter::Append(char c)
{
    // Checked before the byte is added: with a limit of 5, the fifth byte still fits and the sixth
    // raises.
    if (current_.size() >= maxStatement_) {
        throw EQDConnection("Instruction SQL trop longue (plus de " + std::to_string(maxStatement_) +
                            " octets)");
    }
    current_.push_back(c);
}

void SqlScriptSplitter::End(const Sink& sink)
{
    if (holdsCode_) {
        sink(std::move(current_));
    }
    current_.clear();
    holdsCode_ = false;
}

void SqlScriptSplitter::Code(char c, const Sink& sink)
{
    switch (c) {
    case '\'':
    case '"':
    case '`':
    case '[':
        state_ = State::Quote;
        // A doubled quote needs no case of its own: in 'it''s' the second quote closes the literal
        // and the third opens a new one, with the same bytes kept.
        close_ = c == '[' ? ']' : c;
        holdsCode_ = true;
        Append(c);
        return;
    case ';':
        if (!holdsCode_) {
            current_.clear();
            return;
        }
        Append(c);
        // At the first ";" of "CREATE TRIGGER ... BEGIN DELETE FROM a; END;" SQLite answers that
        // the text is incomplete, so it goes on growing until the ";" after END.
        if (!triggerBodies_ || sqlite3_complete(current_.c_str()) != 0) {
            End(sink);
        }
        return;
    default:
        break;
    }
    if (IsBlank(c)) {
        if (holdsCode_) {
            Append(c);
        }
        return;
    }
    holdsCode_ = true;
    Append(c);
}

void SqlScriptSplitter::Feed(std::string_view text, const Sink& sink)
{
    for (const char c : text) {
        switch (state_) {
        case State::Quote:
            Append(c);
            if (c == close_) {
                state_ = State::Code;
            }
            continue;
        case State::LineComment:
            if (holdsCode_) {
                Append(c);
            }
            if (c == '\n') {
                state_ = State::Code;
            }
            continue;
        case State::BlockComment:
            if (holdsCode_) {
                Append(c);
            }
            if (star_ && c == '/') {
                state_ = State::Code;
            }
            star_ = c == '*';
            continue;
        case State::Code:
            break;
        }
        // The held-back character is settled by the one after it, even when that one comes with
        // the next Feed. If no comment opens, it goes to Code first, which keeps the order.
        if (pending_ != 0) {
            const char opener = pending_;
            pending_ = 0;
            if ((opener == '-' && c == '-') || (opener == '/' && c == '*')) {
                state_ = opener == '-' ? State::LineComment : State::BlockComment;
                star_ = false;
                if (holdsCode_) {
                    Append(opener);
                    Append(c);
                }
                continue;
            }
            Code(opener, sink);
        }
        if (c == '-' || c == '/') {
            pending_ = c;
            continue;
        }
        Code(c, sink);
    }
}

void SqlScriptSplitter::Finish(const Sink& sink)
{
    if (pending_ != 0 && state_ == State::Code) {
        const char opener = pending_;
        pending_ = 0;
        Code(opener, sink);
    }
    pending_ = 0;
    End(sink);
    state_ = State::Code;
}

void ForEachStatementOfFile(const std::string& fileName, std::size_t maxStatement, bool triggerBodies,
                            const SqlScriptSplitter::Sink& sink)
{
    std::ifstream in(fileName, std::ios::binary);
    if (!in) {
        throw EQDConnection("Fichier \"" + fileName + "\" illisible");
    }
    SqlScriptSplitter splitter(maxStatement, triggerBodies);
    std::array<char, 1 << 16> buffer{};
    bool first = true;
    bool ansi = true;
    // The last read usually fails for want of a full buffer yet still delivers bytes, which gcount
    // shows.
    while (in.read(buffer.data(), buffer.size()) || in.gcount() > 0) {
        std::string_view piece(buffer.data(), static_cast<std::size_t>(in.gcount()));
        if (first) {
            first = false;
            if (const auto bom = foundation::DetectBom(piece)) {
                if (bom->encoding != foundation::TextEncoding::Utf8) {
                    throw EQDConnection("Le script \"" + fileName + "\" est en UTF-16 : il n'est pas lu");
                }
                ansi = false;
                piece.remove_prefix(bom->length);
            }
        }
        // Windows-1252 is one byte a character: each piece converts on its own.
        if (ansi) {
            splitter.Feed(foundation::Windows1252ToUtf8(piece), sink);
        } else {
            splitter.Feed(piece, sink);
        }
    }
    splitter.Finish(sink);
}

} // namespace ardela::data
