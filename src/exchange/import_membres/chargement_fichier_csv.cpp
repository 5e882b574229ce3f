/*
 * Loads a CSV file of families and one of persons into memory tables, tests them together, then
 * merges or adds their rows to the base in one transaction. Each file has two tables: the rows as
 * loaded, and a working copy that the test cleans and renumbers and the import consumes. The calls
 * go in order: mapping, loading of both files, TestCoherence, then Importe, which refuses tables
 * the test found in error. A map from the file's family numbers to base IDs links the two halves
 * of the import: the merge starts it, the added families complete it, and new persons find their
 * family through it.
 */
#include "exchange/import_membres/chargement_fichier_csv.h"

#include "data/connection/qd_connection.h"
#include "data/connection/qd_memory_table.h"
#include "data/datasets/edit_guard.h"
#include "data/model/records_member_base.h"
#include "data/orm/scoped_transaction.h"
#include "foundation/files/file_util.h"
#include "foundation/text/text_case.h"
#include "foundation/text/text_codec.h"
#include "members/gestion/gere_famille.h"
#include "members/gestion/gere_personne.h"
#include "session/base/base.h"
#include "session/base/sauvegarde_base.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

namespace ardela::exchange {

using data::TID;
using data::TQDCustomDataSet;
using data::TQDMemoryTable;
using foundation::Value;

namespace {

// Joined in Importe to the folder of the imported file. The name is fixed, so two imports from one
// folder use the same path.
constexpr const char* kLogImport = "Log import ArDeLa.txt";

// The text fields every file table has, mapped or not.
const std::vector<std::string>& TextesObligatoires()
{
    // Charge hands this list to InitTable for both files, so that later code can look up an
    // address column by its plain field name even when the mapping has no row for it.
    static const std::vector<std::string> kTextes{"Adresse1",   "Adresse2", "Adresse3", "Lieudit",
                                                  "CodePostal", "CodeRue",  "Routage",  "Ville",
                                                  "Pays",       "Telperso", "Faxperso", "Email"};
    return kTextes;
}

// A negative index, which FindField gives for a missing column, reads as an empty text, so callers
// need not test for the column first.
std::string Texte(const TQDCustomDataSet& table, int champ)
{
    return champ < 0 ? std::string() : table.Cell(champ).ToText();
}

// An empty name is what EncodernameFromFieldname gives for an unmapped field; it is answered here
// without a search in the table.
std::string Texte(const TQDCustomDataSet& table, const std::string& champ)
{
    return champ.empty() ? std::string() : Texte(table, table.FindField(champ));
}

// True for a null cell and for an empty text alike. The index goes straight to Cell, so the caller
// must have checked that it is not negative.
bool Vide(const TQDCustomDataSet& table, int champ)
{
    const Value& v = table.Cell(champ);
    return v.HoldsNoValue() || v.ToText().empty();
}

// Joins the values into one lookup key, in lower case. Each value is dereferenced unchecked, so
// callers test Complet first.
std::string Cle(const std::vector<std::optional<std::string>>& valeurs)
{
    std::string cle;
    for (const auto& v : valeurs) {
        cle += foundation::Minuscule(*v);
        // The separator follows every value, so that the limits between them count: "Ab" and "C"
        // give another key than "A" and "bC", though both read "abc" when simply joined.
        cle += '\x1f';
    }
    return cle;
}

// The base stores names, towns and ClasserSous upper case without accents: the file's values
// are compared in that form ("Orléans" is "ORLEANS").
std::optional<std::string> CommeLaBase(const std::optional<std::string>& valeur)
{
    return valeur ? std::optional(foundation::MajusculeSansAccent(*valeur)) : std::nullopt;
}

// Nom and Ville go through the base's form, Prenom and CodePostal as they stand, with just their
// case ignored later by Cle. A file's "Orléans" and the base's "ORLEANS" thus both end as
// "orleans" in the key.
std::vector<std::optional<std::string>> ClePersonne(const TCriteresPersonne& c)
{
    return {CommeLaBase(c.Nom), c.Prenom, c.CodePostal, CommeLaBase(c.Ville)};
}

// The same key serves the base's families and the file's, so a change in the values or their order
// here applies to both sides at once. Intitule takes no part in the comparison.
std::vector<std::optional<std::string>> CleFamille(const TCriteresFamille& c)
{
    return {CommeLaBase(c.ClasserSous), c.Adresse1, c.Adresse2, c.Adresse3, c.CodePostal,
            CommeLaBase(c.Ville)};
}

// A value counts as present even when it is an empty text; just a missing one (nullopt) fails. Two
// records whose towns are both blank can therefore still match on the rest of the key.
bool Complet(const std::vector<std::optional<std::string>>& valeurs)
{
    return std::ranges::all_of(valeurs, [](const auto& v) { return v.has_value(); });
}

// A separate table with the same rows: changes to the copy leave the source as it was, which lets
// the test start again from the loaded file.
std::unique_ptr<TQDMemoryTable> CopieDe(TQDMemoryTable& table)
{
    auto copie = std::make_unique<TQDMemoryTable>();
    copie->LoadFromDataSet(table);
    return copie;
}

// Keeps folder names out of the log and of the audit descriptions.
std::string SansDossier(const std::string& fichier)
{
    return std::filesystem::path(fichier).filename().string();
}

} // namespace

// ---- The merge rule ----

void TIndexBase::AjoutePersonne(TID ID, const TCriteresPersonne& c)
{
    // A person goes into both indexes when it has the values for them. try_emplace keeps the ID
    // already there, so of two persons with one e-mail or one key the first added is the one found
    // later.
    if (c.Email && !c.Email->empty()) {
        parEmail_.try_emplace(foundation::Minuscule(*c.Email), ID);
    }
    const auto nom = ClePersonne(c);
    if (Complet(nom)) {
        parNomAdresse_.try_emplace(Cle(nom), ID);
    }
}

// As for persons, the first family added under a key keeps it; a family with a missing value is
// not indexed.
void TIndexBase::AjouteFamille(TID ID, const TCriteresFamille& c)
{
    const auto cle = CleFamille(c);
    if (Complet(cle)) {
        familles_.try_emplace(Cle(cle), ID);
    }
}

// Looks by e-mail first, then by name, first name, postal code and town. An e-mail that finds
// nobody does not end the search: the name key is still tried. Answers 0 when nothing matches,
// which the merge reads as a new person.
TID TIndexBase::CherchePersonneBase(const TCriteresPersonne& c) const
{
    if (c.Email && c.Email->size() > 6) {
        if (const auto it = parEmail_.find(foundation::Minuscule(*c.Email)); it != parEmail_.end()) {
            return it->second;
        }
    }
    const auto nom = ClePersonne(c);
    if (!Complet(nom)) {
        return 0;
    }
    const auto it = parNomAdresse_.find(Cle(nom));
    return it == parNomAdresse_.end() ? 0 : it->second;
}

// Answers the ID of the base's family with the same ClasserSous and address, or 0. All six values
// must be given and equal, apart from case, and from accents in ClasserSous and Ville.
TID TIndexBase::ChercheFamilleBase(const TCriteresFamille& c) const
{
    const auto cle = CleFamille(c);
    if (!Complet(cle)) {
        return 0;
    }
    const auto it = familles_.find(Cle(cle));
    return it == familles_.end() ? 0 : it->second;
}

// Opens a transaction just to ask whether the connection can cover one. It ends on return without
// a Commit, and nothing is written in it.
void VerifieImportPossible(data::TSQLRest& Rest)
{
    const data::TScopedTransaction essai(Rest);
    if (!essai.Covered()) {
        throw EChargementFichierCSV(
            "L'import des personnes et des familles n'est pas disponible sur une base "
            "en ligne : il demande la base locale, dont les écritures peuvent être "
            "annulées si l'import échoue.");
    }
}

// The log file beside the files: what was done, by record ID and count, and no person's data.
std::string TChargementFichierCSV::TexteDuLog(const TResultat& Resultat,
                                              const std::vector<std::string>& Traces) const
{
    // Lines are gathered first and joined at the end. The heading names both files without their
    // folders; a file that was not given shows as an empty name.
    std::vector<std::string> lignes{"Import des fichiers \"" + SansDossier(NomFamille) + "\" et \"" +
                                    SansDossier(NomPersonne) + "\""};
    if (!Resultat.Sauvegarde.empty()) {
        lignes.push_back("Sauvegarde de la base avant l'import : " + Resultat.Sauvegarde);
    }
    lignes.emplace_back();
    lignes.insert(lignes.end(), Traces.begin(), Traces.end());
    lignes.emplace_back();
    // The counts are printed even when they are zero. After a failure they are all zero, because
    // Importe passes a fresh result that keeps just the backup and the error.
    for (const auto& [texte, nombre] : {std::pair{"Personnes effacées : ", Resultat.PersonnesEffacees},
                                        std::pair{"Familles effacées : ", Resultat.FamillesEffacees},
                                        std::pair{"Personnes fusionnées : ", Resultat.PersonnesFusionnees},
                                        std::pair{"Familles fusionnées : ", Resultat.FamillesFusionnees},
                                        std::pair{"Familles ajoutées : ", Resultat.FamillesAjoutees},
                                        std::pair{"Personnes ajoutées : ", Resultat.PersonnesAjoutees}}) {
        lignes.push_back(texte + std::to_string(nombre));
    }
    if (!Resultat.Erreur.empty()) {
        lignes.push_back("ERREUR : " + Resultat.Erreur);
        lignes.emplace_back("L'import est annulé : la base n'a pas été modifiée");
    }
    std::string texte;
    for (const auto& ligne : lignes) {
        // The log is written with Windows line ends, the last line included.
        texte += ligne + "\r\n";
    }
    return texte;
}

// ---- Loading ----

TChargementFichierCSV::TChargementFichierCSV(session::TBase& Base) : base_(Base)
{
    // The condition 0=1 matches no row, so these queries bring just the columns of Famille and
    // Personne. MappingPropose uses them as the model of the base's fields.
    baseFamille_ = base_.Connection().CreateMemory("SELECT * FROM Famille WHERE 0=1", {});
    basePersonne_ = base_.Connection().CreateMemory("SELECT * FROM Personne WHERE 0=1", {});
}

TChargementFichierCSV::~TChargementFichierCSV() = default;

// Gives error codes, not messages. An empty name is no error: the import may be made with one of
// the two files alone, the other then loading as an empty table.
std::vector<std::string> TChargementFichierCSV::VerifieFichiers() const
{
    std::vector<std::string> codes;
    if (!NomFamille.empty() && !std::filesystem::is_regular_file(NomFamille)) {
        codes.emplace_back("ac_errFicheFamille");
    }
    if (!NomPersonne.empty() && !std::filesystem::is_regular_file(NomPersonne)) {
        codes.emplace_back("ac_errFichePersonne");
    }
    return codes;
}

std::unique_ptr<TQDMemoryTable>
TChargementFichierCSV::ChargeStructureFichier(const std::string& Fichier) const
{
    // A file that was not chosen has the structure of an empty text instead of raising a read
    // error.
    if (Fichier.empty()) {
        return StructureDepuisTexte({});
    }
    std::ifstream flux(Fichier, std::ios::binary);
    if (!flux) {
        throw data::EImportCSV_SQLException("Le fichier " + Fichier + " ne peut pas être lu.");
    }
    // Read as raw bytes, in binary mode, so that the encoding can be judged below before anything
    // is converted.
    const std::string octets((std::istreambuf_iterator<char>(flux)), std::istreambuf_iterator<char>());
    // Text that is valid UTF-8 without a byte order mark is used as it is. A mark, or bytes that
    // are not valid UTF-8, send it through the decoder, so that accented column names can still be
    // matched with the base's fields.
    const std::string texte = foundation::DetectBom(octets) || !foundation::IsValidUtf8(octets)
                                  ? foundation::DecodeTextFileBytes(octets)
                                  : octets;
    return StructureDepuisTexte(texte);
}

// Reads the header of the file and lets MappingInitial compare it with the empty table of Famille
// or Personne built in the constructor.
TMappingFichier TChargementFichierCSV::MappingPropose(const std::string& Fichier, bool Famille) const
{
    const auto structure = ChargeStructureFichier(Fichier);
    return MappingInitial(*structure, Famille ? *baseFamille_ : *basePersonne_);
}

// Builds an empty table from the mapping and fills it from the file. The address columns and the
// given booleans are there whatever the file holds, and an empty file name gives that table
// without rows.
std::unique_ptr<TQDMemoryTable> TChargementFichierCSV::Charge(const std::string& Fichier,
                                                              const TMappingFichier& Mapping,
                                                              const std::vector<std::string>& Booleens,
                                                              foundation::TProgressEvent Progression) const
{
    auto table = InitTable(Mapping, Booleens, TextesObligatoires());
    if (Fichier.empty()) {
        return table;
    }
    data::TQDLoadFromCSV chargeur(nullptr);
    if (Progression) {
        // The handler takes its own copy of the callback, so it does not depend on the parameter
        // of this method.
        chargeur.Import().OnProgress = [Progression](int ligne, int lignes, const std::string& fichier) {
            Progression(ligne, lignes, fichier);
        };
    }
    chargeur.ExecuteMem(*table, Fichier, false, {}, {}, {});
    // Called before the table is returned, so that an error the loader kept reaches the caller
    // instead of a table filled in part.
    chargeur.RaiseException();
    return table;
}

// Both tables are dropped before the load. If the load throws, none from an earlier file is left
// behind, and TestCoherence refuses to run until the file is loaded again.
void TChargementFichierCSV::ChargeFamilles(foundation::TProgressEvent Progression)
{
    tableFamille_.reset();
    fichierFamille_.reset();
    // The named booleans are columns the test and the import rely on; InitTable adds those that no
    // mapping row brought.
    fichierFamille_ = Charge(NomFamille, MappingFamille, {"Archive", "ASupprimer"}, std::move(Progression));
    tableFamille_ = CopieDe(*fichierFamille_);
}

// Works as ChargeFamilles does, with the booleans that persons need on top of the two they share
// with families.
void TChargementFichierCSV::ChargePersonnes(foundation::TProgressEvent Progression)
{
    tablePersonne_.reset();
    fichierPersonne_.reset();
    fichierPersonne_ = Charge(NomPersonne, MappingPersonne,
                              {"Archive", "ASupprimer", "CerfaFamille", "PasRecuFiscal", "AdresseFamille"},
                              std::move(Progression));
    tablePersonne_ = CopieDe(*fichierPersonne_);
}

// ---- The consistency test ----

namespace {

// Collects the lines of the test's report and notes whether it failed. It writes into the caller's
// list and flag by reference, so it must not outlive them.
class TTest {
public:
    TTest(std::vector<std::string>& lignes, bool& erreur) : lignes_(lignes), erreur_(erreur) {}

