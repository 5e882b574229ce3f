/*
 * Checks four sets of plain functions: labels turned into field names, list texts read and written
 * back, image names resolved inside a folder, and positions converted between stored and screen
 * units. The cases sit mostly in tables run by one loop, with a trace or a streamed message to
 * tell which row failed.
 */
#include "ui/perso/perso_definitions.h"

#include "foundation/files/disk_file_provider.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>

namespace ardela::ui {
namespace {

TEST(NomChampInterne, IsTheLabelMadeALowerCaseIdentifierOfAtMostTwentyFiveCharacters)
{
    struct Cas {
        const char* label;
        const char* nom;
    };
    // Accents are dropped, Œ becomes oe, and other characters outside the identifier set give one
    // underscore each, even ★ with its three UTF-8 bytes. A leading digit or the SQL word select
    // gets one more underscore after fp_, and it counts in the limit: _9_chiffres_au_debut_d_un is
    // 25 characters.
    for (const Cas& cas : std::vector<Cas>{
             {"Téléphone portable", "fp_telephone_portable"},
             {"Œuvre d'art", "fp_oeuvre_d_art"},
             {"Date/heure (début)", "fp_date_heure__debut_"},
             {"2e adresse", "fp__2e_adresse"},
             {"select", "fp__select"},
             {"Note ★", "fp_note__"},
             {"Une étiquette bien trop longue pour un nom", "fp_une_etiquette_bien_trop_l"},
             {"9 chiffres au début d'une étiquette trop longue", "fp__9_chiffres_au_debut_d_un"},
             {"ÉCOLE", "fp_ecole"},
         }) {
        SCOPED_TRACE(cas.label);
        const std::string nom = NomChampInterne(cas.label);
        EXPECT_EQ(nom, cas.nom);
        EXPECT_LE(nom.size(), 28U);
        EXPECT_EQ(nom.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_"), std::string::npos);
    }
}

TEST(ListeValeurs, TheFirstLineNamesTheImageOrIsABlank)
{
    struct Cas {
        const char* memo;
        const char* image;
        std::vector<std::string> valeurs;
        const char* reecrit;
    };
    // CR LF, LF and a lone CR each end a line. A break at the very end closes the last value
    // without adding one, so A followed by two breaks reads as A and an empty value.
    for (const Cas& cas : std::vector<Cas>{
             {"", "", {}, " \r\n"},
             {" \r\nOui\r\nNon", "", {"Oui", "Non"}, " \r\nOui\r\nNon\r\n"},
             {"  logo.png \nRouge\nVert\n", "logo.png", {"Rouge", "Vert"}, "logo.png\r\nRouge\r\nVert\r\n"},
             {" \r\n\r\nÉté", "", {"", "Été"}, " \r\n\r\nÉté\r\n"},
             {" \r\nA\r\n\r\n", "", {"A", ""}, " \r\nA\r\n\r\n"},
             {"img\rA", "img", {"A"}, "img\r\nA\r\n"},
         }) {
        SCOPED_TRACE(cas.memo);
        const TListeValeurs liste = LitListeValeurs(cas.memo);
        EXPECT_EQ(liste.Image, cas.image);
        EXPECT_EQ(liste.Valeurs, cas.valeurs);
        EXPECT_EQ(EcritListeValeurs(liste), cas.reecrit);
    }
    // A break inside a value would make two values of it on reading, so its CR and LF each become
    // a space.
    EXPECT_EQ(EcritListeValeurs({"", {"deux\r\nlignes", "une"}}), " \r\ndeux  lignes\r\nune\r\n");
}

TEST(CheminImageListe, ANameFromTheDataStaysInsideTheResourceFolder)
{
    ::ardela::testing::TempFolder dossier;
    dossier.Write("racine/ressources/logo.png", "png");
    dossier.Write("racine/ressources/listes/bleu.png", "png");
    dossier.Write("racine/secret.png", "png");
    foundation::TDiskFileProvider store((dossier.path() / "racine").string());

    EXPECT_EQ(CheminImageListe(store, "ressources\\", "logo.png"),
              store.ExpandFileName("ressources/logo.png"));
    EXPECT_EQ(CheminImageListe(store, "ressources\\", " listes\\bleu.png "),
              store.ExpandFileName("ressources/listes/bleu.png"));
    // A missing file and a blank name both mean no image, which is not an error.
    EXPECT_EQ(CheminImageListe(store, "ressources\\", "absent.png"), std::nullopt);
    EXPECT_EQ(CheminImageListe(store, "ressources\\", "  "), std::nullopt);
    // These throw rather than return nullopt. The file is there for ../secret.png, and
    // listes//bleu.png is refused for its empty part although it would not leave the folder.
    for (const char* nom : {"../secret.png", "..\\secret.png", "/etc/passwd", "\\secret.png",
                            "C:\\secret.png", "listes/../../secret.png", "listes//bleu.png"}) {
        EXPECT_THROW(CheminImageListe(store, "ressources\\", nom), EPersoImage) << nom;
    }
}

TEST(Positions, AreStoredAtNinetySixDotsPerInch)
{
    struct Cas {
        int stocke;
        double dpi;
        int ecran;
    };
    // Both directions round to the nearest: 21 at 120 dpi is 26.25, so 26 on screen, and 26 * 96 /
    // 120 = 20.8 goes back to 21, where truncation would give 20.
    for (const Cas& cas : std::vector<Cas>{{220, 96, 220}, {220, 144, 330}, {21, 120, 26}, {10, 192, 20}}) {
        EXPECT_EQ(VersEcran(cas.stocke, cas.dpi), cas.ecran) << cas.stocke << " " << cas.dpi;
        EXPECT_EQ(VersStockage(cas.ecran, cas.dpi), cas.stocke) << cas.stocke << " " << cas.dpi;
    }
}

} // namespace
} // namespace ardela::ui
