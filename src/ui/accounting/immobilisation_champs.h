#pragma once

// What the fixed-assets and loans windows share about their fields: dates and amounts typed in
// French form, the row of a grid found by its number, and their messages and confirmations.

#include "foundation/core/date_time.h"
#include "foundation/core/money.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLineEdit;
class QWidget;

namespace ardela::accounting {
struct CompteIntitule;
}

namespace ardela::ui {

class TCadreGrille_ArDeLaFC;

namespace champs {

// The text typed, without blanks around it.
std::string Texte(const QLineEdit* edit);
QString TexteDate(foundation::TDateTime date);
QString TexteMontant(foundation::Money montant);
QString TexteTaux(double taux);
// The date typed, "no date" for an empty text; none, with the message shown, when it is no date.
std::optional<foundation::TDateTime> LitDate(const QLineEdit* edit);
// The amount typed (blanks ignored), zero when empty; none, with the message shown, otherwise.
std::optional<foundation::Money> LitMontant(const QLineEdit* edit);
std::optional<double> LitTaux(const QLineEdit* edit);
// The field completes the numbers of these accounts, their titles shown beside them.
void ProposeComptes(QLineEdit* edit, const std::vector<accounting::CompteIntitule>& comptes);
// Moves the grid to the row whose column holds the number; false when none does.
bool AllerA(TCadreGrille_ArDeLaFC& grille, const char* champ, std::int32_t numero);
void Message(const std::string& texte);
void Erreur(const std::string& texte);
bool Confirme(const std::string& texte);
// Shows the window that `cree` makes in its owner modally over `parent`, and frees it once closed.
// The window is given what closes it asking for a multi-line entry, which is answered.
std::optional<std::int64_t> MontreModal(
    QWidget* parent,
    const std::function<QWidget*(QWidget* owner, const std::function<void(std::int64_t)>& voir)>& cree);

} // namespace champs
} // namespace ardela::ui
