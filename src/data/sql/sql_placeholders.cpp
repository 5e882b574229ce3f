/*
 * Cuts SQL text into tokens and joins them again in other forms. Scanner tells plain code from
 * literals, comments, ":name" placeholders and ":(value):" inline values, so that a mark inside
 * quotes or a comment is never taken for a parameter. Inline puts values in place of names;
 * ToBound turns inline values and "?" marks into one list of values in the order of the text.
 * Names, Normalise and Inline share a cache of tokens per thread, while ToBound scans its text
 * each time. The last functions write values as SQL text.
 */
#include "data/sql/sql_placeholders.h"

#include "data/errors/qd_exceptions.h"
#include "foundation/core/date_time.h"
#include "foundation/core/money.h"
#include "foundation/core/value.h"
#include "foundation/text/text_extract.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <memory>
#include <set>
#include <unordered_map>

namespace ardela::data {

namespace {

bool IsWordChar(char c)
{
    // The cast is needed: std::isalnum is undefined for a negative char, which a byte above 127
    // can be.
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// One pass over the text, for a single use: Run moves the tokens out. The tokens own their text,
// but the scanned text must outlive the scanner. Each turn of the loop must advance pos_, and
// InlineValue and Placeholder must leave everything untouched when they answer false, since the
// same character is then tried another way.
class Scanner {
public:
    explicit Scanner(std::string_view sql) : sql_(sql) {}

    std::vector<SqlToken> Run()
    {
        while (pos_ < sql_.size()) {
            const char c = sql_[pos_];
            if (c == '\'' || c == '"' || c == '`') {
                Emit(SqlToken::Kind::Literal, Quoted(c, c));
            } else if (c == '[') {
                Emit(SqlToken::Kind::Literal, Quoted('[', ']'));
            } else if (StartsWith("--")) {
                Emit(SqlToken::Kind::LineComment, LineComment());
            } else if (StartsWith("/*")) {
                Emit(SqlToken::Kind::BlockComment, BlockComment());
            } else if (c != ':' || (!InlineValue() && !Placeholder())) {
                // Code gathers one character at a time until another kind of token flushes it. A
                // colon that starts neither form lands here too, as in "a : b".
                AppendCode(c);
            }
        }
        FlushCode();
        return std::move(tokens_);
    }

private:
    bool StartsWith(std::string_view prefix) const { return sql_.substr(pos_, prefix.size()) == prefix; }

    void AppendCode(char c)
    {
        code_.push_back(c);
        ++pos_;
    }

    void FlushCode()
    {
        if (!code_.empty()) {
            tokens_.push_back({SqlToken::Kind::Code, std::move(code_)});
            code_.clear();
        }
    }

    void Emit(SqlToken::Kind kind, std::string text)
    {
        // The pending code comes before this token in the text, so it must be pushed first.
        FlushCode();
        tokens_.push_back({kind, std::move(text)});
    }

    // From the opening character to the matching close; a doubled close stays inside.
    std::string Quoted(char open, char close)
    {
        std::size_t end = pos_ + 1;
        while (end < sql_.size()) {
            if (sql_[end] == close) {
                // 'it''s' is thus one literal. Brackets have no doubled form, as their opening and
                // closing characters differ: the first "]" ends them. Without a close, the literal
                // runs to the end of the text.
                if (open == close && end + 1 < sql_.size() && sql_[end + 1] == close) {
                    end += 2;
                    continue;
                }
                ++end;
                break;
            }
            ++end;
        }
        std::string text(sql_.substr(pos_, end - pos_));
        pos_ = end;
        return text;
    }

    std::string TakeUpTo(std::size_t end)
    {
        // A search that found nothing gives npos, cut here to the end of the text: an unclosed
        // comment takes all the rest.
        end = std::min(end, sql_.size());
        std::string text(sql_.substr(pos_, end - pos_));
        pos_ = end;
        return text;
    }

    // The line break is not part of the comment. It stays in the code that follows, so dropping
    // the comment does not join the words on either side.
    std::string LineComment() { return TakeUpTo(sql_.find_first_of("\r\n", pos_)); }

    std::string BlockComment()
    {
        const auto close = sql_.find("*/", pos_ + 2);
        return TakeUpTo(close == std::string_view::npos ? close : close + 2);
    }

    // ":(value):" with a quoted or a bare value.
    bool InlineValue()
    {
        if (!StartsWith(":(")) {
            return false;
        }
        std::size_t end = pos_ + 2;
        if (end < sql_.size() && (sql_[end] == '\'' || sql_[end] == '"')) {
            const char quote = sql_[end++];
            while (end < sql_.size()) {
                if (sql_[end] == quote) {
                    if (end + 1 < sql_.size() && sql_[end + 1] == quote) {
                        end += 2;
                        continue;
                    }
                    break;
                }
                ++end;
            }
            // The closing quote must be followed at once by "):". Otherwise the text is no inline
            // value, and its colon becomes code.
            if (end >= sql_.size() || sql_.substr(end + 1, 2) != "):") {
                return false;
            }
            ++end; // the closing quote belongs to the value
        } else {
            // a bare value is a number or null
            while (end < sql_.size() &&
                   (IsWordChar(sql_[end]) || sql_[end] == '.' || sql_[end] == '+' || sql_[end] == '-')) {
                ++end;
            }
            if (sql_.substr(end, 2) != "):") {
                return false;
            }
        }
        // Keeps the quotes but not the marks: ":('a'):" gives "'a'". DecodeInline needs the quotes
        // to tell the text '12' from the number 12.
        Emit(SqlToken::Kind::Inline, std::string(sql_.substr(pos_ + 2, end - pos_ - 2)));
        pos_ = end + 2;
        return true;
    }

    bool Placeholder()
    {
        std::size_t end = pos_ + 1;
        while (end < sql_.size() && IsWordChar(sql_[end])) {
            ++end;
        }
        // A colon with no word character after it is no placeholder. A name may begin with a
        // digit.
        if (end == pos_ + 1) {
            return false;
        }
        Emit(SqlToken::Kind::Placeholder, std::string(sql_.substr(pos_ + 1, end - pos_ - 1)));
        pos_ = end;
        return true;
    }

    std::string_view sql_;
    std::size_t pos_ = 0;
    std::string code_;
    std::vector<SqlToken> tokens_;
};

// Puts back the marks that the scanner took off, so that joining every token gives the scanned
// text again.
std::string Rejoin(const SqlToken& token)
{
    switch (token.kind) {
    case SqlToken::Kind::Placeholder:
        return ":" + token.text;
    case SqlToken::Kind::Inline:
        return ":(" + token.text + "):";
    default:
        return token.text;
    }
}

std::string Trim(const std::string& text)
{
    const auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isBlank(text[begin])) {
        ++begin;
    }
    while (end > begin && isBlank(text[end - 1])) {
        --end;
    }
    return text.substr(begin, end - begin);
}

// Drops the outer quotes and halves the doubled ones: 'it''s' gives it's. The text must be a whole
// literal, as the scanner cuts it, with both of its quotes.
std::string Unquote(std::string_view quoted)
{
    const char quote = quoted.front();
    std::string out;
    for (std::size_t i = 1; i + 1 < quoted.size(); ++i) {
        out.push_back(quoted[i]);
        if (quoted[i] == quote) {
            ++i;
        }
    }
    return out;
}

// The order of the tests fixes the type. Quotes make a text even of digits; an integer is tried
// before a double, so 12 stays an integer. Each number must use the whole text: "1.5" stops the
// integer at the point and becomes a double, as does an integer too large for 64 bits.
SqlValue DecodeInline(const std::string& text)
{
    if (!text.empty() && (text.front() == '\'' || text.front() == '"')) {
        return Unquote(text);
    }
    if (text == "null" || text == "NULL") {
        return nullptr;
    }
    const char* first = text.data();
    const char* last = text.data() + text.size();
    std::int64_t integer = 0;
    if (auto [p, ec] = std::from_chars(first, last, integer); ec == std::errc() && p == last) {
        return integer;
    }
    double number = 0;
    if (auto [p, ec] = std::from_chars(first, last, number); ec == std::errc() && p == last) {
        return number;
    }
    throw EQDConnection("Paramètre en ligne invalide : :(" + text + "):");
}

} // namespace

std::vector<SqlToken> SqlPlaceholders::Tokenize(std::string_view sql)
{
    return Scanner(sql).Run();
}

namespace {

// The tokens of a statement with ":name" placeholders: the program sends the same few texts
// again and again, each scanned several times per run (names, normal form, values put in),
// so they are scanned once per thread. Past so many distinct texts the cache starts over; a
// long text (a script) is not kept.
std::shared_ptr<const std::vector<SqlToken>> TemplateTokens(std::string_view sql)
{
    constexpr std::size_t kTextes = 256;
    constexpr std::size_t kLongueurGardee = 4096;
    if (sql.size() > kLongueurGardee) {
        return std::make_shared<const std::vector<SqlToken>>(Scanner(sql).Run());
    }
    thread_local std::unordered_map<std::string, std::shared_ptr<const std::vector<SqlToken>>> cache;
    std::string key(sql);
    if (const auto found = cache.find(key); found != cache.end()) {
        return found->second;
    }
    if (cache.size() >= kTextes) {
        // Only the cache's own references go: a caller still reading its tokens holds them through
        // its shared pointer.
        cache.clear();
    }
    auto tokens = std::make_shared<const std::vector<SqlToken>>(Scanner(sql).Run());
    cache.emplace(std::move(key), tokens);
    return tokens;
}

} // namespace

// Each name once, in order of first appearance, with case kept: ":b, :a, :b" gives b, then a.
std::vector<std::string> SqlPlaceholders::Names(std::string_view sql)
{
    std::vector<std::string> names;
    std::set<std::string> seen;
    for (const auto& token : *TemplateTokens(sql)) {
        if (token.kind == SqlToken::Kind::Placeholder && seen.insert(token.text).second) {
            names.push_back(token.text);
        }
    }
    return names;
}

std::string SqlPlaceholders::Normalise(std::string_view sql)
{
    std::string out;
    for (const auto& token : *TemplateTokens(sql)) {
        if (token.kind == SqlToken::Kind::Code) {
            // Only code is changed: a line break inside a literal is data and stays. Block
            // comments are kept, line comments dropped. A lone "\n" is kept as it is.
            out += foundation::ReplaceAll(token.text, "\r\n", " ");
        } else if (token.kind != SqlToken::Kind::LineComment) {
            out += Rejoin(token);
        }
    }
    return Trim(out);
}

std::string
SqlPlaceholders::Inline(std::string_view sql,
                        const std::function<std::optional<std::string>(const std::string&)>& inlineOf)
{
    std::string out;
    const auto tokens = TemplateTokens(Normalise(sql));
    for (const auto& token : *tokens) {
        const auto inlined =
            token.kind == SqlToken::Kind::Placeholder ? inlineOf(token.text) : std::optional<std::string>();
        // A name for which the callback gives nothing stays as ":name". The text put in is not
        // scanned again, so a value that contains ":x" is not taken for a placeholder.
        out += inlined ? *inlined : Rejoin(token);
    }
    return out;
}

BoundSql SqlPlaceholders::ToBound(std::string_view sql, const std::vector<SqlValue>& positional)
{
    const auto tooFew = [] { return EQDConnection("Paramètre ? sans valeur dans la requête"); };
    // Without an inline value, a literal or a comment, every "?" is one to bind and the text
    // stays as it is: the reads the program builds itself, not worth cutting into pieces.
    if (sql.find_first_of(":'\"`[-/") == std::string_view::npos) {
        const auto marks = static_cast<std::size_t>(std::count(sql.begin(), sql.end(), '?'));
        if (marks > positional.size()) {
            throw tooFew();
        }
        if (marks < positional.size()) {
            throw EQDConnection("Trop de valeurs pour les paramètres ? de la requête");
        }
        return {std::string(sql), positional};
    }
    // The long way gives the same result for a statement sent here merely by a minus or division
    // sign. For "a=? AND b=:(5):" with the value 7, it gives "a=? AND b=?" and the values 7 and 5.
    BoundSql bound;
    std::size_t nextPositional = 0;
    for (const auto& token : Tokenize(sql)) {
        if (token.kind == SqlToken::Kind::Inline) {
            bound.sql += "?";
            bound.values.push_back(DecodeInline(token.text));
            continue;
        }
        // Only a "?" in code takes a value; one in a literal or a comment is copied as text.
        if (token.kind == SqlToken::Kind::Code) {
            for (const char c : token.text) {
                if (c == '?') {
                    if (nextPositional >= positional.size()) {
                        throw tooFew();
                    }
                    bound.values.push_back(positional[nextPositional++]);
                }
            }
        }
        // A ":name" still present goes through unchanged and adds no value to the list.
        bound.sql += Rejoin(token);
    }
    // Raised for leftover values, since a count that does not match means values and marks no
    // longer pair up.
    if (nextPositional != positional.size()) {
        throw EQDConnection("Trop de valeurs pour les paramètres ? de la requête");
    }
    return bound;
}

std::string SqlPlaceholders::InlineText(std::string_view value)
{
    // Quotes in the value are doubled, so "it's" becomes ":('it''s'):" and cannot end the literal
    // early; ToBound gives back the first text.
    return ":(" + QuoteSqlText(value) + "):";
}

std::string SqlPlaceholders::InlineInteger(std::int64_t value)
{
    return ":(" + std::to_string(value) + "):";
}

namespace {

std::string Enquote(std::string_view text, char quote)
{
    std::string out(1, quote);
    for (const char c : text) {
        out += c == quote ? std::string(2, quote) : std::string(1, c);
    }
    return out + quote;
}

} // namespace

std::string QuoteSqlText(std::string_view value)
{
    return Enquote(value, '\'');
}

std::string QuoteSqlIdentifier(std::string_view name)
{
    return Enquote(name, '"');
}

namespace {

std::string MoneySqlText(foundation::Money amount)
{
    const std::int64_t raw = amount.Raw();
    // Negated as unsigned, because the lowest 64-bit integer has no positive counterpart.
    const std::uint64_t magnitude =
        raw < 0 ? 0 - static_cast<std::uint64_t>(raw) : static_cast<std::uint64_t>(raw);
    // The raw amount counts ten-thousandths. Adding 10000 and dropping the first digit keeps the
    // leading zeros: 105 gives "0105", hence 0.0105. Trailing zeros then go: −12500 gives "-1.25",
    // and 50000 gives "5" without a point.
    std::string decimals = std::to_string(10000 + magnitude % 10000).substr(1);
    while (!decimals.empty() && decimals.back() == '0') {
        decimals.pop_back();
    }
    return (raw < 0 ? "-" : "") + std::to_string(magnitude / 10000) +
           (decimals.empty() ? "" : "." + decimals);
}

std::string HexOf(const foundation::Bytes& bytes)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "X'";
    for (const auto b : bytes) {
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 0xF]);
    }
    return out + "'";
}

} // namespace

