// The operations allowed on a node of the report tree, by its kind, its store and what was cut
// or copied before.
#include "session/reports/report_tree.h"

#include "foundation/files/disk_file_provider.h"
#include "session/reports/disk_serveur_etat_provider.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>

namespace ardela::session {
namespace {

using C = TReportCanDo;
using O = TReportProprietaire;
using T = TReportTypeData;

// Mes états (user) > A\ > B\ > r.fr3, Mes états > s.fr3, and the server root > L.fr3.
class Operations : public ::testing::Test {
protected:
    // Parents are created before their children, since Noeud hangs each new node on the parent it
    // is given.
    Operations()
    {
        racine_ = Noeud(nullptr, T::rtRacine, O::rpUtilisateur);
        a_ = Noeud(racine_, T::rtRepertoire, O::rpUtilisateur);
        b_ = Noeud(a_, T::rtRepertoire, O::rpUtilisateur);
        r_ = Noeud(b_, T::rtFichier, O::rpUtilisateur);
        s_ = Noeud(racine_, T::rtFichier, O::rpUtilisateur);
        serveur_ = Noeud(nullptr, T::rtRacine, O::rpArDeLa);
        l_ = Noeud(serveur_, T::rtFichier, O::rpArDeLa);
    }

    // Appends the node to its parent's Children, or to racines_ when there is no parent, and
    // returns a plain pointer. That pointer stays good when the vector grows, because growth moves
    // the unique_ptr and not the node it owns.
    ReportNode* Noeud(ReportNode* parent, T type, O owner)
    {
        auto node = std::make_unique<ReportNode>();
        node->Parent = parent;
        node->Data.TypeData = type;
        node->Data.owner = owner;
        auto& liste = parent != nullptr ? parent->Children : racines_;
        liste.push_back(std::move(node));
        return liste.back().get();
    }

