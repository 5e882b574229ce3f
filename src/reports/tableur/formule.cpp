/*
 * Turns the text of a formula into a tree of Noeud, then evaluates that tree, writes it back as
 * text or copies it shifted. Lecteur cuts the text into tokens, Analyseur builds the tree by
 * recursive descent, and Formule owns its root. Evaluation walks the tree and asks the
 * ContexteFormule for cells and functions; a function receives its parameters as unevaluated nodes
 * through AppelFonction and decides which to compute. A syntax fault throws ETableur, whereas a
 * fault of calculation is an ordinary value that passes up through the operators. The grammar,
 * Priorite and Ecrit describe the same precedence and must change together, or a formula written
 * out would read back differently.
 */
#include "reports/tableur/formule.h"

#include "foundation/text/text_case.h"
#include "foundation/text/text_codec.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

namespace ardela::reports {

namespace {

// A formula longer or deeper than the usual workbook format allows is refused before it is read.
constexpr std::size_t kLongueurMax = 8192;
constexpr int kProfondeurMax = 200;
// Every part of the tree counts: a chain of operators is as deep as it is long.
constexpr int kNoeudsMax = 1000;

// Read in both directions, from code to text and back. LitErreur takes the first entry that
// matches the start of the remaining text, so no entry may be the beginning of a later one.
constexpr std::pair<const char*, CodeErreur> kErreurs[] = {
    {"#NULL!", CodeErreur::Nul}, {"#DIV/0!", CodeErreur::Div0}, {"#VALUE!", CodeErreur::Valeur},
    {"#REF!", CodeErreur::Ref},  {"#NAME?", CodeErreur::Nom},   {"#NUM!", CodeErreur::Num},
    {"#N/A", CodeErreur::NA},
};

// The French names a person may type, and the names the workbook files know them by.
constexpr std::pair<const char*, const char*> kAlias[] = {
    {"SOMME", "SUM"}, {"MOYENNE", "AVERAGE"}, {"SI", "IF"},         {"ET", "AND"},
    {"OU", "OR"},     {"NON", "NOT"},         {"ARRONDI", "ROUND"}, {"NB", "COUNT"},
};

// Drops the prefix that workbook files put before user functions, then maps a French alias to its
// file name: "somme" gives "SUM". Other names keep the case they were typed in, since the function
// table ignores case. The prefix alone gives an empty name, which Appel refuses.
std::string NomCanonique(std::string_view nom)
{
    constexpr std::string_view kFutur = "_XLUDF.";
    std::string haut = foundation::Majuscule(nom);
    if (haut.starts_with(kFutur)) {
        nom.remove_prefix(kFutur.size());
        haut.erase(0, kFutur.size());
    }
    for (const auto& [alias, canonique] : kAlias) {
        if (haut == alias) {
            return canonique;
        }
    }
    return std::string(nom);
}

ValeurCellule Erreur(CodeErreur code)
{
    return ValeurCellule::DeLErreur(code);
}

// Removes spaces and takes a comma as the decimal point: "1 234,5" becomes "1234.5", while
// "1,234.5" would hold two points and is not a number. The final test also rejects "inf" and
// "nan", which from_chars accepts.
std::optional<double> NombreDuTexte(std::string_view texte)
{
    std::string propre;
    for (const char c : texte) {
        if (c == ' ') {
            continue;
        }
        propre += c == ',' ? '.' : c;
    }
    if (propre.empty() || std::count(propre.begin(), propre.end(), '.') > 1) {
        return std::nullopt;
    }
    double nombre = 0;
    const char* debut = propre.data();
    // from_chars takes a leading minus but not a plus.
    if (*debut == '+') {
        ++debut;
    }
    const auto lu = std::from_chars(debut, propre.data() + propre.size(), nombre);
    if (lu.ec != std::errc() || lu.ptr != propre.data() + propre.size() || !std::isfinite(nombre)) {
        return std::nullopt;
    }
    return nombre;
}

// The tokens of a formula.
struct Jeton {
    enum class Genre {
        Fin,
        Nombre,
        Texte,
        Nom,
        Feuille,
        Erreur,
        Operateur,
        Ouvre,
        Ferme,
        Separateur,
        DeuxPoints
    };
    Genre Type = Genre::Fin;
    std::string Texte;
    double Nombre = 0;
};

// Holds one token of look-ahead: the constructor already reads the first, so it can throw on a bad
// first character. The text is a view and must live as long as the reader.
class Lecteur {
public:
    explicit Lecteur(std::string_view texte) : texte_(texte) { Avance(); }

    const Jeton& Courant() const { return courant_; }

    // Replaces the current token with the next. At the end of the text the fresh token keeps its
    // default type Fin, so further calls are harmless and the analyser needs no separate end test.
    void Avance()
    {
        while (pos_ < texte_.size() &&
               (texte_[pos_] == ' ' || texte_[pos_] == '\n' || texte_[pos_] == '\r')) {
            ++pos_;
        }
        courant_ = Jeton{};
        if (pos_ >= texte_.size()) {
            return;
        }
        const char c = texte_[pos_];
        // A point starts a number only when a digit follows, so ".5" is read as 0.5.
        if ((c >= '0' && c <= '9') ||
            (c == '.' && pos_ + 1 < texte_.size() && texte_[pos_ + 1] >= '0' && texte_[pos_ + 1] <= '9')) {
            LitNombre();
        } else if (c == '"') {
            LitTexte();
        } else if (c == '\'') {
            LitFeuilleCitee();
        } else if (c == '#') {
            LitErreur();
        } else if (EstDebutNom(c)) {
            LitNom();
        } else if (c == '(') {
            Simple(Jeton::Genre::Ouvre, 1);
        } else if (c == ')') {
            Simple(Jeton::Genre::Ferme, 1);
        } else if (c == ',' || c == ';') {
            // Both separators are accepted, so a comma never serves as a decimal sign inside a
            // formula: 1,5 is two parameters and 1.5 is one number.
            Simple(Jeton::Genre::Separateur, 1);
        } else if (c == ':') {
            Simple(Jeton::Genre::DeuxPoints, 1);
        } else if (c == '<' && pos_ + 1 < texte_.size() &&
                   (texte_[pos_ + 1] == '=' || texte_[pos_ + 1] == '>')) {
            Simple(Jeton::Genre::Operateur, 2);
        } else if (c == '>' && pos_ + 1 < texte_.size() && texte_[pos_ + 1] == '=') {
            Simple(Jeton::Genre::Operateur, 2);
        } else if (std::string_view("+-*/^&=<>%").find(c) != std::string_view::npos) {
            Simple(Jeton::Genre::Operateur, 1);
        } else {
            Echec("caractère inattendu");
        }
    }

    // The position is where reading stands, counted from 1 in bytes. When the analyser calls this,
    // that is already past the token it complains about.
    [[noreturn]] void Echec(const std::string& raison) const
    {
        throw ETableur("Formule incorrecte (" + raison + ", position " + std::to_string(pos_ + 1) + ")",
                       kErreurSyntaxe);
    }

private:
    // Bytes from 0x80 up belong to UTF-8 sequences, so accented letters can be part of a name. The
    // "$" is here so that $A$1 comes out as a single name token.
    static bool EstDebutNom(char c)
    {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$' ||
               static_cast<unsigned char>(c) >= 0x80;
    }
    static bool EstDansNom(char c) { return EstDebutNom(c) || (c >= '0' && c <= '9') || c == '.'; }

