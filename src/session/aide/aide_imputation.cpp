/*
 * Asks a knowledge-base service about accounts over HTTP and turns its answers, and the base's own
 * chart, into rows and HTML. NonDisponible and RechercheUtile tell whether a search makes sense;
 * CibleRecherche then builds the target that Requete fetches, and LitResultats reads the body into
 * rows. A row's ID gives the target of a second request through CibleArticle, whose body
 * HtmlArticle renders, while its Numero suits HtmlCompte, which queries the base and not the
 * service. The one shared state is the process-wide settings.
 */
#include "session/aide/aide_imputation.h"

#include "data/connection/qd_connection.h"
#include "data/connection/qd_session.h"
#include "data/model/records_accounting.h"
#include "data/orm/outside_json.h"
#include "data/orm/sql_rest.h"
#include "data/stores/http_transport.h"
#include "foundation/text/trim.h"
#include "session/roles/role_comptable.h"

#include <nlohmann/json.hpp>

namespace ardela::session {

namespace {

constexpr const char* kErreurRequete = "Erreur lors de la requête HTTP : ";

// Built on first use. Until the start-up sets a host, Hote is empty and NonDisponible answers with
// its message.
TReglagesAideImputation& Reglages()
{
    static TReglagesAideImputation reglages;
    return reglages;
}

// Works in one pass over the input, so the "&" of an entity it has just written is not escaped
// again: "a<b" gives "a&lt;b". Bytes of accented UTF-8 letters go through unchanged.
std::string EchappeHtml(const std::string& texte)
{
    std::string sortie;
    for (const char c : texte) {
        switch (c) {
        case '<':
            sortie += "&lt;";
            break;
        case '>':
            sortie += "&gt;";
            break;
        case '&':
            sortie += "&amp;";
            break;
        case '"':
            sortie += "&quot;";
            break;
        default:
            sortie += c;
        }
    }
    return sortie;
}

} // namespace

void SetReglagesAideImputation(TReglagesAideImputation reglages)
{
    Reglages() = std::move(reglages);
}

const TReglagesAideImputation& ReglagesAideImputation()
{
    return Reglages();
}

std::string TAideImputation::NonDisponible(const IBaseComptable& Base)
{
    const auto* session = Base.Connection().Session();
    // Tested before the host, so a local base gets its own message even when a host is set. A
    // connection without a session falls through to the host test.
    if (session != nullptr && session->Protocol == data::TProtocol::SynopseLocal) {
        return kNonDisponibleLocal;
    }
    return Reglages().Hote.empty() ? kNonDisponible : std::string();
}

// The text is encoded because a typed "&" or blank would otherwise end the Question parameter
// early.
std::string TAideImputation::CibleRecherche(const std::string& Texte)
{
    return "/root/Recherche?IdTypeBase=13&Question=" + data::THttpTransport::UrlEncode(Texte) +
           "&TypeReponse=2";
}

std::string TAideImputation::CibleArticle(std::uint16_t ID)
{
    return "/root/GetRep?IdRep=" + std::to_string(ID);
}

bool TAideImputation::RechercheUtile(const std::string& Texte)
{
    return Texte.size() > 2;
}

std::vector<TResultatAide> TAideImputation::LitResultats(std::string_view Corps)
{
    std::vector<TResultatAide> resultats;
    // An empty list "[]" is two characters long and stops here, before the parser.
    if (Corps.size() < 3) {
        return resultats;
    }
    const nlohmann::json reponse = data::ParseOutsideJson(Corps);
    if (!reponse.is_array()) {
        throw EAideImputation(std::string(kErreurRequete) + "la réponse n'est pas une liste d'articles");
    }
    for (const auto& article : reponse) {
        // The order matters: each key is known to exist before it is read, as reading a missing
        // key of a const object is undefined. The bounds keep the later cast exact, since 65536
        // would wrap to 0.
        const bool lisible = article.is_object() && article.contains("Titre") &&
                             article["Titre"].is_string() && article.contains("ID") &&
                             article["ID"].is_number_integer() && article["ID"].get<std::int64_t>() >= 0 &&
                             article["ID"].get<std::int64_t>() <= 0xFFFF;
        // One unreadable article rejects the whole answer, so the caller never gets a partial
        // list.
        if (!lisible) {
            throw EAideImputation(std::string(kErreurRequete) + "article illisible dans la réponse");
        }
        TResultatAide resultat;
        resultat.Titre = article["Titre"].get<std::string>();
        resultat.ID = static_cast<std::uint16_t>(article["ID"].get<std::int64_t>());
        // "6061 Fournitures" has its blank at index 4, so the first five characters are kept and
        // trimmed to "6061". A title that begins with a blank gives an empty Numero.
        if (const auto blanc = resultat.Titre.find(' '); blanc != std::string::npos) {
            resultat.Numero = foundation::Trim(resultat.Titre.substr(0, blanc + 1));
        }
        resultats.push_back(std::move(resultat));
    }
    return resultats;
}

std::string TAideImputation::HtmlArticle(std::string_view Corps)
{
    const nlohmann::json article = data::ParseOutsideJson(Corps);
    if (!article.is_object()) {
        return {};
    }
    // A field that is absent or is not a string reads as empty, so the rest of the article is
    // still shown.
    const auto texte = [&](const char* nom) {
        const auto valeur = article.find(nom);
        return valeur != article.end() && valeur->is_string() ? valeur->get<std::string>() : std::string();
    };
    return texte("Text") + "<hr>" + "<p><b>Mots clefs : </b>" + EchappeHtml(texte("MotClefs")) + "</p>" +
           "<hr>";
}

std::string TAideImputation::HtmlCompte(IBaseComptable& Base, const std::string& Numero)
{
    data::TSQLPlanComptableOfficiel compte;
    // An empty number skips the query. The year is part of the key because the chart is kept per
    // year.
    if (Numero.empty() || !Base.RestClient().Retrieve(
                              "(Numero = ?) and (Exercice=?)",
                              {foundation::Value(Numero), foundation::Value(Base.AnneeExercice())}, compte)) {
        return "<p><b>COMPTE NON PRESENT DANS VOTRE PLAN COMPTABLE</b></p>";
    }
    std::string html;
    if (!compte.CompteTerminal) {
        html +=
            "<p><b>CE COMPTE EST DIVISE EN SOUS COMPTE : Vous devez utilisez un des sous-comptes </b></p>";
    }
    // An account open to both kinds of accounting gets no line here.
    if (!(compte.Engagement && compte.Paiement)) {
        html += compte.Engagement ? "<p><b>CE COMPTE EST RESERVE A LA COMPTABILITE D'ENGAGEMENT</b></p>"
                                  : "<p><b>CE COMPTE EST RESERVE A LA COMPTABILITE DE PAIEMENT</b></p>";
    }
    if (compte.Nominatif || compte.Cerfa) {
        html += "<hr>";
        if (compte.Nominatif) {
            html += "<p><b>Ce compte est nominatif</b></p>";
        }
        if (compte.Cerfa) {
            html += "<p><b>Ce compte donnee droit à un reçu fiscal</b></p><hr>";
        }
    }
    html += "<p><b>AFFECTATION AU BILAN OU AU COMPTE DE RESULTAT</b></p>";
    // The pointers refer to fields of the local account, which outlives the table. Each prefix
    // ends with the opening quote that the loop closes after the value.
    const std::pair<const std::string*, const char*> cases[] = {
        {&compte.IdSoldeCreditPlus, "<p>Le solde créditeur de ce compte est ajouté à la case \""},
        {&compte.IdSoldeCreditMoins, "<p>Le solde créditeur de ce compte est soustrait à la case \""},
        {&compte.IdSoldeDebitPlus, "<p>Le solde débiteur de ce compte est ajouté à la case \""},
        {&compte.IdSoldeDebitMoins, "<p>Le solde débiteur de ce compte est soustrait à la case \""},
    };
    for (const auto& [valeur, prefixe] : cases) {
        if (!valeur->empty()) {
            html += std::string(prefixe) + EchappeHtml(*valeur) + "\"</p>";
        }
    }
    return html;
}

// The parameter hides the function Reglages(), so the request uses only the settings it was given
// and a later change of the shared ones does not affect it.
std::string TAideImputation::Requete(const TReglagesAideImputation& Reglages, const std::string& Cible)
{
    try {
        data::THttpClientSettings settings;
        settings.ConnectTimeout = Reglages.Timeout;
        settings.Timeout = Reglages.Timeout;
        // 4 << 20 is 4,194,304; the cast makes the shift happen in size_t.
        settings.MaxAnswerSize = std::size_t{4} << 20;
        data::THttpTransport transport(Reglages.Hote, Reglages.Port, false, settings);
        const auto reponse = transport.Request("GET", Cible);
        if (reponse.Status != 200) {
            // Thrown without the common prefix, which the handler below adds: a 404 ends as
            // "Erreur lors de la requête HTTP : statut 404".
            throw EAideImputation("statut " + std::to_string(reponse.Status));
        }
        return reponse.Body;
    } catch (const std::exception& e) {
        throw EAideImputation(std::string(kErreurRequete) + e.what());
    }
}

} // namespace ardela::session
