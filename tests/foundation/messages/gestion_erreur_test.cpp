#include "foundation/messages/gestion_erreur.h"

#include "foundation/messages/exception_trace.h"
#include "testing/foundation/scripted_interaction.h"

#include <gtest/gtest.h>

namespace ardela::foundation {
namespace {

using testing::ScriptedInteraction;

struct ErrorCase {
    int code;
    TArrayVarRec args;
    const char* text;
};

// Every code of the error table, with arguments where the text has placeholders.
const ErrorCase kErrors[] = {
    {100, {"Nom"}, "Le champ Nom est obligatoire"},
    {101, {"Personne"}, "Impossible d'ouvrir la table Personne"},
    {104, {"Compta"}, "La base Compta est invalide."},
    {105, {"Saisie"}, "Impossible de vider la table Saisie"},
    {106, {"Version"}, "Base d'import invalide : Version incorrect"},
    {107, {std::int64_t{3}, "Mode"}, "La valeur 3 n'est pas gérée dans Mode."},
    {108, {std::int64_t{12}, "Bin"}, "Version 12 incorrect dans Bin."},
    {111, {}, "La base de référence de l'exercice précédent n'existe pas."},
    {112, {}, "La base de référence de l'exercice précédent n'est pas définie."},
    {116, {"X"}, "La variable \"X\" utilisée dans QRDesign est inconnu"},
    {117, {"01/02/2024", "01/01/2024"}, "Le 01/02/2024 antérieur au 01/01/2024."},
    {118, {"a", "b"}, "Plus d'un an sépare les dates a et b."},
    {124, {std::int64_t{7}}, "Conversion depuis la version 7 non supportée (contactez l'assistance)"},
    {125, {}, "Impossible d'accéder à cette fonction sans une imprimante connectée et accessible"},
    {129,
     {},
     "ArDeLa ne peut pas ouvrir cette base, la version du logiciel n'est pas assez récente.\n\rVous devez "
     "passer les "
     "mises à jour."},
    {130,
     {},
     "Impossible de finir cette opération, nous allons lancer la commande \"Administration/Test de la Base "
     "courante\" pour tenter de corriger le problème. Si l'erreur persiste, veuillez contacter "
     "l'assistance."},
    {132,
     {},
     "Impossible de supprimer la saisie correspondante.\n\rVeuillez vérifier la cohérence de la "
     "comptabilité."},
    {133,
     {},
     "Impossible de supprimer l'inscription, la personne a été présente dans certainnes périodes du groupe."},
    {134, {}, "Des membres sont inscrits à ce groupe, vous ne pouvez pas le supprimer."},
    {136, {}, "Utilisateur et/ou mot de passe erroné"},
    {137, {}, "Chemin de sauvegarde incorrect"},
    {139, {"Dupont"}, "Erreur grave dans personne : Dupont (contactez l'assistance)"},
    {141, {}, "Le numero de membre doit être unique,\n\rce numéro est dèja utilisé"},
    {142, {}, "Vous ne devez pas spécifier deux comptes de don dans une saisie."},
    {145, {}, "La date d'opération est sur une période cloturée."},
    {146, {}, "La saisie requière l'affectation d'un code analytique d'activité fiscalisée."},
    {147, {}, "Action impossible, la saisie est clôturée."},
    {148, {}, "Action impossible, la multi-ligne est clôturée."},
    {120, {}, "Erreur non décrite : 120"}, // only the question table holds 120
    {999, {}, "Erreur non décrite : 999"},
    {109, {}, "Erreur non décrite : 109"}, // 109 is read from arguments alone, never from an exception
};

TEST(GestionErreur, ShowsEveryCodedErrorWithItsTextAndHelpContext)
{
    for (const ErrorCase& one : kErrors) {
        ScriptedInteraction scripted;
        const ErrorArdeLa error(one.code, one.args);
        EXPECT_EQ(error.ErrorCode(), one.code);
        EXPECT_EQ(AfficheException(error), Answer::Ok);
        ASSERT_EQ(scripted.Dialogs().size(), 1u) << one.code;
        const auto dialog = scripted.Dialogs()[0];
        EXPECT_EQ(dialog.text, "(Erreur 4:" + std::to_string(one.code) + ") " + one.text);
        EXPECT_EQ(dialog.helpContext, 4000 + one.code);
        EXPECT_EQ(dialog.type, DialogType::Error);
        EXPECT_EQ(dialog.buttons, kButtonsOk);
        EXPECT_STREQ(error.what(), one.text) << "the log shows the same text";
    }
}

TEST(GestionErreur, ARefusalOfTheQuestionTableReadsAsItsQuestion)
{
    EXPECT_STREQ(ErrorArdeLa::DeQuestion(120).what(),
                 "La date d'opération ne fait pas partie de l'exercice.");
    EXPECT_EQ(ErrorArdeLa::DeQuestion(120).ErrorCode(), 120);
    EXPECT_STREQ(ErrorArdeLa::DeQuestion(100, {"Libellé"}).what(), "Le champ Libellé est obligatoire");
    EXPECT_STREQ(ErrorArdeLa::DeQuestion(999).what(), "Erreur non décrite : 999");
}

TEST(GestionErreur, ErrorArdeLaOutlivesTheValuesItWasRaisedWith)
{
    auto raise = [] {
        std::string name = "Libellé";
        ErrorArdeLa error(100, {name});
        name.assign("changed");
        return error;
    };
    ScriptedInteraction scripted;
    AfficheException(raise());
    EXPECT_EQ(scripted.Dialogs()[0].text, "(Erreur 4:100) Le champ Libellé est obligatoire");
}

struct QuestionCase {
    int code;
    TArrayVarRec args;
    const char* text;
    ButtonSet buttons;
    DialogType type = DialogType::Confirmation;
};

const QuestionCase kQuestions[] = {
    {100, {"Nom"}, "Le champ Nom est obligatoire", kButtonsOk},
    {102, {}, "Vous devez saisir le mode de paiement\n\rSupprimer l'enregistrement ?", kButtonsYesNo},
    {103,
     {std::int64_t{2}, false},
     "Vous n'avez pas validé les modifications de l'enregistrement.\n\rValider les modifications ?",
     kButtonsYesNoCancel},
    {103,
     {std::int64_t{3}, false},
     "Vous avez inséré un nouvel enregistrement sans le modifier.\n\rConserver l'enregistrement ?",
     kButtonsYesNo},
    {103,
     {std::int64_t{3}, true},
     "Vous n'avez pas validé les modifications du nouvel enregistrement.\n\rValider les modifications ?",
     kButtonsYesNoCancel},
    {113,
     {},
     "Vous n'avez pas précisé de mot de passe.\n\rIl est fortement conseillé d'en mettre un.\rVoulez-vous "
     "continuer ?",
     kButtonsYesNo},
    {114,
     {"Couleur", "Bleu", "Personne"},
     "Vous avez modifié la caractéristique Couleur en Bleu.\n\rVoulez-vous réinitialiser toutes les valeurs "
     "correspondantes dans la table Personne à non cochées ?",
     kButtonsYesNo},
    {115, {}, "Vous devez saisir un adhérent", kButtonsOk},
    {119, {std::int64_t{4}}, " 4 remplacements effectués, voulez-vous sauvegarder?", kButtonsYesNo},
    {120, {}, "La date d'opération ne fait pas partie de l'exercice.", kButtonsOk},
    {121,
     {},
     "Un certain nombre de comptes ont des comptes \"Pères\".\n\rSouhaitez-vous les supprimer ?",
     kButtonsYesNo},
    {122, {}, "Le montant de l'opération est égal à zéro.\n\rContinuer ?", kButtonsYesNo},
    {123,
     {"Asso"},
     "Attention !\n\rVous êtes sur le point de clôturer la base Asso.\n\rCette action n'est pas réversible "
     "!\n\rEtes-vous "
     "sûr de vouloir continuer ?",
     kButtonsYesNo},
    {126,
     {},
     "Pour prévenir d'éventuels probèmes lors de la phase de synchronisation, nous allons réaliser une "
     "sauvegarde.",
     kButtonsOk,
     DialogType::Warning},
    {127, {}, "Attention vous n'avez pas réalisé la sauvegarde ! Voulez-vous continuer ?", kButtonsYesNo},
    {128, {}, "La base qui a généré ce fichier n'est pas connue. Voulez-vous continuer ?", kButtonsYesNo},
    {135,
     {},
     "Vous avez modifié le relevé de la multi-lignes.\n\r Voulez-vous affecter cette valeur à l'ensemble des "
     "saisies "
     "lui appartenant ?",
     kButtonsYesNoCancel},
    {138,
     {"12,345"},
     "Le montant de l'opération comporte plus de 2 chiffre aprés la virgule. (12,345)",
     kButtonsYes},
    {140,
     {},
     "Nature ou forme du don invalide!\n\rCliquez sur l'icône jaune dans la zone de saisie pour les "
     "spécifier",
     kButtonsOk},
    {143,
     {},
     "Vous avez modifié le bordereau de la multi-lignes.\n\r Voulez-vous affecter cette valeur à l'ensemble "
     "des "
     "saisies lui appartenant ?",
     kButtonsYesNoCancel},
    {144,
     {},
     "Vous avez modifié l'information libre de la multi-lignes.\n\r Voulez-vous affecter cette valeur à "
     "l'ensemble "
     "des saisies lui appartenant ?",
     kButtonsYesNoCancel},
    {145, {}, "La date d'opération est sur une période cloturée.", kButtonsOk},
    {147, {}, "Action impossible, la saisie est clôturée.", kButtonsOk},
    {148, {}, "Action impossible, la multi-ligne est clôturée.", kButtonsOk},
    {999, {}, "", {}},
};

TEST(GestionErreur, AsksEveryQuestionWithItsButtons)
{
    for (const QuestionCase& one : kQuestions) {
        ScriptedInteraction scripted;
        if (!one.buttons.Empty() && !(one.buttons == kButtonsOk)) {
            scripted.QueueAnswer(one.buttons.Contains(Button::No) ? Answer::No : Answer::Yes);
        }
        const Answer answer = DemandeConfirmation(one.code, one.args);
        ASSERT_EQ(scripted.Dialogs().size(), 1u) << one.code;
        const auto dialog = scripted.Dialogs()[0];
        EXPECT_EQ(dialog.text, "4:" + std::to_string(one.code) + " " + one.text);
        EXPECT_EQ(dialog.buttons, one.buttons) << one.code;
        EXPECT_EQ(dialog.type, one.type) << one.code;
        EXPECT_EQ(dialog.helpContext, 0);
        if (one.buttons == kButtonsOk) {
            EXPECT_EQ(answer, Answer::Ok);
        }
        EXPECT_TRUE(scripted.AllAnswersUsed());
    }
}

TEST(GestionErreur, UnsavedChangesOfAnUnknownStateAskNothing)
{
    ScriptedInteraction scripted;
    EXPECT_EQ(DemandeConfirmation(103, {std::int64_t{1}, false}), Answer::None);
    EXPECT_TRUE(scripted.asked().empty());
}

TEST(GestionErreur, QuestionsAreRefusedWithoutAPerson)
{
    EXPECT_THROW(DemandeConfirmation(122), EInteraction);
}

struct CheckLineCase {
    int code;
    TArrayVarRec args;
    const char* text;
};

const CheckLineCase kCheckLines[] = {
    {200, {"1", "2", "3"}, "Cotisant pointant sur une personne non existant : ligne numéro 1 - 2 - compte 3"},
    {201, {"1", "2", "3"}, "Compte non présent dans PlanComptableSimple : ligne numéro 1 - 2 - compte 3"},
    {202, {"1", "2", "3"}, "Compte non présent dans PlanAnalytique : ligne numéro 1 - 2 - compte 3"},
    {203, {"1", "2", "3"}, "Le mode de paiement n'est pas renseigné : ligne numéro 1 - 2 - compte 3"},
    {204, {"Jean", "a", "b"}, "La personne Jean n'a pas de famille : a b"},
    {205, {"4011", std::int64_t{8}}, "Le compte 4011 est invalide : NUMERO TROP LONG (8 caractéres max)"},
    {206, {"9"}, "Le compte 9 est invalide : NON PRESENT DANS LE PLAN OFFICIEL"},
    {207, {"512"}, "L'intitulé du compte 512 est vide"},
    {208, {"Durand", "x"}, "La famille Durand est vide : x"},
    {209, {"411", "4111"}, "Le compte 411 est invalide : IL EXISTE DES SOUS-COMPTES (4111)"},
    {210, {"12a"}, "Le numéro 12a n'est pas numérique."},
    {211, {"512"}, "Le compte numéro 512 existe déjà."},
    {212, {}, "Type d'erreur incorrecte : INCONNUE"},
    {213, {"1", "2", "3"}, "Saisie nécessitant un adhérent : ligne numéro 1 - 2 (3)"},
    {214, {"4", "5"}, "Saisie renumérotée : 4 => 5"},
};

TEST(GestionErreur, WritesEveryCheckLine)
{
    for (const CheckLineCase& one : kCheckLines) {
        std::vector<std::string> lines{"earlier line"};
        std::vector<std::string> help;
        int code = one.code;
        EXPECT_EQ(DonneMessageException(KindNumber(MessageKind::Verification), code, one.args, false, help,
                                        lines, nullptr),
                  kButtonsOk);
        EXPECT_EQ(code, one.code);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], "earlier line") << "lines already there stay as they are";
        EXPECT_EQ(lines[1], "(Erreur 7:" + std::to_string(one.code) + ") " + one.text);
        EXPECT_EQ(help, std::vector<std::string>{std::to_string(7000 + one.code)});
    }
}

