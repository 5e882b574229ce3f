#pragma once

// The account help search of the entry screens: the requests to the maker's knowledge-base
// search service, the reading of its answers and the HTML of an article with what the base's
// own chart says of its account. The window that shows them is the Qt layer's.

#include "foundation/errors/error.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ardela::session {

class IBaseComptable;

class EAideImputation : public foundation::Error {
public:
    using Error::Error;
};

// Where the knowledge-base search service answers (plain HTTP); no host: not available.
struct TReglagesAideImputation {
    std::string Hote;
    int Port = 8087;
    std::chrono::milliseconds Timeout{10000};
};

// Process-wide; set at start-up.
void SetReglagesAideImputation(TReglagesAideImputation reglages);
const TReglagesAideImputation& ReglagesAideImputation();

struct TResultatAide {
    std::string Titre;
    std::uint16_t ID = 0;
    // The title up to its first blank, trimmed; empty for a title without a blank.
    std::string Numero;
};

class TAideImputation {
public:
    static constexpr const char* kNonDisponibleLocal =
        "L'aide à l'imputation n'est pas disponible sur le serveur local : elle interroge la base de "
        "connaissances de l'éditeur, que seul un serveur en ligne offre.";
    static constexpr const char* kNonDisponible =
        "L'aide à l'imputation n'est pas disponible : l'adresse de la base de connaissances n'est pas "
        "paramétrée.";
    static constexpr const char* kInvite =
        "Selectionner un compte ci-dessus pour avoir plus d'information dessus";

    // Why the search cannot run on that base; empty when it can.
    static std::string NonDisponible(const IBaseComptable& Base);

    static std::string CibleRecherche(const std::string& Texte);
    static std::string CibleArticle(std::uint16_t ID);
    // A text of two characters or fewer searches nothing.
    static bool RechercheUtile(const std::string& Texte);

    // The rows of a search answer; an answer shorter than three characters has none. A body
    // that is no array of such objects raises "Erreur lors de la requête HTTP : …".
    static std::vector<TResultatAide> LitResultats(std::string_view Corps);
    // The article's text, its key words between rules; empty for an answer that is no object.
    static std::string HtmlArticle(std::string_view Corps);
    // What the base's official chart of the current year says of the account.
    static std::string HtmlCompte(IBaseComptable& Base, const std::string& Numero);

    // One GET on the service, bounded by the settings' time-out; a failure raises
    // "Erreur lors de la requête HTTP : …". Runs on any thread: it touches no base.
    static std::string Requete(const TReglagesAideImputation& Reglages, const std::string& Cible);
};

} // namespace ardela::session
