/*
 * Checks the form of an e-mail address by its characters alone, and can report a refused one to
 * the person.
 */
#include "foundation/messages/email.h"

#include "foundation/messages/interaction.h"
#include "foundation/text/text_case.h"

#include <algorithm>
#include <string>

namespace ardela::foundation {

namespace {

constexpr std::string_view kAllowed = "abcdefghijklmnopqrstuvwxyz0123456789-@._~";

} // namespace

bool IsEmailAddress(std::string_view adresse)
{
    std::string lower(adresse);
    std::transform(lower.begin(), lower.end(), lower.begin(), LowerAscii);
    // "a@b" fails for want of a dot, and an empty text fails on the count of "@".
    return lower.find_first_not_of(kAllowed) == std::string::npos &&
           std::count(lower.begin(), lower.end(), '@') == 1 && lower.find('.') != std::string::npos;
}

bool EmailValide(std::string_view adresse)
{
    if (IsEmailAddress(adresse)) {
        return true;
    }
    // The message quotes the address as typed, not lower-cased.
    Interaction().ShowMessage("Le courriel \"" + std::string(adresse) + "\" est invalide : Ignoré");
    return false;
}

} // namespace ardela::foundation
