/*
 * Converts between the text of the fields and the values the fixed-assets windows keep, and groups
 * the dialogs they share. Going out, a zero amount or rate becomes an empty field; coming back, an
 * empty field becomes "no date" or zero. A Lit function that cannot read its field shows the
 * message itself and returns nullopt, so the caller just stops without a second message. Messages
 * and confirmations go through foundation::Interaction(), while MontreModal runs a Qt dialog of
 * its own.
 */
#include "ui/accounting/immobilisation_champs.h"

#include "accounting/immobilisations/comptes_proposes.h"
#include "foundation/core/format_date_time.h"
#include "foundation/core/format_settings.h"
#include "foundation/format/display_text.h"
#include "foundation/messages/interaction.h"
#include "ui/foundation/control_utils.h"
#include "ui/foundation/qt_text.h"
#include "ui/lists/cadre_grille_ardela_fc.h"

#include <QCompleter>
#include <QDialog>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <charconv>

namespace ardela::ui::champs {

namespace {

const foundation::TFormatSettings& Francais()
{
    return foundation::FrenchFormatSettings();
}

} // namespace

std::string Texte(const QLineEdit* edit)
{
    return edit->text().trimmed().toStdString();
}

QString TexteDate(foundation::TDateTime date)
{
    return ToQString(foundation::DisplayDate(date));
}

QString TexteMontant(foundation::Money montant)
{
    // the exact amount, so that a value read back and saved again is unchanged
    return montant.IsZero() ? QString() : ToQString(montant.ToString(Francais()));
}

QString TexteTaux(double taux)
{
    return taux == 0 ? QString() : ToQString(foundation::DisplayRate(taux));
}

// Two results look alike but differ: an empty field gives an optional holding "no date", a wrong
// one gives an empty optional. Callers must test the optional before the date.
std::optional<foundation::TDateTime> LitDate(const QLineEdit* edit)
{
    const std::string texte = Texte(edit);
    if (texte.empty()) {
        return foundation::TDateTime();
    }
    const auto date = foundation::TryStrToDate(texte, Francais());
    if (!date) {
        Message("La date " + texte + " n'est pas valide");
    }
    return date;
}

std::optional<foundation::Money> LitMontant(const QLineEdit* edit)
{
    std::string texte = Texte(edit);
    // blanks, thousands separators and the euro sign, as a typed or pasted amount may hold them
    for (const std::string_view signe : {" ", "\u00A0", "\u202F", "€"}) {
        // The search restarts after each removal until the sign is gone, and erases signe.size()
        // bytes because the last three signs take several bytes in UTF-8. "1 234,50 €" thus
        // reaches TryParse as "1234,50".
        for (auto at = texte.find(signe); at != std::string::npos; at = texte.find(signe)) {
            texte.erase(at, signe.size());
        }
    }
    if (texte.empty()) {
        return foundation::Money();
    }
    const auto montant = foundation::Money::TryParse(texte);
    if (!montant) {
        // The field is read again here because texte has lost its blanks and signs; the user sees
        // what was typed.
        Message("Le montant " + Texte(edit) + " n'est pas valide");
    }
    return montant;
}

std::optional<double> LitTaux(const QLineEdit* edit)
{
    std::string texte = Texte(edit);
    // std::from_chars reads a point as decimal mark whatever the locale, so "12,5" becomes "12.5"
    // and gives 12.5.
    std::replace(texte.begin(), texte.end(), ',', '.');
    if (texte.empty()) {
        return 0.0;
    }
    double taux = 0;
    const auto [fin, erreur] = std::from_chars(texte.data(), texte.data() + texte.size(), taux);
    // Checking that fin reached the end refuses "12abc", which from_chars alone would read as 12.
    // The bounds 0 and 100 are both accepted.
    if (erreur != std::errc() || fin != texte.data() + texte.size() || taux < 0 || taux > 100) {
        Message("Le taux " + Texte(edit) + " n'est pas valide");
        return std::nullopt;
    }
    return taux;
}

void ProposeComptes(QLineEdit* edit, const std::vector<accounting::CompteIntitule>& comptes)
{
    // The field is the parent of the model and of the completer, so both are freed with it. Column
    // 0 is the completion column: choosing a row writes the account number in the field, not the
    // title.
    auto* modele = new QStandardItemModel(static_cast<int>(comptes.size()), 2, edit);
    for (int i = 0; i < static_cast<int>(comptes.size()); ++i) {
        const auto& compte = comptes[static_cast<std::size_t>(i)];
        modele->setItem(i, 0, new QStandardItem(ToQString(compte.Numero)));
        modele->setItem(i, 1, new QStandardItem(ToQString(compte.Intitule)));
    }
    auto* completer = new QCompleter(modele, edit);
    completer->setCompletionColumn(0);
    completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    edit->setCompleter(completer);
}

bool AllerA(TCadreGrille_ArDeLaFC& grille, const char* champ, std::int32_t numero)
{
    // The first matching row wins. A value that cannot be read as a number counts as 0, so a
    // search for 0 may stop on such a row.
    for (int i = 0; i < grille.RecordCount(); ++i) {
        if (grille.FieldValueIndex(i, champ).ToInt64Or(0) == numero) {
            grille.SetFocusedRowIndex(i);
            return true;
        }
    }
    return false;
}

void Message(const std::string& texte)
{
    foundation::Interaction().ShowMessage(texte);
}

void Erreur(const std::string& texte)
{
    foundation::Interaction().MessageDialog({texte, foundation::DialogType::Error, foundation::kButtonsOk});
}

// An answer other than Ok counts as a refusal.
bool Confirme(const std::string& texte)
{
    return foundation::Interaction().MessageDialog({texte,
                                                    foundation::DialogType::Confirmation,
                                                    {foundation::Button::Ok, foundation::Button::Cancel}}) ==
           foundation::Answer::Ok;
}

std::optional<std::int64_t> MontreModal(
    QWidget* parent,
    const std::function<QWidget*(QWidget* owner, const std::function<void(std::int64_t)>& voir)>& cree)
{
    // The dialog lives on the stack and owns the created window, which goes with it on return. The
    // callback captures demande and dialogue by reference, so it must not be kept beyond this
    // call. The result stays empty when the dialog closes without the callback.
    QDialog dialogue(parent);
    std::optional<std::int64_t> demande;
    auto* disposition = new QVBoxLayout(&dialogue);
    QWidget* fenetre = cree(&dialogue, [&](std::int64_t numero) {
        demande = numero;
        dialogue.accept();
    });
    disposition->addWidget(fenetre);
    dialogue.setWindowTitle(fenetre->windowTitle());
    TailleDansEcran(dialogue);
    dialogue.exec();
    return demande;
}

} // namespace ardela::ui::champs