    // The one place in this class that marks the test as failed. The flag is raised and not
    // lowered here; TestCoherence resets it before each run.
    void NoteErreur(const std::string& texte)
    {
        lignes_.push_back("ERREUR : " + texte);
        erreur_ = true;
    }

    // Every row whose column is empty is an error, shown by another column's value.
    void ControleChampVide(TQDCustomDataSet& table, const std::string& colonne, const std::string& montre,
                           const std::string& entite)
    {
        // An unmapped field arrives here as an empty name and is treated as a missing column.
        const int champ = colonne.empty() ? -1 : table.FindField(colonne);
        const int champMontre = table.FindField(montre);
        // A missing column is reported once for the whole file, instead of once per row.
        if (champ < 0) {
            NoteErreur("Une colonne obligatoire \"" + colonne + "\" n'est pas importée dans le fichier " +
                       entite);
            lignes_.emplace_back();
            return;
        }
        for (int i = 0; i < table.RecordCount(); ++i) {
            // Reading by row number leaves the table's cursor where it was.
            const Value& v = table.CellAt(i, champ);
            if (v.HoldsNoValue() || v.ToText().empty()) {
                const std::string valeur =
                    champMontre < 0 ? std::string() : table.CellAt(i, champMontre).ToText();
                NoteErreur("La " + entite + " portant le numero \"" + valeur + "\" n'a pas de " + colonne +
                           ", \"Le champ " + colonne + " doit être initialisé\"");
            }
        }
        lignes_.emplace_back();
    }

