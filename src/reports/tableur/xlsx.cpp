/*
 * Turns a workbook into .xlsx bytes or a .xlsx file through libxlsxwriter, and builds one back
 * from such bytes with libzip and pugixml. Writing has two entries that meet in EcritVers, which
 * needs a named file, hence the temporaries. Reading goes from the zip to the relations, then to
 * the shared texts and styles, and last to the sheets, whose cells point into those two lists by
 * position. Size, tag and cell counters run across the whole file, so that many small parts cannot
 * add up past the limits. What is read goes into a local workbook that replaces the caller's at
 * the very end.
 */
#include "reports/tableur/xlsx.h"

#include "foundation/core/scope_guard.h"
#include "foundation/files/file_util.h"
#include "foundation/text/text_codec.h"

#include <pugixml.hpp>
#include <xlsxwriter.h>
#include <zip.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <locale.h>
#include <map>
#include <sstream>
#include <stdlib.h>
#include <unistd.h>
#include <vector>

namespace ardela::reports {

namespace {

constexpr const char* kFormatNombre = "#,##0.00";
// The last three bytes before the closing quote are the UTF-8 euro sign. FormatDuCode looks for
// the same bytes, so a currency format written here is recognised when the file is read again.
constexpr const char* kFormatMonetaire = "#,##0.00\\ \"\xE2\x82\xAC\"";

// Declared noreturn so that callers can use a value right after testing it, with no return of
// their own after the refusal.
[[noreturn]] void Refuse(const std::string& raison)
{
    throw ETableur("Le fichier n'est pas un classeur lisible : " + raison, kErreurFichier);
}

// ---- writing ----

lxw_format* FormatEcrit(lxw_workbook* classeur, std::map<std::tuple<int, bool, int>, lxw_format*>& formats,
                        const FormatCellule& f)
{
    // A null format means no style to the writer, so plain cells share the default one and add
    // nothing to the map.
    if (f == FormatCellule{}) {
        return nullptr;
    }
    // The key is what makes two cells share one format: two bold, centred, plain-number cells get
    // the same pointer, even on different sheets. A property added to the written format has to
    // join this key, or cells that differ only in it would take the look of the first one met.
    const auto cle = std::make_tuple(static_cast<int>(f.Nombre), f.Gras, static_cast<int>(f.Aligne));
    if (const auto it = formats.find(cle); it != formats.end()) {
        return it->second;
    }
    lxw_format* format = workbook_add_format(classeur);
    if (format == nullptr) {
        throw ETableur("Mémoire insuffisante pour écrire le classeur", kErreurFichier);
    }
    if (f.Gras) {
        format_set_bold(format);
    }
    switch (f.Aligne) {
    case Alignement::Gauche:
        format_set_align(format, LXW_ALIGN_LEFT);
        break;
    case Alignement::Centre:
        format_set_align(format, LXW_ALIGN_CENTER);
        break;
    case Alignement::Droite:
        format_set_align(format, LXW_ALIGN_RIGHT);
        break;
    case Alignement::Standard:
        break;
    }
    if (f.Nombre == FormatNombre::Nombre) {
        format_set_num_format(format, kFormatNombre);
    } else if (f.Nombre == FormatNombre::Monetaire) {
        format_set_num_format(format, kFormatMonetaire);
    }
    formats.emplace(cle, format);
    return format;
}

// Turns the writer's return codes into exceptions; the second argument names the step in the
// message. A text longer than the file format takes, for instance, comes back from the writer as a
// code and stops the save here.
void Verifie(lxw_error erreur, const char* quoi)
{
    if (erreur != LXW_NO_ERROR) {
        throw ETableur(std::string("Écriture du classeur impossible (") + quoi +
                           ") : " + lxw_strerror(erreur),
                       kErreurFichier);
    }
}

void EcritCellule(lxw_worksheet* ws, lxw_format* format, int l, int c, const Cellule& cellule)
{
    const auto ligne = static_cast<lxw_row_t>(l);
    const auto colonne = static_cast<lxw_col_t>(c);
    const auto& v = cellule.Valeur;
    if (cellule.EstFormule()) {
        // the file keeps the formula as the usual spreadsheets write it, with its last value
        const std::string texte = cellule.Calcul ? cellule.Calcul->Texte() : cellule.Saisie;
        // The writer has separate calls for a text result and a numeric one. A result that is
        // neither text nor number (empty, boolean, error) is stored as 0 beside the formula.
        if (v.Type() == ValeurCellule::Genre::Texte) {
            Verifie(worksheet_write_formula_str(ws, ligne, colonne, texte.c_str(), format, v.Texte().c_str()),
                    "formule");
        } else {
            const double valeur = v.Type() == ValeurCellule::Genre::Nombre ? v.Nombre() : 0;
            Verifie(worksheet_write_formula_num(ws, ligne, colonne, texte.c_str(), format, valeur),
                    "formule");
        }
        return;
    }
    switch (v.Type()) {
    case ValeurCellule::Genre::Vide:
        // An empty cell matters only for its format: with a null format the writer records nothing
        // for it and still returns success.
        Verifie(worksheet_write_blank(ws, ligne, colonne, format), "cellule");
        break;
    case ValeurCellule::Genre::Nombre:
        Verifie(worksheet_write_number(ws, ligne, colonne, v.Nombre(), format), "nombre");
        break;
    case ValeurCellule::Genre::Texte:
        Verifie(worksheet_write_string(ws, ligne, colonne, v.Texte().c_str(), format), "texte");
        break;
    case ValeurCellule::Genre::Booleen:
        Verifie(worksheet_write_boolean(ws, ligne, colonne, v.Booleen() ? 1 : 0, format), "booléen");
        break;
    case ValeurCellule::Genre::Erreur:
        // The writer has no call for an error constant, so the error's text goes out as a formula.
        Verifie(worksheet_write_formula(ws, ligne, colonne, TexteErreur(v.Erreur()), format), "erreur");
        break;
    }
}

// The writer formats its numbers with the C library, which follows the locale: under a French one
// 1.5 would be written "1,5", which no reader takes. The C one holds for this thread meanwhile.
class NombresC {
public:
    NombresC() : c_(newlocale(LC_NUMERIC_MASK, "C", nullptr))
    {
        // Throwing from the constructor means the destructor does not run, which is right here: no
        // locale was created and the thread's own was not yet changed.
        if (c_ == nullptr) {
            throw ETableur("Écriture du classeur impossible : format des nombres indisponible",
                           kErreurFichier);
        }
        // uselocale acts on the calling thread alone and returns what was in force, kept for the
        // destructor.
        avant_ = uselocale(c_);
    }
    ~NombresC()
    {
        // The earlier locale goes back first: freeing one that the thread still uses is undefined
        // behaviour.
        uselocale(avant_);
        freelocale(c_);
    }
    // A copy would free the same locale twice.
    NombresC(const NombresC&) = delete;
    NombresC& operator=(const NombresC&) = delete;

private:
    locale_t c_;
    locale_t avant_ = nullptr;
};

// Fills the writer's workbook in memory, sheet by sheet, then closes it, which is when the file is
// really produced. An exception on the way leaves the path to the caller, who removes it.
void EcritVers(const Classeur& classeur, const std::string& chemin)
{
    // Must stay the first local: it is destroyed last, after the guard below. The writer formats
    // its numbers inside workbook_close, so the C locale has to hold through the closing, on the
    // error path too.
    const NombresC nombres;
    lxw_workbook* wb = workbook_new(chemin.c_str());
    if (wb == nullptr) {
        throw ETableur("Écriture du classeur impossible : " + chemin, kErreurFichier);
    }
    bool ferme = false;
    // on an error half way, the workbook still goes (and its file with the temporary)
    const foundation::ScopeGuard libere([&] {
        if (!ferme) {
            workbook_close(wb);
        }
    });
    // Holds borrowed pointers: the formats belong to the workbook and are freed when it closes.
    // One map serves the sheets together.
    std::map<std::tuple<int, bool, int>, lxw_format*> formats;
    for (std::size_t i = 0; i < classeur.NombreFeuilles(); ++i) {
        const Feuille& feuille = classeur.FeuilleNumero(i);
        // The writer returns null for a name the format does not accept, such as one of more than
        // 31 characters or one already taken by another sheet.
        lxw_worksheet* ws = workbook_add_worksheet(wb, feuille.Nom().c_str());
        if (ws == nullptr) {
            throw ETableur("Nom de feuille refusé par le format du fichier : \"" + feuille.Nom() + "\"",
                           kErreurFichier);
        }
        // The same column is passed as first and last, so each width is a range of one. The writer
        // adds the cell padding to the width itself, which LitFeuille takes off again on reading.
        for (const auto& [colonne, largeur] : feuille.Largeurs()) {
            Verifie(worksheet_set_column(ws, static_cast<lxw_col_t>(colonne), static_cast<lxw_col_t>(colonne),
                                         largeur, nullptr),
                    "largeur de colonne");
        }
        for (const auto& [cle, cellule] : feuille.Cellules()) {
            EcritCellule(ws, FormatEcrit(wb, formats, cellule.Format), cle.first, cle.second, cellule);
        }
        // The zone's corners are put in order first: one going from B5 to A1 is written as rows 0
        // to 4 and columns 0 to 1.
        if (const auto& zone = feuille.ZoneImpression()) {
            Verifie(worksheet_print_area(
                        ws, static_cast<lxw_row_t>(std::min(zone->Debut.Ligne, zone->Fin.Ligne)),
                        static_cast<lxw_col_t>(std::min(zone->Debut.Colonne, zone->Fin.Colonne)),
                        static_cast<lxw_row_t>(std::max(zone->Debut.Ligne, zone->Fin.Ligne)),
                        static_cast<lxw_col_t>(std::max(zone->Debut.Colonne, zone->Fin.Colonne))),
                    "zone d'impression");
        }
    }
    // Set before the call, not after: workbook_close frees the workbook even when it fails. If
    // Verifie then throws, the guard must not close it a second time.
    ferme = true;
    Verifie(workbook_close(wb), "fermeture");
}

// ---- reading ----

// The parts of the file, read by name within the limits.
class Archive {
public:
    // The zip is read in place: the 0 tells libzip not to free the buffer, and it makes no copy,
    // so the bytes must outlive this object.
    explicit Archive(std::string_view octets)
    {
        zip_error_t erreur;
        zip_error_init(&erreur);
        zip_source_t* source = zip_source_buffer_create(octets.data(), octets.size(), 0, &erreur);
        if (source == nullptr) {
            zip_error_fini(&erreur);
            Refuse("archive illisible");
        }
        // ZIP_CHECKCONS makes libzip compare the archive's directory with its entries and fail on
        // a mismatch. On success the archive owns the source; on failure the source is still ours,
        // which is why the branch below frees it.
        archive_ = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &erreur);
        zip_error_fini(&erreur);
        if (archive_ == nullptr) {
            zip_source_free(source);
            Refuse("archive zip endommagée");
        }
    }
    // Closes without writing anything back, and releases the source with it.
    ~Archive() { zip_discard(archive_); }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    bool Existe(const std::string& nom) const { return zip_name_locate(archive_, nom.c_str(), 0) >= 0; }

