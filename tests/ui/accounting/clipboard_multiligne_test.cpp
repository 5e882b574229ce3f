// Multi-line entries copied through the application clipboard and pasted back as new drafts;
// a clipboard without both formats pastes nothing.
#include "ui/accounting/clipboard_multiligne.h"

#include "accounting/saisie/saisie_fixture.h"
#include "foundation/core/error_ardela.h"

#include <QClipboard>
#include <QGuiApplication>
#include <gtest/gtest.h>

namespace ardela::ui {
namespace {

using foundation::EncodeDate;
using foundation::Money;

// Runs copy and paste against one base: rows are prepared through seed_, copied and pasted through
// base_, then counted with SQL. The entries are read back from the tables because the result of
// Colle alone does not tell what was written.
class CollerMultilignes : public accounting::testing::Saisies {
protected:
    CollerMultilignes()
    {
        // The clipboard belongs to the application and outlives a fixture, so what an earlier test
        // copied has to go first.
        QGuiApplication::clipboard()->clear();
        RegisterClipboardMultiligne(clipboard_);
    }
    // Stores one entry, a header with two lines of 15.00 on 512000 and 706000, and returns the
    // header's ID. The lines are tied to it by carrying that ID in Ventilation.
    data::TID Entree()
    {
        data::TSQLMultiligne entete;
        entete.Libelle = "Quête";
        entete.Exercice.value = 2024;
        entete.Secteur.value = 1;
        entete.DateOperation = EncodeDate(2024, 5, 2);
        const auto numero = seed_->Add(entete);
        // Numero repeats the record's own ID, which is known once the record is added. Hence a
        // second write, limited to that field.
        entete.Numero = static_cast<std::int32_t>(numero);
        seed_->Update(entete, {"Numero"});
        for (const char* compte : {"512000", "706000"}) {
            data::TSQLSaisie saisie;
            saisie.Exercice.value = 2024;
            saisie.Secteur.value = 1;
            saisie.Ventilation = numero;
            saisie.CodeArticle = compte;
            saisie.Montant = Money::FromCents(1500);
            saisie.DateOperation = EncodeDate(2024, 5, 2);
            seed_->Add(saisie);
        }
        return numero;
    }
    // Pastes and tells whether the paste went through. An EAbort counts as success, while errors
    // of other types go on to the caller, which the test on unreadable bytes relies on.
    bool Colle(accounting::TGereMultiligne& gere)
    {
        try {
            return PasteFromClipboard(clipboard_, gere, *base_);
        } catch (const foundation::EAbort&) {
            return true; // the generation the server may not offer, once all is stored
        }
    }

    TClipboardEx clipboard_{QGuiApplication::clipboard()};
};

TEST_F(CollerMultilignes, ACopiedEntryIsPastedAsANewOne)
{
    const auto numero = Entree();
    CopyToClipboard(clipboard_, *base_, {numero});
    ASSERT_TRUE(CanPasteFromClipboard(clipboard_));
    accounting::TGereMultiligne gere(*base_);
    ASSERT_TRUE(Colle(gere));
    // The entry copied and the one pasted. The lines below are told apart by their Ventilation:
    // those of the source keep its ID, so two lines with another value are the pasted ones.
    EXPECT_EQ(Nombre("SELECT count(*) FROM multiligne"), 2);
    EXPECT_EQ(Nombre("SELECT count(*) FROM saisie WHERE Ventilation<>" + std::to_string(numero)), 2);
}

TEST_F(CollerMultilignes, AnEntryPastedInTheBaseItCameFromKeepsItsMember)
{
    // The identity row is stored before the copy and left alone up to the paste, so both work on a
    // base with the same identity.
    data::TSQLConfig identite;
    identite.Name = "Base.SUID";
    identite.ValueData = "base-du-lys";
    seed_->Add(identite);
    const auto numero = Entree();
    // Entree sets no member, so it is put on the lines before they are copied. There is no WHERE
    // clause: both lines get it, and both pasted lines must show it again.
    seed_->Execute("UPDATE saisie SET Adherent=" + std::to_string(personne_));
    CopyToClipboard(clipboard_, *base_, {numero});
    accounting::TGereMultiligne gere(*base_);
    ASSERT_TRUE(Colle(gere));
    EXPECT_EQ(Nombre("SELECT count(*) FROM saisie WHERE Ventilation<>" + std::to_string(numero) +
                     " AND Adherent=" + std::to_string(personne_)),
              2);
}

TEST_F(CollerMultilignes, AClipboardWithoutBothFormatsPastesNothing)
{
    accounting::TGereMultiligne gere(*base_);
    EXPECT_FALSE(CanPasteFromClipboard(clipboard_));
    EXPECT_FALSE(Colle(gere)) << "an empty clipboard";
    accounting::TMemTableList liste;
    clipboard_.Add(static_cast<const accounting::TMemTableList*>(&liste));
    EXPECT_FALSE(CanPasteFromClipboard(clipboard_)) << "the list without its marker";
    EXPECT_FALSE(Colle(gere));

    // bytes that are no list, with the marker: the reader's error, nothing written
    clipboard_.BeginAdd();
    // The list's format is filled by hand with bytes the reader cannot take, and the marker is
    // added beside it. The two go in between BeginAdd and EndAdd because the paste needs both on
    // the clipboard at once.
    clipboard_.SetStream(clipboard_.Instance<TClipbrdMemTableList>().FormatCode(),
                         QByteArray("TPF0\x0e\x09", 6));
    clipboard_.Add<TClipbrdMultiligneIdentifier>();
    clipboard_.EndAdd();
    // The check looks at which formats are there, not at their content, so it answers yes even
    // here. The bad bytes come to light when the paste reads them.
    ASSERT_TRUE(CanPasteFromClipboard(clipboard_));
    EXPECT_THROW(Colle(gere), foundation::EVortanBinFileException);
    EXPECT_EQ(Nombre("SELECT count(*) FROM multiligne"), 0);
}

} // namespace
} // namespace ardela::ui
