/*
 * Turns numbered errors, check results, questions and caught exceptions into French texts and
 * shows them through Interaction. Fixed tables map a code to a format string, and the arguments
 * fill it in. For errors, AfficheException sorts the exception by class; an ErrorArdeLa goes on to
 * AfficheMessageException, which has DonneMessageException build the lines with their help
 * contexts and then opens one dialog per line. Questions take a separate path, from
 * DemandeConfirmation through DonneQuestion to a dialog whose answer is returned. The tables are
 * built on first use and are not changed afterwards.
 */
#include "foundation/messages/gestion_erreur.h"

#include "foundation/format/format.h"
#include "foundation/messages/exception_trace.h"
#include "foundation/text/trim.h"

#include <algorithm>
#include <map>

namespace ardela::foundation {

namespace {

constexpr const char* kNonDecrite = "Erreur non décrite : %d";
constexpr const char* kTypeIncorrect = "Type d'erreur incorrecte : %s";
constexpr const char* kErreurInconnu = "Erreur inconnu";
constexpr const char* kNouvelleLigne = "\n\r";
// Compared with the trimmed text of an exception in AfficheException, so it must match that
// message exactly.
constexpr const char* kImprimanteIncorrecte = "Imprimante sélectionnée incorrecte";

// The placeholders fix the order and kind of the arguments each code expects: 107 takes a number
// and then a text. Codes 100, 145, 147 and 148 also have a row in QuestionTable with the same
// wording, so a change of text belongs in both.
const std::map<int, const char*>& ErrorTable()
{
    static const std::map<int, const char*> table = {
        {100, "Le champ %s est obligatoire"},
        {101, "Impossible d'ouvrir la table %s"},
        {104, "La base %s est invalide."},
        {105, "Impossible de vider la table %s"},
        {106, "Base d'import invalide : %s incorrect"},
        {107, "La valeur %d n'est pas gérée dans %s."},
        {108, "Version %d incorrect dans %s."},
        {111, "La base de référence de l'exercice précédent n'existe pas."},
        {112, "La base de référence de l'exercice précédent n'est pas définie."},
        {116, "La variable \"%s\" utilisée dans QRDesign est inconnu"},
        {117, "Le %s antérieur au %s."},
        {118, "Plus d'un an sépare les dates %s et %s."},
        {124, "Conversion depuis la version %d non supportée (contactez l'assistance)"},
        {125, "Impossible d'accéder à cette fonction sans une imprimante connectée et accessible"},
        {129, "ArDeLa ne peut pas ouvrir cette base, la version du logiciel n'est pas assez récente.\n\rVous "
              "devez "
              "passer les mises à jour."},
        {130, "Impossible de finir cette opération, nous allons lancer la commande \"Administration/Test de "
              "la Base "
              "courante\" pour tenter de corriger le problème. Si l'erreur persiste, veuillez contacter "
              "l'assistance."},
        {132, "Impossible de supprimer la saisie correspondante.\n\rVeuillez vérifier la cohérence de la "
              "comptabilité."},
        {133, "Impossible de supprimer l'inscription, la personne a été présente dans certainnes périodes du "
              "groupe."},
        {134, "Des membres sont inscrits à ce groupe, vous ne pouvez pas le supprimer."},
        {136, "Utilisateur et/ou mot de passe erroné"},
        {137, "Chemin de sauvegarde incorrect"},
        {139, "Erreur grave dans personne : %s (contactez l'assistance)"},
        {141, "Le numero de membre doit être unique,\n\rce numéro est dèja utilisé"},
        {142, "Vous ne devez pas spécifier deux comptes de don dans une saisie."},
        {145, "La date d'opération est sur une période cloturée."},
        {146, "La saisie requière l'affectation d'un code analytique d'activité fiscalisée."},
        {147, "Action impossible, la saisie est clôturée."},
        {148, "Action impossible, la multi-ligne est clôturée."},
    };
    return table;
}

// Codes whose text is looked up from the arguments alone, the code first.
const std::map<int, const char*>& ArgumentOnlyTable()
{
    static const std::map<int, const char*> table = {
        {109, "Erreur dans \"%s\" : le compte %s non touvé dans la table %s."},
        {110, "Variable %d (%s) introuvable."},
    };
    return table;
}

// Texts of the verification lines, shown with help context 7000 plus the code.
// DonneMessageException handles 212 before it looks here, because that text is filled from the
// exception and not from the arguments.
const std::map<int, const char*>& CheckLineTable()
{
    static const std::map<int, const char*> table = {
        {200, "Cotisant pointant sur une personne non existant : ligne numéro %s - %s - compte %s"},
        {201, "Compte non présent dans PlanComptableSimple : ligne numéro %s - %s - compte %s"},
        {202, "Compte non présent dans PlanAnalytique : ligne numéro %s - %s - compte %s"},
        {203, "Le mode de paiement n'est pas renseigné : ligne numéro %s - %s - compte %s"},
        {204, "La personne %s n'a pas de famille : %s %s"},
        {205, "Le compte %s est invalide : NUMERO TROP LONG (%d caractéres max)"},
        {206, "Le compte %s est invalide : NON PRESENT DANS LE PLAN OFFICIEL"},
        {207, "L'intitulé du compte %s est vide"},
        {208, "La famille %s est vide : %s"},
        {209, "Le compte %s est invalide : IL EXISTE DES SOUS-COMPTES (%s)"},
        {210, "Le numéro %s n'est pas numérique."},
        {211, "Le compte numéro %s existe déjà."},
        {212, kTypeIncorrect},
        {213, "Saisie nécessitant un adhérent : ligne numéro %s - %s (%s)"},
        {214, "Saisie renumérotée : %s => %s"},
    };
    return table;
}

// A row that gives no type is shown as a confirmation; 126 is the one that asks for a warning.
struct QuestionRow {
    const char* texte;
    ButtonSet boutons;
    DialogType type = DialogType::Confirmation;
};

// Code 103 has no row because its text and buttons depend on the record's state; DonneQuestion
// handles it before the lookup.
const std::map<int, QuestionRow>& QuestionTable()
{
    static const std::map<int, QuestionRow> table = {
        {100, {"Le champ %s est obligatoire", kButtonsOk}},
        {102, {"Vous devez saisir le mode de paiement\n\rSupprimer l'enregistrement ?", kButtonsYesNo}},
        {113,
         {"Vous n'avez pas précisé de mot de passe.\n\rIl est fortement conseillé d'en mettre "
          "un.\rVoulez-vous "
          "continuer ?",
          kButtonsYesNo}},
        {114,
         {"Vous avez modifié la caractéristique %s en %s.\n\rVoulez-vous réinitialiser toutes les valeurs "
          "correspondantes dans la table %s à non cochées ?",
          kButtonsYesNo}},
        {115, {"Vous devez saisir un adhérent", kButtonsOk}},
        {119, {" %d remplacements effectués, voulez-vous sauvegarder?", kButtonsYesNo}},
        {120, {"La date d'opération ne fait pas partie de l'exercice.", kButtonsOk}},
        {121,
         {"Un certain nombre de comptes ont des comptes \"Pères\".\n\rSouhaitez-vous les supprimer ?",
          kButtonsYesNo}},
        {122, {"Le montant de l'opération est égal à zéro.\n\rContinuer ?", kButtonsYesNo}},
        {123,
         {"Attention !\n\rVous êtes sur le point de clôturer la base %s.\n\rCette action n'est pas "
          "réversible "
          "!\n\rEtes-vous sûr de vouloir continuer ?",
          kButtonsYesNo}},
        {126,
         {"Pour prévenir d'éventuels probèmes lors de la phase de synchronisation, nous allons réaliser une "
          "sauvegarde.",
          kButtonsOk, DialogType::Warning}},
        {127, {"Attention vous n'avez pas réalisé la sauvegarde ! Voulez-vous continuer ?", kButtonsYesNo}},
        {128, {"La base qui a généré ce fichier n'est pas connue. Voulez-vous continuer ?", kButtonsYesNo}},
        {135,
         {"Vous avez modifié le relevé de la multi-lignes.\n\r Voulez-vous affecter cette valeur à "
          "l'ensemble "
          "des saisies lui appartenant ?",
          kButtonsYesNoCancel}},
        {138, {"Le montant de l'opération comporte plus de 2 chiffre aprés la virgule. (%s)", kButtonsYes}},
        {140,
         {"Nature ou forme du don invalide!\n\rCliquez sur l'icône jaune dans la zone de saisie pour les "
          "spécifier",
          kButtonsOk}},
        {143,
         {"Vous avez modifié le bordereau de la multi-lignes.\n\r Voulez-vous affecter cette valeur à "
          "l'ensemble des saisies lui appartenant ?",
          kButtonsYesNoCancel}},
        {144,
         {"Vous avez modifié l'information libre de la multi-lignes.\n\r Voulez-vous affecter cette valeur à "
          "l'ensemble des saisies lui appartenant ?",
          kButtonsYesNoCancel}},
        {145, {"La date d'opération est sur une période cloturée.", kButtonsOk}},
        {147, {"Action impossible, la saisie est clôturée.", kButtonsOk}},
        {148, {"Action impossible, la multi-ligne est clôturée.", kButtonsOk}},
    };
    return table;
}

// Returns null for an unknown code, which callers use to choose their fallback text. The pointers
// lead to string literals and stay valid for the whole run.
const char* Find(const std::map<int, const char*>& table, int code)
{
    const auto row = table.find(code);
    return row == table.end() ? nullptr : row->second;
}

// Reads an argument leniently: a missing one, or one that is neither an integer nor a boolean,
// counts as 0, and true counts as 1. A result of 0 therefore does not prove that a number was
// passed.
std::int64_t IntegerArgument(const TArrayVarRec& args, std::size_t index)
{
    if (index >= args.size()) {
        return 0;
    }
    if (const auto* value = args[index].Get<std::int64_t>()) {
        return *value;
    }
    if (const auto* flag = args[index].Get<bool>()) {
        return *flag ? 1 : 0;
    }
    return 0;
}

bool BooleanArgument(const TArrayVarRec& args, std::size_t index)
{
    return IntegerArgument(args, index) != 0;
}

// The question about the unsaved changes of a record, by its dataset state (2 editing,
// 3 inserting) and whether the new record was modified.
TQuestion ChangesNotSavedQuestion(const TArrayVarRec& args)
{
    const std::int64_t state = IntegerArgument(args, 0);
    const bool modified = BooleanArgument(args, 1);
    // While editing there is always something to validate or drop, so `modified` plays no part and
    // Cancel is offered.
    if (state == 2) {
        return {std::string("Vous n'avez pas validé les modifications de l'enregistrement.") +
                    kNouvelleLigne + "Valider les modifications ?",
                kButtonsYesNoCancel};
    }
    // An untouched new record has no changes to validate, so the question is whether to keep it,
    // with Yes and No only. This test must precede the general one for state 3.
    if (state == 3 && !modified) {
        return {std::string("Vous avez inséré un nouvel enregistrement sans le modifier.") + kNouvelleLigne +
                    "Conserver l'enregistrement ?",
                kButtonsYesNo};
    }
    if (state == 3) {
        return {std::string("Vous n'avez pas validé les modifications du nouvel enregistrement.") +
                    kNouvelleLigne + "Valider les modifications ?",
                kButtonsYesNoCancel};
    }
    // In other states nothing is pending: the final false lands in `montree`, and
    // DemandeConfirmation then returns Answer::None without a dialog.
    return {{}, {}, DialogType::Confirmation, false};
}

std::string WithArguments(const char* format, const TArrayVarRec& args)
{
    return Format(format, args);
}

std::string UndescribedError(std::int64_t code)
{
    return WithArguments(kNonDecrite, {code});
}

// Kind 4: the error text, its code and help context.
std::string CodedErrorLine(int& code, const TArrayVarRec& args, const std::exception* e)
{
    // `code` is an output that the caller uses for the help context and the prefix. It comes from
    // the exception when there is one, otherwise from the first argument; an exception that is not
    // an ErrorArdeLa gives 0.
    if (e != nullptr) {
        const auto* coded = dynamic_cast<const ErrorArdeLa*>(e);
        code = coded != nullptr ? coded->ErrorCode() : 0;
    } else {
        code = args.empty() ? 0 : static_cast<int>(IntegerArgument(args, 0));
    }
    std::vector<std::string> lines;
    // With neither an exception nor arguments the text is that of code 0, "Erreur non décrite :
    // 0".
    if (e == nullptr && args.empty()) {
        return UndescribedError(0);
    }
    DonneMessageErreur(e, args, lines);
    // DonneMessageErreur adds exactly one line on each of its paths, so front() has an element to
    // return.
    return lines.front();
}

} // namespace

// The base class is initialised before args_, so Format still reads the full arguments before they
// are moved away. A code without a row in ErrorTable gets the "non décrite" text instead of
// failing.
ErrorArdeLa::ErrorArdeLa(int errCode, TArrayVarRec args)
    : Error(TexteErreur(errCode) != nullptr ? Format(TexteErreur(errCode), args) : UndescribedError(errCode),
            errCode),
      args_(std::move(args))
{}

// Takes a finished text, for DeQuestion, whose wording comes from another table.
ErrorArdeLa::ErrorArdeLa(int errCode, TArrayVarRec args, const std::string& texte)
    : Error(texte, errCode), args_(std::move(args))
{}

// Makes an error that carries the wording of a question. A code that is not in QuestionTable falls
// back to the ordinary constructor and so to ErrorTable.
ErrorArdeLa ErrorArdeLa::DeQuestion(int errCode, TArrayVarRec args)
{
    const auto row = QuestionTable().find(errCode);
    if (row == QuestionTable().end()) {
        return ErrorArdeLa(errCode, std::move(args));
    }
    // Must be formatted before the next statement moves `args` away.
    std::string texte = WithArguments(row->second.texte, args);
    return ErrorArdeLa(errCode, std::move(args), texte);
}

const char* TexteErreur(int code)
{
    return Find(ErrorTable(), code);
}

const char* TexteLigneVerification(int code)
{
    return Find(CheckLineTable(), code);
}

TQuestion DonneQuestion(int code, const TArrayVarRec& args)
{
    if (code == 103) {
        return ChangesNotSavedQuestion(args);
    }
    const auto row = QuestionTable().find(code);
    if (row == QuestionTable().end()) {
        // An unknown code still has `montree` true, with an empty text and a default button set.
        return {{}, {}, DialogType::Confirmation, true};
    }
    return {WithArguments(row->second.texte, args), row->second.boutons, row->second.type, true};
}

ButtonSet DonneMessageErreur(const std::exception* e, const TArrayVarRec& args,
                             std::vector<std::string>& lines)
{
    if (e != nullptr) {
        if (const auto* coded = dynamic_cast<const ErrorArdeLa*>(e)) {
            // The text is built again from the stored code and arguments, not taken from what();
            // this is why the exception keeps its arguments.
            const char* texte = TexteErreur(coded->ErrorCode());
            lines.push_back(texte != nullptr ? WithArguments(texte, coded->Args())
                                             : UndescribedError(coded->ErrorCode()));
        } else {
            // Any other class is reported by its name, as in "Type d'erreur incorrecte : EAbort".
            lines.push_back(WithArguments(kTypeIncorrect, {NomClasseException(*e)}));
        }
        return kButtonsOk;
    }
    const std::int64_t code = IntegerArgument(args, 0);
    // Only 109 and 110 have a text on this path. The arguments 110, 7 and "X" give "Variable 7 (X)
    // introuvable.": the first selects the row and the rest fill it. Empty arguments read as code
    // 0, which has no row, so begin() + 1 is reached only when there is a first element.
    if (const char* texte = Find(ArgumentOnlyTable(), static_cast<int>(code))) {
        lines.push_back(WithArguments(texte, TArrayVarRec(args.begin() + 1, args.end())));
    } else {
        lines.push_back(UndescribedError(code));
    }
    return kButtonsOk;
}

// Appends the lines for one kind of message and their help contexts, as decimal text, to the
// caller's vectors. `code` goes in and out: the verification kind reads it, the coded kind sets
// it, and the other kinds leave it at 0.
ButtonSet DonneMessageException(int kind, int& code, const TArrayVarRec& args, bool avertissement,
                                std::vector<std::string>& helpLines, std::vector<std::string>& lines,
                                const std::exception* e)
{
    // The caller's vector may already hold lines; only those added from here on get the prefix, so
    // earlier ones are not framed twice.
    const std::size_t firstNewLine = lines.size();
    // Pushes to both vectors together, so that a line and its help context share an index.
    const auto add = [&](std::string line, int helpContext) {
        lines.push_back(std::move(line));
        helpLines.push_back(std::to_string(helpContext));
    };
    const int passedCode = code;
    code = 0;
    switch (static_cast<MessageKind>(kind)) {
    case MessageKind::General:
        // Arguments take precedence over the exception; without either, the text is the fixed one
        // for an unknown error.
        if (!args.empty()) {
            add(WithArguments("Ardela %s %s", args), 901);
        } else if (e != nullptr) {
            add(WithArguments("Ardela %s %s", {std::string(e->what()), NomClasseException(*e)}), 901);
        } else {
            add(kErreurInconnu, 901);
        }
        break;
    case MessageKind::Conversion:
        add(WithArguments("Impossible de convertir [%s] en %s", args), 1000);
        break;
    case MessageKind::Etat:
        add(WithArguments("Erreur dans l'état: %s\n\r%s", args), 2000);
        break;
    case MessageKind::Code: {
        // Kept as a separate step because it sets `code`, which the help context on the next line
        // needs: 109 gives 4109.
        std::string line = CodedErrorLine(code, args, e);
        add(std::move(line), 4000 + code);
        break;
    }
    case MessageKind::General2:
        add(WithArguments("Ardela %s %s", args), 5000);
        break;
    case MessageKind::DBE:
        // With an exception present this kind adds no line, so AfficheMessageException opens no
        // dialog for it.
        if (e == nullptr) {
            add("Erreur dans DBE inconnu", 6000);
        }
        break;
    case MessageKind::Verification:
        // Restores the code cleared above, since a check line is chosen by the code the caller
        // passed.
        code = passedCode;
        if (code == 212) {
            add(WithArguments(kTypeIncorrect,
                              {e != nullptr ? std::string(e->what()) : std::string("INCONNUE")}),
                7000 + code);
        } else if (const char* texte = TexteLigneVerification(code)) {
            add(WithArguments(texte, args), 7000 + code);
        } else {
            // A code without a text leaves a help context but no line. The contexts then outnumber
            // the lines, so a loop over both must be bounded by the lines.
            helpLines.push_back(std::to_string(7000 + code));
        }
        break;
    default:
        add(kErreurInconnu, 900);
        break;
    }
    // The numbers are the kind and the code: kind 4 with code 109 begins "(Erreur 4:109) ". The
    // line goes in as an argument and not as part of the format, so a percent sign inside it is
    // not read as a placeholder.
    const char* frame = avertissement ? "(Avertissement %d:%d) %s" : "(Erreur %d:%d) %s";
    for (std::size_t i = firstNewLine; i < lines.size(); ++i) {
        lines[i] = WithArguments(frame, {std::int64_t{kind}, std::int64_t{code}, lines[i]});
    }
    return kButtonsOk;
}

Answer AfficheMessageException(int kind, const TArrayVarRec& args, bool avertissement,
                               const std::exception* e)
{
    std::vector<std::string> lines;
    std::vector<std::string> helpLines;
    // A check line has no code of its own here: it comes first in the arguments.
    const bool checkLine = kind == KindNumber(MessageKind::Verification);
    // For a check line the arguments 206 and "512" give code 206 and leave "512" for the text, "Le
    // compte 512 est invalide : NON PRESENT DANS LE PLAN OFFICIEL", with help context 7206. The
    // other kinds start from 0 and keep their arguments whole.
    int code = checkLine ? static_cast<int>(IntegerArgument(args, 0)) : 0;
    const TArrayVarRec lineArgs =
        checkLine && !args.empty() ? TArrayVarRec(args.begin() + 1, args.end()) : args;
    DonneMessageException(kind, code, lineArgs, avertissement, helpLines, lines, e);
    Answer answer = Answer::None;
    const DialogType type = avertissement ? DialogType::Warning : DialogType::Error;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Both vectors started empty here, so index i pairs a line with its own help context. Each
        // dialog replaces the previous answer: the last one is returned, or Answer::None when
        // there was no line.
        answer = Interaction().MessageDialog({lines[i], type, kButtonsOk, std::stoi(helpLines[i])});
    }
    return answer;
}

