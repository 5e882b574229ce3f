/*
 * Sets which words are read and written as Booleans, from a locale identifier. InitMotsBooleens
 * first replaces both lists with one pair, then has AjouteMotsBooleens put the preferred pair
 * ahead of it, so the order of these two calls decides which word comes first.
 */
#include "foundation/langues/const_langages.h"

#include "foundation/core/bool_strings.h"
#include "foundation/langues/langue.h"
#include "foundation/log/ardela_log_manager.h"
#include "foundation/messages/interaction.h"
#include "foundation/text/text_case.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace ardela::foundation {

namespace {

// Being in this list only avoids the message; the choice of words depends on whether the locale is
// French.
constexpr int kKnownLocales[] = {kLocaleAllemand, kLocaleAnglaisEtatsUnis, kLocaleFrancais,
                                 kLocaleAnglaisRoyaumeUni, kLocaleAnglaisAustralie};

bool Holds(const std::vector<std::string>& words, const std::string& word)
{
    return std::any_of(words.begin(), words.end(), [&](const std::string& w) { return SameText(w, word); });
}

// Pads to at least four digits: 1036 gives "040C".
std::string Hex(int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(value));
    return text;
}

} // namespace

void AjouteMotsBooleens(const std::string& motVrai, const std::string& motFaux)
{
    if (!Holds(TrueBoolStrs(), motVrai)) {
        InsertTrueBoolStrAtFront(motVrai);
    }
    if (!Holds(FalseBoolStrs(), motFaux)) {
        InsertFalseBoolStrAtFront(motFaux);
    }
}

void InitMotsBooleens(int localeId)
{
    LogInitialisationUnite("ConstLangages");
    if (std::find(std::begin(kKnownLocales), std::end(kKnownLocales), localeId) == std::end(kKnownLocales)) {
        Interaction().ShowMessage(
            "Vous êtes sur un système d'exploitation non français:\rContactez l'assistance si "
            "vous rencontrez des difficultés. Code pays=" +
            Hex(localeId));
    }
    // The lists start from the first pair: an empty list would still read as "true"/"false".
    if (localeId == kLocaleFrancais) {
        // The true list ends up as "vrai", "true"; the word at the front is the one written.
        SetBoolStrs({"true"}, {"false"});
        AjouteMotsBooleens("vrai", "faux");
    } else {
        SetBoolStrs({"vrai"}, {"faux"});
        AjouteMotsBooleens("true", "false");
    }
}

void InitMotsBooleensSysteme()
{
    InitMotsBooleens(SystemLocaleId());
}

} // namespace ardela::foundation
