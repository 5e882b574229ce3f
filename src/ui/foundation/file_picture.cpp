/*
 * Decodes an image from a file provider into a local QImage first, so a failed decoding leaves
 * Picture unchanged.
 */
#include "ui/foundation/file_picture.h"

#include "foundation/errors/error.h"

#include <QImage>

namespace ardela::ui {

void FileToPicture(foundation::TFileProvider& provider, const std::string& Filename, QImage& Picture)
{
    if (!provider.FileExists(Filename)) {
        return;
    }
    const std::string bytes = provider.FileToBytes(Filename);
    QImage loaded;
    // No format is passed, so Qt recognises it from the bytes, not the file extension.
    if (!loaded.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()))) {
        throw foundation::Error("Le fichier \"" + Filename + "\" n'est pas une image lisible");
    }
    Picture = loaded;
}

} // namespace ardela::ui
