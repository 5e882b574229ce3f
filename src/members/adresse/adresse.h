#pragma once

// The rules of the address frame: whether an address is empty, the lists of towns of a postcode
// and of postcodes of a town offered from the national list of communes, and the map search.

#include "data/connection/qd_memory_table.h"

#include <string>
#include <vector>

namespace ardela::members {

// The texts of the frame as typed.
struct TAdresseTextes {
    std::string Adresse1;
    std::string Adresse2;
    std::string Adresse3;
    std::string Lieudit;
    std::string CodePostal;
    std::string Ville;
};

// True when the four lines, the postcode and the town are all empty (the country and the codes
// do not count).
bool EstVide(const TAdresseTextes& Adresse);

// The two drop-down lists. The commune tables belong to the program and keep their filter from
// one use to the next: a list is rebuilt only when its filter changes, or the table was not
// filtered, since the table holds every commune.
class TListesCommunes {
public:
    // Leaving the postcode: the town table (columns CodePostal, NomMajuscule) filtered on it, or
    // unfiltered for an empty postcode. True when the list changed, `Villes` then its upper-case
    // names in table order.
    static bool SortieCodePostal(data::TQDMemoryTable& TableVille, const std::string& CodePostal,
                                 std::vector<std::string>& Villes);
    // Leaving the town: its ASCII letters raised to upper case in `Ville` (other characters
    // kept), then the postcode table filtered on it likewise; `CodesPostaux` its postcodes.
    static bool SortieVille(data::TQDMemoryTable& TableCodePostal, std::string& Ville,
                            std::vector<std::string>& CodesPostaux);
};

// The address of the map search of the service: "f=q", "hl=fr" and "q=" the four lines as typed
// (one blank between those not empty), " ,+ " and the postcode when there is one, " + " and the
// town when there is one; every value URL-encoded. The screen opens it through
// IInteraction::OpenUrl, the desktop's default handler.
std::string AdresseCarte(const std::string& Service, const TAdresseTextes& Adresse);

// The map service of the frame's button, set at start-up; empty, the frame offers no map.
void SetServiceCarte(std::string Adresse);
const std::string& ServiceCarte();

} // namespace ardela::members