    // Decompresses one part into memory by blocks of at most 64 KB, then counts its tags before a
    // caller hands it to the parser. A missing part is refused, so optional ones are tested with
    // Existe first.
    std::string Lit(const std::string& nom)
    {
        const zip_int64_t index = zip_name_locate(archive_, nom.c_str(), 0);
        if (index < 0) {
            Refuse("partie \"" + nom + "\" absente");
        }
        zip_file_t* f = zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), 0);
        if (f == nullptr) {
            Refuse("partie \"" + nom + "\" illisible");
        }
        // Runs on the refusals below as well, which leave by exception.
        const foundation::ScopeGuard ferme([f] { zip_fclose(f); });
        std::string contenu;
        char tampon[65536];
        while (true) {
            const zip_int64_t lu = zip_fread(f, tampon, sizeof tampon);
            if (lu < 0) {
                Refuse("partie \"" + nom + "\" endommagée");
            }
            if (lu == 0) {
                break;
            }
            // counted as it comes out, whatever the archive claims: a bomb stops here
            total_ += static_cast<std::size_t>(lu);
            // Tested before the block is appended, so the text never grows past the limit for one
            // part. The second test bounds the sum of the parts read so far.
            if (contenu.size() + static_cast<std::size_t>(lu) > kXlsxEntreeMax || total_ > kXlsxTotalMax) {
                Refuse("partie \"" + nom + "\" trop volumineuse une fois décompressée");
            }
            contenu.append(tampon, static_cast<std::size_t>(lu));
        }
        // an opening tag or an attribute each: an upper bound of what the parser builds
        for (std::size_t i = 0; i < contenu.size(); ++i) {
            // For <c r="A1"><v>5</v></c> this counts 3: two opening tags and one "=", the closing
            // tags being left out. An "=" inside a text counts too, which can only raise the
            // figure. The size test keeps the look at the next character within the text.
            if ((contenu[i] == '<' && (i + 1 == contenu.size() || contenu[i + 1] != '/')) ||
                contenu[i] == '=') {
                ++balises_;
            }
        }
        if (balises_ > kXlsxBalisesMax) {
            Refuse("partie \"" + nom + "\" de trop de balises");
        }
        return contenu;
    }

