#pragma once
// The coded references of reports: a letter naming the store, then the report's path in it.
// "L" is the server's default report store, "P" the user's own reports of the base.
#include <memory>
#include <string>

namespace ardela::foundation {
class TFileProvider;
}
namespace ardela::session {

class IBaseEtats;

// Resolves `Name` to the full name of the report in its store (`Name` then holds it) and hands
// over the store and the template store (always the server's); true when the file exists.
// A code shorter than 3 characters, or of another letter, gives false and no store; one whose
// path would leave its store (a part "." or "..", a leading delimiter, a drive) raises
// EQDFileProvider before any store is made.
bool ExpandCodeFileName(IBaseEtats& Base, std::string& Name,
                        std::unique_ptr<foundation::TFileProvider>& Provider,
                        std::unique_ptr<foundation::TFileProvider>& TemplateProvider);

// The full file name of a code; empty when it designates no existing report (raises as above).
std::string FindExpandFileName(IBaseEtats& ABase, const std::string& CodeFileName);

} // namespace ardela::session
