/*
 * Parses JSON text with an event reader that feeds one of two consumers. JsonReader walks the
 * characters in place and reports values, names and container bounds. BoundedDocument builds an
 * nlohmann document from them, while ResultTableEvents keeps the members of a result table and
 * passes the cells of its values array to the caller's sink as they are read. Both refuse
 * containers nested deeper than kMaxJsonDepth, and a refused event stops the reader just as
 * malformed text does. A failed parse gives a discarded document or a default table.
 */
#include "data/orm/outside_json.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace ardela::data {

namespace {

// A JSON text read in place, its events handed to `Events` as nlohmann's SAX parser hands them,
// and read as nlohmann reads it (a byte-order mark skipped, strings checked as UTF-8, an integer
// out of 64 bits read as a floating number, a null byte ending the text, comments when asked),
// without its lexer's copy of every character read. Read gives false on a malformed text or when
// an event refuses.
template <class Events>
class JsonReader {
public:
    // Keeps pointers into the text and a reference to the events, so both must outlive the reader.
    JsonReader(std::string_view text, Events& events, bool ignoreComments)
        : at_(text.data()), end_(text.data() + text.size()), events_(events), comments_(ignoreComments)
    {}

    // The outer loop reads a value or opens a container; the inner one closes whatever ends there
    // and leaves at a comma. For [1,{"a":2}] the array opens, 1 is done, the comma leads back, the
    // object opens with its name already read, 2 is done, then } and ] empty the stack and the
    // text must end.
    bool Read()
    {
        if (!SkipByteOrderMark() || !Blank()) {
            return false;
        }
        for (;;) {
            const Step step = Value();
            if (step == Step::Failed) {
                return false;
            }
            if (step == Step::Opened) {
                continue; // its first item
            }
            // after a value: the end of its containers, or the next item
            for (;;) {
                if (!Blank()) {
                    return false;
                }
                if (containers_.empty()) {
                    // Only the end or a null byte may follow the outermost value, so "1 2" fails.
                    return at_ == end_ || *at_ == '\0';
                }
                if (at_ == end_) {
                    return false;
                }
                const bool object = containers_.back();
                if (*at_ == ',') {
                    ++at_;
                    // An object needs a name right after the comma, so {"a":1,} fails here; [1,]
                    // fails in the next Value, where the bracket starts no number.
                    if (!Blank() || (object && !Key())) {
                        return false;
                    }
                    break;
                }
                if (*at_ != (object ? '}' : ']')) {
                    return false;
                }
                ++at_;
                containers_.pop_back();
                if (!(object ? events_.end_object() : events_.end_array())) {
                    return false;
                }
            }
        }
    }

private:
    static constexpr std::size_t kUnknownSize = static_cast<std::size_t>(-1);

    bool SkipByteOrderMark()
    {
        // No JSON value starts with 0xEF, so a text that does must hold the whole three-byte mark.
        if (at_ == end_ || static_cast<unsigned char>(*at_) != 0xEF) {
            return true;
        }
        if (end_ - at_ < 3 || static_cast<unsigned char>(at_[1]) != 0xBB ||
            static_cast<unsigned char>(at_[2]) != 0xBF) {
            return false;
        }
        at_ += 3;
        return true;
    }

    // Blanks and, when asked, comments; false on a comment that is not one.
    bool Blank()
    {
        for (;;) {
            while (at_ != end_ && (*at_ == ' ' || *at_ == '\t' || *at_ == '\n' || *at_ == '\r')) {
                ++at_;
            }
            // With comments off a slash stays unread, and the caller then fails on it.
            if (!comments_ || at_ == end_ || *at_ != '/') {
                return true;
            }
            if (end_ - at_ < 2 || (at_[1] != '/' && at_[1] != '*')) {
                return false;
            }
            const bool line = at_[1] == '/';
            at_ += 2;
            if (line) {
                while (at_ != end_ && *at_ != '\n' && *at_ != '\r' && *at_ != '\0') {
                    ++at_;
                }
                at_ += at_ != end_ ? 1 : 0;
                continue;
            }
            for (;;) {
                if (at_ == end_ || *at_ == '\0') {
                    return false;
                }
                if (*at_++ == '*' && at_ != end_ && *at_ == '/') {
                    ++at_;
                    break;
                }
            }
        }
    }

    // Opened means that a container was pushed and its first item is due; Done covers a scalar or
    // an empty container.
    enum class Step { Failed, Done, Opened };

