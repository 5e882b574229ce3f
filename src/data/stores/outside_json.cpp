#include "data/stores/outside_json.h"

namespace ardela::data {

namespace {

// The parser itself keeps its own stack; the callback stops building below the bound, so that
// no deep document is ever made.
template <class Json>
Json Parse(std::string_view text, bool ignoreComments)
{
    bool tooDeep = false;
    auto json = Json::parse(
        text.begin(), text.end(),
        [&tooDeep](int depth, typename Json::parse_event_t event, Json&) {
            if (depth >= kMaxJsonDepth &&
                (event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start)) {
                tooDeep = true;
                return false;
            }
            return true;
        },
        false, ignoreComments);
    return tooDeep ? Json(Json::value_t::discarded) : json;
}

} // namespace

nlohmann::json ParseOutsideJson(std::string_view text, bool ignoreComments)
{
    return Parse<nlohmann::json>(text, ignoreComments);
}

nlohmann::ordered_json ParseOutsideOrderedJson(std::string_view text, bool ignoreComments)
{
    return Parse<nlohmann::ordered_json>(text, ignoreComments);
}

} // namespace ardela::data
