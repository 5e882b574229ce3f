/*
 * Checks how an error object turns a system error number, or a format with arguments, into a code
 * and a French text. ExceptionGetLastError picks the code and wording from the number and inserts
 * the operation and the path. The general constructor takes a format and an argument list filled
 * by the AddVarRec functions, and the object must stay readable after both are gone.
 */
#include "foundation/messages/vortan_erreur.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace ardela::foundation {
namespace {

TEST(TVortanErreur, MapsSystemErrorsToCodesAndTexts)
{
    // Numbers without a wording of their own share code 6 and print the number received: EIO is 5
    // on Linux, hence WIN32CODE = 5, and 87 prints as 87.
    struct Case {
        int error;
        int code;
        const char* message;
    } cases[] = {
        {ENOENT, 9, "Efface : Impossible de trouver Fichier\\Directorie /a/b (Fichier non trouvé)"},
        {EACCES, 3, "Efface : Impossible d'accéder au fichier /a/b (Accés au fichier refusé)"},
        {EPERM, 3, "Efface : Impossible d'accéder au fichier /a/b (Accés au fichier refusé)"},
        {EBUSY, 4, "Efface : Impossible d'accéder au fichier /a/b (Fichier en cours d'utilisation)"},
        {EWOULDBLOCK, 5, "Efface : Impossible d'accéder au fichier /a/b (Fichier verouillé)"},
        {EDEADLK, 5, "Efface : Impossible d'accéder au fichier /a/b (Fichier verouillé)"},
        {ENOTEMPTY, 8, "Efface : Impossible d'effacer la directorie /a/b (Non vide)"},
        {EIO, 6, "Efface : Impossible d'accéder au fichier /a/b (WIN32CODE = 5)"},
        {87, 6, "Efface : Impossible d'accéder au fichier /a/b (WIN32CODE = 87)"},
    };
    for (const Case& one : cases) {
        const TVortanErreur e = TVortanErreur::ExceptionGetLastError(one.error, "Util", "Efface", "/a/b");
        EXPECT_EQ(e.CodeErreur(), one.code) << one.error;
        EXPECT_EQ(e.code(), one.code) << one.error;
        EXPECT_STREQ(e.what(), one.message) << one.error;
        EXPECT_EQ(e.NomUnit(), "Util");
    }
}

TEST(TVortanErreur, KeepsItsOwnCopyOfTheArguments)
{
    auto make = [] {
        std::string text = "éphémère";
        TArrayVarRec args;
        AddVarRecString(args, text);
        AddVarRecInteger(args, 42);
        return TVortanErreur("Unite", 17, "%s vaut %d", args);
    };
    // The string and the argument list died when the lambda returned, so what() can only be right
    // if the exception owns its data.
    const TVortanErreur e = make();
    EXPECT_STREQ(e.what(), "éphémère vaut 42");
    EXPECT_EQ(e.CodeErreur(), 17);
    EXPECT_EQ(e.Mess(), "%s vaut %d");
    ASSERT_EQ(e.Args().size(), 2u);
}

TEST(VarArgs, AddVarRecStringCutsAt255Characters)
{
    TArrayVarRec args;
    std::string accents;
    for (int i = 0; i < 300; ++i) {
        accents += "é";
    }
    AddVarRecString(args, accents);
    // The limit counts characters, not bytes: each é takes two bytes in UTF-8, so 600 bytes become
    // 510. A cut at 255 bytes would split a character.
    EXPECT_EQ(args[0].Get<std::string>()->size(), 255u * 2);
}

} // namespace
} // namespace ardela::foundation
