/*
 * Runs SELECT queries on tables held in memory, each loaded when a query first names it.
 * CreerTableSQL fills in the placeholders, merges the extra clauses and has CreerTableSQL_Interne
 * bind the base and check the text; ExecSQL then loads the named tables through AjouteTable and
 * ChargeTable and executes the query. Binding must come first, because loading takes the sector,
 * fiscal year and user from the bound base. Loaded tables are shared by later queries until the
 * context changes, or Reset or Oublie drops them. kClasses decides which names are accepted, the
 * rights they need and the spelling used to load them.
 */
#include "session/reports/virtuel_base_memoire.h"

#include "data/connection/qd_connection.h"
#include "data/connection/qd_memory_table.h"
#include "data/model/records_immobilisations.h"
#include "data/model/sql_utilisateur_base.h"
#include "data/orm/sql_rest.h"
#include "foundation/core/value.h"
#include "foundation/log/ardela_log_manager.h"
#include "foundation/text/text_case.h"
#include "foundation/text/text_extract.h"
#include "session/reports/tables_calculees.h"
#include "session/rights/verif_droit.h"
#include "session/roles/role_comptable.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <set>
#include <string_view>
#include <utility>

namespace ardela::session {

namespace {

// Changes ASCII letters byte for byte, so the result keeps the length of the text and a position
// found in it is valid in the original too. RemplaceSansCasse depends on this.
std::string Minuscules(std::string texte)
{
    for (char& c : texte) {
        c = foundation::LowerAscii(c);
    }
    return texte;
}

// Every occurrence of `nom`, letter case ignored, by `valeur`.
std::string RemplaceSansCasse(const std::string& texte, const std::string& nom, const std::string& valeur)
{
    // The search runs on lowered copies while the pieces are copied from the original, so the text
    // around a match keeps its case. `nom` must not be empty: an empty search would match at the
    // same place without end.
    const std::string cherche = Minuscules(nom);
    const std::string minuscules = Minuscules(texte);
    std::string resultat;
    std::size_t debut = 0;
    for (std::size_t pos = minuscules.find(cherche); pos != std::string::npos;
         pos = minuscules.find(cherche, debut)) {
        resultat.append(texte, debut, pos - debut).append(valeur);
        // The search goes on after the match in the source text, so an inserted value is never
        // itself searched for the name.
        debut = pos + cherche.size();
    }
    return resultat.append(texte, debut);
}

// Reads the SQL as SQLite does, past blanks, comments and quoted texts and names.
class LecteurSQL {
public:
    // Keeps a reference to the text, not a copy: the string must outlive the reader and stay
    // unchanged while it reads. The position only moves forward, so a new search from the start
    // needs a new reader.
    explicit LecteurSQL(const std::string& sql) : sql_(sql) {}