private:
    zip_t* archive_ = nullptr;
    // Neither counter is reset between parts: they bound the file as a whole, and a part read
    // twice counts twice.
    std::size_t total_ = 0;
    std::size_t balises_ = 0;
};

// Drops a namespace prefix, so "x:row" and "row" both answer "row": some programs write the main
// elements with a prefix. The result points into the name given and lives no longer than it.
std::string_view NomLocal(const char* nom)
{
    const std::string_view n(nom);
    const auto deuxPoints = n.find(':');
    return deuxPoints == std::string_view::npos ? n : n.substr(deuxPoints + 1);
}

// Direct child elements with that local name, in document order. The nodes are handles into the
// document, which must stay alive while they are used. A null parent gives an empty list, so calls
// can be chained without a test at each level.
std::vector<pugi::xml_node> Enfants(const pugi::xml_node& parent, std::string_view nom)
{
    std::vector<pugi::xml_node> noeuds;
    for (auto n = parent.first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_element && NomLocal(n.name()) == nom) {
            noeuds.push_back(n);
        }
    }
    return noeuds;
}

// The first match, or a null node, which itself has no children and no attributes.
pugi::xml_node Enfant(const pugi::xml_node& parent, std::string_view nom)
{
    for (auto n = parent.first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_element && NomLocal(n.name()) == nom) {
            return n;
        }
    }
    return {};
}

// An attribute by its local name ("r:id" answers "id" when asked with prefix "r").
const char* Attribut(const pugi::xml_node& n, std::string_view nom, bool prefixe = false)
{
    for (auto a = n.first_attribute(); a; a = a.next_attribute()) {
        const std::string_view complet(a.name());
        const bool aPrefixe = complet.find(':') != std::string_view::npos;
        // What counts is whether a prefix is there, not which one. On a sheet element with
        // sheetId="1" and r:id="rId1", asking for "id" with a prefix gives "rId1"; without one it
        // gives null.
        if (aPrefixe == prefixe && NomLocal(a.name()) == nom) {
            return a.value();
        }
    }
    return nullptr;
}

