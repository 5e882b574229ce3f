#pragma once

#include <clocale>
#include <string>

namespace ardela::testing {

// The process's numbers in the French form (a decimal comma) for the life of a scope, as Qt
// leaves them when the environment asks for it. Active() is false when no French locale is
// installed: the test then has nothing to show.
class FrenchNumbers {
public:
    FrenchNumbers()
    {
        if (const char* old = std::setlocale(LC_NUMERIC, nullptr)) {
            previous_ = old;
        }
        for (const char* name : {"fr_FR.UTF-8", "fr_FR.utf8", "fr_FR"}) {
            if (std::setlocale(LC_NUMERIC, name) != nullptr) {
                active_ = true;
                break;
            }
        }
    }
    ~FrenchNumbers() { std::setlocale(LC_NUMERIC, previous_.c_str()); }
    FrenchNumbers(const FrenchNumbers&) = delete;
    FrenchNumbers& operator=(const FrenchNumbers&) = delete;

    bool Active() const { return active_; }

private:
    std::string previous_ = "C";
    bool active_ = false;
};

} // namespace ardela::testing