    static Step Done(bool ok) { return ok ? Step::Done : Step::Failed; }

    // A value, or the opening of a container up to its first item (a member's name read);
    // blanks before it skipped. Containers are kept on a stack, not by recursion.
    Step Value()
    {
        if (at_ == end_) {
            return Step::Failed;
        }
        switch (*at_) {
        case '{':
        case '[': {
            const bool object = *at_ == '{';
            ++at_;
            if (!(object ? events_.start_object(kUnknownSize) : events_.start_array(kUnknownSize)) ||
                !Blank()) {
                return Step::Failed;
            }
            // An empty container ends here without being pushed, because the closing loop in Read
            // runs only after a value.
            if (at_ != end_ && *at_ == (object ? '}' : ']')) {
                ++at_;
                return Done(object ? events_.end_object() : events_.end_array());
            }
            containers_.push_back(object);
            return !object || Key() ? Step::Opened : Step::Failed;
        }
        case '"':
            // The same buffer serves strings and names and is cleared by the next one, so a
            // consumer must copy what it keeps during the event.
            return Done(String(text_) && events_.string(text_));
        case 't':
            return Done(Word("true") && events_.boolean(true));
        case 'f':
            return Done(Word("false") && events_.boolean(false));
        case 'n':
            return Done(Word("null") && events_.null());
        default:
            return Done(Number());
        }
    }

    // A member's name and its colon, up to its value.
    bool Key()
    {
        if (at_ == end_ || *at_ != '"' || !String(text_) || !events_.key(text_) || !Blank() || at_ == end_ ||
            *at_ != ':') {
            return false;
        }
        ++at_;
        return Blank();
    }

    bool Word(std::string_view word)
    {
        // The length is tested first, so that the view does not reach past the end of the text.
        if (static_cast<std::size_t>(end_ - at_) < word.size() ||
            std::string_view(at_, word.size()) != word) {
            return false;
        }
        // What follows the word is not looked at here: in truex the x is refused by Read, being no
        // comma, bracket or end.
        at_ += word.size();
        return true;
    }

    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

    bool Digits()
    {
        // At least one digit is required, which is what refuses "1.", "1e+" and a lone minus.
        if (at_ == end_ || !IsDigit(*at_)) {
            return false;
        }
        while (at_ != end_ && IsDigit(*at_)) {
            ++at_;
        }
        return true;
    }

    bool Number()
    {
        const char* const start = at_;
        // Value has already checked that a character is left.
        if (*at_ == '-') {
            ++at_;
        }
        // A leading zero stands alone: 01 is read as 0, and Read then fails on the 1.
        if (at_ != end_ && *at_ == '0') {
            ++at_;
        } else if (!Digits()) {
            return false;
        }
        bool integer = true;
        if (at_ != end_ && *at_ == '.') {
            ++at_;
            integer = false;
            if (!Digits()) {
                return false;
            }
        }
        if (at_ != end_ && (*at_ == 'e' || *at_ == 'E')) {
            ++at_;
            integer = false;
            if (at_ != end_ && (*at_ == '+' || *at_ == '-')) {
                ++at_;
            }
            if (!Digits()) {
                return false;
            }
        }
        // The sign picks the event: -5 goes out as a signed integer, 5 as an unsigned one.
        // 18446744073709551615 is the last value that fits the unsigned form; the next one
        // overflows from_chars and falls through to the floating path.
        if (integer && *start == '-') {
            std::int64_t value = 0;
            if (std::from_chars(start, at_, value).ec == std::errc()) {
                return events_.number_integer(value);
            }
        } else if (integer) {
            std::uint64_t value = 0;
            if (std::from_chars(start, at_, value).ec == std::errc()) {
                return events_.number_unsigned(value);
            }
        }
        // beyond 64 bits, or with a fraction or an exponent
        number_.assign(start, at_);
        double value = 0;
        if (std::from_chars(start, at_, value).ec != std::errc()) {
            // out of range: a number too small reads as its nearest (maybe 0), one too large fails
            value = strtod_l(number_.c_str(), nullptr, CLocale());
        }
        return std::isfinite(value) && events_.number_float(value, number_);
    }

    static locale_t CLocale()
    {
        // Created at first use and kept for the life of the process, as each later call returns
        // the same handle.
        static const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
        return c;
    }

