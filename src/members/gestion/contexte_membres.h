#pragma once

// What the person and family objects need of the open base: its connection and audit trail,
// the user's right to delete, the current sector, the base type and the retention settings.

#include "data/audit/piste_audit.h"
#include "foundation/core/date_time.h"

#include <functional>
#include <string>

namespace ardela::data {
class TQDConnection;
class TSQLRest;
} // namespace ardela::data

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::members {

using data::TID;

struct TContexteMembres {
    data::TQDConnection& Connection;
    data::TPisteAudit& PisteAudit;
    bool DroitSuppression = false;
    TID Secteur = 0;
    int TypeBase = 0;
    // A save moves the end of retention to the save plus the consent duration.
    bool ReValidationDateConservation = true;
    int DureeConsentement = 36; // months
    // The local time of the changes, to the second.
    std::function<foundation::TDateTime()> Maintenant;
    // The caption and prompt of the label of a family made for a person.
    std::string CaptionIntituleFamille;
    std::string QuestionIntituleFamille;

    data::TSQLRest& Rest() const;
};

// The SQL name of a table of the model.
std::string NomTable(const foundation::ClassDescriptor& Table);

// Asks the question with OK and Cancel; true for OK.
bool ConfirmeOkAnnuler(const std::string& Texte);

// The context of the open base, its user and current sector.
TContexteMembres ContexteMembres(session::IBaseComptable& Base);

} // namespace ardela::members
