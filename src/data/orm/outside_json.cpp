#include "data/orm/outside_json.h"

#include <limits>

namespace ardela::data {

namespace {

// nlohmann's own document builder, the one of its plain parse, refusing a container deeper than
// the bound: the depth costs a counter, not the callback parser.
template <class Json>
class BoundedDocument : public nlohmann::detail::json_sax_dom_parser<Json> {
    using Builder = nlohmann::detail::json_sax_dom_parser<Json>;

public:
    explicit BoundedDocument(Json& result) : Builder(result, false) {}

    bool start_object(std::size_t elements)
    {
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
    if (!Json::sax_parse(text.begin(), text.end(), &builder, nlohmann::detail::input_format_t::json, true,
                         ignoreComments)) {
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
        return Scalar(Made(Item::Kind::Integer, [&](Item& i) { i.integer = value; }), json(value));
    }
    bool number_unsigned(json::number_unsigned_t value)
    {
        // beyond 64-bit integers, as the store never writes them: a floating number
        if (value > static_cast<json::number_unsigned_t>(std::numeric_limits<std::int64_t>::max())) {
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
        if (depth_ == 1) {
            member_ = name == "fieldCount" ? Member::FieldCount
                      : name == "rowCount" ? Member::RowCount
                      : name == "values"   ? Member::Values
                                           : Member::Other;
        }
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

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
        if (depth_ == 0) {
            return false; // no object
        }
        if (InValues()) {
            items_.Add(std::move(cell));
        } else if (depth_ == 1) {
            Keep(std::move(member), false);
        }
        return true;
    }

    bool Open(json empty)
    {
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
            Keep(std::move(empty), isArray);
        }
        return true;
    }

    bool Close()
    {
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
            table_.ValuesIsArray = isArray;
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

nlohmann::ordered_json ParseOutsideOrderedJson(std::string_view text, bool ignoreComments)
{
    return Parse<nlohmann::ordered_json>(text, ignoreComments);
}

OutsideResultTable ReadOutsideResultTable(std::string_view text, IOutsideJsonItems& items)
{
    OutsideResultTable table;
    ResultTableEvents events(table, items);
    if (!nlohmann::json::sax_parse(text.begin(), text.end(), &events, nlohmann::detail::input_format_t::json,
                                   true, false)) {
        return {};
    }
    return table;
}

} // namespace ardela::data
