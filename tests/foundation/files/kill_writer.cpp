// The program that the kill test starts and kills: it saves one kind of document to one file
// over and over, the two versions in turn, and says on its standard output when it starts.
#include "testing/foundation/kill_writer_saves.h"

#include <exception>
#include <iostream>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: kill_writer KIND FILE\n";
        return 2;
    }
    try {
        const ardela::testing::SaveKind kind = ardela::testing::SaveKindNamed(argv[1]);
        const char started = 's';
        if (::write(STDOUT_FILENO, &started, 1) != 1) {
            return 1;
        }
        for (int version = 1;; version = 1 - version) {
            ardela::testing::SaveVersion(kind, argv[2], version);
        }
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
}
