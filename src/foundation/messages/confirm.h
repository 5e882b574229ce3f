#pragma once

#include "foundation/messages/interaction.h"

#include <string>

namespace ardela::foundation {

// The application's confirmation box with the question icon and the given buttons; returns the
// answer. The seam has no caption of its own: the shell titles Confirmation dialogs.
Answer MessageConfirmer(const std::string& texte, ButtonSet boutons);

} // namespace ardela::foundation
