// Hostile rows of the audit trail: a stored class name and its XML data are read back as an
// action. The only failure allowed is the XML reader's error.
#include "data/audit/piste_audit_action.h"
#include "foundation/serialisation/xml_serializer.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using ardela::data::TPisteAuditAction;
    // the first byte picks the stored name, as the column `Action` holds it ("0" a login)
    static constexpr std::array<const char*, 6> kStored{"TPAUserLogin",      "TPARecordChange",
                                                        "TPACloturePeriode", "TPAAccesPisteAudit",
                                                        "TPAPlanChange",     "TPAEntreEcran"};
    if (size == 0) {
        return 0;
    }
    const std::string stored = kStored[data[0] % kStored.size()];
    const std::string xml(reinterpret_cast<const char*>(data) + 1, size - 1);
    try {
        const auto action = TPisteAuditAction::CreateActionFromString(stored, xml);
        if (action != nullptr) {
            (void)action->GetDescription();
        }
    } catch (const ardela::foundation::EXmlSerializer&) {
    }
    return 0;
}
