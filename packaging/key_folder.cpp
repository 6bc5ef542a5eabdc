// Prints the test-key folder that programs installed under PREFIX look in, so that the install
// (which makes the key there) and make uninstall (which purges it) take the programs' own rule
// rather than a copy of it.
#include <iostream>

#include "signing/signing_files.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: key_folder PREFIX\n";
        return 2;
    }
    std::cout << signing::configuration_folder(argv[1]) << '\n';
    return 0;
}