class ProfondeurMax : public pugi::xml_tree_walker {
public:
    // pugixml gives the root element depth 0, so the limit is the number of levels allowed.
    // Returning false stops the walk and makes traverse return false, which Xml turns into a
    // refusal.
    bool for_each(pugi::xml_node&) override { return depth() < kXlsxProfondeurMax; }
};

// Parses a part already held within the limits by Archive. load_buffer works on its own copy, so
// the text may go once this returns; the part's name serves the messages only.
pugi::xml_document Xml(const std::string& contenu, const std::string& nom)
{
    pugi::xml_document doc;
    // no entities beyond the five predefined: pugixml expands no DTD
    const auto resultat = doc.load_buffer(contenu.data(), contenu.size(), pugi::parse_default);
    if (!resultat) {
        Refuse("XML de \"" + nom + "\" incorrect (" + resultat.description() + ")");
    }
    ProfondeurMax marcheur;
    if (!doc.traverse(marcheur)) {
        Refuse("XML de \"" + nom + "\" trop imbriqué");
    }
    return doc;
}

// Only "t" and the "t" of "r" are taken, so phonetic hints, which sit in other elements, stay out.
// Two runs "ab" and "c" give "abc"; a null node gives an empty text.
std::string TexteDe(const pugi::xml_node& n)
{
    // a text of runs: every "t" below, in order
    std::string texte;
    if (auto t = Enfant(n, "t")) {
        texte += t.text().get();
    }
    for (const auto& r : Enfants(n, "r")) {
        if (auto t = Enfant(r, "t")) {
            texte += t.text().get();
        }
    }
    return texte;
}

// Reads with from_chars, which ignores the locale and wants a point. The whole text must be used:
// "1.5" passes, while "1,5", " 1" and an empty text do not. from_chars also accepts "inf" and
// "nan", which isfinite turns away.
std::optional<double> Nombre(std::string_view texte)
{
    double x = 0;
    const auto lu = std::from_chars(texte.data(), texte.data() + texte.size(), x);
    if (lu.ec != std::errc() || lu.ptr != texte.data() + texte.size() || !std::isfinite(x)) {
        return std::nullopt;
    }
    return x;
}

// Takes a null so that the result of Attribut can be passed straight in: a missing attribute and a
// malformed one such as "12x" both give no value, and the caller chooses between a default and a
// refusal.
std::optional<long long> Entier(const char* texte)
{
    if (texte == nullptr) {
        return std::nullopt;
    }
    const std::string_view t(texte);
    long long n = 0;
    const auto lu = std::from_chars(t.data(), t.data() + t.size(), n);
    if (lu.ec != std::errc() || lu.ptr != t.data() + t.size() || t.empty()) {
        return std::nullopt;
    }
    return n;
}

// Gives the name of a part as the archive stores it, from the root and without a leading "/". From
// "xl/", "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml" and "../docProps/app.xml"
// becomes "docProps/app.xml".
std::string Chemin(const std::string& dossier, const std::string& cible)
{
    if (!cible.empty() && cible.front() == '/') {
        return cible.substr(1);
    }
    // "worksheets/sheet1.xml" beside the workbook, with its "../" resolved
    std::vector<std::string> parties;
    std::stringstream flux(dossier + cible);
    for (std::string p; std::getline(flux, p, '/');) {
        if (p == "..") {
            // A ".." above the root is dropped, so a result cannot climb out of the archive.
            if (!parties.empty()) {
                parties.pop_back();
            }
        } else if (!p.empty() && p != ".") {
            parties.push_back(p);
        }
    }
    std::string chemin;
    for (const auto& p : parties) {
        chemin += (chemin.empty() ? "" : "/") + p;
    }
    return chemin;
}

// The relations of a part: by ID, and the target of the first relation of each type (by the
// type's last word: "officeDocument", "sharedStrings", "styles").
struct Relations {
    std::map<std::string, std::string> ParId;
    std::map<std::string, std::string> ParType;
};

// A part without a relations file gives two empty maps, and LitXlsx then falls back on the usual
// names. The folder is that of the part the relations belong to, since targets are relative to it.
Relations LitRelations(Archive& archive, const std::string& nom, const std::string& dossier)
{
    Relations relations;
    if (!archive.Existe(nom)) {
        return relations;
    }
    const auto doc = Xml(archive.Lit(nom), nom);
    for (const auto& r : Enfants(Enfant(doc, "Relationships"), "Relationship")) {
        const char* id = Attribut(r, "Id");
        const char* cible = Attribut(r, "Target");
        const std::string_view type = Attribut(r, "Type") != nullptr ? Attribut(r, "Type") : "";
        if (id == nullptr || cible == nullptr) {
            continue;
        }
        relations.ParId[id] = Chemin(dossier, cible);
        // emplace keeps the first target of a type, whereas the line above lets the last one win
        // for a repeated ID. A type without "/" is taken whole, as rfind then gives npos and
        // adding 1 wraps to 0.
        relations.ParType.emplace(std::string(type.substr(type.rfind('/') + 1)), Chemin(dossier, cible));
    }
    return relations;
}

