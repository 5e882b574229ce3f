/*
 * Loads the relay settings from a JSON file and sends one e-mail per call through libcurl, with
 * helpers for the date, the encoded subject, the MIME types and a plain text drawn from the HTML.
 * Envoie first refuses line breaks in addresses and subject, then sets connection, envelope,
 * headers and MIME tree on a fresh handle and performs the transfer. An empty return value means
 * success; otherwise it is the error text for the caller to store.
 */
#include "server/mailing/envoi_smtp.h"

#include "data/stores/http_transport.h"
#include "foundation/errors/error.h"
#include "foundation/text/base64.h"
#include "foundation/text/random_text.h"
#include "foundation/text/text_case.h"

#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

namespace ardela::server {

namespace {

// The settings hold the relay's password and others may read them.
constexpr int kCodeReglagesLisibles = 1;

// A line break in an address or subject would end its header line and start another, so Envoie
// tests these fields before using them.
bool SansSautDeLigne(const std::string& texte)
{
    return texte.find_first_of("\r\n") == std::string::npos;
}

std::string DateRFC5322()
{
    const std::time_t maintenant = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&maintenant, &utc);
    // English names from fixed tables, since strftime would follow the process locale; tm_wday
    // counts from 0 for Sunday and tm_mon from 0 for January.
    static const char* const jours[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const mois[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char texte[64];
    std::snprintf(texte, sizeof texte, "%s, %02d %s %04d %02d:%02d:%02d +0000", jours[utc.tm_wday],
                  utc.tm_mday, mois[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return texte;
}

CURL* NouveauCurl()
{
    // once per process, before any thread makes a handle
    static const CURLcode init = curl_global_init(CURL_GLOBAL_DEFAULT);
    return init == CURLE_OK ? curl_easy_init() : nullptr;
}

// Owns what one transfer needs and frees it on every return path; the free functions accept null,
// so an early return needs no special case. The lists and the MIME tree must outlive
// curl_easy_perform, because libcurl keeps pointers to them. A copy would free them twice, hence
// the deleted operations.
struct Curl {
    CURL* c = NouveauCurl();
    curl_slist* destinataires = nullptr;
    curl_slist* entetes = nullptr;
    curl_mime* mime = nullptr;
    Curl() = default;
    Curl(const Curl&) = delete;
    Curl& operator=(const Curl&) = delete;
    ~Curl()
    {
        curl_mime_free(mime);
        curl_slist_free_all(destinataires);
        curl_slist_free_all(entetes);
        curl_easy_cleanup(c);
    }
};

void Partie(curl_mime* mime, const std::string& contenu, const char* type)
{
    curl_mimepart* partie = curl_mime_addpart(mime);
    // libcurl copies the data, so contenu need not outlive the call.
    curl_mime_data(partie, contenu.data(), contenu.size());
    curl_mime_type(partie, type);
    curl_mime_encoder(partie, "quoted-printable");
}

} // namespace

TReglagesSMTP TReglagesSMTP::Lit(const std::string& Dossier)
{
    TReglagesSMTP reglages;
    const auto chemin = std::filesystem::path(Dossier) / "Serveur" / "smtp.json";
    std::ifstream fichier(chemin);
    if (!fichier) {
        return reglages;
    }
    // Parsing without exceptions gives a discarded value on bad JSON, which is not an object, so a
    // broken file yields the defaults just as a missing one does.
    const auto json = nlohmann::json::parse(fichier, nullptr, false);
    if (!json.is_object()) {
        return reglages;
    }
    // a member of another type counts as absent
    const auto texte = [&](const char* nom) {
        const auto m = json.find(nom);
        return m != json.end() && m->is_string() ? m->get<std::string>() : std::string();
    };
    reglages.Hote = texte("Hote");
    if (const auto port = json.find("Port"); port != json.end() && port->is_number_integer()) {
        // Read as 64 bits before narrowing, then kept in range: 0 becomes 1 and 70000 becomes
        // 65535.
        reglages.Port = static_cast<int>(std::clamp<std::int64_t>(port->get<std::int64_t>(), 1, 65535));
    }
    reglages.Utilisateur = texte("Utilisateur");
    reglages.MotDePasse = texte("MotDePasse");
    // The relay's password is read only from a file that no one else may read, as mail
    // clients ask of theirs.
    constexpr auto autres = std::filesystem::perms::group_all | std::filesystem::perms::others_all;
    // Mode 640 leaves the group-read bit after the mask and throws; 600 leaves nothing and passes.
    // Without a password in the file, its mode is not checked.
    if (!reglages.MotDePasse.empty() &&
        (std::filesystem::status(chemin).permissions() & autres) != std::filesystem::perms::none) {
        throw foundation::Error(
            "Le fichier " + chemin.string() +
                " contient le mot de passe du relais SMTP : il ne doit être lisible que par "
                "son propriétaire (chmod 600). Rien n'a été envoyé.",
            kCodeReglagesLisibles);
    }
    reglages.NomRelais = texte("NomRelais");
    reglages.DomaineMessageId = texte("DomaineMessageId");
    reglages.AdresseMailing = texte("AdresseMailing");
    reglages.AdresseSupport = texte("AdresseSupport");
    reglages.AdresseSysteme = texte("AdresseSysteme");
    reglages.URLDesabonne = texte("URLDesabonne");
    if (const auto tls = json.find("TlsObligatoire"); tls != json.end() && tls->is_boolean()) {
        reglages.TlsObligatoire = tls->get<bool>();
    }
    if (const auto domaines = json.find("DomainesAcceptes"); domaines != json.end() && domaines->is_array()) {
        for (const auto& d : *domaines) {
            if (d.is_string()) {
                // Lower-cased because TEnvoiMailing::Expediteur compares them by plain equality
                // with a lower-cased domain.
                reglages.DomainesAcceptes.push_back(foundation::Minuscule(d.get<std::string>()));
            }
        }
    }
    return reglages;
}

std::string TypeMIME(const std::string& NomFichier)
{
    static const std::map<std::string, std::string> types = {
        {"pdf", "application/pdf"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"png", "image/png"},
        {"gif", "image/gif"},
        {"bmp", "image/bmp"},
        {"svg", "image/svg+xml"},
        {"webp", "image/webp"},
        {"txt", "text/plain"},
        {"csv", "text/csv"},
        {"htm", "text/html"},
        {"html", "text/html"},
        {"rtf", "application/rtf"},
        {"doc", "application/msword"},
        {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {"xls", "application/vnd.ms-excel"},
        {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {"odt", "application/vnd.oasis.opendocument.text"},
        {"ods", "application/vnd.oasis.opendocument.spreadsheet"},
        {"zip", "application/zip"},
    };
    // The text after the last dot decides, whatever its case: plan.v2.PDF gives application/pdf.
    // No dot, or an ending not in the table, gives the general binary type.
    const auto point = NomFichier.rfind('.');
    if (point == std::string::npos) {
        return "application/octet-stream";
    }
    const auto trouve = types.find(foundation::Minuscule(NomFichier.substr(point + 1)));
    return trouve == types.end() ? "application/octet-stream" : trouve->second;
}

std::string TexteDepuisHTML(const std::string& HTML)
{
    static const std::pair<const char*, const char*> entites[] = {
        {"&nbsp;", " "}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
    std::string texte;
    std::size_t i = 0;
    bool ignore = false; // inside a head, style or script element
    while (i < HTML.size()) {
        if (HTML[i] != '<') {
            if (!ignore) {
                texte += HTML[i];
            }
            ++i;
            continue;
        }
        const auto fin = HTML.find('>', i);
        // An unclosed < ends the copy; what follows it is dropped.
        if (fin == std::string::npos) {
            break;
        }
        std::string balise = foundation::Minuscule(HTML.substr(i + 1, fin - i - 1));
        const bool fermante = !balise.empty() && balise[0] == '/';
        // Keeps the bare tag name, without the leading slash or the attributes: "br/" gives br,
        // and "/p " gives p with fermante true.
        balise = balise.substr(fermante ? 1 : 0,
                               balise.find_first_of(" \t\r\n/>", fermante ? 1 : 0) - (fermante ? 1 : 0));
        if (balise == "head" || balise == "style" || balise == "script") {
            ignore = !fermante;
        } else if (!ignore &&
                   (balise == "br" || (fermante && (balise == "p" || balise == "div" || balise == "tr" ||
                                                    balise == "li" || balise[0] == 'h')))) {
            // A br breaks the line where it stands, the block elements where they close. The test
            // on the first letter takes h1 to h6, and html as well.
            texte += "\r\n";
        }
        i = fin + 1;
    }
    // source line breaks are layout only: the text keeps those the tags make
    std::string propre;
    // A lone \n becomes a space and a lone \r is dropped, so line ends remain only as \r\n pairs:
    // "a\nb" gives "a b".
    for (std::size_t k = 0; k < texte.size(); ++k) {
        const bool sautDeTexte = texte[k] == '\n' && (k == 0 || texte[k - 1] != '\r');
        if (sautDeTexte) {
            propre += ' ';
        } else if (!(texte[k] == '\r' && (k + 1 >= texte.size() || texte[k + 1] != '\n'))) {
            propre += texte[k];
        }
    }
    // &amp; comes last so that text is decoded only once: &amp;lt; ends as &lt; and not as <.
    // Searching from p + 1 likewise keeps a fresh & from being read again.
    for (const auto& [entite, caractere] : entites) {
        for (auto p = propre.find(entite); p != std::string::npos; p = propre.find(entite, p + 1)) {
            propre.replace(p, std::char_traits<char>::length(entite), caractere);
        }
    }
    return propre;
}

std::string EnTeteEncode(const std::string& Texte)
{
    const bool simple = std::all_of(Texte.begin(), Texte.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u >= 32 && u < 127;
    });
    if (simple) {
        return Texte;
    }
    // encoded words of at most 45 bytes each, never cutting a UTF-8 character
    std::string resultat;
    std::size_t debut = 0;
    while (debut < Texte.size()) {
        // 45 bytes make 60 Base64 characters, 72 with the 12 of the wrapper, which stays under the
        // 75 allowed for an encoded word.
        std::size_t fin = std::min(Texte.size(), debut + 45);
        // Bytes of the form 10xxxxxx continue a character. If an é occupies bytes 44 and 45, the
        // cut moves back from 45 to 44 and the whole letter goes to the next word.
        while (fin < Texte.size() && fin > debut && (static_cast<unsigned char>(Texte[fin]) & 0xC0) == 0x80) {
            --fin;
        }
        if (fin == debut) { // no character starts there: not UTF-8, cut anyway
            fin = std::min(Texte.size(), debut + 45);
        }
        std::string mot = foundation::Base64Encode(Texte.substr(debut, fin - debut));
        // Encoded words use the standard Base64 alphabet, so the URL-safe - and _ are mapped to +
        // and /.
        std::replace(mot.begin(), mot.end(), '-', '+');
        std::replace(mot.begin(), mot.end(), '_', '/');
        // Each further word goes on a continuation line: the leading space keeps it in the same
        // header, and readers drop that space between encoded words.
        resultat += (resultat.empty() ? "" : "\r\n ") + std::string("=?UTF-8?B?") + mot + "?=";
        debut = fin;
    }
    return resultat;
}

std::string TEnvoiSMTP::Envoie(const TMessageMail& Message) const
{
    for (const std::string* champ : {&Message.De, &Message.Pour, &Message.Sujet}) {
        if (!SansSautDeLigne(*champ)) {
            return "Erreur lors de l'envoi de l'email\n\rEn-tête invalide";
        }
    }
    for (const auto& copie : Message.CopieCachee) {
        if (!SansSautDeLigne(copie)) {
            return "Erreur lors de l'envoi de l'email\n\rEn-tête invalide";
        }
    }
    Curl curl;
    if (curl.c == nullptr) {
        return "Erreur de connexion au serveur SMTP\n\rlibcurl indisponible";
    }
    // Sending in clear needs both a loopback host and settings that do not require TLS. Otherwise
    // CURLUSESSL_ALL makes the transfer fail when the relay offers no STARTTLS, before any login
    // is sent.
    const bool clair = !FReglages.TlsObligatoire && data::THttpTransport::IsLoopback(FReglages.Hote);
    const std::string url = "smtp://" + FReglages.Hote + ":" + std::to_string(FReglages.Port);
    curl_easy_setopt(curl.c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.c, CURLOPT_USE_SSL, static_cast<long>(clair ? CURLUSESSL_NONE : CURLUSESSL_ALL));
    if (!FReglages.Utilisateur.empty()) {
        curl_easy_setopt(curl.c, CURLOPT_USERNAME, FReglages.Utilisateur.c_str());
        curl_easy_setopt(curl.c, CURLOPT_PASSWORD, FReglages.MotDePasse.c_str());
    }
    curl_easy_setopt(curl.c, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(curl.c, CURLOPT_TIMEOUT, 300L);
    // Keeps libcurl from using signals for its timeouts, which would disturb a process with
    // several threads.
    curl_easy_setopt(curl.c, CURLOPT_NOSIGNAL, 1L);
    const std::string de = "<" + Message.De + ">";
    curl_easy_setopt(curl.c, CURLOPT_MAIL_FROM, de.c_str());
    curl.destinataires = curl_slist_append(curl.destinataires, ("<" + Message.Pour + ">").c_str());
    // Hidden copies go into the envelope only; no header line names them, so the other recipients
    // do not see them.
    for (const auto& copie : Message.CopieCachee) {
        curl.destinataires = curl_slist_append(curl.destinataires, ("<" + copie + ">").c_str());
    }
    curl_easy_setopt(curl.c, CURLOPT_MAIL_RCPT, curl.destinataires);

    const std::string sujet =
        Message.Sujet.find_first_not_of(" \t") == std::string::npos ? "[sans sujet]" : Message.Sujet;
    for (const std::string& ligne :
         {"Date: " + DateRFC5322(), "From: " + de, "Reply-To: " + de, "To: <" + Message.Pour + ">",
          "Subject: " + EnTeteEncode(sujet),
          "Message-ID: <" + foundation::ChaineAleatoire(40) + "@" + FReglages.DomaineMessageId + ">"}) {
        curl.entetes = curl_slist_append(curl.entetes, ligne.c_str());
    }
    curl_easy_setopt(curl.c, CURLOPT_HTTPHEADER, curl.entetes);

    // mixed: the body (the text and its HTML alternative), then the attachments
    curl.mime = curl_mime_init(curl.c);
    const std::string texte = Message.Texte.empty() ? TexteDepuisHTML(Message.HTML) : Message.Texte;
    if (Message.HTML.empty()) {
        Partie(curl.mime, texte, "text/plain; charset=utf-8");
    } else {
        // The order matters: readers take the last alternative they can show, so the HTML comes
        // after the plain text.
        curl_mime* alternative = curl_mime_init(curl.c);
        Partie(alternative, texte, "text/plain; charset=utf-8");
        Partie(alternative, Message.HTML, "text/html; charset=utf-8");
        curl_mimepart* corps = curl_mime_addpart(curl.mime);
        // Passes ownership of alternative to corps, so freeing curl.mime frees it too; freeing it
        // separately would be a double free.
        curl_mime_subparts(corps, alternative);
        curl_mime_type(corps, "multipart/alternative");
    }
    for (const auto& piece : Message.Pieces) {
        curl_mimepart* partie = curl_mime_addpart(curl.mime);
        curl_mime_data(partie, piece.Contenu.data(), piece.Contenu.size());
        curl_mime_filename(partie, piece.Nom.c_str());
        curl_mime_type(partie, TypeMIME(piece.Nom).c_str());
        curl_mime_encoder(partie, "base64");
    }
    curl_easy_setopt(curl.c, CURLOPT_MIMEPOST, curl.mime);

    char erreur[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl.c, CURLOPT_ERRORBUFFER, erreur);
    const CURLcode code = curl_easy_perform(curl.c);
    if (code == CURLE_OK) {
        return {};
    }
    // The buffer's text is more precise than the code's general one, but libcurl may leave it
    // empty; the zeroed array makes that testable.
    const std::string raison =
        erreur[0] != '\0' ? std::string(erreur) : std::string(curl_easy_strerror(code));
    // Failures to reach, secure or log in to the relay get the connection wording; others, such as
    // a refused recipient, get the sending one.
    const bool connexion = code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_HOST ||
                           code == CURLE_OPERATION_TIMEDOUT || code == CURLE_USE_SSL_FAILED ||
                           code == CURLE_LOGIN_DENIED || code == CURLE_SSL_CONNECT_ERROR ||
                           code == CURLE_PEER_FAILED_VERIFICATION;
    return (connexion ? "Erreur de connexion au serveur SMTP" : "Erreur lors de l'envoi de l'email") +
           std::string("\n\r") + raison;
}

} // namespace ardela::server
