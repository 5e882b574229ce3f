#pragma once

// What the GDPR actions of the person and family screens do, without Qt: their rights, their
// questions and file choices through the interaction seam, and the rights themselves.

#include "members/rgpd/droits_rgpd.h"

#include <optional>

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::members {

enum class TSujetRGPD { Personne, Famille };

// The open base and its user as the rights take them.
TContexteRGPD ContexteRGPD(session::IBaseComptable& Base);

class TActionsRGPD {
public:
    TActionsRGPD(session::IBaseComptable& Base, TSujetRGPD Sujet);

    // The access file or the portability file of the subject, saved where the user chooses;
    // false when refused or cancelled.
    bool ExporteDroitAcces(TID ID);
    bool ExporteDroitPortabilite(TID ID);
    // A portability file chosen by the user imported; the new subject's ID to show, none when
    // refused or cancelled.
    std::optional<TID> ImportePortabilite();
    // The subject forgotten once the user confirmed; false when refused or cancelled.
    bool DroitOubli(TID ID);

private:
    bool Droit(bool import, const char* action) const;
    std::string Nom(const char* action) const;
    bool Exporte(TID ID, const char* action, const char* extension, const char* filtre, bool acces);
    bool OubliePersonne(TID ID);
    bool OublieFamille(TID ID);

    session::IBaseComptable& base_;
    TSujetRGPD sujet_;
};

} // namespace ardela::members