FormatNombre FormatDuCode(long long id, const std::string& code)
{
    // The euro test comes first because a currency code also contains "0.00" and would otherwise
    // pass for a plain number. IDs are tested beside the code because built-in formats are
    // normally used without a numFmt entry, so their code arrives empty.
    if (code.find("\xE2\x82\xAC") != std::string::npos || (id >= 5 && id <= 8)) {
        return FormatNombre::Monetaire;
    }
    if (id == 2 || id == 4 || (!code.empty() && code.find("0.00") != std::string::npos)) {
        return FormatNombre::Nombre;
    }
    return FormatNombre::Standard;
}

// The position in the result is the number a cell gives in its "s" attribute, so each "xf" must
// add one entry, even a plain one. No styles part gives an empty list, which LitFeuille accepts
// for style 0.
std::vector<FormatCellule> Styles(Archive& archive, const std::string& nom)
{
    std::vector<FormatCellule> styles;
    if (nom.empty() || !archive.Existe(nom)) {
        return styles;
    }
    const auto doc = Xml(archive.Lit(nom), nom);
    const auto feuille = Enfant(doc, "styleSheet");
    std::map<long long, std::string> codes;
    for (const auto& n : Enfants(Enfant(feuille, "numFmts"), "numFmt")) {
        if (const auto id = Entier(Attribut(n, "numFmtId"))) {
            const char* code = Attribut(n, "formatCode");
            codes[*id] = code != nullptr ? code : "";
        }
    }
    std::vector<bool> gras;
    for (const auto& f : Enfants(Enfant(feuille, "fonts"), "font")) {
        const auto b = Enfant(f, "b");
        const char* val = b ? Attribut(b, "val") : nullptr;
        // The bare element <b/> means bold; with a value, "1" and "true" do and <b val="0"/> does
        // not. An entry is added for each font, because "fontId" is a position in this list.
        gras.push_back(b &&
                       (val == nullptr || std::string_view(val) == "1" || std::string_view(val) == "true"));
    }
    for (const auto& xf : Enfants(Enfant(feuille, "cellXfs"), "xf")) {
        FormatCellule format;
        const long long numFmt = Entier(Attribut(xf, "numFmtId")).value_or(0);
        format.Nombre = FormatDuCode(numFmt, codes.count(numFmt) != 0 ? codes[numFmt] : std::string());
        const auto police = Entier(Attribut(xf, "fontId")).value_or(0);
        // Font 0 is let through when the file lists no fonts, and the cell is then not bold; any
        // other number must exist.
        if (police < 0 || (police > 0 && static_cast<std::size_t>(police) >= gras.size())) {
            Refuse("style de cellule sans sa police");
        }
        format.Gras =
            static_cast<std::size_t>(police) < gras.size() && gras[static_cast<std::size_t>(police)];
        if (const auto a = Enfant(xf, "alignment")) {
            const std::string_view h = Attribut(a, "horizontal") != nullptr ? Attribut(a, "horizontal") : "";
            format.Aligne = h == "left"     ? Alignement::Gauche
                            : h == "center" ? Alignement::Centre
                            : h == "right"  ? Alignement::Droite
                                            : Alignement::Standard;
        }
        styles.push_back(format);
    }
    return styles;
}

// Cells of type "s" name their text by position here, so an empty entry is kept too: skipping it
// would shift the texts after it.
std::vector<std::string> Textes(Archive& archive, const std::string& nom)
{
    std::vector<std::string> textes;
    if (nom.empty() || !archive.Existe(nom)) {
        return textes;
    }
    const auto doc = Xml(archive.Lit(nom), nom);
    for (const auto& si : Enfants(Enfant(doc, "sst"), "si")) {
        textes.push_back(TexteDe(si));
    }
    return textes;
}

// Holds references to locals of LitXlsx, so it must not outlive that call. The cell count is one
// of them: it carries over from sheet to sheet and bounds the workbook.
struct LectureFeuille {
    const std::vector<std::string>& Textes;
    const std::vector<FormatCellule>& Styles;
    std::size_t& Cellules;
};

