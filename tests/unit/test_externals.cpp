// Functions of native libraries: where a library is looked for, the table of bound
// functions, calls with reals and strings, freeing, and extension packages with their
// library and game-code functions, initialisation, finalisation and refusals.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "library/Extension_Main.h"
#include "library/External_Calls.h"

namespace {

// Libraries are looked for in the folder of the built test library, which plays the game folder in
// these tests.
std::string TestLibraryFolder() { return Platform::DirectoryOf(KELVRA_TEST_LIBRARY); }

// Copies the given kinds to the front and leaves the rest of the 17 at zero. The cases below pass
// a string where the kind is 1.
std::array<int32_t, 17> Types(std::initializer_list<int32_t> t) {
    std::array<int32_t, 17> a{};
    std::copy(t.begin(), t.end(), a.begin());
    return a;
}

// Returns the new table index, or -1 when the definition is refused, as DefineExternal does.
int32_t Define(RExternals& x, const std::string& lib, const std::string& fn, int32_t result,
               std::initializer_list<int32_t> types, int32_t count) {
    return DefineExternal(x, lib, lib, fn, 0, result, Types(types), count, TestLibraryFolder());
}

// The count comes from the vector, so a wrong count can be passed on purpose. A call that reaches
// nothing leaves r as constructed, which the checks read as real 0.
RValue Call(RExternals& x, int32_t id, std::vector<RValue> args) {
    RValue r;
    CallExternal(x, id, static_cast<int32_t>(args.size()), args.data(), r);
    return r;
}

}  // namespace

TEST(Externals, WhereLibrariesAreLookedFor) {
    const std::string user = UserLibraryFolder();
    // Candidates come from the game folder, then the user folder, then the bare name for the
    // system's own search. Each place tries the name as given, then with a .so ending, then with a
    // lib prefix.
    const std::vector<std::string> plain = LibraryCandidates("foo.DLL", "/g");
    const std::vector<std::string> expected = {"/g/foo.DLL", "/g/foo.so", "/g/libfoo.so", user + "/foo.DLL",
                                               user + "/foo.so", user + "/libfoo.so", "foo.DLL", "foo.so", "libfoo.so"};
    EXPECT_EQ(plain, expected);
    // A name with folders stays inside the folders above: no root, no "..", no system path.
    for (const char* name : {"sub\\x.dll", "../../etc/x.dll", "/abs/x.dll", "C:\\x\\..\\..\\x.dll"})
        for (const std::string& c : LibraryCandidates(name, "/g"))
            EXPECT_TRUE(c.rfind("/g/", 0) == 0 || c.rfind(user + "/", 0) == 0) << name << " -> " << c;
    // With no game folder, the user folder's candidate comes first.
    EXPECT_EQ(LibraryCandidates("plain.so", "").front(), user + "/plain.so");
}