    // Writes the value into the current row and reports it as a warning, which does not make the
    // test fail. The caller must already have the row in edit and post it afterwards; the number
    // serves just for the message.
    void CorrigeChampVide(TQDCustomDataSet& table, const std::string& champ, const std::string& numero,
                          const std::string& valeur)
    {
        table.SetFieldValue(champ, Value(valeur));
        lignes_.push_back("AVERTISSEMENT : le champ \"" + champ + "\" de l'enregsitrement numero \"" +
                          numero + "\"\" de la table \"\" ne peut être vide");
        lignes_.push_back("                corrigé avec la valeur \"" + valeur + "\"");
    }

private:
    std::vector<std::string>& lignes_;
    bool& erreur_;
};

// Fills the cells that hold no value and leaves those the file gave, so an explicit false stays
// false even where the default is true. A column the table lacks is skipped. The table's cursor is
// moved to the end.
void BooleenParDefaut(TQDCustomDataSet& table, const std::vector<std::pair<std::string, bool>>& champs)
{
    for (table.First(); !table.Eof(); table.Next()) {
        data::EditGuard edition(table);
        for (const auto& [nom, valeur] : champs) {
            const int champ = table.FindField(nom);
            if (champ >= 0 && table.Cell(champ).HoldsNoValue()) {
                table.SetCell(champ, Value(valeur));
            }
        }
        edition.Post();
    }
}

// The highest Numero of the table, or 0 when it has no rows, so that numbering then starts at 1.
// The table name is joined into the SQL as it stands and must be a fixed name from the code, not a
// value of the file.
std::int64_t Max(data::TQDConnection& connection, const std::string& table)
{
    return connection.ValueFromSQL("SELECT MAX(Numero) FROM " + table, {}, Value(std::int64_t{0}))
        .ToInt64Or(0);
}

// Whether a family number of the person file names a family of the base, by its ID.
bool FamilleDeLaBase(data::TQDConnection& connection, const std::string& numero)
{
    // A text that gives no positive number counts as unknown without a query to the base.
    const std::int64_t id = Value(numero).ToInt64Or(0);
    return id > 0 && connection
                             .ValueFromSQL("SELECT count(*) FROM Famille WHERE ID=:id", {Value(id)},
                                           Value(std::int64_t{0}))
                             .ToInt64Or(0) > 0;
}

} // namespace

// Cleans the working tables, fills what can be filled, reports what cannot, then gives every row a
// new number. Answers true when no error was noted; warnings alone do not block the import. Both
// files must have been loaded, an unchosen one included, since that gives an empty table and not a
// missing one.
bool TChargementFichierCSV::TestCoherence(std::vector<std::string>& Lignes)
{
    if (!fichierFamille_ || !fichierPersonne_) {
        throw EChargementFichierCSV("Les fichiers doivent être chargés avant le test de cohérence");
    }
    // The method may be run again: flag, number map and report start anew, and the working tables
    // are copied again from the loaded ones, so that rows renumbered by one run are not renumbered
    // again by the next.
    erreurTrouve_ = false;
    numerosFamille_.clear();
    Lignes.clear();
    tableFamille_ = CopieDe(*fichierFamille_);
    tablePersonne_ = CopieDe(*fichierPersonne_);
    TTest test(Lignes, erreurTrouve_);
    auto& familles = *tableFamille_;
    auto& personnes = *tablePersonne_;
    const auto encF = [this](const std::string& champ) {
        return EncodernameFromFieldname(MappingFamille, champ, false);
    };
    const auto encP = [this](const std::string& champ) {
        return EncodernameFromFieldname(MappingPersonne, champ, false);
    };
    // A number column the mapping names but does not import is none.
    const auto present = [](const TQDCustomDataSet& table, const std::string& champ) {
        return champ.empty() || table.FindField(champ) < 0 ? std::string() : champ;
    };
    const std::string numP = present(personnes, encP("Numero"));
    const std::string numF = present(familles, encF("Numero"));
    if (numP.empty()) {
        test.NoteErreur("Le champ numéro doit être présent dans le fichier Personne");
    }
    if (numF.empty()) {
        test.NoteErreur("Le champ numéro doit être présent dans le fichier Famille");
    }
    // Everything below finds rows by their number columns; without both of them the test goes
    // straight to its closing lines.
    if (!erreurTrouve_) {
        // The cleaning comes before the checks, so that these judge the values that will be
        // imported. A field the mapping lacks is passed as an empty column name.
        base_.NettoieFamille(familles, numF, encF("ASupprimer"), encF("ClasserSous"), encF("DateCreation"),
                             encF("DateCreationFiche"), encF("DateModification"));
        const std::string nomP = encP("Nom");
        const std::string familleP = encP("Famille");
        base_.NettoiePersonne(personnes, numP, familleP, nomP, encP("AdresseFamille"), encP("MembreAC"),
                              encP("CerfaFamille"), encP("ASupprimer"), encP("DateCreation"),
                              encP("DateCreationFiche"), encP("DateModification"), encP("PasRecuFiscal"));
        // With the last argument true an unmapped field gives its own name. Here it is just the
        // column shown in the message, and a missing one shows as an empty text.
        const std::string intituleF = EncodernameFromFieldname(MappingFamille, "Intitule", true);
        test.ControleChampVide(familles, numF, intituleF, "Famille");

        // A family without ClasserSous takes the name of its first person, and its label
        // follows.
        const std::string classerF = EncodernameFromFieldname(MappingFamille, "ClasserSous", true);
        const int champClasser = familles.FindField(classerF);
        const int champIntitule = familles.FindField(encF("Intitule"));
        const int champFamilleP = personnes.FindField(familleP);
        const int champNomP = personnes.FindField(nomP);
        // The name of the first person of each family number, read once.
        std::map<std::string, std::string> premiers;
        for (int i = 0; champFamilleP >= 0 && i < personnes.RecordCount(); ++i) {
            // try_emplace keeps the first row met for each family number, so the order of the
            // person file decides who names the family. The key is in lower case, as in every
            // lookup by family number here.
            premiers.try_emplace(foundation::Minuscule(personnes.CellAt(i, champFamilleP).ToText()),
                                 champNomP < 0 ? std::string() : personnes.CellAt(i, champNomP).ToText());
        }
        for (familles.First(); !familles.Eof(); familles.Next()) {
            data::EditGuard edition(familles);
            const std::string numero = Texte(familles, numF);
            std::string classer = Texte(familles, champClasser);
            if (classer.empty() && champClasser >= 0) {
                const auto premier = premiers.find(foundation::Minuscule(numero));
                classer = premier == premiers.end() ? std::string("?????") : premier->second;
                test.CorrigeChampVide(familles, classerF, numero, classer);
            }
            // An empty label is filled even when ClasserSous came from the file, as `classer` then
            // holds that value.
            if (champIntitule >= 0 && Vide(familles, champIntitule)) {
                test.CorrigeChampVide(familles,
                                      familles.FieldDefs()[static_cast<std::size_t>(champIntitule)].Name,
                                      numero, "Famille " + classer);
            }
            edition.Post();
        }
        BooleenParDefaut(familles, {{"Archive", false}, {"ASupprimer", false}});

        test.ControleChampVide(personnes, numP, nomP, "Personne");
        // The family number is mandatory for a person; an unmapped Famille column is reported as
        // missing.
        test.ControleChampVide(personnes, familleP, numP, "Personne");
        test.ControleChampVide(personnes, nomP, numP, "Personne");
        // AdresseFamille is the one default that is true: a person for whom the file says nothing
        // uses the address of the family.
        BooleenParDefaut(personnes, {{"Archive", false},
                                     {"ASupprimer", false},
                                     {"CerfaFamille", false},
                                     {"PasRecuFiscal", false},
                                     {"AdresseFamille", true}});

        // Provisional numbers after the base's highest; every person follows the family it
        // belonged to before, whatever numbers the file used.
        auto& connection = base_.Connection();
        // With 40 as the base's highest family number, the file's families "7" and "9" become "41"
        // and "42", and the map keeps "7" to "41" and "9" to "42". The persons are then moved
        // through that map, which is why the families are numbered first.
        std::int64_t numeroFamille = Max(connection, "Famille");
        std::int64_t numeroPersonne = Max(connection, "Personne");
        const int champNumF = familles.FindField(numF);
        for (familles.First(); !familles.Eof(); familles.Next()) {
            const std::string ancien = Texte(familles, champNumF);
            const std::string nouveau = std::to_string(++numeroFamille);
            // On a repeated number the first family keeps the entry and an error is noted. The row
            // is still renumbered, so the loop can go on and report every duplicate in one run.
            if (!numerosFamille_.try_emplace(foundation::Minuscule(ancien), nouveau).second) {
                test.NoteErreur("Le numéro de famille \"" + ancien +
                                "\" est présent plusieurs fois dans le fichier Famille");
            }
            data::EditGuard edition(familles);
            familles.SetCell(champNumF, Value(nouveau));
            edition.Post();
        }
        const int champNumP = personnes.FindField(numP);
        for (personnes.First(); !personnes.Eof(); personnes.Next()) {
            data::EditGuard edition(personnes);
            if (champFamilleP >= 0) {
                const std::string famille = Texte(personnes, champFamilleP);
                const auto it = numerosFamille_.find(foundation::Minuscule(famille));
                // A number the file's families have wins over the same number in the base. A
                // number known just to the base is left in the cell as it is.
                if (it != numerosFamille_.end()) {
                    personnes.SetCell(champFamilleP, Value(it->second));
                } else if (!famille.empty() && !FamilleDeLaBase(connection, famille)) {
                    test.NoteErreur("La personne portant le numero \"" + Texte(personnes, champNumP) +
                                    "\" est dans la famille \"" + famille +
                                    "\" que ni le fichier Famille ni la base n'ont");
                }
            }
            // Done last in the row, so that the error above can still show the number the user
            // knows from the file.
            personnes.SetCell(champNumP, Value(std::to_string(++numeroPersonne)));
            edition.Post();
        }
    }
    Lignes.emplace_back();
    Lignes.emplace_back();
    // The closing lines depend on errors alone; a report that has just warnings ends with the
    // message that the import seems possible.
    if (erreurTrouve_) {
        Lignes.push_back(std::string(72, '*'));
        Lignes.emplace_back("     VOS FICHIERS COMPORTENT DES ERREURS L'IMPORT EST IMPOSSIBLE");
        Lignes.push_back(std::string(72, '*'));
    } else {
        Lignes.push_back(std::string(77, '*'));
        Lignes.emplace_back("     VOS FICHIERS NE COMPORTENT PAS D'ERREUR L'IMPORT SEMBLE POSSIBLE");
        Lignes.push_back("        Fichier famille " + std::to_string(familles.RecordCount()) +
                         " enregistrements");
        Lignes.push_back("        Fichier personne " + std::to_string(personnes.RecordCount()) +
                         " enregistrements");
        Lignes.push_back(std::string(77, '*'));
    }
    return !erreurTrouve_;
}

// The ticked columns that are mapped to a custom field rather than a system one. Cibles skips
// these same columns, so their values go into no record.
std::vector<std::string> TChargementFichierCSV::ColonnesPersonnalisees(const TMappingFichier& Mapping)
{
    std::vector<std::string> noms;
    for (const auto& champ : Mapping) {
        if (champ.Valide && !champ.System) {
            noms.push_back(champ.FieldName);
        }
    }
    return noms;
}

// ---- The merge and the writing ----

// The writing of one import: the base read inside the transaction, the rows merged or added.
class TChargementFichierCSV::TEcriture {
public:
    // `journal` is shown to the user; `traces` goes to the log file and names records only by ID.
    TEcriture(TChargementFichierCSV& import, std::vector<std::string>& journal,
              std::vector<std::string>& traces, TResultat& resultat)
        : import_(import), journal_(journal), traces_(traces), resultat_(resultat),
          contexte_(members::ContexteMembres(import.base_)), rest_(contexte_.Rest())
    {}

