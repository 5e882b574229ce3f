#pragma once
// The envelope and label formats of a base and the values the envelope and label reports read:
// the formats of the reference base merged with the base's own ("FormatEnveloppe.ini",
// "FormatEtiquette.ini"), each listed once, read with a comma or a point and their defaults,
// written back rounded; the current values live in the open base's `TParametresImpression`.
#include "foundation/errors/error.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ardela::foundation {
class TBloqueFile;
} // namespace ardela::foundation

namespace ardela::session {

class IBaseComptable;

// A format file or value that cannot be read.
class EFormatImpression : public foundation::Error {
public:
    using Error::Error;
};

// The paper code of the printers that stands for a size of the format's own.
constexpr int kPapierPersonnalise = 256;
// The envelope of the formats that do not say theirs (C6).
constexpr int kPapierEnveloppeDefaut = 31;

// Width and height in millimetres (portrait) of a printer paper code; none for a code of no
// known size, the custom code among them.
std::optional<std::pair<double, double>> TaillePapierWindows(int Code);

struct TParametresEnveloppe {
    // Set while the wizard's test print runs: the report reads the values as they stand.
    bool Test = false;
    // The chosen format; empty while none is.
    std::string Type;
    double L1 = 5;
    double L2 = 5;
    double L3 = 25;
    double L4 = 30;
    double L5 = 20;
    double A1 = 44;
    double A2 = 37;
    double A3 = 50;
    double A4 = 115;
    int FontSize = 12;
    int TaillePapier = kPapierEnveloppeDefaut;
    bool Logo = true;
    bool AdresseOrg = true;
};

// Millimetres on an A4 sheet of 210 by 297.
struct TParametresEtiquette {
    bool Test = false;
    // The chosen format's list entry; empty while none is.
    std::string Nom;
    double M1 = 0;
    double M2 = 0;
    double M3 = 0;
    double M4 = 0;
    double NBC = 3;
    double NBH = 8;
    double L = 70;
    double H = 37;
    double Z1 = 30;
    double Z2 = 60;
    double FontSize = 10;
    double E1 = 0;
    double E2 = 0;
    // The gaps between rows (E1) and columns (E2) that the margins and sizes leave.
    void CalculeEcarts();
};

// A number of a format file: a comma or a point as decimal separator, blanks around; an empty
// text gives Defaut. Raises EFormatImpression for anything else, naming Cle.
double LitNombreFormat(const std::string& Texte, double Defaut, const std::string& Cle);
// The program's form: a decimal comma, at most four decimals, no trailing zero.
std::string EcritNombreFormat(double Valeur);

// What differs between the envelope and the label formats.
struct TTypeFormat {
    const char* Fichier;
    const char* SectionDernier;
    const char* CleDernier;
    // Added to the name of a format that only the base holds.
    const char* Suffixe;
    // Only sections with a non-empty "Type" are formats.
    bool TypeRequis;
    // The file's sections in alphabetical order rather than as they stand.
    bool Alphabetique;
};
extern const TTypeFormat kFormatEnveloppe;
extern const TTypeFormat kFormatEtiquette;

// A format of the list: its text, its section and whether the reference base ships it (then it
// cannot be erased).
struct TEntreeFormat {
    std::string Texte;
    std::string Section;
    bool Reference = false;
};

// The formats of one kind: the reference base's, read only, and the base's own document, into
// which every reference format it lacks is copied. A name held by both is listed once, read from
// the base's copy: the reference's own lines unless the person replaced them.
class TFormatsImpression {
public:
    TFormatsImpression(const TTypeFormat& Type, const std::string& TexteReference,
                       foundation::TBloqueFile& Base);

    // Copies the reference formats into the base's document (over the base's own of the same name
    // with Ecrase) and fills the list again.
    void Charge(bool Ecrase);
    const std::vector<TEntreeFormat>& Liste() const { return liste_; }
    // The entry of that text, -1 when none.
    int Index(const std::string& Texte) const;
    // The entry used last, else the first; -1 when the list is empty.
    int IndexDernier() const;
    void NoteDernier(const std::string& Texte);
    // The value of a key of the entry, as written.
    std::string Valeur(int Index, const std::string& Cle) const;
    // Writes the section of that name into the base's document, its old lines replaced.
    void Ecrit(const std::string& Section, const std::vector<std::pair<std::string, std::string>>& Valeurs);
    // Erases a format of the base's own; a reference format is refused.
    void Efface(int Index);
    // The list text of the format saved under that section name.
    std::string TexteDe(const std::string& Section) const;
    foundation::TBloqueFile& Document() { return base_; }

private:
    const TEntreeFormat& Entree(int Index) const;

    const TTypeFormat& type_;
    foundation::TBloqueFile& base_;
    std::vector<std::string> sectionsReference_;
    std::string texteReference_;
    std::vector<TEntreeFormat> liste_;
};

// The values of an entry with the defaults of the missing keys. An envelope read to be loaded
// takes the envelope C6 when it names no paper, and the custom size when read to be customised.
TParametresEnveloppe LitEnveloppe(const TFormatsImpression& Formats, int Index, bool Personnalise);
TParametresEtiquette LitEtiquette(const TFormatsImpression& Formats, int Index);
// Saves under that name; the counts and the font size are rounded to whole numbers first, as the
// reports use them.
void EnregistreEnveloppe(TFormatsImpression& Formats, const std::string& Nom,
                         const TParametresEnveloppe& Valeurs);
void EnregistreEtiquette(TFormatsImpression& Formats, const std::string& Nom, TParametresEtiquette Valeurs);

// The formats of an open base, its document written back to its file store by Ecrit.
class TFormatsBase {
public:
    TFormatsBase(IBaseComptable& Base, const TTypeFormat& Type);
    TFormatsImpression& Formats() { return formats_; }
    // The entry used last is noted; then, when anything changed since the formats were read, the
    // sections changed here go into the store's file as it is now, others' changes kept.
    void Ecrit(const std::string& Dernier);

private:
    using Sections = std::map<std::string, std::vector<std::string>>;
    static Sections Lignes(const foundation::TBloqueFile& Document);

    IBaseComptable& base_;
    const TTypeFormat& type_;
    TFormatsImpression formats_;
    Sections lus_;
};

// The current envelope and label values of an open base, which its reports read, and the
// format wizards they run while no format is chosen.
class TParametresImpression {
public:
    TParametresEnveloppe& Enveloppe() { return enveloppe_; }
    TParametresEtiquette& Etiquette() { return etiquette_; }

    // The wizards' window, installed by the window layer; it returns once the person closed it.
    using TAssistant = std::function<void(IBaseComptable& Base, bool Etiquette)>;
    // Returns the previous one.
    static TAssistant InstallAssistant(TAssistant Assistant);

private:
    TParametresEnveloppe enveloppe_;
    TParametresEtiquette etiquette_;
};

// Loads the last used format into the base's current values, or shows the wizard when one is
// installed and ChargeSeulement is false.
void ExecuteAssistantEnveloppes(IBaseComptable& Base, bool ChargeSeulement);
void ExecuteAssistantEtiquettes(IBaseComptable& Base, bool ChargeSeulement);

} // namespace ardela::session
