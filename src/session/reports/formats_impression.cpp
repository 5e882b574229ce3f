/*
 * Merges the envelope and label formats of the reference text with those of a base's document,
 * converts their text values to numbers and back, and loads one into the base's current print
 * values. TFormatsBase builds a TFormatsImpression over the base's document, the LitXxx functions
 * read an entry by index, and the EnregistreXxx functions write one. Edits touch only the document
 * in memory until TFormatsBase::Ecrit carries them to the file store. Ecrit and Efface rebuild the
 * list, so an index taken before either call may name another format afterwards.
 */
#include "session/reports/formats_impression.h"

#include "data/connection/qd_connection.h"
#include "data/files/db_file_provider.h"
#include "foundation/files/file_provider.h"
#include "foundation/serialisation/bloque_file.h"
#include "foundation/text/text_case.h"
#include "foundation/text/trim.h"
#include "session/roles/role_comptable.h"
#include "session/roles/role_etats.h"
#include "session/roles/role_fichiers.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace ardela::session {

namespace {

struct Papier {
    int Code;
    double Largeur;
    double Hauteur;
};

// The printer paper codes of the usual sheets and envelopes, in millimetres.
constexpr std::array<Papier, 21> kPapiers{{
    {1, 215.9, 279.4},                           // Letter
    {5, 215.9, 355.6},                           // Legal
    {7, 184.15, 266.7},                          // Executive
    {8, 297, 420},                               // A3
    {9, 210, 297},                               // A4
    {11, 148, 210},                              // A5
    {13, 182, 257},                              // B5 (JIS)
    {19, 98.425, 225.425}, {20, 104.775, 241.3}, // envelope #10
    {27, 110, 220},                              // DL
    {28, 162, 229},                              // C5
    {29, 324, 458},                              // C3
    {30, 229, 324},                              // C4
    {31, 114, 162},                              // C6
    {32, 114, 229},                              // C65
    {33, 250, 353},                              // B4 envelope
    {34, 176, 250},                              // B5 envelope
    {35, 125, 176},                              // B6 envelope
    {36, 110, 230},                              // Italy
    {37, 98.425, 190.5},                         // Monarch
    {70, 105, 148},                              // A6
}};

// A key answered from the list rather than from the file: Valeur returns the section name for it,
// so a line of that name inside a section is never read through Valeur.
constexpr const char* kCleNom = "Nom";

} // namespace

// TFormatsImpression and TFormatsBase keep a reference to the TTypeFormat they are given, so it
// must outlive them, as these namespace-level constants do.
const TTypeFormat kFormatEnveloppe{
    "FormatEnveloppe.ini", "ARDELA_Last_utilisation_Enveloppe", "NomEnveloppe", "", true, false};
// The suffix becomes part of the list text that NoteDernier stores. If it changes, IndexDernier no
// longer finds a stored entry that carries the old one and falls back to the first format.
const TTypeFormat kFormatEtiquette{"FormatEtiquette.ini",
                                   "ARDELA_Last_utilisation_Etiquette",
                                   "NomEtiquette",
                                   " (Format personalisé)",
                                   false,
                                   true};

std::optional<std::pair<double, double>> TaillePapierWindows(int Code)
{
    for (const Papier& p : kPapiers) {
        if (p.Code == Code) {
            return std::make_pair(p.Largeur, p.Hauteur);
        }
    }
    return std::nullopt;
}

// What the labels and both margins leave is shared between the inner gaps, one fewer than the
// labels. With the defaults, 8 rows of 37 take 296 of 297 mm, so E1 = 1 / 7, about 0.14, and 3
// columns of 70 fill the 210 mm, so E2 = 0. A single row or column has no gap, which also avoids
// dividing by zero. Nothing is clamped: sizes too large for the sheet give a negative gap.
void TParametresEtiquette::CalculeEcarts()
{
    E2 = NBC > 1 ? (210 - NBC * L - M3 - M4) / (NBC - 1) : 0;
    E1 = NBH > 1 ? (297 - NBH * H - M1 - M2) / (NBH - 1) : 0;
}