    // Owns the roots and, through Children, the nodes below them. The pointers that follow own
    // nothing and live as long as this vector keeps its entries.
    std::vector<std::unique_ptr<ReportNode>> racines_;
    ReportNode* racine_;
    ReportNode* a_;
    ReportNode* b_;
    ReportNode* r_;
    ReportNode* s_;
    ReportNode* serveur_;
    ReportNode* l_;
};

// The masks are compared whole, so one operation too many fails a case just as a missing one does.
TEST_F(Operations, TheKindAndTheStoreOfTheNodeGiveItsOperations)
{
    struct Case {
        const char* what;
        const ReportNode* node;
        bool canExport;
        TReportCanDos expected;
    };
    // Nothing is stored in these cases, so rcdPaste is in no expected set. The two cases on l_
    // differ by canExport alone, which adds rcdExportCSV. With no selection the set stays empty
    // even though canExport is true.
    const Case cases[] = {
        {"nothing selected", nullptr, true, {}},
        {"the server's root", serveur_, false, {}},
        {"a server report", l_, false, {C::rcdFastPreview, C::rcdCopy, C::rcdPreview}},
        {"a server report with exportable data",
         l_,
         true,
         {C::rcdFastPreview, C::rcdCopy, C::rcdPreview, C::rcdExportCSV}},
        {"the user's root", racine_, false, {C::rcdCreateDir, C::rcdCreateReport, C::rcdImport}},
        {"a user folder",
         a_,
         false,
         {C::rcdCopy, C::rcdCreateDir, C::rcdCreateReport, C::rcdImport, C::rcdRenameDir, C::rcdCut,
          C::rcdDelete}},
        {"a user report",
         r_,
         false,
         {C::rcdFastPreview, C::rcdCopy, C::rcdPreview, C::rcdCreateDir, C::rcdCreateReport, C::rcdEditReport,
          C::rcdRenameReport, C::rcdCut, C::rcdDelete, C::rcdExport}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WhatCanDo(c.node, {}, c.canExport, false).ToMask(), c.expected.ToMask()) << c.what;
    }
}

TEST_F(Operations, TheBasesDeveloperModeAllowsEverythingEverywhere)
{
    // The casts give the braced list a single element type; nullptr beside a ReportNode* would
    // leave none to deduce.
    for (const ReportNode* node :
         {static_cast<const ReportNode*>(nullptr), static_cast<const ReportNode*>(l_),
          static_cast<const ReportNode*>(serveur_)}) {
        // The last argument is the developer mode. It wins over the others: CSV export is offered
        // although canExport is false, and paste although nothing is stored.
        const auto tout = WhatCanDo(node, {}, false, true);
        for (std::size_t rang = 0; rang < foundation::EnumSize<C>; ++rang) {
            EXPECT_TRUE(tout.Contains(static_cast<C>(rang))) << rang;
        }
    }
}

// The flag of a stored node is true for a copy and false for a cut. When the selection is a
// report, the folder that holds it is the target.
TEST_F(Operations, PasteIsOfferedWhereTheStoredEntryCanGo)
{
    struct Case {
        const char* what;
        TReportStoredNode stored;
        const ReportNode* selection;
        bool paste;
    };
    // A cut r_ pasted on s_ goes to racine_, the folder of s_; as r_ lives in b_, that is a real
    // move and is offered. A cut b_ pasted on r_ has b_ itself as target and is refused. An entry
    // may be copied into the folder it already lies in, but not cut and pasted there.
    const Case cases[] = {
        {"copied folder, pasted in itself", {a_, true}, a_, false},
        {"copied folder, pasted inside itself", {a_, true}, b_, false},
        {"copied folder, pasted on a report inside it", {a_, true}, r_, false},
        {"copied folder, pasted in its parent", {a_, true}, racine_, true},
        {"copied report, pasted in its own folder", {r_, true}, b_, true},
        {"cut report, pasted in its own folder", {r_, false}, b_, false},
        {"cut report, pasted beside a sibling of its folder", {r_, false}, a_, true},
        {"cut report, the target of a report is its folder", {r_, false}, s_, true},
        {"cut folder, pasted in its parent", {b_, false}, a_, false},
        {"cut folder, pasted inside itself", {b_, false}, r_, false},
        {"cut folder, pasted higher up", {b_, false}, racine_, true},
        {"copied report, pasted in the server's store", {r_, true}, serveur_, false},
        {"nothing stored", {}, racine_, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WhatCanDo(c.selection, c.stored, false, false).Contains(C::rcdPaste), c.paste) << c.what;
    }
}

// CollagePossible looks at the tree alone. It accepts a folder cut from the user's store into the
// server's root, while WhatCanDo offers no paste on that root for a copied report.
TEST_F(Operations, TheTreesShapeIsCheckedWhateverTheRights)
{
    // A third top-level node beside the two roots. It goes into racines_, so the fixture frees it
    // with the others.
    auto* exports = Noeud(nullptr, T::rtExport, O::rpArDeLa);
    struct Case {
        const char* what;
        TReportStoredNode stored;
        const ReportNode* cible;
        bool colle;
    };
    // Here a report is no target and is not replaced by its folder: s_ onto r_ is refused, though
    // WhatCanDo offers a paste on a report. The roots and the exports node cannot be the stored
    // entry, and the exports node takes nothing in.
    const Case cases[] = {
        {"a folder cut, into itself", {a_, false}, a_, false},
        {"a folder cut, below itself", {a_, false}, b_, false},
        {"a folder copied, into itself", {a_, true}, a_, false},
        {"a folder cut, into the server's store", {a_, false}, serveur_, true},
        {"a root copied, into another root", {racine_, true}, serveur_, false},
        {"a root cut, into itself", {serveur_, false}, serveur_, false},
        {"the exports copied", {exports, true}, racine_, false},
        {"a report, onto a report", {s_, true}, r_, false},
        {"a report, into the exports", {s_, true}, exports, false},
        {"a server report copied, into the user's root", {l_, true}, racine_, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CollagePossible(c.cible, c.stored), c.colle) << c.what;
    }
    // The roots and the exports node cannot be kept for a later paste. Folders and reports can,
    // and l_ shows that this holds for a report of the server's store too.
    for (const ReportNode* node : {racine_, serveur_, exports}) {
        EXPECT_FALSE(PeutGarder(*node));
    }
    for (const ReportNode* node : {a_, r_, l_}) {
        EXPECT_TRUE(PeutGarder(*node));
    }
}

// Names are compared without regard to case. The caption is tried first, then "Copie de X", then
// "Copie 1 de X" and so on upwards. The first free name wins, so children X and "Copie 1 de X"
// still give "Copie de X".
TEST(NomCollage, APastedEntryTakesItsCaptionOrTheFirstCopyNameThatIsFree)
{
    struct Case {
        std::vector<std::string> enfants;
        const char* caption;
        const char* nom;
    };
    const Case cases[] = {
        {{}, "X", "X"},
        {{"Y"}, "X", "X"},
        {{"X"}, "X", "Copie de X"},
        {{"x"}, "X", "Copie de X"},
        {{"X", "Copie de X"}, "X", "Copie 1 de X"},
        {{"X", "Copie de X", "Copie 1 de X"}, "X", "Copie 2 de X"},
        {{"X", "COPIE DE x", "copie 1 de X", "Copie 2 de X"}, "X", "Copie 3 de X"},
        {{"X", "Copie 1 de X"}, "X", "Copie de X"},
        {{"Dossier", "Copie de Dossier"}, "Dossier", "Copie 1 de Dossier"},
    };
    for (const auto& c : cases) {
        ReportNode cible;
        for (const auto& nom : c.enfants) {
            auto enfant = std::make_unique<ReportNode>();
            enfant->Caption = nom;
            enfant->Parent = &cible;
            cible.Children.push_back(std::move(enfant));
        }
        EXPECT_EQ(NomCollage(cible, c.caption), c.nom) << c.nom;
    }
}

// Blanks and tabs around the digits are dropped, but one between digits refuses the text. The
// largest signed 64-bit value is read, and the next number gives nullopt instead of wrapping
// round. Signs, hexadecimal, exponents and full-width digits are refused.
TEST(LitIDEtat, OnlyAPositiveWholeNumberIsAnID)
{
    struct Case {
        const char* texte;
        std::optional<std::int64_t> id;
    };
    const Case cases[] = {
        {"12", 12},
        {"  12\t", 12},
        {"9223372036854775807", 9223372036854775807},
        {"9223372036854775808", std::nullopt},
        {"0", std::nullopt},
        {"-3", std::nullopt},
        {"+3", std::nullopt},
        {"1 2", std::nullopt},
        {"12abc", std::nullopt},
        {"0x10", std::nullopt},
        {"1e3", std::nullopt},
        {"3 OR 1=1", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"１２", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LitIDEtat(c.texte), c.id) << c.texte;
    }
}

TEST(NomEtatValide, ANameTypedIsOnePartOfAPathThatTheStoreTakes)
{
    // Declared before the provider that works in it, so the folder is removed after the provider
    // is destroyed.
    ardela::testing::TempFolder dossier;
    foundation::TDiskFileProvider disque(dossier.str());
    TDiskServeurEtatProvider serveur;
    struct Case {
        const char* nom;
        bool valide;
    };
    // Inner spaces and accents are accepted. A name of blanks, a dot name, or a name with either
    // path separator is refused, and both stores must give the same answer for each case.
    const Case cases[] = {
        {"Liste.fr3", true}, {"Fête des mères", true},
        {"a b", true},       {"", false},
        {"   ", false},      {".", false},
        {"..", false},       {"a/b", false},
        {"a\\b", false},     {"../x.fr3", false},
        {"x?.fr3", false},   {"x:y", false},
        {"x|y", false},      {"x*", false},
        {"x\"y", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NomEtatValide(disque, c.nom), c.valide) << c.nom;
        EXPECT_EQ(NomEtatValide(serveur, c.nom), c.valide) << c.nom << " in the server's store";
    }
}

// The name is what follows the last separator, be it a backslash or a slash. A text without a
// separator comes back whole.
TEST(NomExportPropose, TheExportedFileIsNamedAfterTheReportsOwnName)
{
    EXPECT_EQ(NomExportPropose("Courrier\\Lettre.fr3"), "Lettre.fr3");
    EXPECT_EQ(NomExportPropose("\\Lettre.fr3"), "Lettre.fr3");
    EXPECT_EQ(NomExportPropose("/home/rose/Etats/Base/Liste.fr3"), "Liste.fr3");
    EXPECT_EQ(NomExportPropose("Sommaire.fr3"), "Sommaire.fr3");
}

} // namespace
} // namespace ardela::session
