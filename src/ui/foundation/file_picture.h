#pragma once

#include "foundation/files/file_provider.h"

#include <string>

class QImage;

namespace ardela::ui {

// A picture file of any provider: loaded when the file exists there, Picture left as it is
// otherwise. The bytes are read straight from the provider, without a temporary disk copy.
// A file that is not a picture Qt can read raises Error.
void FileToPicture(foundation::TFileProvider& provider, const std::string& Filename, QImage& Picture);

} // namespace ardela::ui
