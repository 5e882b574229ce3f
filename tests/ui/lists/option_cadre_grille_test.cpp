// The options dialog of a list: the reports of its envelopes and labels, shown by full name,
// chosen through the report chooser or put back to the reference base's defaults.
#include "ui/lists/option_cadre_grille.h"

#include "foundation/core/ardela_consts.h"
#include "session/reference/records_reference.h"
#include "ui/lists/liste_sur_base.h"

#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace ardela::ui {
namespace {

using E = foundation::TEtatDefaut;

// Gives the reference base one known report for each of six default kinds, an envelope and a label
// for families, persons and groups, then ties the dialog to that base. The tests can then set
// codes, click the buttons and compare the names shown with known ones.
class OptionCadreGrille : public testing::ListeSurBase {
protected:
    OptionCadreGrille()
    {
        for (const auto& [etat, nom] :
             std::vector<std::pair<E, const char*>>{{E::C_DEFAUT_ETAT_ENVELOPPE_F, "Enveloppe famille"},
                                                    {E::C_DEFAUT_ETAT_ETIQUETTE_F, "Etiquette famille"},
                                                    {E::C_DEFAUT_ETAT_ENVELOPPE_P, "Enveloppe personne"},
                                                    {E::C_DEFAUT_ETAT_ETIQUETTE_P, "Etiquette personne"},
                                                    {E::C_DEFAUT_ETAT_ENVELOPPE_G, "Enveloppe groupe"},
                                                    {E::C_DEFAUT_ETAT_ETIQUETTE_G, "Etiquette groupe"}}) {
            // the report of the kind replaces the one the reference base ships
            auto& reference = base_->RestBaseParametrage();
            // Deleting first leaves a single row for each Defaut value, so a reset button cannot
            // pick a shipped report in place of the one named here.
            for (const auto& livre : reference.RetrieveRows<session::TSQLEtats>(
                     "Defaut=?", {foundation::Value(static_cast<std::int64_t>(etat))})) {
                reference.Delete(session::TSQLEtats::StaticClass(), livre.ID);
            }
            session::TSQLEtats ligne;
            ligne.Nom = nom;
            ligne.Defaut = static_cast<std::int32_t>(etat);
            ligne.IsFichier = true;
            reference.Add(ligne);
        }
        dialog_.SetBase(base_.get());
    }

