/*
 * Shows one row of controls for each part in kParts, filled from the sheet given to the
 * constructor, and builds a new sheet from those controls on demand. The map controls_ links the
 * two steps, keyed by part name. Nothing is written back to the sheet passed in; the caller takes
 * the outcome from Result.
 */
#include "ui/widgets/grid_style_editor.h"

#include <QCheckBox>
#include <QColor>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>

namespace ardela::ui {

namespace {

// The names are matched against the Part of a style and serve as keys of controls_. The captions
// below pair with them by index, so both arrays must keep the same length and order.
constexpr const char* kParts[] = {"Content", "Header", "Selection"};
constexpr const char* kPartCaptions[] = {"Contenu", "En-tête", "Sélection"};

// Gives the trimmed text, or an empty one when Qt does not know it as a colour: " #ff0000 " gives
// "#ff0000", "#ff00zz" gives nothing. Names such as "red" pass too and stay as typed.
std::string ValidColor(const QString& text)
{
    const QString trimmed = text.trimmed();
    return QColor::isValidColorName(trimmed) ? trimmed.toStdString() : std::string();
}

} // namespace

TGridStyleEditor::TGridStyleEditor(const TGridStyleSheet& sheet, QWidget* parent)
    : QDialog(parent), name_(sheet.Name)
{
    setWindowTitle(QStringLiteral("Editer le style de la grille"));
    auto* form = new QFormLayout(this);
    for (std::size_t i = 0; i < std::size(kParts); ++i) {
        Controls controls;
        auto* row = new QWidget(this);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        controls.color = new QLineEdit(row);
        controls.textColor = new QLineEdit(row);
        controls.bold = new QCheckBox(QStringLiteral("Gras"), row);
        controls.color->setPlaceholderText(QStringLiteral("Fond"));
        controls.textColor->setPlaceholderText(QStringLiteral("Texte"));
        // A part without a style leaves its controls blank; if a part occurs twice, the later
        // style wins.
        for (const TGridStyle& style : sheet.Styles) {
            if (style.Part == kParts[i]) {
                controls.color->setText(QString::fromStdString(style.Color));
                controls.textColor->setText(QString::fromStdString(style.TextColor));
                controls.bold->setChecked(style.Bold);
            }
        }
        rowLayout->addWidget(controls.color);
        rowLayout->addWidget(controls.textColor);
        rowLayout->addWidget(controls.bold);
        form->addRow(QString::fromUtf8(kPartCaptions[i]), row);
        // The map holds plain pointers; the widgets belong to their Qt parents and live as long as
        // the dialog.
        controls_.emplace(kParts[i], controls);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

TGridStyleSheet TGridStyleEditor::Result() const
{
    TGridStyleSheet sheet;
    sheet.Name = name_;
    for (const char* part : kParts) {
        const Controls& controls = controls_.at(part);
        const std::string color = ValidColor(controls.color->text());
        const std::string text = ValidColor(controls.textColor->text());
        // A part with neither colour nor bold gets no style at all, while bold alone is enough to
        // keep it.
        if (color.empty() && text.empty() && !controls.bold->isChecked()) {
            continue;
        }
        sheet.Styles.push_back({part, color, text, controls.bold->isChecked()});
    }
    return sheet;
}

} // namespace ardela::ui