double LitNombreFormat(const std::string& Texte, double Defaut, const std::string& Cle)
{
    std::string texte = foundation::Trim(Texte);
    if (texte.empty()) {
        return Defaut;
    }
    // Both separators become a point, so a text with a thousands mark fails: "1.234,5" turns into
    // "1.234.5", where parsing stops before ".5" and the end check raises.
    std::replace(texte.begin(), texte.end(), ',', '.');
    double valeur = 0;
    const auto [fin, erreur] = std::from_chars(texte.data(), texte.data() + texte.size(), valeur);
    // from_chars accepts "inf" and "nan", hence the test for a finite value. The limit of one
    // million also keeps the later conversion to int in Arrondi within range.
    if (erreur != std::errc() || fin != texte.data() + texte.size() || !std::isfinite(valeur) ||
        std::fabs(valeur) > 1e6) {
        throw EFormatImpression("La valeur \"" + Texte + "\" de " + Cle + " n'est pas un nombre");
    }
    return valeur;
}

std::string EcritNombreFormat(double Valeur)
{
    // not the C library: its numbers follow the process's locale
    std::array<char, 64> tampon{};
    const auto ecrit =
        std::to_chars(tampon.data(), tampon.data() + tampon.size(), Valeur, std::chars_format::fixed, 4);
    if (ecrit.ec != std::errc()) {
        throw EFormatImpression("La valeur " + std::to_string(Valeur) + " ne s'écrit pas");
    }
    // The four fixed decimals guarantee a point, which stops the loop before it reaches the zeros
    // of the whole part: "210.0000" becomes "210." and then "210", while "12.5000" becomes "12,5".
    std::string texte(tampon.data(), ecrit.ptr);
    while (texte.back() == '0') {
        texte.pop_back();
    }
    if (texte.back() == '.') {
        texte.pop_back();
    }
    // A tiny negative value such as -0.00001 is written "-0.0000" and would otherwise be saved
    // with a meaningless sign.
    if (texte == "-0") {
        texte = "0";
    }
    std::replace(texte.begin(), texte.end(), '.', ',');
    return texte;
}

TFormatsImpression::TFormatsImpression(const TTypeFormat& Type, const std::string& TexteReference,
                                       foundation::TBloqueFile& Base)
    : type_(Type), base_(Base), texteReference_(TexteReference)
{
    Charge(false);
}

// Runs in two passes: the reference sections are first copied into the base's document, then the
// list is built with the reference entries ahead of the base's own. Calling it again with Ecrase
// false leaves existing sections alone, which lets Ecrit and Efface use it just to refresh the
// list.
void TFormatsImpression::Charge(bool Ecrase)
{
    const foundation::TBloqueFile reference = foundation::TBloqueFile::CreateFromStr(texteReference_);
    // The section that remembers the last used entry lives in the same document and must not be
    // listed as a format. The test looks for its name anywhere in the section name, ignoring case.
    const auto estFormat = [this](const foundation::TBloqueFile& fichier, const std::string& section) {
        if (section.empty() || foundation::Majuscule(section).find(
                                   foundation::Majuscule(type_.SectionDernier)) != std::string::npos) {
            return false;
        }
        return !type_.TypeRequis || !foundation::Trim(fichier.ReadString(section, "Type", "")).empty();
    };
    // Names that differ only in case count as one format, and the first spelling met is kept.
    const auto sections = [&](const foundation::TBloqueFile& fichier) {
        std::vector<std::string> noms;
        for (const std::string& s : fichier.ReadSections()) {
            const bool vu = std::any_of(noms.begin(), noms.end(),
                                        [&](const std::string& n) { return foundation::SameText(n, s); });
            if (!vu && estFormat(fichier, s)) {
                noms.push_back(s);
            }
        }
        if (type_.Alphabetique) {
            std::sort(noms.begin(), noms.end(), [](const std::string& a, const std::string& b) {
                return foundation::Majuscule(a) < foundation::Majuscule(b);
            });
        }
        return noms;
    };
    sectionsReference_ = sections(reference);
    for (const std::string& s : sectionsReference_) {
        // The section is erased before the copy so that, with Ecrase, no line of the base's own
        // version survives next to the reference lines.
        if (Ecrase || !base_.SectionExists(s)) {
            base_.EraseSection(s);
            base_.WriteSection(s, reference.ReadSectionComplet(s));
        }
    }
    liste_.clear();
    for (const std::string& s : sectionsReference_) {
        liste_.push_back({s, s, true});
    }
    // The base's document now holds the reference formats too, so those names are skipped here.
    // With references A and C and a base format B, the list reads A, C, then B with its suffix:
    // sorting applies within each group, not across them.
    for (const std::string& s : sections(base_)) {
        const bool dejaListe = std::any_of(sectionsReference_.begin(), sectionsReference_.end(),
                                           [&](const std::string& r) { return foundation::SameText(r, s); });
        if (!dejaListe) {
            liste_.push_back({s + type_.Suffixe, s, false});
        }
    }
}

