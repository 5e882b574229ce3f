#pragma once

// The pieces the chart wizards build their pages from.

#include "foundation/messages/interaction.h"

#include <QString>

#include <string>

class QLabel;
class QStackedWidget;
class QVBoxLayout;
class QWidget;

namespace ardela::ui {

// A page with its title (and subtitle) added to the stack; its body layout in `corps`.
QWidget* NouvellePage(QStackedWidget* pages, const char* titre, const char* sousTitre, QVBoxLayout*& corps);
// A wrapped text line added to the page.
QLabel* Texte(QWidget* page, QVBoxLayout* corps, const char* texte);
// The text in bold, escaped for a rich-text label.
QString Gras(const std::string& texte);
// A message with the OK button alone.
void Message(const std::string& texte, foundation::DialogType type);
// A Yes/No question; true on Yes.
bool Confirme(const std::string& texte);

} // namespace ardela::ui
