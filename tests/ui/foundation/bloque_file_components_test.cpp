#include "ui/foundation/bloque_file_components.h"

#include "foundation/core/date_time.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QWidget>
#include <gtest/gtest.h>

namespace ardela::ui {
namespace {

using foundation::TBloqueFile;
using foundation::TStrings;

template <typename T>
T* Named(QWidget* parent, const char* name)
{
    auto* object = new T(parent);
    object->setObjectName(name);
    return object;
}

// A small form: Form { Nom, Actif, Choix, Date, Groupe { Un, Deux, Titre }, unnamed { Cache } }
class FormFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        form.setObjectName("Form");
        form.setWindowTitle("Fiche");
        nom = Named<QLineEdit>(&form, "Nom");
        actif = Named<QCheckBox>(&form, "Actif");
        choix = Named<QComboBox>(&form, "Choix");
        choix->addItems({"a", "b", "c"});
        date = Named<QDateEdit>(&form, "Date");
        auto* groupe = Named<QGroupBox>(&form, "Groupe");
        groupe->setTitle("Options");
        un = Named<QRadioButton>(groupe, "Un");
        deux = Named<QRadioButton>(groupe, "Deux");
        titre = Named<QLabel>(groupe, "Titre");
        titre->setText("Titre d'écran");
        auto* anonyme = new QWidget(&form);
        cache = Named<QLineEdit>(anonyme, "Cache");
        nom->setText("Dupont");
        actif->setChecked(true);
        choix->setCurrentIndex(2);
        date->setDate(QDate(2026, 3, 5));
        deux->setChecked(true);
        cache->setText("x");
    }

    void Scramble()
    {
        nom->setText("autre");
        actif->setChecked(false);
        choix->setCurrentIndex(0);
        date->setDate(QDate(2000, 1, 1));
        un->setChecked(true);
        cache->setText("y");
    }

    void ExpectOriginalValues()
    {
        EXPECT_EQ(nom->text(), "Dupont");
        EXPECT_TRUE(actif->isChecked());
        EXPECT_EQ(choix->currentIndex(), 2);
        EXPECT_EQ(date->date(), QDate(2026, 3, 5));
        EXPECT_TRUE(deux->isChecked());
    }

    QWidget form;
    QLineEdit* nom = nullptr;
    QCheckBox* actif = nullptr;
    QComboBox* choix = nullptr;
    QDateEdit* date = nullptr;
    QRadioButton* un = nullptr;
    QRadioButton* deux = nullptr;
    QLabel* titre = nullptr;
    QLineEdit* cache = nullptr;
};

TEST_F(FormFixture, ValuesByNameRoundTrip)
{
    TBloqueFile bf;
    WriteComponents(bf, "Valeurs", &form, TReadWriteComponentStyle::RWCS_Value,
                    TReadWriteComponentMethode::RWCM_Lineaire);
    EXPECT_EQ(bf.ReadSectionValues("Valeurs"), (TStrings{"Nom=Dupont", "Actif=-1", "Choix=2",
                                                         "Date=05/03/2026", "Un=0", "Deux=-1", "Cache=x"}));
    Scramble();
    ReadComponents(bf, "Valeurs", &form, TReadWriteComponentStyle::RWCS_Value,
                   TReadWriteComponentMethode::RWCM_Lineaire, false);
    ExpectOriginalValues();
    EXPECT_EQ(cache->text(), "x");
}

TEST_F(FormFixture, ValuesByPathSkipUnnamedContainers)
{
    TBloqueFile bf;
    WriteComponents(bf, "Arbre", &form, TReadWriteComponentStyle::RWCS_Value,
                    TReadWriteComponentMethode::RWCM_Arbre);
    EXPECT_EQ(bf.ReadSection("Arbre"), (TStrings{"Form.Nom", "Form.Actif", "Form.Choix", "Form.Date",
                                                 "Form.Groupe.Un", "Form.Groupe.Deux"}));
    Scramble();
    bf.WriteString("Arbre", "Autre.Nom", "ignored");
    ReadComponents(bf, "Arbre", &form, TReadWriteComponentStyle::RWCS_Value,
                   TReadWriteComponentMethode::RWCM_Arbre, false);
    ExpectOriginalValues();
    EXPECT_EQ(cache->text(), "y");
}

TEST_F(FormFixture, CaptionsAndHintsAreEscaped)
{
    TBloqueFile bf;
    WriteComponents(bf, "Textes", &form, TReadWriteComponentStyle::RWCS_Caption,
                    TReadWriteComponentMethode::RWCM_Lineaire);
    EXPECT_EQ(bf.ReadString("Textes", "Titre", ""), "'Titre d'#39'écran'");
    EXPECT_EQ(bf.ReadString("Textes", "Groupe", ""), "'Options'");
    EXPECT_EQ(bf.ReadString("Textes", "Form", ""), "'Fiche'");
    titre->setText("changé");
    form.setWindowTitle("autre");
    ReadComponents(bf, "Textes", &form, TReadWriteComponentStyle::RWCS_Caption,
                   TReadWriteComponentMethode::RWCM_Lineaire, true);
    EXPECT_EQ(titre->text(), "Titre d'écran");
    EXPECT_EQ(form.windowTitle(), "Fiche");

    nom->setToolTip("Nom de famille");
    TBloqueFile hints;
    WriteComponents(hints, "Bulles", &form, TReadWriteComponentStyle::RWCS_Hint,
                    TReadWriteComponentMethode::RWCM_Lineaire);
    nom->setToolTip("");
    ReadComponents(hints, "Bulles", &form, TReadWriteComponentStyle::RWCS_Hint,
                   TReadWriteComponentMethode::RWCM_Lineaire, true);
    EXPECT_EQ(nom->toolTip(), "Nom de famille");
}

TEST_F(FormFixture, ItemsAreWrittenOnly)
{
    TBloqueFile bf;
    WriteComponents(bf, "Listes", &form, TReadWriteComponentStyle::RWCS_Items,
                    TReadWriteComponentMethode::RWCM_Lineaire);
    EXPECT_EQ(bf.ReadSectionValues("Listes"), (TStrings{"Choix='a'#13#10'b'#13#10'c'#13#10"}));
    choix->clear();
    ReadComponents(bf, "Listes", &form, TReadWriteComponentStyle::RWCS_Items,
                   TReadWriteComponentMethode::RWCM_Lineaire, true);
    EXPECT_EQ(choix->count(), 0);
}

TEST(ButtonGroupComponent, ItemIndexOfTheCheckedButton)
{
    QWidget form;
    form.setObjectName("Form");
    auto* group = new QButtonGroup(&form);
    group->setObjectName("Genre");
    auto* first = new QRadioButton(&form);
    auto* second = new QRadioButton(&form);
    group->addButton(first);
    group->addButton(second);
    second->setChecked(true);
    TBloqueFile bf;
    WriteComponents(bf, "S", &form, TReadWriteComponentStyle::RWCS_Value,
                    TReadWriteComponentMethode::RWCM_Lineaire);
    EXPECT_EQ(bf.ReadString("S", "Genre", ""), "1");
    first->setChecked(true);
    ReadComponents(bf, "S", &form, TReadWriteComponentStyle::RWCS_Value,
                   TReadWriteComponentMethode::RWCM_Lineaire, false);
    EXPECT_TRUE(second->isChecked());
}

} // namespace
} // namespace ardela::ui