    void Simple(Jeton::Genre genre, std::size_t longueur)
    {
        courant_.Type = genre;
        courant_.Texte = std::string(texte_.substr(pos_, longueur));
        pos_ += longueur;
    }

    void LitNombre()
    {
        const std::size_t debut = pos_;
        while (pos_ < texte_.size() &&
               ((texte_[pos_] >= '0' && texte_[pos_] <= '9') || texte_[pos_] == '.')) {
            ++pos_;
        }
        // The exponent is taken only when a digit follows it, with or without a sign. In "2e" the
        // number stops at 2 and the letter becomes the next token, which the analyser then
        // refuses.
        if (pos_ < texte_.size() && (texte_[pos_] == 'e' || texte_[pos_] == 'E')) {
            std::size_t p = pos_ + 1;
            if (p < texte_.size() && (texte_[p] == '+' || texte_[p] == '-')) {
                ++p;
            }
            if (p < texte_.size() && texte_[p] >= '0' && texte_[p] <= '9') {
                pos_ = p;
                while (pos_ < texte_.size() && texte_[pos_] >= '0' && texte_[pos_] <= '9') {
                    ++pos_;
                }
            }
        }
        const std::string_view texte = texte_.substr(debut, pos_ - debut);
        const auto lu = std::from_chars(texte.data(), texte.data() + texte.size(), courant_.Nombre);
        // A number such as "1.2.3" is collected whole by the loop, but from_chars stops at the
        // second point, so it is refused here, as is a value too large for a double.
        if (lu.ec != std::errc() || lu.ptr != texte.data() + texte.size() ||
            !std::isfinite(courant_.Nombre)) {
            Echec("nombre illisible");
        }
        courant_.Type = Jeton::Genre::Nombre;
    }

    // Starts on the opening quote and ends after the closing one. A doubled quote stands for one
    // quote in the text, so it must be tested before the end: "a""b" gives a"b.
    std::string LitCitation(char guillemet)
    {
        std::string texte;
        ++pos_;
        while (true) {
            if (pos_ >= texte_.size()) {
                Echec("texte non terminé");
            }
            if (texte_[pos_] == guillemet) {
                if (pos_ + 1 < texte_.size() && texte_[pos_ + 1] == guillemet) {
                    texte += guillemet;
                    pos_ += 2;
                    continue;
                }
                ++pos_;
                return texte;
            }
            texte += texte_[pos_++];
        }
    }

    void LitTexte()
    {
        courant_.Texte = LitCitation('"');
        courant_.Type = Jeton::Genre::Texte;
    }

    // A quoted name is valid only directly before "!"; the "!" is consumed here and the token
    // holds the bare name.
    void LitFeuilleCitee()
    {
        courant_.Texte = LitCitation('\'');
        if (pos_ >= texte_.size() || texte_[pos_] != '!' || courant_.Texte.empty()) {
            Echec("nom de feuille sans \"!\"");
        }
        ++pos_;
        courant_.Type = Jeton::Genre::Feuille;
    }

    void LitErreur()
    {
        for (const auto& [texte, code] : kErreurs) {
            const std::string_view t(texte);
            if (foundation::SameText(texte_.substr(pos_, t.size()), t)) {
                pos_ += t.size();
                courant_.Type = Jeton::Genre::Erreur;
                // Keeps the spelling of the table rather than what was typed, so the lookup in
                // Primaire finds it.
                courant_.Texte = texte;
                return;
            }
        }
        Echec("valeur d'erreur inconnue");
    }

    // Reads names of functions, cells, Booleans and unquoted sheets alike. Only a "!" right after
    // the name makes it a sheet; the rest is left for Primaire to tell apart.
    void LitNom()
    {
        const std::size_t debut = pos_;
        while (pos_ < texte_.size() && EstDansNom(texte_[pos_])) {
            ++pos_;
        }
        courant_.Texte = std::string(texte_.substr(debut, pos_ - debut));
        if (pos_ < texte_.size() && texte_[pos_] == '!') {
            ++pos_;
            courant_.Type = Jeton::Genre::Feuille;
            return;
        }
        courant_.Type = Jeton::Genre::Nom;
    }

    std::string_view texte_;
    std::size_t pos_ = 0;
    Jeton courant_;
};

std::unique_ptr<Noeud> Nouveau(Noeud::Genre genre)
{
    auto noeud = std::make_unique<Noeud>();
    noeud->Type = genre;
    return noeud;
}

// Recursive descent, with the precedence of the usual spreadsheets: comparisons, "&", "+ -",
// "* /", "^", "%", then the unary signs.
class Analyseur {
public:
    explicit Analyseur(std::string_view texte) : lecteur_(texte) {}

    // Anything left after a complete expression is an error, so "1 2" is refused instead of being
    // read as 1.
    std::unique_ptr<Noeud> Tout()
    {
        auto racine = Comparaison();
        if (lecteur_.Courant().Type != Jeton::Genre::Fin) {
            lecteur_.Echec("suite inattendue \"" + lecteur_.Courant().Texte + "\"");
        }
        return racine;
    }

private:
    // Bounds the recursion of the analyser for the life of the object. Unaire and Primaire both
    // open a level, so each pair of parentheses costs two: 99 nested pairs around a number pass,
    // and the 100th exceeds the limit.
    struct Niveau {
        explicit Niveau(Analyseur& a) : a_(a)
        {
            if (++a_.profondeur_ > kProfondeurMax) {
                a_.lecteur_.Echec("formule trop imbriquée");
            }
        }
        ~Niveau() { --a_.profondeur_; }
        Niveau(const Niveau&) = delete;
        Niveau& operator=(const Niveau&) = delete;
        Analyseur& a_;
    };

    bool EstOperateur(std::initializer_list<const char*> operateurs) const
    {
        const auto& j = lecteur_.Courant();
        return j.Type == Jeton::Genre::Operateur &&
               std::any_of(operateurs.begin(), operateurs.end(), [&](const char* o) { return j.Texte == o; });
    }

    // Every node of a parsed tree is made here, so the count bounds its size. The left-deep chains
    // of Gauche are built by a loop and escape the nesting limit, yet evaluating, writing, copying
    // and destroying them is recursive.
    std::unique_ptr<Noeud> Cree(Noeud::Genre genre)
    {
        if (++noeuds_ > kNoeudsMax) {
            lecteur_.Echec("formule trop longue");
        }
        return Nouveau(genre);
    }

    std::unique_ptr<Noeud> Binaire(std::unique_ptr<Noeud> gauche, std::unique_ptr<Noeud> droite,
                                   std::string operateur)
    {
        auto noeud = Cree(Noeud::Genre::Binaire);
        noeud->Operateur = std::move(operateur);
        noeud->Enfants.push_back(std::move(gauche));
        noeud->Enfants.push_back(std::move(droite));
        return noeud;
    }