TEST(Externals, TableCallsAndFreeing) {
    RExternals x;
    // Two spellings of one library name get consecutive indices, 0 and 1 apart, and share one
    // handle.
    const int32_t a = Define(x, "testlib.dll", "tl_answer", 0, {}, 0);
    const int32_t b = Define(x, "TESTLIB.DLL", "tl_answer", 0, {}, 0);
    ASSERT_GE(a, 0);
    ASSERT_EQ(b, a + 1);
    EXPECT_EQ(x.table[a].handle, x.table[b].handle);  // one library, whatever the case of its name
    EXPECT_EQ(Call(x, a, {}).real, 42);
    const int32_t greet = Define(x, "testlib.dll", "tl_greet", 1, {1}, 1);
    const RValue g = Call(x, greet, {RValue::Str("you")});
    ASSERT_TRUE(g.IsString());
    EXPECT_EQ(g.str.str(), "Hello, you!");
    const int32_t none = Define(x, "testlib.dll", "tl_nothing", 1, {}, 0);
    // tl_nothing returns a null string pointer, which must read back as an empty string.
    EXPECT_EQ(Call(x, none, {}).str.str(), "");  // a null pointer is the empty string
    EXPECT_EQ(Call(x, greet, {}).real, 0);       // a wrong count: nothing called
    // Index 99 is past the table, so nothing is called.
    EXPECT_EQ(Call(x, 99, {}).real, 0);
    // Sixteen reals (possible through packages) and five with a string result.
    const int32_t w = Define(x, "testlib.dll", "tl_weighted16", 0, {}, 16);
    std::vector<RValue> ones(16, RValue(1.0));
    // With all sixteen arguments equal to 1, the expected 136 is 1 + 2 + ... + 16. That total
    // needs each argument to arrive in its own position.
    EXPECT_EQ(Call(x, w, ones).real, 136);
    const int32_t t5 = Define(x, "testlib.dll", "tl_text5", 1, {}, 5);
    // Five reals go out, and the text that comes back writes whole numbers without decimals.
    EXPECT_EQ(Call(x, t5, {1.0, 2.0, 3.0, 4.0, 5.5}).str.str(), "1|2|3|4|5.5");
    // More than four arguments cannot be strings; more than 16 cannot be.
    EXPECT_EQ(Define(x, "testlib.dll", "tl_sum5", 0, {0, 1, 0, 0, 0}, 5), -1);
    EXPECT_EQ(Define(x, "testlib.dll", "tl_sum5", 0, {}, 17), -1);
    // A missing function keeps the library; the failed position is reused.
    const int32_t before = x.count;
    // The refused definition leaves count unchanged, so the next definition takes the same place.
    EXPECT_EQ(Define(x, "testlib.dll", "no_such", 0, {}, 0), -1);
    EXPECT_EQ(x.count, before);
    // Freeing ignores letter case and unbinds both entries of the library, so both calls then
    // return 0. Defining again loads it afresh.
    FreeExternalLibrary(x, "TestLib.DLL");
    EXPECT_EQ(Call(x, a, {}).real, 0);
    EXPECT_EQ(Call(x, b, {}).real, 0);
    const int32_t c = Define(x, "testlib.dll", "tl_answer", 0, {}, 0);
    EXPECT_EQ(Call(x, c, {}).real, 42);  // defined again: loaded again
}

TEST(Externals, MissingAndWindowsLibrariesFail) {
    CScratchDir dir;
    // The explicit length 18 keeps the zero byte inside the written content.
    dir.Write("winonly.dll", std::string("MZ\x90\x00 not for here", 18));
    RExternals x;
    const auto none = Types({});
    // These failures are written to standard error, not to the error window, so the stream is
    // captured to check them.
    testing::internal::CaptureStderr();
    EXPECT_EQ(DefineExternal(x, "winonly.dll", "winonly.dll", "f", 0, 0, none, 0, dir.Path()), -1);
    EXPECT_EQ(DefineExternal(x, "nowhere.dll", "nowhere.dll", "g", 0, 0, none, 0, dir.Path()), -1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("winonly.dll for f is a Windows library"), std::string::npos) << err;
    // The message suggests the lib-prefixed .so name to put in place of the Windows file.
    EXPECT_NE(err.find("libwinonly.so"), std::string::npos) << err;  // the replacement to drop in
    EXPECT_NE(err.find("no native library nowhere.dll for g"), std::string::npos) << err;
    // The folder that was searched is named in the message.
    EXPECT_NE(err.find(dir.Path()), std::string::npos) << err;
}

TEST(Externals, BuiltinsAndSecureMode) {
    RTestGame t;
    RLanguage& l = t.game.language;
    t.game.extensions.externals.gameFolder = TestLibraryFolder();
    auto S = [](const char* s) { return RValue::Str(s); };
    const double id = CallBuiltin(l, "external_define", {S("testlib.dll"), S("tl_mix"), 0.0, 0.0, 4.0, 0.0, 1.0, 0.0, 1.0}).real;
    EXPECT_EQ(CallBuiltin(l, "external_call", {id, 2.0, S("abc"), 0.5, S("xy")}).real, 2004.5);
    // external_define wants five arguments plus the declared count. Nine with a count of 4 was
    // accepted above, and six with a count of 2 is not. Ten with a count of 5 passes the count
    // check only to fail on its string kind.
    struct RCase {
        std::vector<RValue> args;
        const char* message;
    } cases[] = {
        {{S("testlib.dll"), S("tl_sum5"), 0.0, 0.0, 2.0, 0.0}, "Wrong number of arguments to external_define()"},
        {{S("testlib.dll"), S("tl_sum5")}, "Wrong number of arguments to external_define()"},
        {{S("testlib.dll"), S("tl_sum5"), 0.0, 0.0, 5.0, 0.0, 1.0, 0.0, 0.0, 0.0},
         "DLL functions with more than 4 arguments cannot have string arguments"},
        {{S("missing.dll"), S("f"), 0.0, 0.0, 0.0}, "Error defining an external function."},
    };
    // The missing library prints to standard error. It is captured so that the output stays quiet,
    // and it is dropped at the end.
    testing::internal::CaptureStderr();
    for (const RCase& c : cases) {
        l.errorLast.clear();
        CallBuiltin(l, "external_define", c.args);
        EXPECT_NE(l.errorLast.find(c.message), std::string::npos) << c.message << " / " << l.errorLast;
    }
    // Secure mode is checked when a function is called, so an id defined before it was switched on
    // now returns 0 with a message.
    t.game.files.secureMode = true;
    l.errorLast.clear();
    EXPECT_EQ(CallBuiltin(l, "external_call", {id, 2.0, S("abc"), 0.5, S("xy")}).real, 0);
    EXPECT_NE(l.errorLast.find("In secure mode you cannot use DLLs"), std::string::npos);
    testing::internal::GetCapturedStderr();
}