    static int Hex(char c)
    {
        if (IsDigit(c)) {
            return c - '0';
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        return -1;
    }

    // The four hexadecimal digits after "\u"; -1 when they are not.
    int CodeUnit()
    {
        if (end_ - at_ < 4) {
            return -1;
        }
        int unit = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = Hex(at_[i]);
            if (digit < 0) {
                return -1;
            }
            // Four bits per digit: 00e9 gives 14 * 16 + 9 = 233.
            unit = unit * 16 + digit;
        }
        // The position moves only once all four digits have proved valid.
        at_ += 4;
        return unit;
    }

    // Cuts the code point into groups of six bits, the lead byte taking the topmost. 0xE9 needs
    // two bytes: 0xC0 | 3 and 0x80 | 0x29, that is C3 A9. Escape lets no lone surrogate reach this
    // point.
    static void AppendUtf8(std::string& out, std::uint32_t c)
    {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }

    // After the backslash.
    bool Escape(std::string& out)
    {
        if (at_ == end_) {
            return false;
        }
        const char c = *at_++;
        switch (c) {
        case '"':
        case '\\':
        case '/':
            out += c;
            return true;
        case 'b':
            out += '\b';
            return true;
        case 'f':
            out += '\f';
            return true;
        case 'n':
            out += '\n';
            return true;
        case 'r':
            out += '\r';
            return true;
        case 't':
            out += '\t';
            return true;
        case 'u':
            break;
        default:
            return false;
        }
        const int unit = CodeUnit();
        // A low surrogate is valid only as the second half of a pair, which is read further down,
        // so one met first is an error.
        if (unit < 0 || (unit >= 0xDC00 && unit <= 0xDFFF)) {
            return false;
        }
        if (unit < 0xD800 || unit > 0xDBFF) {
            AppendUtf8(out, static_cast<std::uint32_t>(unit));
            return true;
        }
        // a high surrogate takes the low one that must follow
        if (end_ - at_ < 2 || at_[0] != '\\' || at_[1] != 'u') {
            return false;
        }
        at_ += 2;
        const int low = CodeUnit();
        // Bad digits need no test of their own, since the -1 they give is below 0xDC00.
        if (low < 0xDC00 || low > 0xDFFF) {
            return false;
        }
        // Each half carries ten bits above 0x10000: D83D and DE00 give 0x10000 + 0xF400 + 0x200 =
        // 0x1F600.
        AppendUtf8(out, 0x10000 + ((static_cast<std::uint32_t>(unit) - 0xD800) << 10) +
                            (static_cast<std::uint32_t>(low) - 0xDC00));
        return true;
    }

    // The length of the well-formed UTF-8 sequence at `at_`, 0 when there is none.
    std::size_t SequenceLength() const
    {
        // A position past the end reads as 0, which lies in none of the ranges below, so a
        // sequence cut short by the end of the text counts as malformed.
        const auto byte = [&](std::ptrdiff_t i) {
            return at_ + i < end_ ? static_cast<unsigned char>(at_[i]) : 0U;
        };
        const auto in = [](unsigned b, unsigned low, unsigned high) { return b >= low && b <= high; };
        const unsigned lead = byte(0);
        // Lead bytes start at C2, because C0 and C1 could only spell ASCII in two bytes. These and
        // stray continuation bytes fall through to 0.
        if (in(lead, 0xC2, 0xDF)) {
            return in(byte(1), 0x80, 0xBF) ? 2 : 0;
        }
        if (in(lead, 0xE0, 0xEF)) {
            // After E0 a second byte under A0 would spell a code point that fits in two bytes;
            // after ED one over 9F would spell a surrogate. Both are refused.
            const unsigned low = lead == 0xE0 ? 0xA0 : 0x80;
            const unsigned high = lead == 0xED ? 0x9F : 0xBF;
            return in(byte(1), low, high) && in(byte(2), 0x80, 0xBF) ? 3 : 0;
        }
        if (in(lead, 0xF0, 0xF4)) {
            // Likewise, after F0 a second byte under 90 would spell a code point that fits in
            // three bytes, and after F4 one over 8F would pass 0x10FFFF, the last code point.
            const unsigned low = lead == 0xF0 ? 0x90 : 0x80;
            const unsigned high = lead == 0xF4 ? 0x8F : 0xBF;
            return in(byte(1), low, high) && in(byte(2), 0x80, 0xBF) && in(byte(3), 0x80, 0xBF) ? 4 : 0;
        }
        return 0;
    }

