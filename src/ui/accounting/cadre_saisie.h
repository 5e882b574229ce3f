#pragma once

#include "ui/shell/frame_cadre_detail.h"
#include "ui/shell/messages_ecran.h"

#include <functional>
#include <memory>
#include <string>

class QLabel;
class QPushButton;

namespace ardela::data {
class TQDCustomDataSet;
}

namespace ardela::session {
class ControleurEcran;
}

namespace ardela::ui {

class TCadreGrille_ArDeLaFC;

// A failure of the named work, logged and told to the person.
void SignaleEchec(const std::string& nom, const std::exception& e);
// Opens a local file with the program the desktop gives it; nothing for an empty name.
void OuvreFichierLocal(const std::string& chemin);
// A field's caption, right-aligned beside it.
QLabel* EtiquetteChamp(const QString& texte, QWidget* parent);

// What the accounting entry screens share: their button bar over their actions, the follower
// of their edited table, the moves of their list once a handler is done, and their actions run
// with the screen disabled.
class TCadreSaisie : public TFrameCadreDetail, public ICadreCharge {
    Q_OBJECT
public:
    ~TCadreSaisie() override;

    void Charge(std::int64_t Numero) override;
    // Everything that follows the current row and the mode.
    virtual void Rafraichit() = 0;
    virtual TCadreGrille_ArDeLaFC* CadreGrille() const = 0;

protected:
    // `nom` names the screen in the log; `messageMouvement` is its own request to move its list.
    TCadreSaisie(QWidget* owner, const char* nom, int messageMouvement);

    // The screen's controller, nullptr while it has none, and the table the list shows.
    virtual session::ControleurEcran* ControleurSaisie() const = 0;
    virtual data::TQDCustomDataSet& TableSaisie() const = 0;
    // The row is deleted: "Effacer" restores it.
    virtual bool BoutonRestaurer() const = 0;

    bool event(QEvent* e) override;
    // An action's work with the screen disabled and refreshed after; a failure is reported
    // under that name, an abort was told already.
    void Action(const std::string& nom, const std::function<void()>& travail);

    QAction* CreeAction(const QString& caption, const QString& hint, const QString& raccourci);
    // A button of the bar that runs the action; without one the caller connects it.
    QPushButton* Bouton(const QString& texte, QAction* action);
    // "Effacer", or the restore of a deleted row.
    QPushButton* BoutonEffacer(QAction* supprimer, QAction* restaurer);
    QPushButton* BoutonAide();
    void FinBoutonsGauche();

    // Follows the table until NeSuitPlus: a scroll, unless `enPause` says so, and any change of
    // the row refresh the screen; `champ` first hears which field changed.
    void Suit(data::TQDCustomDataSet& table, std::function<bool()> enPause = {},
              std::function<void(data::TQDCustomDataSet&, int)> champ = {});
    void NeSuitPlus();

private:
    class Suivi;
    std::string nom_;
    int messageMouvement_;
    std::unique_ptr<Suivi> suivi_;
};

} // namespace ardela::ui