TEST(Externals, PackagesPrepareInitialiseAndRefuse) {
    RTestGame t;
    RGame& g = t.game;
    CExtensionPackage p;
    p.name = "Pack";
    p.folderName = "pack";
    CExtensionFile code;
    code.fileName = "code.gml";
    code.kind = 2;
    code.initFunction = "pk_init";
    CExtensionFunction init;
    init.name = init.externalName = "pk_init";
    init.id = 0;
    init.argumentCount = 0;
    init.code = "global.started = 5;";
    CExtensionFunction echo;
    echo.name = echo.externalName = "pk_echo";
    echo.id = 3;
    echo.code = "return argument1 + \"!\";";
    code.functions = {init, echo};
    code.constants = {{"PK_ANSWER", "40 + 2"}};
    p.files = {code};
    g.resources.extensionPackages = {p};
    // Slots are sized by the highest function id, so ids 0 and 3 give four slots.
    ASSERT_TRUE(PrepareExtensionPackages(g.extensionCalls));
    EXPECT_EQ(g.extensions.slots.size(), 4u);
    // Lookup by name keeps letter case, so the upper-case spelling is not found.
    EXPECT_EQ(FindExtensionFunction(g.resources, "pk_echo"), 3);
    EXPECT_EQ(FindExtensionFunction(g.resources, "PK_ECHO"), -1);
    EXPECT_EQ(ExtensionFunctionArgumentCount(g.resources, 3), -1);
    // Id 2 belongs to no function and gives -100. Id 3, whose argument count the test never sets,
    // gives -1.
    EXPECT_EQ(ExtensionFunctionArgumentCount(g.resources, 2), -100);
    // Initialising runs the file's init function, which sets global.started. Constants are
    // evaluated as expressions, so "40 + 2" reads as 42.
    ASSERT_TRUE(InitializeExtensionPackages(g.extensionCalls));
    CInstance self(0, 0);
    EXPECT_EQ(t.CallEach(&self, "global.started").real, 5);
    EXPECT_EQ(t.CallEach(&self, "PK_ANSWER").real, 42);
    EXPECT_EQ(t.CallEach(&self, "pk_echo(1, \"hi\")").str.str(), "hi!");
    // A missing initialisation function, and secure mode, stop the start.
    g.resources.extensionPackages[0].files[0].initFunction = "pk_missing";
    g.language.errorLast.clear();
    EXPECT_FALSE(InitializeExtensionPackages(g.extensionCalls));
    EXPECT_NE(g.language.errorLast.find("Could not locate initialization function pk_missing"), std::string::npos);
    g.language.aborting = false;
    g.files.secureMode = true;
    RValue r;
    // In secure mode the call returns false and records its message instead of running pk_echo.
    EXPECT_FALSE(CallExtensionFunction(g.extensionCalls, 3, nullptr, nullptr, r, nullptr, 0));
    EXPECT_EQ(g.language.recordedMessage, "In secure mode you cannot use extension packages.");
}

// A function body that fails to compile makes preparation fail, and the message names the package.
TEST(Externals, PackageCompileErrorFailsPreparation) {
    RTestGame t;
    RGame& g = t.game;
    CExtensionPackage p;
    p.name = "Broken";
    CExtensionFile code;
    code.kind = 2;
    CExtensionFunction bad;
    bad.name = "bad";
    bad.id = 0;
    bad.code = "x = ;";
    code.functions = {bad};
    p.files = {code};
    g.resources.extensionPackages = {p};
    EXPECT_FALSE(PrepareExtensionPackages(g.extensionCalls));
    EXPECT_NE(g.language.errorLast.find("COMPILATION ERROR in extension package Broken"), std::string::npos);
}