    // Skips blanks and comments; false at the end of the text.
    bool PasseBlancs()
    {
        while (pos_ < sql_.size()) {
            if (std::isspace(static_cast<unsigned char>(sql_[pos_])) != 0) {
                ++pos_;
            } else if (sql_.compare(pos_, 2, "--") == 0) {
                const auto fin = sql_.find('\n', pos_);
                // A line comment without a line feed runs to the end of the text, as does a block
                // comment that is never closed.
                pos_ = fin == std::string::npos ? sql_.size() : fin + 1;
            } else if (sql_.compare(pos_, 2, "/*") == 0) {
                const auto fin = sql_.find("*/", pos_ + 2);
                pos_ = fin == std::string::npos ? sql_.size() : fin + 2;
            } else {
                return true;
            }
        }
        return false;
    }
    // The word at the position, in capitals (empty when a sign stands there).
    std::string Mot()
    {
        std::string mot;
        while (pos_ < sql_.size() &&
               (std::isalnum(static_cast<unsigned char>(sql_[pos_])) != 0 || sql_[pos_] == '_')) {
            mot += static_cast<char>(std::toupper(static_cast<unsigned char>(sql_[pos_++])));
        }
        return mot;
    }
    // The word at the position, else the signs up to the next blank, as they are written.
    std::string Jeton()
    {
        std::string jeton = Mot();
        if (jeton.empty()) {
            while (pos_ < sql_.size() && std::isspace(static_cast<unsigned char>(sql_[pos_])) == 0) {
                jeton += sql_[pos_++];
            }
        }
        return jeton;
    }
    // Whether one of these words (in capitals) stands outside the quoted texts, names and comments.
    bool ContientMot(std::initializer_list<std::string_view> mots)
    {
        while (PasseBlancs()) {
            const char c = sql_[pos_];
            if (c == '\'' || c == '"' || c == '`' || c == '[') {
                const char fin = c == '[' ? ']' : c;
                const auto ferme = sql_.find(fin, pos_ + 1);
                // A quote that is never closed takes the rest of the text with it. A doubled
                // quote, as in 'l''an', reads as two quoted texts side by side, which skips the
                // same characters.
                pos_ = ferme == std::string::npos ? sql_.size() : ferme + 1;
                continue;
            }
            const std::string mot = Mot();
            if (mot.empty()) {
                // A sign that starts no word is stepped over one character at a time, so that a
                // quote or comment right after it is still seen.
                ++pos_;
            } else if (std::find(mots.begin(), mots.end(), mot) != mots.end()) {
                return true;
            }
        }
        return false;
    }
    // Moves to the first ";" outside quotes and comments; false when there is none.
    bool VaAuSeparateur()
    {
        while (PasseBlancs()) {
            const char c = sql_[pos_];
            if (c == ';') {
                ++pos_;
                return true;
            }
            const char fin = c == '[' ? ']' : c;
            if (c == '\'' || c == '"' || c == '`' || c == '[') {
                const auto ferme = sql_.find(fin, pos_ + 1);
                pos_ = ferme == std::string::npos ? sql_.size() : ferme + 1;
            } else {
                ++pos_;
            }
        }
        return false;
    }

private:
    const std::string& sql_;
    std::size_t pos_ = 0;
};

[[noreturn]] void RefuseMot(const std::string& mot)
{
    throw EVirtuelBaseMemoire("Le mot clef \"" + mot + "\" est interdit dans ce type de requette");
}

// The SQL on one line: each line break made one blank (a line feed alone too: a text typed here
// has no carriage returns), then pairs of blanks made one.
std::string SurUneLigne(const std::string& sql)
{
    // "\r\n" goes first so that a Windows line end gives one blank and not two. The last step
    // replaces pairs in one pass: "a\r\n\r\nb" becomes "a", two blanks, "b", and then has a single
    // blank.
    const std::string texte = foundation::ReplaceAll(foundation::ReplaceAll(sql, "\r\n", " "), "\n", " ");
    return foundation::ReplaceAll(foundation::ReplaceAll(texte, "\r", " "), "  ", " ");
}

// The tables that a query may read, by the rights that their class requires. A table of no list
// is refused: a new table of the base stays out of reach until it is given its class here.
struct ClasseTable {
    // Table names, each closed by a semicolon, the last one included: NomDansListe moves from one
    // name to the next by that sign. The spelling here is the one that ChargeTable puts into its
    // SQL.
    std::string_view Liste;
    data::TDroitsAdmin Admin;
    data::TDroitsCompta Compta;
    data::TDroitsFichier Fichier;
};

// A name may stand in several entries and then needs the rights of all of them: InfoDonEtranger
// asks for dcLecture through the second entry and dfLecture through the third. Some names, such as
// BalancePO or ECRITURE_exercice, are not read as tables of that name but get their rows from a
// rule of ChargeTable. A name added here without a rule there is read whole, apart from archived
// rows.
const ClasseTable kClasses[] = {
    {"Acte;Afaire;Famille;Groupe;GroupePeriode;GroupePresence;Inscription;Lien;Personne;"
     "GroupeAdressePersonne;GroupeAdresseFamille;",
     {},
     {},
     {data::TDroitFichier::dfLecture}},
    {"Saisie;Ecriture;ECRITURE_exercice;Alienationbien;Composante;Emprunt;LigneEmprunt;HistoriqueDon;"
     "HistoriqueDonSynthese;Immobilisation;Inventairebien;LienCompteInterne;LienPlanLigneEmprunt;ExportImmo;"
     "LigneImmobilisation;Listemotsclefs;Multiligne;ParametreGeneration;PlanAnalytique1;"
     "PlanAnalytique1Historique;PlanAnalytique1User;PlanAnalytique2;PlanAnalytique2Historique;"
     "PlanAnalytique2User;PlanAnalytique3;PlanAnalytique3Historique;PlanAnalytique3User;PlanComptableInterne;"
     "PlanComptableInterneHistorique;PlanComptableInterneUser;PlanComptableOfficiel;"
     "PlanComptableOfficielHistorique;PlanComptableOfficielUser;PlanComptableOfficielUser_Inter;Previsionnel;"
     "TVA;BalancePO;BalancePI;EmpruntReduit;HistoriqueAnnuelRecu;HistoriqueAnnuelRecu_AnneeCivil;"
     "BalanceMutualisationPCI;BalanceMutualisationPCG;InfoRecuFiscaux;InfoDonEtranger;VueEcriture;"
     "MoisPlanOffDateOp;MoisPlanInterneDateOp;VentilationAnalytiqueOfficiel;VentilationMensuel;"
     "Regul_Multiligne;Regul_Generique;Cerfa_VentilationMensuelTot;Cerfa_VentilationMensuel;"
     "StatistiqueAgeDonateur;HistoriqueMensuelFamille;ExportCerfaPersonne;ExportCerfaFamille;",
     {},
     {data::TDroitCompta::dcLecture},
     {}},
    // the computed tables that name persons and families with their amounts
    {"HistoriqueMensuelFamille;ExportCerfaPersonne;ExportCerfaFamille;StatistiqueAgeDonateur;InfoRecuFiscaux;"
     "InfoDonEtranger;HistoriqueAnnuelRecu;HistoriqueAnnuelRecu_AnneeCivil;",
     {},
     {},
     {data::TDroitFichier::dfLecture}},
    {"Mailing;Mailingcontact;", {}, {}, {data::TDroitFichier::dfMailing}},
    {"AuthGroup;Constante;DroitsSecteur;FichierTexte;ParametrageWeb;Pisteaudit;"
     "RGPDCategorieDonnee;RGPDDonnee;RGPDTraitement;RGPDTraitementDonnee;Secteur;TableDeleted;TableFormat;"
     "UtilisateurBase;",
     {data::TDroitAdmin::daPisteAudit},
     {},
     {}},
    // readable by every user of the base; of the settings, the administrator alone reads more than
    // those of the structure (which the reports print)
    {"Groupes;PlanComptableReference;PlanInterneReference;Exercices;Config;", {}, {}, {}},
};

// The name of the list text (as written there) that is that table's, letter case ignored; empty
// when the list does not name it.
std::string_view NomDansListe(std::string_view liste, std::string_view table)
{
    std::size_t debut = 0;
    while (debut < liste.size()) {
        const auto fin = liste.find(';', debut);
        const std::string_view nom = liste.substr(debut, fin - debut);
        if (foundation::SameText(nom, table)) {
            // The view points into the list text, which for kClasses lasts as long as the program.
            return nom;
        }
        debut = fin + 1;
    }
    return {};
}

// The name of the lists of a name of a query, empty when no list has it.
std::string NomListe(const std::string& table)
{
    // The first entry that has the name gives its spelling, so a name that stands in several
    // entries should be spelled alike in each.
    for (const auto& classe : kClasses) {
        if (const auto nom = NomDansListe(classe.Liste, table); !nom.empty()) {
            return std::string(nom);
        }
    }
    return {};
}

} // namespace

// Gives each name of kClasses once, whatever the rights of the user: the rights are checked only
// when a query runs.
std::vector<std::string> TVirtuelBaseMemoire::TablesAccessibles()
{
    std::vector<std::string> noms;
    for (const auto& classe : kClasses) {
        std::size_t debut = 0;
        while (debut < classe.Liste.size()) {
            const auto fin = classe.Liste.find(';', debut);
            const std::string nom(classe.Liste.substr(debut, fin - debut));
            // Needed because a table with two kinds of rights stands in two lists, such as
            // StatistiqueAgeDonateur.
            const bool connu = std::any_of(noms.begin(), noms.end(), [&nom](const std::string& n) {
                return foundation::SameText(n, nom);
            });
            if (!nom.empty() && !connu) {
                noms.push_back(nom);
            }
            debut = fin == std::string_view::npos ? classe.Liste.size() : fin + 1;
        }
    }
    // Compares in capitals so that letter case does not rule the order: TableDeleted comes before
    // TVA, where a comparison of plain bytes would put TVA first.
    std::sort(noms.begin(), noms.end(), [](const std::string& a, const std::string& b) {
        return foundation::Majuscule(a) < foundation::Majuscule(b);
    });
    return noms;
}

namespace {

// What the loaded tables depend on: whose they are and the context they were read in.
struct Contexte {
    // Serves only to recognise the base; calls go through the pointer in Etat.
    const IBaseComptable* Base = nullptr;
    std::string NomBase;
    TID Exercice = 0;
    TID Secteur = 0;
    TID Utilisateur = 0;
    int TypeBase = 0;
    bool VoirArchive = false;
    // Being defaulted, the comparison takes in a newly added field without further change.
    bool operator==(const Contexte&) const = default;
};

// Part of the context as well as of the loading rule, so tables loaded with archived rows are not
// reused once the right is gone.
bool VoitArchives(IBaseComptable& base)
{
    return TVerifDroit::TestDroitFichier(base.Autorisations(), {data::TDroitFichier::dfVoirArchive}, {},
                                         false);
}

Contexte ContexteDe(IBaseComptable& base)
{
    const auto* utilisateur = base.Utilisateur();
    // The values follow the order of the fields of Contexte; a field added in the middle there
    // must be added at the same place here. A base without a user counts as user 0.
    return {&base,
            base.NomBase(),
            base.AnneeExercice(),
            base.SecteurCourant(),
            utilisateur == nullptr ? 0 : utilisateur->ID,
            base.TypeBaseNum(),
            VoitArchives(base)};
}

// The word characters of a table name in a query.
bool CaractereMot(char c)
{
    // The dot keeps a qualified name in one piece: "main.Lien" is read as the single word
    // MAIN.LIEN, which no list has, and is refused. Bytes from 0x80 up are taken so that a letter
    // of several UTF-8 bytes does not cut a name in two.
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '@' || c == '&' || c == '.' ||
           (static_cast<unsigned char>(c) & 0x80) != 0;
}

} // namespace

// Base is the one that loading reads from and is not owned; Lie describes the context of the
// tables now in MemSQL. CreerTableSQL_Interne sets both and Oublie clears both.
struct TVirtuelBaseMemoire::Etat {
    TMoteurMemoire MemSQL;
    IBaseComptable* Base = nullptr;
    Contexte Lie;
};

TVirtuelBaseMemoire::TVirtuelBaseMemoire() : d_(std::make_unique<Etat>()) {}

// Defined here because the unique_ptr can destroy Etat only where that type is complete.
TVirtuelBaseMemoire::~TVirtuelBaseMemoire() = default;

TVirtuelBaseMemoire& TVirtuelBaseMemoire::Globale()
{
    // Built at the first call and shared by all callers of Globale, so a query for another base
    // drops the tables loaded for the previous one.
    static TVirtuelBaseMemoire globale;
    return globale;
}

void TVirtuelBaseMemoire::VerifieMotsInterdits(const std::string& SQL)
{
    // The blanks added at both ends give a word at the very start or end of the text a separator
    // on each side.
    const std::string texte = " " + foundation::MajusculeSansAccent(SQL) + " ";
    const auto separe = [](char c) {
        return std::isspace(static_cast<unsigned char>(c)) != 0 || c == '(' || c == ')' || c == ';' ||
               c == ',';
    };
    for (const char* mot : {"DROP", "DELETE", "CREATE", "ALTER", "INSERT", "UPDATE", "REINDEX", "PRAGMA",
                            "VACUUM", "ATTACH", "DETACH"}) {
        const std::string_view cherche(mot);
        // Quoted texts are searched as well, so a value such as 'to delete now' is refused. The
        // word must have a separator on both sides: "DELETED" or "DATE_UPDATE" passes.
        for (auto pos = texte.find(cherche); pos != std::string::npos; pos = texte.find(cherche, pos + 1)) {
            if (pos > 0 && separe(texte[pos - 1]) && pos + cherche.size() < texte.size() &&
                separe(texte[pos + cherche.size()])) {
                RefuseMot(mot);
            }
        }
    }
}

// Returns the names that follow FROM and JOIN, in capitals and without accents, repeated if the
// query repeats them. The work goes in two steps: the text is cut into words and signs, then the
// table names are picked out by their place. CreerTableSQL_Interne uses the result to check rights
// and ExecSQL to load, so both see the same tables.
std::vector<std::string> TVirtuelBaseMemoire::ListeTablesRequete(const std::string& SQL)
{
    const std::string texte = foundation::MajusculeSansAccent(SQL);
    // the words and signs of the text, quoted texts left out and quoted names kept as words
    std::vector<std::string> jetons;
    for (std::size_t pos = 0; pos < texte.size();) {
        const char c = texte[pos];
        if (std::isspace(static_cast<unsigned char>(c)) != 0) {
            ++pos;
        } else if (texte.compare(pos, 2, "--") == 0) {
            pos = std::min(texte.find('\n', pos), texte.size());
        } else if (texte.compare(pos, 2, "/*") == 0) {
            const auto fin = texte.find("*/", pos + 2);
            pos = fin == std::string::npos ? texte.size() : fin + 2;
        } else if (c == '\'') {
            const auto fin = texte.find('\'', pos + 1);
            pos = fin == std::string::npos ? texte.size() : fin + 1;
            // The text is replaced by a bare quote sign, which is no word character and so can be
            // taken neither for a table name nor for an alias.
            jetons.emplace_back("'");
        } else if (c == '"' || c == '`' || c == '[') {
            const char ferme = c == '[' ? ']' : c;
            const auto fin = std::min(texte.find(ferme, pos + 1), texte.size());
            // The name is kept without its quotes, so "Lien", [Lien] and Lien all give LIEN.
            jetons.push_back(texte.substr(pos + 1, fin - pos - 1));
            pos = fin + 1;
        } else if (CaractereMot(c)) {
            const auto debut = pos;
            while (pos < texte.size() && CaractereMot(texte[pos])) {
                ++pos;
            }
            jetons.push_back(texte.substr(debut, pos - debut));
        } else {
            jetons.emplace_back(1, c);
            ++pos;
        }
    }
    // Words that can follow a table name without being its alias. Without them, the JOIN in "FROM
    // A JOIN B" would be taken as the alias of A, and B would never be found.
    static const std::set<std::string, std::less<>> kApresTable{
        "WHERE", "GROUP", "ORDER",  "HAVING",  "LIMIT", "UNION",  "INTERSECT", "EXCEPT",
        "LEFT",  "RIGHT", "INNER",  "OUTER",   "CROSS", "FULL",   "JOIN",      "NATURAL",
        "ON",    "USING", "WINDOW", "INDEXED", "NOT",   "OFFSET",
    };
    const auto mot = [](const std::string& jeton) { return !jeton.empty() && CaractereMot(jeton[0]); };
    std::vector<std::string> tables;
    for (std::size_t i = 0; i < jetons.size(); ++i) {
        if (jetons[i] != "FROM" && jetons[i] != "JOIN") {
            continue;
        }
        std::size_t j = i + 1;
        // Takes the tables of a comma list one after the other, each with its optional AS and
        // alias. A parenthesis after FROM stops it at once; the FROM inside the subquery is met
        // later by the outer loop.
        while (j < jetons.size() && mot(jetons[j]) && !kApresTable.contains(jetons[j])) {
            tables.push_back(jetons[j++]);
            if (j < jetons.size() && jetons[j] == "AS") {
                ++j;
            }
            if (j < jetons.size() && mot(jetons[j]) && !kApresTable.contains(jetons[j])) {
                ++j; // the alias
            }
            if (j >= jetons.size() || jetons[j] != ",") {
                break;
            }
            ++j;
        }
        // The outer loop adds one and so resumes at the word that stopped the list. "FROM A x, B
        // JOIN C" has words 0 to 6: the list gives A and B and stops at JOIN, word 5; i becomes 4,
        // then 5, and JOIN gives C.
        i = j - 1;
    }
    return tables;
}

// Adds up the rights of all the tables of a query, so the user must hold every one of them. One
// unknown name raises, even if the other tables are allowed.
TVirtuelBaseMemoire::TDroitsRequis TVirtuelBaseMemoire::ClasseTables(const std::vector<std::string>& Tables)
{
    TDroitsRequis requis;
    for (const std::string& table : Tables) {
        if (NomListe(table).empty()) {
            throw EVirtuelBaseMemoire("La table \"" + table +
                                      "\" n'est pas accessible dans ce type de requette");
        }
        // a table of several lists requires the rights of each
        for (const auto& classe : kClasses) {
            if (!NomDansListe(classe.Liste, table).empty()) {
                requis.Admin = requis.Admin | classe.Admin;
                requis.Compta = requis.Compta | classe.Compta;
                requis.Fichier = requis.Fichier | classe.Fichier;
            }
        }
    }
    return requis;
}

std::string TVirtuelBaseMemoire::FusionneClauses(const std::string& SQL, const std::string& WhereClause,
                                                 const std::string& OrderClause)
{
    std::string texte = SQL;
    // a clause can follow the text only where the text has none that must come after it
    if (!WhereClause.empty()) {
        // Wrapping keeps the meaning of the first query: with "LIMIT 5" inside the parentheses,
        // the condition filters those five rows. "SELECT * FROM Lien" with the clause "A=1" simply
        // becomes "SELECT * FROM Lien WHERE A=1". Since subqueries count too, a text may be
        // wrapped where a plain addition would do.
        texte = LecteurSQL(texte).ContientMot(
                    {"WHERE", "GROUP", "HAVING", "WINDOW", "ORDER", "LIMIT", "UNION", "INTERSECT", "EXCEPT"})
                    ? "SELECT * FROM (" + texte + ") WHERE " + WhereClause
                    : texte + " WHERE " + WhereClause;
    }
    if (!OrderClause.empty()) {
        // Looks at the text with the WHERE clause already joined. WHERE, GROUP and HAVING are not
        // in this list because an ORDER BY may follow them directly.
        texte = LecteurSQL(texte).ContientMot({"ORDER", "LIMIT", "UNION", "INTERSECT", "EXCEPT"})
                    ? "SELECT * FROM (" + texte + ") ORDER BY " + OrderClause
                    : texte + " ORDER BY " + OrderClause;
    }
    return texte;
}

// Accepts a single statement that begins with SELECT; one beginning with WITH or a parenthesis is
// refused. A closing semicolon may be followed by blanks and comments only: "SELECT 1; DROP x" is
// refused with DROP as the word named. An empty text is refused as well, with an empty word.
void TVirtuelBaseMemoire::VerifieLectureSeule(const std::string& SQL)
{
    LecteurSQL lecteur(SQL);
    lecteur.PasseBlancs();
    const std::string premier = lecteur.Jeton();
    if (premier != "SELECT") {
        RefuseMot(premier);
    }
    // a quoted text running to the end still leaves SQLite to refuse the statement
    if (lecteur.VaAuSeparateur() && lecteur.PasseBlancs()) {
        RefuseMot(lecteur.Jeton());
    }
}

// Ties this object to the base and checks the query, without running it. The base stays bound even
// when a check raises.
void TVirtuelBaseMemoire::CreerTableSQL_Interne(IBaseComptable& Base, const std::string& SQL)
{
    const Contexte contexte = ContexteDe(Base);
    // Tables read for another year, sector or user would give wrong rows, so they are dropped
    // before the new context is noted.
    if (!(contexte == d_->Lie)) {
        Reset();
        d_->Lie = contexte;
    }
    d_->Base = &Base;
    VerifieLectureSeule(SQL);
    VerifieMotsInterdits(SQL);
    // Refuses a table of no list before any right is tested.
    const auto requis = ClasseTables(ListeTablesRequete(SQL));
    if (!TVerifDroit::TestDroit(Base.Autorisations(), requis.Admin, requis.Compta, requis.Fichier, {},
                                "TVirtuelBaseMemoire.CreerTableSQL_Interne", true)) {
        throw EVirtuelBaseMemoire("Droit insuffisant");
    }
}

// Returns the rows of the query and gives in SQLFinal the text that was run. The placeholders are
// matched in any letter case; for the year 2024, %%Exercice%% becomes 2024 and
// %%ExerciceAnterieur%% becomes 2023.
std::unique_ptr<data::TQDMemoryTable>
TVirtuelBaseMemoire::CreerTableSQL(IBaseComptable& Base, const std::string& SQL, std::string& SQLFinal,
                                   const std::string& OrderClause, const std::string& WhereClause,
                                   const data::TQDParams& Params)
{
    const auto annee = Base.AnneeExercice();
    std::string texte = RemplaceSansCasse(SQL, "%%ExerciceAnterieur%%", std::to_string(annee - 1));
    texte = RemplaceSansCasse(texte, "%%Exercice%%", std::to_string(annee));
    texte = RemplaceSansCasse(texte, "%%Secteur%%", std::to_string(Base.SecteurCourant()));
    texte = FusionneClauses(" " + SurUneLigne(texte) + " ", WhereClause, OrderClause);
    // The checks read the merged text, so WhereClause and OrderClause go through them like the
    // query itself. Merging after this call would leave the clauses unchecked.
    CreerTableSQL_Interne(Base, texte);
    // Set once the checks have passed and before the run: a refused query leaves the caller's
    // string as it was, while one that fails in execution still gives its text.
    SQLFinal = texte;
    return ExecSQL(texte, Params);
}

IBaseComptable& TVirtuelBaseMemoire::BaseLiee() const
{
    // The base is missing until CreerTableSQL_Interne has run once, and again after Oublie.
    if (d_->Base == nullptr) {
        throw EVirtuelBaseMemoire("TVirtuelBaseMemoire : aucune base ouverte");
    }
    return *d_->Base;
}

void TVirtuelBaseMemoire::AjouteTable(const std::string& NomTable)
{
    const std::string nom = foundation::MajusculeSansAccent(NomTable);
    // A table already loaded is not read again, so changes made in the base since then do not show
    // until the tables are dropped.
    if (d_->MemSQL.Contient(nom)) {
        return;
    }
    // The query gives the name in capitals; NomListe turns it back into the spelling of the lists,
    // as in LIENCOMPTEINTERNE to LienCompteInterne.
    auto table = ChargeTable(NomListe(nom));
    if (auto* log = foundation::TArdelaLogManager::Instance()) {
        log->Log(foundation::TSynLogInfo::sllInfo,
                 "TVirtuelBaseMemoire.AjouteTable: La table ajoutée contiens " +
                     std::to_string(table->RecordCount()) + " enregistrements");
    }
    // The table is registered only once it is complete, so a load that raises leaves nothing
    // behind and the next query tries again. It also means that the query building a computed
    // table must not name that same table, or the loading would call itself without end.
    d_->MemSQL.Enregistre(nom, *table);
}

// Tries in turn the computed tables, the two balances, the two reference plans, and last a SELECT
// on the base with a condition that depends on the name. The name goes into the SQL text as it
// stands, which is why AjouteTable passes the spelling from NomListe and not the word of the
// query.
std::unique_ptr<data::TQDMemoryTable> TVirtuelBaseMemoire::ChargeTable(const std::string& NomTable)
{
    IBaseComptable& base = BaseLiee();
    const TID S = base.SecteurCourant();
    const TID Y = base.AnneeExercice();
    const auto* utilisateur = base.Utilisateur();
    const TID U = utilisateur == nullptr ? 0 : utilisateur->ID;
    // From sector 2 up, only the rows of the sector are read; sector 1 gets those of all sectors,
    // through a condition that is always true.
    const std::string secteur = S > 1 ? "(Secteur=" + std::to_string(S) + ")" : "(1=1)";
    const auto est = [&](std::string_view nom) { return foundation::SameText(NomTable, nom); };
    const auto commence = [&](std::string_view debut) {
        return foundation::MajusculeSansAccent(NomTable).starts_with(foundation::MajusculeSansAccent(debut));
    };
    // The function handed over comes back into ExecSQL, so the tables that a computed table needs
    // are loaded and kept like any others. No rights are tested on that path.
    if (auto calculee = ConstruitTableCalculee(NomTable, base,
                                               [this](const std::string& sql) { return ExecSQL(sql, {}); })) {
        return calculee;
    }
    if (est("BalancePO") || est("BalancePI")) {
        const auto balance = est("BalancePO") ? base.TableBalancePO() : base.TableBalancePI();
        // The engine gets a table of its own, filled from the one that the base provides.
        auto copie = std::make_unique<data::TQDMemoryTable>();
        copie->LoadFromDataSet(*balance);
        return copie;
    }
    // These plans come from the settings connection and are chosen by the type of the base. They
    // must be handled before the prefix test on "PlanComptable" below, which would match
    // PlanComptableReference.
    if (est("PlanComptableReference") || est("PlanInterneReference")) {
        return base.ConnexionBaseParametrage().CreateMemory(
            std::string("SELECT * FROM ") +
                (est("PlanComptableReference") ? "PlanOfficielComplet" : "PlanInterne") +
                " WHERE IDTypeBase=:TypeBase",
            {foundation::Value(std::int64_t{base.TypeBaseNum()})});
    }
    // The table really read, which differs from the name asked for in the cases that present one
    // table under another name.
    std::string table = NomTable;
    std::string condition;
    std::vector<foundation::Value> valeurs;
    if (est("Config")) {
        if (!TVerifDroit::TestDroit(base.Autorisations(), {data::TDroitAdmin::daPisteAudit}, {}, {}, {}, {},
                                    false)) {
            condition = "(Name LIKE 'Structure.%')";
        }
    } else if (est("Famille") || est("Personne") || est("HistoriqueDon") || est("HistoriqueDonSynthese") ||
               est("Groupes") || est("ParametreGeneration") || est("Previsionnel")) {
        condition = secteur;
    } else if (est("Ecriture")) {
        if (S == 1) {
            condition = "(Exercice>:Debut) and (Exercice<:Fin)";
            // Both bounds are excluded: for the year 2024 they are 2021 and 2026, which gives the
            // years 2022 to 2025. The other sectors get all their years instead.
            valeurs = {foundation::Value(Y - 3), foundation::Value(Y + 2)};
        } else {
            condition = "(Secteur=:Secteur)";
            valeurs = {foundation::Value(S)};
        }
    } else if (est("ECRITURE_exercice")) {
        table = "Ecriture";
        condition = "(Exercice=:Exercice)";
        valeurs = {foundation::Value(Y)};
        if (S != 1) {
            condition += " and (Secteur=:Secteur)";
            valeurs.emplace_back(S);
        }
    } else if (est("PlanComptableOfficielUser_Inter")) {
        table = "PlanComptableOfficielUser";
        condition = "(Utilisateur=:Utilisateur)";
        valeurs = {foundation::Value(U)};
    } else if (est("Multiligne") || est("Saisie") || commence("PlanAnalytique") ||
               commence("PlanComptable")) {
        condition = "(Exercice=:Exercice)";
        valeurs = {foundation::Value(Y)};
        // The user variants of the plans hold rows per user and sector, so two conditions are
        // added. The values are appended in the order in which the names appear in the condition.
        if (foundation::MajusculeSansAccent(NomTable).find("USER") != std::string::npos) {
            condition += " and (Utilisateur=:Utilisateur) and (Secteur=:Secteur)";
            valeurs.emplace_back(U);
            valeurs.emplace_back(S);
        }
    }
    // archived rows stay with the users who may see them, in every table that has them
    const auto* modele = base.Connection().TableModel();
    // Looks up the real table, so ECRITURE_exercice follows the model of Ecriture. Without a
    // model, or for a table that it does not have, no archive condition is added.
    const int index = modele == nullptr ? -1 : modele->GetTableIndex(table);
    if (index >= 0 && modele->Props(static_cast<std::size_t>(index)).Find("Archive") != nullptr &&
        !VoitArchives(base)) {
        condition += std::string(condition.empty() ? "" : " AND ") + "not Archive";
    }
    return base.Connection().CreateMemory(
        "SELECT * FROM " + table + (condition.empty() ? "" : " WHERE " + condition), valeurs);
}

// Loads what the query names and runs it, with no check of its own: CreerTableSQL calls it after
// the checks, and computed tables call it for their own queries.
std::unique_ptr<data::TQDMemoryTable> TVirtuelBaseMemoire::ExecSQL(const std::string& SQL,
                                                                   const data::TQDParams& Params)
{
    for (const std::string& nom : ListeTablesRequete(SQL)) {
        AjouteTable(nom);
    }
    return d_->MemSQL.Execute(SQL, Params);
}

void TVirtuelBaseMemoire::Reset()
{
    d_->MemSQL.Vide();
}

// To be called before a bound base is destroyed, since the pointer kept here would outlive it.
// Does nothing when the tables belong to another base.
void TVirtuelBaseMemoire::Oublie(const IBaseComptable& Base)
{
    if (d_->Lie.Base == &Base) {
        Reset();
        d_->Lie = {};
        d_->Base = nullptr;
    }
}

std::vector<std::string> TVirtuelBaseMemoire::TablesChargees() const
{
    return d_->MemSQL.Noms();
}

// Builds one row per component, with the columns of its asset repeated, directly from the base
// passed in; the loaded tables and the bound base play no part. Asset 1 with components 4 and 7
// and asset 2 with none give three rows.
std::unique_ptr<data::TQDMemoryTable> TVirtuelBaseMemoire::GetExportImmo(IBaseComptable& Base)
{
    using data::TFieldType;
    using foundation::Value;
    auto table = std::make_unique<data::TQDMemoryTable>();
    const std::pair<const char*, TFieldType> colonnes[] = {
        {"NumeroImmo", TFieldType::ftInteger},
        {"Lieu", TFieldType::ftString},
        {"NomImmo", TFieldType::ftString},
        {"TypeImmo", TFieldType::ftString},
        {"Sortie", TFieldType::ftBoolean},
        {"NumeroComposante", TFieldType::ftInteger},
        {"NomComposante", TFieldType::ftString},
        {"NatureEntree", TFieldType::ftString},
        {"DateAchat", TFieldType::ftDateTime},
        {"DateEntree", TFieldType::ftDateTime},
        {"ValeurAchat", TFieldType::ftCurrency},
        {"DatePeriode1", TFieldType::ftDateTime},
        {"Taux1", TFieldType::ftFloat},
        {"MethodeAmort1", TFieldType::ftString},
        {"DatePeriode2", TFieldType::ftDateTime},
        {"Taux2", TFieldType::ftFloat},
        {"MethodeAmort2", TFieldType::ftString},
        {"DateSortie", TFieldType::ftDateTime},
        {"Duree1", TFieldType::ftFloat},
        {"Duree2", TFieldType::ftFloat},
        {"NbPeriodeAmortissement", TFieldType::ftInteger},
        {"CompteImmo", TFieldType::ftString},
        {"CompteImmoInterne", TFieldType::ftString},
        {"CompteAmortCredit", TFieldType::ftString},
        {"CompteAmortDebit", TFieldType::ftString},
        {"Analytique1", TFieldType::ftString},
        {"Analytique2", TFieldType::ftString},
        {"Analytique3", TFieldType::ftString},
    };
    for (const auto& [nom, type] : colonnes) {
        // Text columns are declared with a size of 255; the other types take 0.
        table->AddFieldDef(nom, type, type == TFieldType::ftString ? 255 : 0);
    }
    table->Open();
    auto& rest = Base.RestClient();
    // The components are read once and scanned for each asset, which avoids a query per asset.
    // Both lists are sorted by Numero, so the rows come out by asset and then by component.
    const auto composantes = rest.RetrieveRows<data::TSQLComposante>("1=1 ORDER BY Numero", {});
    for (const auto& immo : rest.RetrieveRows<data::TSQLImmobilisation>("1=1 ORDER BY Numero", {})) {
        // Starts a row and fills the asset columns but does not post it, so that the caller can
        // add the component columns first. Each call must be followed by a Post.
        const auto ajouteImmo = [&] {
            table->Append();
            table->SetFieldValue("NumeroImmo", Value(std::int64_t{immo.Numero}));
            table->SetFieldValue("Lieu", Value(immo.Lieu));
            table->SetFieldValue("NomImmo", Value(immo.Nom));
            table->SetFieldValue("TypeImmo", Value(data::LibelleTypeImmo(immo.TypeImmo)));
            table->SetFieldValue("Sortie", Value(immo.Sortie));
        };
        bool seule = true;
        for (const auto& c : composantes) {
            if (c.Numero_immobilisation != immo.Numero) {
                continue;
            }
            seule = false;
            ajouteImmo();
            table->SetFieldValue("NumeroComposante", Value(std::int64_t{c.Numero}));
            table->SetFieldValue("NomComposante", Value(c.Nom));
            table->SetFieldValue("NatureEntree", Value(c.NatureEntree));
            table->SetFieldValue("DateAchat", Value(c.DateAchat));
            table->SetFieldValue("DateEntree", Value(c.DateEntree));
            table->SetFieldValue("ValeurAchat", Value(c.ValeurAchat));
            table->SetFieldValue("DatePeriode1", Value(c.DatePeriode1));
            table->SetFieldValue("Taux1", Value(c.Taux1));
            table->SetFieldValue("MethodeAmort1",
                                 Value(data::LibelleMethodeAmortissement(c.TypeImmobilisation1)));
            table->SetFieldValue("DatePeriode2", Value(c.DatePeriode2));
            table->SetFieldValue("Taux2", Value(c.Taux2));
            table->SetFieldValue("MethodeAmort2",
                                 Value(data::LibelleMethodeAmortissement(c.TypeImmobilisation2)));
            table->SetFieldValue("DateSortie", Value(c.DateSortie));
            table->SetFieldValue("Duree1", Value(c.Duree1));
            table->SetFieldValue("Duree2", Value(c.Duree2));
            table->SetFieldValue("NbPeriodeAmortissement", Value(std::int64_t{c.NbPeriodeAmortissement}));
            table->SetFieldValue("CompteImmo", Value(c.CompteImmo));
            table->SetFieldValue("CompteImmoInterne", Value(c.CompteInterneImmo));
            table->SetFieldValue("CompteAmortCredit", Value(c.CompteCredit));
            table->SetFieldValue("CompteAmortDebit", Value(c.CompteDebit));
            table->SetFieldValue("Analytique1", Value(c.CodeAnalytique1));
            table->SetFieldValue("Analytique2", Value(c.CodeAnalytique2));
            table->SetFieldValue("Analytique3", Value(c.CodeAnalytique3));
            table->Post();
        }
        // An asset without components still gets a row, with its component columns left unset, so
        // that it is not lost from the export.
        if (seule) {
            ajouteImmo();
            table->Post();
        }
    }
    // Puts the table back on its first row, as filling it has left it on the last.
    table->First();
    return table;
}

} // namespace ardela::session