    // Empties the base of its persons and families before the file is read into it. It must run
    // inside the transaction, so that a later failure brings them back, and before LitBase, so
    // that no deleted record is indexed for the merge.
    void Remplace()
    {
        if (!contexte_.DroitSuppression) {
            throw EChargementFichierCSV("Vous n'avez pas le droit de supprimer des personnes : l'import ne "
                                        "peut pas remplacer les personnes et les familles de la base");
        }
        const auto anciennes = rest_.RetrieveRows<data::TSQLPersonne>("ID>?", {Value(std::int64_t{0})});
        // Nothing goes while one of them is still in a tax receipt not yet validated.
        std::string enCompta;
        // All persons are checked before the first deletion, and those that block it are gathered,
        // so that the user sees the whole list in one message.
        for (const auto& personne : anciennes) {
            if (members::TGerePersonne::ExisteCerfaNonValide(rest_, personne.ID)) {
                enCompta += "\n    " + personne.Prenom + " " + personne.Nom +
                            " (ID=" + std::to_string(personne.ID) + ")";
            }
        }
        if (!enCompta.empty()) {
            throw EChargementFichierCSV(
                "Ces personnes sont utilisées en comptabilité, dans le cadre de reçus "
                "fiscaux non validés, elles ne peuvent donc pas être effacées :" +
                enCompta);
        }
        journal_.emplace_back("** Suppression des personnes et des familles de la base **");
        // Persons go before families, so no person is left pointing to a family already deleted.
        for (const auto& personne : anciennes) {
            members::TGerePersonne::EffacePersonne(contexte_, personne);
            ++resultat_.PersonnesEffacees;
        }
        for (const auto& famille : rest_.RetrieveRows<data::TSQLFamille>("ID>?", {Value(std::int64_t{0})})) {
            members::TGereFamille::EffaceFamille(contexte_, famille);
            ++resultat_.FamillesEffacees;
        }
        journal_.push_back("    " + std::to_string(resultat_.PersonnesEffacees) + " personnes et " +
                           std::to_string(resultat_.FamillesEffacees) + " familles supprimées");
        journal_.emplace_back();
    }

