// Hostile answers to the clock request: the time stamp reads or is refused, and a moment that
// reads writes and reads again to the same text.
#include "foundation/core/date_time.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace ardela::foundation;
    const auto moment = TryISO8601ToDateTime(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!moment) {
        return 0;
    }
    // The full form: the short forms of the records' text leave out a time of midnight.
    const std::string once = DateTimeToISO8601(*moment);
    const auto again = TryISO8601ToDateTime(once);
    if (!again || DateTimeToISO8601(*again) != once) {
        __builtin_trap();
    }
    return 0;
}
