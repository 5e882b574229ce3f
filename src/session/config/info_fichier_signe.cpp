/*
 * Describes an exported file, its publisher, its certification and its user, either as a JSON
 * member or as HTML table rows. Both forms build a TInfoConfig for the user and year, which can
 * migrate the settings table, and add the publisher's details from the OpenSSL settings. The HTML
 * form also reads the organisation's record and the certification settings. Those settings are
 * shared by the whole process behind a mutex, so SetCertificationSettings has to run before the
 * first page that should show them.
 */
#include "session/config/info_fichier_signe.h"

#include "data/model/records_member_base.h"
#include "data/orm/sql_rest.h"
#include "data/stores/util_synopse.h"
#include "foundation/core/date_time.h"
#include "foundation/core/format_date_time.h"
#include "foundation/crypto/open_ssl_settings.h"
#include "foundation/text/trim.h"
#include "session/config/info_config.h"

#include <nlohmann/json.hpp>

#include <array>
#include <mutex>
#include <utility>

namespace ardela::session {

namespace {

// The two texts of one file type: the short code written to the header and the French wording
// shown to people.
struct TTexteTypeFichier {
    std::string Tag;
    std::string Description;
};

// Looks up the texts by the number of the enumerator, so the rows must follow the order of
// TTypeFichier: tf_FEC is 1 and gets the second row. A new enumerator needs a row at the same
// place and a larger array size, and a value beyond the last row raises std::out_of_range.
const TTexteTypeFichier& TexteTypeFichier(TTypeFichier type)
{
    // Static, because TagTypeFichier and DescriptionTypeFichier hand out references into it.
    static const std::array<TTexteTypeFichier, 8> textes{{
        {"Inconnu", "Inconnu"},
        {"FEC", "Fichier des écritures comptables (FEC)"},
        {"ARC", "Archive fiscale"},
        {"SAU", "Sauvegarde"},
        {"RGPD_PERS", "RGPD - fichier de portabilité d'une personne"},
        {"RGPD_FAM", "RGPD - fichier de portabilité d'une famille/organisation"},
        {"RGPD_DACCES", "RGPD - Exercice du droit d'accés aux données"},
        {"TEST", "TEST UNITAIRE"},
    }};
    return textes.at(static_cast<std::size_t>(type));
}

std::mutex& SettingsMutex()
{
    // Created on first use, which the language makes thread-safe, so the settings can be set even
    // while other globals are still being initialised.
    static std::mutex mutex;
    return mutex;
}

// Gives the shared object itself, so callers must hold SettingsMutex for as long as they use the
// reference.
TCertificationSettings& Settings()
{
    static TCertificationSettings settings;
    return settings;
}

// Returns a copy completed before the lock is released, so the caller can read it at leisure while
// another thread replaces the settings.
TCertificationSettings Certification()
{
    std::lock_guard lock(SettingsMutex());
    return Settings();
}

// A JSON string, quotes, backslashes and control characters escaped; a byte that is not UTF-8
// becomes the replacement character.
std::string JsonTexte(const std::string& text)
{
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string Html(const std::string& text)
{
    return data::EscapeHtml(text, false);
}

// The non-blank items, escaped, each followed by the separator.
std::string Lignes(const std::vector<std::string>& items, const std::string& separateur)
{
    std::string out;
    for (const auto& item : items) {
        // Trimming serves only to detect blank items; the text goes out with its own spaces. With
        // "<br>", the items "A", " " and "B" give "A<br>B<br>", the last separator included.
        if (!foundation::Trim(item).empty()) {
            out += Html(item) + separateur;
        }
    }
    return out;
}

std::string Horodatage()
{
    // In this pattern mm is the month and nn the minutes.
    return foundation::FormatDateTime("dd mm yyyy : hh:nn", foundation::Now(),
                                      foundation::CurrentFormatSettings());
}

} // namespace

const std::string& TagTypeFichier(TTypeFichier type)
{
    return TexteTypeFichier(type).Tag;
}

const std::string& DescriptionTypeFichier(TTypeFichier type)
{
    return TexteTypeFichier(type).Description;
}

void SetCertificationSettings(TCertificationSettings settings)
{
    std::lock_guard lock(SettingsMutex());
    // Replaces both fields under one lock, so a reader gets either the old pair or the new one,
    // never a mix.
    Settings() = std::move(settings);
}

std::string Info_FichierSigneAndCo(data::TSQLRest& sqlRest, data::ISignatureService& signer,
                                   data::TSQLRest* sqlRestBaseParamServeur, std::int64_t secteur,
                                   std::int64_t exercice, const std::string& userName,
                                   const std::string& userSUID, const std::string& fileName,
                                   TTypeFichier fileType)
{
    // The user's name serves as the requester, the SUID as the user whose settings are read.
    const TInfoConfig config(sqlRest, signer, secteur, exercice, userSUID, userName, sqlRestBaseParamServeur);
    const auto& editeur = foundation::OpenSSLSettings();
    // A vector of pairs rather than a map, so the members are written in the order listed here.
    const std::vector<std::pair<std::string, std::string>> membres{
        {"TAG-FIC-DON", DescriptionTypeFichier(fileType)},
        {"TAG-APP-EDIT_NON", editeur.EditeurNom},
        {"TAG-APP-EDIT_ADRESSE", foundation::Trim(editeur.EditeurAdresse + " " + editeur.EditeurLocalite)},
        {"TAG-APP-EDIT_COURRIEL", editeur.EditeurEMail},
        {"TAG-APP-NOM", "ArDeLa WEB"},
        {"TAG-APP-VER", config.Base_Version()},
        {"TAG-CER-NUM-CAT", config.NF203_CategorieProduit()},
        {"TAG-CER-NUM", config.NF203_NumeroCertificat()},
        {"TAG-FIC-TYP", TagTypeFichier(fileType)},
        {"TAG-FIC-NOM", fileName},
        {"TAG-FIC-GDH", Horodatage()},
        {"TAG-FIC-EME", userName + " (" + userSUID + ")"},
    };
    // Builds a named member without outer braces, so the result is not a JSON document by itself.
    // Commas go only between members, which lets the caller add its own before or after.
    std::string out = "\"Infos\":{";
    for (std::size_t i = 0; i < membres.size(); ++i) {
        out += JsonTexte(membres[i].first) + ":" + JsonTexte(membres[i].second);
        if (i + 1 < membres.size()) {
            out += ",";
        }
    }
    return out + "}";
}

// Appends to the caller's lines and leaves those already there untouched. The file name is
// accepted but does not appear on the page.
void Info_FichierSigneAndCo_HTML(data::TSQLRest& sqlRest, data::ISignatureService& signer,
                                 data::TSQLRest* sqlRestBaseParamServeur, std::vector<std::string>& lines,
                                 std::int64_t secteur, std::int64_t exercice, const std::string& userName,
                                 const std::string& userSUID, [[maybe_unused]] const std::string& fileName,
                                 TTypeFichier fileType)
{
    const TInfoConfig config(sqlRest, signer, secteur, exercice, userSUID, userName, sqlRestBaseParamServeur);
    data::TSQLSecteur organisation;
    sqlRest.Retrieve(1, organisation);
    // Writes the label as it stands and expects the value to be HTML already, so callers escape
    // the value and pass only fixed text as the label.
    const auto ligne2 = [&lines](const std::string& label, const std::string& valeurHtml) {
        lines.insert(lines.end(), {"    <tr>", "      <td>" + label + "</td>",
                                   "      <td>" + valeurHtml + "</td>", "    </tr>"});
    };
    // Here the label is escaped but the tag and the value are not, so a value taken from data has
    // to go through Html or Lignes first.
    const auto ligne3 = [&lines](const std::string& tag, const std::string& label,
                                 const std::string& valeurHtml) {
        lines.insert(lines.end(), {"    <tr>", "      <td><font size=1>" + tag + "</font></td>",
                                   "      <td>" + Html(label) + "</td>", "      <td>" + valeurHtml + "</td>",
                                   "    </tr>"});
    };
    const std::string baseSUID = config.Base_SUID();

    lines.insert(lines.end(), {"<h2> Informations sur l'organisation utilisatrice<h2>", "<table border 1>"});
    ligne2("Nom", Html(organisation.NomStructureOfficiel));
    // The postcode and town are joined and trimmed into one item, so when both are empty the item
    // is blank and Lignes drops it with its separator.
    ligne2("Adresse", Lignes({organisation.add1, organisation.add2, organisation.add3, organisation.LieuDit,
                              foundation::Trim(organisation.CP + " " + organisation.Ville)},
                             "<p>"));
    ligne2("Contact", Lignes({foundation::Trim(organisation.IndicatifTel + " " + organisation.Tel),
                              organisation.TelPortable, organisation.Courriel},
                             "<p>"));
    // the value the page also shows as the base's identifier
    ligne2("SIREN", Html(baseSUID));
    lines.insert(lines.end(), {"</table>", "<p>   </p>", "<p>   </p>",
                               "<h2> Informations sur le logiciel<h2>", "<body> <table border 1>"});

    const auto& editeur = foundation::OpenSSLSettings();
    // One copy serves the whole page, so the mark and the certificate date come from the same
    // settings even if they are replaced meanwhile.
    const TCertificationSettings certification = Certification();
    ligne3("TAG-FIC-DON", "", Html(DescriptionTypeFichier(fileType)));
    ligne3("TAG-APP-EDIT_NON", "Nom de la sociétée éditrice du logiciel", Html(editeur.EditeurNom));
    // The two parts are escaped separately, so that the "<br>" between them stays markup.
    ligne3("TAG-APP-EDIT_ADRESSE", "Adresse",
           Html(editeur.EditeurAdresse) + "<br>" + Html(editeur.EditeurLocalite));
    ligne3("TAG-APP-EDIT_COURRIEL", "Courriel", Html(editeur.EditeurEMail));
    ligne3("TAG-APP-NOM", "Nom du logiciel", "ArDeLa WEB");
    ligne3("TAG-APP-VER=", "Version utilisée pour l'extraction", Html(config.Base_Version()));
    // The fixed norm text must stay in this list. Lignes drops blank items, and with nothing left
    // the subtraction of 4 below would wrap around to a huge size. Normally it turns "X<br>Y<br>"
    // into "X<br>Y".
    std::string certificationHtml =
        Lignes({certification.Marque, config.NF203_CategorieProduit(), "Norme ISO/CEI 25051 : 2014",
                config.NF203_NumeroCertificat(), certification.DateCertificat},
               "<br>");
    certificationHtml.resize(certificationHtml.size() - 4); // the norm is always there: one "<br>" too many
    ligne3("TAG-CER-NUM", "Certification", certificationHtml);
    ligne3("TAG-FIC-GDH", "Horodatage de production du fichier", Html(Horodatage()));
    ligne3("", "Nom de la base", Html(config.Base_Titre()));
    ligne3("", "Indentificateur unique de la base", Html(baseSUID));
    ligne3("TAG-FIC-EME", "Utilisateur", Html(userName));
    lines.insert(lines.end(), {"</table>", "<br>", "<p>"});
}

} // namespace ardela::session
