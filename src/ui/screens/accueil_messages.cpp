/*
 * Decides what the home screen shows, without any widget: it reads the published messages, shares
 * them out among the columns and builds the HTML of a column. The selection holds positions in the
 * list that LitMessagesAccueil returned, so that list must not be reordered before
 * HtmlColonneAccueil uses them. In between, LitContenuMessageAccueil has to load the messages
 * kept, or they show a title and a link but no rich text.
 */
#include "ui/screens/accueil_messages.h"

#include "data/orm/sql_rest.h"
#include "data/stores/util_synopse.h"
#include "foundation/core/format_date_time.h"
#include "foundation/core/format_settings.h"
#include "foundation/text/text_case.h"
#include "session/reference/records_reference.h"

#include <algorithm>
#include <cctype>

namespace ardela::ui {

namespace {

using session::TMessageAccueil;
using session::TTypePublication;

constexpr int kMoisNouveautes = 4;
constexpr int kMoisLettres = 24;
constexpr std::size_t kMaxNouveautes = 2;

// The inside of the document's body; the whole text when it has no body.
std::string_view CorpsHtml(std::string_view html)
{
    // The lower-case copy serves only to find the tags in any case; the positions are then used in
    // html, so the two texts must line up byte for byte.
    const std::string bas = foundation::Minuscule(html);
    const auto body = bas.find("<body");
    if (body == std::string::npos) {
        return html;
    }
    const auto debut = bas.find('>', body);
    if (debut == std::string::npos) {
        return {};
    }
    const auto fin = bas.rfind("</body");
    // A closing tag that is missing, or found before the end of the opening one, leaves the body
    // running to the end of the text. With the opening tag ending at 5 and the closing one
    // starting at 8, the result is the 2 characters from 6.
    const auto finCorps = fin == std::string::npos || fin < debut ? html.size() : fin;
    return html.substr(debut + 1, finCorps - debut - 1);
}

std::string HtmlMessage(const TMessageAccueil& message)
{
    std::string html =
        "<p style=\"font-family: Arial; font-size: 10pt; font-weight: bold; white-space: pre-wrap;\">" +
        data::EscapeHtml(TitreMessageAccueil(message), false) + "</p>\n";
    if (!message.Html.empty()) {
        html += "<div>" + std::string(CorpsHtml(message.Html)) + "</div>\n";
    }
    if (!message.TexteLienInternet.empty()) {
        const std::string texte = data::EscapeHtml(message.TexteLienInternet, false);
        html += IsLienInternet(message.AdresseLienInternet)
                    ? "<p><a href=\"" + data::EscapeHtml(message.AdresseLienInternet, true) + "\">" + texte +
                          "</a></p>\n"
                    : "<p>" + texte + "</p>\n";
    }
    return html;
}

} // namespace

// The condition 1=1 keeps every row and lets the sort order follow in the same text.
// SelectionneMessagesAccueil relies on that order to keep the newest news.
std::vector<TMessageAccueil> LitMessagesAccueil(data::TSQLRest& restBP)
{
    std::vector<TMessageAccueil> messages;
    for (const auto& row :
         restBP.RetrieveRows<session::TSQLFichierMessage>("1=1 ORDER BY DatePublication DESC", {})) {
        TMessageAccueil message;
        message.ID = row.ID;
        message.TypePublication = row.TypePublication;
        message.Build = row.Build;
        message.DatePublication = row.DatePublication;
        message.TexteLienInternet = row.TexteLienInternet;
        message.AdresseLienInternet = row.AdresseLienInternet;
        message.FondamentalCompta = row.FondamentalCompta;
        message.FondamentalFichier = row.FondamentalFichier;
        message.IdTypeBase = row.IdTypeBase;
        messages.push_back(std::move(message));
    }
    return messages;
}

void LitContenuMessageAccueil(data::TSQLRest& restBP, TMessageAccueil& message)
{
    const auto octets = restBP.RetrieveBlob(session::TSQLFichierMessage::StaticClass(), message.ID, "memo");
    message.Html.assign(octets.begin(), octets.end());
}

ColonnesAccueil SelectionneMessagesAccueil(const std::vector<TMessageAccueil>& messages,
                                           const LecteurAccueil& lecteur)
{
    // The time of day is dropped, so the limits fall at midnight: for a reader on 15 July, news
    // dated exactly 15 March at 0:00 is left out and anything later is kept.
    const auto jour = foundation::DateOf(lecteur.Aujourdhui);
    const auto limiteNouveautes = foundation::IncMonth(jour, -kMoisNouveautes);
    const auto limiteLettres = foundation::IncMonth(jour, -kMoisLettres);
    ColonnesAccueil colonnes;
    auto& nouveautes = colonnes[static_cast<std::size_t>(ColonneAccueil::Nouveautes)];
    for (std::size_t n = 0; n < messages.size(); ++n) {
        const auto& message = messages[n];
        // A message that names no base type is shown for all of them.
        if (message.IdTypeBase && *message.IdTypeBase != lecteur.TypeBase) {
            continue;
        }
        switch (message.TypePublication) {
        case TTypePublication::InfoVersion:
        case TTypePublication::InfoGeneral:
            // Version news and general information share the two places, which go to the first
            // that qualify in the list.
            if (nouveautes.size() < kMaxNouveautes && message.DatePublication > limiteNouveautes) {
                nouveautes.push_back(n);
            }
            break;
        case TTypePublication::InfoLettre:
            if (message.DatePublication > limiteLettres) {
                // One right matching one flag is enough. A letter flagged for a right the reader
                // lacks is not hidden: it goes to the ordinary letters.
                const bool fondamental = (message.FondamentalCompta && lecteur.DroitCompta) ||
                                         (message.FondamentalFichier && lecteur.DroitFichier);
                colonnes[static_cast<std::size_t>(fondamental ? ColonneAccueil::Fondamentaux
                                                              : ColonneAccueil::Lettres)]
                    .push_back(n);
            }
            break;
        case TTypePublication::InfoAide:
            colonnes[static_cast<std::size_t>(ColonneAccueil::Aide)].push_back(n);
            break;
        }
    }
    return colonnes;
}

std::string TitreMessageAccueil(const TMessageAccueil& message)
{
    const auto date = message.DatePublication;
    // Both bounds are strict, so midnight on 1 January 2000 itself already gives the title alone.
    if (date <= foundation::EncodeDate(2000, 1, 1) || date >= foundation::EncodeDate(3000, 1, 1)) {
        return message.Build;
    }
    return foundation::MajusculeSansAccent(
               foundation::FormatDateTime("dd mmm yyyy", date, foundation::FrenchFormatSettings())) +
           "  " + message.Build;
}

bool IsLienInternet(std::string_view adresse)
{
    const std::string bas = foundation::Minuscule(adresse);
    for (const std::string_view prefixe : {"http://", "https://"}) {
        // The size test refuses a prefix with nothing behind it. Capitals in the prefix pass, a
        // blank before it does not.
        if (bas.size() > prefixe.size() && bas.starts_with(prefixe)) {
            return true;
        }
    }
    return false;
}

std::string HtmlColonneAccueil(const std::vector<TMessageAccueil>& messages,
                               const std::vector<std::size_t>& colonne)
{
    std::string html;
    for (const auto n : colonne) {
        html += HtmlMessage(messages.at(n));
    }
    return html;
}

} // namespace ardela::ui