    // Fills the index used by the merge. Both queries are ordered by ID and the index keeps the
    // first entry, so among equal records of the base the one with the lowest ID receives the
    // merge.
    void LitBase()
    {
        auto& connection = import_.base_.Connection();
        const auto personnes = connection.CreateMemory(
            "SELECT ID, Email, Nom, Prenom, CodePostal, Ville FROM Personne ORDER BY ID", {});
        for (int i = 0; i < personnes->RecordCount(); ++i) {
            // The cells are always wrapped as present values, so a blank in the base takes part in
            // the comparison as an empty text and every record gets a complete key.
            const auto t = [&](int c) {
                return std::optional<std::string>(personnes->CellAt(i, c).ToText());
            };
            index_.AjoutePersonne(personnes->CellAt(i, 0).ToInt64(), {t(1), t(2), t(3), t(4), t(5)});
        }
        const auto familles = connection.CreateMemory("SELECT ID, ClasserSous, Adresse1, Adresse2, Adresse3, "
                                                      "CodePostal, Ville FROM Famille ORDER BY ID",
                                                      {});
        for (int i = 0; i < familles->RecordCount(); ++i) {
            const auto t = [&](int c) { return std::optional<std::string>(familles->CellAt(i, c).ToText()); };
            index_.AjouteFamille(familles->CellAt(i, 0).ToInt64(), {t(1), t(2), t(3), t(4), t(5), t(6)});
        }
    }

    // Persons and families of the file that the base already has are updated and leave the
    // file's tables; the family numbers they had go to the base's families.
    void Fusion()
    {
        auto& personnes = *import_.tablePersonne_;
        auto& familles = *import_.tableFamille_;
        journal_.push_back(std::string(35, '*'));
        journal_.emplace_back("** Résultat algorithme de fusion **");
        journal_.push_back(std::string(35, '*'));
        journal_.emplace_back();
        journal_.emplace_back();
        journal_.emplace_back("** Analyse par les personnes **");
        journal_.emplace_back();
        const int champFamille = personnes.FindField(EncP("Famille"));
        std::set<std::string> famillesVues;
        // A filter left on the table would hide persons from the merge.
        personnes.SetFiltered(false);
        personnes.First();
        // Next is called just for the rows that stay. After Delete the loop relies on the cursor
        // standing on the following row; a Next there would skip a person.
        while (!personnes.Eof()) {
            const TID id = index_.CherchePersonneBase(CriteresPersonne(personnes));
            if (id == 0) {
                personnes.Next();
                continue;
            }
            // Reads the current row of the file's table, so it must run before the Delete below.
            const TID familleBase = MetAJourPersonne(id);
            ++resultat_.PersonnesFusionnees;
            const std::string numero = foundation::Minuscule(Texte(personnes, champFamille));
            // The first merged person of a file family decides where the whole family goes. If it
            // is in family 12 of the base and the file calls its family "41", then "41" leads to
            // 12, and the new persons of "41" will join 12 as well.
            if (famillesVues.insert(numero).second) {
                resultat_.Familles.try_emplace(numero, familleBase);
                // The search also places the cursor on the family's row, which MetAJourFamille
                // then reads.
                if (familles.LocateIgnoringCase(EncF("Numero"), Value(numero))) {
                    MetAJourFamille(familleBase);
                    ++resultat_.FamillesFusionnees;
                }
            }
            personnes.Delete();
        }
        // Merged families leave the file's table, otherwise AjouteFamilles would add them a second
        // time. A number that names a family of the base alone has no row here and is passed over.
        for (const auto& numero : famillesVues) {
            if (familles.LocateIgnoringCase(EncF("Numero"), Value(numero))) {
                familles.Delete();
            }
        }
        journal_.emplace_back();
        journal_.emplace_back("** Analyse des familles vides **");
        journal_.emplace_back();
        familles.First();
        while (!familles.Eof()) {
            // What remains are families none of whose persons was merged; these are compared by
            // ClasserSous and address.
            const TID id = index_.ChercheFamilleBase(CriteresFamille(familles));
            if (id == 0) {
                familles.Next();
                continue;
            }
            // Recorded before the row is deleted, so that the persons of this family still find
            // the base's family in AjoutePersonnes.
            resultat_.Familles.try_emplace(foundation::Minuscule(Texte(familles, EncF("Numero"))), id);
            MetAJourFamille(id);
            ++resultat_.FamillesFusionnees;
            familles.Delete();
        }
        // A person without town nor postal code takes the address of its family of the file.
        static const char* const kAdresse[] = {"Adresse1",   "Adresse2", "Adresse3", "Lieudit",
                                               "CodePostal", "CodeRue",  "Routage",  "Ville",
                                               "Pays",       "Telperso", "Faxperso"};
        // Holds row positions, so it is built after the last deletion from the families' table.
        // Merged families are gone by then: a person of one of them finds no place and keeps its
        // blank address.
        std::map<std::string, int> placeFamille;
        const int champNumF = familles.FindField(EncF("Numero"));
        for (int i = 0; champNumF >= 0 && i < familles.RecordCount(); ++i) {
            placeFamille.try_emplace(foundation::Minuscule(familles.CellAt(i, champNumF).ToText()), i);
        }
        const int champVille = personnes.FindField(EncP("Ville", true));
        const int champCP = personnes.FindField(EncP("CodePostal", true));
        for (personnes.First(); !personnes.Eof(); personnes.Next()) {
            // One of the two values is enough to count as an address of its own, which is then
            // left whole rather than mixed with the family's.
            if (!Texte(personnes, champVille).empty() || !Texte(personnes, champCP).empty()) {
                continue;
            }
            const auto place = placeFamille.find(foundation::Minuscule(Texte(personnes, champFamille)));
            if (place == placeFamille.end()) {
                continue;
            }
            data::EditGuard edition(personnes);
            personnes.SetFieldValue(EncP("AdresseFamille", true), Value(true));
            // The address is copied as a set, blank family cells included, so no old part of the
            // person's remains among the copied fields. Email is not in the list and stays the
            // person's own.
            for (const char* champ : kAdresse) {
                const int source = familles.FindField(EncF(champ, true));
                const int cible = personnes.FindField(EncP(champ, true));
                if (source >= 0 && cible >= 0) {
                    personnes.SetCell(cible, familles.CellAt(place->second, source));
                }
            }
            edition.Post();
        }
    }

