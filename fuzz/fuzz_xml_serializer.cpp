// Hostile XML for the serialiser: the only failure allowed is EXmlSerializer, and whatever reads
// must write and read again to the same text.
#include "foundation/serialisation/xml_serializer.h"
#include "testing/foundation/sample_classes.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace ardela::foundation;
    using ardela::testing::SampleObject;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    SampleObject object;
    try {
        TXmlSerializer::ReadFromBytes(object, bytes);
    } catch (const EXmlSerializer&) {
        return 0;
    }
    const std::string once = TXmlSerializer::WriteToString(object);
    SampleObject again;
    TXmlSerializer::ReadFromString(again, once);
    if (TXmlSerializer::WriteToString(again) != once) {
        __builtin_trap();
    }
    return 0;
}
