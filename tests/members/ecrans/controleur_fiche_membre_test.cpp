// The rules of the person and family screens that need no display: the enabling of their
// actions, the lock of a person, the lines of the clipboard copies and the persons caption.
#include "members/ecrans/controleur_fiche_membre.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ardela::members {
namespace {

// An action left out of attendu is expected to be off, so an empty one means that nothing is
// allowed.
struct CasActions {
    const char* nom;
    FaitsFiche faits;
    ActionsFiche attendu;
};

// The starting point of the cases: every right, a current row, no lock, no edit and no archive.
// Each case then changes only the facts it is about.
constexpr FaitsFiche kNavigue{.Ajout = true,
                              .Edition = true,
                              .Suppression = true,
                              .Verrouille = false,
                              .EnSaisie = false,
                              .Ligne = true,
                              .Archive = false};

// Works on a copy, so kNavigue is untouched. The change is a plain function pointer, which means
// the lambdas passed in cannot capture anything.
FaitsFiche Avec(FaitsFiche f, void (*change)(FaitsFiche&))
{
    change(f);
    return f;
}

TEST(ActionsFiche, FollowTheRightsTheLockAndTheEdit)
{
    // The lock comes first and turns everything off, even saving an edit under way. Next comes the
    // edit, which leaves only Valider. Otherwise Nouveau follows the right to add, even on an
    // empty list, while Archiver and Effacer need both a row and the right to delete. Restaurer
    // needs an archived row with the rights to edit and to delete; losing the right to edit
    // removes it but leaves Archiver and Effacer.
    const std::vector<CasActions> cas{
        {"browsing with every right",
         kNavigue,
         {.Nouveau = true, .Valider = false, .Archiver = true, .Effacer = true}},
        {"editing", Avec(kNavigue, [](FaitsFiche& f) { f.EnSaisie = true; }), {.Valider = true}},
        {"locked", Avec(kNavigue, [](FaitsFiche& f) { f.Verrouille = true; }), {}},
        {"locked while editing",
         Avec(kNavigue,
              [](FaitsFiche& f) {
                  f.Verrouille = true;
                  f.EnSaisie = true;
              }),
         {}},
        {"no right to add",
         Avec(kNavigue, [](FaitsFiche& f) { f.Ajout = false; }),
         {.Archiver = true, .Effacer = true}},
        {"no right to delete",
         Avec(kNavigue, [](FaitsFiche& f) { f.Suppression = false; }),
         {.Nouveau = true}},
        {"empty list", Avec(kNavigue, [](FaitsFiche& f) { f.Ligne = false; }), {.Nouveau = true}},
        {"archived row",
         Avec(kNavigue, [](FaitsFiche& f) { f.Archive = true; }),
         {.Nouveau = true, .Archiver = true, .Effacer = true, .Restaurer = true}},
        // restoring is offered only with the right the object checks too
        {"archived, no right to delete",
         Avec(kNavigue,
              [](FaitsFiche& f) {
                  f.Archive = true;
                  f.Suppression = false;
              }),
         {.Nouveau = true}},
        {"archived, no right to edit",
         Avec(kNavigue,
              [](FaitsFiche& f) {
                  f.Archive = true;
                  f.Edition = false;
              }),
         {.Nouveau = true, .Archiver = true, .Effacer = true}},
    };
    for (const auto& c : cas) {
        const auto a = CalculeActionsFiche(c.faits);
        EXPECT_EQ(a.Nouveau, c.attendu.Nouveau) << c.nom;
        EXPECT_EQ(a.Valider, c.attendu.Valider) << c.nom;
        EXPECT_EQ(a.Archiver, c.attendu.Archiver) << c.nom;
        EXPECT_EQ(a.Effacer, c.attendu.Effacer) << c.nom;
        EXPECT_EQ(a.Restaurer, c.attendu.Restaurer) << c.nom;
    }
}

TEST(ActionsOnglet, ActsAndLinksFollowTheRightsTheLockAndTheirOwnEdit)
{
    // The same idea as kNavigue, for a tab: all rights, some rows, no lock and no row being typed.
    constexpr FaitsOnglet kLibre{
        .Ajout = true, .Suppression = true, .Verrouille = false, .EnSaisie = false, .Lignes = true};
    struct Cas {
        const char* nom;
        FaitsOnglet faits;
        ActionsOnglet attendu;
    };
    const auto avec = [&](void (*change)(FaitsOnglet&)) {
        FaitsOnglet f = kLibre;
        change(f);
        return f;
    };
    // The order of the rules matches the one for the whole screen: the lock wins over typing, and
    // typing leaves only Valider. Outside both, Nouveau depends on the right to add alone, and
    // Effacer on the right to delete together with at least one row.
    for (const auto& c : {
             Cas{"browsing with every right", kLibre, {.Nouveau = true, .Valider = false, .Effacer = true}},
             Cas{"a row being typed",
                 avec([](FaitsOnglet& f) { f.EnSaisie = true; }),
                 {.Nouveau = false, .Valider = true, .Effacer = false}},
             Cas{"locked while typing", avec([](FaitsOnglet& f) { f.EnSaisie = f.Verrouille = true; }), {}},
             Cas{"locked", avec([](FaitsOnglet& f) { f.Verrouille = true; }), {}},
             Cas{"no row to delete",
                 avec([](FaitsOnglet& f) { f.Lignes = false; }),
                 {.Nouveau = true, .Valider = false, .Effacer = false}},
             Cas{"without the right to add",
                 avec([](FaitsOnglet& f) { f.Ajout = false; }),
                 {.Nouveau = false, .Valider = false, .Effacer = true}},
             Cas{"without the right to delete",
                 avec([](FaitsOnglet& f) { f.Suppression = false; }),
                 {.Nouveau = true, .Valider = false, .Effacer = false}},
         }) {
        // The actions are compared one by one, so a failure tells which button is wrong as well as
        // which case.
        const auto a = CalculeActionsOnglet(c.faits);
        EXPECT_EQ(a.Nouveau, c.attendu.Nouveau) << c.nom;
        EXPECT_EQ(a.Valider, c.attendu.Valider) << c.nom;
        EXPECT_EQ(a.Effacer, c.attendu.Effacer) << c.nom;
    }
}

TEST(VerrouillePersonne, AUserWhoMayNotEditOrAForgottenPersonSeesAReadOnlyDetail)
{
    // The first argument is the right to edit, the second whether the person is forgotten. The
    // detail is open for one combination of the four: the right is there and the person is not
    // forgotten.
    EXPECT_FALSE(VerrouillePersonne(true, false));
    EXPECT_TRUE(VerrouillePersonne(false, false));
    EXPECT_TRUE(VerrouillePersonne(true, true));
    EXPECT_TRUE(VerrouillePersonne(false, true));
}

TEST(LignesCopie, JoinTrimAndLabelTheValuesLineByLine)
{
    // The flag on a value closes the line. "  M. " is trimmed, the empty value adds no space, and
    // DUPONT closes "M. DUPONT". The blank value closes a line with nothing in it, which is
    // dropped. A label is put before its value with " : ", and an empty value drops its label too,
    // as the empty Portable below shows.
    EXPECT_EQ(
        LignesCopie(
            {{"", "  M. "}, {"", ""}, {"", "DUPONT", true}, {"", "   ", true}, {"Email", " a@b.fr ", true}}),
        (std::vector<std::string>{"M. DUPONT", "Email : a@b.fr"}));
    EXPECT_TRUE(LignesCopie({{"", "", true}, {"Portable", "", true}}).empty()) << "no empty line";
}

// Has no e-mail, so each test decides whether the family's is used. Of the address lines only
// Adresse3 is filled, which checks that the empty ones leave no gap in the copy.
data::TSQLPersonne Personne()
{
    data::TSQLPersonne p;
    p.Titre = "Mme";
    p.Prenom = "Jeanne";
    p.Nom = "MARTIN";
    p.Adresse3 = "12 rue des Lilas";
    p.CodePostal = "69001";
    p.Ville = "LYON";
    p.Portable = "06 01 02 03 04";
    return p;
}

TEST(CopiePersonne, TheFamilysEmailStandsForAMissingOneNamedByTheBaseType)
{
    // The lines that every copy of this person starts with; each check adds at most an e-mail line
    // after them.
    const std::vector<std::string> debut{"Mme Jeanne MARTIN", "12 rue des Lilas", "69001 LYON",
                                         "Portable : 06 01 02 03 04"};
    struct Cas {
        int typeBase;
        const char* derniere;
    };
    // The type of the base changes the label alone: 1 and 13 speak of a family, while 7, 14 and
    // 100 speak of an organisation. The address copied is the same in each case.
    for (const auto& c : {Cas{1, "Email (famille) : f@x.fr"}, Cas{13, "Email (famille) : f@x.fr"},
                          Cas{7, "Email (organisation) : f@x.fr"}, Cas{14, "Email (organisation) : f@x.fr"},
                          Cas{100, "Email (organisation) : f@x.fr"}}) {
        auto attendu = debut;
        attendu.emplace_back(c.derniere);
        EXPECT_EQ(CopiePersonne(Personne(), "f@x.fr", c.typeBase), attendu) << c.typeBase;
    }
    auto avecEmail = Personne();
    avecEmail.Email = "j@x.fr";
    auto attendu = debut;
    attendu.emplace_back("Email : j@x.fr");
    EXPECT_EQ(CopiePersonne(avecEmail, "f@x.fr", 1), attendu) << "its own e-mail wins";
    // With no e-mail on either side the line disappears entirely, label included.
    EXPECT_EQ(CopiePersonne(Personne(), "", 1), debut);
}

TEST(CopieFamille, TheCompleteCopyAddsEachPersonIndented)
{
    data::TSQLFamille f;
    f.Intitule = "Famille Martin";
    f.CodePostal = "69001";
    f.Ville = "LYON";
    f.FaxPerso = "04 00 00 00 00";
    const std::vector<std::string> simple{"Famille Martin", "69001 LYON",
                                          "Télécopie personnel : 04 00 00 00 00"};
    // A null pointer asks for the plain copy, and a pointer to a list asks for the complete one.
    // An empty list must not leave the blank separator line behind.
    EXPECT_EQ(CopieFamille(f, nullptr), simple);
    const std::vector<data::TSQLPersonne> aucune;
    EXPECT_EQ(CopieFamille(f, &aucune), simple) << "without persons the complete copy is the plain one";
    const std::vector<data::TSQLPersonne> une{Personne()};
    auto attendu = simple;
    // The persons follow a blank line, each line indented by three spaces. The person's street and
    // town are left out although both are filled in; the name and telephone remain.
    attendu.insert(attendu.end(), {"", "   Mme Jeanne MARTIN", "   Portable : 06 01 02 03 04"});
    EXPECT_EQ(CopieFamille(f, &une), attendu);
}

TEST(CaptionPersonnes, CountsThePersonsOfAFamilyOrAnOrganisation)
{
    // None, one and several have wordings of their own, and the number is written only from
    // several persons on.
    EXPECT_EQ(ControleurFamille::CaptionPersonnes(0, 1), "Pas de personne dans la famille");
    EXPECT_EQ(ControleurFamille::CaptionPersonnes(1, 1), "Une personne dans la famille");
    EXPECT_EQ(ControleurFamille::CaptionPersonnes(3, 1), "3 personnes dans la famille");
    // These types speak of an organisation. Type 13 falls outside the run from 7 to 10 and keeps
    // the family wording, as it does for the e-mail label of a copied person.
    for (const int type : {7, 8, 9, 10, 14}) {
        EXPECT_EQ(ControleurFamille::CaptionPersonnes(3, type), "3 personnes dans l'organisation") << type;
    }
    EXPECT_EQ(ControleurFamille::CaptionPersonnes(3, 13), "3 personnes dans la famille");
}

TEST(SousDossierCompta, KeepsTheFolderRelativeToTheCustomersRoot)
{
    struct Cas {
        const char* racine;
        const char* choisi;
        const char* attendu; // nullptr: refused
    };
    // Used at the end as a folder name too long for its column. The underscore is needed because
    // long is a keyword.
    const std::string long_(60, 'a');
    // Paths are resolved before they are compared: "./Martin/../Durand" becomes "Durand", and
    // closing slashes are dropped. "/srv/clients/../clients2" resolves to "/srv/clients2", which
    // begins with the root's text yet lies outside the folder, so comparing text prefixes would
    // not be enough. The root itself, a relative choice and an empty root are refused as well.
    for (const auto& c : {
             Cas{"/srv/clients", "/srv/clients/Martin", "Martin"},
             Cas{"/srv/clients/", "/srv/clients/Martin/2026/", "Martin/2026"},
             Cas{"/srv/clients", "/srv/clients/./Martin/../Durand", "Durand"},
             Cas{"/srv/clients", "/srv/clients", nullptr},
             Cas{"/srv/clients", "/srv/autres/Martin", nullptr},
             Cas{"/srv/clients", "/srv/clients/../clients2", nullptr},
             Cas{"/srv/clients", "Martin", nullptr},
             Cas{"", "/srv/clients/Martin", nullptr},
         }) {
        // Tested first because a null pointer must not be compared with a string; null marks the
        // cases that have to throw.
        if (c.attendu != nullptr) {
            EXPECT_EQ(ControleurFamille::SousDossierCompta(c.racine, c.choisi), c.attendu) << c.choisi;
        } else {
            EXPECT_THROW(ControleurFamille::SousDossierCompta(c.racine, c.choisi), EGereMembre) << c.choisi;
        }
    }
    EXPECT_THROW(ControleurFamille::SousDossierCompta("/srv/clients", "/srv/clients/" + long_), EGereMembre)
        << "longer than the column";
}

} // namespace
} // namespace ardela::members
