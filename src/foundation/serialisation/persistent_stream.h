#pragma once

#include "foundation/descriptors/descriptor.h"
#include "foundation/serialisation/component_stream.h"

namespace ardela::foundation {

// The properties of one object in the component-stream encoding, in root-first order:
//   name (length byte and text), then the value with its tag;
//   a sub-object's properties under "Property.Sub", a string list as "Property.Strings" with a
//   list of texts, a collection as vaCollection with one property list per item.
// A value equal to the property's default is left out (an ordinal without a declared default is
// always written; floats, amounts and dates default to 0, texts and blobs to empty); a property
// that is not stored or a null nullable value is left out.
void WriteProperties(ComponentWriter& writer, const Persistent& object);

// Reads one property written by WriteProperties into the object (names resolved in the object's
// own class, case ignored). An unknown name or a value that does not fit the property raises
// EVortanBinFileException naming the class and the property.
void ReadProperty(ComponentReader& reader, Persistent& object);

} // namespace ardela::foundation
