#pragma once

// The document folders and the pieces' source folder of the current user, fiscal year and
// sector of the open base: the user's link row when it sets them, else the fiscal year's.

#include <string>

namespace ardela::foundation {
class TDiskFileProvider;
}

namespace ardela::session {

class IBaseComptable;

// A folder under the user's documents root, made when missing, with a final delimiter; empty
// when none is set. A purchase folder that cannot be made is shown to the user and returned
// without the delimiter; the other folders raise.
std::string getAchatRacine(IBaseComptable& BaseCourante, foundation::TDiskFileProvider& Documents);
std::string getFactureRacine(IBaseComptable& BaseCourante, foundation::TDiskFileProvider& Documents);
std::string getDevisRacine(IBaseComptable& BaseCourante, foundation::TDiskFileProvider& Documents);
std::string getClientRacine(IBaseComptable& BaseCourante, foundation::TDiskFileProvider& Documents);
// The purchase, invoice, client and quote folders are all set, tested in this order.
bool isInitRacines(IBaseComptable& BaseCourante, foundation::TDiskFileProvider& Documents);

// The source folder of the user's link row; empty without one.
std::string getCheminSourcePiece(IBaseComptable& BaseCourante);
// Changes the link row's source folder; no row is made when there is none.
void setCheminSourcePiece(IBaseComptable& BaseCourante, const std::string& value);

} // namespace ardela::session
