/*
 * Keeps the acts of a person and the links between persons, and derives family links from the
 * roles within each family. The codes and wordings come from a parsed description text, which also
 * gives the reciprocal code for the second link of a pair. Making a pair first settles the sexes,
 * since the wording depends on them and may need a question, then opens a transaction, takes the
 * write lock and adds the links. Deletion keeps the same order, questions first and writes after.
 * The links of a pair made together share a pool number, by which deletion finds them.
 */
#include "members/liens/gere_liens.h"

#include "data/orm/scoped_transaction.h"
#include "data/stores/util_synopse.h"
#include "foundation/messages/interaction.h"
#include "foundation/text/text_case.h"
#include "foundation/text/trim.h"
#include "members/gestion/gere_personne.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/reference/reference_tables.h"
#include "session/roles/role_comptable.h"

#include <algorithm>
#include <charconv>
#include <map>

namespace ardela::members {

using foundation::Value;

namespace {

// Codes that AutoLien hands to CreePaire; they are looked up in the description file, so they must
// agree with its CODE section.
constexpr int kLienEnfantParent = 2;
constexpr int kLienFratrie = 3;
constexpr int kLienConjoint = 4;
constexpr int kLienPetitEnfant = 6;

std::string TableLien()
{
    return NomTable(data::TSQLLien::StaticClass());
}

std::string TablePersonne()
{
    return NomTable(data::TSQLPersonne::StaticClass());
}

// A number taken from the highest one plus one is taken once the base's write lock is held: no
// other writer can take the same before this transaction ends.
void VerrouEcriture(data::TSQLRest& Rest, const std::string& Table)
{
    // Setting ID to itself changes no value in any row: the statement is there for the lock alone,
    // and has to run inside an open transaction, which holds the lock until it ends.
    Rest.Execute("UPDATE " + Table + " SET ID=ID WHERE ID=0");
}

// Needs the lock of VerrouEcriture first, or two writers could read the same maximum. An empty
// table gives 0 + 1 = 1, a maximum of 41 gives 42. The table and column names go into the SQL text
// as they are, so they must come from the code and not from input.
std::int64_t Suivant(data::TSQLRest& Rest, const std::string& Table, const std::string& Colonne)
{
    const auto max = Rest.OneFieldValue("SELECT coalesce(max(" + Colonne + "),0) FROM " + Table);
    return (max ? max->ToInt64Or(0) : 0) + 1;
}

} // namespace

TDescriptionLien::TDescriptionLien(const std::string& Texte)
    : bq_(foundation::TBloqueFile::CreateFromStr(Texte))
{}

TDescriptionLien TDescriptionLien::DeLaBase(session::IBaseComptable& Base)
{
    return TDescriptionLien(session::TSQLFichierTexteBP::GetTexte(Base.RestBaseParametrage(),
                                                                  "DescriptionLien.ini", Base.TypeBaseNum()));
}

std::vector<TTypeLien> TDescriptionLien::Types() const
{
    std::vector<TTypeLien> types;
    for (const auto& cle : bq_.ReadSection("CODE")) {
        int code = 0;
        const std::string texte = foundation::Trim(cle);
        const char* fin = texte.data() + texte.size();
        // The whole key has to be a number: for "12a" the parse stops at the a and the key is
        // skipped. A code with a blank section name is skipped as well.
        if (std::from_chars(texte.data(), fin, code).ptr != fin ||
            foundation::Trim(bq_.ReadString("CODE", cle, "")).empty()) {
            continue;
        }
        types.push_back({code, bq_.ReadString(Section(code), "TitreLien", "erreur")});
    }
    return types;
}

std::string TDescriptionLien::Section(int Code) const
{
    return foundation::Trim(bq_.ReadString("CODE", std::to_string(Code), ""));
}

std::string TDescriptionLien::Libelle(int Code, int Sexe) const
{
    const std::string section = Section(Code);
    // Two cases share this answer: the code has no section name, or it names a section that the
    // file does not hold.
    if (section.empty() || !bq_.SectionExists(section)) {
        return "Erreur";
    }
    const char* cle = Sexe == 1 ? "TitreSexeHomme" : Sexe == 2 ? "TitreSexeFemme" : "TitreSexeInconnu";
    return bq_.ReadString(section, cle, "Erreur");
}

int TDescriptionLien::Reciproque(int Code) const
{
    const std::string section = Section(Code);
    return section.empty() || !bq_.SectionExists(section) ? 0 : bq_.ReadInteger(section, "Reciproque", 0);
}

std::vector<data::TSQLActe> TGereActe::Actes(TID NumPersonne) const
{
    if (NumPersonne <= 0) {
        return {};
    }
    return contexte_.Rest().RetrieveRows<data::TSQLActe>("Personne=? ORDER BY ID", {Value(NumPersonne)});
}

TID TGereActe::Post(data::TSQLActe& Acte, TID NumPersonne)
{
    auto& rest = contexte_.Rest();
    // The caller's act takes the save's number and ID only once it is written: a refused save
    // leaves it as it was.
    data::TSQLActe enregistre = Acte;
    data::TScopedTransaction transaction(rest);
    enregistre.Personne.value = NumPersonne;
    // An act that already has a number keeps it, and the lock is then not requested.
    if (enregistre.Numero == 0) {
        const std::string table = NomTable(data::TSQLActe::StaticClass());
        VerrouEcriture(rest, table);
        enregistre.Numero = Suivant(rest, table, "Numero");
    }
    std::string erreur;
    data::FiltreValideRecord(enregistre, true, erreur);
    // ID 0 marks an act not stored yet; any other ID updates the existing row.
    if (enregistre.ID == 0) {
        rest.Add(enregistre);
    } else {
        rest.Update(enregistre);
    }
    transaction.Commit();
    Acte = enregistre;
    return Acte.ID;
}

void TGereActe::Delete(TID IdActe)
{
    contexte_.Rest().Delete(data::TSQLActe::StaticClass(), IdActe);
}

TGereLiens::TGereLiens(TContexteMembres Contexte, TDescriptionLien Description, std::string WhereUtilisateur)
    : contexte_(std::move(Contexte)), description_(std::move(Description)),
      whereUtilisateur_(std::move(WhereUtilisateur))
{}

TGereLiens TGereLiens::DeLaBase(session::IBaseComptable& Base)
{
    return TGereLiens(ContexteMembres(Base), TDescriptionLien::DeLaBase(Base),
                      Base.ContexteUtilisateur().GetWhereClause(false, true));
}

std::vector<data::TSQLLien> TGereLiens::Liens(TID PersonneOrigine) const
{
    if (PersonneOrigine <= 0) {
        return {};
    }
    return contexte_.Rest().RetrieveRows<data::TSQLLien>("PersonneOrigine=? ORDER BY ID",
                                                         {Value(PersonneOrigine)});
}

void TGereLiens::Post(data::TSQLLien& Lien)
{
    std::string erreur;
    data::FiltreValideRecord(Lien, true, erreur);
    contexte_.Rest().Update(Lien);
}

std::vector<data::TSQLPersonne> TGereLiens::Personnes(TID PersonneA) const
{
    std::string where = "(Archive=?) AND (ID<>?)";
    if (!whereUtilisateur_.empty()) {
        where += " AND " + whereUtilisateur_;
    }
    return contexte_.Rest().RetrieveRows<data::TSQLPersonne>(where + " ORDER BY Nom, Prenom",
                                                             {Value(false), Value(PersonneA)});
}

std::string TGereLiens::DescriptionPersonne(const data::TSQLPersonne& Personne)
{
    std::string texte;
    // The two dashes are never empty, so they stay even without an address or town: title "M." and
    // surname "X" alone give "M. X - -".
    for (const std::string& partie :
         {Personne.Titre, Personne.Prenom, Personne.Nom, std::string("-"), Personne.Adresse1,
          Personne.Adresse2, Personne.Adresse3, std::string("-"), Personne.Ville}) {
        const std::string morceau = foundation::Trim(partie);
        if (!morceau.empty()) {
            texte += (texte.empty() ? "" : " ") + morceau;
        }
    }
    return texte;
}

// Throws rather than returning an empty record, so callers use the result without a test. The
// search goes by Numero, not by ID.
data::TSQLPersonne TGereLiens::Personne(TID Numero) const
{
    data::TSQLPersonne personne;
    if (Numero <= 0 || !contexte_.Rest().Retrieve("Numero=?", {Value(Numero)}, personne)) {
        throw EGereMembre("Erreur dans lien, recherche de personne : " + std::to_string(Numero));
    }
    return personne;
}

int TGereLiens::Sexe(TID Personne)
{
    const data::TSQLPersonne personne = this->Personne(Personne);
    // A known sex is returned at once; the question below is put only while the stored value is 0
    // or less.
    if (personne.Sexe > 0) {
        return personne.Sexe;
    }
    // Yes gives 1 and any other answer 2. The value is then stored, so a later call for the same
    // person finds it and asks nothing.
    const bool homme =
        foundation::Interaction().MessageDialog({DescriptionPersonne(personne) + " est-il de sexe masculin ?",
                                                 foundation::DialogType::Confirmation,
                                                 foundation::kButtonsYesNo}) == foundation::Answer::Yes;
    const int sexe = homme ? 1 : 2;
    TGerePersonne::MetAJour(contexte_, "ID=?", {Value(personne.ID)}, {{"Sexe", Value(sexe)}});
    return sexe;
}

std::string TGereLiens::TexteInformation(TID PersonneA, TID PersonneB, int Code, bool& Valide)
{
    // Set first, so that each early return, and an exception from the person lookup, leave the
    // pair refused.
    Valide = false;
    if (PersonneB <= 0) {
        return "Choissez la personne à mettre en lien";
    }
    if (Code <= 0) {
        return "Choissez le le type de lien entre les deux personnes";
    }
    // Both persons are looked up before the sexes, so an unknown number throws before any question
    // is shown.
    const std::string a = DescriptionPersonne(Personne(PersonneA));
    const std::string b = DescriptionPersonne(Personne(PersonneB));
    const int sexeA = Sexe(PersonneA);
    const int sexeB = Sexe(PersonneB);
    Valide = true;
    // Each wording agrees with the sex of the person its sentence starts from: A for the code, B
    // for the reciprocal.
    return a + " " + description_.Libelle(Code, sexeA) + " " + b + "\r" + "et donc " + "\r" + b + " " +
           description_.Libelle(description_.Reciproque(Code), sexeB) + " " + a;
}

bool TGereLiens::ExisteLien(TID Origine, TID Destinataire, int Code) const
{
    return !contexte_.Rest()
                .RetrieveList(data::TSQLLien::StaticClass(),
                              "(PersonneOrigine=?) AND (PersonneDestinataire=?) AND (CodeLien=?)",
                              {Value(Origine), Value(Destinataire), Value(static_cast<std::int64_t>(Code))},
                              "ID")
                .empty();
}

std::int64_t TGereLiens::CreePaire(TID PersonneA, TID PersonneB, std::int64_t Pool, int Code,
                                   const std::string& Commentaire)
{
    auto& rest = contexte_.Rest();
    const int reciproque = description_.Reciproque(Code);
    // The sexes are asked before the write begins: no question while the base is locked.
    const int sexeA = ExisteLien(PersonneA, PersonneB, Code) ? 0 : Sexe(PersonneA);
    const int sexeB = ExisteLien(PersonneB, PersonneA, reciproque) ? 0 : Sexe(PersonneB);
    const TID idA = Personne(PersonneA).ID;
    const TID idB = Personne(PersonneB).ID;
    data::TScopedTransaction transaction(rest);
    // Taken even when the caller gives a pool: the existence tests in ajoute rely on it too, as no
    // other writer can add the same link between the test and the insert.
    VerrouEcriture(rest, TableLien());
    // With a highest pool of 7 the new number is 8, and the links added below carry it, which lets
    // Delete propose them together.
    if (Pool == -1) {
        Pool = Suivant(rest, TableLien(), "Pool");
    }
    const auto ajoute = [&](TID origine, TID destinataire, int code, int sexe) {
        // Tested under the lock, because the state may have changed while the sexes were asked.
        // Each direction is tested alone, so a missing half of a pair is completed and the other
        // half is not doubled.
        if (ExisteLien(origine, destinataire, code)) {
            return;
        }
        data::TSQLLien lien;
        lien.CodeLien = code;
        lien.Lien = description_.Libelle(code, sexe);
        lien.PersonneOrigine.value = origine;
        lien.PersonneDestinataire.value = destinataire;
        lien.Memo = Commentaire;
        lien.Pool = Pool;
        lien.Valide = true;
        rest.Add(lien);
        // Numero copies the ID, which exists only after the insert, hence a second write limited
        // to that field.
        lien.Numero = lien.ID;
        rest.Update(lien, {"Numero"});
    };
    ajoute(idA, idB, Code, sexeA);
    ajoute(idB, idA, reciproque, sexeB);
    transaction.Commit();
    return Pool;
}

bool TGereLiens::Delete(TID NumLien)
{
    auto& rest = contexte_.Rest();
    data::TSQLLien lien;
    if (!rest.Retrieve(NumLien, lien)) {
        throw EGereMembre("Numéro de lien invalide (" + std::to_string(NumLien) + ") dans DeleteLien");
    }
    // Each part is read on its own: a part left NULL does not blank the whole name.
    const std::string nom = "SELECT trim(coalesce(P.Titre,'')||' '||coalesce(P.Prenom,'')||' '||"
                            "coalesce(P.Nom,'')) As Intitule FROM " +
                            TablePersonne() + " P WHERE P.numero = ";
    // Answers an empty text both for a missing person and for one whose three name parts are
    // blank; the loop below refuses either.
    const auto nomDe = [&](TID numero) {
        const auto valeur = rest.OneFieldValue(nom + std::to_string(numero));
        return valeur ? valeur->ToTextOr("") : std::string();
    };
    // Answers are gathered before anything is deleted: no transaction stays open during the
    // questions, and an invalid person found on a later link stops the call with every link still
    // in place.
    std::vector<TID> confirmes;
    for (const auto& ligne : rest.RetrieveRows<data::TSQLLien>("(Pool=?) OR (ID=?) ORDER BY ID",
                                                               {Value(lien.Pool), Value(NumLien)})) {
        const std::string origine = nomDe(ligne.PersonneOrigine.value);
        if (origine.empty()) {
            throw EGereMembre("Erreur \"PersonneOrigine\" Invalide dan le lien " + std::to_string(ligne.ID) +
                              " dans DeleteLien");
        }
        const std::string destinataire = nomDe(ligne.PersonneDestinataire.value);
        if (destinataire.empty()) {
            throw EGereMembre("Erreur \"PersonneDestinataire\" Invalide dan le lien " +
                              std::to_string(ligne.ID) + " dans DeleteLien");
        }
        if (foundation::Interaction().MessageDialog({"Confirmer la suppression du lien : \r" + origine + " " +
                                                         ligne.Lien + " " + destinataire + " ?",
                                                     foundation::DialogType::Confirmation,
                                                     foundation::kButtonsYesNo}) == foundation::Answer::Yes) {
            confirmes.push_back(ligne.ID);
        }
    }
    if (confirmes.empty()) {
        return false;
    }
    data::TScopedTransaction transaction(rest);
    for (const TID id : confirmes) {
        rest.Delete(data::TSQLLien::StaticClass(), id);
    }
    transaction.Commit();
    return true;
}

void TGereLiens::AutoLien(std::vector<std::string>& Log)
{
    auto& rest = contexte_.Rest();
    // Each pair made below commits on its own through CreePaire, so an exception in a later family
    // leaves the links already made.
    const auto familles = rest.OneFieldValues("SELECT ID FROM " + NomTable(data::TSQLFamille::StaticClass()));
    for (const auto& idFamille : familles.value_or(std::vector<Value>{})) {
        std::string where = "Famille=?";
        if (!whereUtilisateur_.empty()) {
            where += " AND " + whereUtilisateur_;
        }
        // the persons of the family by their role, one entry a person
        std::map<std::string, std::vector<TID>> parRole;
        std::vector<TID> enfants;
        for (const auto& personne :
             rest.RetrieveRows<data::TSQLPersonne>(where + " ORDER BY ID", {idFamille})) {
            // Case and outer blanks do not matter: " fils " becomes "FILS". Persons without a role
            // take no part.
            const std::string role = foundation::Trim(foundation::Majuscule(personne.Lienfamille));
            if (role.empty()) {
                continue;
            }
            parRole[role].push_back(personne.Numero);
            if (role == "FILS" || role == "FILLE") {
                enfants.push_back(personne.Numero);
            }
        }
        // Gives 0 unless exactly one person holds the role: with two fathers in a family none can
        // be chosen, and paire ignores 0.
        const auto seul = [&](const char* role) {
            const auto& ids = parRole[role];
            return ids.size() == 1 ? ids.front() : TID{0};
        };
        // Up to two are accepted, as a child can have two grandfathers; with three or more the
        // role is ignored altogether.
        const auto unOuDeux = [&](const char* role) {
            const auto& ids = parRole[role];
            return ids.size() <= 2 ? ids : std::vector<TID>{};
        };
        const TID pere = seul("PERE");
        const TID mere = seul("MERE");
        const auto grandPeres = unOuDeux("GRAND-PERE");
        const auto grandMeres = unOuDeux("GRAND-MERE");
        const auto paire = [&](TID a, TID b, int code) {
            if (a == 0 || b == 0) {
                return;
            }
            const auto avant = Liens(a).size();
            // The pool of -1 gives each pair a number of its own, so deleting one family link does
            // not propose those of other pairs.
            CreePaire(a, b, -1, code, "");
            if (Liens(a).size() != avant) {
                Log.push_back(DescriptionPersonne(Personne(a)) + " " + description_.Libelle(code, Sexe(a)) +
                              " " + DescriptionPersonne(Personne(b)));
            }
        };
        for (const TID enfant : enfants) {
            paire(enfant, pere, kLienEnfantParent);
            paire(enfant, mere, kLienEnfantParent);
            for (const TID grandParent : grandPeres) {
                paire(enfant, grandParent, kLienPetitEnfant);
            }
            for (const TID grandParent : grandMeres) {
                paire(enfant, grandParent, kLienPetitEnfant);
            }
        }
        // Starting at i + 1 meets each two siblings once: three children give (0,1), (0,2) and
        // (1,2). CreePaire handles the opposite direction itself.
        for (std::size_t i = 0; i < enfants.size(); ++i) {
            for (std::size_t j = i + 1; j < enfants.size(); ++j) {
                paire(enfants[i], enfants[j], kLienFratrie);
            }
        }
        if (pere != 0 && mere != 0) {
            paire(pere, mere, kLienConjoint);
        }
    }
}

} // namespace ardela::members