// Fills one empty sheet: column widths first, then rows and cells in file order. Rows and columns
// are numbered from 1 in the file and from 0 in the sheet.
void LitFeuille(Feuille& feuille, const pugi::xml_document& doc, LectureFeuille& lecture)
{
    const auto ws = Enfant(doc, "worksheet");
    if (!ws) {
        Refuse("feuille \"" + feuille.Nom() + "\" sans contenu");
    }
    for (const auto& col : Enfants(Enfant(ws, "cols"), "col")) {
        const auto min = Entier(Attribut(col, "min"));
        const auto max = Entier(Attribut(col, "max"));
        const char* largeur = Attribut(col, "width");
        const auto l = largeur != nullptr ? Nombre(largeur) : std::nullopt;
        // A range without a width is accepted and sets nothing; a width that is not a number is
        // refused. The upper bound is checked before the loop below turns the columns into int.
        if (!min || !max || *min < 1 || *max < *min || *max > kColonnesMax || (largeur != nullptr && !l)) {
            Refuse("largeur de colonne incorrecte dans la feuille \"" + feuille.Nom() + "\"");
        }
        // each width set counts as a cell does: many ranges of columns are a flood of writes
        lecture.Cellules += l && *max - *min < 256 ? static_cast<std::size_t>(*max - *min + 1) : 1;
        // A width for columns 2 to 4 adds 3. A range without a width, or of more than 256 columns,
        // adds 1, since no column is set for it. The test comes before the widths are stored.
        if (lecture.Cellules > kXlsxCellulesMax) {
            Refuse("trop de cellules");
        }
        if (l && *max - *min < 256) { // a width for the whole sheet is the default width
            // the file's width holds the cell's padding (5 pixels of a 7-pixel digit)
            const double w = l.value_or(0);
            // Undoes the padding: a column of 10 characters is stored as 10.7109375, times 7 is
            // 74.98, less 5 is 69.98, divided by 7 is 9.997, rounded to 10. A width under 5 pixels
            // is kept as it is, since the subtraction would make it negative.
            const double caracteres = w * 7 >= 5 ? std::round((w * 7 - 5) / 7 * 100) / 100 : w;
            for (long long c = *min; c <= *max; ++c) {
                feuille.SetLargeurColonne(static_cast<int>(c - 1), caracteres);
            }
        }
    }
    // A shared formula already parsed, with the cell that carries its text: the others are derived
    // by their distance from that cell.
    struct Partagee {
        Formule Calcul;
        int Ligne;
        int Colonne;
    };
    // Local to the sheet, because the numbers of shared formulas start afresh in each one.
    std::map<long long, Partagee> partagees;
    int ligneCourante = -1;
    for (const auto& row : Enfants(Enfant(ws, "sheetData"), "row")) {
        // Rows count as cells do, so a flood of empty rows meets the same limit.
        if (++lecture.Cellules > kXlsxCellulesMax) {
            Refuse("trop de cellules");
        }
        if (const char* r = Attribut(row, "r")) {
            const auto n = Entier(r);
            // Row numbers must rise strictly, which rules out duplicates. Starting at -1 lets row
            // 1 through as index 0, and makes a first row without a number index 0 as well.
            if (!n || *n < 1 || *n > kLignesMax || *n - 1 <= ligneCourante) {
                Refuse("numéro de ligne incorrect dans la feuille \"" + feuille.Nom() + "\"");
            }
            ligneCourante = static_cast<int>(*n - 1);
        } else {
            ++ligneCourante;
        }
        int colonneCourante = -1;
        for (const auto& c : Enfants(row, "c")) {
            if (++lecture.Cellules > kXlsxCellulesMax) {
                Refuse("trop de cellules");
            }
            int ligne = ligneCourante;
            // A cell with a reference must lie on its row and to the right of the one before: in
            // row 3, after C3, both B3 and C4 are refused, as is $D$3. A cell without one takes
            // the next column.
            if (const char* r = Attribut(c, "r")) {
                const auto ref = LitReference(r);
                if (!ref || ref->Ligne != ligneCourante || ref->LigneAbsolue || ref->ColonneAbsolue ||
                    ref->Colonne <= colonneCourante) {
                    Refuse("référence de cellule incorrecte \"" + std::string(r) + "\"");
                }
                colonneCourante = ref->Colonne;
                ligne = ref->Ligne;
            } else if (++colonneCourante >= kColonnesMax) {
                Refuse("trop de colonnes");
            }
            const std::string lieu =
                feuille.Nom() + "!" + NomColonne(colonneCourante) + std::to_string(ligne + 1);
            const std::string_view type = Attribut(c, "t") != nullptr ? Attribut(c, "t") : "n";
            const auto v = Enfant(c, "v");
            const std::string texteV = v ? v.text().get() : "";
            ValeurCellule valeur;
            // A cell without a type is a number, and one without a value stays empty: it may be
            // there for its format or its formula alone.
            if (type == "n") {
                if (v) {
                    const auto x = Nombre(texteV);
                    if (!x) {
                        Refuse("valeur non numérique dans la cellule " + lieu);
                    }
                    valeur = ValeurCellule::DuNombre(*x);
                }
            } else if (type == "s") {
                const auto index = Entier(texteV.c_str());
                if (!index || *index < 0 || static_cast<std::size_t>(*index) >= lecture.Textes.size()) {
                    Refuse("texte partagé inconnu dans la cellule " + lieu);
                }
                valeur = ValeurCellule::DuTexte(lecture.Textes[static_cast<std::size_t>(*index)]);
            } else if (type == "b") {
                if (texteV != "0" && texteV != "1") {
                    Refuse("valeur booléenne incorrecte dans la cellule " + lieu);
                }
                valeur = ValeurCellule::DuBooleen(texteV == "1");
            } else if (type == "e") {
                const auto code = ErreurDuTexte(texteV);
                if (!code) {
                    Refuse("valeur d'erreur inconnue dans la cellule " + lieu);
                }
                valeur = ValeurCellule::DeLErreur(*code);
            } else if (type == "str" || type == "d") {
                // "str" is the text result of a formula. A date of type "d" is kept as the text
                // the file holds, not turned into a number.
                valeur = ValeurCellule::DuTexte(texteV);
            } else if (type == "inlineStr") {
                valeur = ValeurCellule::DuTexte(TexteDe(Enfant(c, "is")));
            } else {
                Refuse("type de cellule inconnu \"" + std::string(type) + "\" dans la cellule " + lieu);
            }
            // Checked once here, after the type is known, so shared, inline and formula texts obey
            // the same limit. It is counted in characters: an accented letter is one, though UTF-8
            // uses two bytes.
            if (valeur.Type() == ValeurCellule::Genre::Texte &&
                foundation::Utf8Length(valeur.Texte()) > kTexteCelluleMax) {
                Refuse("texte de plus de " + std::to_string(kTexteCelluleMax) +
                       " caractères dans la cellule " + lieu);
            }
            std::string formule;
            if (const auto f = Enfant(c, "f")) {
                formule = f.text().get();
                const std::string_view genre = Attribut(f, "t") != nullptr ? Attribut(f, "t") : "";
                // In a shared group one cell carries the text and the others just the number. If
                // B2 holds A2*2 and B4 refers to it, B4 is given that formula shifted by 2 rows
                // and 0 columns. The cell with the text has to come first in the file, or the
                // number is unknown.
                if (genre == "shared") {
                    const auto si = Entier(Attribut(f, "si"));
                    if (!si) {
                        Refuse("formule partagée sans numéro dans la cellule " + lieu);
                    }
                    if (!formule.empty()) {
                        try {
                            partagees.insert_or_assign(
                                *si, Partagee{Formule::Lit(formule), ligne, colonneCourante});
                        } catch (const ETableur&) {
                            // kept as its text: the cell shows #NAME?
                        }
                    } else if (const auto it = partagees.find(*si); it != partagees.end()) {
                        formule = it->second.Calcul
                                      .Decale(ligne - it->second.Ligne, colonneCourante - it->second.Colonne)
                                      .Texte();
                    } else {
                        Refuse("formule partagée inconnue dans la cellule " + lieu);
                    }
                }
            }
            // The value stored in the file goes in together with the formula, whose text is empty
            // for a plain cell.
            feuille.SetValeur(ligne, colonneCourante, valeur, formule);
            if (const auto s = Entier(Attribut(c, "s"))) {
                // Style 0 is accepted when the file has no styles, and the cell then keeps its
                // default format; a higher number must exist in the list.
                if (*s < 0 || (*s > 0 && static_cast<std::size_t>(*s) >= lecture.Styles.size())) {
                    Refuse("style inconnu dans la cellule " + lieu);
                }
                if (static_cast<std::size_t>(*s) < lecture.Styles.size()) {
                    feuille.SetFormat(ligne, colonneCourante, lecture.Styles[static_cast<std::size_t>(*s)]);
                }
            }
        }
    }
}

} // namespace