    // Reads one level of precedence: operands of the next tighter level joined from left to right.
    // 10-4-3 becomes (10-4)-3 = 3, and 2^3^2 becomes (2^3)^2 = 64.
    template <class Suivant>
    std::unique_ptr<Noeud> Gauche(std::initializer_list<const char*> operateurs, Suivant suivant)
    {
        auto gauche = (this->*suivant)();
        while (EstOperateur(operateurs)) {
            // Copied before Avance, which overwrites the current token.
            std::string operateur = lecteur_.Courant().Texte;
            lecteur_.Avance();
            gauche = Binaire(std::move(gauche), (this->*suivant)(), std::move(operateur));
        }
        return gauche;
    }

    std::unique_ptr<Noeud> Comparaison()
    {
        return Gauche({"=", "<>", "<", ">", "<=", ">="}, &Analyseur::Concatenation);
    }
    std::unique_ptr<Noeud> Concatenation() { return Gauche({"&"}, &Analyseur::Somme); }
    std::unique_ptr<Noeud> Somme() { return Gauche({"+", "-"}, &Analyseur::Produit); }
    std::unique_ptr<Noeud> Produit() { return Gauche({"*", "/"}, &Analyseur::Puissance); }
    std::unique_ptr<Noeud> Puissance() { return Gauche({"^"}, &Analyseur::Pourcent); }

    // The sign follows its operand, so it wraps what was already read; a repeated sign wraps
    // again, and 50%% is 0.005.
    std::unique_ptr<Noeud> Pourcent()
    {
        auto noeud = Unaire();
        while (EstOperateur({"%"})) {
            lecteur_.Avance();
            auto pourcent = Cree(Noeud::Genre::Pourcent);
            pourcent->Enfants.push_back(std::move(noeud));
            noeud = std::move(pourcent);
        }
        return noeud;
    }

    // A sign binds tighter than "^" and "%", as usual in spreadsheets: -2^2 is (-2)^2 = 4, and -5%
    // is (-5)%. Signs may repeat, each costing one level of nesting.
    std::unique_ptr<Noeud> Unaire()
    {
        const Niveau niveau(*this);
        if (EstOperateur({"-", "+"})) {
            auto noeud = Cree(Noeud::Genre::Unaire);
            noeud->Operateur = lecteur_.Courant().Texte;
            lecteur_.Avance();
            noeud->Enfants.push_back(Unaire());
            return noeud;
        }
        return Primaire();
    }

    RefCellule Reference(const std::string& feuille)
    {
        const auto& j = lecteur_.Courant();
        const auto ref = j.Type == Jeton::Genre::Nom ? LitReference(j.Texte) : std::nullopt;
        if (!ref) {
            lecteur_.Echec("référence de cellule attendue");
        }
        RefCellule r = *ref;
        r.Feuille = feuille;
        lecteur_.Avance();
        return r;
    }

    // Called after a sheet name. The sheet is written once but given to both corners, and the
    // second corner must be a plain cell. The corners stay in the order typed.
    std::unique_ptr<Noeud> ReferenceOuPlage(const std::string& feuille)
    {
        RefCellule debut = Reference(feuille);
        if (lecteur_.Courant().Type != Jeton::Genre::DeuxPoints) {
            auto noeud = Cree(Noeud::Genre::Reference);
            noeud->Zone = {debut, debut};
            return noeud;
        }
        lecteur_.Avance();
        RefCellule fin = Reference(feuille);
        auto noeud = Cree(Noeud::Genre::Plage);
        noeud->Zone = {debut, fin};
        return noeud;
    }

    // Entered with "(" as the current token, and leaves the reader after the matching ")". F() has
    // no parameter, while F(1,) has two, the second empty, so that positions hold in calls such as
    // IF(A1,,2).
    std::unique_ptr<Noeud> Appel(std::string nom)
    {
        auto noeud = Cree(Noeud::Genre::Appel);
        noeud->Nom = NomCanonique(nom);
        if (noeud->Nom.empty()) {
            lecteur_.Echec("nom de fonction attendu");
        }
        lecteur_.Avance(); // "("
        if (lecteur_.Courant().Type == Jeton::Genre::Ferme) {
            lecteur_.Avance();
            return noeud;
        }
        while (true) {
            // an empty parameter is an empty value
            if (lecteur_.Courant().Type == Jeton::Genre::Separateur ||
                lecteur_.Courant().Type == Jeton::Genre::Ferme) {
                noeud->Enfants.push_back(Cree(Noeud::Genre::Constante));
            } else {
                noeud->Enfants.push_back(Comparaison());
            }
            if (lecteur_.Courant().Type == Jeton::Genre::Ferme) {
                lecteur_.Avance();
                return noeud;
            }
            if (lecteur_.Courant().Type != Jeton::Genre::Separateur) {
                lecteur_.Echec("\")\" ou séparateur attendu");
            }
            lecteur_.Avance();
        }
    }

    // Reads one operand and leaves the reader just after it. Parentheses leave no node of their
    // own: they only shape the tree, and Ecrit puts back those that are needed.
    std::unique_ptr<Noeud> Primaire()
    {
        const Niveau niveau(*this);
        // A copy, not a reference: the calls to Avance below replace the current token while its
        // text is still in use.
        const Jeton j = lecteur_.Courant();
        switch (j.Type) {
        case Jeton::Genre::Nombre: {
            auto noeud = Cree(Noeud::Genre::Constante);
            noeud->Valeur = ValeurCellule::DuNombre(j.Nombre);
            lecteur_.Avance();
            return noeud;
        }
        case Jeton::Genre::Texte: {
            auto noeud = Cree(Noeud::Genre::Constante);
            noeud->Valeur = ValeurCellule::DuTexte(j.Texte);
            lecteur_.Avance();
            return noeud;
        }
        case Jeton::Genre::Erreur: {
            auto noeud = Cree(Noeud::Genre::Constante);
            noeud->Valeur = Erreur(*ErreurDuTexte(j.Texte));
            lecteur_.Avance();
            return noeud;
        }
        case Jeton::Genre::Ouvre: {
            lecteur_.Avance();
            auto noeud = Comparaison();
            if (lecteur_.Courant().Type != Jeton::Genre::Ferme) {
                lecteur_.Echec("\")\" attendue");
            }
            lecteur_.Avance();
            return noeud;
        }
        case Jeton::Genre::Feuille:
            lecteur_.Avance();
            return ReferenceOuPlage(j.Texte);
        case Jeton::Genre::Nom: {
            lecteur_.Avance();
            // Tested before anything else, so a name shaped like a cell is still a function when
            // "(" follows. Whether that function exists is only known at evaluation.
            if (lecteur_.Courant().Type == Jeton::Genre::Ouvre) {
                return Appel(j.Texte);
            }
            const std::string haut = foundation::Majuscule(j.Texte);
            if (haut == "TRUE" || haut == "VRAI" || haut == "FALSE" || haut == "FAUX") {
                auto noeud = Cree(Noeud::Genre::Constante);
                noeud->Valeur = ValeurCellule::DuBooleen(haut == "TRUE" || haut == "VRAI");
                return noeud;
            }
            if (LitReference(j.Texte)) {
                // the name was a cell: read it again as one
                auto ref = *LitReference(j.Texte);
                if (lecteur_.Courant().Type != Jeton::Genre::DeuxPoints) {
                    auto noeud = Cree(Noeud::Genre::Reference);
                    noeud->Zone = {ref, ref};
                    return noeud;
                }
                lecteur_.Avance();
                auto noeud = Cree(Noeud::Genre::Plage);
                // Neither corner names a sheet here; the empty name is kept for the context to
                // resolve.
                noeud->Zone = {ref, Reference({})};
                return noeud;
            }
            lecteur_.Echec("nom inconnu \"" + j.Texte + "\"");
        }
        default:
            lecteur_.Echec(j.Type == Jeton::Genre::Fin ? "formule incomplète"
                                                       : "\"" + j.Texte + "\" inattendu");
        }
    }

