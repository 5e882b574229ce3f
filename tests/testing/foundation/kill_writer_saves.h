#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The saves that the kill test interrupts: the kill-writer program makes them over and over,
// the test makes the same ones in its own process to know the two complete contents.
namespace ardela::testing {

enum class SaveKind { BinFile, Xml, DiskProvider, BloqueFile, ConfigJson, Copy, Archive };

struct SaveKindName {
    SaveKind Kind;
    const char* Name;
};
const std::vector<SaveKindName>& SaveKinds();
SaveKind SaveKindNamed(const std::string& name);

// Saves version 0 or 1 of the kind's document to `file`, through the project's own save of that
// kind. The two versions differ in size and in every block, so that any mix or cut shows.
void SaveVersion(SaveKind kind, const std::filesystem::path& file, int version);

} // namespace ardela::testing
