#pragma once

#include "foundation/core/error.h"
#include "session/reference/reference_tables.h"

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace ardela::ui {

// A screen setting that names a property the screens do not let the reference base set.
class EEcranParametrable : public foundation::Error {
public:
    using Error::Error;
};

// A property that the reference base may set, under the name its settings give it (case
// ignored), and the Qt properties that stand for it, the first one the widget has being set.
struct ProprieteAutorisee {
    const char* Nom;
    std::vector<const char*> ProprietesQt;
    bool Booleen;
};

// The only properties that screen settings may set: texts, hints and the visible and enabled
// states. Nothing else of a widget is reachable from the reference base.
const std::vector<ProprieteAutorisee>& ProprietesEcranAutorisees();

// A form or frame of widgets as the screen settings see it: its components are its descendant
// widgets, found by object name (case ignored). A tooltip shows as soon as it is set, so there is
// no "ShowHint" to turn on.
class EcranParametrableWidget : public session::IEcranParametrable {
public:
    explicit EcranParametrableWidget(QWidget& ecran) : ecran_(ecran) {}

    std::string Nom() const override;
    bool ExisteComposant(const std::string& nomObjet) const override;
    bool AProprieteShowHint(const std::string&) const override { return false; }
    // Raises EEcranParametrable for a property outside the whitelist, one the widget lacks, or a
    // value that is not of the property's kind; the widget is then left as it was.
    void SetPropriete(const std::string& nomObjet, const std::string& nomPropriete,
                      const std::string& valeur) override;

    // Told of each visible or enabled state set ("Visible", "Enabled"), for a screen whose own
    // modes change those states and must keep what the settings chose.
    std::function<void(QWidget& composant, const std::string& propriete, bool valeur)> OnEtat;

private:
    QWidget* Composant(const std::string& nomObjet) const;

    QWidget& ecran_;
};

} // namespace ardela::ui
