/*
 * Evaluates one typed statement by recursive descent, computing while it reads and building no
 * tree. LitJeton keeps one token read ahead; Instruction, Expression, Terme, Puissance,
 * FacteurSigne, Groupe and Primaire call one another from the loosest binding to the tightest, and
 * each returns with the first token it did not use as the current one. Errors of the expression
 * are thrown with their position and become Ok false in EvalueExpression, while arithmetic
 * failures pass through to the caller. Variables live in one process-wide map, locked during the
 * whole evaluation.
 */
#include "foundation/format/evalue_expression.h"

#include "foundation/core/money.h"
#include "foundation/core/number_text.h"
#include "foundation/text/random_text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <mutex>
#include <numbers>
#include <optional>
#include <string>

namespace ardela::foundation {
namespace {

// Radians in one degree: DSIN(30) takes the sine of about 0.5236 and gives 0.5.
constexpr double kDegre = 0.017453292519943295769;

// The mutex guards the map and must be held during an evaluation, which both reads and inserts.
// Names are stored in capitals, as LitMot folds them, so "tva" and "TVA" are one variable.
struct Variables {
    std::mutex mutex;
    std::map<std::string, double, std::less<>> values;
};

Variables& LesVariables()
{
    // Made at the first call; the language makes that initialisation happen once even with several
    // threads.
    static Variables variables;
    return variables;
}

// Invalide stands both for the end of the text and for a character that starts no token.
enum class Jeton { Operateur, Nombre, FinInstruction, Variable, Fonction, Invalide };

// An error of the expression at a position; caught by EvalueExpression only.
struct ErreurExpression {
    // Counted from 1 and at most 255.
    int position;
};

bool EstBlanc(char c)
{
    return c == ' ' || c == '\t';
}

bool EstLettre(char c)
{
    // Only unaccented letters can start a name, whatever the locale.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char Majuscule(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// A result that is no real number (an infinity from an overflow) never leaves the evaluator.
double Fini(double valeur)
{
    // NaN and infinity raise different exceptions: an operation without a real result against one
    // that is too large.
    if (std::isnan(valeur)) {
        throw EInvalidOp("Opération de virgule flottante incorrecte");
    }
    if (std::isinf(valeur)) {
        throw EOverflow("Dépassement de capacité de virgule flottante");
    }
    return valeur;
}

std::int64_t Tronque64(double valeur)
{
    // The test below is written as a negated "in range" so that NaN, for which every comparison is
    // false, is refused too.
    const double tronque = std::trunc(valeur);
    // 2^63 is the first value past the range; -2^63 is in it.
    if (!(tronque >= -9223372036854775808.0 && tronque < 9223372036854775808.0)) {
        throw EInvalidOp("Opération de virgule flottante incorrecte");
    }
    return static_cast<std::int64_t>(tronque);
}

// Halves to the even neighbour, whatever the floating-point rounding mode.
double ArrondiBancaire(double x)
{
    const double bas = std::floor(x);
    const double reste = x - bas;
    if (reste > 0.5) {
        return bas + 1;
    }
    if (reste < 0.5) {
        return bas;
    }
    // Exactly halfway: 2.5 has the floor 2, even, and gives 2; 3.5 gives 4; -2.5 has the floor -3,
    // odd, and gives -2.
    return std::fmod(bas, 2.0) == 0 ? bas : bas + 1;
}

// Serves one evaluation of one text: the position only starts at 1 at construction. It keeps a
// view of the text and a reference to the variables, so both must outlive it, and the caller must
// hold the lock.
class Evaluateur {
public:
    Evaluateur(std::string_view texte, Variables& variables) : texte_(texte), variables_(variables) {}

    double Evalue()
    {
        // Reads the first token, which the grammar methods expect to find ready. An empty or blank
        // text, or one that begins with ";", is worth 0 without error.
        LitJeton();
        if (jeton_ == Jeton::Invalide || jeton_ == Jeton::FinInstruction) {
            return 0;
        }
        return Instruction();
    }

private:
    int Longueur() const { return static_cast<int>(texte_.size()); }
    // Positions count from 1; test AuBout first, since nothing is checked here.
    char Car(int position) const { return texte_[static_cast<std::size_t>(position - 1)]; }
    bool AuBout() const { return position_ > Longueur(); }

    // The position is where reading stands, after the token read ahead: "1/0" reports 4. At the
    // end of a 255-character text it would be 256, hence the cap.
    [[noreturn]] void Erreur() const { throw ErreurExpression{std::min(position_, kLongueurMaxExpression)}; }

    void SauteBlancs()
    {
        while (!AuBout() && EstBlanc(Car(position_))) {
            ++position_;
        }
    }

    // What ends a number or a word; a tab ends only a word.
    static bool FinDeNombre(char c)
    {
        return std::string_view(" %()*+-/;=\\^").find(c) != std::string_view::npos;
    }
    // "(" is left out on purpose: LitMot runs over it to tell a function from a variable. A
    // function's "(" must therefore touch its name, since a blank ends the word.
    static bool FinDeMot(char c)
    {
        return std::string_view(" \t%)*+-/;=\\^").find(c) != std::string_view::npos;
    }

    // Sets jeton_ and the field that goes with it, leaving position_ just after the token. The
    // previous operator or word may be overwritten, so callers copy what they still need before
    // calling it.
    void LitJeton()
    {
        SauteBlancs();
        if (AuBout()) {
            jeton_ = Jeton::Invalide;
            return;
        }
        const char c = Car(position_);
        if (std::string_view("%()*+-/=^").find(c) != std::string_view::npos) {
            jeton_ = Jeton::Operateur;
            operateur_ = c;
            ++position_;
        } else if (c == '.' || (c >= '0' && c <= '9')) {
            // A sign is never part of the number: it is an operator token, which lets "3-2" read
            // as a subtraction.
            LitNombre();
        } else if (c == ';') {
            jeton_ = Jeton::FinInstruction;
            ++position_;
        } else if (EstLettre(c)) {
            LitMot();
        } else {
            jeton_ = Jeton::Invalide;
        }
    }

    void LitNombre()
    {
        std::string chiffres;
        while (!AuBout() && !FinDeNombre(Car(position_))) {
            chiffres += Majuscule(Car(position_));
            ++position_;
        }
        // The text has at least one character, since LitJeton comes here only on a digit or a
        // point. ".5" is completed to "0.5" before conversion.
        if (chiffres.front() == '.') {
            chiffres = std::string("0") + chiffres;
        }
        TFormatSettings point;
        // The calculator's decimal separator is the point, independent of any display settings.
        point.DecimalSeparator = '.';
        const std::optional<double> lu = TryStrToFloat(chiffres, point);
        jeton_ = Jeton::Nombre;
        // A text that does not read as a finite number is 0, not an error.
        nombre_ = lu && std::isfinite(*lu) ? *lu : 0;
    }

    void LitMot()
    {
        // After its first letter a name takes every character up to one of FinDeMot, so "TVA1" is
        // a single variable.
        const int debut = position_;
        std::string mot;
        while (!AuBout() && !FinDeMot(Car(position_))) {
            mot += Majuscule(Car(position_));
            ++position_;
        }
        const std::size_t parenthese = mot.find('(');
        if (parenthese != std::string::npos) {
            // The word runs over "(": the function's argument starts just after it.
            jeton_ = Jeton::Fonction;
            mot_ = mot.substr(0, parenthese);
            // In "SIN(30)" the word read is "SIN(30" and "(" is at index 3, so reading goes back
            // to position 1 + 3 + 1 = 5, the "3".
            position_ = debut + static_cast<int>(parenthese) + 1;
            argument_ = true;
        } else {
            // PI and E count as functions without argument, which also keeps them from being
            // assigned, as Instruction assigns only to a Variable token.
            jeton_ = (mot == "PI" || mot == "E") ? Jeton::Fonction : Jeton::Variable;
            mot_ = mot;
            argument_ = false;
        }
    }

    bool EstOperateur(char op) const { return jeton_ == Jeton::Operateur && operateur_ == op; }

    // An operator may not end the text.
    void OperateurSuivi()
    {
        // Tested here because Primaire takes a missing operand for 0: "2+" is an error at position
        // 3 rather than 2.
        SauteBlancs();
        if (AuBout()) {
            Erreur();
        }
        LitJeton();
    }

    // An assignment is recognised by looking past the name for "=" without reading a token. As
    // Groupe and Fonction call this too, assignments can be nested: "A=(B=2)+1" sets B to 2 and A
    // to 3.
    double Instruction()
    {
        if (jeton_ == Jeton::Variable) {
            const int apres = position_;
            SauteBlancs();
            if (!AuBout() && Car(position_) == '=') {
                // Copied because reading the right-hand side overwrites mot_.
                const std::string nom = mot_;
                ++position_;
                LitJeton();
                const double valeur = Expression();
                // Stored only once the right-hand side has been computed, so a failure in it
                // leaves the earlier value in place.
                variables_.values[nom] = valeur;
                return valeur;
            }
            position_ = apres;
        }
        return Expression();
    }

    double Expression()
    {
        double valeur = Terme();
        while (EstOperateur('+') || EstOperateur('-')) {
            // Kept apart because Terme reads on and may overwrite operateur_. The loop works from
            // left to right: 8-3-2 is 5-2, so 3.
            const char op = operateur_;
            OperateurSuivi();
            const double terme = Terme();
            valeur = Fini(op == '+' ? valeur + terme : valeur - terme);
        }
        return valeur;
    }

    double Terme()
    {
        // The three operators share one level, from left to right: 7%4*2 is 3*2, so 6.
        double valeur = Puissance();
        while (EstOperateur('*') || EstOperateur('/') || EstOperateur('%')) {
            const char op = operateur_;
            OperateurSuivi();
            const double facteur = Puissance();
            if (op == '*') {
                // Each step is checked, so an overflow is raised where it happens and does not
                // spread into later operations.
                valeur = Fini(valeur * facteur);
            } else if (facteur == 0) {
                Erreur();
            } else if (op == '/') {
                valeur = Fini(valeur / facteur);
            } else {
                valeur = Reste(valeur, facteur);
            }
        }
        return valeur;
    }

    static double Reste(double dividende, double diviseur)
    {
        // Both operands lose their decimals first, and the remainder takes the dividend's sign:
        // -7.9%3 becomes -7%3, so -1.
        const std::int64_t a = Tronque64(dividende);
        const std::int64_t b = Tronque64(diviseur);
        // Terme has already refused a divisor of exactly 0; this one catches a divisor such as 0.5
        // that truncates to 0.
        if (b == 0) {
            throw EZeroDivide("Division par zéro");
        }
        // The one remainder that the machine's division cannot give (its quotient overflows).
        if (b == -1) {
            return 0;
        }
        return static_cast<double>(a % b);
    }

    double Puissance()
    {
        const double x = FacteurSigne();
        if (!EstOperateur('^')) {
            return x;
        }
        LitJeton();
        // The recursion groups powers from the right: 2^3^2 is 2^9, so 512.
        const double y = Puissance();
        // Zero has no finite logarithm, so it never reaches the formula below; 0^0 is 1.
        if (x == 0) {
            return y == 0 ? 1 : 0;
        }
        const double signe = x < 0 ? -1 : 1;
        return Fini(signe * std::exp(y * std::log(std::fabs(x))));
    }

    double FacteurSigne()
    {
        if (EstOperateur('+') || EstOperateur('-')) {
            // Noted before the next token replaces the operator. A sign is accepted after another
            // operator, so 2*-3 is -6.
            const bool negatif = operateur_ == '-';
            LitJeton();
            const double valeur = Groupe();
            return negatif ? -valeur : valeur;
        }
        return Groupe();
    }

    double Groupe()
    {
        if (!EstOperateur('(')) {
            return Primaire();
        }
        LitJeton();
        // The parentheses hold a whole statement; it stops at the token it cannot use, which must
        // be the closing one.
        const double valeur = Instruction();
        if (!EstOperateur(')')) {
            Erreur();
        }
        LitJeton();
        return valeur;
    }

    double Primaire()
    {
        switch (jeton_) {
        case Jeton::Variable: {
            // A new variable is made with the value 0.
            const double valeur = variables_.values[mot_];
            LitJeton();
            return valeur;
        }
        case Jeton::Nombre: {
            const double valeur = nombre_;
            LitJeton();
            return valeur;
        }
        case Jeton::Fonction:
            return Fonction();
        default:
            // A token that starts no value is left unread, so that the caller can still test it.
            return 0;
        }
    }

    double Fonction()
    {
        if (!argument_) {
            LitJeton();
            return mot_ == "PI" ? std::numbers::pi : std::numbers::e;
        }
        // Copied because the argument may hold other words: in SIN(COS(1)) reading COS overwrites
        // mot_.
        const std::string nom = mot_;
        LitJeton();
        const double x = Instruction();
        if (!EstOperateur(')')) {
            Erreur();
        }
        LitJeton();
        const std::optional<double> valeur = Applique(nom, x);
        if (!valeur) {
            Erreur();
        }
        // One check for all functions: EXP(1000) gives an infinity, raised here as EOverflow.
        return Fini(*valeur);
    }

    // nullopt: a calculation error of the expression (an unknown name, a value out of the
    // function's domain).
    static std::optional<double> Applique(const std::string& nom, double x)
    {
        if (nom == "ABS") {
            return std::fabs(x);
        }
        if (nom == "ACOS") {
            // Only arc tangents, as the other inverse functions; below -1 the square root fails.
            if (x == 0 || x >= 1) {
                return std::nullopt;
            }
            if (1 - x * x < 0) {
                throw EInvalidOp("Opération de virgule flottante incorrecte");
            }
            return std::atan(std::sqrt(1 - x * x) / x);
        }
        if (nom == "ASIN") {
            // At 1 and -1 the divisor below would be 0, and beyond them the square root has no
            // real value.
            if (std::fabs(x) >= 1) {
                return std::nullopt;
            }
            return std::atan(x / std::sqrt(1 - x * x));
        }
        if (nom == "ATAN") {
            return std::atan(x);
        }
        if (nom == "COS") {
            return std::cos(x);
        }
        if (nom == "SIN") {
            return std::sin(x);
        }
        if (nom == "TAN") {
            return Quotient(std::sin(x), std::cos(x));
        }
        if (nom == "COTAN") {
            return Quotient(std::cos(x), std::sin(x));
        }
        if (nom == "COSH") {
            return std::cosh(x);
        }
        if (nom == "SINH") {
            return std::sinh(x);
        }
        if (nom == "TANH") {
            // Each part is checked before the division: for a large x both are infinite, and their
            // quotient would be NaN instead of a reported overflow.
            return Quotient(Fini(std::sinh(x)), Fini(std::cosh(x)));
        }
        if (nom == "DCOS") {
            return std::cos(x * kDegre);
        }
        if (nom == "DSIN") {
            return std::sin(x * kDegre);
        }
        if (nom == "DTAN") {
            return Quotient(std::sin(x * kDegre), std::cos(x * kDegre));
        }
        if (nom == "EXP") {
            return std::exp(x);
        }
        if (nom == "FRAC") {
            // Keeps the sign: FRAC(-1.25) is -0.25, and INT(-1.25) is -1.
            return x - std::trunc(x);
        }
        if (nom == "INT" || nom == "TRUNC") {
            return std::trunc(x);
        }
        if (nom == "ROUND") {
            return ArrondiBancaire(x);
        }
        if (nom == "LN" || nom == "LOG10" || nom == "LOG2") {
            if (x <= 0) {
                return std::nullopt;
            }
            const double ln = std::log(x);
            // Change of base: LOG2(8) is ln 8 / ln 2, so 3 up to rounding.
            return nom == "LN" ? ln : ln / std::log(nom == "LOG10" ? 10.0 : 2.0);
        }
        if (nom == "RANDOM") {
            return Aleatoire(x);
        }
        if (nom == "SQR") {
            return x * x;
        }
        if (nom == "SQRT") {
            if (x < 0) {
                return std::nullopt;
            }
            return std::sqrt(x);
        }
        return std::nullopt;
    }

    static std::optional<double> Quotient(double numerateur, double denominateur)
    {
        // Turns a zero denominator into an error of the expression instead of an infinity.
        if (denominateur == 0) {
            return std::nullopt;
        }
        return numerateur / denominateur;
    }

    static double Aleatoire(double x)
    {
        const std::int64_t borne = Tronque64(x);
        if (borne <= 0) {
            return 0;
        }
        // The bound less one must fit in 32 bits for the cast below, so the largest bound accepted
        // is 2^32. RANDOM(6.9) truncates to 6 and passes 5.
        if (borne - 1 > static_cast<std::int64_t>(UINT32_MAX)) {
            throw EInvalidOp("Opération de virgule flottante incorrecte");
        }
        return static_cast<double>(EntierAleatoire(static_cast<std::uint32_t>(borne - 1)));
    }

    std::string_view texte_;
    Variables& variables_;
    // The next character to read, counted from 1; one past the length at the end.
    int position_ = 1;
    Jeton jeton_ = Jeton::Invalide;
    char operateur_ = 0;
    double nombre_ = 0;
    std::string mot_;
    // True when mot_ was read with its "(", so Fonction must read an argument and a ")".
    bool argument_ = false;
};

} // namespace

double EvalueExpression(std::string_view Texte, bool& Ok)
{
    Ok = true;
    // Refused before any evaluation, so no variable is touched and positions stay within the
    // limit.
    if (static_cast<int>(Texte.size()) > kLongueurMaxExpression) {
        Ok = false;
        return kLongueurMaxExpression;
    }
    Variables& variables = LesVariables();
    // Held for the whole evaluation, and released as well when an arithmetic exception leaves; Ok
    // is still true in that case.
    const std::lock_guard lock(variables.mutex);
    try {
        return Evaluateur(Texte, variables).Evalue();
    } catch (const ErreurExpression& erreur) {
        Ok = false;
        return erreur.position;
    }
}

void ReleaseExpressionVariables()
{
    Variables& variables = LesVariables();
    // Waits for an evaluation in progress; afterwards a variable read again starts from 0.
    const std::lock_guard lock(variables.mutex);
    variables.values.clear();
}

} // namespace ardela::foundation
