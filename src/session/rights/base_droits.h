#pragma once

namespace ardela::data {
class TPisteAudit;
class TSQLDroitsSecteur;
} // namespace ardela::data

namespace ardela::session {

// What the rights check needs of the open base.
class IBaseDroits {
public:
    virtual ~IBaseDroits() = default;
    // The effective rights of the user context.
    virtual const data::TSQLDroitsSecteur& Droits() = 0;
    // True when the user has passed, or now passes, the second identification.
    virtual bool GetDoubleIndentification() = 0;
    // The audit trail of the base; none: no trace.
    virtual data::TPisteAudit* PisteAudit() = 0;
};

} // namespace ardela::session