    // Adds the families the merge left. It must run before AjoutePersonnes, which needs the base
    // ID of each of them.
    void AjouteFamilles(const std::string& description)
    {
        auto& familles = *import_.tableFamille_;
        journal_.push_back(std::string(25, '*'));
        journal_.emplace_back("** IMPORT DES FAMILLES **");
        journal_.push_back(std::string(25, '*'));
        // Numero and ID are left out because the number in the file's table is a provisional one
        // that serves to link the two files.
        const auto cibles =
            Cibles(data::TSQLFamille::StaticClass(), familles, import_.MappingFamille, {"Numero", "ID"});
        const int champNumero = familles.FindField(EncF("Numero"));
        for (familles.First(); !familles.Eof(); familles.Next()) {
            data::TSQLFamille famille;
            // These values are set before Copie, so that the columns of the file can replace them.
            famille.Datecreation = foundation::DateOf(contexte_.Maintenant());
            famille.Pays = "France";
            famille.Secteur.value = contexte_.Secteur;
            Copie(familles, cibles, famille, {"ClasserSous", "Ville"});
            Ajoute(famille, description);
            // Read after Ajoute, since the record has its ID just once it is saved.
            resultat_.Familles[foundation::Minuscule(Texte(familles, champNumero))] = famille.ID;
            ++resultat_.FamillesAjoutees;
            traces_.push_back("Famille ajoutée : ID=" + std::to_string(famille.ID));
            journal_.emplace_back("Ajout à la base de la famille ");
            journal_.push_back("    " + famille.Intitule + " (" + famille.ClasserSous + ")");
            journal_.push_back("    " + LigneAdresse(famille));
            journal_.emplace_back();
        }
    }

    // Adds the persons the merge left. Every family they may belong to must by now be in the base
    // and, when it came from the file, in the map of the result.
    void AjoutePersonnes(const std::string& description)
    {
        auto& personnes = *import_.tablePersonne_;
        journal_.push_back(std::string(26, '*'));
        journal_.emplace_back("** IMPORT DES PERSONNES **");
        journal_.push_back(std::string(26, '*'));
        // Famille is left out of the copy because the file holds its own family number there, not
        // the ID that the record needs.
        const auto cibles = Cibles(data::TSQLPersonne::StaticClass(), personnes, import_.MappingPersonne,
                                   {"Numero", "ID", "Famille"});
        const int champFamille = personnes.FindField(EncP("Famille"));
        const int champNumero = personnes.FindField(EncP("Numero"));
        for (personnes.First(); !personnes.Eof(); personnes.Next()) {
            data::TSQLPersonne personne;
            personne.Datecreation = foundation::DateOf(contexte_.Maintenant());
            personne.Pays = "France";
            personne.Secteur.value = contexte_.Secteur;
            personne.PersoJuridique = "Personne Physique";
            Copie(personnes, cibles, personne, {"Nom", "Ville"});
            // Throws when the family cannot be found, which ends the whole import rather than
            // leaving a person without family.
            personne.Famille.value = FamilleDe(Texte(personnes, champFamille), Texte(personnes, champNumero));
            Ajoute(personne, description);
            ++resultat_.PersonnesAjoutees;
            traces_.push_back("Personne ajoutée : ID=" + std::to_string(personne.ID));
            journal_.emplace_back("Ajout à la base de la personne ");
            journal_.push_back("    " + personne.Titre + " " + personne.Prenom + " " + personne.Nom);
            journal_.push_back("    " + LigneAdresse(personne));
            journal_.emplace_back();
        }
    }

private:
    // A column of the file table and the record field it goes into.
    struct TCible {
        int Champ;
        // Points into the class's description and is not owned here.
        const foundation::PropertyDescriptor* Propriete;
    };

    // Without `requis` an unmapped field gives an empty name, for columns that may be absent. With
    // it the field's own name is given, which finds the columns added to every table, such as
    // Ville.
    std::string EncP(const std::string& champ, bool requis = false) const
    {
        return EncodernameFromFieldname(import_.MappingPersonne, champ, requis);
    }
    std::string EncF(const std::string& champ, bool requis = false) const
    {
        return EncodernameFromFieldname(import_.MappingFamille, champ, requis);
    }

    // A value of the file that its mapping does not give is none.
    std::optional<std::string> Valeur(const TQDCustomDataSet& table, const TMappingFichier& mapping,
                                      const char* champ) const
    {
        // Asks with `requis`, so that an address column added without a mapping row is still read.
        const std::string colonne = EncodernameFromFieldname(mapping, champ, true);
        const int i = table.FindField(colonne);
        if (i < 0) {
            return std::nullopt;
        }
        return table.Cell(i).ToText();
    }

    // Reads the current row. A field without a column stays missing rather than empty, and a
    // missing value keeps the whole name key from matching.
    TCriteresPersonne CriteresPersonne(const TQDCustomDataSet& t) const
    {
        const auto& m = import_.MappingPersonne;
        return {Valeur(t, m, "Email"), Valeur(t, m, "Nom"), Valeur(t, m, "Prenom"),
                Valeur(t, m, "CodePostal"), Valeur(t, m, "Ville")};
    }

    TCriteresFamille CriteresFamille(const TQDCustomDataSet& t) const
    {
        const auto& m = import_.MappingFamille;
        return {Valeur(t, m, "ClasserSous"), Valeur(t, m, "Adresse1"),   Valeur(t, m, "Adresse2"),
                Valeur(t, m, "Adresse3"),    Valeur(t, m, "CodePostal"), Valeur(t, m, "Ville")};
    }

    // The record fields the file's columns go into: a mapped column into its system field; a
    // column the mapping does not name (the fields every file table has) into the field of its
    // name; a custom field's column nowhere. With `seulementMappes`, only mapped columns.
    static std::vector<TCible> Cibles(const foundation::ClassDescriptor& classe,
                                      const TQDCustomDataSet& table, const TMappingFichier& mapping,
                                      const std::vector<std::string>& exclus, bool seulementMappes = false)
    {
        std::vector<TCible> cibles;
        for (int i = 0; i < table.FieldCount(); ++i) {
            const std::string& colonne = table.FieldDefs()[static_cast<std::size_t>(i)].Name;
            // The table's columns carry encoded names, so a column is tied to its mapping row by
            // that name and not by the name in the file.
            const auto ligne = std::ranges::find_if(mapping, [&colonne](const TField_CadreChargeChamps& c) {
                return c.Valide && foundation::SameText(c.EncoderName, colonne);
            });
            std::string champ;
            if (ligne != mapping.end()) {
                if (!ligne->System) {
                    continue;
                }
                champ = ligne->FieldName;
            } else if (!seulementMappes && !MappeSur(mapping, colonne)) {
                champ = colonne;
            } else {
                continue;
            }
            const bool exclu = std::ranges::any_of(
                exclus, [&champ](const std::string& e) { return foundation::SameText(e, champ); });
            // Refused whatever list the caller gives, so a file cannot fill these fields of a
            // record.
            static const char* const kJamais[] = {"Signature", "Data"};
            const bool jamais = std::ranges::any_of(
                kJamais, [&champ](const char* e) { return foundation::SameText(e, champ); });
            // A column whose name is no property of the record is dropped silently, as are
            // properties that cannot be written.
            const auto* propriete = classe.FindProperty(champ);
            if (!exclu && !jamais && propriete != nullptr && propriete->IsWritable() &&
                propriete->IsValueType()) {
                cibles.push_back({i, propriete});
            }
        }
        return cibles;
    }