// Numbers and booleans come out bare, while dates, JSON and text are quoted. An unassigned value
// is written like a null.
std::string ValueToSQLString(const foundation::Value& value)
{
    using foundation::ValueKind;
    switch (value.Kind()) {
    case ValueKind::Unassigned:
    case ValueKind::Null:
        return "null";
    case ValueKind::Boolean:
        return value.ToBoolean() ? "1" : "0";
    case ValueKind::Int64:
        return std::to_string(value.ToInt64());
    case ValueKind::Double: {
        char buffer[32];
        // Gives the shortest text that reads back as the same double, with a point whatever the
        // locale. It writes no final zero byte, so the returned end sets the length.
        return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value.ToDouble()).ptr);
    }
    case ValueKind::Money:
        return MoneySqlText(*value.Get<foundation::Money>());
    case ValueKind::DateTime:
        return QuoteSqlText(foundation::DateTimeToISO8601Text(*value.Get<foundation::TDateTime>()));
    case ValueKind::Blob:
        return HexOf(*value.Get<foundation::Bytes>());
    case ValueKind::Json:
        return QuoteSqlText(value.Get<nlohmann::json>()->dump());
    case ValueKind::Text:
        break;
    }
    return QuoteSqlText(*value.Get<std::string>());
}

} // namespace ardela::data
