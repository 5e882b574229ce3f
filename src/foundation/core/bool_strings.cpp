/*
 * Turns text into a bool and back through two process-wide lists of accepted texts. The lists and
 * their mutex live in one static object; readers take a copy under the lock and compare after it
 * is released. Reading tries a number first, then the true list, then the false list, while
 * writing uses the front entry.
 */
#include "foundation/core/bool_strings.h"

#include "foundation/core/number_text.h"
#include "foundation/errors/error.h"
#include "foundation/text/text_case.h"

#include <algorithm>
#include <mutex>

namespace ardela::foundation {

namespace {

struct BoolLists {
    std::mutex mutex;
    std::vector<std::string> trueTexts{"true"};
    std::vector<std::string> falseTexts{"false"};
};

// Built on first use, so code running during static initialisation also gets constructed lists.
BoolLists& Lists()
{
    static BoolLists lists;
    return lists;
}

// The result is never empty, which BoolToStr relies on when it calls front().
std::vector<std::string> OrDefault(const std::vector<std::string>& texts, const char* fallback)
{
    return texts.empty() ? std::vector<std::string>{fallback} : texts;
}

bool Holds(const std::vector<std::string>& texts, std::string_view text)
{
    return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return SameText(t, text); });
}

} // namespace

std::vector<std::string> TrueBoolStrs()
{
    std::lock_guard lock(Lists().mutex);
    return OrDefault(Lists().trueTexts, "true");
}

std::vector<std::string> FalseBoolStrs()
{
    std::lock_guard lock(Lists().mutex);
    return OrDefault(Lists().falseTexts, "false");
}

void SetBoolStrs(std::vector<std::string> trueTexts, std::vector<std::string> falseTexts)
{
    std::lock_guard lock(Lists().mutex);
    Lists().trueTexts = std::move(trueTexts);
    Lists().falseTexts = std::move(falseTexts);
}

// Older entries stay readable: {"true"} plus "oui" becomes {"oui", "true"}. On an emptied list
// "oui" becomes the only entry, and the implied "true" is gone.
void InsertTrueBoolStrAtFront(std::string text)
{
    std::lock_guard lock(Lists().mutex);
    Lists().trueTexts.insert(Lists().trueTexts.begin(), std::move(text));
}

void InsertFalseBoolStrAtFront(std::string text)
{
    std::lock_guard lock(Lists().mutex);
    Lists().falseTexts.insert(Lists().falseTexts.begin(), std::move(text));
}

bool IsTrueBoolStr(std::string_view text)
{
    return Holds(TrueBoolStrs(), text);
}

bool IsFalseBoolStr(std::string_view text)
{
    return Holds(FalseBoolStrs(), text);
}

std::optional<bool> TryStrToBool(std::string_view text)
{
    if (const std::optional<double> number = TryTextToFloat(text)) {
        return *number != 0;
    }
    // A text present in both lists reads as true, because this test comes first.
    if (IsTrueBoolStr(text)) {
        return true;
    }
    if (IsFalseBoolStr(text)) {
        return false;
    }
    return std::nullopt;
}

bool StrToBool(std::string_view text)
{
    if (const std::optional<bool> value = TryStrToBool(text)) {
        return *value;
    }
    throw EConvertError("'" + std::string(text) + "' n'est pas une valeur booléenne correcte");
}

std::string BoolToStr(bool value, bool useBoolStrs)
{
    if (!useBoolStrs) {
        return value ? "-1" : "0";
    }
    return value ? TrueBoolStrs().front() : FalseBoolStrs().front();
}

} // namespace ardela::foundation