    // Whether a column of the file is mapped onto the system field `champ`.
    static bool MappeSur(const TMappingFichier& mapping, const std::string& champ)
    {
        return std::ranges::any_of(mapping, [&champ](const TField_CadreChargeChamps& c) {
            return c.Valide && c.System && foundation::SameText(c.FieldName, champ);
        });
    }

    // Copies the current row into a record. Without `fusion` the file's values replace those set
    // before; with it, blank cells are skipped and the two memo fields grow instead of being
    // replaced.
    void Copie(const TQDCustomDataSet& table, const std::vector<TCible>& cibles, data::TSQLRecord& fiche,
               const std::vector<std::string>& majuscules, bool fusion = false) const
    {
        for (const auto& cible : cibles) {
            Value v = table.Cell(cible.Champ);
            // A merge keeps the base's value where the file's cell is blank.
            if (fusion && (v.HoldsNoValue() || v.ToText().empty())) {
                continue;
            }
            const std::string& nom = cible.Propriete->Name();
            // The file's memo goes after the base's on a new line: "A" in the base and "B" in the
            // file give "A\rB". An empty memo takes the new text without the separator.
            if (fusion && (foundation::SameText(nom, "Memo") || foundation::SameText(nom, "MemoPerso"))) {
                const std::string ajout = v.ToText();
                if (!ajout.empty()) {
                    std::string memo = cible.Propriete->GetValue(fiche).ToText();
                    memo += memo.empty() ? ajout : "\r" + ajout;
                    cible.Propriete->SetValue(fiche, Value(memo));
                }
                continue;
            }
            // A null goes into a text field as an empty text, even over a value set before the
            // copy. For other types the field keeps what it had.
            if (v.HoldsNoValue()) {
                if (cible.Propriete->Type() != foundation::PropertyType::Text) {
                    continue;
                }
                v = Value(std::string());
            }
            // Done at writing, so that the record has the form the base uses and the next import
            // can match it.
            if (std::ranges::any_of(majuscules,
                                    [&nom](const std::string& m) { return foundation::SameText(m, nom); })) {
                v = Value(foundation::MajusculeSansAccent(v.ToText()));
            }
            cible.Propriete->SetValue(fiche, v);
        }
    }

    // Saves a new record of either type and enters it in the audit trail. The caller can read the
    // ID from the record afterwards.
    template <class T>
    void Ajoute(T& fiche, const std::string& description)
    {
        // The end of retention of a new row, unless the file gave it.
        if (!fiche.DateFinConservation) {
            members::TGerePersonne::DateConservation(contexte_, fiche);
        } else {
            fiche.Datemodification = contexte_.Maintenant();
        }
        // The zero marks the record as not yet in the base. The audit entry is made after the
        // save, when the record has its ID.
        fiche.ID = 0;
        fiche.SigneEtSauve(rest_, contexte_.PisteAudit.Signer());
        contexte_.PisteAudit.RecordAdd(members::NomTable(T::StaticClass()), fiche, description);
    }

    // Saves a record that is already in the base. `ancienne` must be a copy taken before any field
    // changed, as the audit entry receives both states.
    template <class T>
    void Met_A_Jour(T& fiche, const T& ancienne, const std::string& description)
    {
        fiche.Datemodification = contexte_.Maintenant();
        fiche.SigneEtSauve(rest_, contexte_.PisteAudit.Signer(), true);
        contexte_.PisteAudit.RecordUpdate(members::NomTable(T::StaticClass()), ancienne, fiche, description);
    }

    // Merges the current row of the persons' table into the base's person and answers the ID of
    // that person's family. The family itself is not changed: Famille is among the excluded
    // fields.
    TID MetAJourPersonne(TID id)
    {
        data::TSQLPersonne personne;
        if (!rest_.Retrieve(id, personne)) {
            throw EChargementFichierCSV("La personne " + std::to_string(id) + " n'existe plus");
        }
        // Copied before Copie changes the record, for the audit entry.
        const data::TSQLPersonne ancienne = personne;
        const auto& table = *import_.tablePersonne_;
        // The journal is written before the merge, so that its first half shows what the base held
        // and the second what the file brings. "nc" stands for a column the file's table lacks.
        journal_.emplace_back("Remplacement des informations de la personne ");
        journal_.push_back("    " + personne.Titre + " " + personne.Prenom + " " + personne.Nom +
                           " (ID=" + std::to_string(id) + ")");
        journal_.push_back("    " + LigneAdresse(personne));
        journal_.emplace_back("dans la base de données ArDeLa-WEB en ligne");
        journal_.emplace_back("par ");
        const auto& m = import_.MappingPersonne;
        journal_.push_back("    " + Valeur(table, m, "Titre").value_or("nc") + " " +
                           Valeur(table, m, "Prenom").value_or("nc") + " " +
                           Valeur(table, m, "Nom").value_or("nc"));
        journal_.push_back("    " + LigneAdresse(table, m));
        journal_.emplace_back("du fichier à importer");
        journal_.emplace_back();
        const TID famille = personne.Famille.value;
        // Just the mapped columns are used, so the columns added to every table play no part in a
        // merge. InfoCompte is left out here, though not when a person is added.
        Copie(table,
              Cibles(data::TSQLPersonne::StaticClass(), table, m, {"Numero", "ID", "InfoCompte", "Famille"},
                     true),
              personne, {"Nom", "Ville"}, true);
        Met_A_Jour(personne, ancienne, "Mise à jour durant l'import de " + SansDossier(import_.NomPersonne));
        traces_.push_back("Personne mise à jour : ID=" + std::to_string(id));
        return famille;
    }

    // Merges the current row of the families' table into the base's family. The caller must have
    // placed the cursor on that row, by a search or in its own loop.
    void MetAJourFamille(TID id)
    {
        data::TSQLFamille famille;
        if (!rest_.Retrieve(id, famille)) {
            throw EChargementFichierCSV("La famille " + std::to_string(id) + " n'existe plus");
        }
        const data::TSQLFamille ancienne = famille;
        const auto& table = *import_.tableFamille_;
        const auto& m = import_.MappingFamille;
        journal_.emplace_back("Remplacement des informations de la famille ");
        journal_.push_back("    " + famille.Intitule + " - " + famille.ClasserSous +
                           " (ID=" + std::to_string(id) + ")");
        journal_.push_back("    " + LigneAdresse(famille));
        journal_.emplace_back("dans la base de données ArDeLa-WEB en ligne");
        journal_.emplace_back("par ");
        journal_.push_back("    " + Valeur(table, m, "Intitule").value_or("nc") + " - " +
                           Valeur(table, m, "ClasserSous").value_or("nc"));
        journal_.push_back("    " + LigneAdresse(table, m));
        journal_.emplace_back("du fichier à importer");
        journal_.emplace_back();
        Copie(table, Cibles(data::TSQLFamille::StaticClass(), table, m, {"Numero", "ID"}, true), famille,
              {"ClasserSous", "Ville"}, true);
        Met_A_Jour(famille, ancienne, "Mise à jour durant l'import de " + SansDossier(import_.NomFamille));
        traces_.push_back("Famille mise à jour : ID=" + std::to_string(id));
    }

