#pragma once

// The body of a mailing (or of another text the screens keep the same way) in the base's file
// store: HTML written by this program, RTF of older bases converted on first load.

#include "data/orm/sql_rest.h"

#include <string>

class QTextDocument;

namespace ardela::ui {

inline constexpr const char* kModeleCorpsMailing = "/MAILING/m%d.rvf";

// Loads the file named by `Modele` with its "%d" replaced by `Numero` into the document; nothing
// when the file does not exist. An RTF file is converted, then stored again as HTML under the same
// name in one transaction (the files of that name with another extension are removed); when the
// conversion cannot be stored, the document stays loaded and the file as it was. A file of the
// former editor's own format is left untouched and the user is told. True when a body was loaded.
bool ChargeCorpsMailing(data::TSQLRest& Rest, data::TID Numero, QTextDocument& Editeur,
                        const std::string& Modele = kModeleCorpsMailing);

// The document as HTML with every picture it holds inside it, as a data address of the
// picture's real type: the receiver of an e-mail has no access to the sender's files.
std::string CorpsHTMLAvecImages(const QTextDocument& Document);

// Stores the document as HTML under that name, replacing an earlier file.
void SauveCorpsMailing(data::TSQLRest& Rest, data::TID Numero, const QTextDocument& Editeur,
                       const std::string& Modele = kModeleCorpsMailing);

} // namespace ardela::ui
