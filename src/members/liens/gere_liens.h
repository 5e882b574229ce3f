#pragma once

// The acts recorded for a person and the links between two persons: a link is stored as a pair,
// from A to B and its reciprocal from B to A, whose kind and wording come from the link
// description file of the reference base ("DescriptionLien.ini").

#include "data/model/records_member_base.h"
#include "foundation/serialisation/bloque_file.h"
#include "members/gestion/contexte_membres.h"

#include <string>
#include <vector>

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::members {

// One kind of link offered to the user: its code and its title.
struct TTypeLien {
    int Code = 0;
    std::string Titre;
};

// The link description file: section "CODE" names the section of each code, which gives its
// title, its reciprocal code and its wording by the sex of the person at its origin.
class TDescriptionLien {
public:
    explicit TDescriptionLien(const std::string& Texte);
    // The file of the base type, from the reference base; a base type without one offers no kind.
    static TDescriptionLien DeLaBase(session::IBaseComptable& Base);

    // The codes whose section is named, in the file's order.
    std::vector<TTypeLien> Types() const;
    // The wording for the sex (0 unknown, 1 man, 2 woman); "Erreur" for a code without section.
    std::string Libelle(int Code, int Sexe) const;
    // 0 for a code without section or without reciprocal.
    int Reciproque(int Code) const;

private:
    std::string Section(int Code) const;

    foundation::TBloqueFile bq_;
};

// The acts of a person: the screen's list and its saves.
class TGereActe {
public:
    explicit TGereActe(TContexteMembres Contexte) : contexte_(std::move(Contexte)) {}

    // The acts of the person; none for 0 or less.
    std::vector<data::TSQLActe> Actes(TID NumPersonne) const;
    // Saves the act of the person; one without number takes the next of the whole table. The
    // number is taken under the base's write lock: two saves never take the same one.
    TID Post(data::TSQLActe& Acte, TID NumPersonne);
    void Delete(TID IdActe);

private:
    TContexteMembres contexte_;
};

// The making and deleting of link pairs (the dialog "Création d'un lien") and the automatic
// family links.
class TGereLiens {
public:
    TGereLiens(TContexteMembres Contexte, TDescriptionLien Description, std::string WhereUtilisateur);
    // The links of the open base: its description file and its user's sectors.
    static TGereLiens DeLaBase(session::IBaseComptable& Base);

    const TDescriptionLien& Description() const { return description_; }
    // The links that start from the person; none for 0 or less.
    std::vector<data::TSQLLien> Liens(TID PersonneOrigine) const;
    // Saves the comment and the validity of a link the user edited.
    void Post(data::TSQLLien& Lien);

    // The persons that may be linked to A: not archived, of the user's sectors, A left out.
    std::vector<data::TSQLPersonne> Personnes(TID PersonneA) const;
    // Title, first name, surname, "-", address lines, "-", town: the non-empty ones trimmed and
    // joined by one blank.
    static std::string DescriptionPersonne(const data::TSQLPersonne& Personne);
    // The dialog's information line; `Valide` says whether the pair may be made. Asks the sexes
    // not yet known.
    std::string TexteInformation(TID PersonneA, TID PersonneB, int Code, bool& Valide);
    // The person's sex; asked ("… est-il de sexe masculin ?") when unknown, then stored, signed
    // and recorded.
    int Sexe(TID Personne);

    // Makes the links A to B of the code and B to A of its reciprocal that do not exist yet, in
    // one transaction; a pool of -1 takes a new one. Answers the pool.
    std::int64_t CreePaire(TID PersonneA, TID PersonneB, std::int64_t Pool, int Code,
                           const std::string& Commentaire);
    // Asks, for the link and every link of its pool, whether to delete it; deletes those
    // confirmed together. False when none was.
    bool Delete(TID NumLien);
    // The links of every family from the roles of its persons: child to parent (2), sibling
    // (3), father to mother (4), grandchild to grandparent (6). `Log` gets a line per link made.
    void AutoLien(std::vector<std::string>& Log);

private:
    data::TSQLPersonne Personne(TID Numero) const;
    bool ExisteLien(TID Origine, TID Destinataire, int Code) const;

    TContexteMembres contexte_;
    TDescriptionLien description_;
    std::string whereUtilisateur_;
};

} // namespace ardela::members
