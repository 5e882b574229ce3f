/*
 * Works out the system's locale from the environment and applies a language's format settings. The
 * two are separate: the locale identifier that SystemLocaleId gives is not the primary language
 * number that InitFormatsLangue expects.
 */
#include "foundation/langues/langue.h"

#include "foundation/core/format_settings.h"
#include "foundation/messages/interaction.h"

#include <cstdlib>
#include <string>

namespace ardela::foundation {

namespace {

struct KnownLocale {
    std::string_view prefix;
    int id;
};

// The language alone is enough for French and German; English needs its country.
constexpr KnownLocale kKnownLocales[] = {
    {"fr", kLocaleFrancais},
    {"de", kLocaleAllemand},
    {"en_US", kLocaleAnglaisEtatsUnis},
    {"en_GB", kLocaleAnglaisRoyaumeUni},
    {"en_AU", kLocaleAnglaisAustralie},
};

// An unset variable gives an empty view, since building a view from a null pointer is undefined.
std::string_view EnvironmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value == nullptr ? std::string_view() : std::string_view(value);
}

} // namespace

void InitFormatsLangue(int langue)
{
    const TFormatSettings* settings = FormatSettingsOfLanguage(langue);
    if (settings == nullptr) {
        Interaction().ShowMessage("Langue " + std::to_string(langue) + " non géré");
        return;
    }
    SetCurrentFormatSettings(*settings);
}

int LocaleIdOfName(std::string_view name)
{
    for (const KnownLocale& known : kKnownLocales) {
        if (!name.starts_with(known.prefix)) {
            continue;
        }
        const std::string_view rest = name.substr(known.prefix.size());
        // "fr", "fr_CA", "fr.UTF-8", "fr@euro"; but not "fra" or "en_USA".
        if (rest.empty() || rest.front() == '_' || rest.front() == '.' || rest.front() == '@') {
            return known.id;
        }
    }
    // "en" and "en_CA" end here too, as no English prefix in the table matches them.
    return kLocaleAutre;
}

int SystemLocaleId()
{
    // An empty LC_ALL counts as unset, but a value such as "C" hides LANG. With both empty no
    // prefix matches and the result is kLocaleAutre.
    std::string_view name = EnvironmentValue("LC_ALL");
    if (name.empty()) {
        name = EnvironmentValue("LANG");
    }
    return LocaleIdOfName(name);
}

} // namespace ardela::foundation