TEST(GestionErreur, CheckLine212NamesTheException)
{
    std::vector<std::string> lines;
    std::vector<std::string> help;
    int code = 212;
    const Error error("disque plein");
    DonneMessageException(KindNumber(MessageKind::Verification), code, {}, true, help, lines, &error);
    EXPECT_EQ(lines,
              std::vector<std::string>{"(Avertissement 7:212) Type d'erreur incorrecte : disque plein"});
}

TEST(GestionErreur, CheckLineOutsideTheTableGivesOnlyItsHelpContext)
{
    std::vector<std::string> lines;
    std::vector<std::string> help;
    int code = 215;
    DonneMessageException(KindNumber(MessageKind::Verification), code, {}, false, help, lines, nullptr);
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(help, std::vector<std::string>{"7215"});

    ScriptedInteraction scripted;
    EXPECT_EQ(
        AfficheMessageException(KindNumber(MessageKind::Verification), {std::int64_t{215}}, false, nullptr),
        Answer::None);
    EXPECT_EQ(AfficheMessageException(KindNumber(MessageKind::Verification), {std::int64_t{211}, "512"}, true,
                                      nullptr),
              Answer::Ok);
    ASSERT_EQ(scripted.Dialogs().size(), 1u);
    EXPECT_EQ(scripted.Dialogs()[0].text, "(Avertissement 7:211) Le compte numéro 512 existe déjà.");
    EXPECT_EQ(scripted.Dialogs()[0].type, DialogType::Warning);
    EXPECT_EQ(scripted.Dialogs()[0].helpContext, 7211);
}