std::string EcritXlsx(const Classeur& classeur)
{
    // the writer only writes to a named file: a private temporary, read back and removed
    std::string chemin = (std::filesystem::temp_directory_path() / "ardela-classeur-XXXXXX").string();
    // mkstemp replaces the X's in the string itself with the name it chose and creates the file
    // for its owner alone, so the path is valid only from here on.
    const int descripteur = mkstemp(chemin.data());
    if (descripteur < 0) {
        throw ETableur("Impossible de créer un fichier temporaire", kErreurFichier);
    }
    // The writer opens the file by name, so the descriptor is not needed; creating the file
    // reserved the name.
    close(descripteur);
    const foundation::ScopeGuard efface([&] { std::remove(chemin.c_str()); });
    EcritVers(classeur, chemin);
    std::ifstream flux(chemin, std::ios::binary);
    std::string octets((std::istreambuf_iterator<char>(flux)), std::istreambuf_iterator<char>());
    if (flux.bad()) {
        throw ETableur("Lecture du classeur écrit impossible", kErreurFichier);
    }
    return octets;
}

// The writer works on a temporary, and the target's name comes into play again only once the
// workbook has closed without error.
void EcritXlsxFichier(const Classeur& classeur, const std::string& fichier)
{
    const std::string temporaire = foundation::CreeTemporaireEcriture(fichier);
    bool place = false;
    const foundation::ScopeGuard efface([&] {
        if (!place) {
            // The form with an error code does not throw for a failed removal, which matters
            // because the guard may be running while another exception is on its way.
            std::error_code ignore;
            std::filesystem::remove(temporaire, ignore);
        }
    });
    EcritVers(classeur, temporaire);
    foundation::PlaceTemporaireEcriture(temporaire, fichier);
    // Set after the move: if placing the file throws, the guard still removes the temporary.
    place = true;
}

