// Another program holding an X selection, for the tests that read one: it
// takes the selection and answers each request as told, or never.
//
//   selection_owner DISPLAY SELECTION silent
//   selection_owner DISPLAY SELECTION answer [--parts BYTES [--stall] [--delay MS]] TARGET=FILE...
//
// It prints "ready" once it holds the selection and "request TARGET PROPERTY"
// for each request it gets. It ends when another program takes the
// selection, or when killed.
#include "tests/support/selection_owner_core.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using testing_support::SelectionOwnerOptions;

bool ReadOptions(int argc, char** argv, SelectionOwnerOptions* options) {
    if (argc < 4) {
        return false;
    }
    options->silent = std::strcmp(argv[3], "silent") == 0;
    if (!options->silent && std::strcmp(argv[3], "answer") != 0) {
        return false;
    }
    for (int i = 4; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--parts" && i + 1 < argc) {
            options->parts = size_t(std::strtoul(argv[++i], nullptr, 10));
        } else if (argument == "--delay" && i + 1 < argc) {
            options->partDelay = std::chrono::milliseconds(std::strtoul(argv[++i], nullptr, 10));
        } else if (argument == "--stall") {
            options->stall = true;
        } else if (const size_t equals = argument.find('='); equals != std::string::npos) {
            std::ifstream file(argument.substr(equals + 1), std::ios::binary);
            options->contents[argument.substr(0, equals)] =
                std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        } else {
            return false;
        }
    }
    return true;
}

void Tell(const std::string& target, const std::string& property) {
    std::printf("request %s %s\n", target.c_str(), property.c_str());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    SelectionOwnerOptions options;
    if (!ReadOptions(argc, argv, &options)) {
        std::fprintf(stderr,
                     "usage: %s DISPLAY SELECTION silent|answer [--parts BYTES [--stall] [--delay MS]] "
                     "TARGET=FILE...\n",
                     argv[0]);
        return 2;
    }
    testing_support::SelectionOwnerCore owner;
    std::string failure;
    if (!owner.take(argv[1], argv[2], options, &failure)) {
        std::fprintf(stderr, "%s\n", failure.c_str());
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    while (owner.handleNextEvent(&Tell)) {
    }
    return 0;
}
