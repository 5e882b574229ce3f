/*
 * Cuts a filter text into a flat list of tokens in one pass from left to right, without looking at
 * the grammar. Run skips blanks, notes the line and column where the next token starts, and lets
 * ReadToken pick a reader from the first character. The readers consume their characters through
 * Advance, which keeps the byte offset, line and column in step. The list closes with an End token
 * holding the position where the text stops, so errors there can be located too. An unexpected
 * character or an unclosed text raises EFilterExpression, and no partial list is returned.
 */
#include "data/filters/filter_expression_lexer.h"

#include "data/filters/filter_expression.h"

namespace ardela::data {

namespace {

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Field names may hold accented letters: every byte of a multi-byte UTF-8 character counts.
bool StartsName(char c)
{
    return IsAsciiLetter(c) || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

bool ContinuesName(char c)
{
    return StartsName(c) || IsDigit(c);
}

bool IsBlank(char c)
{
    // Control characters count as blanks, NUL included. Without the cast, a platform with signed
    // char would see UTF-8 bytes as negative and skip accented letters as blanks.
    return static_cast<unsigned char>(c) <= ' ';
}

char AsciiUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

class FilterLexer {
public:
    explicit FilterLexer(std::string_view text) : text_(text) {}

    std::vector<FilterToken> Run()
    {
        std::vector<FilterToken> tokens;
        for (;;) {
            SkipBlanks();
            FilterToken token{.Kind = FilterTokenKind::End, .Text = {}, .Line = line_, .Column = column_};
            if (AtEnd()) {
                tokens.push_back(std::move(token));
                return tokens;
            }
            ReadToken(token);
            tokens.push_back(std::move(token));
        }
    }

private:
    bool AtEnd() const { return pos_ >= text_.size(); }
    char Peek(std::size_t ahead = 0) const
    {
        // Past the end this gives '\0', which is neither a digit nor a symbol, so lookahead and
        // digit loops stop there without a test of their own.
        return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0';
    }

    // Must not be called at the end of the text. Columns count characters, not bytes: continuation
    // bytes (10xxxxxx) leave the column alone, so "é", bytes C3 A9, moves it by one.
    void Advance()
    {
        const char c = text_[pos_++];
        if (c == '\n') {
            ++line_;
            column_ = 1;
        } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++column_;
        }
    }

    void SkipBlanks()
    {
        while (!AtEnd() && IsBlank(Peek())) {
            Advance();
        }
    }

    void ReadToken(FilterToken& token)
    {
        const char c = Peek();
        if (StartsName(c)) {
            return ReadName(token);
        }
        // A minus belongs to the number only when a digit follows it directly, and there is no
        // subtraction: "a-5" gives the name "a" and the number "-5". A lone "-" goes on to
        // ReadSymbol, which rejects it.
        if (IsDigit(c) || (c == '-' && IsDigit(Peek(1)))) {
            return ReadNumber(token);
        }
        if (c == '\'' || c == '"') {
            return ReadText(token, c);
        }
        ReadSymbol(token);
    }

    void ReadName(FilterToken& token)
    {
        token.Kind = FilterTokenKind::Name;
        while (!AtEnd() && ContinuesName(Peek())) {
            token.Text += Peek();
            Advance();
        }
    }

    void ReadDigits(FilterToken& token)
    {
        while (IsDigit(Peek())) {
            token.Text += Peek();
            Advance();
        }
    }

    void ReadNumber(FilterToken& token)
    {
        token.Kind = FilterTokenKind::Number;
        if (Peek() == '-') {
            token.Text += '-';
            Advance();
        }
        ReadDigits(token);
        // The point is taken only with a digit after it. In "12." the number ends at "12" and the
        // point is then rejected as an unexpected character.
        if (Peek() == '.' && IsDigit(Peek(1))) {
            token.Text += '.';
            Advance();
            ReadDigits(token);
        }
    }

    // A quote inside the text is written twice.
    void ReadText(FilterToken& token, char quote)
    {
        token.Kind = FilterTokenKind::Text;
        Advance();
        for (;;) {
            // The error points at the opening quote, whose position Run stored in the token, and
            // not at the end of the text.
            if (AtEnd()) {
                throw EFilterExpression("Texte non terminé commencé à la position " +
                                            std::to_string(token.Column),
                                        FilterErrorCode::UnterminatedText, token.Line, token.Column);
            }
            const char c = Peek();
            Advance();
            if (c != quote) {
                token.Text += c;
            } else if (Peek() == quote) {
                token.Text += c;
                Advance();
            } else {
                return;
            }
        }
    }

    void ReadSymbol(FilterToken& token)
    {
        const char c = Peek();
        const char next = Peek(1);
        auto take = [&](FilterTokenKind kind, int length) {
            token.Kind = kind;
            for (int i = 0; i < length; ++i) {
                token.Text += Peek();
                Advance();
            }
        };
        switch (c) {
        case '=':
            return take(FilterTokenKind::Equal, 1);
        case '(':
            return take(FilterTokenKind::OpenParenthesis, 1);
        case ')':
            return take(FilterTokenKind::CloseParenthesis, 1);
        case ',':
            return take(FilterTokenKind::Comma, 1);
        case '<':
            if (next == '>') {
                return take(FilterTokenKind::NotEqual, 2);
            }
            if (next == '=') {
                return take(FilterTokenKind::LessOrEqual, 2);
            }
            return take(FilterTokenKind::Less, 1);
        case '>':
            if (next == '=') {
                return take(FilterTokenKind::GreaterOrEqual, 2);
            }
            return take(FilterTokenKind::Greater, 1);
        default:
            throw EFilterExpression("Caractère inattendu '" + std::string(1, c) + "' à la position " +
                                        std::to_string(column_),
                                    FilterErrorCode::UnexpectedCharacter, line_, column_);
        }
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    int line_ = 1;
    int column_ = 1;
};

} // namespace

bool FilterToken::IsKeyword(std::string_view keyword) const
{
    // The kind test keeps a quoted 'AND' from passing as a keyword. Just the token's side is
    // upper-cased below, so callers must pass the keyword in capitals.
    if (Kind != FilterTokenKind::Name || Text.size() != keyword.size()) {
        return false;
    }
    for (std::size_t i = 0; i < Text.size(); ++i) {
        if (AsciiUpper(Text[i]) != keyword[i]) {
            return false;
        }
    }
    return true;
}

std::vector<FilterToken> TokenizeFilter(std::string_view text)
{
    return FilterLexer(text).Run();
}

} // namespace ardela::data
