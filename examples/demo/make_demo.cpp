// Writes the bundled demo game file. Projects will be packed from folders by kelvra-pack;
// until then the demo is described here.
#include <cstdio>
#include <string>

#include "data/Game_Writer.h"
#include "platform/Platform_File.h"

int main(int argc, char** argv) {
    // Exactly one argument, the output path, is expected; wrong usage exits with 2 and a failed
    // write with 1.
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-demo OUTPUT\n");
        return 2;
    }
    RGameFileContent g;
    g.gameId = 20261213;
    g.applicationId = {0x4B, 0x65, 0x6C, 0x76, 0x72, 0x61, 0x20, 0x44, 0x65, 0x6D, 0x6F, 0x00, 0x00, 0x00, 0x00, 0x01};
    // The values are source text: the quotes make GREETING a string constant, while LIVES is the
    // number 3.
    g.constants = {{"GREETING", "\"Hello from the Kelvra demo\""}, {"LIVES", "3"}};
    CDataFile readme;
    readme.fileName = "demo_readme.txt";
    const std::string text = "This file was extracted from the demo game into its temporary directory.\r\n";
    readme.data.assign(text.begin(), text.end());
    // The file's bytes are both present and stored, and size must equal their count.
    readme.dataPresent = readme.dataStored = true;
    readme.size = static_cast<int32_t>(text.size());
    readme.exportKind = 1;
    g.includedFiles.push_back(readme);
    // The script sources use CR LF line breaks, as the init code does.
    g.resources[kScripts] = {
        PackScript("greet", "return \"Hello, \" + argument0 + \"!\";"),
        PackScript("fib", "if (argument0 < 2) return argument0;\r\nreturn fib(argument0 - 1) + fib(argument0 - 2);"),
    };
    // Runs the two scripts through the constants; the loop visits 10, 15 and 20, so it prints
    // fib(10) = 55, fib(15) = 610 and fib(20) = 6765.
    g.libraryInitCode = {
        "show_debug_message(GREETING);\r\n"
        "show_debug_message(greet(\"player\"));\r\n"
        "var i;\r\n"
        "for (i = 10; i <= 20; i += 5) show_debug_message(\"fib(\" + string(i) + \") = \" + string(fib(i)));\r\n"
        "show_debug_message(\"Lives: \" + string(LIVES) + \", a third: \" + string(1 / 3));"};
    g.roomOrder = {0};

    std::vector<uint8_t> bytes = BuildGameFile(g, 12345);
    if (!Platform::WriteFile(argv[1], bytes.data(), bytes.size())) {
        std::fprintf(stderr, "make-demo: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