Answer AfficheException(const std::exception& e, const std::string& contexte)
{
    // An EAbort ends an operation silently, so it has to be tested before any branch that shows
    // something.
    if (dynamic_cast<const EAbort*>(&e) != nullptr) {
        return Answer::None;
    }
    if (dynamic_cast<const ErrorArdeLa*>(&e) != nullptr) {
        // Coded errors are shown with their own number and help context; `contexte` is not used
        // for them.
        return AfficheMessageException(KindNumber(MessageKind::Code), {}, false, &e);
    }
    const std::string message = contexte.empty() ? std::string(e.what()) : contexte + ": " + e.what();
    if (Trim(e.what()) == kImprimanteIncorrecte) {
        // The message about a wrong printer is replaced by the fuller text of code 125. That row
        // must stay in ErrorTable, because the pointer is passed on without a null test.
        Interaction().ShowMessage(TexteErreur(125));
        return Answer::None;
    }
    const ApplicationExceptionHandler handler = GetApplicationExceptionHandler();
    // Without a handler, or for a class registered as ignored, the message is only shown in a
    // dialog. Otherwise the handler takes over both tracing and display.
    if (!handler || EstExceptionIgnoree(e)) {
        Interaction().MessageDialog({message, DialogType::Error, kButtonsOk, 0});
    } else {
        handler(e, message);
    }
    return Answer::None;
}

// Meant for use inside a catch block, where it picks up the exception being handled; called
// elsewhere it finds none and returns Answer::None.
Answer AfficheException(const std::string& contexte)
{
    const std::exception_ptr current = std::current_exception();
    if (!current) {
        return Answer::None;
    }
    try {
        // Rethrowing is how the exception regains its type, so that a reference to it can go to
        // the other overload.
        std::rethrow_exception(current);
    } catch (const std::exception& e) {
        return AfficheException(e, contexte);
    } catch (...) {
        const Error unknown(kErreurInconnu);
        return AfficheException(unknown, contexte);
    }
}

Answer DemandeConfirmation(int code, const TArrayVarRec& args)
{
    const TQuestion question = DonneQuestion(code, args);
    // Only code 103 can lead here, when the record is neither being edited nor inserted. Callers
    // must therefore expect Answer::None as well as the buttons.
    if (!question.montree) {
        return Answer::None;
    }
    // The text starts with "4:" and the code, so question 122 begins "4:122 Le montant de
    // l'opération est égal à zéro."
    return Interaction().MessageDialog(
        {"4:" + std::to_string(code) + " " + question.texte, question.type, question.boutons, 0});
}

} // namespace ardela::foundation