    // From the opening quote; the runs of plain characters are copied at once.
    bool String(std::string& out)
    {
        out.clear();
        ++at_;
        for (;;) {
            const char* const run = at_;
            while (at_ != end_) {
                const auto c = static_cast<unsigned char>(*at_);
                if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) {
                    break;
                }
                ++at_;
            }
            // The run is copied before the character that ended it is handled, which keeps the
            // output in order; it may be empty, as between two escapes.
            out.append(run, at_);
            if (at_ == end_) {
                return false;
            }
            const auto c = static_cast<unsigned char>(*at_);
            if (c == '"') {
                ++at_;
                return true;
            }
            if (c == '\\') {
                ++at_;
                if (!Escape(out)) {
                    return false;
                }
                continue;
            }
            // Raw control characters are refused, so a line break inside a string has to be
            // written as an escape.
            const std::size_t length = c < 0x20 ? 0 : SequenceLength();
            if (length == 0) {
                return false;
            }
            out.append(at_, length);
            at_ += length;
        }
    }

    const char* at_;
    const char* const end_;
    Events& events_;
    const bool comments_;
    // Grows on the heap, so nesting costs no call stack; the reader sets no limit itself and
    // relies on the events to refuse.
    std::vector<bool> containers_; // open containers, true for an object
    std::string text_;             // the string or name being read
    std::string number_;           // the characters of a floating number
};

// nlohmann's own document builder, the one of its plain parse, refusing a container deeper than
// the bound: the depth costs a counter, not the callback parser.
template <class Json>
class BoundedDocument : public nlohmann::detail::json_sax_dom_parser<Json> {
    using Builder = nlohmann::detail::json_sax_dom_parser<Json>;

public:
    // The false turns off the builder's own exceptions; a refusal reaches the caller through the
    // result of Read.
    explicit BoundedDocument(Json& result) : Builder(result, false) {}

    bool start_object(std::size_t elements)
    {
        // Counted before the builder is called, so kMaxJsonDepth open containers are accepted and
        // one more is refused before anything is built for it. The count stays raised after a
        // refusal, which does no harm as Read stops there.
        return ++depth_ <= kMaxJsonDepth && Builder::start_object(elements);
    }
    bool end_object()
    {
        --depth_;
        return Builder::end_object();
    }
    bool start_array(std::size_t elements)
    {
        return ++depth_ <= kMaxJsonDepth && Builder::start_array(elements);
    }
    bool end_array()
    {
        --depth_;
        return Builder::end_array();
    }

private:
    int depth_ = 0;
};

template <class Json>
Json Parse(std::string_view text, bool ignoreComments)
{
    Json result;
    BoundedDocument<Json> builder(result);
    // A partly built document is dropped on failure. The discarded value differs from null, so
    // callers can tell a failed parse from the valid text null.
    if (!JsonReader(text, builder, ignoreComments).Read()) {
        return Json(Json::value_t::discarded);
    }
    return result;
}

// The events of a result table's text, kept as OutsideResultTable wants them.
class ResultTableEvents {
public:
    using json = nlohmann::json;

    ResultTableEvents(OutsideResultTable& table, IOutsideJsonItems& items) : table_(table), items_(items) {}

    bool null() { return Scalar({}, json()); }
    bool boolean(bool value)
    {
        return Scalar(Made(Item::Kind::Boolean, [&](Item& i) { i.boolean = value; }), json(value));
    }
    bool number_integer(json::number_integer_t value)
    {
        // Each scalar is offered in two forms, as a cell and as a json member; Scalar keeps the
        // one that its position calls for, if any.
        return Scalar(Made(Item::Kind::Integer, [&](Item& i) { i.integer = value; }), json(value));
    }
    bool number_unsigned(json::number_unsigned_t value)
    {
        // beyond 64-bit integers, as the store never writes them: a floating number
        if (value > static_cast<json::number_unsigned_t>(std::numeric_limits<std::int64_t>::max())) {
            // 9223372036854775808, one past the signed maximum, becomes a Real cell, while the
            // json form keeps the exact unsigned value.
            return Scalar(Made(Item::Kind::Real, [&](Item& i) { i.real = static_cast<double>(value); }),
                          json(value));
        }
        return Scalar(
            Made(Item::Kind::Integer, [&](Item& i) { i.integer = static_cast<std::int64_t>(value); }),
            json(value));
    }
    bool number_float(json::number_float_t value, const json::string_t&)
    {
        return Scalar(Made(Item::Kind::Real, [&](Item& i) { i.real = value; }), json(value));
    }
    bool string(json::string_t& value)
    {
        // Text cells bypass Scalar, which spares building a json copy that would be thrown away.
        if (InValues()) {
            items_.Add(Made(Item::Kind::Text, [&](Item& i) { i.text = value; }));
            return true;
        }
        return Scalar({}, json(value));
    }
    bool binary(json::binary_t&) { return Scalar({}, json()); }

