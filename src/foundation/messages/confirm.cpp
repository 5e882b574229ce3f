/*
 * Passes a confirmation question to the current Interaction with 0 as its last field.
 */
#include "foundation/messages/confirm.h"

namespace ardela::foundation {

Answer MessageConfirmer(const std::string& texte, ButtonSet boutons)
{
    return Interaction().MessageDialog(MessageRequest{texte, DialogType::Confirmation, boutons, 0});
}

} // namespace ardela::foundation