    // As a member of the derived class, the dialog is built after base_ is opened and destroyed
    // before the parent's destructor closes it, so the pointer given to SetBase stays valid for
    // its whole life.
    TOptionCadreGrille dialog_{nullptr};
};

TEST_F(OptionCadreGrille, TheDialogShowsItsTextsAndBrowsesOnlyOnceAChooserIsGiven)
{
    EXPECT_EQ(dialog_.windowTitle(), "Options");
    EXPECT_EQ(dialog_.OKBtn->text(), "OK");
    EXPECT_TRUE(dialog_.OKBtn->isDefault());
    EXPECT_EQ(dialog_.CancelBtn->text(), "Annuler");
    EXPECT_EQ(dialog_.DefautEnveloppe->toolTip(), "Restaurer la valeur par défaut");
    EXPECT_EQ(dialog_.DefautEtiquette->toolTip(), "Restaurer la valeur par défaut");
    // isHidden is asked rather than isVisible because the dialog is never shown in this test:
    // isVisible would be false for every button, while isHidden is true for one hidden explicitly.
    EXPECT_TRUE(dialog_.ParcourirEnveloppe->isHidden()) << "no chooser, no dead button";
    EXPECT_TRUE(dialog_.FichierEnveloppe->isReadOnly());

    int appels = 0;
    bool accepte = false;
    // The chooser writes a new name and code even when it returns false. The dialog has to go by
    // the returned value and drop them, which the first click checks. accepte is captured by
    // reference, so the same chooser can accept on the second.
    dialog_.SetChoisirEtat([&](session::IBaseComptable& base, std::string& FullName, std::string& Code) {
        EXPECT_EQ(&base, base_.get());
        // The chooser receives the current code on entry. It is the same on both calls, since the
        // refused first one left it unchanged.
        EXPECT_EQ(Code, "LEnveloppe groupe");
        ++appels;
        FullName = "Choisi\\Enveloppe";
        Code = "LChoisi\\Enveloppe";
        return accepte;
    });
    EXPECT_FALSE(dialog_.ParcourirEnveloppe->isHidden());
    EXPECT_FALSE(dialog_.ParcourirEtiquette->isHidden());
    dialog_.SetCoderEtatEnveloppe("LEnveloppe groupe");
    dialog_.ParcourirEnveloppe->click();
    EXPECT_EQ(dialog_.CoderEtatEnveloppe(), "LEnveloppe groupe") << "Annuler in the chooser changes nothing";
    EXPECT_EQ(dialog_.EtatEnveloppe(), "Enveloppe groupe");
    accepte = true;
    dialog_.ParcourirEnveloppe->click();
    EXPECT_EQ(appels, 2);
    EXPECT_EQ(dialog_.CoderEtatEnveloppe(), "LChoisi\\Enveloppe");
    EXPECT_EQ(dialog_.EtatEnveloppe(), "Choisi\\Enveloppe");
    EXPECT_EQ(dialog_.CoderEtatEtiquette(), "") << "the other report is left alone";
}

TEST_F(OptionCadreGrille, ACodeShowsTheFullNameOfAnExistingReportOnly)
{
    // The expected name below is this root and the file name joined directly, so the root has to
    // end with its separator.
    const std::string racine = base_->ExtractReportUser()->Root();
    // The temporary stream is closed at the end of this statement, so the file is complete on disk
    // before the dialog looks for it.
    std::ofstream(std::filesystem::path(racine) / "Lettre.fr3") << "etat";
    struct Case {
        const char* code;
        std::string nom;
    };
    // The first letter of a code says where to look: P for a file in the user's report folder, L
    // for a report named in the reference base. Known and unknown codes alternate, so an empty
    // result also shows that the name from the previous pass was cleared.
    const Case cases[] = {{"PLettre.fr3", racine + "Lettre.fr3"},
                          {"PAbsente.fr3", ""},
                          {"LEnveloppe famille", "Enveloppe famille"},
                          {"LDisparue", ""},
                          {"", ""}};
    for (const auto& c : cases) {
        dialog_.SetCoderEtatEtiquette(c.code);
        // A code whose report is missing is still returned as given, so opening the options does
        // not lose a choice that cannot be found at the moment.
        EXPECT_EQ(dialog_.CoderEtatEtiquette(), c.code) << "the code is kept";
        EXPECT_EQ(dialog_.EtatEtiquette(), c.nom) << c.code;
    }
}

TEST_F(OptionCadreGrille, TheResetButtonsTakeTheDefaultReportsOfTheDialogsKind)
{
    struct Case {
        TTypeEtat type;
        const char* enveloppe;
        const char* etiquette;
    };
    const Case cases[] = {{TTypeEtat::te_Famille, "Enveloppe famille", "Etiquette famille"},
                          {TTypeEtat::te_Personne, "Enveloppe personne", "Etiquette personne"},
                          {TTypeEtat::te_Groupe, "Enveloppe groupe", "Etiquette groupe"}};
    for (const auto& c : cases) {
        // The kind decides which pair of defaults the buttons look up, so it is set before the
        // clicks. One dialog serves the three kinds in turn, which shows that the latest kind
        // counts.
        dialog_.SetTypeEtat(c.type);
        // Both codes start from a value that is not a default. After the first click the label
        // must still be "PAutre", proving that each button resets its own report.
        dialog_.SetCoderEtatEnveloppe("PAutre");
        dialog_.SetCoderEtatEtiquette("PAutre");
        dialog_.DefautEnveloppe->click();
        // The default is stored as a code, L followed by the report's name, while the dialog shows
        // the name alone.
        EXPECT_EQ(dialog_.CoderEtatEnveloppe(), std::string("L") + c.enveloppe);
        EXPECT_EQ(dialog_.EtatEnveloppe(), c.enveloppe);
        EXPECT_EQ(dialog_.CoderEtatEtiquette(), "PAutre");
        dialog_.DefautEtiquette->click();
        EXPECT_EQ(dialog_.CoderEtatEtiquette(), std::string("L") + c.etiquette);
        EXPECT_EQ(dialog_.EtatEtiquette(), c.etiquette);
    }
}

TEST_F(OptionCadreGrille, OKAndAnnulerCloseTheDialogWithTheirResults)
{
    for (const auto& [bouton, resultat] : std::vector<std::pair<QPushButton*, int>>{
             {dialog_.OKBtn, QDialog::Accepted}, {dialog_.CancelBtn, QDialog::Rejected}}) {
        // show() returns at once, unlike exec(), so the click can follow in the same function. The
        // same dialog is shown again for the second button, and its result must then change from
        // Accepted to Rejected.
        dialog_.show();
        bouton->click();
        EXPECT_FALSE(dialog_.isVisible());
        EXPECT_EQ(dialog_.result(), resultat);
    }
}

} // namespace
} // namespace ardela::ui
