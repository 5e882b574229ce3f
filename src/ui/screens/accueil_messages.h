#pragma once

#include "foundation/core/date_time.h"
#include "session/reference/admin_base_parametrage.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ardela::data {
class TSQLRest;
}

namespace ardela::ui {

// What the home screen shows of the messages published in the reference base: which message
// goes to which of the four columns and the HTML of a column. No Qt, so the rules are tested
// without a screen.

enum class ColonneAccueil : std::uint8_t { Nouveautes, Fondamentaux, Lettres, Aide };

// The messages' positions in the list read, by column (in the order of ColonneAccueil), each
// column in the order of the list.
using ColonnesAccueil = std::array<std::vector<std::size_t>, 4>;

// Who looks at the home screen and when.
struct LecteurAccueil {
    int TypeBase = -1;
    foundation::TDateTime Aujourdhui;
    bool DroitCompta = false;  // holds any accounting right
    bool DroitFichier = false; // holds any file right
};

// The messages of the reference base, newest first, without their content.
std::vector<session::TMessageAccueil> LitMessagesAccueil(data::TSQLRest& restBP);
// The message's stored content into its Html.
void LitContenuMessageAccueil(data::TSQLRest& restBP, session::TMessageAccueil& message);

// Sorts `messages` (newest first, as read) into the columns: news and general information of
// the last four months, two at most; letters of the last two years, under the fundamentals when
// they concern a right the reader holds; help always. A message for another base type is skipped.
ColonnesAccueil SelectionneMessagesAccueil(const std::vector<session::TMessageAccueil>& messages,
                                           const LecteurAccueil& lecteur);

// The title line: the publication date as "dd mmm YYYY" in capitals without accents, two blanks
// and the title; the title alone for a date outside the years 2000 to 2999.
std::string TitreMessageAccueil(const session::TMessageAccueil& message);

// Whether the address may be made a link: http or https only.
bool IsLienInternet(std::string_view adresse);

// The HTML of one column: for each message its title line, its own rich text (the body of its
// HTML) and its link. Titles and link texts are escaped; a link whose address is not http or
// https is shown as plain text.
std::string HtmlColonneAccueil(const std::vector<session::TMessageAccueil>& messages,
                               const std::vector<std::size_t>& colonne);

} // namespace ardela::ui