// Checks the bytes, finds the workbook part through the relations, then reads texts and styles
// before the sheets that refer to them. A refusal at any step leaves the caller's workbook as it
// was.
void LitXlsx(Classeur& classeur, std::string_view octets)
{
    if (octets.size() > kXlsxOctetsMax) {
        Refuse("fichier trop volumineux");
    }
    // Tested before the zip signature so that the person is told which format to save in, rather
    // than that the file is not an .xlsx.
    if (octets.starts_with("\xD0\xCF\x11\xE0")) {
        throw ETableur(
            "Le format MS Excel 97-2003 (.xls) n'est pas lu : enregistrez le classeur au format .xlsx",
            kErreurFichier);
    }
    if (!octets.starts_with("PK")) {
        Refuse("ce n'est pas un fichier .xlsx");
    }
    Archive archive(octets);
    const auto racine = LitRelations(archive, "_rels/.rels", "");
    const auto principal = racine.ParType.find("officeDocument");
    const std::string nomClasseur = principal != racine.ParType.end() ? principal->second : "xl/workbook.xml";
    // "xl/workbook.xml" gives the folder "xl/" and, below, the relations part
    // "xl/_rels/workbook.xml.rels". Without any "/" the folder is empty.
    const std::string dossier = nomClasseur.substr(0, nomClasseur.rfind('/') + 1);
    const auto relations = LitRelations(
        archive, dossier + "_rels/" + nomClasseur.substr(nomClasseur.rfind('/') + 1) + ".rels", dossier);
    const auto docClasseur = Xml(archive.Lit(nomClasseur), nomClasseur);
    const auto wb = Enfant(docClasseur, "workbook");
    // The target from the relations, or else the usual name beside the workbook. Neither part is
    // required: Textes and Styles return an empty list when it is not in the archive.
    const auto partie = [&](const char* type, const char* defaut) {
        const auto it = relations.ParType.find(type);
        return it != relations.ParType.end() ? it->second : dossier + defaut;
    };
    const std::string nomTextes = partie("sharedStrings", "sharedStrings.xml");
    const std::string nomStyles = partie("styles", "styles.xml");
    const auto textes = Textes(archive, nomTextes);
    const auto styles = Styles(archive, nomStyles);
    Classeur lu;
    // Any sheet a new workbook starts with is removed, so that sheet numbers here match the file's
    // order, on which the print areas below rely.
    lu.RetireFeuilles();
    std::size_t cellules = 0;
    LectureFeuille lecture{textes, styles, cellules};
    const auto feuilles = Enfants(Enfant(wb, "sheets"), "sheet");
    if (feuilles.empty()) {
        Refuse("aucune feuille");
    }
    if (feuilles.size() > kXlsxFeuillesMax) {
        Refuse("trop de feuilles");
    }
    for (const auto& s : feuilles) {
        const char* nom = Attribut(s, "name");
        const char* id = Attribut(s, "id", true);
        const auto cible = id != nullptr ? relations.ParId.find(id) : relations.ParId.end();
        if (nom == nullptr || cible == relations.ParId.end()) {
            Refuse("feuille sans nom ou sans contenu");
        }
        Feuille& feuille = lu.AjouteFeuille(nom);
        // The parsed sheet is a temporary that lasts for this call, so the trees of two sheets are
        // not in memory together.
        LitFeuille(feuille, Xml(archive.Lit(cible->second), cible->second), lecture);
    }
    for (const auto& n : Enfants(Enfant(wb, "definedNames"), "definedName")) {
        const char* nom = Attribut(n, "name");
        const auto index = Entier(Attribut(n, "localSheetId"));
        // Other defined names are passed over, not refused. "localSheetId" is the sheet's position
        // counted from 0, which is why the sheets must be read first.
        if (nom == nullptr || std::string_view(nom) != "_xlnm.Print_Area" || !index || *index < 0 ||
            static_cast<std::size_t>(*index) >= lu.NombreFeuilles()) {
            continue;
        }
        std::string texte = n.text().get();
        // Of several areas the first is kept: "Feuil1!$A$1:$B$5,Feuil1!$D$1:$E$5" is cut at the
        // comma and, without its dollars, becomes "Feuil1!A1:B5". With no comma, find gives npos
        // and the whole text stays.
        texte = texte.substr(0, texte.find(','));
        std::string sansDollars;
        for (const char c : texte) {
            if (c != '$') {
                sansDollars += c;
            }
        }
        if (auto zone = LitPlage(sansDollars)) {
            // The sheet's name is cleared from both corners, as the zone is stored in the sheet
            // itself. A text that does not read as a range leaves the sheet without a print area.
            zone->Debut.Feuille.clear();
            zone->Fin.Feuille.clear();
            lu.FeuilleNumero(static_cast<std::size_t>(*index)).SetZoneImpression(*zone);
        }
    }
    classeur = std::move(lu);
}

// Checks the size on disk before loading anything, so an oversized file is not brought into
// memory; LitXlsx checks the bytes again for callers that hold them already.
void LitXlsxFichier(Classeur& classeur, const std::string& fichier)
{
    std::error_code erreur;
    const auto taille = std::filesystem::file_size(fichier, erreur);
    if (erreur) {
        throw ETableur("Le fichier \"" + fichier + "\" est introuvable", kErreurFichier);
    }
    if (taille > kXlsxOctetsMax) {
        Refuse("fichier trop volumineux");
    }
    std::ifstream flux(fichier, std::ios::binary);
    const std::string octets((std::istreambuf_iterator<char>(flux)), std::istreambuf_iterator<char>());
    if (flux.bad()) {
        throw ETableur("Lecture impossible du fichier \"" + fichier + "\"", kErreurFichier);
    }
    LitXlsx(classeur, octets);
}

} // namespace ardela::reports
