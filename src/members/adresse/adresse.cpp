/*
 * Derives what the address frame shows from its typed texts. Leaving the postcode or the town
 * passes through Filtre, which sets the filter of a commune table and refills the caller's list
 * only on a change. AdresseCarte joins the texts into one search value and appends the encoded
 * query to a service address, which the caller supplies. The service kept here is a process-wide
 * string, empty until SetServiceCarte is called.
 */
#include "members/adresse/adresse.h"

#include "data/stores/http_transport.h"
#include "foundation/log/ardela_log_manager.h"
#include "foundation/text/text_case.h"
#include "foundation/text/trim.h"

namespace ardela::members {

namespace {

// A text between apostrophes for the filter, an apostrophe inside doubled.
std::string Quote(const std::string& texte)
{
    std::string out = "'";
    for (const char c : texte) {
        // L'Union becomes 'L''Union', so that the apostrophe does not end the value early inside
        // the filter.
        out += c == '\'' ? std::string("''") : std::string(1, c);
    }
    return out + "'";
}

// Filters the table on the column's value, or lifts the filter for an empty value; true with
// the new list when it changed.
bool Filtre(data::TQDMemoryTable& Table, const std::string& Colonne, const std::string& Valeur,
            const std::string& ColonneListe, std::vector<std::string>& Liste)
{
    const std::string avant = Table.Filter();
    bool change = false;
    if (!Valeur.empty()) {
        const std::string filtre = Colonne + " = " + Quote(Valeur);
        // The same text is not enough: after an empty value has lifted the filter, the table is
        // unfiltered and the list holds every commune, so the filter must be applied again.
        if (!foundation::SameText(filtre, avant) || !Table.Filtered()) {
            Table.SetFilter(filtre);
            Table.SetFiltered(true);
            change = true;
        }
    } else if (Table.Filtered()) {
        Table.SetFiltered(false);
        change = true;
    }
    // Without a change the caller's list is left untouched, so it must still hold the result of
    // the previous call.
    if (change) {
        Liste.clear();
        // Walks the rows that the filter lets through and leaves the table's cursor at the end.
        for (Table.First(); !Table.Eof(); Table.Next()) {
            Liste.push_back(Table.FieldValue(ColonneListe).ToTextOr(""));
        }
    }
    return change;
}

} // namespace

bool EstVide(const TAdresseTextes& Adresse)
{
    for (const std::string* texte : {&Adresse.Adresse1, &Adresse.Adresse2, &Adresse.Adresse3,
                                     &Adresse.Lieudit, &Adresse.CodePostal, &Adresse.Ville}) {
        // Nothing is trimmed here, so a text of one blank counts as filled.
        if (!texte->empty()) {
            return false;
        }
    }
    return true;
}

bool TListesCommunes::SortieCodePostal(data::TQDMemoryTable& TableVille, const std::string& CodePostal,
                                       std::vector<std::string>& Villes)
{
    const foundation::TLogScope log(foundation::TArdelaLogManager::Instance(), "TAdresse.NCodePostalExit");
    return Filtre(TableVille, "CodePostal", CodePostal, "NomMajuscule", Villes);
}

bool TListesCommunes::SortieVille(data::TQDMemoryTable& TableCodePostal, std::string& Ville,
                                  std::vector<std::string>& CodesPostaux)
{
    const foundation::TLogScope log(foundation::TArdelaLogManager::Instance(), "TAdresse.NVilleExit");
    // Raised before filtering, because the value is compared with the upper-case name column. The
    // caller's text changes even when the result is false.
    Ville = foundation::Majuscule(Ville);
    return Filtre(TableCodePostal, "NomMajuscule", Ville, "CodePostal", CodesPostaux);
}

std::string AdresseCarte(const std::string& Service, const TAdresseTextes& Adresse)
{
    std::string texte;
    for (const std::string* ligne :
         {&Adresse.Adresse1, &Adresse.Adresse2, &Adresse.Adresse3, &Adresse.Lieudit}) {
        if (!ligne->empty()) {
            texte += (texte.empty() ? "" : " ") + *ligne;
        }
    }
    if (!Adresse.CodePostal.empty()) {
        // The separators are part of the search text: "1 rue Haute", "75001" and "Paris" give "1
        // rue Haute ,+ 75001 + Paris". They are added even when no line precedes them.
        texte += " ,+ " + Adresse.CodePostal;
    }
    if (!Adresse.Ville.empty()) {
        texte += " + " + Adresse.Ville;
    }
    // The query follows the service text directly, and the whole search text is passed as the
    // single value q.
    return Service + data::THttpTransport::Query({{"f", "q"}, {"hl", "fr"}, {"q", texte}});
}

namespace {

std::string& Service()
{
    static std::string service;
    return service;
}

} // namespace

void SetServiceCarte(std::string Adresse)
{
    Service() = std::move(Adresse);
}

const std::string& ServiceCarte()
{
    return Service();
}

} // namespace ardela::members