    // The family a new person goes into: the base's family its file family went to, else a
    // family of the base of that number.
    TID FamilleDe(const std::string& numero, const std::string& personne)
    {
        // The map is asked first: it holds the families merged and those added, under the
        // provisional numbers of the test.
        if (const auto it = resultat_.Familles.find(foundation::Minuscule(numero));
            it != resultat_.Familles.end()) {
            return it->second;
        }
        const std::int64_t id = Value(numero).ToInt64Or(0);
        // Loaded just to prove that the family exists; its content is not used.
        data::TSQLFamille famille;
        if (id <= 0 || !rest_.Retrieve(id, famille)) {
            throw EChargementFichierCSV("La personne numéro " + personne + " est dans la famille \"" +
                                        numero + "\" que ni le fichier ni la base n'ont");
        }
        return id;
    }

    // The address of a record, on one line for the journal. Empty parts keep their dashes, so that
    // the two addresses of a merge can be compared place by place.
    static std::string LigneAdresse(const data::TSQLTableWithPersoAndAdresse& f)
    {
        return f.Adresse1 + " - " + f.Adresse2 + " - " + f.Adresse3 + " - " + f.CodePostal + " - " + f.Ville;
    }
    // The same line from the current row of a file's table, with "nc" for a missing column; a
    // blank cell shows as empty.
    std::string LigneAdresse(const TQDCustomDataSet& t, const TMappingFichier& m) const
    {
        return Valeur(t, m, "Adresse1").value_or("nc") + " - " + Valeur(t, m, "Adresse2").value_or("nc") +
               " - " + Valeur(t, m, "Adresse3").value_or("nc") + " - " +
               Valeur(t, m, "CodePostal").value_or("nc") + " - " + Valeur(t, m, "Ville").value_or("nc");
    }

    TChargementFichierCSV& import_;
    std::vector<std::string>& journal_;
    std::vector<std::string>& traces_;
    // Belongs to Importe. Its map of families is also working data: Fusion and AjouteFamilles fill
    // it and FamilleDe reads it.
    TResultat& resultat_;
    // Must stay declared before rest_, which is taken from it: members are initialised in the
    // order of their declaration, whatever order the constructor's list has.
    members::TContexteMembres contexte_;
    data::TSQLRest& rest_;
    TIndexBase index_;
};

// Makes the import and gives its outcome. The refusals before the first try are thrown to the
// caller; a failure after it is caught, undone and described in the result's Erreur and in the
// journal.
TChargementFichierCSV::TResultat TChargementFichierCSV::Importe(bool Remplacer, const std::string& Sauvegarde,
                                                                std::vector<std::string>& Journal,
                                                                foundation::TProgressEvent Progression)
{
    if (importe_) {
        throw EChargementFichierCSV("L'import a déjà été fait");
    }
    if (!tableFamille_ || !tablePersonne_ || erreurTrouve_) {
        throw EChargementFichierCSV("Le test de cohérence doit réussir avant l'import");
    }
    VerifieImportPossible(base_.RestClient());
    // Set before the work starts and not cleared on failure, so a failed import refuses a second
    // call as well. The refusals above come earlier and leave it unset.
    importe_ = true;
    TResultat resultat;
    std::vector<std::string> traces;
    // The file tables as the test left them, so that a failed import leaves them whole.
    TQDMemoryTable familles;
    familles.LoadFromDataSet(*tableFamille_);
    TQDMemoryTable personnes;
    personnes.LoadFromDataSet(*tablePersonne_);
    try {
        if (Remplacer) {
            if (Progression) {
                Progression(0, 4, "Sauvegarde de la base");
            }
            // Taken before the transaction opens and before anything is deleted. If it fails, the
            // exception goes to the handler below and nothing has been removed.
            session::EnregistreSauvegardeBase(base_, Sauvegarde, {});
            resultat.Sauvegarde = Sauvegarde;
            Journal.push_back("Sauvegarde de la base avant l'import : " + Sauvegarde);
            Journal.emplace_back();
        }
        TEcriture ecriture(*this, Journal, traces, resultat);
        // Declared inside the try block: when an exception leaves it, this object is destroyed
        // before the handler runs, so the writes without Commit are undone by the time the failure
        // is reported.
        data::TScopedTransaction transaction(base_.RestClient());
        if (Remplacer) {
            ecriture.Remplace();
        }
        // The order of the next steps matters: the index must hold the base as the replacement
        // left it, the merge must take out known rows before any are added, and families must have
        // their IDs before persons refer to them.
        ecriture.LitBase();
        if (Progression) {
            Progression(1, 4, "Fusion");
        }
        ecriture.Fusion();
        if (Progression) {
            Progression(2, 4, "Import du fichier \"Famille\"");
        }
        ecriture.AjouteFamilles("Import depuis " + SansDossier(NomFamille));
        if (Progression) {
            Progression(3, 4, "Import du fichier \"Personne\"");
        }
        ecriture.AjoutePersonnes("Import depuis " + SansDossier(NomPersonne));
        // The member counts are brought up to date once all persons are in place, and within the
        // transaction, so that they are undone with the rest on failure.
        members::TGereFamille::MetAjour_NombreMembre(base_.Connection());
        transaction.Commit();
        if (Progression) {
            Progression(4, 4, "");
        }
    } catch (const std::exception& e) {
        // Starts from a fresh result, because the counts and the family map describe writes that
        // no longer exist. The path of the backup is kept, since that file was made outside the
        // transaction.
        TResultat echec;
        echec.Sauvegarde = resultat.Sauvegarde;
        echec.Erreur = e.what();
        resultat = std::move(echec);
        traces.clear(); // rolled back
        Journal.emplace_back();
        Journal.push_back("ERREUR : " + std::string(e.what()));
        Journal.emplace_back("L'import est annulé : la base n'a pas été modifiée");
        // Puts back the rows as they were after the test, with the cleaned values and provisional
        // numbers.
        tableFamille_ = std::make_unique<TQDMemoryTable>();
        tableFamille_->LoadFromDataSet(familles);
        tablePersonne_ = std::make_unique<TQDMemoryTable>();
        tablePersonne_->LoadFromDataSet(personnes);
    }
    // The log goes beside the family file, or beside the person file when no family file was
    // chosen.
    const std::string dossier = NomFamille.empty() ? std::filesystem::path(NomPersonne).parent_path().string()
                                                   : std::filesystem::path(NomFamille).parent_path().string();
    resultat.Log = (std::filesystem::path(dossier) / kLogImport).string();
    try {
        foundation::EcritFichierSur(resultat.Log, TexteDuLog(resultat, traces));
    } catch (const std::exception& e) {
        // A log that cannot be written does not change the outcome of the import. The journal
        // tells the user, and the empty path tells the caller that there is no file.
        Journal.push_back("Le journal n'a pas pu être écrit dans " + resultat.Log + " : " + e.what());
        resultat.Log.clear();
    }
    return resultat;
}

} // namespace ardela::exchange
