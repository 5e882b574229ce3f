/*
 * Applies a screen setting, given as object name, property name and value, to a widget through
 * Qt's property system. SetPropriete looks the property up in a fixed table, finds the component,
 * converts the value and writes the first Qt property that fits; each failed check throws before
 * anything is written.
 */
#include "ui/session/ecran_parametrable.h"

#include "foundation/text/text_case.h"

#include <QMetaProperty>
#include <QVariant>
#include <QWidget>

namespace ardela::ui {

// The order of the Qt names matters, as SetPropriete stops at the first writable one. "Caption"
// thus sets the text of a QLabel and the title of a QGroupBox; windowTitle comes last because
// every QWidget has it.
const std::vector<ProprieteAutorisee>& ProprietesEcranAutorisees()
{
    static const std::vector<ProprieteAutorisee> proprietes = {
        {"Caption", {"text", "title", "windowTitle"}, false},
        {"Text", {"text", "plainText"}, false},
        {"Hint", {"toolTip"}, false},
        {"Visible", {"visible"}, true},
        {"Enabled", {"enabled"}, true},
    };
    return proprietes;
}

std::string EcranParametrableWidget::Nom() const
{
    return ecran_.objectName().toStdString();
}

// The search covers all levels below the screen but not the screen itself. If several names differ
// only by case, the first widget found wins.
QWidget* EcranParametrableWidget::Composant(const std::string& nomObjet) const
{
    const auto nom = QString::fromStdString(nomObjet);
    for (auto* widget : ecran_.findChildren<QWidget*>()) {
        if (widget->objectName().compare(nom, Qt::CaseInsensitive) == 0) {
            return widget;
        }
    }
    return nullptr;
}

bool EcranParametrableWidget::ExisteComposant(const std::string& nomObjet) const
{
    // Widgets without an object name have an empty one, so an empty search would otherwise match
    // one of them.
    return !nomObjet.empty() && Composant(nomObjet) != nullptr;
}

void EcranParametrableWidget::SetPropriete(const std::string& nomObjet, const std::string& nomPropriete,
                                           const std::string& valeur)
{
    const auto& autorisees = ProprietesEcranAutorisees();
    const auto propriete =
        std::find_if(autorisees.begin(), autorisees.end(),
                     [&](const ProprieteAutorisee& p) { return foundation::SameText(p.Nom, nomPropriete); });
    if (propriete == autorisees.end()) {
        throw EEcranParametrable("La propriété " + nomPropriete + " de " + nomObjet +
                                 " ne peut pas être paramétrée");
    }
    auto* widget = Composant(nomObjet);
    if (widget == nullptr) {
        throw EEcranParametrable("Le composant " + nomObjet + " n'existe pas dans " + Nom());
    }
    QVariant contenu = QString::fromStdString(valeur);
    if (propriete->Booleen) {
        if (foundation::SameText(valeur, "True") || valeur == "1") {
            contenu = true;
        } else if (foundation::SameText(valeur, "False") || valeur == "0") {
            contenu = false;
        } else {
            throw EEcranParametrable("La valeur " + valeur + " de " + nomObjet + "." + nomPropriete +
                                     " n'est pas booléenne");
        }
    }
    // The property is looked up first because setProperty with an undeclared name would only
    // create a dynamic property, without effect on the widget.
    const auto* meta = widget->metaObject();
    for (const char* nomQt : propriete->ProprietesQt) {
        const int index = meta->indexOfProperty(nomQt);
        if (index >= 0 && meta->property(index).isWritable()) {
            widget->setProperty(nomQt, contenu);
            if (propriete->Booleen && OnEtat) {
                // Passes the table's spelling: a setting named "visible" is reported as "Visible".
                OnEtat(*widget, propriete->Nom, contenu.toBool());
            }
            return;
        }
    }
    throw EEcranParametrable("Le composant " + nomObjet + " n'a pas de propriété " + nomPropriete);
}

} // namespace ardela::ui