    Lecteur lecteur_;
    int profondeur_ = 0;
    int noeuds_ = 0;
};

// The text of a constant inside a formula, in the form the reader accepts: quotes are doubled and
// Booleans are written in English. CommeTexte gives the form meant for people.
std::string TexteConstante(const ValeurCellule& v)
{
    switch (v.Type()) {
    case ValeurCellule::Genre::Vide:
        return {};
    case ValeurCellule::Genre::Nombre:
        return TexteNombre(v.Nombre());
    case ValeurCellule::Genre::Booleen:
        return v.Booleen() ? "TRUE" : "FALSE";
    case ValeurCellule::Genre::Erreur:
        return TexteErreur(v.Erreur());
    case ValeurCellule::Genre::Texte: {
        std::string t = "\"";
        for (const char c : v.Texte()) {
            t += c;
            if (c == '"') {
                t += '"';
            }
        }
        return t + "\"";
    }
    }
    return {};
}

// Gives the sheet prefix of a reference, empty when no sheet is named. A name starting with a
// digit has to be quoted, as 2024!A1 would be read as a number; a name that looks like a cell,
// such as A1, is quoted as well.
std::string NomFeuilleCite(const std::string& feuille)
{
    if (feuille.empty()) {
        return {};
    }
    const bool simple = std::all_of(feuille.begin(), feuille.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
    if (simple && !(feuille[0] >= '0' && feuille[0] <= '9') && !LitReference(feuille)) {
        return feuille + "!";
    }
    std::string t = "'";
    for (const char c : feuille) {
        t += c;
        if (c == '\'') {
            t += '\'';
        }
    }
    return t + "'!";
}

// The levels of the grammar as numbers, a higher one binding tighter: comparisons 1, up to unary
// signs 7 and single operands 8.
int Priorite(const Noeud& n)
{
    if (n.Type == Noeud::Genre::Binaire) {
        const auto& o = n.Operateur;
        if (o == "&") {
            return 2;
        }
        if (o == "+" || o == "-") {
            return 3;
        }
        if (o == "*" || o == "/") {
            return 4;
        }
        if (o == "^") {
            return 5;
        }
        return 1;
    }
    if (n.Type == Noeud::Genre::Pourcent) {
        return 6;
    }
    if (n.Type == Noeud::Genre::Unaire) {
        return 7;
    }
    return 8;
}

// Writes the subtree with file names, commas and the fewest parentheses: =SOMME(1;(2*3)+4) comes
// back as SUM(1,2*3+4). A child gets parentheses when it binds looser than its parent.
std::string Ecrit(const Noeud& n)
{
    switch (n.Type) {
    case Noeud::Genre::Constante:
        return TexteConstante(n.Valeur);
    case Noeud::Genre::Reference:
        return NomFeuilleCite(n.Zone.Debut.Feuille) + TexteReference(n.Zone.Debut);
    case Noeud::Genre::Plage:
        return TextePlage(n.Zone);
    case Noeud::Genre::Unaire: {
        const auto& e = *n.Enfants[0];
        const std::string t = Ecrit(e);
        // A percentage under a sign is wrapped, as -(5%): without parentheses it would read back
        // as (-5)%, another tree.
        return n.Operateur + (Priorite(e) < Priorite(n) ? "(" + t + ")" : t);
    }
    case Noeud::Genre::Pourcent: {
        const auto& e = *n.Enfants[0];
        const std::string t = Ecrit(e);
        return (Priorite(e) < Priorite(n) ? "(" + t + ")" : t) + "%";
    }
    case Noeud::Genre::Binaire: {
        const auto& g = *n.Enfants[0];
        const auto& d = *n.Enfants[1];
        // left to right: a right operand of the same level keeps its parentheses
        const std::string tg = Priorite(g) < Priorite(n) ? "(" + Ecrit(g) + ")" : Ecrit(g);
        // 10-(4-3) is 9; written without its parentheses it would read back as (10-4)-3 = 3.
        const std::string td = Priorite(d) <= Priorite(n) ? "(" + Ecrit(d) + ")" : Ecrit(d);
        return tg + n.Operateur + td;
    }
    case Noeud::Genre::Appel: {
        std::string t = n.Nom + "(";
        for (std::size_t i = 0; i < n.Enfants.size(); ++i) {
            t += (i > 0 ? "," : "") + Ecrit(*n.Enfants[i]);
        }
        return t + ")";
    }
    }
    return {};
}

// Deep copy in which relative rows and columns move while those marked "$" stay: shifted by one
// row and one column, A1+$B$2 becomes B2+$B$2. The source tree is not touched.
std::unique_ptr<Noeud> Copie(const Noeud& n, int lignes, int colonnes)
{
    auto copie = std::make_unique<Noeud>();
    copie->Type = n.Type;
    copie->Valeur = n.Valeur;
    copie->Zone = n.Zone;
    copie->Operateur = n.Operateur;
    copie->Nom = n.Nom;
    for (RefCellule* r : {&copie->Zone.Debut, &copie->Zone.Fin}) {
        if (!r->LigneAbsolue) {
            r->Ligne += lignes;
        }
        if (!r->ColonneAbsolue) {
            r->Colonne += colonnes;
        }
    }
    const auto dehors = [](const RefCellule& r) {
        return r.Ligne < 0 || r.Ligne >= kLignesMax || r.Colonne < 0 || r.Colonne >= kColonnesMax;
    };
    // One corner outside the limits is enough to lose the whole range. The node becomes a #REF!
    // constant, so shifting the copy back does not restore the reference.
    if ((n.Type == Noeud::Genre::Reference || n.Type == Noeud::Genre::Plage) &&
        (dehors(copie->Zone.Debut) || dehors(copie->Zone.Fin))) {
        // moved off the sheet: the reference is lost
        copie->Type = Noeud::Genre::Constante;
        copie->Valeur = Erreur(CodeErreur::Ref);
    }
    for (const auto& e : n.Enfants) {
        copie->Enfants.push_back(Copie(*e, lignes, colonnes));
    }
    return copie;
}

// Collects from left to right and keeps duplicates. It covers all branches, including those an IF
// would not take, because the choice is only known once the formula is evaluated.
void Zones(const Noeud& n, std::vector<Plage>& zones)
{
    if (n.Type == Noeud::Genre::Reference || n.Type == Noeud::Genre::Plage) {
        zones.push_back(n.Zone);
    }
    for (const auto& e : n.Enfants) {
        Zones(*e, zones);
    }
}

ValeurCellule Evalue(const Noeud& n, ContexteFormule& contexte);

// Reduces a node to one value, for operators and for parameters that take a single value. A range
// of one cell, such as A1:A1, counts as that cell; a larger one is #VALUE!.
ValeurCellule Scalaire(const Noeud& n, ContexteFormule& contexte)
{
    if (n.Type == Noeud::Genre::Plage) {
        const auto& z = n.Zone;
        if (z.Debut.Ligne == z.Fin.Ligne && z.Debut.Colonne == z.Fin.Colonne) {
            return contexte.Cellule(z.Debut);
        }
        return Erreur(CodeErreur::Valeur);
    }
    return Evalue(n, contexte);
}

// Places the types in the order of Compare. Only filled, error-free values should arrive, so the
// default stands for numbers.
int Rang(const ValeurCellule& v)
{
    switch (v.Type()) {
    case ValeurCellule::Genre::Texte:
        return 1;
    case ValeurCellule::Genre::Booleen:
        return 2;
    default:
        return 0;
    }
}

// The usual spreadsheets' order: numbers, then texts without regard to case, then Booleans; an
// empty cell is 0 beside a number and an empty text beside a text.
int Compare(const ValeurCellule& a, const ValeurCellule& b)
{
    auto ga = a;
    auto gb = b;
    // Two empty cells both become 0 and are equal: the first is replaced here, and the second then
    // sees a number.
    if (ga.Type() == ValeurCellule::Genre::Vide) {
        ga = gb.Type() == ValeurCellule::Genre::Texte     ? ValeurCellule::DuTexte({})
             : gb.Type() == ValeurCellule::Genre::Booleen ? ValeurCellule::DuBooleen(false)
                                                          : ValeurCellule::DuNombre(0);
    }
    if (gb.Type() == ValeurCellule::Genre::Vide) {
        gb = ga.Type() == ValeurCellule::Genre::Texte     ? ValeurCellule::DuTexte({})
             : ga.Type() == ValeurCellule::Genre::Booleen ? ValeurCellule::DuBooleen(false)
                                                          : ValeurCellule::DuNombre(0);
    }
    // Types are not converted for a comparison: the text "10" is greater than any number, so
    // "10"=10 is false although "10"+0 is 10.
    if (Rang(ga) != Rang(gb)) {
        return Rang(ga) < Rang(gb) ? -1 : 1;
    }
    if (ga.Type() == ValeurCellule::Genre::Texte) {
        // The order is that of the upper-case bytes, not of a dictionary: an accented letter comes
        // after Z.
        const std::string x = foundation::Majuscule(ga.Texte());
        const std::string y = foundation::Majuscule(gb.Texte());
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Booleans are compared by the same path, since DuBooleen stores them as 1 or 0.
    const double x = ga.Nombre();
    const double y = gb.Nombre();
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Keeps infinities and NaN out of the cells: 10^400 overflows and (-8)^0.5 has no real result, so
// both give #NUM!.
ValeurCellule Resultat(double nombre)
{
    return std::isfinite(nombre) ? ValeurCellule::DuNombre(nombre) : Erreur(CodeErreur::Num);
}

// Applies a binary operator to two values already computed. An error passes through unchanged, the
// left one first, which Compare relies on since it has no rank for errors.
ValeurCellule Operation(const std::string& o, const ValeurCellule& a, const ValeurCellule& b)
{
    if (a.EstErreur()) {
        return a;
    }
    if (b.EstErreur()) {
        return b;
    }
    if (o == "&") {
        // longer, no file could keep it; and a join of a cell with itself copied down stops here
        const std::string texte = a.CommeTexte();
        const std::string suite = b.CommeTexte();
        // The limit counts characters, not bytes, so an accented letter counts once; a text of
        // exactly the maximum length is kept.
        if (foundation::Utf8Length(texte) + foundation::Utf8Length(suite) > kTexteCelluleMax) {
            return Erreur(CodeErreur::Valeur);
        }
        return ValeurCellule::DuTexte(texte + suite);
    }
    if (o == "=" || o == "<>" || o == "<" || o == ">" || o == "<=" || o == ">=") {
        const int c = Compare(a, b);
        const bool r = o == "="    ? c == 0
                       : o == "<>" ? c != 0
                       : o == "<"  ? c < 0
                       : o == ">"  ? c > 0
                       : o == "<=" ? c <= 0
                                   : c >= 0;
        return ValeurCellule::DuBooleen(r);
    }
    // Empty cells count as 0, Booleans as 1 or 0, and texts are read as if typed: "12,5"+1 is
    // 13.5, while "abc"+1 is #VALUE!.
    const auto x = EnNombre(a);
    const auto y = EnNombre(b);
    if (!x || !y) {
        return Erreur(CodeErreur::Valeur);
    }
    if (o == "+") {
        return Resultat(*x + *y);
    }
    if (o == "-") {
        return Resultat(*x - *y);
    }
    if (o == "*") {
        return Resultat(*x * *y);
    }
    if (o == "/") {
        return *y == 0 ? Erreur(CodeErreur::Div0) : Resultat(*x / *y);
    }
    // Only "^" is left here, as the analyser makes no other operator. A new one needs its own test
    // above, or it would be computed as a power.
    return Resultat(std::pow(*x, *y));
}

ValeurCellule Evalue(const Noeud& n, ContexteFormule& contexte)
{
    switch (n.Type) {
    case Noeud::Genre::Constante:
        return n.Valeur;
    case Noeud::Genre::Reference:
        return contexte.Cellule(n.Zone.Debut);
    case Noeud::Genre::Plage:
        // This does not loop: Scalaire settles a range itself and calls Evalue only for other
        // nodes.
        return Scalaire(n, contexte);
    case Noeud::Genre::Unaire: {
        const auto v = Scalaire(*n.Enfants[0], contexte);
        if (v.EstErreur()) {
            return v;
        }
        const auto x = EnNombre(v);
        if (!x) {
            return Erreur(CodeErreur::Valeur);
        }
        return ValeurCellule::DuNombre(n.Operateur == "-" ? -*x : *x);
    }
    case Noeud::Genre::Pourcent: {
        const auto v = Scalaire(*n.Enfants[0], contexte);
        if (v.EstErreur()) {
            return v;
        }
        const auto x = EnNombre(v);
        return x ? ValeurCellule::DuNombre(*x / 100) : Erreur(CodeErreur::Valeur);
    }
    case Noeud::Genre::Binaire:
        return Operation(n.Operateur, Scalaire(*n.Enfants[0], contexte), Scalaire(*n.Enfants[1], contexte));
    case Noeud::Genre::Appel: {
        // The name is looked up at each evaluation, so a formula may be read before its function
        // is registered, and gives #NAME? once the function is removed.
        const Fonction* f = contexte.TrouveFonction(n.Nom);
        if (f == nullptr) {
            return Erreur(CodeErreur::Nom);
        }
        // The parameters are passed as nodes, not values, which lets IF leave the other branch
        // uncomputed and SUM see whole ranges.
        return (*f)(AppelFonction(n.Enfants, contexte));
    }
    }
    return {};
}

// The numbers of the parameters as the summing functions take them: in a range, numbers only;
// given directly, whatever converts; the first error found.
std::optional<ValeurCellule> Nombres(const AppelFonction& a, std::vector<double>& nombres)
{
    for (std::size_t i = 0; i < a.Nombre(); ++i) {
        bool plage = false;
        // Valeurs sets plage before the first turn of the loop. A single cell counts as a range,
        // so with the text "5" in A1, SUM("3",TRUE,A1) is 3+1 = 4: the direct text and Boolean
        // convert, the one in the cell is passed over.
        for (const auto& v : a.Valeurs(i, plage)) {
            if (v.EstErreur()) {
                return v;
            }
            if (plage) {
                if (v.Type() == ValeurCellule::Genre::Nombre) {
                    nombres.push_back(v.Nombre());
                }
                continue;
            }
            // An empty parameter is skipped rather than counted as 0, so AVERAGE(4,) is 4 and not
            // 2.
            if (v.Type() == ValeurCellule::Genre::Vide) {
                continue;
            }
            const auto x = EnNombre(v);
            if (!x) {
                return Erreur(CodeErreur::Valeur);
            }
            nombres.push_back(*x);
        }
    }
    return std::nullopt;
}

// Wraps a calculation on plain numbers into a function of the table, handling missing parameters
// and errors first. The list passed on can be empty, for instance for a range of texts, and each
// calculation must settle that case.
Fonction Agrege(std::function<ValeurCellule(const std::vector<double>&)> f)
{
    return [f = std::move(f)](const AppelFonction& a) {
        if (a.Nombre() == 0) {
            return Erreur(CodeErreur::Valeur);
        }
        std::vector<double> nombres;
        if (auto erreur = Nombres(a, nombres)) {
            return *erreur;
        }
        return f(nombres);
    };
}

// A text must be one of the four Boolean words; "1" as text gives none, though the number 1 is
// true. An empty value is false and an error gives none.
std::optional<bool> EnBooleen(const ValeurCellule& v)
{
    if (v.Type() == ValeurCellule::Genre::Texte) {
        const std::string haut = foundation::Majuscule(v.Texte());
        if (haut == "TRUE" || haut == "VRAI") {
            return true;
        }
        if (haut == "FALSE" || haut == "FAUX") {
            return false;
        }
        return std::nullopt;
    }
    const auto x = EnNombre(v);
    return x ? std::optional<bool>(*x != 0) : std::nullopt;
}

// Builds AND and OR. All values are examined even when the result is already settled, so that an
// error further on still shows: AND(FALSE,1/0) is #DIV/0!.
Fonction Logique(bool et)
{
    return [et](const AppelFonction& a) {
        if (a.Nombre() == 0) {
            return Erreur(CodeErreur::Valeur);
        }
        // Starts from the value that changes nothing: true for AND, false for OR.
        bool resultat = et;
        for (std::size_t i = 0; i < a.Nombre(); ++i) {
            bool plage = false;
            for (const auto& v : a.Valeurs(i, plage)) {
                if (v.EstErreur()) {
                    return v;
                }
                if (plage && v.Type() == ValeurCellule::Genre::Texte) {
                    continue;
                }
                const auto b = EnBooleen(v);
                if (!b) {
                    return Erreur(CodeErreur::Valeur);
                }
                resultat = et ? (resultat && *b) : (resultat || *b);
            }
        }
        return ValeurCellule::DuBooleen(resultat);
    };
}

} // namespace

const char* TexteErreur(CodeErreur code)
{
    for (const auto& [texte, c] : kErreurs) {
        if (c == code) {
            return texte;
        }
    }
    return "#VALUE!";
}

// The whole text must match, without regard to case, unlike LitErreur, which only looks at the
// start of what remains.
std::optional<CodeErreur> ErreurDuTexte(std::string_view texte)
{
    for (const auto& [t, code] : kErreurs) {
        if (foundation::SameText(texte, t)) {
            return code;
        }
    }
    return std::nullopt;
}

ValeurCellule ValeurCellule::DuNombre(double nombre)
{
    ValeurCellule v;
    v.genre_ = Genre::Nombre;
    v.nombre_ = nombre;
    return v;
}

ValeurCellule ValeurCellule::DuTexte(std::string texte)
{
    ValeurCellule v;
    v.genre_ = Genre::Texte;
    v.texte_ = std::move(texte);
    return v;
}

// Stored in the number field as 1 or 0, which lets EnNombre and Compare treat it as a number.
ValeurCellule ValeurCellule::DuBooleen(bool valeur)
{
    ValeurCellule v;
    v.genre_ = Genre::Booleen;
    v.nombre_ = valeur ? 1 : 0;
    return v;
}

ValeurCellule ValeurCellule::DeLErreur(CodeErreur code)
{
    ValeurCellule v;
    v.genre_ = Genre::Erreur;
    v.erreur_ = code;
    return v;
}

// The text used by "&" and by functions that take texts: Booleans in French, an empty value as an
// empty text, and an error as its code rather than a failure.
std::string ValeurCellule::CommeTexte() const
{
    switch (genre_) {
    case Genre::Vide:
        return {};
    case Genre::Nombre:
        return TexteNombre(nombre_);
    case Genre::Texte:
        return texte_;
    case Genre::Booleen:
        return Booleen() ? "VRAI" : "FAUX";
    case Genre::Erreur:
        return TexteErreur(erreur_);
    }
    return {};
}

// The shortest text that reads back as the same double, with a decimal point whatever the locale:
// 2.5 gives "2.5". The buffer is ample for that form.
std::string TexteNombre(double nombre)
{
    if (nombre == 0) {
        return "0"; // no "-0"
    }
    char tampon[64];
    const auto ecrit = std::to_chars(std::begin(tampon), std::end(tampon), nombre);
    return std::string(tampon, ecrit.ptr);
}

// Letters have no zero, hence the minus one at each turn. Column 27 starts at c = 28: 27 % 26 = 1
// gives B, then c = 1 gives A, so "AB"; column 25 gives "Z".
std::string NomColonne(int colonne)
{
    std::string nom;
    for (int c = colonne + 1; c > 0; c = (c - 1) / 26) {
        nom.insert(nom.begin(), static_cast<char>('A' + (c - 1) % 26));
    }
    return nom;
}

std::string TexteReference(const RefCellule& ref)
{
    return (ref.ColonneAbsolue ? "$" : "") + NomColonne(ref.Colonne) + (ref.LigneAbsolue ? "$" : "") +
           std::to_string(ref.Ligne + 1);
}

// Reads a cell such as B7 or $B$7; the text must hold nothing else. The result counts from 0:
// "AB12" gives 1*26+2 = 28, so column 27, and row 11. The sheet is left empty for the caller to
// fill.
std::optional<RefCellule> LitReference(std::string_view texte)
{
    RefCellule ref;
    std::size_t i = 0;
    if (i < texte.size() && texte[i] == '$') {
        ref.ColonneAbsolue = true;
        ++i;
    }
    int colonne = 0;
    const std::size_t debutLettres = i;
    while (i < texte.size() &&
           ((texte[i] >= 'A' && texte[i] <= 'Z') || (texte[i] >= 'a' && texte[i] <= 'z'))) {
        colonne = colonne * 26 + (foundation::Majuscule(texte.substr(i, 1))[0] - 'A' + 1);
        // Stopping at the fourth letter keeps long names from being taken for cells, and the
        // column number from overflowing.
        if (++i - debutLettres > 3) {
            return std::nullopt;
        }
    }
    if (i == debutLettres || colonne > kColonnesMax) {
        return std::nullopt;
    }
    if (i < texte.size() && texte[i] == '$') {
        ref.LigneAbsolue = true;
        ++i;
    }
    // A row begins with 1 to 9, so "A0" and "A01" are no cells, and has at most seven digits,
    // which an int holds.
    if (i >= texte.size() || texte[i] < '1' || texte[i] > '9' || texte.size() - i > 7) {
        return std::nullopt;
    }
    int ligne = 0;
    for (; i < texte.size(); ++i) {
        if (texte[i] < '0' || texte[i] > '9') {
            return std::nullopt;
        }
        ligne = ligne * 10 + (texte[i] - '0');
    }
    if (ligne > kLignesMax) {
        return std::nullopt;
    }
    ref.Colonne = colonne - 1;
    ref.Ligne = ligne - 1;
    return ref;
}

// Reads a cell or a range with an optional sheet, outside any formula. A single cell gives two
// equal corners, and both corners carry the sheet. An empty sheet name or an unreadable corner
// gives none.
std::optional<Plage> LitPlage(std::string_view texte)
{
    std::string feuille;
    // The last "!" is the separator, because a quoted sheet name may contain one. The ":" is
    // searched only after the sheet is cut off, for the same reason.
    if (const auto bang = texte.rfind('!'); bang != std::string_view::npos) {
        std::string_view nom = texte.substr(0, bang);
        if (nom.size() >= 2 && nom.front() == '\'' && nom.back() == '\'') {
            nom = nom.substr(1, nom.size() - 2);
            for (std::size_t i = 0; i < nom.size(); ++i) {
                feuille += nom[i];
                // Undoes the doubling made by NomFeuilleCite: 'L''an' gives L'an.
                if (nom[i] == '\'' && i + 1 < nom.size() && nom[i + 1] == '\'') {
                    ++i;
                }
            }
        } else {
            feuille = std::string(nom);
        }
        if (feuille.empty()) {
            return std::nullopt;
        }
        texte.remove_prefix(bang + 1);
    }
    const auto deuxPoints = texte.find(':');
    const auto debut = LitReference(texte.substr(0, deuxPoints));
    const auto fin =
        deuxPoints == std::string_view::npos ? debut : LitReference(texte.substr(deuxPoints + 1));
    if (!debut || !fin) {
        return std::nullopt;
    }
    Plage plage{*debut, *fin};
    plage.Debut.Feuille = feuille;
    plage.Fin.Feuille = feuille;
    return plage;
}

// The sheet is written once, before the first corner, as the analyser expects. Equal corners
// shorten to one cell, which Scalaire and Valeurs treat like the range.
std::string TextePlage(const Plage& plage)
{
    std::string t = NomFeuilleCite(plage.Debut.Feuille) + TexteReference(plage.Debut);
    if (!(plage.Debut == plage.Fin)) {
        t += ":" + TexteReference(plage.Fin);
    }
    return t;
}

// Refers to the nodes and the context without owning them, so a function must not keep this object
// after it returns.
AppelFonction::AppelFonction(const std::vector<std::unique_ptr<Noeud>>& arguments, ContexteFormule& contexte)
    : arguments_(arguments), contexte_(contexte)
{}

// Evaluates the parameter at each call, so functions keep the result instead of asking twice. An
// index past the end gives an empty value.
ValeurCellule AppelFonction::Valeur(std::size_t index) const
{
    if (index >= arguments_.size()) {
        return {};
    }
    return Scalaire(*arguments_[index], contexte_);
}

// The several values of one parameter. For a range or a single cell, depuisPlage becomes true and
// the context supplies the cells; any other expression gives one computed value, which callers
// convert more freely.
std::vector<ValeurCellule> AppelFonction::Valeurs(std::size_t index, bool& depuisPlage) const
{
    depuisPlage = false;
    if (index >= arguments_.size()) {
        return {};
    }
    const auto& n = *arguments_[index];
    if (n.Type == Noeud::Genre::Plage || n.Type == Noeud::Genre::Reference) {
        depuisPlage = true;
        return contexte_.Cellules(n.Zone);
    }
    return {Evalue(n, contexte_)};
}

// Registers the built-in functions under their file names; the French ones reach them through
// NomCanonique. With no number to work on, SUM, MIN and MAX give 0, and AVERAGE gives #DIV/0!.
RepertoireFonctions::RepertoireFonctions()
{
    Enregistre("SUM", Agrege([](const std::vector<double>& n) {
                   double s = 0;
                   for (const double x : n) {
                       s += x;
                   }
                   return Resultat(s);
               }));
    Enregistre("AVERAGE", Agrege([](const std::vector<double>& n) {
                   if (n.empty()) {
                       return Erreur(CodeErreur::Div0);
                   }
                   double s = 0;
                   for (const double x : n) {
                       s += x;
                   }
                   return Resultat(s / static_cast<double>(n.size()));
               }));
    Enregistre("MIN", Agrege([](const std::vector<double>& n) {
                   return ValeurCellule::DuNombre(n.empty() ? 0 : *std::min_element(n.begin(), n.end()));
               }));
    Enregistre("MAX", Agrege([](const std::vector<double>& n) {
                   return ValeurCellule::DuNombre(n.empty() ? 0 : *std::max_element(n.begin(), n.end()));
               }));
    Enregistre("COUNT", [](const AppelFonction& a) {
        double compte = 0;
        for (std::size_t i = 0; i < a.Nombre(); ++i) {
            bool plage = false;
            for (const auto& v : a.Valeurs(i, plage)) {
                // Errors are passed over here, whereas the other functions return them. Given
                // directly, whatever converts is counted, an empty parameter included, so
                // COUNT(1,) is 2.
                if (v.Type() == ValeurCellule::Genre::Nombre || (!plage && !v.EstErreur() && EnNombre(v))) {
                    ++compte;
                }
            }
        }
        return ValeurCellule::DuNombre(compte);
    });
    Enregistre("IF", [](const AppelFonction& a) {
        if (a.Nombre() < 2 || a.Nombre() > 3) {
            return Erreur(CodeErreur::Valeur);
        }
        const auto condition = a.Valeur(0);
        if (condition.EstErreur()) {
            return condition;
        }
        const auto vrai = EnBooleen(condition);
        if (!vrai) {
            return Erreur(CodeErreur::Valeur);
        }
        // Only the chosen branch is evaluated: IF(A1=0,0,1/A1) gives 0 for an empty A1, with no
        // division. Without a third parameter a false condition gives FALSE.
        if (*vrai) {
            return a.Valeur(1);
        }
        return a.Nombre() == 3 ? a.Valeur(2) : ValeurCellule::DuBooleen(false);
    });
    Enregistre("AND", Logique(true));
    Enregistre("OR", Logique(false));
    Enregistre("NOT", [](const AppelFonction& a) {
        if (a.Nombre() != 1) {
            return Erreur(CodeErreur::Valeur);
        }
        const auto v = a.Valeur(0);
        if (v.EstErreur()) {
            return v;
        }
        const auto b = EnBooleen(v);
        return b ? ValeurCellule::DuBooleen(!*b) : Erreur(CodeErreur::Valeur);
    });
    Enregistre("ABS", [](const AppelFonction& a) {
        if (a.Nombre() != 1) {
            return Erreur(CodeErreur::Valeur);
        }
        const auto v = a.Valeur(0);
        if (v.EstErreur()) {
            return v;
        }
        const auto x = EnNombre(v);
        return x ? ValeurCellule::DuNombre(std::fabs(*x)) : Erreur(CodeErreur::Valeur);
    });
    Enregistre("ROUND", [](const AppelFonction& a) {
        if (a.Nombre() != 2) {
            return Erreur(CodeErreur::Valeur);
        }
        const auto v = a.Valeur(0);
        const auto c = a.Valeur(1);
        for (const auto* e : {&v, &c}) {
            if (e->EstErreur()) {
                return *e;
            }
        }
        const auto x = EnNombre(v);
        const auto chiffres = EnNombre(c);
        // The number of digits may be negative, to round to tens or hundreds: ROUND(1234,-2)
        // scales to 12.34, rounds to 12 and gives 1200.
        if (!x || !chiffres || std::fabs(*chiffres) > 15) {
            return Erreur(CodeErreur::Valeur);
        }
        // half away from zero, on the decimal text so that 2.675 rounds as it reads
        const double echelle = std::pow(10.0, std::trunc(*chiffres));
        char tampon[64];
        const auto fin =
            std::to_chars(std::begin(tampon), std::end(tampon), *x * echelle, std::chars_format::fixed, 6);
        double lu = 0;
        std::from_chars(tampon, fin.ptr, lu);
        // For ROUND(1.005,2), the product is 100.49999999999999 in binary; its text with six
        // decimals is 100.500000, which rounds to 101 and gives 1.01 instead of 1.
        return Resultat(std::round(lu) / echelle);
    });
}

// Upper case on both sides makes the names case-blind. Registering a name again replaces the
// earlier function.
void RepertoireFonctions::Enregistre(const std::string& nom, Fonction fonction)
{
    fonctions_[foundation::Majuscule(nom)] = std::move(fonction);
}

void RepertoireFonctions::Retire(const std::string& nom)
{
    fonctions_.erase(foundation::Majuscule(nom));
}

// The pointer leads into the table: use it at once and do not keep it across a removal.
const Fonction* RepertoireFonctions::Trouve(std::string_view nom) const
{
    const auto it = fonctions_.find(foundation::Majuscule(nom));
    return it == fonctions_.end() ? nullptr : &it->second;
}

// Accepts the text with or without its "=", which does not count in the length. It either returns
// a complete formula or throws ETableur; "=" alone throws as incomplete.
Formule Formule::Lit(std::string_view texte)
{
    if (texte.starts_with('=')) {
        texte.remove_prefix(1);
    }
    if (texte.size() > kLongueurMax) {
        throw ETableur("Formule trop longue (plus de " + std::to_string(kLongueurMax) + " caractères)",
                       kErreurSyntaxe);
    }
    Formule f;
    f.racine_ = Analyseur(texte).Tout();
    return f;
}

// The result of a formula is one value, so a root that is a range of several cells shows #VALUE!.
ValeurCellule Formule::Evalue(ContexteFormule& contexte) const
{
    return Scalaire(*racine_, contexte);
}

// Rebuilt from the tree, not the text that was typed: spaces, redundant parentheses and French
// function names are gone.
std::string Formule::Texte() const
{
    return "=" + Ecrit(*racine_);
}

Formule Formule::Decale(int lignes, int colonnes) const
{
    Formule f;
    f.racine_ = Copie(*racine_, lignes, colonnes);
    return f;
}

std::vector<Plage> Formule::Zones() const
{
    std::vector<Plage> zones;
    // Qualified because the member of the same name hides the free function that walks the tree.
    reports::Zones(*racine_, zones);
    return zones;
}

// Decides the type of what was typed into a cell, and what EnNombre makes of a text. The tests go
// from the most certain to the least: apostrophe, Boolean, error code, number, and otherwise the
// text unchanged with its spaces.
ValeurCellule LitSaisie(std::string_view saisie)
{
    if (saisie.empty()) {
        return {};
    }
    // The apostrophe forces a text and is dropped: '12 is the text 12, not a number.
    if (saisie.front() == '\'') {
        return ValeurCellule::DuTexte(std::string(saisie.substr(1)));
    }
    const std::string haut = foundation::Majuscule(saisie);
    if (haut == "VRAI" || haut == "TRUE") {
        return ValeurCellule::DuBooleen(true);
    }
    if (haut == "FAUX" || haut == "FALSE") {
        return ValeurCellule::DuBooleen(false);
    }
    if (const auto code = ErreurDuTexte(saisie)) {
        return Erreur(*code);
    }
    std::string_view s = saisie;
    while (!s.empty() && s.back() == ' ') {
        s.remove_suffix(1);
    }
    // a leading minus and a trailing "%" or euro sign as a person writes them
    bool pourcent = false;
    // Taken off from the outside in. "-12,5 %" loses "%" then "-", the rest reads as 12.5, and the
    // result is -12.5/100 = -0.125.
    if (s.ends_with('%')) {
        pourcent = true;
        s.remove_suffix(1);
    } else if (s.ends_with("\xE2\x82\xAC")) {
        s.remove_suffix(3);
    }
    bool negatif = false;
    if (s.starts_with('-')) {
        negatif = true;
        s.remove_prefix(1);
    }
    // "1 234,5": thousands separated by spaces (also no-break spaces)
    std::string sansEspaces;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // The no-break space is two bytes in UTF-8, so the second is stepped over as well.
        // Ordinary spaces are left for NombreDuTexte to remove.
        if (s.substr(i, 2) == "\xC2\xA0") {
            ++i;
            continue;
        }
        sansEspaces += s[i];
    }
    // A leading space or plus keeps the entry a text, even though NombreDuTexte alone would accept
    // it.
    if (!sansEspaces.empty() && sansEspaces.front() != ' ' && sansEspaces.front() != '+') {
        if (const auto x = NombreDuTexte(sansEspaces)) {
            const double v = (negatif ? -*x : *x) / (pourcent ? 100 : 1);
            return ValeurCellule::DuNombre(v);
        }
    }
    return ValeurCellule::DuTexte(std::string(saisie));
}

// The number an operator sees in a value; none means that the caller shows #VALUE!. Callers test
// for errors first, as an error gives none too and its own code would be lost.
std::optional<double> EnNombre(const ValeurCellule& valeur)
{
    switch (valeur.Type()) {
    case ValeurCellule::Genre::Vide:
        return 0.0;
    case ValeurCellule::Genre::Nombre:
    case ValeurCellule::Genre::Booleen:
        return valeur.Nombre();
    case ValeurCellule::Genre::Texte: {
        // Only a text that reads as a number converts: "10%" gives 0.1, but the text "VRAI" reads
        // as a Boolean and gives none, although the Boolean itself counts as 1.
        const auto v = LitSaisie(valeur.Texte());
        if (v.Type() == ValeurCellule::Genre::Nombre) {
            return v.Nombre();
        }
        return std::nullopt;
    }
    case ValeurCellule::Genre::Erreur:
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace ardela::reports
