#pragma once

// The common frame of the toolbox's repairs, as one command object: what the person is asked,
// the audit bracket that holds the work, the backup the server makes first, the screen closed
// meanwhile, the progress window, the work itself and the end message. A repair is one such
// command filled with its own texts and work.
#include "foundation/work/progress.h"

#include <functional>
#include <memory>
#include <string>

namespace ardela::session {
class TBase;
}

namespace ardela::support {

// What a command needs of the window it runs from.
class IEnvironnementAssistance {
public:
    virtual ~IEnvironnementAssistance() = default;

    // The base open in the window now; none when no base is open.
    virtual session::TBase* BaseCourante() = 0;
    // Closes the current screen for good.
    virtual void FermeEcran() = 0;
    // Closes the current screen, to be reopened by RouvreEcran; false when no base is open,
    // which stops the command silently.
    virtual bool BeginFermeEcran() = 0;
    virtual void RouvreEcran() = 0;
    // A progress window of that title, open while the answer is held.
    virtual std::shared_ptr<foundation::TProgress> OuvreProgress(const std::string& titre) = 0;
};

class TCommandeAssistance {
public:
    enum class TEcran { Garde, Ferme, FermeEtRouvre };
    using TTravail = std::function<bool(session::TBase& base, foundation::TProgress* progress)>;

    // The question; empty: none. With OuiNon it is asked with Yes and No, else OK and Cancel.
    std::string Confirmation;
    bool OuiNon = false;
    // The text of the audit bracket; empty: none.
    std::string Audit;
    // The server makes a backup of the base before the work: the work waits for it, and its
    // failure stops the command before anything changes.
    bool Sauvegarde = false;
    // A one-line system message in the trail; empty: none.
    std::string MessageSysteme;
    TEcran Ecran = TEcran::Garde;
    // The progress window's title; empty: none.
    std::string TitreProgress;
    // The work; answers whether it did what it is for. What it raises goes to the caller once
    // the bracket is closed and the screen reopened.
    TTravail Travail;
    // Shown when the work succeeded; empty: nothing.
    std::string MessageFin = "Fait";

    // Runs the command on the base open now; false when nothing ran (no base, cancelled) or the
    // work did not succeed.
    bool Execute(IEnvironnementAssistance& environnement) const;

private:
    bool EntreParentheses(IEnvironnementAssistance& environnement, session::TBase& base) const;
    bool Travaille(IEnvironnementAssistance& environnement, session::TBase& base) const;
    bool Lance(IEnvironnementAssistance& environnement, session::TBase& base) const;
};

} // namespace ardela::support