    bool start_object(std::size_t) { return Open(json::object()); }
    bool start_array(std::size_t) { return Open(json::array()); }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }
    bool key(json::string_t& name)
    {
        // Only names of the outermost object choose the member. Names deeper down leave it as it
        // is, so it still holds when a nested container closes.
        if (depth_ == 1) {
            member_ = name == "fieldCount" ? Member::FieldCount
                      : name == "rowCount" ? Member::RowCount
                      : name == "values"   ? Member::Values
                                           : Member::Other;
        }
        return true;
    }

private:
    enum class Member { Other, FieldCount, RowCount, Values };
    using Item = OutsideJsonItem;

    template <class Set>
    static Item Made(Item::Kind kind, Set set)
    {
        Item item;
        item.kind = kind;
        set(item);
        return item;
    }

    // An item of the "values" array itself.
    bool InValues() const { return depth_ == 2 && member_ == Member::Values && table_.ValuesIsArray; }

    bool Scalar(Item cell, json member)
    {
        // The text 5 alone ends here, since a result table must be an object.
        if (depth_ == 0) {
            return false; // no object
        }
        // A scalar at any other place is passed over without failing: in {"values":["a",[1]]} the
        // text is added, the inner array counts as one Container item, and its 1 is ignored.
        if (InValues()) {
            items_.Add(std::move(cell));
        } else if (depth_ == 1) {
            Keep(std::move(member), false);
        }
        return true;
    }

    bool Open(json empty)
    {
        // Raised before the position tests, so the depths compared below include the container
        // being opened.
        if (++depth_ > kMaxJsonDepth) {
            return false;
        }
        if (depth_ == 1) {
            if (!empty.is_object()) {
                return false;
            }
            table_.Object = true;
        } else if (InValuesItem()) {
            items_.Add(Made(Item::Kind::Container, [](Item&) {}));
        } else if (depth_ == 2) {
            const bool isArray = empty.is_array();
            // Only the empty container is kept, enough to show that the member had the wrong kind;
            // its contents are skipped.
            Keep(std::move(empty), isArray);
        }
        return true;
    }

    bool Close()
    {
        // The member is left alone, because the next name at depth 1 sets it anew.
        --depth_;
        return true;
    }

    // A container that opens as an item of "values" (depth already counted).
    bool InValuesItem() const { return depth_ == 3 && member_ == Member::Values && table_.ValuesIsArray; }

    // A member of the top object; a later one of the same name wins, as in a document.
    void Keep(json member, bool isArray)
    {
        switch (member_) {
        case Member::FieldCount:
            table_.FieldCount = std::move(member);
            break;
        case Member::RowCount:
            table_.RowCount = std::move(member);
            break;
        case Member::Values:
            table_.HasValues = true;
            // False for a scalar or an object, and then nothing inside is taken for a cell.
            table_.ValuesIsArray = isArray;
            // Drops the cells of an earlier "values": {"values":["a"],"values":["b"]} leaves only
            // b.
            items_.Clear();
            break;
        case Member::Other:
            break;
        }
    }

    OutsideResultTable& table_;
    IOutsideJsonItems& items_;
    int depth_ = 0;
    Member member_ = Member::Other;
};

} // namespace

nlohmann::json ParseOutsideJson(std::string_view text, bool ignoreComments)
{
    return Parse<nlohmann::json>(text, ignoreComments);
}

// Same parse as ParseOutsideJson, but the members keep the order of the text instead of being
// sorted by name.
nlohmann::ordered_json ParseOutsideOrderedJson(std::string_view text, bool ignoreComments)
{
    return Parse<nlohmann::ordered_json>(text, ignoreComments);
}

OutsideResultTable ReadOutsideResultTable(std::string_view text, IOutsideJsonItems& items)
{
    OutsideResultTable table;
    ResultTableEvents events(table, items);
    // Cells are handed over while reading, so the sink may already hold some when the text fails
    // further on. They are not cleared here; the returned table has to be checked before the items
    // are used.
    if (!JsonReader(text, events, false).Read()) {
        return {};
    }
    return table;
}

} // namespace ardela::data