// Compares the displayed text exactly, case and suffix included; TexteDe is the way from a section
// name to that text.
int TFormatsImpression::Index(const std::string& Texte) const
{
    for (std::size_t i = 0; i < liste_.size(); ++i) {
        if (liste_[i].Texte == Texte) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int TFormatsImpression::IndexDernier() const
{
    if (liste_.empty()) {
        return -1;
    }
    // A last entry that was never noted, or whose format has since gone, gives -1, which max turns
    // into the first entry.
    return std::max(Index(base_.ReadString(type_.SectionDernier, type_.CleDernier, "")), 0);
}

void TFormatsImpression::NoteDernier(const std::string& Texte)
{
    base_.WriteString(type_.SectionDernier, type_.CleDernier, Texte);
}

const TEntreeFormat& TFormatsImpression::Entree(int Index) const
{
    if (Index < 0 || static_cast<std::size_t>(Index) >= liste_.size()) {
        throw EFormatImpression("Aucun format n'est choisi");
    }
    return liste_[static_cast<std::size_t>(Index)];
}

// An index outside the list, -1 included, raises through Entree. A missing key gives an empty
// text, which the LitXxx functions replace with their default.
std::string TFormatsImpression::Valeur(int Index, const std::string& Cle) const
{
    const TEntreeFormat& e = Entree(Index);
    if (Cle == kCleNom) {
        return e.Section;
    }
    return base_.ReadString(e.Section, Cle, "");
}

void TFormatsImpression::Ecrit(const std::string& Section,
                               const std::vector<std::pair<std::string, std::string>>& Valeurs)
{
    const std::string nom = foundation::Trim(Section);
    // Brackets and line ends would break the section header in the file, and a name containing
    // that of the last-used section would be saved but then left out of the list by Charge.
    if (nom.empty() || nom.find_first_of("[]\r\n") != std::string::npos ||
        foundation::Majuscule(nom).find(foundation::Majuscule(type_.SectionDernier)) != std::string::npos) {
        throw EFormatImpression("Le nom du format \"" + Section + "\" n'est pas valide");
    }
    base_.EraseSection(nom);
    for (const auto& [cle, valeur] : Valeurs) {
        base_.WriteString(nom, cle, valeur);
    }
    // A section saved under a reference name stays as written, since Charge(false) copies only the
    // sections that the document lacks.
    Charge(false);
}

void TFormatsImpression::Efface(int Index)
{
    const TEntreeFormat e = Entree(Index);
    // Erasing a reference format would have no lasting effect: the next Charge would copy it back
    // from the reference text.
    if (e.Reference) {
        throw EFormatImpression("Le format \"" + e.Texte +
                                "\" est un format de référence : il ne peut être effacé");
    }
    base_.EraseSection(e.Section);
    Charge(false);
}

std::string TFormatsImpression::TexteDe(const std::string& Section) const
{
    for (const TEntreeFormat& e : liste_) {
        if (foundation::SameText(e.Section, Section)) {
            return e.Texte;
        }
    }
    return {};
}

namespace {

// An empty text gives the default, but an unknown word such as "oui" raises instead of passing for
// false.
bool LitBooleen(const std::string& texte, bool defaut)
{
    const std::string t = foundation::Trim(texte);
    if (t.empty()) {
        return defaut;
    }
    if (t == "1" || t == "-1" || foundation::SameText(t, "True") || foundation::SameText(t, "Vrai")) {
        return true;
    }
    if (t == "0" || foundation::SameText(t, "False") || foundation::SameText(t, "Faux")) {
        return false;
    }
    throw EFormatImpression("La valeur \"" + texte + "\" n'est pas un booléen");
}

// Halves round away from zero: 12.5 gives 13.
int Arrondi(double valeur)
{
    return static_cast<int>(std::lround(valeur));
}

} // namespace

// Each field starts at the default of TParametresEnveloppe and passes its own value as the
// fallback, so a missing key leaves it unchanged. Test stays false, and a caller that needs the
// current flag must carry it over.
TParametresEnveloppe LitEnveloppe(const TFormatsImpression& Formats, int Index, bool Personnalise)
{
    TParametresEnveloppe p;
    const auto nombre = [&](const char* cle, double& champ) {
        champ = LitNombreFormat(Formats.Valeur(Index, cle), champ, cle);
    };
    p.Type = foundation::Trim(Formats.Valeur(Index, "Type"));
    nombre("L1", p.L1);
    nombre("L2", p.L2);
    nombre("L3", p.L3);
    nombre("L4", p.L4);
    nombre("L5", p.L5);
    nombre("A1", p.A1);
    nombre("A2", p.A2);
    nombre("A3", p.A3);
    nombre("A4", p.A4);
    p.FontSize = Arrondi(LitNombreFormat(Formats.Valeur(Index, "FontSize"), p.FontSize, "FontSize"));
    p.TaillePapier =
        Arrondi(LitNombreFormat(Formats.Valeur(Index, "TaillePapier"),
                                Personnalise ? kPapierPersonnalise : kPapierEnveloppeDefaut, "TaillePapier"));
    p.Logo = LitBooleen(Formats.Valeur(Index, "Logo"), p.Logo);
    p.AdresseOrg = LitBooleen(Formats.Valeur(Index, "AdresseOrg"), p.AdresseOrg);
    return p;
}

TParametresEtiquette LitEtiquette(const TFormatsImpression& Formats, int Index)
{
    TParametresEtiquette p;
    p.Nom = Formats.Valeur(Index, kCleNom);
    // The table pairs each key with the address of its field, which requires all of them to be
    // double, the counts and the font size included. EnregistreEtiquette lists the same keys, so a
    // new field must be added to both.
    for (auto [cle, champ] :
         {std::pair{"M1", &p.M1}, std::pair{"M2", &p.M2}, std::pair{"M3", &p.M3}, std::pair{"M4", &p.M4},
          std::pair{"NBC", &p.NBC}, std::pair{"NBH", &p.NBH}, std::pair{"L", &p.L}, std::pair{"H", &p.H},
          std::pair{"Z1", &p.Z1}, std::pair{"Z2", &p.Z2}, std::pair{"FontSize", &p.FontSize}}) {
        *champ = LitNombreFormat(Formats.Valeur(Index, cle), *champ, cle);
    }
    // The gaps are not stored in the file, so they are worked out once all the margins, counts and
    // sizes are read.
    p.CalculeEcarts();
    return p;
}

// An empty Type is replaced by the format's name, because Charge lists an envelope section only
// when its Type is not empty.
void EnregistreEnveloppe(TFormatsImpression& Formats, const std::string& Nom,
                         const TParametresEnveloppe& Valeurs)
{
    const auto n = [](double v) { return EcritNombreFormat(v); };
    Formats.Ecrit(Nom, {{"L1", n(Valeurs.L1)},
                        {"L2", n(Valeurs.L2)},
                        {"L3", n(Valeurs.L3)},
                        {"L4", n(Valeurs.L4)},
                        {"L5", n(Valeurs.L5)},
                        {"A1", n(Valeurs.A1)},
                        {"A2", n(Valeurs.A2)},
                        {"A3", n(Valeurs.A3)},
                        {"A4", n(Valeurs.A4)},
                        {"FontSize", std::to_string(Valeurs.FontSize)},
                        {"Type", Valeurs.Type.empty() ? foundation::Trim(Nom) : Valeurs.Type},
                        {"Logo", Valeurs.Logo ? "1" : "0"},
                        {"AdresseOrg", Valeurs.AdresseOrg ? "1" : "0"},
                        {"TaillePapier", std::to_string(Valeurs.TaillePapier)}});
}

// Valeurs is taken by value, so the rounding affects what is saved and not the caller's copy.
void EnregistreEtiquette(TFormatsImpression& Formats, const std::string& Nom, TParametresEtiquette Valeurs)
{
    Valeurs.NBC = std::round(Valeurs.NBC);
    Valeurs.NBH = std::round(Valeurs.NBH);
    Valeurs.FontSize = std::round(Valeurs.FontSize);
    std::vector<std::pair<std::string, std::string>> lignes;
    for (auto [cle, valeur] :
         {std::pair{"M1", Valeurs.M1}, std::pair{"M2", Valeurs.M2}, std::pair{"M3", Valeurs.M3},
          std::pair{"M4", Valeurs.M4}, std::pair{"NBC", Valeurs.NBC}, std::pair{"NBH", Valeurs.NBH},
          std::pair{"L", Valeurs.L}, std::pair{"H", Valeurs.H}, std::pair{"Z1", Valeurs.Z1},
          std::pair{"Z2", Valeurs.Z2}, std::pair{"FontSize", Valeurs.FontSize}}) {
        lignes.emplace_back(cle, EcritNombreFormat(valeur));
    }
    Formats.Ecrit(Nom, lignes);
}

// The members are initialised in the order of their declaration: formats_ first copies the missing
// reference formats into the document, then lus_ takes its snapshot. Those copies therefore do not
// count as changes, and merely opening the formats gives Ecrit nothing to write.
TFormatsBase::TFormatsBase(IBaseComptable& Base, const TTypeFormat& Type)
    : base_(Base), type_(Type),
      formats_(Type, Base.Etats().GetTextBP(Type.Fichier), Base.Fichiers().Bloquefile(Type.Fichier, false)),
      lus_(Lignes(formats_.Document()))
{}

// Keyed by section name, so two snapshots compare equal even if the sections stand in another
// order; the order of the lines inside a section still counts.
TFormatsBase::Sections TFormatsBase::Lignes(const foundation::TBloqueFile& Document)
{
    Sections sections;
    for (const std::string& section : Document.ReadSections()) {
        sections[section] = Document.ReadSectionComplet(section);
    }
    return sections;
}

// Merges by section against the snapshot lus_. If B was edited here while another session added C,
// the file ends up with the new B and with C. A section changed on both sides takes the version
// from here.
void TFormatsBase::Ecrit(const std::string& Dernier)
{
    if (!Dernier.empty()) {
        formats_.NoteDernier(Dernier);
    }
    // Noting the entry that was already the last used leaves the document equal to the snapshot,
    // so the store is not touched.
    const Sections ici = Lignes(formats_.Document());
    if (ici == lus_) {
        return;
    }
    // the document held may be hours old: another session may have written the file since
    auto& fichiers = base_.Connection().FileProvider();
    // Stays empty when the store has no such file, which is then created with just the sections
    // changed here.
    foundation::TBloqueFile actuel;
    if (fichiers.FileExists(type_.Fichier)) {
        std::stringstream lu;
        fichiers.FileToStream(type_.Fichier, lu);
        lu.seekg(0);
        actuel.AppendFromStream(lu);
    }
    for (const auto& [section, lignes] : ici) {
        const auto avant = lus_.find(section);
        if (avant == lus_.end() || avant->second != lignes) {
            actuel.WriteSection(section, lignes);
        }
    }
    // A section present in the snapshot but gone from the document was erased here, so it is
    // erased from the store's file as well. One that is only in the file came from elsewhere and
    // is kept.
    for (const auto& [section, lignes] : lus_) {
        if (ici.find(section) == ici.end()) {
            actuel.EraseSection(section);
        }
    }
    std::stringstream contenu;
    actuel.SaveToStream(contenu);
    contenu.seekg(0);
    fichiers.FileFromStream(type_.Fichier, contenu);
    // The document takes in what others wrote, and the merged content becomes the new snapshot, so
    // a second call without further edits writes nothing.
    formats_.Document().Assign(actuel);
    lus_ = Lignes(actuel);
}

namespace {

// One wizard serves both kinds, told apart by its second argument. A static inside a function is
// created on first use, so it can be installed during start-up in whatever order.
TParametresImpression::TAssistant& Assistant()
{
    static TParametresImpression::TAssistant assistant;
    return assistant;
}

} // namespace

// The trailing underscore keeps the parameter from hiding the function Assistant(). After the swap
// it holds the previous wizard, which is returned; an empty one uninstalls.
TParametresImpression::TAssistant TParametresImpression::InstallAssistant(TAssistant Assistant_)
{
    std::swap(Assistant(), Assistant_);
    return Assistant_;
}

// When the wizard is shown, nothing is loaded here: setting the current values is left to it.
// Otherwise the last used format, or the first of the list, replaces them.
void ExecuteAssistantEnveloppes(IBaseComptable& Base, bool ChargeSeulement)
{
    if (!ChargeSeulement && Assistant()) {
        Assistant()(Base, false);
        return;
    }
    TFormatsBase formats(Base, kFormatEnveloppe);
    const int index = formats.Formats().IndexDernier();
    // With an empty list the index is -1 and this call raises, so the current values stay as they
    // were and the list access below is not reached.
    TParametresEnveloppe valeurs = LitEnveloppe(formats.Formats(), index, false);
    // LitEnveloppe returns Test as false, so the flag is carried over before the whole structure
    // is replaced; otherwise a load during a test print would end that mode.
    valeurs.Test = Base.Etats().ParametresImpression().Enveloppe().Test;
    Base.Etats().ParametresImpression().Enveloppe() = valeurs;
    formats.Ecrit(formats.Formats().Liste()[static_cast<std::size_t>(index)].Texte);
}

// Follows the same path as the envelopes, with true telling the shared wizard that labels are
// wanted.
void ExecuteAssistantEtiquettes(IBaseComptable& Base, bool ChargeSeulement)
{
    if (!ChargeSeulement && Assistant()) {
        Assistant()(Base, true);
        return;
    }
    TFormatsBase formats(Base, kFormatEtiquette);
    const int index = formats.Formats().IndexDernier();
    TParametresEtiquette valeurs = LitEtiquette(formats.Formats(), index);
    valeurs.Test = Base.Etats().ParametresImpression().Etiquette().Test;
    Base.Etats().ParametresImpression().Etiquette() = valeurs;
    // Records the entry actually loaded, so a fallback to the first format becomes the noted last
    // one. It comes after the values are set, so they are already in place if writing to the store
    // fails.
    formats.Ecrit(formats.Formats().Liste()[static_cast<std::size_t>(index)].Texte);
}

} // namespace ardela::session