struct KindCase {
    const char* name;
    int kind;
    TArrayVarRec args;
    bool withException;
    std::vector<std::string> lines;
    std::vector<std::string> help;
    int code;
};

TEST(GestionErreur, BuildsTheLineOfEveryKind)
{
    const KindCase cases[] = {
        {"general", 0, {"a", "b"}, false, {"(Erreur 0:0) Ardela a b"}, {"901"}, 0},
        {"general from exception", 0, {}, true, {"(Erreur 0:0) Ardela boum Error"}, {"901"}, 0},
        {"general empty", 0, {}, false, {"(Erreur 0:0) Erreur inconnu"}, {"901"}, 0},
        {"conversion",
         1,
         {"x", "Entier"},
         false,
         {"(Erreur 1:0) Impossible de convertir [x] en Entier"},
         {"1000"},
         0},
        {"report",
         2,
         {"Bilan", "ligne"},
         false,
         {"(Erreur 2:0) Erreur dans l'état: Bilan\n\rligne"},
         {"2000"},
         0},
        {"coded without exception",
         4,
         {std::int64_t{145}},
         false,
         {"(Erreur 4:145) Erreur non décrite : 145"},
         {"4145"},
         145},
        {"coded 109",
         4,
         {std::int64_t{109}, "Import", "512", "Plan"},
         false,
         {"(Erreur 4:109) Erreur dans \"Import\" : le compte 512 non touvé dans la table Plan."},
         {"4109"},
         109},
        {"coded 110",
         4,
         {std::int64_t{110}, std::int64_t{3}, "Nom"},
         false,
         {"(Erreur 4:110) Variable 3 (Nom) introuvable."},
         {"4110"},
         110},
        {"coded empty", 4, {}, false, {"(Erreur 4:0) Erreur non décrite : 0"}, {"4000"}, 0},
        {"coded other class", 4, {}, true, {"(Erreur 4:0) Type d'erreur incorrecte : Error"}, {"4000"}, 0},
        {"general second form", 5, {"a", "b"}, false, {"(Erreur 5:0) Ardela a b"}, {"5000"}, 0},
        {"engine", 6, {}, false, {"(Erreur 6:0) Erreur dans DBE inconnu"}, {"6000"}, 0},
        {"engine with exception", 6, {}, true, {}, {}, 0},
        {"unknown kind", 3, {}, false, {"(Erreur 3:0) Erreur inconnu"}, {"900"}, 0},
    };
    const Error boum("boum");
    for (const KindCase& one : cases) {
        std::vector<std::string> lines;
        std::vector<std::string> help;
        int code = -1;
        DonneMessageException(one.kind, code, one.args, false, help, lines,
                              one.withException ? &boum : nullptr);
        EXPECT_EQ(lines, one.lines) << one.name;
        EXPECT_EQ(help, one.help) << one.name;
        EXPECT_EQ(code, one.code) << one.name;
    }
}

TEST(GestionErreur, ContextGoesInFrontOfTheMessageOnce)
{
    ScriptedInteraction scripted;
    const Error error("fichier introuvable");
    AfficheException(error, "Import");
    AfficheException(error, "Import");
    ASSERT_EQ(scripted.Dialogs().size(), 2u);
    EXPECT_EQ(scripted.Dialogs()[0].text, "Import: fichier introuvable");
    EXPECT_EQ(scripted.Dialogs()[1].text, "Import: fichier introuvable");
}

TEST(GestionErreur, AfficheExceptionTakesTheExceptionBeingHandled)
{
    ScriptedInteraction scripted;
    EXPECT_EQ(AfficheException(), Answer::None);
    try {
        throw ErrorArdeLa(147);
    } catch (...) {
        EXPECT_EQ(AfficheException("ignored for coded errors"), Answer::Ok);
    }
    try {
        throw EAbort();
    } catch (...) {
        EXPECT_EQ(AfficheException(), Answer::None);
    }
    try {
        throw Error(" Imprimante sélectionnée incorrecte\r\n");
    } catch (...) {
        AfficheException();
    }
    ASSERT_EQ(scripted.asked().size(), 2u);
    EXPECT_EQ(scripted.asked()[0].text, "(Erreur 4:147) Action impossible, la saisie est clôturée.");
    EXPECT_EQ(scripted.asked()[1].kind, ScriptedInteraction::Kind::PlainMessage);
    EXPECT_EQ(scripted.asked()[1].text,
              "Impossible d'accéder à cette fonction sans une imprimante connectée et accessible");
}

class EUserMessage : public Error {
public:
    using Error::Error;
};

TEST(GestionErreur, TheApplicationHandlerGetsOnlyExceptionsThatAreTraced)
{
    ScriptedInteraction scripted;
    std::vector<std::string> handled;
    const auto previous = SetApplicationExceptionHandler(
        [&handled](const std::exception&, const std::string& message) { handled.push_back(message); });
    AjouteExceptionIgnoree<EUserMessage>();
    AfficheException(Error("panne"), "Ctx");
    AfficheException(EUserMessage("message"));
    SetApplicationExceptionHandler(previous);
    EXPECT_EQ(handled, std::vector<std::string>{"Ctx: panne"});
    ASSERT_EQ(scripted.Dialogs().size(), 1u);
    EXPECT_EQ(scripted.Dialogs()[0].text, "message");
    EXPECT_TRUE(EstExceptionIgnoree(ErrorArdeLa(100)));
}

} // namespace
} // namespace ardela::foundation
